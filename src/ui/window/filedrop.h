#pragma once

#include <functional>

#include <QString>

class QWidget;

// Lets `window` take one local file dropped on it; `open` gets its path.
// Anything else (several files, a folder, a link to the web) is refused
// while it is dragged, so the pointer shows that it cannot be dropped.
void acceptFileDrops(QWidget* window, std::function<void(const QString&)> open);
