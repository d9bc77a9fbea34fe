#pragma once

class QPrintPreviewDialog;

// The print preview as screen readers and keyboard users meet it (the other
// dialogs of Qt's: dialogaccess.h). Call before the dialog first shows.

// The preview's zoom and page fields have no name, and its tool bar takes
// no focus, so a keyboard user can only scroll the page: every field is
// named, every button of the bar reached by Tab.
void openPreviewToKeyboard(QPrintPreviewDialog& dialog);
