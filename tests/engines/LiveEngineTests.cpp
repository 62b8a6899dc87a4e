// The live engine on the registered test camera (renderer, MJPG codec, real graph): opening and
// its notices, frames on the surfaces, the camera's controls, the extension-unit zoom, closing
// under the working area's lock, and the microphone reader on the null PCMs' endpoint.

#include "CameraTestSupport.h"
#include "EngineTestSupport.h"
#include "MessagePump.h"
#include "TestHandles.h"
#include "TestPicture.h"

#include <camera/CaptureDevice.h>
#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <engines/DShowPreview.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using enginetest::NotificationWindow;
using enginetest::PrepareCamera;

namespace
{

constexpr DWORD kWatchdog = 15000;

// A live engine on a window, its callbacks released at the end.
class LiveEngine
{
public:
    explicit LiveEngine(HWND window)
    {
        DShowPreview* engine = nullptr;
        EXPECT_EQ(S_OK, DShowPreview::CreateInstance(window, window, enginetest::QuietAssessment(), &engine));
        m_engine.Attach(engine);
        if (m_engine) enginetest::GiveTestZoomModels(*m_engine);
    }
    ~LiveEngine()
    {
        if (m_engine) {
            m_engine->CloseCamera();
            m_engine->ReleaseReaderCallbacks();
        }
    }
    DShowPreview* operator->() const { return m_engine.Get(); }
    ComPtr<DShowPreview>& Held() { return m_engine; }

private:
    ComPtr<DShowPreview> m_engine;
};

bool WaitForFrame(DShowPreview* engine)
{
    return testsupport::PumpUntil([&] { return WaitForSingleObject(engine->FrameEvent(), 0) == WAIT_OBJECT_0; },
                                  kWatchdog);
}

// The colour bars of the test picture, a quarter of the way down the composed frame.
void ExpectTestPictureBars(const BYTE* frame, UINT32 width, UINT32 height)
{
    const UINT32 y = height / 4;
    for (int bar = 0; bar < 8; ++bar) {
        const UINT32 x = bar * width / 8 + width / 16;
        const BYTE* pixel = frame + (static_cast<size_t>(y) * width + x) * 4;
        const testcamera::Bgr expected = testcamera::TestPictureBar(bar);
        EXPECT_NEAR(expected.b, pixel[0], 40) << "bar " << bar;
        EXPECT_NEAR(expected.g, pixel[1], 40) << "bar " << bar;
        EXPECT_NEAR(expected.r, pixel[2], 40) << "bar " << bar;
    }
}

bool AllBlack(const BYTE* frame, UINT32 width, UINT32 height)
{
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        if (frame[i * 4] || frame[i * 4 + 1] || frame[i * 4 + 2]) return false;
    }
    return true;
}

// A 4-byte value of the open camera's extension unit, read back from the camera.
UINT32 ReadExtensionUnit(ULONG control)
{
    ComPtr<IKsControl> ks;
    EXPECT_EQ(0, GetCameraKsControl(ks.Out()));
    if (!ks) return 0xFFFFFFFF;
    KSP_NODE property = {};
    property.Property.Set = kZoomExtensionUnit;
    property.Property.Id = control;
    property.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = kZoomExtensionNode;
    UINT32 value = 0xFFFFFFFF;
    ULONG returned = 0;
    EXPECT_EQ(S_OK, ks->KsProperty(&property.Property, sizeof(property), &value, sizeof(value), &returned));
    return value;
}

} // namespace

TEST(LiveEngine, OpeningReportsTheCameraAndItsFormat)
{
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    const int camera = PrepareCamera(enginetest::kZoomCameraPath);
    const size_t logSize = enginetest::ReadLog().size();
    window.Clear();
    ASSERT_EQ(S_OK, engine->OpenCamera(camera, 0));

    const std::vector<enginetest::Notification> state = window.Received(kCameraStateNotification);
    ASSERT_EQ(1u, state.size());
    EXPECT_EQ(1, state[0].value);
    const std::vector<enginetest::Notification> tips = window.Received(kShowTipNotification);
    bool previewTip = false;
    for (const enginetest::Notification& tip : tips) {
        if (tip.tip.id != 211) continue;
        previewTip = true;
        EXPECT_EQ(L"Start Preview\n1920x1080 @ 30fps", tip.tip.text);
        const std::wstring image = L"Resources\\tip_preview.png";
        EXPECT_EQ(image, tip.tip.imagePath.substr(tip.tip.imagePath.size() - image.size()));
    }
    EXPECT_TRUE(previewTip);
    // The test camera's brightness is 0 in -64..64.
    const std::vector<enginetest::Notification> brightness = window.Received(kBrightnessPositionNotification);
    ASSERT_EQ(1u, brightness.size());
    EXPECT_EQ(500, brightness[0].value);

    // The frame size reached the surface: the composed frame has it.
    UINT32 width = 0;
    UINT32 height = 0;
    engine->Surface().GetComposedFrame(&width, &height);
    EXPECT_EQ(1920u, width);
    EXPECT_EQ(1080u, height);

    window.Clear();
    EXPECT_EQ(0, engine->CloseCamera());
    const std::vector<enginetest::Notification> closed = window.Received(kCameraStateNotification);
    ASSERT_EQ(1u, closed.size());
    EXPECT_EQ(0, closed[0].value);
    const std::string log = enginetest::LogSince(logSize);
    char opened[96];
    std::snprintf(opened, sizeof(opened), "OpenCamera: video index = %d, audio index = 0, hr = 0", camera);
    EXPECT_NE(std::string::npos, log.find(opened)) << log;
    EXPECT_NE(std::string::npos, log.find("Preview Resolution:1920 X 1080")) << log;
    EXPECT_NE(std::string::npos, log.find("CloseCamera:ret = 0")) << log;
}

TEST(LiveEngine, FramesReachTheActiveSurfaceOnlyAndAlwaysSetTheFrameEvent)
{
    NotificationWindow window;
    {
        LiveEngine active(window.Handle());
        active->ResetTool(true, nullptr, false);
        ASSERT_EQ(S_OK, active->OpenCamera(PrepareCamera(enginetest::kZoomCameraPath), 0));
        ASSERT_TRUE(WaitForFrame(active.operator->()));
        ASSERT_TRUE(WaitForFrame(active.operator->()));
        UINT32 width = 0;
        UINT32 height = 0;
        const BYTE* frame = active->Surface().GetComposedFrame(&width, &height);
        ASSERT_NE(nullptr, frame);
        ASSERT_EQ(1920u, width);
        ExpectTestPictureBars(frame, width, height);
    }
    LiveEngine inactive(window.Handle());
    inactive->ResetTool(false, nullptr, false);
    ASSERT_EQ(S_OK, inactive->OpenCamera(PrepareCamera(enginetest::kZoomCameraPath), 0));
    ASSERT_TRUE(WaitForFrame(inactive.operator->()));
    ASSERT_TRUE(WaitForFrame(inactive.operator->()));
    UINT32 width = 0;
    UINT32 height = 0;
    const BYTE* frame = inactive->Surface().GetComposedFrame(&width, &height);
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(AllBlack(frame, width, height));
}

TEST(LiveEngine, BrightnessFocusAndFlickerReachTheCamera)
{
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kPlainCameraPath), 0));
    ComPtr<IAMCameraControl> control;
    ASSERT_EQ(0, GetCameraControl(control.Out()));
    ComPtr<IAMVideoProcAmp> procAmp;
    ASSERT_EQ(0, GetCameraVideoProcAmp(procAmp.Out()));
    LONG value = 0;
    LONG flags = 0;

    for (bool on : {true, false}) {
        EXPECT_EQ(S_OK, engine->SetAutoFocus(on)) << on;
        EXPECT_EQ(S_OK, control->Get(CameraControl_Focus, &value, &flags));
        EXPECT_EQ(128, value) << on;
        EXPECT_EQ(on ? CameraControl_Flags_Auto : CameraControl_Flags_Manual, flags) << on;
    }
    EXPECT_EQ(S_OK, engine->SetPowerLineFrequency(2));
    EXPECT_EQ(S_OK, procAmp->Get(13, &value, &flags));
    EXPECT_EQ(2, value);
    EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);

    // The brightness tip is sent: it is there when the call returns.
    window.Clear();
    EXPECT_EQ(S_OK, engine->SetBrightness(1000));
    EXPECT_EQ(S_OK, procAmp->Get(VideoProcAmp_Brightness, &value, &flags));
    EXPECT_EQ(64, value);
    std::vector<enginetest::Notification> tips;
    for (const enginetest::Notification& n : window.Received(kShowTipNotification)) {
        if (n.tip.id == 229) tips.push_back(n);
    }
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"Brightness\n3.0", tips[0].tip.text);
}

TEST(LiveEngine, OpenFailures)
{
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    // A camera whose class does not exist: the capture open fails.
    const int missing = PrepareCamera(enginetest::kMissingCameraPath);
    ASSERT_GE(missing, 0);
    window.Clear();
    EXPECT_EQ(E_FAIL, engine->OpenCamera(missing, 0));
    const std::vector<enginetest::Notification> state = window.Received(kCameraStateNotification);
    ASSERT_EQ(1u, state.size());
    EXPECT_EQ(0, state[0].value);

    // An index past the list: the enumerator's failure, and nothing posted.
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int past = enumerator->GetDeviceCount(TRUE);
    ComPtr<IDeviceInfo> none;
    const HRESULT lookup = enumerator->GetDevice(past, TRUE, none.Out());
    ASSERT_TRUE(FAILED(lookup));
    window.Clear();
    EXPECT_EQ(lookup, engine->OpenCamera(past, 0));
    EXPECT_TRUE(window.Received().empty());
}

TEST(LiveEngineTables, FrameRateOfAnInterval)
{
    const struct
    {
        REFERENCE_TIME interval;
        int rate;
    } cases[] = {{333333, 30}, {333334, 29}, {666666, 15}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.rate, DShowPreview::FrameRateOf(c.interval)) << c.interval;
}

TEST(LiveEngineTables, BrightnessValueAndTip)
{
    const struct
    {
        LONG minimum, maximum;
        int position;
        LONG value;
        const wchar_t* tip;
    } cases[] = {
        {0, 255, 500, 127, L"0.0"}, // just below the middle: never "-0.0"
        {0, 255, 1000, 255, L"3.0"},  {0, 255, 0, 0, L"-3.0"},    {-64, 64, 500, 0, L"0.0"},
        {-64, 64, 250, -32, L"-1.5"}, {0, 100, 340, 34, L"-1.0"}, // -0.96 is shown as a whole step
        {0, 100, 510, 51, L"0.0"},                                // 0.06 likewise
        {50, 50, 700, 50, L"0.0"},                                // an empty range
    };
    for (const auto& c : cases) {
        const LONG value = DShowPreview::BrightnessValueOf(c.position, c.minimum, c.maximum);
        EXPECT_EQ(c.value, value) << c.minimum << ".." << c.maximum << " at " << c.position;
        EXPECT_EQ(std::wstring(c.tip), DShowPreview::BrightnessTipValue(value, c.minimum, c.maximum))
            << c.minimum << ".." << c.maximum << " at " << c.position;
    }
}

TEST(LiveEngineZoom, PressAndReleaseDriveTheExtensionUnitOfAListedCamera)
{
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kZoomCameraPath), 0));
    ASSERT_TRUE(engine->UsesCameraZoom());
    window.Clear();
    int zoomInTips = 0;
    // The tip is posted: the window copies it before the next press changes it.
    const auto countZoomInTips = [&] {
        for (const enginetest::Notification& n : window.Received(kShowTipNotification)) {
            if (n.tip.id != 239) continue;
            ++zoomInTips;
            EXPECT_EQ(L"Zoom\nZoom In", n.tip.text);
        }
        window.Clear();
    };
    EXPECT_EQ(S_OK, engine->CameraZoom(0, true));
    countZoomInTips();
    EXPECT_EQ(kZoomInCommand, ReadExtensionUnit(kZoomCommandControl));
    EXPECT_EQ(1u, ReadExtensionUnit(kZoomPressedControl));
    EXPECT_EQ(S_OK, engine->CameraZoom(0, false));
    countZoomInTips();
    EXPECT_EQ(kZoomInCommand, ReadExtensionUnit(kZoomCommandControl));
    EXPECT_EQ(0u, ReadExtensionUnit(kZoomPressedControl));
    EXPECT_EQ(S_OK, engine->CameraZoom(1, true));
    EXPECT_EQ(kZoomOutCommand, ReadExtensionUnit(kZoomCommandControl));
    EXPECT_EQ(2, zoomInTips);
    const std::vector<enginetest::Notification> zoomOut = window.Received(kShowTipNotification);
    ASSERT_FALSE(zoomOut.empty());
    EXPECT_EQ(240, zoomOut.back().tip.id);
    EXPECT_EQ(L"Zoom\nZoom Out", zoomOut.back().tip.text);

    // Another camera opened without closing: an unlisted one zooms digitally.
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kPlainCameraPath), 0));
    EXPECT_FALSE(engine->UsesCameraZoom());
    EXPECT_TRUE(engine->DetectCameraZoom(L"\\\\?\\USB#vid_1d6b&pid_0101&mi_00"));
    EXPECT_FALSE(engine->DetectCameraZoom(nullptr));
    EXPECT_FALSE(engine->UsesCameraZoom());
}

// The program's list names no test camera: a camera reporting the ids of a USB gadget
// (VID_1D6B, as embedded boards do) zooms digitally unless a test lists it.
TEST(LiveEngineZoom, TheProgramsModelListHoldsNoTestCameraId)
{
    for (const wchar_t* model : ExtensionZoomModels) {
        const std::wstring id = model;
        ASSERT_EQ(17u, id.size()) << model;
        EXPECT_EQ(L"VID_", id.substr(0, 4)) << model;
        EXPECT_EQ(L"&PID_", id.substr(8, 5)) << model;
        EXPECT_EQ(std::wstring::npos, id.find(L"1D6B")) << model;
    }
    NotificationWindow window;
    DShowPreview* made = nullptr;
    ASSERT_EQ(S_OK,
              DShowPreview::CreateInstance(window.Handle(), window.Handle(), enginetest::QuietAssessment(), &made));
    ComPtr<DShowPreview> engine;
    engine.Attach(made);
    for (int path = 1; path <= 5; ++path)
        EXPECT_FALSE(engine->DetectCameraZoom(cameratest::DevicePathOf(path).c_str())) << path;
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kZoomCameraPath), 0));
    EXPECT_FALSE(engine->UsesCameraZoom());
    engine->CloseCamera();
    engine->ReleaseReaderCallbacks();
}

namespace
{

struct WatchdogState
{
    HANDLE done;
    const char* what;
};

DWORD WINAPI Watchdog(void* parameter)
{
    auto* state = static_cast<WatchdogState*>(parameter);
    if (WaitForSingleObject(state->done, 20000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "watchdog: %s did not finish\n", state->what);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
}

} // namespace

// The working area opens and closes the camera under its lock, on the GUI thread too; the
// close waits for a running frame callback, which must therefore neither wait for that lock
// nor for the GUI thread. Frames flow while the close runs.
TEST(LiveEngine, ClosingUnderTheWorkingAreasLockWhileFramesArriveFinishes)
{
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    engine->ResetTool(true, nullptr, false);
    CriticalSection workingAreaLock;
    for (int round = 0; round < 3; ++round) {
        {
            ScopedLock hold(workingAreaLock);
            ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kZoomCameraPath), 0));
        }
        ASSERT_TRUE(WaitForFrame(engine.operator->()));
        testsupport::TestEvent done(true);
        WatchdogState state = {done.Get(), "CloseCamera"};
        HANDLE watchdog = CreateThread(nullptr, 0, &Watchdog, &state, 0, nullptr);
        {
            ScopedLock hold(workingAreaLock);
            // Right after a frame: the next one is on its way to the surface.
            WaitForSingleObject(engine->FrameEvent(), kWatchdog);
            EXPECT_EQ(0, engine->CloseCamera());
        }
        done.Set();
        WaitForSingleObject(watchdog, INFINITE);
        CloseHandle(watchdog);
    }
}

class LiveEngineMicrophone : public testing::Test
{
protected:
    void TearDown() override { SetAudioSourceFactory(nullptr); }
};

// Under Wine the endpoint's source cannot start: the engine reads no more and the camera stays
// open.
TEST_F(LiveEngineMicrophone, TheWineStandInSourceMeansNoMicrophone)
{
    ASSERT_GT(GetAudioEnumerator()->GetDeviceCount(), 0);
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    const size_t logSize = enginetest::ReadLog().size();
    window.Clear();
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kPlainCameraPath), 5));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !engine->IsAudioReaderOpen(); }, kWatchdog));
    const std::vector<enginetest::Notification> state = window.Received(kCameraStateNotification);
    ASSERT_EQ(1u, state.size());
    EXPECT_EQ(1, state[0].value);
    EXPECT_EQ(5, engine->GetAudioDeviceIndex());
    const std::string log = enginetest::LogSince(logSize);
    EXPECT_NE(std::string::npos, log.find("Microphone not read: OpenAudioSource hr = 0xc00d36ba")) << log;
}

TEST_F(LiveEngineMicrophone, AStartableSourceIsReadContinuouslyAlsoAfterTheClose)
{
    SetAudioSourceFactory(&enginetest::CreateTestAudioSource);
    NotificationWindow window;
    LiveEngine engine(window.Handle());
    const LONG before = enginetest::TestAudioSamplesDelivered();
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kPlainCameraPath), 0));
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return enginetest::TestAudioSamplesDelivered() >= before + 20; }, kWatchdog));
    EXPECT_TRUE(engine->IsAudioReaderOpen());
    EXPECT_EQ(0, engine->CloseCamera());
    const LONG atClose = enginetest::TestAudioSamplesDelivered();
    EXPECT_TRUE(
        testsupport::PumpUntil([&] { return enginetest::TestAudioSamplesDelivered() >= atClose + 20; }, kWatchdog));
}

// Released and let go of, an engine whose microphone reads is destroyed, and with it the reader
// and the microphone's source.
TEST_F(LiveEngineMicrophone, AReleasedEngineGoesWithItsMicrophone)
{
    SetAudioSourceFactory(&enginetest::CreateTestAudioSource);
    NotificationWindow window;
    DShowPreview* engine = nullptr;
    ASSERT_EQ(S_OK,
              DShowPreview::CreateInstance(window.Handle(), window.Handle(), enginetest::QuietAssessment(), &engine));
    const LONG before = enginetest::TestAudioSamplesDelivered();
    ASSERT_EQ(S_OK, engine->OpenCamera(PrepareCamera(enginetest::kPlainCameraPath), 0));
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return enginetest::TestAudioSamplesDelivered() >= before + 5; }, kWatchdog));
    EXPECT_GE(enginetest::LiveTestAudioSources(), 1);
    EXPECT_EQ(0, engine->CloseCamera());
    EXPECT_EQ(0, engine->ReleaseReaderCallbacks());
    // The capture device keeps the last engine's frame callback until its shutdown.
    ShutdownCaptureDevices();
    window.Clear();
    engine->Release();
    // The destructor reports a stopped recording on its way out.
    EXPECT_TRUE(window.WaitFor(kRecordingStoppedNotification, 1, kWatchdog));
    // No engine is left: every test source is gone.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return enginetest::LiveTestAudioSources() == 0; }, kWatchdog));
}
