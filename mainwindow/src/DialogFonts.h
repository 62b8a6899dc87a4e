#pragma once
// The fonts that FitControlFont hands to the controls of a dialog. GUI thread only.

#include <windows.h>

// Deletes the fonts handed to the dialog and to its controls; for the dialog's WM_DESTROY,
// while the controls still exist.
void ReleaseFittedFonts(HWND dialog);
