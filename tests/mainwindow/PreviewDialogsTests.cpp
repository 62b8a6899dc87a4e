// The working area's settings and interval-timer dialogs, shown for real from their
// templates over a stand-in working window, with the registered test cameras, the null-PCM
// microphone and the program's settings store (under a key of this executable's own).

#include <mainwindow/PreviewDialogs.h>

#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <framework/ComPtr.h>
#include <framework/SharedObject.h>
#include <framework/Utilities.h>
#include <shell/Localization.h>
#include <shell/Settings.h>

#include "CameraTestSupport.h"
#include "MessagePump.h"
#include "ModalDialogDriver.h"
#include "TestFiles.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <ks.h>
#include <ksmedia.h>
#include <mfapi.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::TestFolder;

namespace
{
// Has to equal what ProgramSettingsKey() yields once the bundle name below is loaded; SetUp
// asserts this. If the two differed, the helpers here would read and clear one key while the
// dialogs wrote to another.
constexpr wchar_t kSettingsKey[] = L"Software\\Veltrix Pro Dialog Tests";
// Compared whole with the text the message dialog shows, so a change to the English string table
// has to be made here too.
constexpr wchar_t kUsbMessage[] = L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port.";

// A camera whose largest picture is 320 x 240: it offers no format.
// {5B0E3A61-94C2-4D1F-8E7A-2C6D9B13F0A4}
constexpr GUID kFormatlessInstance = {0x5B0E3A61, 0x94C2, 0x4D1F, {0x8E, 0x7A, 0x2C, 0x6D, 0x9B, 0x13, 0xF0, 0xA4}};

// The cameras listed before this executable registered its own (none under Wine).
int g_otherCameras = 0;

// The English tables of the program, with a product name (and so a settings key) of this
// executable's own; two test cameras; COM, OLE and Media Foundation as on the GUI thread.
class DialogEnvironment : public testing::Environment
{
public:
    // The order matters: COM and Media Foundation first, then the program folder, then the copied
    // tables, then the settings key, and the cameras last. A fatal failure in an environment's
    // SetUp makes GoogleTest skip the tests, so nothing runs against half a setup.
    void SetUp() override
    {
        OleInitialize(nullptr);
        MFStartup(MF_VERSION, MFSTARTUP_FULL);
        CaptureAppDirectory();
        // The tables go into a folder of their own because one of them, InfoPlist.strings, is
        // replaced; the program's Resources folder is only read.
        m_resources = std::make_unique<TestFolder>(L"veltrix-dialogs");
        const std::wstring program = GetAppDirectory() + L"Resources\\";
        // CopyFileW creates no directories, so en.lproj has to exist before the three tables are
        // copied into it and before InfoPlist.strings is written there.
        CreateDirectoryW((*m_resources / L"en.lproj").c_str(), nullptr);
        for (const wchar_t* file : {L"Language.ini", L"en.lproj\\Localizable.strings",
                                    L"en.lproj\\QVSDeviceSettings.strings", L"en.lproj\\QVSIntervalTimer.strings"})
            ASSERT_TRUE(CopyFileW((program + file).c_str(), (*m_resources / file).c_str(), FALSE)) << file;
        // The bundle name decides the settings key: ProgramSettingsKey() is expected to give
        // "Software\" followed by this name. The dialogs under test therefore store their values
        // away from the program's own settings.
        ASSERT_TRUE(testsupport::WriteBytes(*m_resources / L"en.lproj\\InfoPlist.strings",
                                            "\"CFBundleName\" = \"Veltrix Pro Dialog Tests\";\n"));
        // The folder is set before the loads that follow, so that they read the copied tables. US
        // English is then asked for explicitly, which keeps the expected texts independent of the
        // system's language.
        ProcessLocalization().SetResourcesFolder(m_resources->Path());
        LoadInfoPlist();
        LoadLanguageList();
        LoadLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        // Checked before the first deletion and before a dialog is opened. Past this point the
        // stored values of the dialogs and the reads and deletions in this file concern the same
        // key.
        ASSERT_EQ(std::wstring(kSettingsKey), ProgramSettingsKey());
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);

        // Comes before the count. A test camera still registered from an interrupted run would
        // otherwise be counted in g_otherCameras, and the expected total of g_otherCameras + 2
        // would be wrong.
        testcamera::RemoveLeftovers();
        // Counted before ours are registered; the list is made again at its next use.
        g_otherCameras = GetDeviceEnumerator()->GetDeviceCount(TRUE);
        ShutdownDeviceEnumerator();
        ASSERT_EQ(S_OK, testcamera::RegisterServer(testcamera::kTestCameraDll, true));
        // The names differ, so a test that compares friendly names can tell the two cameras apart.
        // The device paths come from the same helper the tests use to look a camera up again.
        for (int n : {1, 2}) {
            testcamera::CameraInstance camera;
            camera.key = n == 1 ? testcamera::kFirstInstance : testcamera::kSecondInstance;
            camera.friendlyName = n == 1 ? L"Veltrix Test Camera" : L"Veltrix Test Camera 2";
            camera.devicePath = cameratest::DevicePathOf(n);
            ASSERT_EQ(S_OK, testcamera::AddCameraInstance(camera));
        }
    }
    // The enumerators are shut down before the cameras are unregistered, so no list made from them
    // is in use at that moment. The settings key goes too, leaving the registry without this
    // executable's values.
    void TearDown() override
    {
        ShutdownDeviceEnumerator();
        ShutdownAudioEnumerator();
        RemoveCameras();
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        m_resources.reset();
    }

private:
    // The formatless camera is on the list as well, although its test removes it: a failed
    // assertion leaves that test early, and the registration would otherwise outlast the run.
    static void RemoveCameras()
    {
        for (const GUID& key : {testcamera::kFirstInstance, testcamera::kSecondInstance, kFormatlessInstance})
            testcamera::RemoveCameraInstance(key);
    }

    std::unique_ptr<TestFolder> m_resources;
};
// Registered during static initialisation, and so before the tests start; the constant exists only
// to have the call made. GoogleTest takes ownership of the object and deletes it.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new DialogEnvironment);

using testsupport::TextOf;

std::wstring ItemText(HWND dialog, int id)
{
    return TextOf(GetDlgItem(dialog, id));
}

// A value that is not there reads as "<missing>", the text the tests compare with. That keeps an
// absent value apart from one stored as an empty string.
std::wstring StoredString(const wchar_t* name)
{
    return testsupport::ReadString(HKEY_CURRENT_USER, kSettingsKey, name);
}

// The stored DWORD, or -1 when there is none.
long long StoredDword(const wchar_t* name)
{
    // The result is wider than a DWORD so that -1 cannot be mistaken for a stored value: a stored
    // 0xFFFFFFFF comes back as 4294967295. A value of another type or size also counts as absent.
    std::vector<BYTE> data;
    if (!testsupport::ReadValue(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, data) || data.size() != 4) return -1;
    return *reinterpret_cast<const DWORD*>(data.data());
}

// Whether some thread holds the lock now: another thread tries to take it.
bool LockedNow(CriticalSection& lock)
{
    // The attempt has to come from another thread, because a critical section lets the thread that
    // owns it enter again: asked on the dialog's own thread, TryLock would succeed even with the
    // lock held.
    bool taken = false;
    std::thread probe([&] {
        taken = lock.TryLock();
        // The probe gives the lock back itself, since a critical section must be left by the
        // thread that entered it. Without this the dialog would block at its next use of the lock.
        if (taken) lock.Unlock();
    });
    // The join comes before the result is read: the probe writes to a local of this function by
    // reference.
    probe.join();
    return !taken;
}

// The working area as the dialogs see it: its values, and the shots the timer asks for.
// With checkLocks set, it counts the reads and writes of the choices made without the state
// lock.
class TestHost : public PreviewDialogHost
{
public:
    TestHost()
    {
        // A visible window of known place and size: the settings dialog is expected centred over
        // its client area, and the interval timer dialog has it as its owner.
        m_window = CreateWindowExW(0, L"STATIC", L"working area", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 900, 640,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        enumerator = GetDeviceEnumerator();
        languages = GetLanguageList();
        // The entries are looked up by their keys in the order of the quality values, so that
        // index 0 is "High", 1 "Medium" and 2 "Low" in the English tables.
        for (const wchar_t* key : {L"CUd-dd-bVb.title", L"PCv-Vg-Nw7.title", L"sJO-CK-I5M.title"})
            qualityNames.push_back(GetLocalizedString(key));
    }
    // The dialog is closed while its owner window and the timer state still exist. This runs for
    // every host, also when a test has closed the dialog already or never opened one, so the call
    // has to accept a host without an open dialog.
    ~TestHost()
    {
        CloseIntervalTimerDialog(*this);
        DestroyWindow(m_window);
    }

    CriticalSection& CameraLock() override { return m_lock; }
    CriticalSection& StateLock() override { return m_stateLock; }
    IDeviceEnumerator* DeviceEnumerator() override { return enumerator; }
    // Counts a use without the lock instead of failing at once, so the test can report the total
    // when the dialog is done. Only calls through this method are checked; the tests themselves go
    // to the public field `choices` and are not counted.
    PreviewChoices& Choices() override
    {
        if (checkLocks && !LockedNow(m_stateLock)) ++choicesUnlocked;
        return choices;
    }
    const std::vector<LanguageEntry>& Languages() override { return languages; }
    const std::vector<std::wstring>& FlickerNames() override { return flickerNames; }
    const std::vector<std::wstring>& QualityNames() override { return qualityNames; }
    HWND WorkingWindow() override { return m_window; }
    // Keeps the whole sequence rather than the last value, because the tests check both halves:
    // the handle while the dialog is open and null when it ends.
    void SetSettingsDialog(HWND dialog) override { settingsDialogs.push_back(dialog); }
    IntervalTimerState& Timer() override { return timer; }
    // Notes the tick count at the moment of the call. A series with a 2 second interval gives 2,
    // 4, 6 and so on, which shows that the dialog raises the count before it asks for a picture.
    HRESULT TakeSnapshot() override
    {
        shots.push_back(timer.ticks);
        return S_OK;
    }

    // Not owned. A test may point it at a wrapper or at null, and must keep the wrapper alive for
    // as long as the dialog can use it.
    IDeviceEnumerator* enumerator = nullptr;
    PreviewChoices choices;
    std::vector<LanguageEntry> languages;
    std::vector<std::wstring> flickerNames{L"Disable", L"50Hz", L"60Hz"};
    std::vector<std::wstring> qualityNames;
    std::vector<HWND> settingsDialogs; // every SetSettingsDialog, in order
    IntervalTimerState timer;
    std::vector<long long> shots; // the ticks at each TakeSnapshot
    // Off by default, as each check starts a thread and waits for it.
    bool checkLocks = false;
    int choicesUnlocked = 0;

private:
    // The camera lock, for the device list; the one below guards the choices. They are two objects
    // so that a test can tell which of them the dialog failed to take.
    CriticalSection m_lock;
    CriticalSection m_stateLock;
    HWND m_window = nullptr;
};

// ---------------------------------------------------------------------------------------
// The modal settings dialog, acted on from a thread timer inside its modal loop.

struct ThreadDialogs
{
    std::vector<HWND> all;     // every dialog window of this thread, hidden ones too
    std::vector<HWND> visible; // those shown
};

// "#32770" is the window class the system gives to dialogs, message boxes included. A class name
// longer than the buffer is cut to 15 characters, which still cannot equal this 7-character name.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectDialog(HWND window, LPARAM data)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (lstrcmpW(className, L"#32770") == 0) {
        auto* dialogs = reinterpret_cast<ThreadDialogs*>(data);
        dialogs->all.push_back(window);
        if (IsWindowVisible(window)) dialogs->visible.push_back(window);
    }
    return TRUE;
}

// Collects the handles first and leaves acting on them to the caller, so that closing or opening a
// dialog cannot disturb the enumeration. Only top-level windows of the calling thread are seen,
// which is enough because the dialogs run on the test's thread.
ThreadDialogs DialogsOfThisThread()
{
    ThreadDialogs dialogs;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

// The message dialog's text when `window` is one (template 106: an untitled dialog with a
// static control of id -1).
bool IsMessageDialog(HWND window, std::wstring* message)
{
    // The control's id may be held as the int -1 or as its 16-bit form, 65535, and GetDlgItem
    // compares the whole number, so both are tried.
    HWND text = GetDlgItem(window, -1);
    if (!text) text = GetDlgItem(window, 0xFFFF);
    // The empty title is part of the test: a captioned dialog may have a static control with the
    // same id, and would otherwise be taken for a message.
    if (!text || !TextOf(window).empty()) return false;
    // The text is optional; a caller that passes null gets only the yes or no.
    if (message) *message = TextOf(text);
    return true;
}

// Answers every message dialog that shows up with `answer`, recording its text, and hands
// the first visible dialog captioned `caption` to the action once.
class DialogDriver
{
public:
    // With a null action the driver only answers messages, as the close box test of the interval
    // timer uses it.
    DialogDriver(std::wstring caption, std::function<void(HWND)> act, int answer = IDOK)
        : m_caption(std::move(caption)), m_act(std::move(act)), m_answer(answer)
    {}

    // Calls `body`, which blocks in a modal loop, and returns its result, so the body must return
    // a value. A single static pointer names the active driver, so runs must not be nested: the
    // inner one would clear it for the outer.
    template <class Body>
    auto Run(Body body)
    {
        s_driver = this;
        // A timer without a window fires through whatever message loop this thread is running, the
        // dialog's modal loop included. The id passed is ignored for such a timer; the returned
        // one is what KillTimer needs.
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, &DialogDriver::OnTimer);
        auto result = body();
        KillTimer(nullptr, timer);
        s_driver = nullptr;
        return result;
    }

    // Lets the caller check that the expected dialog really came up. Without it a dialog that
    // never opened would leave the action's checks silently unmade.
    bool acted = false;
    std::vector<std::wstring> messages;
    // Called as each message dialog shows up, before it is answered.
    std::function<void()> onMessage;

private:
    // Timer callback: looks at the visible dialogs of the thread and deals with each in turn as
    // overdue, as a message, or as the awaited dialog. A timer procedure gets no context argument,
    // hence the static pointer.
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogDriver* self = s_driver;
        // The action may press a button that opens another modal loop, in which this timer fires
        // again; such ticks are turned away. So a message raised from inside the action is not
        // answered here, and the tests that expect one start a timer of their own.
        if (!self || self->m_busy) return;
        self->m_busy = true;
        // Watchdog: a dialog still open after some 10 s fails its test, not the whole run.
        const bool overdue = ++self->m_ticks > 330;
        for (HWND dialog : DialogsOfThisThread().visible) {
            std::wstring message;
            // Cancel goes to every visible dialog, whatever it is, and again at each later tick,
            // so that stacked dialogs are all ended and `body` can return.
            if (overdue) {
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            } else if (IsMessageDialog(dialog, &message)) {
                // Recorded before the answer is posted. Posted messages are taken from the queue
                // ahead of timer messages, so the dialog has its answer before the next tick
                // looks, and one message is not recorded twice.
                self->messages.push_back(message);
                if (self->onMessage) self->onMessage();
                // Posted and not sent, so that this callback has returned before the dialog starts
                // to close.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(self->m_answer, BN_CLICKED), 0);
            } else if (!self->acted && self->m_act && TextOf(dialog) == self->m_caption) {
                // Set before the action runs, and never cleared, so a dialog that stays open after
                // the action is left alone at the following ticks.
                self->acted = true;
                self->m_act(dialog);
            }
        }
        self->m_busy = false;
    }

    // The driver whose Run is under way, null at other times; a late callback then finds nothing
    // to do.
    static DialogDriver* s_driver;
    std::wstring m_caption;
    std::function<void(HWND)> m_act;
    int m_answer;
    bool m_busy = false;
    // Ticks handled, at 30 ms each: the limit of 330 comes to 9.9 seconds. Ticks turned away while
    // the driver is busy are not counted.
    int m_ticks = 0;
};
DialogDriver* DialogDriver::s_driver = nullptr;

// Control ids of the settings dialog. They have to match its template, and do not follow the order
// on screen: the format list, 1003, comes before the device list, 1004.
constexpr int kVideoDeviceList = 1004;
constexpr int kVideoFormatList = 1003;
constexpr int kFrameRateList = 1005;
constexpr int kQualityList = 1006;
constexpr int kFlickerList = 1007;
constexpr int kAudioDeviceList = 1008;
constexpr int kAudioFormatList = 1009;
constexpr int kFolderEdit = 1011;
constexpr int kLanguageList = 1056;

// Reads the entries by index, so the result has the order shown to the user. A list without
// entries gives an empty vector.
std::vector<std::wstring> ListTexts(HWND dialog, int id)
{
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = {};
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

// Gives -1 when nothing is selected. The tests start their variables at -2, so that a check can
// tell "no selection" from "the action never ran".
int SelectionOf(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

// A choice in a list as the user makes it: the selection moves and the list tells its dialog.
void Choose(HWND dialog, int id, int index)
{
    // CB_SETCURSEL does not notify the parent, so the notification is sent by hand; without it the
    // dialog would neither refill the lists below nor store the value. The selection comes first
    // because the dialog reads it while it handles the message. Both are sent, so the dialog has
    // finished reacting on return.
    const HWND list = GetDlgItem(dialog, id);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Characters typed into the edit field of a list.
void TypeIntoList(HWND dialog, int id, const std::wstring& text)
{
    // The characters go to the edit window inside the combo box, as real typing would, and not to
    // the combo box itself. GetComboBoxInfo needs cbSize filled in beforehand.
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // A failed assertion here leaves only this helper. The caller notices through its own check
    // that the typed text shows up in the field.
    ASSERT_TRUE(GetComboBoxInfo(GetDlgItem(dialog, id), &info));
    ASSERT_TRUE(info.hwndItem);
    SetFocus(info.hwndItem);
    for (wchar_t c : text) SendMessageW(info.hwndItem, WM_CHAR, c, 1);
}

// Sends the dialog the command a click gives, without going through the button, so it does not
// matter whether the button is enabled. The call returns only when the dialog has dealt with it,
// including the modal loop of a message the command opens.
void Press(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// EXPECT and not ASSERT, since a fatal assertion can be used only in a function that returns
// nothing. If the lookup fails, the failure is recorded and the caller gets a null pointer.
ComPtr<IDeviceInfo> CameraAt(int index)
{
    ComPtr<IDeviceInfo> device;
    EXPECT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(index, TRUE, device.Out()));
    return device;
}

// The descriptions in the device's own order, which is the order the format list is expected to
// show. A format that cannot be had is left out, and the comparison with the list then fails.
std::vector<std::wstring> FormatsOf(IDeviceInfo* device)
{
    std::vector<std::wstring> formats;
    for (int i = 0; i < device->GetFormatCount(); ++i) {
        ComPtr<IFormatInfo> format;
        if (SUCCEEDED(device->GetFormat(i, format.Out()))) formats.push_back(format->GetDescription());
    }
    return formats;
}

// The cameras as they are, except that no format tells a chosen rate: the device layer's
// own formats always have one, so this state needs a stand-in.
class UnselectedRateFormat : public IFormatInfo
{
public:
    using InterfaceList = Interfaces<IFormatInfo>;
    explicit UnselectedRateFormat(IFormatInfo* inner) : m_inner(inner) {}

    const std::wstring& STDMETHODCALLTYPE GetDescription() override { return m_inner->GetDescription(); }
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override { return m_inner->GetMediaType(out); }
    HRESULT STDMETHODCALLTYPE GetFrameRate(int index, int* fps) override { return m_inner->GetFrameRate(index, fps); }
    // The one answer that differs from the real format: -1 says that no rate is chosen.
    int STDMETHODCALLTYPE GetSelectedRateIndex() override { return -1; }
    HRESULT STDMETHODCALLTYPE SelectRate(int index) override { return m_inner->SelectRate(index); }

private:
    ComPtr<IFormatInfo> m_inner;
};

// Passes everything to the real camera and wraps just the formats it hands out. Calls that change
// something, such as setting the current format, still reach the real camera, so its state is
// shared with the tests.
class UnselectedRateDevice : public IDeviceInfo
{
public:
    using InterfaceList = Interfaces<IDeviceInfo>;
    explicit UnselectedRateDevice(IDeviceInfo* inner) : m_inner(inner) {}

    HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker** out) override { return m_inner->GetMoniker(out); }
    const std::wstring& STDMETHODCALLTYPE GetFriendlyName() override { return m_inner->GetFriendlyName(); }
    const std::wstring& STDMETHODCALLTYPE GetDevicePath() override { return m_inner->GetDevicePath(); }
    int STDMETHODCALLTYPE GetWaveInId() override { return m_inner->GetWaveInId(); }
    int STDMETHODCALLTYPE GetFormatCount() override { return m_inner->GetFormatCount(); }
    int STDMETHODCALLTYPE GetCurrentFormatIndex() override { return m_inner->GetCurrentFormatIndex(); }
    AM_MEDIA_TYPE* STDMETHODCALLTYPE GetCurrentMediaType() override { return m_inner->GetCurrentMediaType(); }
    HRESULT STDMETHODCALLTYPE SetCurrentFormatIndex(int index) override
    {
        return m_inner->SetCurrentFormatIndex(index);
    }
    HRESULT STDMETHODCALLTYPE GetFormat(int index, IFormatInfo** out) override
    {
        // Wrapped only when the real format was obtained; otherwise the camera's error is
        // returned. The wrapper holds its own reference, so `inner` may go at the end of the
        // method.
        ComPtr<IFormatInfo> inner;
        HRESULT hr = m_inner->GetFormat(index, inner.Out());
        if (SUCCEEDED(hr)) hr = SharedObject<UnselectedRateFormat>::Create(out, inner.Get());
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(int value) override { return m_inner->SetUserValue(value); }
    int STDMETHODCALLTYPE GetUserValue() override { return m_inner->GetUserValue(); }

private:
    ComPtr<IDeviceInfo> m_inner;
};

// A camera list handing every call to another; the decorators below change what they check
// or hand out.
class ForwardingEnumerator : public IDeviceEnumerator
{
public:
    using InterfaceList = Interfaces<IDeviceEnumerator>;
    explicit ForwardingEnumerator(IDeviceEnumerator* inner) : m_inner(inner) {}

    int STDMETHODCALLTYPE GetDeviceCount(BOOL video) override { return m_inner->GetDeviceCount(video); }
    HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) override
    {
        return m_inner->GetDevice(index, video, out);
    }
    HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) override
    {
        return m_inner->OnDeviceChange(event, header);
    }
    HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener* listener) override
    {
        return m_inner->AddListener(listener);
    }
    HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener* listener) override
    {
        return m_inner->RemoveListener(listener);
    }

protected:
    // A plain pointer, so the list behind it must outlive the wrapper.
    IDeviceEnumerator* m_inner;
};

// The outermost of three wrappers: it wraps each device, and the device wraps each format. The
// dialog gets its cameras from here, and so comes upon formats without a chosen rate only.
class UnselectedRateEnumerator : public ForwardingEnumerator
{
public:
    using ForwardingEnumerator::ForwardingEnumerator;

    HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) override
    {
        ComPtr<IDeviceInfo> inner;
        HRESULT hr = m_inner->GetDevice(index, video, inner.Out());
        if (SUCCEEDED(hr)) hr = SharedObject<UnselectedRateDevice>::Create(out, inner.Get());
        return hr;
    }
};

// The cameras as they are, counting the uses of the list made without the camera lock.
class LockCheckingEnumerator : public ForwardingEnumerator
{
public:
    // Keeps a reference to the lock, so the host that owns the lock must outlive this object.
    LockCheckingEnumerator(IDeviceEnumerator* inner, CriticalSection& lock) : ForwardingEnumerator(inner), m_lock(lock)
    {
    }

    // The check comes before the call is passed on, so it shows whether the caller held the lock
    // on entry. Only the count and the device lookup are checked; the listener and device change
    // calls go straight through.
    int STDMETHODCALLTYPE GetDeviceCount(BOOL video) override
    {
        Check();
        return ForwardingEnumerator::GetDeviceCount(video);
    }
    HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) override
    {
        Check();
        return ForwardingEnumerator::GetDevice(index, video, out);
    }

    // Counted along with the unlocked uses to show that checks took place at all: no unlocked use
    // out of no use would prove nothing.
    int uses = 0;
    int unlockedUses = 0;

private:
    void Check()
    {
        ++uses;
        if (!LockedNow(m_lock)) ++unlockedUses;
    }
    CriticalSection& m_lock;
};

// Gives each test a fresh host, an empty settings key, a writable picture folder and cameras in a
// known state. The camera objects and the registry outlive a test, so SetUp and not the destructor
// brings them back.
class SettingsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        // OK takes only a folder in which pictures can be written.
        host.choices.recordFolder = m_pictures.Trimmed();
        // Also catches a camera that an earlier test registered and did not take away again, which
        // would shift the indexes the tests use.
        ASSERT_EQ(g_otherCameras + 2, GetDeviceEnumerator()->GetDeviceCount(TRUE));
        // Each test starts from the cameras' own current formats and rates.
        for (int i = 0; i < 2; ++i) {
            ComPtr<IDeviceInfo> camera = CameraAt(i);
            // The last format becomes current, index 2 of the three each test camera offers, and
            // every format gets its first rate, 30 out of 30 and 15. Tests that choose format 0 or
            // 1, or rate 1, therefore make a real change.
            const int last = camera->GetFormatCount() - 1;
            camera->SetCurrentFormatIndex(last);
            for (int j = 0; j <= last; ++j) {
                ComPtr<IFormatInfo> format;
                if (SUCCEEDED(camera->GetFormat(j, format.Out()))) format->SelectRate(0);
            }
        }
    }

    // Runs the dialog; the action sees it open and ends it.
    INT_PTR Run(std::function<void(HWND)> act, DialogDriver* driver = nullptr)
    {
        // A driver for the "Setting" caption is always built, but used only when the caller brings
        // none. A caller with its own driver passes null as the action, as its driver already has
        // one.
        DialogDriver own(L"Setting", std::move(act));
        DialogDriver& used = driver ? *driver : own;
        // RunSettingsDialog does not return until the dialog has ended, so an action that left it
        // open would be stopped only by the driver's time limit.
        const INT_PTR result = used.Run([this] { return RunSettingsDialog(host.WorkingWindow(), host); });
        EXPECT_TRUE(used.acted);
        return result;
    }

    TestFolder m_pictures{L"veltrix-settings-pictures"};
    TestHost host;
};

TEST_F(SettingsDialogTest, ShowsTheLocalisedTextsCentredOverTheWorkingWindow)
{
    // The device and format captions occur twice, for video and for audio, so each text is checked
    // by control id and not by searching for it.
    struct Label
    {
        int id;
        const wchar_t* text;
    };
    const Label labels[] = {{1043, L"Video"},         {1036, L"Device"},
                            {1037, L"Format"},        {1038, L"Frame rate"},
                            {1039, L"Quality"},       {1040, L"Flicker"},
                            {1044, L"Audio"},         {1041, L"Device"},
                            {1042, L"Format"},        {1045, L"Save location"},
                            {1010, L"Choose"},        {1057, L"System Preferences"},
                            {1058, L"Language"},      {IDCANCEL, L"Close"},
                            {IDOK, L"Start Preview"}, {1059, L"(You must restart the application to take effect.)"}};
    std::wstring caption;
    std::vector<std::wstring> texts;
    RECT dialogRect{};
    HWND shown = nullptr;
    // The action only gathers what is shown and closes the dialog; the comparisons follow after it
    // has ended. A failed assertion inside the action could leave the dialog open.
    const INT_PTR result = Run([&](HWND dialog) {
        shown = dialog;
        caption = TextOf(dialog);
        for (const Label& label : labels) texts.push_back(ItemText(dialog, label.id));
        GetWindowRect(dialog, &dialogRect);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_EQ(L"Setting", caption);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(labels[i].text, texts[i]) << labels[i].id;

    // The expected centre is that of the client area, turned into screen coordinates to match the
    // dialog's window rectangle. One pixel of tolerance allows for halving odd sizes: a width of
    // 885 halves to 442.
    RECT client{};
    GetClientRect(host.WorkingWindow(), &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(host.WorkingWindow(), &centre);
    EXPECT_NEAR(centre.x, (dialogRect.left + dialogRect.right) / 2, 1);
    EXPECT_NEAR(centre.y, (dialogRect.top + dialogRect.bottom) / 2, 1);
    // Known to the working area while open, forgotten when it ends.
    ASSERT_EQ(2u, host.settingsDialogs.size());
    EXPECT_EQ(shown, host.settingsDialogs[0]);
    EXPECT_EQ(nullptr, host.settingsDialogs[1]);
}

// What the lists show for the stored choices: cameras with the chosen one's formats and
// rates, flicker, quality, language and folder.
TEST_F(SettingsDialogTest, ListsShowTheStoredChoices)
{
    struct Case
    {
        int videoDeviceIndex;
        int shownDevice;   // an index outside the list shows the first camera
        int currentFormat; // set on the camera beforehand (-1: its own)
        int selectedRate;  // chosen on that format beforehand
        bool rateUnknown;  // the formats tell no chosen rate
        int expectedRate;  // the rate entry selected
        int quality, flicker, languageIndex;
        int shownQuality, shownFlicker; // a choice outside its list shows the default entry
    };
    // In the third row, device 7 is outside the list, so camera 0 is shown with its format 0 and
    // rate entry 1. In the last two rows quality and flicker lie beyond either end, 3 and 3, then
    // -1 and 7, and entry 0 is expected for both.
    const Case cases[] = {
        {0, 0, -1, 0, false, 0, 0, 0, 0, 0, 0},
        {1, 1, 1, 1, false, 1, 2, 1, 1, 2, 1},
        {7, 0, 0, 1, false, 1, 1, 2, 0, 1, 2},
        // No rate chosen: the last one is shown selected.
        {1, 1, -1, 0, true, 1, 0, 0, 1, 0, 0},
        {0, 0, -1, 0, false, 0, 3, 3, 0, 0, 0},
        {0, 0, -1, 0, false, 0, -1, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << c.videoDeviceIndex << ", rate unknown " << c.rateUnknown);
        // Taken by the index expected to be shown, since the stored one need not exist.
        ComPtr<IDeviceInfo> camera = CameraAt(c.shownDevice);
        if (c.currentFormat >= 0) {
            ASSERT_EQ(S_OK, camera->SetCurrentFormatIndex(c.currentFormat));
        }
        // Read back and not assumed, because camera states carry over from row to row: the second
        // row sets camera 1 to format 1, and the fourth, which sets none, still finds it there.
        const int current = camera->GetCurrentFormatIndex();
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, camera->GetFormat(current, format.Out()));
        ASSERT_EQ(S_OK, format->SelectRate(c.selectedRate));

        // Held for the whole pass, as the host keeps only a plain pointer to it. That pointer is
        // set back to the real list at the end of the pass, before this reference goes.
        ComPtr<IDeviceEnumerator> unselected;
        ASSERT_EQ(S_OK, SharedObject<UnselectedRateEnumerator>::Create(unselected.Out(), GetDeviceEnumerator()));
        host.enumerator = c.rateUnknown ? unselected.Get() : GetDeviceEnumerator();
        host.choices.videoDeviceIndex = c.videoDeviceIndex;
        host.choices.quality = c.quality;
        host.choices.flicker = c.flicker;
        host.choices.languageIndex = c.languageIndex;
        host.choices.recordFolder = L"C:\\users\\Public\\Veltrix Pro";

        std::vector<std::wstring> devices, formats, rates, flicker, quality, languages;
        // All start at -2, a value no list reports, so a dialog that was never read cannot pass as
        // one with no selection.
        int deviceSelection = -2, formatSelection = -2, rateSelection = -2, flickerSelection = -2,
            qualitySelection = -2, languageSelection = -2;
        std::wstring folder;
        Run([&](HWND dialog) {
            devices = ListTexts(dialog, kVideoDeviceList);
            formats = ListTexts(dialog, kVideoFormatList);
            rates = ListTexts(dialog, kFrameRateList);
            flicker = ListTexts(dialog, kFlickerList);
            quality = ListTexts(dialog, kQualityList);
            languages = ListTexts(dialog, kLanguageList);
            deviceSelection = SelectionOf(dialog, kVideoDeviceList);
            formatSelection = SelectionOf(dialog, kVideoFormatList);
            rateSelection = SelectionOf(dialog, kFrameRateList);
            flickerSelection = SelectionOf(dialog, kFlickerList);
            qualitySelection = SelectionOf(dialog, kQualityList);
            languageSelection = SelectionOf(dialog, kLanguageList);
            folder = ItemText(dialog, kFolderEdit);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ((std::vector<std::wstring>{CameraAt(0)->GetFriendlyName(), CameraAt(1)->GetFriendlyName()}), devices);
        EXPECT_EQ(c.shownDevice, deviceSelection);
        EXPECT_EQ(FormatsOf(camera.Get()), formats);
        EXPECT_EQ(current, formatSelection);
        // The rate entries come in the camera's order, the higher first, so entry 0 is 30 and
        // entry 1 is 15.
        EXPECT_EQ((std::vector<std::wstring>{L"30", L"15"}), rates);
        EXPECT_EQ(c.expectedRate, rateSelection);
        EXPECT_EQ((std::vector<std::wstring>{L"Disable", L"50Hz", L"60Hz"}), flicker);
        EXPECT_EQ(c.shownFlicker, flickerSelection);
        EXPECT_EQ((std::vector<std::wstring>{L"High", L"Medium", L"Low"}), quality);
        EXPECT_EQ(c.shownQuality, qualitySelection);
        EXPECT_EQ((std::vector<std::wstring>{L"(System Default)", L"English"}), languages);
        EXPECT_EQ(c.languageIndex, languageSelection);
        EXPECT_EQ(L"C:\\users\\Public\\Veltrix Pro", folder);
        host.enumerator = GetDeviceEnumerator();
    }
}

// Choosing another camera or format refills the lists below it.
TEST_F(SettingsDialogTest, ChoosingACameraOrFormatRefillsTheListsBelow)
{
    // Prepares the second camera so that the results cannot come from leftovers: its current
    // format is 0 while the first camera shows 2, and its format 1 has rate entry 1 while the
    // first camera's formats have 0.
    ComPtr<IDeviceInfo> second = CameraAt(1);
    ASSERT_EQ(S_OK, second->SetCurrentFormatIndex(0));
    ComPtr<IFormatInfo> middle;
    ASSERT_EQ(S_OK, second->GetFormat(1, middle.Out()));
    ASSERT_EQ(S_OK, middle->SelectRate(1));
    int formatAfterCamera = -2, rateAfterFormat = -2;
    std::vector<std::wstring> formats;
    Run([&](HWND dialog) {
        Choose(dialog, kVideoDeviceList, 1);
        // Read right after the choice; Choose sends its messages, so the refill is complete by
        // then. Choosing format 1 afterwards must bring up that format's own rate.
        formats = ListTexts(dialog, kVideoFormatList);
        formatAfterCamera = SelectionOf(dialog, kVideoFormatList);
        Choose(dialog, kVideoFormatList, 1);
        rateAfterFormat = SelectionOf(dialog, kFrameRateList);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(FormatsOf(second.Get()), formats);
    EXPECT_EQ(0, formatAfterCamera);
    EXPECT_EQ(1, rateAfterFormat);
    // Nothing of it is kept without OK.
    EXPECT_EQ(0, host.choices.videoDeviceIndex);
    EXPECT_EQ(L"<missing>", StoredString(L"PreviewDeviceName"));
}

// Quality, flicker and language are stored as soon as they are chosen, and stay after Close.
TEST_F(SettingsDialogTest, QualityFlickerAndLanguageAreStoredOnChange)
{
    struct Case
    {
        int list;
        int entry;
        const wchar_t* value;
        long long stored;
    };
    // Quality and flicker are stored as the index of the entry, the language as a language
    // identifier: "English", entry 1, is stored as 1033, which is 0x409 for US English, and the
    // system default as 0.
    const Case cases[] = {
        {kQualityList, 2, L"VideoQuality", 2},   {kQualityList, 1, L"VideoQuality", 1},
        {kFlickerList, 1, L"VideoFlicker", 1},   {kFlickerList, 2, L"VideoFlicker", 2},
        {kLanguageList, 1, L"LanguageID", 1033}, {kLanguageList, 0, L"LanguageID", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " entry " << c.entry);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        host.choices = PreviewChoices{};
        // Starts from the other entry, so the choice in the language rows is a change: entry 0 is
        // chosen with 1 shown, and entry 1 with 0 shown.
        host.choices.languageIndex = c.entry == 0 ? 1 : 0;
        long long storedWhileOpen = -2;
        EXPECT_EQ(IDCANCEL, Run([&](HWND dialog) {
                      Choose(dialog, c.list, c.entry);
                      // Read while the dialog is still open, which shows that the value was stored
                      // by the choice itself. The same read after Close shows that closing does
                      // not take it back.
                      storedWhileOpen = StoredDword(c.value);
                      Press(dialog, IDCANCEL);
                  }));
        EXPECT_EQ(c.stored, storedWhileOpen);
        EXPECT_EQ(c.stored, StoredDword(c.value));
        if (c.list == kQualityList) {
            EXPECT_EQ(c.entry, host.choices.quality);
        }
        if (c.list == kFlickerList) {
            EXPECT_EQ(c.entry, host.choices.flicker);
        }
    }
}

// Text typed into the language list is no choice: nothing is stored.
TEST_F(SettingsDialogTest, TypingIntoTheLanguageListStoresNothing)
{
    // The third text is exactly the name of an entry. Even then nothing may be stored, because
    // typing sends no selection change.
    for (const wchar_t* typed : {L"Deutsch", L"Eng", L"English"}) {
        SCOPED_TRACE(typed);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        host.choices.languageIndex = 1;
        std::wstring shown;
        Run([&](HWND dialog) {
            TypeIntoList(dialog, kLanguageList, typed);
            shown = ItemText(dialog, kLanguageList);
            Press(dialog, IDCANCEL);
        });
        EXPECT_NE(std::wstring::npos, shown.find(typed)); // the characters did arrive
        EXPECT_EQ(-1, StoredDword(L"LanguageID"));
    }
}

// OK with a camera, format and rate chosen stores them and makes them the camera's own.
TEST_F(SettingsDialogTest, OkStoresTheChosenCameraFormatAndRate)
{
    struct Case
    {
        int device;
        int format;
        int rate;
        int flicker;
    };
    // The rows differ in camera, format, rate and flicker, and each starts again with camera 0
    // stored. Values left on a camera by one row therefore do not satisfy the next.
    const Case cases[] = {{1, 0, 1, 2}, {0, 2, 0, 1}, {1, 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << "/" << c.format << "/" << c.rate);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        host.choices.videoDeviceIndex = 0;
        // The order follows the dependence of the lists: choosing a camera refills the formats,
        // and choosing a format refills the rates, so a rate picked first would be lost.
        const INT_PTR result = Run([&](HWND dialog) {
            Choose(dialog, kVideoDeviceList, c.device);
            Choose(dialog, kVideoFormatList, c.format);
            Choose(dialog, kFrameRateList, c.rate);
            Choose(dialog, kFlickerList, c.flicker);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(IDOK, result);
        ComPtr<IDeviceInfo> camera = CameraAt(c.device);
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, camera->GetFormat(c.format, format.Out()));
        // Camera and format are stored by name, not by index. The index is kept in the host's
        // choices, and format and rate are also set on the camera itself.
        EXPECT_EQ(camera->GetFriendlyName(), StoredString(L"PreviewDeviceName"));
        EXPECT_EQ(format->GetDescription(), StoredString(L"PreviewResolution"));
        EXPECT_EQ(c.device, host.choices.videoDeviceIndex);
        EXPECT_EQ(c.format, camera->GetCurrentFormatIndex());
        EXPECT_EQ(c.rate, format->GetSelectedRateIndex());
        // The flicker entry is handed to the camera as its user value. The last row covers entry
        // 0, which has to replace the value that camera 1 got in the first row.
        EXPECT_EQ(c.flicker, camera->GetUserValue());
        ASSERT_FALSE(host.settingsDialogs.empty());
        EXPECT_EQ(nullptr, host.settingsDialogs.back());
    }
}

// The message dialogs answered by AnswerMessages, with their texts.
std::vector<std::wstring> g_answeredMessages;

// Answers messages opened from inside an action, while the driver's own timer is turned away as
// busy. The settings dialog is visible as well and is passed over, since it has a caption. Texts
// go to a global because a timer procedure has no context.
void CALLBACK AnswerMessages(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND window : DialogsOfThisThread().visible) {
        std::wstring message;
        if (!IsMessageDialog(window, &message)) continue;
        g_answeredMessages.push_back(message);
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

// OK keeps a folder in which pictures can be written exactly as typed or chosen (made when it
// is missing); a folder in which none can be written is refused with a message, and the
// dialog stays open with nothing stored.
TEST_F(SettingsDialogTest, OkKeepsAUsableFolderWholeAndRefusesAnUnusableOne)
{
    TestFolder records(L"veltrix-usable");
    const std::wstring base = records.Trimmed() + L"\\";
    // An existing plain file, to be given as the folder: the path is there but nothing can be
    // created below it.
    const std::wstring file = base + L"file";
    ASSERT_TRUE(testsupport::WriteBytes(file, "x"));
    // Pads the base with "f" up to the wanted total length, so `length` must not be smaller than
    // the base; the difference is unsigned and would wrap.
    const auto ofLength = [&](size_t length) { return base + std::wstring(length - base.size(), L'f'); };
    struct Case
    {
        const char* name;
        std::wstring folder;
        std::wstring message; // empty: accepted
    };
    // A path of MAX_PATH, 260 characters with the terminator, has room for 259. A folder of 246
    // leaves 13 of them, a backslash and a name of 12; a folder of 259 leaves none. The refused
    // rows also fix the message, which quotes the folder as typed.
    const Case cases[] = {
        {"a new folder", base + L"new\\below", L""},
        {"the longest in which a file can be made", ofLength(246), L""},
        {"empty", L"", L"Please choose a folder for the pictures."},
        {"a file", file, L"Pictures cannot be saved in this folder:\n" + file},
        {"a drive that is not there", L"Q:\\pictures", L"Pictures cannot be saved in this folder:\nQ:\\pictures"},
        {"too long for a file in it", ofLength(259), L"Pictures cannot be saved in this folder:\n" + ofLength(259)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        // A folder that appears in no row, so a refusal can be seen to leave the former choice
        // untouched.
        host.choices.recordFolder = L"C:\\before";
        g_answeredMessages.clear();
        bool openAfterOk = false;
        const INT_PTR result = Run([&](HWND dialog) {
            SetDlgItemTextW(dialog, kFolderEdit, c.folder.c_str());
            // The message runs its own modal loop: a second timer answers it there.
            const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerMessages);
            // On a refusal this returns only after the message has been answered, so the timer is
            // started before it and stopped right after.
            Press(dialog, IDOK);
            KillTimer(nullptr, timer);
            // Being a window is not enough: EndDialog hides the dialog at once, but it is
            // destroyed only when its modal loop is left, which happens after this action returns.
            // An accepted OK therefore shows as an existing but hidden window.
            openAfterOk = IsWindow(dialog) && IsWindowVisible(dialog);
            if (openAfterOk) Press(dialog, IDCANCEL);
        });
        if (c.message.empty()) {
            EXPECT_EQ(IDOK, result);
            EXPECT_TRUE(g_answeredMessages.empty());
            // The stored value, the host's choice and the typed text must be identical: the folder
            // is not shortened or otherwise rewritten on the way.
            EXPECT_EQ(c.folder, StoredString(L"RecordPath"));
            EXPECT_EQ(c.folder, host.choices.recordFolder);
            EXPECT_TRUE(PathExists(c.folder.c_str()));
        } else {
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(std::vector<std::wstring>{c.message}, g_answeredMessages);
            EXPECT_EQ(L"<missing>", StoredString(L"RecordPath"));
            EXPECT_EQ(L"C:\\before", host.choices.recordFolder);
        }
    }
}

// The button pressed in the folder browser, and whether it was seen.
int g_browserAnswer = IDOK;
bool g_browserSeen = false;

// Takes every visible dialog not captioned "Setting" for the browser and posts it the wanted
// button. Separate from the driver, whose timer is turned away while the action runs.
void CALLBACK AnswerBrowser(HWND, UINT, UINT_PTR, DWORD)
{
    for (HWND window : DialogsOfThisThread().visible) {
        if (TextOf(window) == L"Setting") continue;
        g_browserSeen = true;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(g_browserAnswer, BN_CLICKED), 0);
    }
}

// The folder chosen in the browser is shown and stored at once; a cancelled browser
// changes nothing.
TEST_F(SettingsDialogTest, ChooseStoresTheBrowsedFolder)
{
    TestFolder start(L"veltrix-record");
    // Both answers are tried from the same state: the edit shows an existing folder while the
    // stored choice is another. After a cancel the two must still differ, which shows that opening
    // the browser copies neither into the other.
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, kSettingsKey);
        host.choices.recordFolder = L"C:\\before";
        std::wstring shownAfter, storedBeforeOk;
        g_browserAnswer = answer;
        g_browserSeen = false;
        Run([&](HWND dialog) {
            SetDlgItemTextW(dialog, kFolderEdit, start.Trimmed().c_str());
            // The browser runs its own modal loop: a second timer answers it there.
            const UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerBrowser);
            Press(dialog, 1010);
            KillTimer(nullptr, timer);
            shownAfter = ItemText(dialog, kFolderEdit);
            // Read before the dialog is closed, and it is closed with Cancel, so a value found
            // here was stored by the browser's OK and not by the dialog's.
            storedBeforeOk = StoredString(L"RecordPath");
            Press(dialog, IDCANCEL);
        });
        ASSERT_TRUE(g_browserSeen);
        if (answer == IDCANCEL) {
            EXPECT_EQ(start.Trimmed(), shownAfter);
            EXPECT_EQ(L"<missing>", storedBeforeOk);
            EXPECT_EQ(L"C:\\before", host.choices.recordFolder);
        } else {
            // The browser's choice, whichever folder it had selected.
            EXPECT_TRUE(PathExists(shownAfter.c_str())) << shownAfter;
            EXPECT_NE(L"C:\\before", shownAfter);
            EXPECT_EQ(shownAfter, storedBeforeOk);
            EXPECT_EQ(shownAfter, host.choices.recordFolder);
        }
    }
}

// A camera that offers no format: the message about the USB port, and empty format lists.
TEST_F(SettingsDialogTest, ACameraWithoutFormatsShowsTheUsbMessage)
{
    // Registered in the middle of the run, and announced to the list in use with an arrival
    // broadcast. The list is not shut down and made again, because the host already points to it.
    testcamera::CameraInstance formatless;
    formatless.key = kFormatlessInstance;
    formatless.friendlyName = L"Veltrix Test Camera (small)";
    formatless.devicePath = cameratest::DevicePathOf(3);
    formatless.smallSizesOnly = 1;
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(formatless));
    auto arrival = cameratest::MakeBroadcast(KSCATEGORY_VIDEO, L"\\\\?\\usb#vid_1d6b");
    ASSERT_EQ(S_OK,
              GetDeviceEnumerator()->OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<DEV_BROADCAST_HDR*>(&arrival)));
    // Looked up by device path, so the test does not depend on where the list puts a new camera.
    const int index = cameratest::FindDevice(GetDeviceEnumerator(), cameratest::DevicePathOf(3));
    ASSERT_GE(index, 0);
    ASSERT_EQ(0, CameraAt(index)->GetFormatCount());

    host.choices.videoDeviceIndex = index;
    // The starting values are chosen to be wrong: 99 where 0 is expected and 0 where 3 is
    // expected, so an action that did not run cannot pass.
    size_t formatsAtStart = 99, ratesAtStart = 99, formatsAfterChoice = 0;
    // The message comes up while the dialog fills its lists, before the action runs and outside
    // it. The driver's own timer can therefore answer it, and no second timer is needed.
    DialogDriver driver(L"Setting", [&](HWND dialog) {
        formatsAtStart = ListTexts(dialog, kVideoFormatList).size();
        ratesAtStart = ListTexts(dialog, kFrameRateList).size();
        Choose(dialog, kVideoDeviceList, index == 0 ? 1 : 0);
        formatsAfterChoice = ListTexts(dialog, kVideoFormatList).size();
        Press(dialog, IDCANCEL);
    });
    // The message waits for the user with no lock held: the mode worker goes on meanwhile.
    std::vector<bool> lockedAtMessage;
    // Asks while the message is still open. The probe runs on another thread, so a lock held by
    // the dialog's thread counts as held; a lock kept here would stop the worker for as long as
    // the user leaves the message unanswered.
    driver.onMessage = [&] { lockedAtMessage.push_back(LockedNow(host.CameraLock()) || LockedNow(host.StateLock())); };
    Run(nullptr, &driver);
    // Exactly one message, although another camera is chosen later: a camera that has formats
    // raises none.
    ASSERT_EQ(1u, driver.messages.size());
    EXPECT_EQ(kUsbMessage, driver.messages[0]);
    EXPECT_EQ(std::vector<bool>{false}, lockedAtMessage);
    EXPECT_EQ(0u, formatsAtStart);
    EXPECT_EQ(0u, ratesAtStart);
    EXPECT_EQ(3u, formatsAfterChoice);

    // Unregistered first and announced second, so that the list no longer finds the camera when it
    // is told of the removal. The next test's SetUp counts the cameras and would fail otherwise.
    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(kFormatlessInstance));
    auto removal = cameratest::MakeBroadcast(KSCATEGORY_VIDEO, L"\\\\?\\usb#vid_1d6b");
    GetDeviceEnumerator()->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<DEV_BROADCAST_HDR*>(&removal));
    EXPECT_EQ(g_otherCameras + 2, GetDeviceEnumerator()->GetDeviceCount(TRUE));
}

// The dialog reads the camera list only under the camera lock, which the mode worker holds
// while it rebuilds the list, and the choices only under the state lock, which the worker
// takes for the same fields: filling, choosing a camera, a format, the quality and the
// flicker, and OK.
TEST_F(SettingsDialogTest, TheCameraListAndTheChoicesAreUsedUnderTheirLocks)
{
    ComPtr<IDeviceEnumerator> held;
    ASSERT_EQ(S_OK, SharedObject<LockCheckingEnumerator>::Create(held.Out(), GetDeviceEnumerator(), host.CameraLock()));
    // The interface pointer is turned back into the class so that its counters can be read; `held`
    // keeps the object alive throughout.
    auto& checking = *static_cast<LockCheckingEnumerator*>(held.Get());
    host.enumerator = held.Get();
    host.checkLocks = true;
    EXPECT_EQ(IDOK, Run([&](HWND dialog) {
                  Choose(dialog, kVideoDeviceList, 1);
                  Choose(dialog, kVideoFormatList, 0);
                  Choose(dialog, kQualityList, 1);
                  Choose(dialog, kFlickerList, 2);
                  Press(dialog, IDOK);
              }));
    host.checkLocks = false;
    // The first check makes the second one meaningful: the dialog did use the list through this
    // wrapper.
    EXPECT_GT(checking.uses, 0);
    EXPECT_EQ(0, checking.unlockedUses) << "of " << checking.uses << " uses of the camera list";
    EXPECT_EQ(0, host.choicesUnlocked);
    // The choices must still arrive in the host, so the locking is shown on a dialog that did its
    // work and not on one that skipped it.
    EXPECT_EQ(1, host.choices.videoDeviceIndex);
    EXPECT_EQ(1, host.choices.quality);
    EXPECT_EQ(2, host.choices.flicker);
}

// Without cameras the camera lists stay empty and OK stores no camera choice.
TEST_F(SettingsDialogTest, WithoutCamerasOkStoresOnlyTheFolder)
{
    // A null list stands for a machine without cameras. The flicker list is expected empty too,
    // while OK must still store the folder.
    host.enumerator = nullptr;
    host.choices.recordFolder = L"C:\\records";
    // Filled with a placeholder entry, so that an empty result can only come from the dialog.
    std::vector<std::wstring> devices{L"?"}, flicker{L"?"};
    EXPECT_EQ(IDOK, Run([&](HWND dialog) {
                  devices = ListTexts(dialog, kVideoDeviceList);
                  flicker = ListTexts(dialog, kFlickerList);
                  Press(dialog, IDOK);
              }));
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(flicker.empty());
    EXPECT_EQ(L"<missing>", StoredString(L"PreviewDeviceName"));
    EXPECT_EQ(L"C:\\records", StoredString(L"RecordPath"));
}

// A refresh rebuilds the lists from the stored values; the close box ends without storing.
TEST_F(SettingsDialogTest, RefreshDropsUnconfirmedChoicesAndTheCloseBoxStoresNothing)
{
    int formatBefore = -2, formatAfter = -2, qualityAfter = -2;
    HWND dialogOpen = nullptr;
    const INT_PTR result = Run([&](HWND dialog) {
        dialogOpen = dialog;
        formatBefore = SelectionOf(dialog, kVideoFormatList);
        Choose(dialog, kVideoFormatList, 0);
        // Changed behind the dialog's back, as the working area might do it. The refresh must show
        // this value and drop the format chosen just before, going back to the camera's current
        // format 2.
        host.choices.quality = 2;
        SendMessageW(dialog, kSettingsRefreshMessage, 0, 0);
        formatAfter = SelectionOf(dialog, kVideoFormatList);
        qualityAfter = SelectionOf(dialog, kQualityList);
        // Posted, so that the action returns before the dialog begins to end.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_NE(IDOK, result);
    EXPECT_EQ(2, formatBefore);
    EXPECT_EQ(2, formatAfter);
    EXPECT_EQ(2, qualityAfter);
    EXPECT_EQ(L"<missing>", StoredString(L"PreviewDeviceName"));
    EXPECT_EQ(L"<missing>", StoredString(L"RecordPath"));
    ASSERT_FALSE(host.settingsDialogs.empty());
    EXPECT_EQ(dialogOpen, host.settingsDialogs.front());
    EXPECT_EQ(nullptr, host.settingsDialogs.back());
}

// The microphone and its format: listed, and the chosen format made the device's own.
TEST_F(SettingsDialogTest, OkMakesTheChosenAudioFormatCurrent)
{
    AudioEnumerator* audio = GetAudioEnumerator();
    ASSERT_TRUE(audio);
    // Gives the audio list up to 5 seconds to settle before it is counted, since the expected
    // indexes are derived from that count.
    audio->WaitForNotifications(5000);
    const int count = audio->GetDeviceCount();
    ASSERT_GE(count, 1) << "the test's ALSA configuration gives a capture endpoint";
    const int last = count - 1;
    AudioDevice* microphone = nullptr;
    ASSERT_EQ(S_OK, audio->GetDevice(last, &microphone));
    std::vector<std::wstring> formats;
    AudioFormat* format = nullptr;
    // There is no count to ask for here, so formats are requested by rising index until a request
    // fails.
    for (int i = 0; SUCCEEDED(microphone->GetFormat(i, &format)); ++i) formats.push_back(format->GetSubtypeName());
    ASSERT_FALSE(formats.empty());
    // The last format, so that with more than one on offer the choice is not simply the first
    // entry.
    const int chosen = static_cast<int>(formats.size()) - 1;

    host.choices.audioDeviceIndex = last;
    std::vector<std::wstring> devices, shownFormats;
    int deviceSelection = -2;
    EXPECT_EQ(IDOK, Run([&](HWND dialog) {
                  devices = ListTexts(dialog, kAudioDeviceList);
                  deviceSelection = SelectionOf(dialog, kAudioDeviceList);
                  // The device shown is chosen again on purpose: the notification makes the dialog
                  // fill the format list for it before that list is read.
                  Choose(dialog, kAudioDeviceList, last);
                  shownFormats = ListTexts(dialog, kAudioFormatList);
                  Choose(dialog, kAudioFormatList, chosen);
                  Press(dialog, IDOK);
              }));
    ASSERT_EQ(static_cast<size_t>(count), devices.size());
    EXPECT_EQ(microphone->GetName(), devices[static_cast<size_t>(last)]);
    EXPECT_EQ(last, deviceSelection);
    EXPECT_EQ(formats, shownFormats);
    EXPECT_EQ(chosen, microphone->GetCurrentFormatIndex());
    EXPECT_EQ(last, host.choices.audioDeviceIndex);
}

// ---------------------------------------------------------------------------------------
// FitControlFont.

TEST(FitControlFont, ALongTextGetsASmallerFontThatFitsAndAShortOneKeepsTheDialogFont)
{
    struct Case
    {
        int width;
        const wchar_t* text;
        bool shrunk;
    };
    // The widths are in pixels. The first two texts fit easily and must leave the font alone; the
    // last two are far too long for their control at the normal size.
    const Case cases[] = {
        {300, L"Run", false},
        {300, L"Interval Time", false},
        {150, L"(You must restart the application to take effect.)", true},
        {120, L"The software does not support USB 1.0/1.1.", true},
    };
    const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(parent);
    const HFONT dialogFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const HWND control = CreateWindowExW(0, L"STATIC", L"Static", WS_CHILD | WS_VISIBLE, 0, 0, c.width, 20, parent,
                                             nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(control);
        // Gives the control a known font to start from. Whether a new one was set is then a
        // comparison of handles.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont), FALSE);
        FitControlFont(control, c.text, 9, false);
        EXPECT_EQ(c.text, TextOf(control));
        const HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (!c.shrunk) {
            EXPECT_EQ(dialogFont, font);
        } else {
            ASSERT_NE(dialogFont, font);
            LOGFONTW described{};
            ASSERT_NE(0, GetObjectW(font, sizeof(described), &described));
            EXPECT_STREQ(L"Microsoft Sans Serif", described.lfFaceName);
            EXPECT_EQ(EASTEUROPE_CHARSET, described.lfCharSet);
            const HDC dc = GetDC(control);
            // A negative lfHeight is a character height in pixels. 9 points at 96 dots per inch
            // are 9 * 96 / 72 = 12 pixels, so there the fitted font must be 11 pixels high or
            // less.
            EXPECT_LT(-described.lfHeight, MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72));
            // Measures the text with the font the control ended up with, not with the device
            // context's default. The former font is selected back before the context is released.
            const HGDIOBJ previous = SelectObject(dc, font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, c.text, lstrlenW(c.text), &extent);
            SelectObject(dc, previous);
            ReleaseDC(control, dc);
            EXPECT_LE(extent.cx, c.width) << "at " << described.lfHeight;
        }
        DestroyWindow(control);
    }
    DestroyWindow(parent);
}

// ---------------------------------------------------------------------------------------
// The modeless interval-timer dialog.

constexpr int kHoursEdit = 1020, kHoursSpin = 1015, kMinutesEdit = 1012, kMinutesSpin = 1016;
constexpr int kSecondsEdit = 1013, kSecondsSpin = 1017, kCountEdit = 1014, kCountSpin = 1018;
// The Run button's id, 1010, is also that of the "Choose" button in the settings dialog; ids are
// unique only within one dialog.
constexpr int kRequiredTime = 1022, kShots = 1021, kProgress = 1019, kRemaining = 1023, kRun = 1010;
// The controls that change the interval or the number of shots. The dialog is expected to disable
// them all while a series runs and to enable them when it is paused or stopped.
constexpr int kValueControls[] = {kHoursEdit,   kHoursSpin,   kMinutesEdit, kMinutesSpin,
                                  kSecondsEdit, kSecondsSpin, kCountEdit,   kCountSpin};

// Drives the modeless dialog without waiting for real time: the dialog's timer is removed once it
// has been seen, and the tests send the ticks themselves.
class IntervalTimerTest : public testing::Test
{
protected:
    // The values go into the host before the dialog is opened, as the dialog takes its fields from
    // there. The overload without arguments keeps what the host holds, at first 6 seconds and 10
    // shots.
    HWND Open(int hours, int minutes, int seconds, int count)
    {
        host.timer.hours = hours;
        host.timer.minutes = minutes;
        host.timer.seconds = seconds;
        host.timer.count = count;
        return Open();
    }
    HWND Open()
    {
        const HWND dialog = OpenIntervalTimerDialog(host.WorkingWindow(), host);
        EXPECT_TRUE(dialog);
        EXPECT_EQ(dialog, host.timer.dialog);
        return dialog;
    }

    // Run or Pause pressed; the one-second timer is then stopped, and the test ticks itself.
    void PressRun(HWND dialog, bool expectTimer)
    {
        SendMessageW(GetDlgItem(dialog, kRun), BM_CLICK, 0, 0);
        // KillTimer reports whether there was a timer, so one call both checks that the dialog
        // started it and stops it from ticking in between. After that, pressing Run on a paused
        // series finds no timer either, hence `false` for later presses.
        EXPECT_EQ(expectTimer, KillTimer(dialog, 0) != FALSE);
    }

    void Tick(HWND dialog, int times = 1)
    {
        // Each message stands for one second and is handled before the call returns, so a 20
        // second series takes no noticeable time. The id 0 is that of the dialog's own timer.
        for (int i = 0; i < times; ++i) SendMessageW(dialog, WM_TIMER, 0, 0);
    }

    static int ProgressOf(HWND dialog)
    {
        return static_cast<int>(SendDlgItemMessageW(dialog, kProgress, PBM_GETPOS, 0, 0));
    }

    static bool ValuesEnabled(HWND dialog)
    {
        for (int id : kValueControls)
            if (!IsWindowEnabled(GetDlgItem(dialog, id))) return false;
        return true;
    }
    // Not the opposite of ValuesEnabled: with some controls enabled and others disabled, both
    // return false, so a partly switched dialog fails either check.
    static bool ValuesDisabled(HWND dialog)
    {
        for (int id : kValueControls)
            if (IsWindowEnabled(GetDlgItem(dialog, id))) return false;
        return true;
    }

    // A value entered into an edit, which reports the change to the dialog. (Typed
    // characters would be refused beyond the edit's width: the edits do not scroll.)
    static void Enter(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }

    // A click on an arrow of a spin bar, as the mouse gives it.
    static void ClickArrow(HWND dialog, int id, bool up)
    {
        // Press and release are both posted before any is handled. A scroll bar runs a loop of its
        // own from the press until the release, so a press that was sent would wait for a release
        // not yet in the queue.
        const HWND spin = GetDlgItem(dialog, id);
        RECT client{};
        GetClientRect(spin, &client);
        const LPARAM point = MAKELPARAM(client.right / 2, up ? 1 : client.bottom - 2);
        PostMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, point);
        PostMessageW(spin, WM_LBUTTONUP, 0, point);
        testsupport::PumpMessages();
    }

    TestHost host;
};

TEST_F(IntervalTimerTest, OpensWithTheDefaultsAtItsPosition)
{
    host.timer.position = POINT{210, 170};
    const HWND dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(host.WorkingWindow(), GetWindow(dialog, GW_OWNER));
    RECT rect{};
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(210, rect.left);
    EXPECT_EQ(170, rect.top);
    EXPECT_EQ(L"Interval Timer", TextOf(dialog));
    struct Shown
    {
        int id;
        const wchar_t* text;
    };
    // The figures follow from the defaults: 10 shots at 6 second intervals are 60 seconds, shown
    // as one minute in both time fields. Hours, minutes and seconds are padded to two digits, the
    // count to four.
    const Shown shown[] = {
        {1046, L"Interval Time"},
        {1047, L"hours"},
        {1048, L"minutes"},
        {1049, L"seconds"},
        {1050, L"Total Count"},
        {1051, L"Required Time"},
        {1052, L"Progress"},
        {kRun, L"Run"},
        {kHoursEdit, L"00"},
        {kMinutesEdit, L"00"},
        {kSecondsEdit, L"06"},
        {kCountEdit, L"0010"},
        {kRequiredTime, L"0 hours 1 minutes 0 seconds"},
        {kShots, L"0/10"},
        {kRemaining, L"-00:01:00"},
    };
    for (const Shown& s : shown) EXPECT_EQ(s.text, ItemText(dialog, s.id)) << s.id;
    EXPECT_EQ(0, ProgressOf(dialog));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kRun)));
    EXPECT_TRUE(ValuesEnabled(dialog));
    // The spin bars are vertical scroll bars.
    for (int id : {kHoursSpin, kMinutesSpin, kSecondsSpin, kCountSpin}) {
        wchar_t className[32] = {};
        GetClassNameW(GetDlgItem(dialog, id), className, ARRAYSIZE(className));
        EXPECT_EQ(0, lstrcmpiW(L"ScrollBar", className)) << id;
        EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & SBS_VERT) << id;
    }
    // Never twice.
    EXPECT_EQ(dialog, OpenIntervalTimerDialog(host.WorkingWindow(), host));
    // Counts hidden dialogs as well, so a second window created but not shown would be noticed.
    EXPECT_EQ(1u, DialogsOfThisThread().all.size());
}

// A 2 s x 10 series: a shot every second tick, the displays following, and the stopped
// display again with the last shot.
TEST_F(IntervalTimerTest, SeriesShootsAtEachIntervalAndResetsAfterTheLast)
{
    const HWND dialog = Open(0, 0, 2, 10);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(L"0 hours 0 minutes 20 seconds", ItemText(dialog, kRequiredTime));
    PressRun(dialog, true);
    EXPECT_EQ(L"Pause", ItemText(dialog, kRun));
    EXPECT_TRUE(ValuesDisabled(dialog));
    EXPECT_EQ(2, host.timer.state);

    struct Step
    {
        int tick;
        const wchar_t* shots;
        int progress;
        const wchar_t* remaining;
        size_t shotsTaken;
    };
    // The series lasts 2 * 10 = 20 ticks. At tick 11 that gives 11 / 2 = 5 shots, 11 * 100 / 20 =
    // 55 percent and 20 - 11 = 9 seconds left.
    const Step steps[] = {
        {1, L"0/10", 5, L"-00:00:19", 0},
        {2, L"1/10", 10, L"-00:00:18", 1},
        {3, L"1/10", 15, L"-00:00:17", 1},
        {11, L"5/10", 55, L"-00:00:09", 5},
        {19, L"9/10", 95, L"-00:00:01", 9},
        // The last shot, and the stopped display in the same tick.
        {20, L"0/10", 0, L"-00:00:20", 10},
    };
    int ticked = 0;
    for (const Step& step : steps) {
        // The table holds absolute ticks, so just the difference to the last step is sent: from
        // tick 3 to tick 11, eight of them.
        Tick(dialog, step.tick - ticked);
        ticked = step.tick;
        SCOPED_TRACE(step.tick);
        EXPECT_EQ(step.shots, ItemText(dialog, kShots));
        EXPECT_EQ(step.progress, ProgressOf(dialog));
        EXPECT_EQ(step.remaining, ItemText(dialog, kRemaining));
        EXPECT_EQ(step.shotsTaken, host.shots.size());
    }
    EXPECT_EQ((std::vector<long long>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}), host.shots);
    // State 0 is stopped, 1 paused and 2 running. The count goes back to 0 together with the
    // state, so the next series starts from the beginning.
    EXPECT_EQ(0, host.timer.state);
    EXPECT_EQ(0, host.timer.ticks);
    EXPECT_EQ(L"Run", ItemText(dialog, kRun));
    EXPECT_TRUE(ValuesEnabled(dialog));
    // A stray tick after the end shoots nothing.
    Tick(dialog);
    EXPECT_EQ(10u, host.shots.size());
    EXPECT_EQ(L"0/10", ItemText(dialog, kShots));
}

// Pause keeps the ticks; Run again goes on from there. A change of a value while paused
// stops the series at the next tick.
TEST_F(IntervalTimerTest, PauseKeepsTheCountAndAnEditStopsIt)
{
    const HWND dialog = Open(0, 0, 2, 10);
    ASSERT_TRUE(dialog);
    PressRun(dialog, true);
    Tick(dialog, 5);
    PressRun(dialog, false);
    EXPECT_EQ(1, host.timer.state);
    EXPECT_EQ(L"Run", ItemText(dialog, kRun));
    EXPECT_TRUE(ValuesEnabled(dialog));
    // Ticks that arrive while paused must count for nothing: the series stays at 5 ticks, with the
    // shots of ticks 2 and 4 taken.
    Tick(dialog, 3);
    EXPECT_EQ(5, host.timer.ticks);
    EXPECT_EQ(L"2/10", ItemText(dialog, kShots));
    EXPECT_EQ(2u, host.shots.size());

    PressRun(dialog, false); // a paused series kept its timer: none is started again
    // One tick after resuming is tick 6, which is due for a shot. Had the pause lost or added
    // ticks, the shot would come at another time.
    Tick(dialog);
    EXPECT_EQ(6, host.timer.ticks);
    EXPECT_EQ((std::vector<long long>{2, 4, 6}), host.shots);

    PressRun(dialog, false);
    Enter(dialog, kSecondsEdit, L"3");
    // The series is already stopped when the edit's change has been handled; the tick sent below
    // then neither counts nor shoots.
    EXPECT_EQ(0, host.timer.state);
    EXPECT_EQ(L"0/10", ItemText(dialog, kShots));
    Tick(dialog);
    EXPECT_EQ(0, host.timer.ticks);
    EXPECT_EQ(3u, host.shots.size());
    EXPECT_FALSE(KillTimer(dialog, 0));
}

// Long series: the required and remaining time are those of the whole series.
TEST_F(IntervalTimerTest, LongSeriesShowTheirTrueTime)
{
    struct Case
    {
        int hours, minutes, seconds, count;
        const wchar_t* required;
        const wchar_t* remaining;
        const wchar_t* remainingAfterATick;
        int progressAfterATick;
    };
    // The third row is 360060 seconds times 9999, or 3600239940 seconds, more than a signed 32-bit
    // number holds; the second exceeds it too. The last row, 2123787600, stays just below.
    // Progress is cut, not rounded: one tick of 60 is 1.67 percent and shows as 1.
    const Case cases[] = {
        {0, 0, 6, 10, L"0 hours 1 minutes 0 seconds", L"-00:01:00", L"-00:00:59", 1},
        {99, 0, 0, 9999, L"989901 hours 0 minutes 0 seconds", L"-989901:00:00", L"-989900:59:59", 0},
        {99, 60, 60, 9999, L"1000066 hours 39 minutes 0 seconds", L"-1000066:39:00", L"-1000066:38:59", 0},
        {59, 0, 0, 9999, L"589941 hours 0 minutes 0 seconds", L"-589941:00:00", L"-589940:59:59", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        const HWND dialog = Open(c.hours, c.minutes, c.seconds, c.count);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(c.required, ItemText(dialog, kRequiredTime));
        EXPECT_EQ(c.remaining, ItemText(dialog, kRemaining));
        PressRun(dialog, true);
        Tick(dialog);
        EXPECT_EQ(c.remainingAfterATick, ItemText(dialog, kRemaining));
        EXPECT_EQ(c.progressAfterATick, ProgressOf(dialog));
        EXPECT_EQ(L"0/" + std::to_wstring(c.count), ItemText(dialog, kShots));
        // Opening again while a dialog exists returns that dialog, so each row has to close its
        // own before the next one sets its values.
        CloseIntervalTimerDialog(host);
    }
}

// The value of the timer that the edit field `edit` shows.
int& FieldOf(IntervalTimerState& timer, int edit)
{
    // Returns a reference, so the same helper sets the starting value and reads the result. An id
    // other than the first three means the count.
    return edit == kHoursEdit     ? timer.hours
           : edit == kMinutesEdit ? timer.minutes
           : edit == kSecondsEdit ? timer.seconds
                                  : timer.count;
}

// The spin bars' arrows, clicked: values wrap (minutes and seconds down from 0 to 60).
TEST_F(IntervalTimerTest, SpinArrowsStepAndWrap)
{
    struct Case
    {
        int spin, edit;
        int start; // the value before the click
        bool up;
        const wchar_t* shown;
        int value;
    };
    // Minutes and seconds accept 60, yet stepping up from 59 gives 0, and from 60 gives 1.
    // Stepping down from 0 gives 60. Hours go from 99 up to 0 but stay at 0 when stepped down; the
    // count wraps both ways between 0 and 9999.
    const Case cases[] = {
        {kHoursSpin, kHoursEdit, 0, true, L"01", 1},       {kHoursSpin, kHoursEdit, 99, true, L"00", 0},
        {kHoursSpin, kHoursEdit, 0, false, L"00", 0},      {kHoursSpin, kHoursEdit, 5, false, L"04", 4},
        {kMinutesSpin, kMinutesEdit, 0, false, L"60", 60}, {kMinutesSpin, kMinutesEdit, 59, true, L"00", 0},
        {kMinutesSpin, kMinutesEdit, 60, true, L"01", 1},  {kSecondsSpin, kSecondsEdit, 0, false, L"60", 60},
        {kSecondsSpin, kSecondsEdit, 59, true, L"00", 0},  {kCountSpin, kCountEdit, 0, false, L"9999", 9999},
        {kCountSpin, kCountEdit, 9999, true, L"0000", 0},  {kCountSpin, kCountEdit, 10, true, L"0011", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spin << " from " << c.start << (c.up ? " up" : " down"));
        // A fresh state supplies the defaults, so only the field under test differs from them.
        IntervalTimerState values;
        FieldOf(values, c.edit) = c.start;
        const HWND dialog = Open(values.hours, values.minutes, values.seconds, values.count);
        ASSERT_TRUE(dialog);
        ClickArrow(dialog, c.spin, c.up);
        EXPECT_EQ(c.shown, ItemText(dialog, c.edit));
        EXPECT_EQ(c.value, FieldOf(host.timer, c.edit));
        CloseIntervalTimerDialog(host);
    }
}

// Entered values are capped at what their field holds; the capped value is shown.
TEST_F(IntervalTimerTest, EnteredValuesAreCapped)
{
    struct Case
    {
        int edit;
        const wchar_t* typed;
        const wchar_t* shown;
        int value;
    };
    // A value in range keeps the text as entered, "7" and not "07"; only a value that is too large
    // has its text replaced. The 15-digit count does not fit into 32 bits and must still end as
    // 9999, not as some wrapped number.
    const Case cases[] = {
        {kHoursEdit, L"150", L"99", 99},       {kHoursEdit, L"42", L"42", 42},
        {kMinutesEdit, L"75", L"60", 60},      {kMinutesEdit, L"60", L"60", 60},
        {kSecondsEdit, L"61", L"60", 60},      {kSecondsEdit, L"7", L"7", 7},
        {kCountEdit, L"12345", L"9999", 9999}, {kCountEdit, L"123456789012345", L"9999", 9999},
    };
    // One dialog serves all rows, so each entry also replaces the value left by an earlier one.
    const HWND dialog = Open();
    ASSERT_TRUE(dialog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(dialog, c.edit, c.typed);
        EXPECT_EQ(c.shown, ItemText(dialog, c.edit));
        EXPECT_EQ(c.value, FieldOf(host.timer, c.edit));
    }
}

// Digits typed one by one reach the value, however narrow the field: the fields scroll.
TEST_F(IntervalTimerTest, DigitsTypedOneByOneAreTakenWhole)
{
    const HWND dialog = Open();
    ASSERT_TRUE(dialog);
    const HWND minutes = GetDlgItem(dialog, kMinutesEdit);
    // Selects the whole text, so that the first digit replaces the "00" instead of being added to
    // it. Every digit reports a change, so the dialog must not rewrite the field between them: "4"
    // has to stay as it is for "45" to come about.
    SendMessageW(minutes, EM_SETSEL, 0, -1);
    for (const wchar_t digit : {L'4', L'5'}) SendMessageW(minutes, WM_CHAR, digit, 1);
    EXPECT_EQ(L"45", ItemText(dialog, kMinutesEdit));
    EXPECT_EQ(45, host.timer.minutes);
    const HWND count = GetDlgItem(dialog, kCountEdit);
    SendMessageW(count, EM_SETSEL, 0, -1);
    // The first four digits are in range as 1234; the fifth makes 12345, which is capped to 9999.
    for (const wchar_t digit : {L'1', L'2', L'3', L'4', L'5'}) SendMessageW(count, WM_CHAR, digit, 1);
    EXPECT_EQ(L"9999", ItemText(dialog, kCountEdit));
    EXPECT_EQ(9999, host.timer.count);
}

// Run needs an interval of at least 2 seconds and at least one shot.
TEST_F(IntervalTimerTest, RunNeedsTwoSecondsAndOneShot)
{
    struct Case
    {
        int hours, minutes, seconds, count;
        bool enabled;
    };
    // It is the whole interval that counts, not the seconds field alone: one minute with 0 seconds
    // is enough, while 1 second is not. A count of 0 blocks the button even with a valid interval.
    const Case cases[] = {
        {0, 0, 1, 10, false}, {0, 0, 2, 10, true}, {0, 0, 0, 10, false},
        {0, 0, 2, 0, false},  {0, 1, 0, 1, true},  {1, 0, 0, 9999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds << " x " << c.count);
        const HWND dialog = Open(c.hours, c.minutes, c.seconds, c.count);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(c.enabled, IsWindowEnabled(GetDlgItem(dialog, kRun)) != FALSE);
        CloseIntervalTimerDialog(host);
    }
    // Spinning the seconds from 1 to 2 enables it.
    const HWND dialog = Open(0, 0, 1, 10);
    ASSERT_TRUE(dialog);
    // The line up code raises the value. It is sent to the dialog as the scroll bar would send it,
    // with the bar's handle telling which field is meant.
    SendMessageW(dialog, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(GetDlgItem(dialog, kSecondsSpin)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kRun)));
}

// The close box asks while a series runs; closing destroys the window and stops the series.
TEST_F(IntervalTimerTest, CloseBoxAsksWhileRunningAndDestroysTheWindow)
{
    struct Case
    {
        int presses; // of Run: 0 stopped, 1 running, 2 paused
        int answer;
        bool asked;
        bool closed;
    };
    // Only a running series asks. For the paused and the stopped one the answer is set to Cancel,
    // so a question asked by mistake would keep the window open and fail the row.
    const Case cases[] = {
        {1, IDCANCEL, true, false},
        {1, IDOK, true, true},
        {2, IDCANCEL, false, true},
        {0, IDCANCEL, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.presses << " presses, answer " << c.answer);
        const HWND dialog = Open(0, 0, 2, 10);
        ASSERT_TRUE(dialog);
        // The first press starts the series and its timer, the second pauses it. PressRun has
        // removed the timer after the first, so no timer is expected after the second.
        for (int i = 0; i < c.presses; ++i) PressRun(dialog, i == 0);
        if (c.presses) Tick(dialog, 3);
        const int stateBefore = host.timer.state;

        // Without an action this driver serves only to answer the question. The interval timer
        // dialog is visible too, but has a caption, so it is not mistaken for a message.
        DialogDriver driver(L"", nullptr, c.answer);
        // The call blocks while the question is open, and the driver's timer answers it inside
        // that loop. The result is returned because Run needs a value from its body.
        driver.Run([&] { return SendMessageW(dialog, WM_CLOSE, 0, 0); });
        EXPECT_EQ(c.asked ? 1u : 0u, driver.messages.size());
        if (c.asked && !driver.messages.empty()) {
            EXPECT_EQ(L"Will Stop Self Timer ?", driver.messages[0]);
        }
        EXPECT_EQ(!c.closed, IsWindow(dialog) != FALSE);
        if (c.closed) {
            EXPECT_EQ(nullptr, host.timer.dialog);
            EXPECT_EQ(0, host.timer.state);
            EXPECT_EQ(0, host.timer.ticks);
            EXPECT_TRUE(DialogsOfThisThread().all.empty());
        } else {
            EXPECT_EQ(dialog, host.timer.dialog);
            EXPECT_EQ(stateBefore, host.timer.state);
            // A refused close changes nothing: the three ticks sent before it are still counted.
            // Only the running row gets here, as the paused and stopped ones close.
            EXPECT_EQ(3, host.timer.ticks);
            CloseIntervalTimerDialog(host);
        }
    }
}

// Closing (by the working area, or by the close box) and opening again leaves one window.
TEST_F(IntervalTimerTest, ReopeningLeavesOneDialogWindow)
{
    const HWND first = Open();
    ASSERT_TRUE(first);
    PressRun(first, true);
    Tick(first, 4);
    // Closed by the working area in the middle of a running series: no question may come up, and
    // no driver is there to answer one. The state must be reset all the same.
    CloseIntervalTimerDialog(host);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(nullptr, host.timer.dialog);
    EXPECT_EQ(0, host.timer.state);
    EXPECT_EQ(0, host.timer.ticks);

    const HWND second = Open();
    ASSERT_TRUE(second);
    // Looks at hidden dialogs too, so a first window that had merely been hidden on closing would
    // be counted here.
    EXPECT_EQ(1u, DialogsOfThisThread().all.size());
    // The second dialog has not been started, so its close box ends it at once without asking.
    SendMessageW(second, WM_CLOSE, 0, 0);
    const HWND third = Open();
    ASSERT_TRUE(third);
    EXPECT_EQ(1u, DialogsOfThisThread().all.size());
    // The values stay with the working area.
    EXPECT_EQ(L"06", ItemText(third, kSecondsEdit));
    EXPECT_EQ(L"0010", ItemText(third, kCountEdit));
}
} // namespace
