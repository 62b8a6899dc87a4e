// The engine base: its create function, its reference counting with the reader callbacks,
// the notifications it posts, the base behaviour of the camera operations and the
// reader-callback adapter (the forwarders to the surface are in ForwarderTests.cpp).

#include "EngineTestSupport.h"

#include <engines/DShowPreview.h>
#include <engines/Preview.h>

#include <framework/ComPtr.h>
#include <framework/ProcessObject.h>

#include <gtest/gtest.h>

#include <mferror.h>

#include <string>
#include <vector>

using enginetest::NotificationWindow;
using enginetest::QuietAssessment;

namespace
{

// CreateInstance hands its caller one reference, and Attach takes that one over without adding
// another. A failed creation is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value; the test then goes on with whatever pointer was set.
ComPtr<CPreview> MakeEngine(HWND video, HWND owner)
{
    CPreview* engine = nullptr;
    EXPECT_EQ(S_OK, CPreview::CreateInstance(video, owner, &engine));
    ComPtr<CPreview> held;
    held.Attach(engine);
    return held;
}

// Records what a reader callback hands on.
class RecordingReaderOwner : public IReaderCallBack
{
public:
    using InterfaceList = Interfaces<IReaderCallBack>;

    HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD, LONGLONG timestamp, IMFSample*,
                                           void* context) override
    {
        ++samples;
        lastStatus = status;
        lastStream = streamIndex;
        lastTime = timestamp;
        lastContext = context;
        // E_ABORT differs from the S_OK the adapter gives once its owner is released, so a test
        // can tell a forwarded answer from the adapter's own.
        return E_ABORT;
    }
    HRESULT STDMETHODCALLTYPE OnFlush(DWORD, void* context) override
    {
        ++flushes;
        lastContext = context;
        return E_ABORT;
    }
    HRESULT STDMETHODCALLTYPE OnEvent(DWORD, IMFMediaEvent*, void* context) override
    {
        ++events;
        lastContext = context;
        return E_ABORT;
    }

    int samples = 0;
    int flushes = 0;
    int events = 0;
    HRESULT lastStatus = S_OK;
    DWORD lastStream = 0;
    LONGLONG lastTime = 0;
    void* lastContext = nullptr;
};

} // namespace

TEST(EngineBase, CreateFunctionsRefuseANullOutPointer)
{
    EXPECT_EQ(E_POINTER, CPreview::CreateInstance(nullptr, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, DShowPreview::CreateInstance(nullptr, nullptr, QuietAssessment(), nullptr));
}

// The caller holds one reference and each reader callback one more, until the callbacks are
// released; then the caller's last release destroys the engine, which reports a stopped
// recording on its way out.
TEST(EngineBase, TheReaderCallbacksHoldTheEngineUntilTheyAreReleased)
{
    NotificationWindow window;
    CPreview* engine = nullptr;
    ASSERT_EQ(S_OK, CPreview::CreateInstance(window.Handle(), window.Handle(), &engine));
    // One reference of the caller, two of the reader callbacks and this one make four. After the
    // callbacks go, the same step gives 1 + 1 = 2.
    EXPECT_EQ(4u, engine->AddRef());
    EXPECT_EQ(3u, engine->Release());
    EXPECT_EQ(0, engine->ReleaseReaderCallbacks());
    EXPECT_EQ(2u, engine->AddRef());
    EXPECT_EQ(1u, engine->Release());
    // Emptied just before the last release, so the one notification counted below must come from
    // the destruction.
    window.Clear();
    EXPECT_EQ(0u, engine->Release());
    const std::vector<enginetest::Notification> stopped = window.Received(kRecordingStoppedNotification);
    ASSERT_EQ(1u, stopped.size());
    EXPECT_EQ(1, stopped[0].value);
}

TEST(EngineBase, InterfacesOfTheBaseAndTheLiveEngine)
{
    // Declared before the engine so that it is destroyed after it: the engine still posts a
    // notification as it is destroyed.
    NotificationWindow window;
    ComPtr<CPreview> engine = MakeEngine(window.Handle(), window.Handle());
    ComPtr<IReaderCallBack> reader;
    EXPECT_EQ(S_OK, engine.As(reader));
    ComPtr<IUnknown> identity;
    EXPECT_EQ(S_OK, engine.As(identity));
    ComPtr<IOrvelCamCallback> camera;
    EXPECT_EQ(E_NOINTERFACE, engine.As(camera));
    // The callbacks' two references would otherwise keep the engine alive after its ComPtr lets
    // go. Each test here that makes an engine calls this before it ends.
    engine->ReleaseReaderCallbacks();

    DShowPreview* live = nullptr;
    ASSERT_EQ(S_OK, DShowPreview::CreateInstance(window.Handle(), window.Handle(), QuietAssessment(), &live));
    ComPtr<DShowPreview> held;
    held.Attach(live);
    EXPECT_EQ(S_OK, held.As(camera));
    EXPECT_EQ(S_OK, camera.As(reader));
    EXPECT_EQ(E_POINTER, live->OnAudioFormat(nullptr));
    // Two channels of 16 bits make a block of 2 * 16 / 8 = 4 bytes, and 44100 blocks a second make
    // 176400 bytes a second.
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(S_OK, live->OnAudioFormat(&format));
    live->ReleaseReaderCallbacks();
}

TEST(EngineBase, NotifyOwnerPostsToTheOwnerOnlyWhenThereIsOne)
{
    NotificationWindow window;
    {
        // The inner block ends the engine's life before the window is read, so anything its
        // destruction posted would be found as well.
        ComPtr<CPreview> engine = MakeEngine(window.Handle(), nullptr);
        window.Clear();
        EXPECT_EQ(0, engine->NotifyOwner(kCameraStateNotification, 1));
        EXPECT_EQ(0, engine->CloseCamera());
        engine->ReleaseReaderCallbacks();
    }
    for (const enginetest::Notification& notification : window.Received()) {
        EXPECT_NE(kCameraStateNotification, notification.code);
        EXPECT_NE(kRecordingStoppedNotification, notification.code);
    }

    ComPtr<CPreview> engine = MakeEngine(window.Handle(), window.Handle());
    window.Clear();
    EXPECT_EQ(0, engine->NotifyOwner(kCameraStateNotification, 7));
    const std::vector<enginetest::Notification> received = window.Received(kCameraStateNotification);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(7, received[0].value);
    engine->ReleaseReaderCallbacks();
}

// The base engine has no camera: its camera operations change nothing, and its close stops
// video, clears the camera zoom and reports a stopped recording.
TEST(EngineBase, CameraOperationsOfTheBaseEngine)
{
    NotificationWindow window;
    ComPtr<CPreview> engine = MakeEngine(window.Handle(), window.Handle());
    EXPECT_EQ(S_OK, engine->SetBrightness(700));
    EXPECT_EQ(S_OK, engine->SetAutoFocus(true));
    UINT32 data = 5;
    // The request succeeds without a camera and leaves the caller's value at 5, so S_OK here does
    // not mean that data was read.
    EXPECT_EQ(S_OK, engine->ExtensionUnitControl(kZoomExtensionUnit, 19, 2, &data, sizeof(data), true));
    EXPECT_EQ(5u, data);
    // Even a failed status and null pointers are answered S_OK by the base engine's reader
    // callbacks.
    EXPECT_EQ(S_OK, engine->OnReadSample(E_FAIL, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(S_OK, engine->OnFlush(0, nullptr));
    EXPECT_EQ(S_OK, engine->OnEvent(0, nullptr, nullptr));

    enginetest::GiveTestZoomModels(*engine);
    // The zoom has to be detected first; otherwise the check after the close would hold even if
    // the close cleared nothing.
    EXPECT_TRUE(engine->DetectCameraZoom(L"\\\\?\\usb#vid_1d6b&pid_0101&mi_00#x"));
    window.Clear();
    EXPECT_EQ(S_OK, engine->CloseCamera());
    EXPECT_FALSE(engine->UsesCameraZoom());
    const std::vector<enginetest::Notification> stopped = window.Received(kRecordingStoppedNotification);
    ASSERT_EQ(1u, stopped.size());
    EXPECT_EQ(1, stopped[0].value);
    engine->ReleaseReaderCallbacks();
}

TEST(EngineBase, ResetToolMarksTheEngineActive)
{
    NotificationWindow window;
    ComPtr<CPreview> engine = MakeEngine(window.Handle(), window.Handle());
    EXPECT_TRUE(engine->IsActive());
    // The first argument decides the active state. The engine starts active, so it is switched off
    // first to let the later call with true show a change.
    engine->ResetTool(false, nullptr, false);
    EXPECT_FALSE(engine->IsActive());
    engine->ResetTool(true, nullptr, false);
    EXPECT_TRUE(engine->IsActive());
    EXPECT_EQ(S_OK, engine->Render());
    EXPECT_EQ(S_OK, engine->SetFrameSize(1280, 720));
    engine->ReleaseReaderCallbacks();
}

TEST(SourceReaderCallback, ForwardsWithItsContextUntilItsOwnerIsReleased)
{
    EXPECT_EQ(E_POINTER, SourceReaderCallback::Create(nullptr, nullptr, nullptr));
    ProcessObject<RecordingReaderOwner> owner;
    INT32 context = 1;
    IMFSourceReaderCallback* created = nullptr;
    ASSERT_EQ(S_OK, SourceReaderCallback::Create(&owner, &context, &created));
    ComPtr<IMFSourceReaderCallback> callback;
    callback.Attach(created);
    // The adapter holds one counted reference to its owner, which ReleaseOwner gives back: the
    // count goes from 1 to 0 below.
    EXPECT_EQ(1, owner.OutstandingReferences());
    ComPtr<IUnknown> identity;
    EXPECT_EQ(S_OK, callback.As(identity));
    identity.Reset();

    EXPECT_EQ(E_ABORT, callback->OnReadSample(MF_E_UNSUPPORTED_SERVICE, 3, 0, 1234, nullptr));
    EXPECT_EQ(1, owner.samples);
    EXPECT_EQ(MF_E_UNSUPPORTED_SERVICE, owner.lastStatus);
    EXPECT_EQ(3u, owner.lastStream);
    EXPECT_EQ(1234, owner.lastTime);
    EXPECT_EQ(&context, owner.lastContext);
    // A flush is always answered S_OK.
    EXPECT_EQ(S_OK, callback->OnFlush(0));
    // The owner answered E_ABORT, so the count is what shows that the flush reached it.
    EXPECT_EQ(1, owner.flushes);
    EXPECT_EQ(E_ABORT, callback->OnEvent(0, nullptr));
    EXPECT_EQ(1, owner.events);

    // ReleaseOwner belongs to the adapter class and not to the platform interface, hence the cast.
    // The adapter itself stays alive through callback, so it can still be called.
    static_cast<SourceReaderCallback*>(callback.Get())->ReleaseOwner();
    EXPECT_EQ(0, owner.OutstandingReferences());
    // Without an owner the adapter answers S_OK itself and the owner's sample count stays at 1.
    EXPECT_EQ(S_OK, callback->OnReadSample(S_OK, 0, 0, 0, nullptr));
    EXPECT_EQ(S_OK, callback->OnFlush(0));
    EXPECT_EQ(S_OK, callback->OnEvent(0, nullptr));
    EXPECT_EQ(1, owner.samples);
}
