#include <mainwindow/PreviewDialogs.h>

#include "DialogFonts.h"

#include <shell/Localization.h>
#include <shell/MessageDialog.h>

#include <commctrl.h>

#include <cwchar>
#include <cstdlib>
#include <string>

namespace
{
// The controls of template 179.
constexpr int kHoursEdit = 1020;
constexpr int kHoursSpin = 1015;
constexpr int kMinutesEdit = 1012;
constexpr int kMinutesSpin = 1016;
constexpr int kSecondsEdit = 1013;
constexpr int kSecondsSpin = 1017;
constexpr int kCountEdit = 1014;
constexpr int kCountSpin = 1018;
constexpr int kRequiredTimeLabel = 1022;
constexpr int kShotsLabel = 1021;
constexpr int kProgressBar = 1019;
constexpr int kRemainingTimeLabel = 1023;
constexpr int kRunButton = 1010;

constexpr UINT_PTR kSecondTimer = 0;
constexpr int kStopped = 0;
constexpr int kPaused = 1;
constexpr int kRunning = 2;

constexpr int kValueControls[] = {kHoursEdit,   kHoursSpin,   kMinutesEdit, kMinutesSpin,
                                  kSecondsEdit, kSecondsSpin, kCountEdit,   kCountSpin};

struct LocalisedText
{
    int id;
    const wchar_t* key;
};
constexpr LocalisedText kTexts[] = {
    {1046, L"gUh-Ij-Wa5.title"}, {1047, L"jRD-MR-XuB.title"},       {1048, L"k9W-bp-SKk.title"},
    {1049, L"cjg-xj-usJ.title"}, {1050, L"dV1-uc-Wh9.title"},       {1051, L"pfg-mb-dAq.title"},
    {1052, L"N1r-Cf-mRY.title"}, {kRunButton, L"8dT-Sj-gZQ.title"},
};

PreviewDialogHost* HostOf(HWND dialog)
{
    return reinterpret_cast<PreviewDialogHost*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Seconds between shots, and the whole series; 99 h x 9999 shots does not fit 32 bits.
long long IntervalOf(const IntervalTimerState& timer)
{
    return static_cast<long long>(timer.hours) * 3600 + static_cast<long long>(timer.minutes) * 60 + timer.seconds;
}

long long TotalOf(const IntervalTimerState& timer)
{
    return IntervalOf(timer) * timer.count;
}

void SetText(HWND dialog, int id, const wchar_t* format, ...)
{
    wchar_t text[128] = {};
    va_list arguments;
    va_start(arguments, format);
    vswprintf(text, ARRAYSIZE(text), format, arguments);
    va_end(arguments);
    SetDlgItemTextW(dialog, id, text);
}

void ShowRequiredTime(HWND dialog, long long total)
{
    // The localised format holds exactly three "%d" (the tables refuse anything else).
    const std::wstring format = GetLocalizedString(kIntervalTimeFormatKey);
    SetText(dialog, kRequiredTimeLabel, format.c_str(), static_cast<int>(total / 3600),
            static_cast<int>(total % 3600 / 60), static_cast<int>(total % 60));
}

void ShowRemainingTime(HWND dialog, long long seconds)
{
    SetText(dialog, kRemainingTimeLabel, L"-%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

void RefreshDisplays(HWND dialog, const IntervalTimerState& timer)
{
    const long long total = TotalOf(timer);
    ShowRequiredTime(dialog, total);
    SetText(dialog, kShotsLabel, L"0/%d", timer.count);
    ShowRemainingTime(dialog, total);
    EnableWindow(GetDlgItem(dialog, kRunButton), IntervalOf(timer) >= 2 && timer.count >= 1);
}

void EnableValueControls(HWND dialog, bool enable)
{
    for (int id : kValueControls) EnableWindow(GetDlgItem(dialog, id), enable);
}

void ShowEditValues(HWND dialog, const IntervalTimerState& timer)
{
    // Each write makes the edit report a change, which reads the value back.
    const int hours = timer.hours, minutes = timer.minutes, seconds = timer.seconds, count = timer.count;
    SetText(dialog, kHoursEdit, L"%02d", hours);
    SetText(dialog, kMinutesEdit, L"%02d", minutes);
    SetText(dialog, kSecondsEdit, L"%02d", seconds);
    SetText(dialog, kCountEdit, L"%04d", count);
}

void InitializeDialog(HWND dialog, PreviewDialogHost& host)
{
    FitControlFont(dialog, GetLocalizedString(L"vAh-k0-CfV.title").c_str(), 9, false);
    for (const LocalisedText& text : kTexts)
        FitControlFont(GetDlgItem(dialog, text.id), GetLocalizedString(text.key).c_str(), 9, false);
    IntervalTimerState& timer = host.Timer();
    timer.ticks = 0;
    timer.state = kStopped;
    SetWindowPos(dialog, nullptr, timer.position.x, timer.position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowEditValues(dialog, timer);
    SendDlgItemMessageW(dialog, kProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    RefreshDisplays(dialog, timer);
}

void OnRunPause(HWND dialog, IntervalTimerState& timer)
{
    if (timer.state != kRunning) {
        SetDlgItemTextW(dialog, kRunButton, GetLocalizedString(L"8dT-Sj-gZQ.alternateTitle").c_str());
        EnableValueControls(dialog, false);
        // A paused series keeps its timer.
        if (timer.state == kStopped) SetTimer(dialog, kSecondTimer, 1000, nullptr);
        timer.state = kRunning;
    } else {
        timer.state = kPaused;
        SetDlgItemTextW(dialog, kRunButton, GetLocalizedString(L"8dT-Sj-gZQ.title").c_str());
        EnableValueControls(dialog, true);
    }
}

// A typed value, limited to what its field can hold; the limited value is written back.
void OnEditChange(HWND dialog, int id, IntervalTimerState& timer)
{
    int* value = nullptr;
    int limit = 0;
    switch (id) {
    case kHoursEdit: value = &timer.hours, limit = 99; break;
    case kMinutesEdit: value = &timer.minutes, limit = 60; break;
    case kSecondsEdit: value = &timer.seconds, limit = 60; break;
    case kCountEdit: value = &timer.count, limit = 9999; break;
    default: return;
    }
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, id, text, ARRAYSIZE(text));
    const long long typed = std::wcstoll(text, nullptr, 10);
    timer.state = kStopped;
    if (typed > limit) {
        *value = limit;
        SetText(dialog, id, L"%d", limit);
    } else {
        *value = typed < 0 ? 0 : static_cast<int>(typed);
    }
}

// A value after one arrow click: up wraps to 0 at `modulus`, down from 0 gives `belowZero`.
int Stepped(int value, bool up, int modulus, int belowZero)
{
    return up ? (value + 1) % modulus : (value > 0 ? value - 1 : belowZero);
}

void OnSpin(HWND dialog, HWND spin, WORD code, IntervalTimerState& timer)
{
    if (code != SB_LINEUP && code != SB_LINEDOWN) return;
    const bool up = code == SB_LINEUP;
    int edit = 0;
    int shown = 0;
    switch (GetDlgCtrlID(spin)) {
    case kHoursSpin:
        timer.hours = Stepped(timer.hours, up, 100, 0);
        edit = kHoursEdit, shown = timer.hours;
        break;
    case kMinutesSpin:
        timer.minutes = Stepped(timer.minutes, up, 60, 60);
        edit = kMinutesEdit, shown = timer.minutes;
        break;
    case kSecondsSpin:
        timer.seconds = Stepped(timer.seconds, up, 60, 60);
        edit = kSecondsEdit, shown = timer.seconds;
        break;
    case kCountSpin:
        timer.count = Stepped(timer.count, up, 10000, 9999);
        edit = kCountEdit, shown = timer.count;
        break;
    default: return;
    }
    timer.state = kStopped;
    SetText(dialog, edit, edit == kCountEdit ? L"%04d" : L"%02d", shown);
}

void OnSecond(HWND dialog, PreviewDialogHost& host)
{
    IntervalTimerState& timer = host.Timer();
    const long long interval = IntervalOf(timer);
    const long long total = TotalOf(timer);
    if (timer.state == kRunning) {
        ++timer.ticks;
        if (interval != 0) {
            const long long shots = timer.ticks / interval;
            if (timer.ticks % interval == 0 && shots <= timer.count) host.TakeSnapshot();
            if (shots >= timer.count) timer.state = kStopped;
        }
    }
    if (timer.state == kStopped) {
        timer.ticks = 0;
        SetDlgItemTextW(dialog, kRunButton, GetLocalizedString(L"8dT-Sj-gZQ.title").c_str());
        EnableValueControls(dialog, true);
        KillTimer(dialog, kSecondTimer);
    }
    const int position = total != 0 ? static_cast<int>(timer.ticks * 100 / total) : 0;
    SendDlgItemMessageW(dialog, kProgressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    SetText(dialog, kShotsLabel, L"%lld/%d", interval != 0 ? timer.ticks / interval : 0LL, timer.count);
    ShowRemainingTime(dialog, total - timer.ticks);
}

// Forgets the dialog and stops the series; the window goes with its timer.
void DestroyTimerDialog(HWND dialog, IntervalTimerState& timer)
{
    if (timer.dialog == dialog) timer.dialog = nullptr;
    timer.ticks = 0;
    timer.state = kStopped;
    DestroyWindow(dialog);
}

INT_PTR CALLBACK IntervalTimerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (auto* host = reinterpret_cast<PreviewDialogHost*>(lParam)) InitializeDialog(dialog, *host);
        return FALSE;
    }
    PreviewDialogHost* host = HostOf(dialog);
    if (!host) return FALSE;
    IntervalTimerState& timer = host->Timer();
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kRunButton) {
            OnRunPause(dialog, timer);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE) OnEditChange(dialog, id, timer);
        RefreshDisplays(dialog, timer);
        return FALSE;
    }
    case WM_VSCROLL:
        OnSpin(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam), timer);
        RefreshDisplays(dialog, timer);
        return FALSE;
    case WM_TIMER: OnSecond(dialog, *host); return FALSE;
    case WM_CLOSE:
        if (timer.state == kRunning &&
            ShowMessageDialog(dialog, GetLocalizedString(L"Will Stop Self Timer ?").c_str(), false) != IDOK)
            return TRUE;
        DestroyTimerDialog(dialog, timer);
        return TRUE;
    case WM_DESTROY:
        // Also when the owner goes first: the handle must not outlive the window.
        if (timer.dialog == dialog) timer.dialog = nullptr;
        ReleaseFittedFonts(dialog);
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        return FALSE;
    default: return FALSE;
    }
}
} // namespace

HWND OpenIntervalTimerDialog(HWND owner, PreviewDialogHost& host)
{
    IntervalTimerState& timer = host.Timer();
    if (timer.dialog && IsWindow(timer.dialog)) return timer.dialog;
    static const bool progressRegistered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)progressRegistered;
    const HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIntervalTimerDialogTemplateId),
                                           owner, IntervalTimerDialogProc, reinterpret_cast<LPARAM>(&host));
    timer.dialog = dialog;
    if (dialog) ShowWindow(dialog, SW_SHOW);
    return dialog;
}

void CloseIntervalTimerDialog(PreviewDialogHost& host)
{
    IntervalTimerState& timer = host.Timer();
    if (timer.dialog) {
        DestroyTimerDialog(timer.dialog, timer);
    } else {
        timer.ticks = 0;
        timer.state = kStopped;
    }
}
