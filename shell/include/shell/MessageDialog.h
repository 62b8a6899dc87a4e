#pragma once
// The program's modal message box (dialog resource 106): one message and either a single
// "OK" or the localised "Yes" and "No".

#include <windows.h>

constexpr WORD kMessageDialogTemplateId = 106;

// Runs the dialog modally over the owner. IDOK (1) for OK or Yes, IDCANCEL (2) for No, the
// Escape key or the close box; the platform's failure value (-1) when the dialog could not
// be made. The message is shown as given (callers localise it).
INT_PTR ShowMessageDialog(HWND owner, const wchar_t* message, bool okOnly);

// Where the dialog's top-left corner goes on a screen of that size: the place of a
// 360 x 160 pixel box centred on it, whatever the dialog's real size.
POINT MessageDialogPosition(int screenWidth, int screenHeight);
