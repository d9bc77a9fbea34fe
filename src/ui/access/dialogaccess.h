#pragma once

class QFileDialog;

// Qt's own dialogs as screen readers and keyboard users meet them. Call each
// before the dialog first shows (the print preview's: previewaccess.h).

// The file dialog's "Look in:" and "Files of type:" captions are no buddies
// of their drop-downs, which readers then hear with no name: each caption
// becomes its drop-down's buddy.
void captionFileDialogFields(QFileDialog& dialog);
