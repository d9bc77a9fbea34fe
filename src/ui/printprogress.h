#pragma once

#include <functional>

class QWidget;

// Waits for a print job that goes out on a thread of its own, the window
// painting on meanwhile. For a moment it takes no input, so a quick job
// shows nothing; then a modal box says that the sheet is on its way, with a
// Cancel button that calls `stop`. Returns once `done` is true.
void waitForPrintJob(QWidget* parent, const std::function<bool()>& done, const std::function<void()>& stop);
