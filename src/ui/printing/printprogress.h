#pragma once

#include <functional>

class QWidget;

class QString;

// Waits for work with the print service that runs on a thread of its own,
// the window painting on meanwhile. For a moment it takes no input, so
// quick work shows nothing; then a modal box says `text`, with a Cancel
// button (or Escape) that calls `stop`. Returns once `done` is true.
void waitForPrintService(QWidget* parent, const QString& text, const std::function<bool()>& done,
                         const std::function<void()>& stop);
