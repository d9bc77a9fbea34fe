#pragma once

class QFileDialog;
class QPrintPreviewDialog;

// Qt's own dialogs as screen readers and keyboard users meet them. Call each
// before the dialog first shows.

// The file dialog's "Look in:" and "Files of type:" captions are no buddies
// of their drop-downs, which readers then hear with no name: each caption
// becomes its drop-down's buddy.
void captionFileDialogFields(QFileDialog& dialog);

// The preview's zoom and page fields have no name, and its tool bar takes
// no focus, so a keyboard user can only scroll the page: every field is
// named, every button of the bar reached by Tab.
void openPreviewToKeyboard(QPrintPreviewDialog& dialog);
