// The working area in a real child window of a stand-in main window: over engines that record
// their calls and a small camera list of the test's own, over the real camera list with
// test-camera instances that the tests add and remove, and over the real engines and the
// registered test camera. The registry, the message dialog, the log and the windows are real.

#include <mainwindow/WindowPreview.h>

#include <camera/CaptureDevice.h>
#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <framework/InkTablet2.h>
#include <shell/Log.h>
#include <shell/Settings.h>

#include "CameraTestSupport.h"
#include "ComFake.h"
#include "DecodedPicture.h"
#include "MainWindowTestSupport.h"
#include "ModalDialogDriver.h"
#include "PreviewTestSupport.h"
#include "StylusFake.h"
#include "TestHandles.h"
#include "TestRegistry.h"

#include <ks.h>
#include <ksmedia.h>
#include <mfapi.h>
#include <shlobj.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace MainWindowTest;
using namespace PreviewFakes;

namespace
{
// The English tables and OLE (from the bars' environment), Media Foundation for the real live
// engine, and the test camera's server for the real camera list.
class PreviewEnvironment : public Environment
{
public:
    // googletest runs this once before the first test; a fatal failure here keeps the tests from
    // running, so the assertion on the camera server stops the run early. Test cameras left behind
    // are removed before the server is registered, so the run starts from a known camera list.
    void SetUp() override
    {
        Environment::SetUp();
        MFStartup(MF_VERSION, MFSTARTUP_FULL);
        testcamera::RemoveLeftovers();
        ASSERT_EQ(S_OK, testcamera::RegisterServer(testcamera::kTestCameraDll, true));
    }
    // Runs once after the last test. The device list is also shut down by fixtures that use the
    // real one, but the audio list is ended nowhere else in these tests.
    void TearDown() override
    {
        ShutdownCaptureDevices();
        ShutdownDeviceEnumerator();
        ShutdownAudioEnumerator();
    }
};
// The variable exists for its initializer, which registers the environment during static
// initialization, before the tests are run. googletest takes ownership of the object and deletes
// it, so nothing here may delete it.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new PreviewEnvironment);

// One camera of the test's own camera list.
class FakeFormat : public IFormatInfo
{
public:
    using InterfaceList = Interfaces<IFormatInfo>;
    explicit FakeFormat(std::wstring description) : m_description(std::move(description)) {}
    const std::wstring& STDMETHODCALLTYPE GetDescription() override { return m_description; }
    // The media type and the frame rate answer E_NOTIMPL instead of made-up data, so code that
    // comes to depend on them under this list gets a plain failure.
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFrameRate(int, int*) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE GetSelectedRateIndex() override { return 0; }
    HRESULT STDMETHODCALLTYPE SelectRate(int) override { return S_OK; }

private:
    std::wstring m_description;
};

// A camera described by its name and path alone. It has neither a moniker nor a media type, which
// is enough for engines that record their calls and build no graph. The strings are handed out by
// reference, so they are valid as long as the device object lives.
class FakeDevice : public IDeviceInfo
{
public:
    using InterfaceList = Interfaces<IDeviceInfo>;
    FakeDevice(std::wstring name, std::wstring path) : m_name(std::move(name)), m_path(std::move(path)) {}
    HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker**) override { return E_NOTIMPL; }
    const std::wstring& STDMETHODCALLTYPE GetFriendlyName() override { return m_name; }
    const std::wstring& STDMETHODCALLTYPE GetDevicePath() override { return m_path; }
    int STDMETHODCALLTYPE GetWaveInId() override { return -1; }
    int STDMETHODCALLTYPE GetFormatCount() override { return 1; }
    int STDMETHODCALLTYPE GetCurrentFormatIndex() override { return 0; }
    AM_MEDIA_TYPE* STDMETHODCALLTYPE GetCurrentMediaType() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE SetCurrentFormatIndex(int) override { return S_OK; }
    // The index is ignored because GetFormatCount answers 1. A new format object is made on each
    // call, and the caller owns the reference it receives.
    HRESULT STDMETHODCALLTYPE GetFormat(int, IFormatInfo** out) override
    {
        return SharedObject<FakeFormat>::Create(out, std::wstring(L"MJPG,1920 x 1080"));
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(int) override { return S_OK; }
    int STDMETHODCALLTYPE GetUserValue() override { return 0; }

private:
    std::wstring m_name, m_path;
};

// A camera list of one camera; a broadcast only counts (it changes nothing), which tells the
// test that the worker has taken everything queued before it.
class FakeEnumerator : public IDeviceEnumerator
{
public:
    using InterfaceList = Interfaces<IDeviceEnumerator>;
    // The camera is made once, so repeated GetDevice calls hand out the same object with the same
    // path, and a camera followed by its path is found again after a broadcast.
    FakeEnumerator() { SharedObject<FakeDevice>::Create(m_camera.Out(), L"Fake Camera", L"\\\\?\\FAKE#CAMERA"); }

    int STDMETHODCALLTYPE GetDeviceCount(BOOL video) override { return video ? 1 : 0; }
    HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) override
    {
        *out = nullptr;
        // The out pointer is already null here, so a refused request leaves no stale pointer.
        // Index 0 of the video list is the one valid request; the audio side is empty, in line
        // with GetDeviceCount.
        if (!video || index != 0) return E_INVALIDARG;
        return m_camera.CopyTo(out);
    }
    HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM, DEV_BROADCAST_HDR*) override
    {
        // The worker thread counts here while the GUI thread polls Broadcasts, so the increment
        // has to be atomic.
        InterlockedIncrement(&m_broadcasts);
        return S_OK;
    }
    // Listeners are accepted but not kept, so this list never notifies anyone. A device change
    // reaches the working area through the WM_DEVICECHANGE message that a test sends.
    HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener*) override { return S_OK; }

    // Comparing with 0 and writing 0 makes this an atomic read: a count of 5 fails the comparison
    // and is returned unchanged, and a count of 0 is overwritten with 0.
    LONG Broadcasts() { return InterlockedCompareExchange(&m_broadcasts, 0, 0); }

private:
    ComPtr<IDeviceInfo> m_camera;
    volatile LONG m_broadcasts = 0;
};

// Reads the whole log file anew on each call. The file outlives a single test, so callers note its
// size before an action and search from that offset; entries of earlier tests then cannot satisfy
// them.
std::string LogText()
{
    return testsupport::ReadBytes(GetTemporaryFilePath(L"QuenvarSoftLog.txt"));
}

// The working area over the test's services in a child window of the stand-in main window.
class PreviewTest : public testing::Test
{
protected:
    // The settings key goes first, so nothing stored by an earlier test is read. Attach takes over
    // the reference that Create returned without adding one. The area is not opened here, because
    // many tests must write settings or prepare the services before it reads them.
    void SetUp() override
    {
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
        FakeEnumerator* raw = nullptr;
        SharedObject<FakeEnumerator>::Create(&raw);
        m_fakeEnumerator.Attach(raw);
        services.enumerator = m_fakeEnumerator.Get();
    }
    // The area is closed before its key is deleted, so no thread of it is still running with the
    // settings while they disappear. Close also copes with tests that never opened the area or
    // have closed it already.
    void TearDown() override
    {
        Close();
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
    }

    // Creates the area, then its window, which takes the area as its handler. Passing false
    // returns while the start-up thread is still running; a test that holds that thread back needs
    // this, since waiting would run into the watchdog.
    void Open(bool waitForStartup = true)
    {
        // Initialize answers the status of the "TextFont" read: 2 when it is not stored.
        ASSERT_TRUE(SUCCEEDED(WindowPreview::Create(services, preview.Out())));
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 640, 360, preview.Get(), main.Window(), window.Out()));
        if (waitForStartup) WaitForStartup();
    }
    // The handle is polled with a zero timeout inside PumpUntil rather than waited for directly: a
    // GUI thread blocked on it would hold up any message the start-up thread sends to its window.
    void WaitForStartup()
    {
        ASSERT_TRUE(preview->StartupThread());
        ASSERT_TRUE(
            PumpUntil([&] { return WaitForSingleObject(preview->StartupThread(), 0) == WAIT_OBJECT_0; }, kWatchdog));
    }
    HWND Working() const { return HwndOf(window.Get()); }

    // Returns once the mode worker has acted on everything asked of it so far: it takes the
    // broadcast after the requests before it and holds the camera lock while it acts.
    void SyncWorker()
    {
        // Read before the broadcast goes out. Read afterwards, it could already include a quick
        // worker's count, and the wait for a higher number would run into the watchdog.
        const LONG before = m_fakeEnumerator->Broadcasts();
        cameratest::DeviceBroadcast broadcast = cameratest::MakeBroadcast(KSCATEGORY_VIDEO, L"sync");
        // Sent, not posted: the broadcast lives on this stack frame, and SendMessageW returns
        // after the window has handled the message. The path "sync" belongs to no camera in the
        // list.
        SendMessageW(Working(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&broadcast));
        ASSERT_TRUE(PumpUntil([&] { return m_fakeEnumerator->Broadcasts() > before; }, kWatchdog));
        // The count rises in the middle of the worker's action, so it does not show that the
        // action has ended. Getting the lock does, because the worker holds it while it acts. The
        // lock is dropped again at the end of this function.
        ScopedLock worker(preview->CameraLock());
    }

    // Finalize comes first, while the window still exists, because it joins the worker. The window
    // is destroyed next, and messages still queued are pumped before the last references go. A
    // second call, such as TearDown's after a test that closed for itself, finds both pointers
    // null and merely pumps.
    void Close()
    {
        if (preview) preview->Finalize();
        const HWND hwnd = Working();
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
        window.Reset();
        preview.Reset();
    }

    // Members are destroyed in reverse order, so the main window and the services outlive the area
    // and the window that use them.
    MainWindowStandIn main;
    FakeServices services;
    ComPtr<WindowPreview> preview;
    ComPtr<IWindow> window;

private:
    ComPtr<FakeEnumerator> m_fakeEnumerator;
};

// The camera calls of the live engine: what the start-up thread and the worker did.
const std::initializer_list<const char*> kCameraCalls = {"live.OpenCamera", "live.CloseCamera",
                                                         "live.SetPowerLineFrequency"};

// ---- Mode switches

struct SwitchCase
{
    const char* name;
    // Mode 0 is live, 1 is playback and 2 is drawing. An area starts in mode 0, so a case with
    // `from` 0 needs no switch to get there.
    int from;
    int to;
    DWORD storedPage; // "HorverBorderColor", 0: not stored
    // The engine calls that SwitchMode makes before it returns, in their order: the engine being
    // left is asked for its operation and reset as inactive, then the new one is reset as active,
    // rendered and given the operation.
    std::vector<std::string> calls;
    // The one camera call the worker makes afterwards on its own thread; a second one, or another
    // one, fails the case.
    const char* workerCall;
};

// The stored page 0xFF0000FF has alpha FF, red 00, green 00 and blue FF, and the recorded call
// shows it as red, green, blue, alpha: "0 0 1 1". Without a stored page the colour is "0 0 0 1",
// opaque black.
const SwitchCase kSwitchCases[] = {
    {"live to drawing on a black page when none is stored",
     0,
     2,
     0,
     {"live.GetCurrentOperation", "live.ResetTool(0,none,0)", "drawing.ResetTool(1,0 0 0 1,0)", "drawing.Render",
      "drawing.RestoreOperation(0,0,1920x1080)"},
     "live.CloseCamera"},
    {"live to drawing on the stored page (alpha FF, blue FF)",
     0,
     2,
     0xFF0000FF,
     {"live.GetCurrentOperation", "live.ResetTool(0,none,0)", "drawing.ResetTool(1,0 0 1 1,0)", "drawing.Render",
      "drawing.RestoreOperation(0,0,1920x1080)"},
     "live.CloseCamera"},
    {"live to playback",
     0,
     1,
     0,
     {"live.GetCurrentOperation", "live.ResetTool(0,none,0)", "playback.ResetTool(1,0 0 0 1,0)", "playback.Render",
      "playback.RestoreOperation(0,0,1920x1080)"},
     "live.CloseCamera"},
    {"drawing back to live drops the live pictures and opens the camera",
     2,
     0,
     0,
     {"drawing.GetCurrentOperation", "drawing.ResetTool(0,none,0)", "live.ResetTool(1,0 0 0 1,1)", "live.Render",
      "live.RestoreOperation(0,0,1920x1080)"},
     "live.OpenCamera(0,0)"},
    {"live again resets and renders the live engine",
     0,
     0,
     0,
     {"live.GetCurrentOperation", "live.ResetTool(0,none,0)", "live.ResetTool(1,0 0 0 1,1)", "live.Render",
      "live.RestoreOperation(0,0,1920x1080)"},
     "live.OpenCamera(0,0)"},
};

// Each case gets a newly opened area, and the settings key is deleted at its end. Otherwise the
// blue page stored by the second case would reach the playback case, which expects black.
TEST_F(PreviewTest, ModeSwitchesCallTheEnginesInOrderAndTheWorkerOpensTheCameraOnlyForLiveMode)
{
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.name);
        Open();
        // Written after the area was opened, so the case passes only if the switch itself reads
        // the page colour, not the start-up.
        if (c.storedPage) SetRegistryDword(L"HorverBorderColor", c.storedPage);
        if (c.from != 0) {
            ASSERT_EQ(S_OK, preview->SwitchMode(c.from));
            // Lets the worker finish the camera call of this preparatory switch, so that it is
            // logged before the log is cleared and is not taken for a call of the switch under
            // test.
            SyncWorker();
        }
        services.log.Clear();

        ASSERT_EQ(S_OK, preview->SwitchMode(c.to));
        // Checked without waiting, which proves that these calls are made before SwitchMode
        // returns. The filters match parts of the entries: "Operation" finds both
        // GetCurrentOperation and RestoreOperation.
        EXPECT_EQ(c.calls, services.log.Matching({"ResetTool", "Render", "Operation"}));
        EXPECT_TRUE(services.log.WaitFor(c.workerCall));
        // WaitFor ends at the first matching call. Syncing afterwards gives a surplus call time to
        // appear, and comparing the whole list then shows that the worker made exactly one.
        SyncWorker();
        const std::vector<std::string> camera = services.log.Matching({"live.OpenCamera", "live.CloseCamera"});
        EXPECT_EQ(std::vector<std::string>{c.workerCall}, camera);
        EXPECT_EQ(c.to, preview->Mode());
        Close();
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
    }
}

// Three requests made while the worker is held must end in a single opening and no closing: the
// worker acts on the latest wish, not on each request in turn.
TEST_F(PreviewTest, LiveDrawingLiveBeforeTheWorkerWakesOpensTheCameraOnce)
{
    Open();
    services.log.Clear();
    {
        // The worker cannot act while the test holds the camera lock; the switches do not need it.
        ScopedLock held(preview->CameraLock());
        ASSERT_EQ(S_OK, preview->SwitchMode(0));
        ASSERT_EQ(S_OK, preview->SwitchMode(2));
        ASSERT_EQ(S_OK, preview->SwitchMode(0));
    }
    ASSERT_TRUE(services.log.WaitFor("live.OpenCamera(0,0)"));
    // A surplus opening or closing would follow the awaited one, so the worker is allowed to
    // finish before the calls are counted.
    SyncWorker();
    EXPECT_EQ(std::vector<std::string>{"live.OpenCamera(0,0)"},
              services.log.Matching({"live.OpenCamera", "live.CloseCamera"}));
}

struct SlowStartCase
{
    const char* name;
    int mode;
    const char* rendered; // the engine that serves the mode
    // How many times the camera is opened from the start of the area to the end of its start-up.
    size_t openings;
};

// The live row expects one opening, although both the start-up and the early switch ask for live
// mode. The other rows expect none: the start-up must not open a camera for a mode that was left
// while it ran.
const SlowStartCase kSlowStartCases[] = {
    {"drawing", 2, "drawing.Render", 0},
    {"playback", 1, "playback.Render", 0},
    {"live, before the live engine exists", 0, "live.Render", 1},
};

// The start-up thread signals liveStarted when it comes to make the live engine and then waits for
// liveGate. In between, the test switches the mode, so the live engine arrives in an area whose
// mode was chosen without it.
TEST_F(PreviewTest, ASwitchDuringASlowStartupKeepsItsModeAndTheCameraClosedOutsideLiveMode)
{
    for (const SlowStartCase& c : kSlowStartCases) {
        SCOPED_TRACE(c.name);
        // The previous round left the gate open and the started signal set; without the resets,
        // this round's start-up would run straight through.
        ResetEvent(services.liveGate);
        ResetEvent(services.liveStarted);
        // Waiting for the start-up here could not succeed, since its thread stands at the closed
        // gate.
        Open(false);
        ASSERT_TRUE(
            PumpUntil([&] { return WaitForSingleObject(services.liveStarted, 0) == WAIT_OBJECT_0; }, kWatchdog));
        ASSERT_EQ(S_OK, preview->SwitchMode(c.mode));
        // The worker has to deal with the switch before the gate opens. This fixes the order the
        // case is about: first the request, then the live engine.
        SyncWorker();
        SetEvent(services.liveGate);
        WaitForStartup();
        SyncWorker();

        EXPECT_EQ(c.mode, preview->Mode());
        // An engine that arrives active is first rendered by the GUI thread's next paint.
        PumpUntil([&] { return services.log.Count(c.rendered) != 0; }, kWatchdog);
        // Exactly one rendering: the switch and the engine's arrival must not both cause one. The
        // wait above ignores its own result because this count reports a rendering that never
        // came.
        EXPECT_EQ(1u, services.log.Count(c.rendered));
        EXPECT_EQ(c.openings, services.log.Matching({"live.OpenCamera"}).size());
        // In playback or drawing mode the late live engine must stay inactive, so it is neither
        // reset as active nor rendered.
        if (c.mode != 0) {
            EXPECT_EQ(0u, services.log.Count("live.ResetTool(1,0 0 0 1,0)"));
            EXPECT_EQ(0u, services.log.Count("live.Render"));
        }
        Close();
        // Cleared after Close, because closing logs engine calls too and the next round counts
        // entries from its very start.
        services.log.Clear();
    }
}

TEST_F(PreviewTest, FinalizeStopsTheWorkerAndAPendingWakeUpOpensNothingAfterIt)
{
    // Set before Open, so every opening takes 300 ms, the start-up's included. This keeps the
    // worker busy long enough for further requests to pile up behind it.
    services.liveOpenMilliseconds = 300;
    Open();
    ASSERT_EQ(S_OK, preview->SwitchMode(2));
    ASSERT_EQ(S_OK, preview->SwitchMode(0));
    // The worker opens slowly; meanwhile a close and an opening wait for it.
    ASSERT_EQ(S_OK, preview->SwitchMode(2));
    ASSERT_EQ(S_OK, preview->SwitchMode(0));
    // TearDown closes the area once more, so Finalize also has to bear a second call.
    EXPECT_EQ(S_OK, preview->Finalize()); // joins the worker: it returns, so the worker ended

    const std::vector<std::string> camera = services.log.Matching({"live.OpenCamera", "live.CloseCamera"});
    ASSERT_FALSE(camera.empty());
    EXPECT_EQ("live.CloseCamera", camera.back()); // Finalize's close is the last word
    EXPECT_EQ(1u, services.log.Count("live.ReleaseReaderCallbacks"));
    EXPECT_EQ(1u, services.log.Count("playback.Stop"));

    // Nothing wakes a worker after Finalize.
    const size_t openings = services.log.Matching({"live.OpenCamera"}).size();
    ASSERT_EQ(S_OK, preview->SwitchMode(0));
    cameratest::DeviceBroadcast broadcast = cameratest::MakeBroadcast(KSCATEGORY_VIDEO, L"late");
    SendMessageW(Working(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&broadcast));
    // Nothing signals that something did not happen, so the test gives a stray worker a fixed 200
    // ms to show itself.
    Sleep(200);
    EXPECT_EQ(openings, services.log.Matching({"live.OpenCamera"}).size());
}

// ---- Asking before a capture is stopped

// Answers the message dialog from a timer inside its modal loop and keeps what it showed.
class MessageDialogDriver
{
public:
    // The driver object lives until `call` returns and so covers the dialog's whole modal loop. If
    // no dialog appears, `texts` stays empty, and that is how a test sees that nothing was asked.
    INT32 Run(int answer, const std::function<INT32()>& call)
    {
        testsupport::ModalDialogDriver driver({[&](HWND dialog) {
            EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&texts));
            // An answer of 0 means that no question is expected. Should one appear all the same,
            // it is cancelled so that the test does not hang, and the collected texts then fail
            // the case. The click is posted, so this callback returns before the dialog ends.
            PostMessageW(GetDlgItem(dialog, answer ? answer : IDCANCEL), BM_CLICK, 0, 0);
        }});
        return call();
    }
    // Filled by adding, never emptied, so a test uses a new driver for each call it watches.
    std::vector<std::wstring> texts; // the texts of the dialog's controls

private:
    static BOOL CALLBACK CollectText(HWND child, LPARAM data)
    {
        // Zeroed, so a control without text adds an empty string. A text longer than 255
        // characters is cut, which is ample for the short questions compared here.
        wchar_t text[256] = {};
        GetWindowTextW(child, text, ARRAYSIZE(text));
        reinterpret_cast<std::vector<std::wstring>*>(data)->push_back(text);
        return TRUE;
    }
};

bool Shows(const std::vector<std::wstring>& texts, const wchar_t* text)
{
    // A control's whole text must equal `text`; a question that merely contains it does not count.
    return std::find(texts.begin(), texts.end(), std::wstring(text)) != texts.end();
}

struct ConfirmCase
{
    const char* name;
    bool recording;
    // As the cases use it, 2 is a running timer, 1 a paused one and 0 none.
    int timerState;
    int answer; // the button pressed, 0: no question expected
    // 1: the user keeps the capture and the caller must not go on. 0: nothing is left that would
    // be stopped.
    INT32 result;
    const wchar_t* question;
    bool timerDialogGone;
    int timerStateAfter;
};

// A declined question changes nothing: the timer window, the timer state and the recording stay.
// With consent the window is destroyed and the state returns to 0. A paused timer is ended in the
// same way, from 1 to 0, but without a question.
const ConfirmCase kConfirmCases[] = {
    {"recording, No", true, 0, IDCANCEL, 1, L"Will you stop recording ?", false, 0},
    {"recording, Yes", true, 0, IDOK, 0, L"Will you stop recording ?", true, 0},
    {"timer running, No", false, 2, IDCANCEL, 1, L"Will Stop Self Timer ?", false, 2},
    {"timer running, Yes", false, 2, IDOK, 0, L"Will Stop Self Timer ?", true, 0},
    {"timer paused", false, 1, 0, 0, nullptr, true, 0},
};

// One area serves all the cases, so each case has to put back what a declined question leaves
// standing.
TEST_F(PreviewTest, ConfirmStopCaptureAsksForARecordingOrARunningTimerAndDestroysTheTimerDialog)
{
    Open();
    for (const ConfirmCase& c : kConfirmCases) {
        SCOPED_TRACE(c.name);
        services.live->recordingRuns = c.recording;
        if (c.recording) ASSERT_EQ(S_OK, preview->StartRecord());
        ASSERT_EQ(c.recording, preview->RecordingFlag());
        // The modeless dialog stands in as a plain window owned by the working window.
        const HWND timerDialog =
            CreateWindowExW(0, L"STATIC", L"timer", WS_POPUP, 0, 0, 10, 10, Working(), nullptr, nullptr, nullptr);
        preview->Timer().dialog = timerDialog;
        // The state is written directly, which puts the timer in the wanted condition without
        // running it or waiting for a tick.
        preview->Timer().state = c.timerState;

        MessageDialogDriver driver;
        const INT32 result = driver.Run(c.answer, [&] { return preview->ConfirmStopCapture(1); });
        EXPECT_EQ(c.result, result);
        if (c.question)
            EXPECT_TRUE(Shows(driver.texts, c.question));
        else
            EXPECT_TRUE(driver.texts.empty());
        EXPECT_EQ(c.timerDialogGone, IsWindow(timerDialog) == FALSE);
        // Checked besides the window itself: a handle kept after the window is gone could later
        // name another window, because Windows reuses handles.
        EXPECT_EQ(c.timerDialogGone, preview->Timer().dialog == nullptr);
        EXPECT_EQ(c.timerStateAfter, preview->Timer().state);
        // The flag survives in a single case, a recording that the user declined to stop.
        EXPECT_EQ(c.recording && c.result == 1, preview->RecordingFlag());
        if (IsWindow(timerDialog)) DestroyWindow(timerDialog);
        preview->Timer().dialog = nullptr;
        // After the declined recording the flag is still set. Left so, a later case without a
        // recording would fail at its first check of the flag.
        preview->StopRecord();
    }
}

// ---- Starting a recording

struct RecordCase
{
    const char* name;
    bool folderMade;
    // The result and the state of the engine are set apart, because S_OK does not prove that a
    // recording runs.
    HRESULT engineResult;
    bool engineRecords;
    HRESULT result;
    bool unsupportedPosted;
    bool flag;
};

// The third row is the telling one: the engine answers S_OK yet records nothing, so the flag must
// follow the engine's state and not its result. The first row would record if it were asked, but
// the missing folder has to stop it before that.
const RecordCase kRecordCases[] = {
    {"record folder cannot be made", false, S_OK, true, E_FAIL, true, false},
    {"the live engine refuses (disk space)", true, S_FALSE, false, S_FALSE, false, false},
    {"the live engine refuses (assessment)", true, S_OK, false, S_OK, false, false},
    {"a recording runs", true, S_OK, true, S_OK, false, true},
};

TEST_F(PreviewTest, OnlyARunningRecordingSetsTheFlagAndAFolderThatCannotBeMadeReportsNoRecording)
{
    // No folder can be made below a path that names a plain file, so "\records" appended to this
    // file's path makes the creation fail reliably.
    testsupport::TemporaryFile file(L"vwp", L".txt");
    ASSERT_TRUE(testsupport::WriteBytes(file.Path(), "a file, not a folder"));
    Open();
    // The folder the area made when it was created; the rows after the first need a usable one
    // again.
    const std::wstring made = preview->Choices().recordFolder;
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        preview->Choices().recordFolder = c.folderMade ? made : file.Path() + L"\\records";
        services.live->startRecordResult = c.engineResult;
        services.live->recordingRuns = c.engineRecords;
        // The command posted by the first row would otherwise still be in the list and count for
        // the rows after it.
        main.Commands().clear();
        services.log.Clear();

        EXPECT_EQ(c.result, preview->StartRecord());
        PumpMessages();
        const bool posted = std::any_of(main.Commands().begin(), main.Commands().end(), [](const Command& command) {
            return command.id == 144 && command.value == 32 && command.lParam == 0;
        });
        EXPECT_EQ(c.unsupportedPosted, posted);
        // The engine is asked exactly once when the folder could be made and not at all otherwise.
        EXPECT_EQ(c.folderMade, services.log.Count("live.StartRecord(0)") == 1);
        EXPECT_EQ(c.flag, preview->RecordingFlag());

        // Without a recording, leaving live mode asks nothing.
        MessageDialogDriver driver;
        // Cancel would decline a question and give 1, so a result of 0 together with no texts
        // shows that none was asked.
        const INT32 declined = driver.Run(IDCANCEL, [&] { return preview->ConfirmStopCapture(1); });
        EXPECT_EQ(c.flag ? 1 : 0, declined);
        EXPECT_EQ(c.flag, !driver.texts.empty());
        preview->StopRecord();
    }
}

// ---- Stored settings

TEST_F(PreviewTest, AnEmptyRegistryGivesTheDefaultsAndBothFoldersAreMadeAndStored)
{
    // ERROR_FILE_NOT_FOUND is 2. As an HRESULT it has no failure bit, so SUCCEEDED accepts it and
    // the area is made. No window is opened here: creating the area is enough to read the settings
    // and store the folders.
    ASSERT_EQ(HRESULT{ERROR_FILE_NOT_FOUND}, WindowPreview::Create(services, preview.Out()));
    wchar_t documents[MAX_PATH] = {};
    ASSERT_EQ(S_OK, SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents));
    const std::wstring folder = std::wstring(documents) + L"\\Veltrix Pro";

    const PreviewChoices& choices = preview->Choices();
    EXPECT_EQ(0, choices.quality);
    EXPECT_EQ(0, choices.flicker);
    EXPECT_EQ(0, choices.languageIndex);
    EXPECT_EQ(0, choices.videoDeviceIndex);
    EXPECT_EQ(0, choices.audioDeviceIndex);
    EXPECT_EQ(folder, choices.recordFolder);
    EXPECT_EQ(folder, preview->ImportExportFolder());
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so a missing folder
    // would pass the second test alone; hence the first.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    const std::wstring key = ProgramSettingsKey();
    EXPECT_EQ(folder, testsupport::ReadString(HKEY_CURRENT_USER, key, L"RecordPath"));
    EXPECT_EQ(folder, testsupport::ReadString(HKEY_CURRENT_USER, key, L"ImportAndExportPath"));
    EXPECT_EQ(L"Calibri", preview->FontFace());
    EXPECT_EQ(48.0f, preview->FontSize());
    EXPECT_STREQ(L"Calibri", preview->TextFormat().familyName);
    EXPECT_EQ(DWRITE_FONT_WEIGHT_NORMAL, preview->TextFormat().fontWeight);
    const IntervalTimerState& timer = preview->Timer();
    // Compared as one list so that a failure shows all the values together: an interval of 0
    // hours, 0 minutes and 6 seconds, a count of 10 and state 0.
    EXPECT_EQ((std::vector<int>{0, 0, 6, 10, 0}),
              (std::vector<int>{timer.hours, timer.minutes, timer.seconds, timer.count, timer.state}));
}

// A stored quality or flicker outside its list reads as the default: the camera opened by the
// start-up thread gets power-line frequency 0, not the stored value.
TEST_F(PreviewTest, StoredQualityAndFlickerOutsideTheirListsReadAsTheDefault)
{
    struct Case
    {
        DWORD storedQuality, storedFlicker;
        int quality, flicker;
        const char* cameraCall;
    };
    // 3 lies just above the highest accepted value, 2. The second row has the sign bit set: read
    // as int, 0xFFFFFFFF is -1 and 0x80000000 is -2147483648, which a check of the upper limit
    // alone would let through.
    const Case cases[] = {
        {3, 3, 0, 0, "live.SetPowerLineFrequency(0)"},
        {0xFFFFFFFF, 0x80000000, 0, 0, "live.SetPowerLineFrequency(0)"},
        {2, 2, 2, 2, "live.SetPowerLineFrequency(2)"},
        {1, 1, 1, 1, "live.SetPowerLineFrequency(1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedQuality << "/" << c.storedFlicker);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
        // Both values are stored before Open, because they are read when the area is created and
        // the flicker value goes to the camera during start-up.
        ASSERT_EQ(ERROR_SUCCESS, SetRegistryDword(L"VideoQuality", c.storedQuality));
        ASSERT_EQ(ERROR_SUCCESS, SetRegistryDword(L"VideoFlicker", c.storedFlicker));
        services.log.Clear();
        Open();
        EXPECT_EQ(c.quality, preview->Choices().quality);
        EXPECT_EQ(c.flicker, preview->Choices().flicker);
        // Open has waited for the start-up thread, so its calls are complete, and the list must
        // hold this single entry.
        EXPECT_EQ(std::vector<std::string>{c.cameraCall}, services.log.Matching({"live.SetPowerLineFrequency"}));
        Close();
    }
}

struct FontCase
{
    const wchar_t* stored;
    const wchar_t* face;
    float size;
};

const FontCase kFontCases[] = {
    {L"Arial,20", L"Arial", 20.0f},
    {L"Arial", L"Arial", 0.0f},                       // no comma: all face, size 0
    {L"Segoe UI, Bold,11", L"Segoe UI, Bold", 11.0f}, // split at the last comma
};

TEST_F(PreviewTest, TheStoredTextFontGivesFaceAndSize)
{
    for (const FontCase& c : kFontCases) {
        SCOPED_TRACE(Narrow(c.stored));
        SetRegistryString(L"TextFont", c.stored);
        // A local area without a window: creating it is enough to read the font. It is therefore
        // finalized at the end of the round and does not go through the fixture's Close.
        ComPtr<WindowPreview> made;
        ASSERT_TRUE(SUCCEEDED(WindowPreview::Create(services, made.Out())));
        EXPECT_EQ(c.face, made->FontFace());
        EXPECT_EQ(c.size, made->FontSize());
        EXPECT_STREQ(c.face, made->TextFormat().familyName);
        EXPECT_EQ(c.size, made->TextFormat().fontSize);
        made->Finalize();
    }
}

// ---- Pen input

class FakeTablet : public IInkTablet, public IInkTablet2
{
public:
    using InterfaceList = Interfaces<IInkTablet, IInkTablet2>;
    explicit FakeTablet(TabletDeviceKind kind) : m_kind(kind) {}
    // The kind belongs to IInkTablet2, while the stylus object hands out an IInkTablet. The class
    // therefore offers both interfaces, so that the second can be queried from the first.
    HRESULT STDMETHODCALLTYPE get_DeviceKind(TabletDeviceKind* kind) override
    {
        *kind = m_kind;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_PlugAndPlayId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MaximumInputRectangle(IInkRectangle**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HardwareCapabilities(TabletHardwareCapabilities*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsPacketPropertySupported(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPropertyMetrics(BSTR, LONG*, LONG*, TabletPropertyMetricUnit*, float*) override
    {
        return E_NOTIMPL;
    }

private:
    TabletDeviceKind m_kind;
};

class FakeCursor : public IInkCursor
{
public:
    using InterfaceList = Interfaces<IInkCursor>;
    explicit FakeCursor(std::wstring name) : m_name(std::move(name)) {}
    // The caller receives a new BSTR and has to free it.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override
    {
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Id(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Inverted(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DrawingAttributes(IInkDrawingAttributes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE putref_DrawingAttributes(IInkDrawingAttributes*) override { return E_NOTIMPL; }
    // The cursor does not give its tablet; the tablet comes from the stylus object by the context
    // id of the event.
    HRESULT STDMETHODCALLTYPE get_Tablet(IInkTablet**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Buttons(IInkCursorButtons**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

private:
    std::wstring m_name;
};

// The stylus object of a pen event: its tablet (none when `tablet` is null) and its cursor.
class FakeStylus : public testsupport::UnusedStylus
{
public:
    FakeStylus(IInkTablet* tablet, IInkCursor* cursor) : m_tablet(tablet), m_cursor(cursor) {}

    HRESULT STDMETHODCALLTYPE GetTabletFromTabletContextId(TABLET_CONTEXT_ID, IInkTablet** tablet) override
    {
        // The "no tablet" case expects this very code back from the pen handler, so the handler
        // must pass the failure on and call no engine.
        if (!m_tablet) return E_FAIL;
        return m_tablet.CopyTo(tablet);
    }
    // The id is ignored, since each event in these tests has one cursor.
    HRESULT STDMETHODCALLTYPE GetStylusForId(STYLUS_ID, IInkCursor** cursor) override
    {
        return m_cursor.CopyTo(cursor);
    }

private:
    ComPtr<IInkTablet> m_tablet;
    ComPtr<IInkCursor> m_cursor;
};

enum class Phase
{
    Down,
    Packets,
    Up
};

struct PenCase
{
    const char* name;
    const wchar_t* cursor;
    int kind; // the tablet's device kind, -1: no tablet
    Phase phase;
    std::vector<LONG> packets; // HIMETRIC; (2540, 5080) is (1 in, 2 in): (96, 192) at 96 DPI
    // The number of packets that `packets` holds; its size divided by this gives the values in
    // each packet.
    ULONG packetCount;
    HRESULT result;
    std::vector<std::string> calls;
};

const std::vector<LONG> kOnePacket = {2540, 5080};
// Three packets of three values; the last one counts.
const std::vector<LONG> kThreePackets = {254, 254, 7, 2540, 2540, 7, 2540, 5080, 7};

// Cursor name and device kind decide together. "Stylus" is a pen on kind 1, a finger on kind 2 and
// ignored on kind 0. Mouse and finger act as the left button, and their packets lead to no call
// because their moves arrive as window messages and would otherwise be handled twice.
const PenCase kPenCases[] = {
    {"pen down", L"Stylus", 1, Phase::Down, kOnePacket, 1, S_OK, {"live.OnStylusDown(96,192,Pen)"}},
    {"finger down", L"Stylus", 2, Phase::Down, kOnePacket, 1, S_OK, {"live.OnLeftButtonDown(96,192)"}},
    {"eraser down", L"Eraser", 1, Phase::Down, kOnePacket, 1, S_OK, {"live.OnStylusDown(96,192,Eraser)"}},
    {"mouse down", L"Mouse", 0, Phase::Down, kOnePacket, 1, S_OK, {"live.OnLeftButtonDown(96,192)"}},
    {"stylus on a mouse tablet", L"Stylus", 0, Phase::Down, kOnePacket, 1, S_OK, {}},
    {"another cursor", L"Puck", 1, Phase::Down, kOnePacket, 1, S_OK, {}},
    {"no tablet", L"Stylus", -1, Phase::Down, kOnePacket, 1, E_FAIL, {}},
    {"pen packets move to the last",
     L"Stylus",
     1,
     Phase::Packets,
     kThreePackets,
     3,
     S_OK,
     {"live.OnStylusMove(96,192,Pen)"}},
    {"eraser packets", L"Eraser", 1, Phase::Packets, kThreePackets, 3, S_OK, {"live.OnStylusMove(96,192,Eraser)"}},
    {"mouse packets come as window messages", L"Mouse", 0, Phase::Packets, kThreePackets, 3, S_OK, {}},
    {"finger packets come as window messages", L"Stylus", 2, Phase::Packets, kThreePackets, 3, S_OK, {}},
    {"pen up", L"Stylus", 1, Phase::Up, kOnePacket, 1, S_OK, {"live.OnStylusUp(96,192,Pen)"}},
    {"finger up", L"Stylus", 2, Phase::Up, kOnePacket, 1, S_OK, {"live.OnLeftButtonUp(96,192)"}},
    {"mouse up", L"Mouse", 0, Phase::Up, kOnePacket, 1, S_OK, {"live.OnLeftButtonUp(96,192)"}},
};

TEST_F(PreviewTest, PenInputReachesTheActiveEngineByCursorNameAndDeviceKindInDips)
{
    Open();
    const HDC dc = GetDC(Working());
    // The expected (96, 192) holds at 96 DPI only. Checking this first gives one clear failure
    // instead of a wrong position in nearly every case.
    ASSERT_EQ(96, GetDeviceCaps(dc, LOGPIXELSX));
    ReleaseDC(Working(), dc);
    for (const PenCase& c : kPenCases) {
        SCOPED_TRACE(c.name);
        // A case without a tablet still builds this object, with kind 0 in place of -1, but it is
        // never handed to the stylus. Tablet and cursor are declared before the stylus, so they
        // outlive the references it holds.
        testsupport::StackFake<FakeTablet> tablet(static_cast<TabletDeviceKind>(c.kind < 0 ? 0 : c.kind));
        testsupport::StackFake<FakeCursor> cursor(c.cursor);
        testsupport::StackFake<FakeStylus> stylus(c.kind < 0 ? nullptr : static_cast<IInkTablet*>(&tablet), &cursor);
        const StylusInfo info = {1, 2, FALSE};
        // A copy, because the handler takes the packet data through a pointer that is not const.
        std::vector<LONG> packets = c.packets;
        LONG* inOut = nullptr;
        ULONG inOutCount = 0;
        services.log.Clear();

        ISyncEventHandlerRTS* handler = preview.Get();
        // No case expects this value, so a phase that made no call would fail.
        HRESULT hr = E_UNEXPECTED;
        switch (c.phase) {
        case Phase::Down: hr = handler->OnStylusDown(&stylus, &info, 2, packets.data(), &inOut); break;
        case Phase::Packets:
            // The count is 3 and the data has 9 values, so each packet has 3. The last packet
            // starts at index 6 with 2540 and 5080: one inch and two inches, or (96, 192).
            hr = handler->OnPackets(&stylus, &info, c.packetCount, static_cast<ULONG>(packets.size()), packets.data(),
                                    &inOutCount, &inOut);
            break;
        case Phase::Up: hr = handler->OnStylusUp(&stylus, &info, 2, packets.data(), &inOut); break;
        }
        EXPECT_EQ(c.result, hr);
        EXPECT_EQ(c.calls, services.log.Matching({"OnStylus", "OnLeftButton"}));
        // The handler must leave the output packets alone: a buffer returned here would replace
        // the packets of the stroke.
        EXPECT_EQ(nullptr, inOut);
        EXPECT_EQ(0u, inOutCount);
    }
}

// ---- Device changes on the real camera list

struct TestCameraEntry
{
    GUID key;
    const wchar_t* name;
    int pathNumber;
};

// The camera list follows the order of the instance keys: A, B, C.
const TestCameraEntry kTestCameras[] = {
    {testcamera::kFirstInstance, L"Veltrix Test Camera A", 1},
    {testcamera::kSecondInstance, L"Veltrix Test Camera B", 2},
    {{0xE5B16C02, 0x8D4F, 0x4A3B, {0x9C, 0x21, 0x7E, 0x40, 0xD8, 0x13, 0x66, 0xA9}}, L"Veltrix Test Camera C", 3},
};

void AddTestCamera(int n)
{
    testcamera::CameraInstance instance;
    instance.key = kTestCameras[n].key;
    instance.friendlyName = kTestCameras[n].name;
    // Broadcast derives the path from the same number, so the message names exactly the camera
    // that was added or removed.
    instance.devicePath = cameratest::DevicePathOf(kTestCameras[n].pathNumber);
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(instance));
}

struct DeviceCase
{
    const char* name;
    std::vector<int> cameras; // present at start-up
    // A start-up choice is stored by friendly name and read while the area opens, so it decides
    // which camera is current before the change.
    int preferredAtStart;     // "PreviewDeviceName" at start-up, -1: none
    int preferredAfter;       // stored after start-up, -1: none
    int mode;                 // before the change
    int removed;              // the camera unplugged, -1: none
    int added;                // the camera plugged in, -1: none
    std::vector<std::string> calls;
    // The index of the chosen camera in the list as it stands after the change.
    int indexAfter;
};

// In the second case A is removed from A, B, C, which leaves B at 0 and C at 1; C is preferred, so
// OpenCamera(1,0) follows. In the fourth case B is current at index 1, and when A goes B moves to
// 0 without any camera call.
const DeviceCase kDeviceCases[] = {
    {"the current camera goes in live mode: the first one opens",
     {0, 1, 2},
     -1,
     -1,
     0,
     0,
     -1,
     {"live.CloseCamera", "live.OpenCamera(0,0)", "live.SetPowerLineFrequency(0)"},
     0},
    {"the current camera goes in live mode: the preferred one opens",
     {0, 1, 2},
     -1,
     2,
     0,
     0,
     -1,
     {"live.CloseCamera", "live.OpenCamera(1,0)", "live.SetPowerLineFrequency(0)"},
     1},
    {"the current camera goes in drawing mode: closed, nothing opens",
     {0, 1},
     -1,
     -1,
     2,
     0,
     -1,
     {"live.CloseCamera"},
     0},
    {"a camera below the current one goes: the current one stays open at its new index",
     {0, 1},
     1,
     -1,
     0,
     0,
     -1,
     {},
     0},
    {"a camera above the current one goes", {0, 1}, -1, -1, 0, 1, -1, {}, 0},
    {"the first camera arrives in live mode: it opens",
     {},
     -1,
     -1,
     0,
     -1,
     0,
     {"live.OpenCamera(0,0)", "live.SetPowerLineFrequency(0)"},
     0},
    {"the first camera arrives in drawing mode: nothing opens", {}, -1, -1, 2, -1, 0, {}, 0},
    {"a second camera arrives: the current one stays", {0}, -1, -1, 0, -1, 1, {}, 0},
};

class DeviceChangeTest : public PreviewTest
{
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        RemoveAll();
    }
    // The area is closed before the cameras go and the list is shut down, so it no longer uses a
    // list that is being taken away.
    void TearDown() override
    {
        PreviewTest::TearDown();
        RemoveAll();
    }
    static void RemoveAll()
    {
        // Every known camera is removed whether or not the case added it, so the results are
        // ignored.
        for (const TestCameraEntry& entry : kTestCameras) testcamera::RemoveCameraInstance(entry.key);
        // The list is read afresh by the next use.
        ShutdownDeviceEnumerator();
    }
    // Hands the broadcast of a camera's arrival or removal to the working window and returns
    // once the worker has acted on it.
    void Broadcast(int n, WPARAM event)
    {
        // Noted before the message is sent, so an earlier device change in the log cannot end the
        // wait.
        const size_t before = LogText().size();
        const std::wstring path = cameratest::DevicePathOf(kTestCameras[n].pathNumber);
        cameratest::DeviceBroadcast broadcast = cameratest::MakeBroadcast(KSCATEGORY_VIDEO, path.c_str());
        SendMessageW(Working(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&broadcast));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return LogText().find("WindowPreview:", before) != std::string::npos &&
                       LogText().find(":Device Change:", before) != std::string::npos;
            },
            kWatchdog));
        // The log entry alone does not show that the worker is done with the camera. Taking the
        // lock does, so the caller can compare the engine calls right after this function.
        ScopedLock worker(preview->CameraLock());
    }
};

TEST_F(DeviceChangeTest, TheChosenCameraIsFollowedByItsPathAndReopenedOnlyInLiveMode)
{
    for (const DeviceCase& c : kDeviceCases) {
        SCOPED_TRACE(c.name);
        for (int n : c.cameras) AddTestCamera(n);
        if (c.preferredAtStart >= 0) SetRegistryString(L"PreviewDeviceName", kTestCameras[c.preferredAtStart].name);
        // Fetched again in each round, after the cameras were added: RemoveAll shut down the list
        // used by the round before.
        services.enumerator = GetDeviceEnumerator();
        services.log.Clear();
        Open();
        if (c.mode != 0) {
            ASSERT_EQ(S_OK, preview->SwitchMode(c.mode));
            ASSERT_TRUE(services.log.WaitFor("live.CloseCamera"));
            // WaitFor returns once the close is logged, perhaps while the worker is still acting.
            // Waiting for the lock lets it finish before the log is cleared.
            ScopedLock worker(preview->CameraLock());
        }
        // Stored after start-up, so the first camera is the one opened, and the preference takes
        // effect only when a replacement is sought.
        if (c.preferredAfter >= 0) SetRegistryString(L"PreviewDeviceName", kTestCameras[c.preferredAfter].name);
        services.log.Clear();

        if (c.removed >= 0) {
            // The camera is removed before its broadcast goes out, because the list is read again
            // in answer to the message and must already lack it.
            ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(kTestCameras[c.removed].key));
            Broadcast(c.removed, DBT_DEVICEREMOVECOMPLETE);
        } else {
            AddTestCamera(c.added);
            Broadcast(c.added, DBT_DEVICEARRIVAL);
        }
        EXPECT_EQ(c.calls, services.log.Matching(kCameraCalls));
        EXPECT_EQ(c.indexAfter, preview->Choices().videoDeviceIndex);

        // The next opening takes the camera the index names now.
        services.log.Clear();
        // Asking for live mode opens the camera in the drawing cases as well, where the change
        // itself opened nothing and an index left pointing at the wrong camera would not have
        // shown.
        ASSERT_EQ(S_OK, preview->SwitchMode(0));
        ASSERT_TRUE(services.log.WaitFor("live.OpenCamera(" + std::to_string(c.indexAfter) + ",0)"));
        Close();
        RemoveAll();
        // A preferred name left in the settings would decide the camera of the next case.
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
    }
}

// ---- Microphones

struct MicrophoneCase
{
    const char* name;
    std::vector<std::wstring> before; // the list when the camera opened
    int chosen;
    std::vector<std::wstring> after;
    // The place of the changed microphone: in the old list for one that went, in the new list for
    // one that arrived.
    int index;
    // In these cases 1 is an arrival and 2 a removal.
    int change;
    int indexAfter;
};

// In the first case "c" is chosen at 2; "a" goes from 0, so "c" is found at 1. When the chosen one
// itself goes, the choice falls back to 0. A change above the chosen one leaves its index as it
// is.
const MicrophoneCase kMicrophoneCases[] = {
    {"one below the chosen one goes", {L"a", L"b", L"c"}, 2, {L"b", L"c"}, 0, 2, 1},
    {"the chosen one goes", {L"a", L"b"}, 1, {L"a"}, 1, 2, 0},
    {"one above the chosen one goes", {L"a", L"b"}, 0, {L"a"}, 1, 2, 0},
    {"one arrives at the end", {L"a"}, 0, {L"a", L"b"}, 1, 1, 0},
};

// A thread procedure takes a single pointer, so this record carries the listener and both
// arguments. It lives on the test's stack, and the test waits for the thread to end before the
// record goes.
struct MicrophoneChange
{
    IAudioChangeListener* listener;
    int index;
    int change;
};

DWORD WINAPI TellMicrophoneChange(void* parameter)
{
    const auto* change = static_cast<const MicrophoneChange*>(parameter);
    return static_cast<DWORD>(change->listener->OnAudioDeviceChange(change->index, change->change));
}

TEST_F(PreviewTest, TheChosenMicrophoneIsFollowedThroughTheListForTheNextOpening)
{
    for (const MicrophoneCase& c : kMicrophoneCases) {
        SCOPED_TRACE(c.name);
        services.microphones = c.before;
        Open();
        ASSERT_TRUE(services.audioListener);
        preview->Choices().audioDeviceIndex = c.chosen;
        // Opens the camera with the chosen microphone while the old list is still in place; the
        // later change is measured against that list.
        ASSERT_EQ(S_OK, preview->SwitchMode(0));
        ASSERT_TRUE(services.log.WaitFor("live.OpenCamera(0," + std::to_string(c.chosen) + ")"));
        SyncWorker();
        // Replaced before the listener is told, so whoever reads the list in answer to the notice
        // finds the new one.
        services.microphones = c.after;
        services.log.Clear();

        // Told on the audio list's thread; acted on by the GUI thread.
        MicrophoneChange change{services.audioListener, c.index, c.change};
        HANDLE thread = CreateThread(nullptr, 0, &TellMicrophoneChange, &change, 0, nullptr);
        ASSERT_TRUE(thread);
        // The GUI thread pumps while it waits, because the listener may need it; a plain wait on
        // the thread could then block both.
        ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, kWatchdog));
        CloseHandle(thread);
        // The change is handled by a message on this thread, so the index is not looked at before
        // the queue has been emptied.
        PumpMessages();
        EXPECT_EQ(c.indexAfter, preview->Choices().audioDeviceIndex);

        ASSERT_EQ(S_OK, preview->SwitchMode(0));
        EXPECT_TRUE(services.log.WaitFor("live.OpenCamera(0," + std::to_string(c.indexAfter) + ")"));
        Close();
        // The next round waits for an opening that may read just like one logged in this round.
        services.log.Clear();
    }
}

// ---- The real engines and the test camera

std::vector<std::wstring> JpegFilesIn(const std::wstring& folder)
{
    // The folder must end with a backslash, because the pattern is appended as it is: "C:\x\"
    // gives "C:\x\*.jpg". The result is empty when nothing matches.
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW((folder + L"*.jpg").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return found;
    // FindFirstFileW has already delivered the first entry, so it is stored before the next one is
    // asked for.
    do found.push_back(folder + data.cFileName);
    while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

// The test picture's bars: white at the left, red in the sixth eighth (bar 5).
bool ShowsTheTestBars(const std::wstring& path)
{
    UINT width = 0, height = 0;
    std::vector<UINT32> pixels; // BGRX
    // A picture that cannot be decoded or is too small to sample counts as not showing the bars,
    // so the polling test simply goes on to the next one.
    if (!DecodePicture(path, GUID_WICPixelFormat32bppBGR, &width, &height, &pixels) || width < 16 || height < 8)
        return false;
    const auto at = [&](UINT x, UINT y) {
        return reinterpret_cast<const BYTE*>(&pixels[static_cast<size_t>(y) * width + x]);
    };
    // Both samples lie in the middle of a bar, away from blurred edges. At a width of 640, 640 /
    // 16 is 40, the middle of the first 80-pixel bar, and 640 * 11 / 16 is 440, the middle of the
    // sixth, which spans 400 to 480.
    const BYTE* white = at(width / 16, height / 4);
    const BYTE* red = at(width * 11 / 16, height / 4);
    // The bytes are blue, green, red. The limits of 200 and 60 leave room for the small colour
    // shifts of JPEG compression while still telling red from white.
    return white[0] > 200 && white[1] > 200 && white[2] > 200 && red[2] > 200 && red[0] < 60 && red[1] < 60;
}

class LiveCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
        ASSERT_EQ(S_OK, testcamera::RegisterServer(L"OvVideoRenderer.dll", true));
        ASSERT_EQ(S_OK, testcamera::RegisterMjpgCodec(true));
        AddTestCamera(0);
        // Shut down after the camera was added, so that the next use reads a list that contains
        // it.
        ShutdownDeviceEnumerator();
    }
    void TearDown() override
    {
        // The capture devices go first, while the camera they may still hold is registered; the
        // list is shut down after the camera has been removed.
        ShutdownCaptureDevices();
        testcamera::RemoveCameraInstance(kTestCameras[0].key);
        ShutdownDeviceEnumerator();
        // Other tests of the prefix expect no MJPG decompressor; the renderer stays registered.
        testcamera::RegisterMjpgCodec(false);
        testsupport::DeleteKeyTree(HKEY_CURRENT_USER, ProgramSettingsKey());
    }
    // The working area on a window of its own, its start-up thread (which opens the camera)
    // ended. The engines' notifications carry records of their own: a plain parent takes them.
    void StartPreview(ComPtr<WindowPreview>& preview, ComPtr<IWindow>& window)
    {
        // The objects come back through parameters because the ASSERT macros need a function that
        // returns void. They leave just this helper on failure, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(SUCCEEDED(WindowPreview::Create(ProgramPreviewServices(), preview.Out())));
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 480, 270, preview.Get(), Stage(), window.Out()));
        // A real camera graph is built on the start-up thread, so this wait has its own limit of
        // 30 seconds.
        ASSERT_TRUE(
            PumpUntil([&] { return WaitForSingleObject(preview->StartupThread(), 0) == WAIT_OBJECT_0; }, 30000));
    }
};

TEST_F(LiveCameraTest, TheStartupThreadOpensTheCameraAndASnapshotHoldsTheLivePicture)
{
    testsupport::TestFolder records(L"veltrix-snapshots");
    // Stored before the area is created, so the snapshots go to the test's folder, where the
    // search below finds nothing but pictures of this run.
    SetRegistryString(L"RecordPath", records.Trimmed());
    const size_t logBefore = LogText().size();

    ComPtr<WindowPreview> preview;
    ComPtr<IWindow> window;
    ASSERT_NO_FATAL_FAILURE(StartPreview(preview, window));
    EXPECT_NE(std::string::npos, LogText().find("Open camera and start previewing. Result: hr = 0", logBefore));

    // Frames arrive on the streaming thread; each try writes one more picture.
    bool live = false;
    PumpUntil(
        [&] {
            // Pictures taken before the first frame may lack the bars. All files are looked at
            // again on each turn, and one good picture is enough.
            preview->TakeSnapshot();
            for (const std::wstring& file : JpegFilesIn(records.Path()))
                if (ShowsTheTestBars(file)) live = true;
            return live;
        },
        kWatchdog);
    EXPECT_TRUE(live);
    // Tells the two failures apart: no picture was written at all, or pictures were written but
    // none shows the bars.
    EXPECT_FALSE(JpegFilesIn(records.Path()).empty());

    preview->Finalize();
    DestroyWindow(HwndOf(window.Get()));
    PumpMessages();
}

// The number of times `text` occurs in the log from `from` on.
size_t CountInLog(const std::string& text, size_t from)
{
    // Read once, so the count refers to one state of the log even while threads add to it.
    const std::string log = LogText();
    size_t count = 0;
    // The search goes on behind each match, so overlapping matches count once. `text` must not be
    // empty, since the position would then never advance.
    for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
}

// A lesson goes to drawing mode and back many times; each return to live closes the camera and
// opens it again, and builds its graph again. Twenty switches leave the process's handles
// where they were, but for those the platform keeps of its own (before, some 37 handles per
// switch stayed: the monikers of the platform's filter list, searched by every connection).
TEST_F(LiveCameraTest, TwentySwitchesToDrawingAndBackKeepTheHandleCount)
{
    testsupport::TestFolder records(L"veltrix-snapshots");
    SetRegistryString(L"RecordPath", records.Trimmed());
    const size_t logBefore = LogText().size();
    ComPtr<WindowPreview> preview;
    ComPtr<IWindow> window;
    ASSERT_NO_FATAL_FAILURE(StartPreview(preview, window));
    ASSERT_NE(std::string::npos, LogText().find("Open camera and start previewing. Result: hr = 0", logBefore));

    const auto cycle = [&] {
        // Both counts are taken before the switch, so each wait ends on a new entry and not on one
        // from an earlier cycle.
        const size_t closed = CountInLog("CloseCamera:ret", logBefore);
        const size_t opened = CountInLog("OpenCamera:", logBefore);
        ASSERT_EQ(S_OK, preview->SwitchMode(2));
        // The close must be seen before live mode is asked for again. Two quick switches can merge
        // into a single request for the worker, and the camera would then not go through the full
        // cycle that is to be measured.
        ASSERT_TRUE(PumpUntil([&] { return CountInLog("CloseCamera:ret", logBefore) > closed; }, kWatchdog));
        ASSERT_EQ(S_OK, preview->SwitchMode(0));
        ASSERT_TRUE(PumpUntil([&] { return CountInLog("OpenCamera:", logBefore) > opened; }, kWatchdog));
    };
    // The first switches load the platform's libraries and fill its caches.
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    // Taken after the two warming cycles, so that one-time costs are not counted as growth.
    const DWORD before = testsupport::ProcessHandleCount();
    for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(cycle());
    // With the 60 handles explained below, a single further handle kept per switch would make 80
    // and exceed the limit of 70.
    const DWORD after = testsupport::ProcessHandleCount();
    // This Wine keeps three handles of its own for every camera opening, whatever the program
    // does: an event of each filter graph made, and a thread and an event of each opening of
    // a video codec (the MJPG decoder's). 20 x 3 = 60, and a few for the platform's caches.
    EXPECT_LE(after, before + 70) << "before " << before << ", after 20 switches " << after;

    preview->Finalize();
    DestroyWindow(HwndOf(window.Get()));
    PumpMessages();
}

} // namespace
