/*
 * Prepares the process for engine tests, records what an engine posts to a window, and stands in
 * for a microphone. A global environment starts COM and Media Foundation and registers the cameras
 * before tests run, then undoes the registrations. The window procedure turns matching WM_COMMAND
 * messages into records; the reading methods first pump the calling thread's queue, so they belong
 * on the thread that made the window. The audio source and its stream answer through two event
 * queues, guided by a process-wide behaviour value. Interlocked counters let a test follow sources
 * and samples across threads.
 */
#include "EngineTestSupport.h"

#include "MessagePump.h"
#include "TestFiles.h"

#include "CameraTestSupport.h"

#include <camera/CaptureDevice.h>
#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <engines/PostedCopies.h>
#include <drawing/PostedTip.h>
#include <engines/QueuedEventGenerator.h>
#include <framework/SharedObject.h>
#include <shell/Localization.h>
#include <shell/Log.h>

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mferror.h>

#include <cstring>
#include <new>

namespace enginetest
{

namespace
{

constexpr const wchar_t* kWindowClass = L"VeltrixEngineTestWindow";

// COM and Media Foundation on the test thread, the English texts, and the registered test
// cameras (with the renderer and the MJPG codec) the live engine opens.
class EngineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Puts the test thread in a single-threaded apartment before the Media Foundation start
        // and the camera registration.
        CoInitialize(nullptr);
        MFStartup(MF_VERSION, MFSTARTUP_FULL);
        // 1033 is US English. Tests compare tip texts word for word, so the language must not
        // depend on the machine.
        ProcessLocalization().LoadLanguage(1033);
        // A fatal failure inside a helper leaves just that helper; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(cameratest::RegisterPreviewServers());
        for (const CameraEntry& entry : kCameras) {
            testcamera::CameraInstance instance;
            instance.key = entry.key;
            instance.friendlyName = entry.name;
            instance.devicePath = cameratest::DevicePathOf(entry.pathNumber);
            // The other entries keep the class that CameraInstance starts with.
            if (entry.missingClass) instance.clsid = kMissingClass;
            ASSERT_EQ(S_OK, testcamera::AddCameraInstance(instance));
        }
    }
    void TearDown() override
    {
        // Shared devices and enumerators are let go before the camera registrations behind them
        // are removed.
        ShutdownCaptureDevices();
        ShutdownDeviceEnumerator();
        ShutdownAudioEnumerator();
        SetAudioSourceFactory(nullptr);
        for (const CameraEntry& entry : kCameras) testcamera::RemoveCameraInstance(entry.key);
        // Other tests of the prefix expect no MJPG decompressor; the renderer stays registered.
        testcamera::RegisterMjpgCodec(false);
    }

private:
    // {9D4E55A1-2C7B-4B8E-A0F3-6E1D2C3B4A59}: a class no server provides.
    static constexpr GUID kMissingClass = {
        0x9D4E55A1, 0x2C7B, 0x4B8E, {0xA0, 0xF3, 0x6E, 0x1D, 0x2C, 0x3B, 0x4A, 0x59}};
    struct CameraEntry
    {
        GUID key;
        const wchar_t* name;
        int pathNumber;
        bool missingClass;
    };
    // SetUp and TearDown both walk this table, so a new row is registered and removed without
    // further code. Keys must differ, because removal goes by key alone.
    static constexpr CameraEntry kCameras[] = {
        {testcamera::kFirstInstance, L"Veltrix Test Camera", kZoomCameraPath, false},
        {testcamera::kSecondInstance, L"Veltrix Test Camera (plain)", kPlainCameraPath, false},
        {{0x71C2A8D4, 0x5E36, 0x4F0B, {0x9A, 0x1D, 0x3C, 0x8B, 0x2E, 0x47, 0x6F, 0x05}},
         L"Veltrix Missing Camera",
         kMissingCameraPath,
         true},
    };
};

// Runs during static initialisation, so the environment is known before the tests start. Google
// Test takes ownership of the object; it must not be deleted here.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new EngineEnvironment);

volatile LONG g_liveSources = 0;
// Never set back to 0, like the sample count, so a test compares with the value it read at its
// start.
volatile LONG g_shutdowns = 0;
volatile LONG g_samples = 0;
// A LONG rather than the enum, so that the Interlocked functions can share it between the test's
// thread and the thread asking for samples.
volatile LONG g_behaviour = static_cast<LONG>(TestAudioBehaviour::kDeliver);

} // namespace

// Finds the camera by device path, since its index depends on which other devices are present. An
// absent camera fails the expectation and its negative index is returned. A device that cannot be
// fetched or has no formats keeps its settings, and its index is still returned.
int PrepareCamera(int pathNumber, int formatIndex)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int index = cameratest::FindDevice(enumerator, cameratest::DevicePathOf(pathNumber));
    EXPECT_GE(index, 0);
    ComPtr<IDeviceInfo> device;
    if (index >= 0 && SUCCEEDED(enumerator->GetDevice(index, TRUE, device.Out())) && device->GetFormatCount() > 0) {
        EXPECT_EQ(S_OK, device->SetCurrentFormatIndex(formatIndex));
    }
    return index;
}

NotificationWindow::NotificationWindow(int width, int height)
{
    // Registered once per process, however many windows are made: a second registration of the
    // same class name would fail.
    static const ATOM registered = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &NotificationWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassW(&windowClass);
    }();
    static_cast<void>(registered);
    // A pop-up without border or caption has a client area equal to its window size, so 640 x 360
    // is what the engine gets to draw on.
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"engine", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during creation arrive before this pointer is set and go to DefWindowProcW.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotificationWindow::~NotificationWindow()
{
    // Cleared first, so that the messages DestroyWindow sends no longer reach this object.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

// The low word of wParam is the command id and the high word the notification code: id 144 with
// code 3 arrives as 0x00030090. Other messages get default handling.
LRESULT CALLBACK NotificationWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<NotificationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND && LOWORD(wParam) == kEngineNotificationCommand) {
        Notification received = {HIWORD(wParam), lParam, {}};
        // For these codes lParam is the address of the posted copy. The record's value keeps that
        // number after the copy is freed, so tests must read the tip and not follow the value.
        if (CarriesPostedCopy(received.code)) {
            // The receiver owns the posted copy: taken here, freed on return.
            if (const std::unique_ptr<TipInfo> tip = TakePostedTip(lParam)) received.tip = *tip;
        }
        self->m_received.push_back(received);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns a copy, which stays valid while later pumping adds to m_received.
std::vector<Notification> NotificationWindow::Received()
{
    testsupport::PumpMessages();
    return m_received;
}

std::vector<Notification> NotificationWindow::Received(UINT16 code)
{
    std::vector<Notification> selected;
    for (const Notification& notification : Received()) {
        if (notification.code == code) selected.push_back(notification);
    }
    return selected;
}

// Pumping first matters: a notification already posted would otherwise turn up after the clear and
// be taken for a new one.
void NotificationWindow::Clear()
{
    testsupport::PumpMessages();
    m_received.clear();
}

// Searches everything since the last Clear, so an older match satisfies it too. Call Clear before
// the action whose notification is awaited.
bool NotificationWindow::WaitFor(UINT16 code, LPARAM value, DWORD milliseconds)
{
    return testsupport::PumpUntil(
        [&] {
            for (const Notification& notification : m_received) {
                if (notification.code == code && (value == -1 || notification.value == value)) return true;
            }
            return false;
        },
        milliseconds);
}

namespace
{

// Stream and source hold references to one another. Shutdown breaks that cycle; until then both
// stay alive, and the source stays in the live count.
class TestAudioStream : public QueuedEventGenerator<IMFMediaStream>
{
public:
    using InterfaceList = Interfaces<IMFMediaStream, IMFMediaEventGenerator>;

    TestAudioStream(IMFMediaSource* source, IMFStreamDescriptor* descriptor, IMFMediaEventQueue* events,
                    DWORD bytesPer10ms) noexcept
        : QueuedEventGenerator(events), m_source(source), m_descriptor(descriptor), m_bytes(bytesPer10ms)
    {}

    STDMETHODIMP GetMediaSource(IMFMediaSource** source) override
    {
        if (!source) return E_POINTER;
        ScopedLock hold(m_lock);
        if (!m_source) return MF_E_SHUTDOWN;
        return m_source.CopyTo(source);
    }
    STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** descriptor) override
    {
        if (!descriptor) return E_POINTER;
        return m_descriptor.CopyTo(descriptor);
    }
    // Works on the caller's thread and gives its answer as an event. The lock covers just the
    // shutdown check, so Shutdown need not wait for the sleep; if it comes in between, the closed
    // queue refuses the event and that failure is returned.
    STDMETHODIMP RequestSample(IUnknown* token) override
    {
        {
            ScopedLock hold(m_lock);
            if (!m_source) return MF_E_SHUTDOWN;
        }
        // Exchanging 0 for 0 changes nothing, which makes this an atomic read.
        switch (static_cast<TestAudioBehaviour>(InterlockedCompareExchange(&g_behaviour, 0, 0))) {
        case TestAudioBehaviour::kDeliver: break;
        case TestAudioBehaviour::kEndOfStream:
            return m_events->QueueEventParamVar(MEEndOfStream, GUID_NULL, S_OK, nullptr);
        case TestAudioBehaviour::kError:
            // The failure travels as the event's status while the call itself succeeds, so the
            // requester meets it asynchronously.
            return m_events->QueueEventParamVar(MEError, GUID_NULL, MF_E_HW_MFT_FAILED_START_STREAMING, nullptr);
        case TestAudioBehaviour::kSilence: return S_OK;
        }
        // 10 ms of silence, delivered a little later, as a microphone would.
        Sleep(2);
        ComPtr<IMFMediaBuffer> buffer;
        HRESULT hr = MFCreateMemoryBuffer(m_bytes, buffer.Out());
        BYTE* bytes = nullptr;
        if (SUCCEEDED(hr)) hr = buffer->Lock(&bytes, nullptr, nullptr);
        if (SUCCEEDED(hr)) {
            std::memset(bytes, 0, m_bytes);
            buffer->Unlock();
            // A new memory buffer has a current length of 0; without this the sample would count
            // as empty.
            hr = buffer->SetCurrentLength(m_bytes);
        }
        ComPtr<IMFSample> sample;
        if (SUCCEEDED(hr)) hr = MFCreateSample(sample.Out());
        if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
        if (SUCCEEDED(hr)) hr = sample->SetSampleTime(m_time);
        // Times are in units of 100 ns, so 100000 is 10 ms and the third sample starts at 200000.
        if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(100000);
        // The requester matches a sample to its request by this token, which may be null.
        if (SUCCEEDED(hr) && token) hr = sample->SetUnknown(MFSampleExtension_Token, token);
        if (SUCCEEDED(hr)) hr = m_events->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, sample.Get());
        // The clock advances only for a queued sample, so a failed request leaves no gap.
        if (SUCCEEDED(hr)) {
            m_time += 100000;
            InterlockedIncrement(&g_samples);
        }
        return hr;
    }

    void Shutdown()
    {
        m_events->Shutdown();
        ScopedLock hold(m_lock);
        m_source.Reset();
    }

private:
    CriticalSection m_lock;
    ComPtr<IMFMediaSource> m_source;
    ComPtr<IMFStreamDescriptor> m_descriptor;
    const DWORD m_bytes;
    // Start of the next sample. Start and Stop leave it alone, so times run on over a restart.
    LONGLONG m_time = 0;
};

class TestAudioSource : public QueuedEventGenerator<IMFMediaSource>
{
public:
    using InterfaceList = Interfaces<IMFMediaSource, IMFMediaEventGenerator>;

    // Build runs after the ComPtr holds the source, because the stream made there takes a
    // reference to it. It also reports failures the constructor cannot.
    static HRESULT Create(bool floatSamples, IMFMediaSource** out)
    {
        ComPtr<IMFMediaEventQueue> events;
        HRESULT hr = MFCreateEventQueue(events.Out());
        ComPtr<IMFMediaSource> source;
        if (SUCCEEDED(hr)) hr = SharedObject<TestAudioSource>::Create(source.Out(), events.Get());
        if (SUCCEEDED(hr)) hr = static_cast<TestAudioSource*>(source.Get())->Build(floatSamples);
        if (SUCCEEDED(hr)) hr = source.CopyTo(out);
        return hr;
    }

    explicit TestAudioSource(IMFMediaEventQueue* events) noexcept : QueuedEventGenerator(events)
    {
        InterlockedIncrement(&g_liveSources);
    }
    ~TestAudioSource() { InterlockedDecrement(&g_liveSources); }

    STDMETHODIMP GetCharacteristics(DWORD* characteristics) override
    {
        if (!characteristics) return E_POINTER;
        *characteristics = MFMEDIASOURCE_IS_LIVE;
        return S_OK;
    }
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** descriptor) override
    {
        if (!descriptor) return E_POINTER;
        // A clone lets the caller select or deselect streams without changing the source's own
        // descriptor.
        return m_descriptor->Clone(descriptor);
    }
    STDMETHODIMP Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT*) override
    {
        ScopedLock hold(m_lock);
        if (!m_stream) return MF_E_SHUTDOWN;
        PROPVARIANT time = {};
        time.vt = VT_I8;
        time.hVal.QuadPart = 0;
        // The first start announces the stream as new, later ones as updated. This comes before
        // the started events, so the consumer has the stream before it asks for samples.
        HRESULT hr = m_events->QueueEventParamUnk(m_started ? MEUpdatedStream : MENewStream, GUID_NULL, S_OK,
                                                  static_cast<IMFMediaStream*>(m_stream.Get()));
        if (SUCCEEDED(hr)) hr = m_stream->QueueEvent(MEStreamStarted, GUID_NULL, S_OK, &time);
        if (SUCCEEDED(hr)) hr = m_events->QueueEventParamVar(MESourceStarted, GUID_NULL, S_OK, &time);
        m_started = true;
        return hr;
    }
    STDMETHODIMP Stop() override
    {
        ScopedLock hold(m_lock);
        if (!m_stream) return MF_E_SHUTDOWN;
        HRESULT hr = m_stream->QueueEvent(MEStreamStopped, GUID_NULL, S_OK, nullptr);
        if (SUCCEEDED(hr)) hr = m_events->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
        return hr;
    }
    STDMETHODIMP Pause() override { return MF_E_INVALID_STATE_TRANSITION; }
    // Moving the stream out under the lock lets one caller through; a second gets MF_E_SHUTDOWN
    // and is not counted. The stream is then closed without holding the source's lock.
    STDMETHODIMP Shutdown() override
    {
        ComPtr<TestAudioStream> stream;
        {
            ScopedLock hold(m_lock);
            if (!m_stream) return MF_E_SHUTDOWN;
            stream = std::move(m_stream);
        }
        InterlockedIncrement(&g_shutdowns);
        m_events->Shutdown();
        stream->Shutdown();
        return S_OK;
    }

private:
    HRESULT Build(bool floatSamples)
    {
        const UINT32 bits = floatSamples ? 32 : 16;
        // Bytes per frame of two channels: 2 * 16 / 8 = 4 for PCM, 2 * 32 / 8 = 8 for float.
        const UINT32 block = 2 * bits / 8;
        ComPtr<IMFMediaType> type;
        HRESULT hr = MFCreateMediaType(type.Out());
        if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, floatSamples ? MFAudioFormat_Float : MFAudioFormat_PCM);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 44100);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, bits);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, block);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 44100 * block);
        if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
        ComPtr<IMFStreamDescriptor> stream;
        IMFMediaType* types[] = {type.Get()};
        if (SUCCEEDED(hr)) hr = MFCreateStreamDescriptor(0, 1, types, stream.Out());
        ComPtr<IMFMediaTypeHandler> handler;
        if (SUCCEEDED(hr)) hr = stream->GetMediaTypeHandler(handler.Out());
        if (SUCCEEDED(hr)) hr = handler->SetCurrentMediaType(type.Get());
        IMFStreamDescriptor* streams[] = {stream.Get()};
        if (SUCCEEDED(hr)) hr = MFCreatePresentationDescriptor(1, streams, m_descriptor.Out());
        // Streams in a new presentation descriptor start out deselected.
        if (SUCCEEDED(hr)) hr = m_descriptor->SelectStream(0);
        ComPtr<IMFMediaEventQueue> streamEvents;
        if (SUCCEEDED(hr)) hr = MFCreateEventQueue(streamEvents.Out());
        ComPtr<IMFMediaStream> made;
        if (SUCCEEDED(hr)) {
            // 10 ms is 441 frames: 1764 bytes for PCM, 3528 for float.
            hr = SharedObject<TestAudioStream>::Create(made.Out(), this, stream.Get(), streamEvents.Get(),
                                                       44100 / 100 * block);
        }
        if (SUCCEEDED(hr)) m_stream = static_cast<TestAudioStream*>(made.Get());
        return hr;
    }

    CriticalSection m_lock;
    ComPtr<IMFPresentationDescriptor> m_descriptor;
    ComPtr<TestAudioStream> m_stream; // null after Shutdown
    bool m_started = false;
};

} // namespace

LONG LiveTestAudioSources()
{
    return InterlockedCompareExchange(&g_liveSources, 0, 0);
}

LONG TestAudioSourceShutdowns()
{
    return InterlockedCompareExchange(&g_shutdowns, 0, 0);
}

LONG TestAudioSamplesDelivered()
{
    return InterlockedCompareExchange(&g_samples, 0, 0);
}

// The endpoint id is ignored, and the result is null on failure.
HRESULT CreateTestAudioSource(const std::wstring&, IMFMediaSource** source)
{
    if (!source) return E_POINTER;
    *source = nullptr;
    return TestAudioSource::Create(false, source);
}

HRESULT CreateTestFloatAudioSource(const std::wstring&, IMFMediaSource** source)
{
    if (!source) return E_POINTER;
    *source = nullptr;
    return TestAudioSource::Create(true, source);
}

void SetTestAudioBehaviour(TestAudioBehaviour behaviour)
{
    // Applies from the next request; one already past the switch finishes the old way.
    InterlockedExchange(&g_behaviour, static_cast<LONG>(behaviour));
}

AssessmentEnvironment QuietAssessment()
{
    // Fixed answers keep an engine's assessment independent of the machine. The last callable has
    // the shape of a class factory and clears its output before failing.
    return {[] { return std::wstring(L"C:\\no-such-folder"); }, [](const wchar_t*) { return 1; },
            [](REFCLSID, REFIID, void** object) {
                *object = nullptr;
                return REGDB_E_CLASSNOTREG;
            }};
}

std::string ReadLog()
{
    return testsupport::ReadBytes(GetTemporaryFilePath(L"QuenvarSoftLog.txt"));
}

std::string LogSince(size_t size)
{
    const std::string text = ReadLog();
    // With a size of 100 and a log of 130 bytes this gives the last 30. A log that has not grown
    // gives an empty string, where substr alone would throw for a size past the end.
    return text.size() > size ? text.substr(size) : std::string();
}

} // namespace enginetest
