#pragma once

class QLabel;
class QString;
class QWidget;

// Labels whose text a choice elsewhere recomputes (the trip and reset
// voltages): a screen reader hears their new text when it changes, as a
// polite live update, without the focus moving there. Mark each label once;
// announceLabel() after its text changed.
void markAnnouncedLabel(QLabel* label);
void announceLabel(QLabel* label);

// A polite live update from `source`: `message` is spoken, the focus stays.
void announce(QWidget* source, const QString& message);
