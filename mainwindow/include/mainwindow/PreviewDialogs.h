#pragma once
// The working area's two dialogs: the modal settings dialog (template 107) and the modeless
// interval-timer dialog (template 179). Both read and change the values that the working area
// keeps, through PreviewDialogHost, so they survive the dialog.
//
// Threading: everything here runs on the GUI thread. The settings dialog takes the host's
// camera lock for every use of the camera list (filling its lists, a change of selection, OK),
// and the host's state lock, inside it, for every read or write of the choices that the mode
// worker also uses; it shows a message (a camera without formats) only after letting both go,
// and one at a time. A refresh (kSettingsRefreshMessage) may be sent to it from the audio
// notification thread or the mode worker.

#include <framework/Lock.h>
#include <shell/Localization.h>

#include <windows.h>

#include <string>
#include <vector>

struct IDeviceEnumerator;

constexpr WORD kSettingsDialogTemplateId = 107;
constexpr WORD kIntervalTimerDialogTemplateId = 179;
// Sent to an open settings dialog to refill every list from the stored values.
constexpr UINT kSettingsRefreshMessage = WM_APP + 2;

// The choices the settings dialog shows and changes.
struct PreviewChoices
{
    int videoDeviceIndex = 0;
    int audioDeviceIndex = 0;
    int quality = 0;       // "VideoQuality": 0 high, 1 medium, 2 low
    int flicker = 0;       // "VideoFlicker": 0 disabled, 1 50 Hz, 2 60 Hz
    int languageIndex = 0; // among the language-list entries that have a title key
    std::wstring recordFolder;
};

// The interval timer's values and its running state.
struct IntervalTimerState
{
    int hours = 0;
    int minutes = 0;
    int seconds = 6;
    int count = 10;
    long long ticks = 0; // seconds counted while running
    int state = 0;       // 0 stopped, 1 paused, 2 running
    HWND dialog = nullptr;
    POINT position{};    // screen point at which the dialog opens
};

// What the dialogs need of the working area. Implemented by the working area window.
class PreviewDialogHost
{
public:
    // Guards every camera open and close and every use of the camera list.
    virtual CriticalSection& CameraLock() = 0;
    // Guards the choices; taken after the camera lock, held only to read or write them.
    virtual CriticalSection& StateLock() = 0;
    // The process-wide camera list, or null.
    virtual IDeviceEnumerator* DeviceEnumerator() = 0;
    // The choices; read and written with StateLock held.
    virtual PreviewChoices& Choices() = 0;
    virtual const std::vector<LanguageEntry>& Languages() = 0;
    // "Disable", "50Hz", "60Hz" and the localised "High", "Medium", "Low".
    virtual const std::vector<std::wstring>& FlickerNames() = 0;
    virtual const std::vector<std::wstring>& QualityNames() = 0;
    // The working window: owner of the dialogs and of their messages.
    virtual HWND WorkingWindow() = 0;
    // The open settings dialog, or null once it has ended.
    virtual void SetSettingsDialog(HWND dialog) = 0;
    virtual IntervalTimerState& Timer() = 0;
    // One interval-timer shot into the record folder.
    virtual HRESULT TakeSnapshot() = 0;

protected:
    ~PreviewDialogHost() = default;
};

// Runs the settings dialog modally over `owner`; answers its end code (IDOK after OK, with
// the choices applied and stored).
INT_PTR RunSettingsDialog(HWND owner, PreviewDialogHost& host);

// Opens the interval-timer dialog at the timer's position unless it is open already; answers
// the dialog's handle (also kept in host.Timer().dialog).
HWND OpenIntervalTimerDialog(HWND owner, PreviewDialogHost& host);
// Destroys an open interval-timer dialog without asking, and stops the timer.
void CloseIntervalTimerDialog(PreviewDialogHost& host);

// Sets a control's text, shrinking the font ("Microsoft Sans Serif", charset 238) in
// proportion when the text is wider than the control.
void FitControlFont(HWND control, const wchar_t* text, int points, bool setFont);
