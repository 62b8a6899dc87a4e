// The live preview graph end to end under the real platform graph: the registered test
// camera, MJPG decoding by the test codec on the program's decoder, OvVideoRenderer (or the
// Sample Grabber fallback) and the frame callback.

#include "CameraTestSupport.h"
#include "TestHandles.h"

#include "CaptureDeviceImpl.h"
#include <camera/CaptureDevice.h>
#include <camera/DeviceEnumerator.h>
#include "TestPicture.h"

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>

#include <gtest/gtest.h>

#include <dvdmedia.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace cameratest;

namespace
{

// {11AE6537-EB73-474E-A799-9E0E0BC8889F}: a camera with sizes up to 320 x 240 only.
constexpr GUID kSmallInstance = {0x11AE6537, 0xEB73, 0x474E, {0xA7, 0x99, 0x9E, 0x0E, 0x0B, 0xC8, 0x88, 0x9F}};
// {5B0E2C61-93D4-4E7A-8C1F-2A6D0B9E4F37}: a camera whose instance has no FriendlyName.
constexpr GUID kNamelessInstance = {0x5B0E2C61, 0x93D4, 0x4E7A, {0x8C, 0x1F, 0x2A, 0x6D, 0x0B, 0x9E, 0x4F, 0x37}};

// Registers four cameras before the first test and removes them after the last. Tests name a
// camera by the number given to DevicePathOf: 1 is the plain one, 2 has no preview pin, 3 has
// small sizes only and 4 has no friendly name. A changed number or option here changes what the
// tests below exercise.
class PreviewEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Puts the test thread into a COM apartment, which creating filter graphs on it requires.
        CoInitialize(nullptr);
        // A fatal failure inside the helper only returns from the helper; the macro makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(RegisterPreviewServers());
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(FirstCameraInstance()));
        testcamera::CameraInstance captureOnly;
        captureOnly.key = testcamera::kSecondInstance;
        captureOnly.friendlyName = L"Veltrix Test Camera (capture pin only)";
        captureOnly.devicePath = DevicePathOf(2);
        captureOnly.noPreviewPin = 1;
        captureOnly.sampling420 = 1;
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(captureOnly));
        testcamera::CameraInstance small;
        small.key = kSmallInstance;
        small.friendlyName = L"Veltrix Test Camera (small)";
        small.devicePath = DevicePathOf(3);
        small.smallSizesOnly = 1;
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(small));
        testcamera::CameraInstance nameless;
        // friendlyName is left unset on purpose of the test that opens this camera right after
        // camera 1.
        nameless.key = kNamelessInstance;
        nameless.devicePath = DevicePathOf(4);
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(nameless));
    }
    void TearDown() override
    {
        // Comes first, so that a preview left open by a failed test is gone before the enumerator
        // and the camera registrations are.
        ShutdownCaptureDevices();
        ShutdownDeviceEnumerator();
        testcamera::RemoveCameraInstance(testcamera::kFirstInstance);
        testcamera::RemoveCameraInstance(testcamera::kSecondInstance);
        testcamera::RemoveCameraInstance(kSmallInstance);
        testcamera::RemoveCameraInstance(kNamelessInstance);
        // Other tests of the prefix expect no MJPG decompressor; the renderer stays registered.
        testcamera::RegisterMjpgCodec(false);
        testcamera::RegisterServer(kRendererDll, true);
    }
};

// The initialiser runs before main, which is how the environment gets in ahead of RUN_ALL_TESTS.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new PreviewEnvironment);

// Records the format and keeps a copy of the first frames, on the streaming thread.
class RecordingCamCallback : public IOrvelCamCallback
{
public:
    using InterfaceList = Interfaces<IOrvelCamCallback>;

    // The result comes from formatResult, so a test can play a client that rejects the format.
    // Only the fixed header is copied, and a null format leaves the previous formatHeader as it
    // was.
    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) override
    {
        ScopedLock hold(m_lock);
        ++formatCalls;
        formatSubtype = subtype;
        if (format) formatHeader = *format;
        return formatResult;
    }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double time) override
    {
        {
            // The inner block ends the lock before the event is set; a woken waiter calls
            // FrameCount at once and would otherwise run into the held lock.
            ScopedLock hold(m_lock);
            ++frames;
            lengths.push_back(length);
            times.push_back(time);
            // Caps the memory: a 1920 x 1080 frame takes 8,294,400 bytes, so twelve come to about
            // 100 MB. Lengths and times are recorded for every frame, and index i means the same
            // frame in all three vectors.
            if (kept.size() < kKeptFrames) kept.emplace_back(buffer, buffer + length);
            frameMajorType = majorType;
            frameSubtype = subtype;
        }
        m_frameArrived.Set();
        return S_OK;
    }

    // True once `count` frames have arrived.
    bool WaitForFrames(int count, DWORD milliseconds = 15000)
    {
        // Elapsed time is an unsigned difference, so it stays right when the tick counter wraps:
        // from 0xFFFFFF00 to 0x00000100 gives 0x200, which is 512 ms.
        const DWORD begin = GetTickCount();
        for (;;) {
            // The count is looked at before the time, so frames that came before the call count,
            // and so does one that arrives just at the deadline.
            if (FrameCount() >= count) return true;
            const DWORD spent = GetTickCount() - begin;
            if (spent >= milliseconds) return false;
            // One wake-up need not mean that enough frames are there, so the loop checks again and
            // waits only for the rest: after 4000 of 15000 ms, for 11000.
            m_frameArrived.Wait(milliseconds - spent);
        }
    }
    int FrameCount()
    {
        ScopedLock hold(m_lock);
        return frames;
    }

    static constexpr size_t kKeptFrames = 12;
    // Guards what the streaming thread writes below. formatResult is the exception: a test sets it
    // before opening the camera. The members are public so that the checks can hold the lock over
    // several reads.
    CriticalSection m_lock;
    testsupport::TestEvent m_frameArrived;
    HRESULT formatResult = S_OK;
    int formatCalls = 0;
    GUID formatSubtype = GUID_NULL;
    VIDEOINFOHEADER formatHeader = {};
    int frames = 0;
    std::vector<long> lengths;
    std::vector<double> times;
    std::vector<std::vector<BYTE>> kept;
    GUID frameMajorType = GUID_NULL;
    GUID frameSubtype = GUID_NULL;
};

// The returned pointer owns the object. The recorder pointer is only borrowed from it and is valid
// as long as some reference to the callback remains, so the caller keeps both.
ComPtr<IOrvelCamCallback> MakeCallback(RecordingCamCallback** recorder)
{
    ComPtr<IOrvelCamCallback> callback;
    EXPECT_EQ(S_OK, SharedObject<RecordingCamCallback>::Create(callback.Out()));
    *recorder = static_cast<RecordingCamCallback*>(callback.Get());
    return callback;
}

// The camera of instance `n` with format `formatIndex` current; its index in the list.
int PrepareCamera(int n, int formatIndex)
{
    // The format is set on the enumerator's device object and stays there after this returns; the
    // open that follows gets only the index. Each test therefore chooses its format again instead
    // of relying on an earlier one.
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int index = FindDevice(enumerator, DevicePathOf(n));
    EXPECT_GE(index, 0);
    // The -1 goes on to the caller, whose OpenCaptureDevices refuses it with E_INVALIDARG, so the
    // test still ends at its own assertion.
    if (index < 0) return index;
    ComPtr<IDeviceInfo> device;
    EXPECT_EQ(S_OK, enumerator->GetDevice(index, TRUE, device.Out()));
    EXPECT_EQ(S_OK, device->SetCurrentFormatIndex(formatIndex));
    return index;
}

// The names of the filters in the open camera's graph.
std::vector<std::wstring> GraphFilterNames()
{
    // There is no direct access to the graph, so the way leads from the camera control to the
    // capture filter behind it and from there to the graph that the filter has joined. Without an
    // open camera the list is empty, and a check that a name is absent then passes by itself; the
    // tests pair it with a name that must be present.
    std::vector<std::wstring> names;
    IAMCameraControl* control = nullptr;
    if (GetCameraControl(&control) != 0) return names;
    ComPtr<IAMCameraControl> held;
    // Attach takes over the reference that GetCameraControl handed out, so every return below
    // gives it back.
    held.Attach(control);
    ComPtr<IBaseFilter> capture;
    if (FAILED(held.As(capture))) return names;
    FILTER_INFO info = {};
    if (FAILED(capture->QueryFilterInfo(&info)) || !info.pGraph) return names;
    ComPtr<IFilterGraph> graph;
    // QueryFilterInfo adds a reference to the graph it reports. Were it not taken over here, the
    // graph would outlive the close.
    graph.Attach(info.pGraph);
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out()))) return names;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.Out(), nullptr) == S_OK) {
        FILTER_INFO filterInfo = {};
        if (SUCCEEDED(filter->QueryFilterInfo(&filterInfo))) {
            names.emplace_back(filterInfo.achName);
            // Each filter's info carries a further reference to the graph, one per turn of the
            // loop.
            if (filterInfo.pGraph) filterInfo.pGraph->Release();
        }
    }
    return names;
}

// The whole name must match, including case; part of a name does not count.
bool HasFilter(const std::vector<std::wstring>& names, const wchar_t* name)
{
    for (const std::wstring& candidate : names) {
        if (candidate == name) return true;
    }
    return false;
}

// Compares a bottom-up RGB32 frame with the test picture at the centre of each colour bar.
void ExpectTestPictureBars(const std::vector<BYTE>& frame, int width, int height)
{
    // Guards the pointer arithmetic below: with the exact size, each row and pixel looked at lies
    // inside the frame.
    ASSERT_EQ(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, frame.size());
    // A quarter of the way down the picture, which is inside the bars. Rows are stored from the
    // bottom up, so for a height of 480 picture row 120 is row 480 - 1 - 120 = 359 of the buffer.
    const int y = height / 4;
    const BYTE* row = frame.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
    for (int bar = 0; bar < 8; ++bar) {
        // Left edge of the bar plus half its width. At a width of 640, bar 3 starts at 240 and is
        // sampled at 280, well away from the edges where lossy coding blends neighbours.
        const int x = bar * width / 8 + width / 16;
        const testcamera::Bgr expected = testcamera::TestPictureBar(bar);
        const BYTE* pixel = row + x * 4;
        // MJPG coding and the colour conversion do not return exact values, hence the tolerance.
        // The bytes of an RGB32 pixel are in the order blue, green, red.
        EXPECT_NEAR(expected.b, pixel[0], 40) << "bar " << bar;
        EXPECT_NEAR(expected.g, pixel[1], 40) << "bar " << bar;
        EXPECT_NEAR(expected.r, pixel[2], 40) << "bar " << bar;
    }
}

// The left edge of the white square in the grey band, or -1.
int SquarePosition(const std::vector<BYTE>& frame, int width, int height)
{
    // An eighth of the height above the bottom edge: for 240 rows this is picture row 210, stored
    // as row 29.
    const int y = height - height / 8;
    const BYTE* row = frame.data() + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) * 4;
    for (int x = 0; x < width; ++x) {
        const BYTE* pixel = row + x * 4;
        // The threshold is below 255 because decoded white may come out a little darker. All three
        // channels must pass, so a bright colour is not taken for the square.
        if (pixel[0] > 220 && pixel[1] > 220 && pixel[2] > 220) return x;
    }
    return -1;
}

// Checks that the preview runs in the given size and shows the moving test picture. Needs an open
// camera whose callback is the recorder. A fatal failure leaves only this helper; the calling test
// goes on to its close.
void ExpectLiveFrames(RecordingCamCallback* recorder, int width, int height)
{
    // Must come before the lock is taken: OnSample needs the same lock to count a frame, so
    // waiting with it held would run into the timeout.
    ASSERT_TRUE(recorder->WaitForFrames(6)) << "frames: " << recorder->FrameCount();
    // Holds up the streaming thread in OnSample until the checks are done, so the vectors cannot
    // grow or move while they are read.
    ScopedLock hold(recorder->m_lock);
    EXPECT_EQ(1, recorder->formatCalls);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, recorder->formatSubtype);
    EXPECT_EQ(width, recorder->formatHeader.bmiHeader.biWidth);
    // The sign of biHeight only tells the row order, and either sign is accepted here. The order
    // of the pixels themselves is checked by the bars.
    EXPECT_EQ(height, std::abs(recorder->formatHeader.bmiHeader.biHeight));
    EXPECT_EQ(32, recorder->formatHeader.bmiHeader.biBitCount);
    EXPECT_EQ(MEDIATYPE_Video, recorder->frameMajorType);
    EXPECT_EQ(MEDIASUBTYPE_RGB32, recorder->frameSubtype);
    for (size_t i = 0; i < recorder->lengths.size(); ++i) {
        // Four bytes a pixel without padding: 640 x 480 gives 1,228,800.
        EXPECT_EQ(width * height * 4, recorder->lengths[i]) << "frame " << i;
        if (i > 0) {
            EXPECT_GT(recorder->times[i], recorder->times[i - 1]) << "frame " << i;
        }
    }
    ExpectTestPictureBars(recorder->kept.front(), width, height);
    std::vector<int> positions;
    for (const std::vector<BYTE>& frame : recorder->kept) positions.push_back(SquarePosition(frame, width, height));
    bool moved = false;
    // One position that differs from the first is enough, since neighbouring frames may show the
    // square in the same place. If no frame has a square, all positions are -1 and the check fails
    // as well.
    for (size_t i = 1; i < positions.size(); ++i) moved = moved || positions[i] != positions[0];
    EXPECT_TRUE(moved) << "the square stays at " << positions[0];
}

// Also closes the camera, so whatever a test wants from the open graph has to be read before this
// call.
void ExpectNoFrameAfterClose(RecordingCamCallback* recorder)
{
    EXPECT_EQ(0, CloseCaptureDevices());
    // Taken after the close has returned, because frames may still arrive while it works. At 66.7
    // ms a frame, a graph still running would add about four during the sleep.
    const int count = recorder->FrameCount();
    Sleep(300);
    EXPECT_EQ(count, recorder->FrameCount());
}

} // namespace

// Format 1 of the camera is 640 x 480; the other tests use 0 for 320 x 240 and 2 for 1920 x 1080.
TEST(CapturePreview, RendererRoadDeliversDecodedFramesOfTheChosenSize)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    const int camera = PrepareCamera(1, 1);
    ASSERT_EQ(0, OpenCaptureDevices(camera, 0, callback.Get()));
    ExpectLiveFrames(recorder, 640, 480);
    // Read before the close, as the names are reached through the open camera.
    const std::vector<std::wstring> names = GraphFilterNames();
    EXPECT_TRUE(HasFilter(names, L"Ov VideoRender"));
    EXPECT_TRUE(HasFilter(names, L"Veltrix Test Camera"));
    EXPECT_FALSE(HasFilter(names, L"Sample Grabber"));
    ExpectNoFrameAfterClose(recorder);
}

// Runs the same checks on frames of 8,294,400 bytes, 27 times the size of the smallest format.
TEST(CapturePreview, LargestFormatRunsEndToEnd)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    const int camera = PrepareCamera(1, 2);
    ASSERT_EQ(0, OpenCaptureDevices(camera, 0, callback.Get()));
    ExpectLiveFrames(recorder, 1920, 1080);
    ExpectNoFrameAfterClose(recorder);
}

// Instance 2 is registered without a preview pin, so its capture pin has to feed the preview. The
// frames and the renderer's presence must come out the same as for a camera with both pins.
TEST(CapturePreview, CameraWithoutPreviewPinGoesThroughASmartTee)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    const int camera = PrepareCamera(2, 1);
    ASSERT_EQ(0, OpenCaptureDevices(camera, 0, callback.Get()));
    ExpectLiveFrames(recorder, 640, 480);
    EXPECT_TRUE(HasFilter(GraphFilterNames(), L"Ov VideoRender"));
    ExpectNoFrameAfterClose(recorder);
}

// There is no close between the two opens: the second one has to end the first preview itself.
// Cameras and sizes differ, so a frame of the old graph could not pass for one of the new.
TEST(CapturePreview, OpeningAgainReplacesTheRunningGraph)
{
    RecordingCamCallback* first = nullptr;
    ComPtr<IOrvelCamCallback> firstCallback = MakeCallback(&first);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(1, 1), 0, firstCallback.Get()));
    ASSERT_TRUE(first->WaitForFrames(2));

    RecordingCamCallback* second = nullptr;
    ComPtr<IOrvelCamCallback> secondCallback = MakeCallback(&second);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(2, 0), 0, secondCallback.Get()));
    // Read once the second open has returned. From then on the first callback may get no more
    // frames, which is compared after the second preview has run for at least six.
    const int firstCount = first->FrameCount();
    ExpectLiveFrames(second, 320, 240);
    EXPECT_EQ(firstCount, first->FrameCount());
    ExpectNoFrameAfterClose(second);
}

// The capture filter joins the graph under the camera's friendly name; a camera without one
// must not take the name of the camera opened before it.
TEST(CapturePreview, ACameraWithoutANameDoesNotJoinUnderThePreviousCamerasName)
{
    RecordingCamCallback* first = nullptr;
    ComPtr<IOrvelCamCallback> firstCallback = MakeCallback(&first);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(1, 1), 0, firstCallback.Get()));
    // Shows that the name really was in use before the switch; without this the check at the end
    // would prove nothing.
    EXPECT_TRUE(HasFilter(GraphFilterNames(), L"Veltrix Test Camera"));

    RecordingCamCallback* second = nullptr;
    ComPtr<IOrvelCamCallback> secondCallback = MakeCallback(&second);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(4, 1), 0, secondCallback.Get()));
    ASSERT_TRUE(second->WaitForFrames(2));
    const std::vector<std::wstring> names = GraphFilterNames();
    // A name that must be there shows that the list was read and is not just empty, which gives
    // the next check its meaning.
    EXPECT_TRUE(HasFilter(names, L"Ov VideoRender"));
    EXPECT_FALSE(HasFilter(names, L"Veltrix Test Camera"));
    ExpectNoFrameAfterClose(second);
}

// With no format to request, the camera is asked for MJPG in the size it has.
TEST(CapturePreview, ACameraWithoutUsableFormatsRunsInItsOwnSize)
{
    // PrepareCamera is not used here, since it selects a format and this camera has none to
    // select.
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int camera = FindDevice(enumerator, DevicePathOf(3));
    ASSERT_GE(camera, 0);
    ComPtr<IDeviceInfo> device;
    ASSERT_EQ(S_OK, enumerator->GetDevice(camera, TRUE, device.Out()));
    // The precondition of the test: the enumerator lists no format for this camera, although the
    // camera itself can deliver small sizes.
    ASSERT_EQ(0, device->GetFormatCount());
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    ASSERT_EQ(0, OpenCaptureDevices(camera, 0, callback.Get()));
    ExpectLiveFrames(recorder, 320, 240);
    ExpectNoFrameAfterClose(recorder);
}

TEST(CapturePreview, TheSelectedFrameRateReachesTheCamera)
{
    const int camera = PrepareCamera(1, 1);
    ComPtr<IDeviceInfo> device;
    ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(camera, TRUE, device.Out()));
    ComPtr<IFormatInfo> format;
    ASSERT_EQ(S_OK, device->GetFormat(1, format.Out()));
    // Changes the enumerator's own format object, so the open below sees the rate without being
    // passed it.
    ASSERT_EQ(S_OK, format->SelectRate(1));

    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    const int opened = OpenCaptureDevices(camera, 0, callback.Get());
    // The rate is put back before the result of the open is asserted. Otherwise a failed open
    // would leave the changed rate to the tests that follow.
    EXPECT_EQ(S_OK, format->SelectRate(0));
    ASSERT_EQ(0, opened);
    ASSERT_TRUE(recorder->WaitForFrames(2));
    {
        ScopedLock hold(recorder->m_lock);
        // The unit is 100 ns, so 666666 is about 66.7 ms a frame, or 15 frames a second.
        EXPECT_EQ(666666, recorder->formatHeader.AvgTimePerFrame);
    }
    ExpectNoFrameAfterClose(recorder);
}

// The callback's own error code does not come through: it returns E_UNEXPECTED and the open
// reports E_FAIL. The camera still counts as open afterwards, which is why the filter names can be
// read and a close is needed.
TEST(CapturePreview, AFailingFormatCallbackLeavesTheGraphBuiltButNotRunning)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    recorder->formatResult = E_UNEXPECTED;
    EXPECT_EQ(E_FAIL, OpenCaptureDevices(PrepareCamera(1, 1), 0, callback.Get()));
    EXPECT_EQ(1, recorder->formatCalls);
    EXPECT_TRUE(HasFilter(GraphFilterNames(), L"Ov VideoRender"));
    Sleep(300);
    EXPECT_EQ(0, recorder->FrameCount());
    EXPECT_EQ(0, CloseCaptureDevices());
}

namespace
{

// DllCanUnloadNow of the renderer library in this process: S_OK when no renderer object lives
// (or the library is not loaded at all).
HRESULT RendererCanUnload()
{
    // GetModuleHandleW neither loads the library nor adds a reference to it, so asking does not
    // change the answer.
    HMODULE library = GetModuleHandleW(kRendererDll);
    if (!library) return S_OK;
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto canUnload =
        reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
    // A library without the export counts as a failure, not as one that can be unloaded.
    return canUnload ? canUnload() : E_FAIL;
}

} // namespace

// Without an MJPG decompressor the camera cannot be rendered into the RGB32 renderer: the
// open fails, and the close leaves no renderer alive.
TEST(CapturePreview, AFailedBuildKeepsNoRendererAliveAfterTheClose)
{
    // A renderer left over from an earlier test would make the last check fail for the wrong
    // reason, so the test starts only when none is alive.
    ASSERT_EQ(S_OK, RendererCanUnload());
    ASSERT_EQ(S_OK, testcamera::RegisterMjpgCodec(false));
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    // From here to the registration of the codec results are only stored or checked without
    // leaving the test. An assertion that returned earlier would leave the later tests without a
    // decompressor.
    const int opened = OpenCaptureDevices(PrepareCamera(1, 1), 0, callback.Get());
    EXPECT_EQ(0, CloseCaptureDevices());
    // Asked after the close, when the half-built graph must have let go of its renderer.
    const HRESULT canUnload = RendererCanUnload();
    ASSERT_EQ(S_OK, testcamera::RegisterMjpgCodec(true));
    EXPECT_EQ(E_FAIL, opened);
    EXPECT_EQ(0, recorder->formatCalls);
    EXPECT_EQ(S_OK, canUnload);
}

TEST(CapturePreview, ANullCallbackOrAMissingDeviceOpensNothing)
{
    // Index 0 is a device that exists, so the missing callback alone is the reason for the
    // refusal.
    EXPECT_EQ(E_FAIL, OpenCaptureDevices(0, 0, nullptr));
    IAMCameraControl* control = nullptr;
    EXPECT_EQ(-1, GetCameraControl(&control));
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    // The count is one past the last index: with four devices the valid ones are 0 to 3, and 4 is
    // refused.
    EXPECT_EQ(E_INVALIDARG, OpenCaptureDevices(GetDeviceEnumerator()->GetDeviceCount(TRUE), 0, callback.Get()));
    EXPECT_EQ(E_INVALIDARG, OpenCaptureDevices(-1, 0, callback.Get()));
    EXPECT_EQ(-1, GetCameraControl(&control));
    EXPECT_EQ(0, recorder->formatCalls);
}

TEST(CapturePreview, CameraControlGettersHandOutTheOpenCamerasInterfaces)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(1, 0), 0, callback.Get()));

    IAMCameraControl* control = nullptr;
    ASSERT_EQ(0, GetCameraControl(&control));
    EXPECT_EQ(S_OK, control->Set(CameraControl_Zoom, 250, CameraControl_Flags_Manual));
    control->Release();
    // The interface is fetched a second time to show that the zoom value belongs to the camera and
    // not to the pointer it was set through.
    ASSERT_EQ(0, GetCameraControl(&control));
    LONG value = 0;
    LONG flags = 0;
    EXPECT_EQ(S_OK, control->Get(CameraControl_Zoom, &value, &flags));
    EXPECT_EQ(250, value);
    EXPECT_EQ(CameraControl_Flags_Manual, flags);
    control->Release();

    IAMVideoProcAmp* procAmp = nullptr;
    ASSERT_EQ(0, GetCameraVideoProcAmp(&procAmp));
    EXPECT_EQ(S_OK, procAmp->Set(VideoProcAmp_WhiteBalance, 5200, VideoProcAmp_Flags_Manual));
    EXPECT_EQ(S_OK, procAmp->Get(VideoProcAmp_WhiteBalance, &value, &flags));
    EXPECT_EQ(5200, value);
    // The camera controls and the amplifier keep their own values.
    EXPECT_EQ(S_OK, procAmp->Get(VideoProcAmp_Brightness, &value, &flags));
    // Brightness was never set here, so it must still have its initial 0 after zoom and white
    // balance were changed.
    EXPECT_EQ(0, value);
    procAmp->Release();

    IKsControl* ks = nullptr;
    ASSERT_EQ(0, GetCameraKsControl(&ks));
    const GUID extensionUnit = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    KSP_NODE property = {};
    property.Property.Set = extensionUnit;
    property.Property.Id = 2;
    // The topology flag says that the request is for a node, whose number follows the property in
    // KSP_NODE.
    property.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    property.NodeId = 3;
    BYTE zoom[2] = {0x20, 0x01};
    ULONG returned = 0;
    // The pointer is to the inner property, but the length is that of the whole KSP_NODE; with the
    // shorter length NodeId would not be part of the request.
    EXPECT_EQ(S_OK, ks->KsProperty(&property.Property, sizeof(property), zoom, sizeof(zoom), &returned));
    property.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    BYTE readBack[2] = {};
    EXPECT_EQ(S_OK, ks->KsProperty(&property.Property, sizeof(property), readBack, sizeof(readBack), &returned));
    // The number of bytes written, which must be the full two-byte value. readBack starts as
    // zeros, so the bytes compared below can only come from the camera.
    EXPECT_EQ(2u, returned);
    EXPECT_EQ(0x20, readBack[0]);
    EXPECT_EQ(0x01, readBack[1]);
    ks->Release();

    EXPECT_EQ(0, CloseCaptureDevices());
    EXPECT_EQ(-1, GetCameraControl(&control));
    // control still held the pointer released above, so null here shows that a failing getter
    // clears its output.
    EXPECT_EQ(nullptr, control);
    EXPECT_EQ(-1, GetCameraVideoProcAmp(&procAmp));
    EXPECT_EQ(-1, GetCameraKsControl(&ks));
}

// The exit path's Shutdown gives back the device's references of the engine's callback, once,
// whether the preview still runs or was closed; opening afterwards starts afresh.
TEST(CapturePreview, ShutdownReleasesTheEngineCallbackOnce)
{
    // One object on the stack serves both passes, so it must have no references left when the test
    // ends, and its frame count goes on from pass to pass.
    ProcessObject<RecordingCamCallback> recorder;
    for (bool closeFirst : {false, true}) {
        ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(1, 0), 0, &recorder)) << closeFirst;
        // The frames of the first pass are still counted. If it ended at 5, the second waits for 7
        // and so for two new ones.
        ASSERT_TRUE(recorder.WaitForFrames(recorder.FrameCount() + 2)) << closeFirst;
        if (closeFirst) {
            EXPECT_EQ(0, CloseCaptureDevices());
        }
        ShutdownCaptureDevices();
        const int count = recorder.FrameCount();
        EXPECT_EQ(0, recorder.OutstandingReferences()) << closeFirst;
        // A second release of the same callback would take the count below zero, which the next
        // check would show.
        ShutdownCaptureDevices();
        EXPECT_EQ(0, recorder.OutstandingReferences()) << closeFirst;
        Sleep(300);
        EXPECT_EQ(count, recorder.FrameCount()) << closeFirst;
    }
}

namespace
{

// The platform's filter graph, aggregated, whose IMediaControl::Stop fails and leaves the
// graph running, as a graph whose filters do not stop. It counts what it is asked after that
// Stop. (The platform's graph cannot be made to fail a Stop.) Its storage outlives its
// references; the last one releases the platform's graph.
class StopRefusingGraph final : public IGraphBuilder, public IMediaControl
{
public:
    // Makes the platform's graph inside this one and hands this one out.
    HRESULT Create(IGraphBuilder** graph)
    {
        // This object is passed as the outer unknown, by the same pointer that QueryInterface
        // gives for IID_IUnknown. COM requires IID_IUnknown to be asked for when aggregating;
        // m_inner is then the graph's own unknown, whose count is separate from this object's.
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, static_cast<IGraphBuilder*>(this), CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, m_inner.Out());
        if (SUCCEEDED(hr)) {
            *graph = this;
            // Brings the count from 0 to 1, and that reference belongs to the caller. On failure
            // neither the count nor the output is touched.
            AddRef();
        }
        return hr;
    }

    LONG References() const { return m_references; }

    int failedStops = 0;
    // Calls other than Stop after a Stop failed.
    int callsAfterFailedStop = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        // The interfaces implemented here must be answered here. If IFilterGraph or IMediaControl
        // were passed on, the caller would talk to the platform's graph directly and Stop would
        // work.
        if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph) {
            *out = static_cast<IGraphBuilder*>(this);
        } else if (iid == IID_IMediaControl) {
            *out = static_cast<IMediaControl*>(this);
        } else {
            // An interface from the aggregated graph counts its references on this object, so
            // References covers it too. Calls made through it go straight to the platform's graph
            // and are not seen by callsAfterFailedStop.
            return m_inner->QueryInterface(iid, out);
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG count = InterlockedDecrement(&m_references);
        if (count == 0 && m_inner) {
            // The platform's graph may count on its outer object while it goes.
            InterlockedIncrement(&m_references);
            // With the count raised to 1, an AddRef and Release from the dying graph go to 2 and
            // back to 1. Without that they would reach 0 again and enter this branch a second
            // time.
            m_inner.Reset();
            InterlockedDecrement(&m_references);
        }
        return static_cast<ULONG>(count);
    }

    // IFilterGraph and IGraphBuilder
    STDMETHODIMP AddFilter(IBaseFilter* filter, LPCWSTR name) override { return Graph()->AddFilter(filter, name); }
    STDMETHODIMP RemoveFilter(IBaseFilter* filter) override { return Graph()->RemoveFilter(filter); }
    STDMETHODIMP EnumFilters(IEnumFilters** filters) override { return Graph()->EnumFilters(filters); }
    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** filter) override
    {
        return Graph()->FindFilterByName(name, filter);
    }
    STDMETHODIMP ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override
    {
        return Graph()->ConnectDirect(out, in, type);
    }
    STDMETHODIMP Reconnect(IPin* pin) override { return Graph()->Reconnect(pin); }
    STDMETHODIMP Disconnect(IPin* pin) override { return Graph()->Disconnect(pin); }
    STDMETHODIMP SetDefaultSyncSource() override { return Graph()->SetDefaultSyncSource(); }
    STDMETHODIMP Connect(IPin* out, IPin* in) override { return Graph()->Connect(out, in); }
    STDMETHODIMP Render(IPin* out) override { return Graph()->Render(out); }
    STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR playList) override { return Graph()->RenderFile(file, playList); }
    STDMETHODIMP AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override
    {
        return Graph()->AddSourceFilter(file, name, filter);
    }
    STDMETHODIMP SetLogFile(DWORD_PTR file) override { return Graph()->SetLogFile(file); }
    STDMETHODIMP Abort() override { return Graph()->Abort(); }
    STDMETHODIMP ShouldOperationContinue() override { return Graph()->ShouldOperationContinue(); }

    // IMediaControl
    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return Control()->GetTypeInfoCount(count); }
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return Control()->GetTypeInfo(index, locale, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return Control()->GetIDsOfNames(iid, names, count, locale, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argument) override
    {
        return Control()->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }
    STDMETHODIMP Run() override { return Control()->Run(); }
    STDMETHODIMP Pause() override { return Control()->Pause(); }
    // Does not reach the platform's graph, which therefore keeps streaming. It also does not go
    // through Control, so repeated stops raise failedStops but not callsAfterFailedStop.
    STDMETHODIMP Stop() override
    {
        ++failedStops;
        return E_FAIL;
    }
    STDMETHODIMP GetState(LONG timeout, OAFilterState* state) override { return Control()->GetState(timeout, state); }
    STDMETHODIMP RenderFile(BSTR file) override { return Control()->RenderFile(file); }
    STDMETHODIMP AddSourceFilter(BSTR file, IDispatch** filter) override
    {
        return Control()->AddSourceFilter(file, filter);
    }
    STDMETHODIMP get_FilterCollection(IDispatch** collection) override
    {
        return Control()->get_FilterCollection(collection);
    }
    STDMETHODIMP get_RegFilterCollection(IDispatch** collection) override
    {
        return Control()->get_RegFilterCollection(collection);
    }
    STDMETHODIMP StopWhenReady() override { return Control()->StopWhenReady(); }

private:
    // The forwarding methods all fetch their interface here, which puts the counting in one place.
    // The interface's reference lands on this object for the length of the call, so m_references
    // goes from 1 to 2 and back.
    template <class I>
    ComPtr<I> Inner()
    {
        if (failedStops > 0) ++callsAfterFailedStop;
        ComPtr<I> inner;
        m_inner.As(inner);
        return inner;
    }
    ComPtr<IGraphBuilder> Graph() { return Inner<IGraphBuilder>(); }
    ComPtr<IMediaControl> Control() { return Inner<IMediaControl>(); }

    volatile LONG m_references = 0;
    ComPtr<IUnknown> m_inner;
};

// The graphs of the test below: the first refuses to stop, the later ones are the platform's.
StopRefusingGraph* g_refusingGraph = nullptr;
// The factory is a plain function without a context argument, so the test passes its graph and
// reads the results through these globals.
int g_graphsMade = 0;
LONG g_refusingReferencesAtNextGraph = -1;

HRESULT MakeGraphThatRefusesToStopFirst(IGraphBuilder** graph)
{
    // The increment comes after the comparison: the first call sees 0 and gets the refusing graph,
    // later ones see 1 or more.
    if (g_graphsMade++ == 0) return g_refusingGraph->Create(graph);
    // Read before the new graph exists, which is the moment the old one must be gone. The initial
    // -1 means that no second graph was asked for.
    g_refusingReferencesAtNextGraph = g_refusingGraph->References();
    return CreatePlatformFilterGraph(graph);
}

} // namespace

// After a Stop that failed the old graph may still stream: its filters are neither stopped
// nor taken out one by one, the whole graph is released before the next camera's graph is
// made, and none of its frames reach the next camera's callback.
TEST(CapturePreview, AGraphThatFailsToStopIsReleasedWholeBeforeTheNextGraph)
{
    // Declared outside the block of the device, since the graph's storage must outlive every
    // reference the device holds to it.
    StopRefusingGraph refusing;
    g_refusingGraph = &refusing;
    // Set again here, so that the test also works when it is repeated in one process.
    g_graphsMade = 0;
    g_refusingReferencesAtNextGraph = -1;
    ComPtr<IDeviceInfo> firstCamera;
    ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(PrepareCamera(1, 1), TRUE, firstCamera.Out()));
    ComPtr<IDeviceInfo> secondCamera;
    ASSERT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(PrepareCamera(2, 0), TRUE, secondCamera.Out()));
    {
        // The test makes its own device because the constructor takes the graph factory.
        CCpatureDevice device(&MakeGraphThatRefusesToStopFirst);
        RecordingCamCallback* first = nullptr;
        ComPtr<IOrvelCamCallback> firstCallback = MakeCallback(&first);
        ASSERT_EQ(S_OK, device.OpenDevices(firstCamera.Get(), nullptr, firstCallback.Get()));
        ASSERT_TRUE(first->WaitForFrames(2));

        RecordingCamCallback* second = nullptr;
        ComPtr<IOrvelCamCallback> secondCallback = MakeCallback(&second);
        EXPECT_EQ(S_OK, device.OpenDevices(secondCamera.Get(), nullptr, secondCallback.Get()));
        const int firstCount = first->FrameCount();
        EXPECT_EQ(1, refusing.failedStops);
        EXPECT_EQ(0, refusing.callsAfterFailedStop);
        EXPECT_EQ(2, g_graphsMade);
        // 0 means that the device, the filters and all interfaces had let go of the first graph
        // before the second was made.
        EXPECT_EQ(0, g_refusingReferencesAtNextGraph);
        // Every frame of the second callback has the second camera's size.
        ExpectLiveFrames(second, 320, 240);
        EXPECT_EQ(firstCount, first->FrameCount());
        device.Shutdown();
    }
    EXPECT_EQ(0, refusing.References());
    // The filters of both graphs must be gone as well, including the renderer of the graph that
    // was never stopped.
    EXPECT_EQ(S_OK, RendererCanUnload());
}

// The renderer library unregistered: the Sample Grabber and a Null Renderer take its place.
class CapturePreviewFallback : public testing::TestWithParam<int>
{
protected:
    void SetUp() override { ASSERT_EQ(S_OK, testcamera::RegisterServer(kRendererDll, false)); }
    void TearDown() override
    {
        // Needed when an assertion ended the test early: the preview is closed before the
        // renderer's registration changes. After a complete run the camera is already closed, so
        // the result is not checked.
        CloseCaptureDevices();
        EXPECT_EQ(S_OK, testcamera::RegisterServer(kRendererDll, true));
    }
};

// The parameter is the number of the camera instance, and each one has to give the same 640 x 480
// frames as with the renderer.
TEST_P(CapturePreviewFallback, SampleGrabberAndNullRendererStillDeliverFrames)
{
    RecordingCamCallback* recorder = nullptr;
    ComPtr<IOrvelCamCallback> callback = MakeCallback(&recorder);
    ASSERT_EQ(0, OpenCaptureDevices(PrepareCamera(GetParam(), 1), 0, callback.Get()));
    ExpectLiveFrames(recorder, 640, 480);
    const std::vector<std::wstring> names = GraphFilterNames();
    EXPECT_TRUE(HasFilter(names, L"Sample Grabber"));
    EXPECT_TRUE(HasFilter(names, L"NULL Render"));
    // Confirms that the unregistration in SetUp took effect and that the frames came by the other
    // way.
    EXPECT_FALSE(HasFilter(names, L"Ov VideoRender"));
    ExpectNoFrameAfterClose(recorder);
}

// Instance 1 has a preview pin, instance 2 only a capture pin.
INSTANTIATE_TEST_SUITE_P(BothPinLayouts, CapturePreviewFallback, testing::Values(1, 2));
