#pragma once

#include <functional>

class QComboBox;
class QLabel;
class QString;
class QWidget;

// Labels that read out what choices elsewhere compute (an alarm's trip and
// reset voltages). Each is tied once to the drop-down whose row it sits on;
// setReadout() gives it the readout as heard ("Alarm1 overvoltage: trip
// 132.0 V, reset 132.0 V") whenever its text changes. Screen readers then
// read it on demand: as the label's name (flat review) and at the end of
// the drop-down's description (Tab, "where am I"), on whatever page.
void tieReadout(QLabel* readout, QComboBox* list);
void setReadout(QLabel* readout, const QString& spoken);
QString spokenReadout(const QLabel* readout);
// The readout tied to `list`, or null.
QLabel* readoutOf(const QComboBox* list);

// The readouts' changes heard unasked, once per burst: every readout queued
// within a short quiet time (a choice that moves several, typing into a
// list, fast arrows) is spoken as one polite message after the value, each
// with its final text, in the order the readouts were tied.
void announceReadout(QLabel* readout);
// True while `readout` waits in that burst: its news is yet to be heard.
bool readoutPending(const QLabel* readout);

// A polite live update from `source`: `message` is spoken, the focus stays.
void announce(QWidget* source, const QString& message);
// Sees every message announce() sends, also where no reader listens (the
// tests' offscreen platform has no accessibility to switch on). One at a
// time; an empty one stops it.
void watchAnnouncements(std::function<void(QWidget* source, const QString& message)> watcher);
