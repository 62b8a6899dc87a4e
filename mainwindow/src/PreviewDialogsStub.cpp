// Stand-ins for the working area's two dialogs until they are in the program: the settings
// dialog is closed at once, the interval-timer dialog never opens.
#include <mainwindow/PreviewDialogs.h>

INT_PTR RunSettingsDialog(HWND, PreviewDialogHost&)
{
    return IDCANCEL;
}

HWND OpenIntervalTimerDialog(HWND, PreviewDialogHost&)
{
    return nullptr;
}

void CloseIntervalTimerDialog(PreviewDialogHost& host)
{
    IntervalTimerState& timer = host.Timer();
    if (timer.dialog && IsWindow(timer.dialog)) DestroyWindow(timer.dialog);
    timer.dialog = nullptr;
    timer.state = 0;
    timer.ticks = 0;
}

void FitControlFont(HWND control, const wchar_t* text, int, bool)
{
    SetWindowTextW(control, text);
}
