// Device enumeration against the registered test camera: formats, rates, bounds, and the
// device changes told to listeners when camera instances come and go.

#include "CameraTestSupport.h"
#include "TestHandles.h"
#include "TestRegistry.h"

#include <camera/DeviceEnumerator.h>

#include <framework/ComPtr.h>
#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>
#include <filterbase/MediaType.h>

#include <gtest/gtest.h>

#include <dvdmedia.h>
#include <ks.h>
#include <ksmedia.h>

#include <string>
#include <vector>

using namespace cameratest;

namespace
{

// Registers the test camera's server and its first instance before the enumerator first
// looks, and removes the instances afterwards.
class TestCameraEnvironment : public testing::Environment
{
public:
    // A fatal failure in a global SetUp makes googletest skip the tests but still run TearDown, so
    // nothing runs against a half-registered camera. COM comes first because enumerating on a
    // thread without it fails, as BroadcastWithoutCom below relies on.
    void SetUp() override
    {
        CoInitialize(nullptr);
        // This has to come before the first instance is added: RemoveLeftovers takes this
        // executable's own camera for a leftover too and would remove it again.
        testcamera::RemoveLeftovers();
        ASSERT_EQ(S_OK, testcamera::RegisterServer(testcamera::kTestCameraDll, true));
        testcamera::CameraInstance first;
        first.key = testcamera::kFirstInstance;
        first.friendlyName = L"Veltrix Test Camera";
        first.devicePath = DevicePathOf(1);
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(first));
    }
    void TearDown() override
    {
        // The enumerator gives back its devices and listeners first, while the instances they came
        // from are still registered.
        ShutdownDeviceEnumerator();
        testcamera::RemoveCameraInstance(testcamera::kFirstInstance);
        // Tests remove the second camera themselves, but one that stops at a failed ASSERT leaves
        // it registered; this catches that case.
        testcamera::RemoveCameraInstance(testcamera::kSecondInstance);
    }
};

// Runs during static initialisation, before the tests start. googletest owns the environment from
// here on and deletes it, so nothing here may.
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new TestCameraEnvironment);

// One call of OnDeviceChanged. Holding the device lets a test compare the objects of two reports
// after the enumerator has taken the camera off its list.
struct Change
{
    int index;
    int change;
    std::wstring path; // read during the call
    ComPtr<IDeviceInfo> device;
};

class RecordingListener : public IDeviceChangeListener
{
public:
    using InterfaceList = Interfaces<IDeviceChangeListener>;

    HRESULT STDMETHODCALLTYPE OnDeviceChanged(int index, int change, IDeviceInfo* device) override
    {
        // The device may be null: a broadcast that finds nothing changed is recorded with index 0,
        // kDeviceNothingFound, an empty path and no device.
        changes.push_back({index, change, device ? device->GetDevicePath() : std::wstring(), device});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceEvent(int, int, int) override { return S_OK; }

    std::vector<Change> changes;
};

// Uses EXPECT because ASSERT needs a function returning void. A refused index therefore marks the
// test failed and still returns, with a pointer that may be empty, so a caller unsure of its index
// has to test it.
ComPtr<IDeviceInfo> DeviceAt(int index)
{
    ComPtr<IDeviceInfo> device;
    EXPECT_EQ(S_OK, GetDeviceEnumerator()->GetDevice(index, TRUE, device.Out()));
    return device;
}

// Looks the camera up by path and not at index 0, since a camera that was unplugged comes back at
// the end of the list. Gives an empty pointer, with the failure recorded, when it is not listed.
ComPtr<IDeviceInfo> FirstCamera()
{
    const int index = FindDevice(GetDeviceEnumerator(), DevicePathOf(1));
    EXPECT_GE(index, 0);
    return index >= 0 ? DeviceAt(index) : nullptr;
}

// bmiHeader lies at a different offset in the two structures, so the format type decides the cast.
// Any type other than FORMAT_VideoInfo2 is read as a VIDEOINFOHEADER: pass video types with a
// format block. The reference points into that block and ends with DeleteMediaType.
const BITMAPINFOHEADER& HeaderOf(const AM_MEDIA_TYPE& type)
{
    if (type.formattype == FORMAT_VideoInfo2)
        return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
}

// Hands the enumerator a made-up device message directly, on the calling thread, so tests can look
// at the listeners as soon as it returns. The path in it is the same whichever camera comes or
// goes: the enumerator has to find out what changed by looking at the registered cameras again.
HRESULT Broadcast(WPARAM event, const GUID& category)
{
    DeviceBroadcast broadcast = MakeBroadcast(category, L"\\\\?\\usb#vid_1d6b");
    return GetDeviceEnumerator()->OnDeviceChange(event, reinterpret_cast<DEV_BROADCAST_HDR*>(&broadcast));
}

// Only describes the camera. It reaches the enumerator's list after AddCameraInstance and a video
// Broadcast. With 0 it offers the same three MJPG sizes as the first camera; with 1 it offers no
// format at all.
testcamera::CameraInstance SecondInstance(DWORD smallSizesOnly)
{
    testcamera::CameraInstance second;
    second.key = testcamera::kSecondInstance;
    second.friendlyName = L"Veltrix Test Camera 2";
    second.devicePath = DevicePathOf(2);
    second.smallSizesOnly = smallSizesOnly;
    return second;
}

} // namespace

TEST(DeviceEnumerator, ListsTheTestCameraWithItsNameAndUpperCasedPath)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    // The count is exact, so the test camera has to be the one video device on the machine; the
    // indexes used in later tests rest on this as well.
    ASSERT_EQ(1, enumerator->GetDeviceCount(TRUE));
    EXPECT_EQ(0, enumerator->GetDeviceCount(FALSE));
    ComPtr<IDeviceInfo> camera = DeviceAt(0);
    ASSERT_TRUE(camera);
    EXPECT_EQ(L"Veltrix Test Camera", camera->GetFriendlyName());
    std::wstring upper = DevicePathOf(1);
    // Upper-cases the buffer in place. The enumerator reports paths in upper case and == on
    // wstring minds case, so the expected path needs the same treatment.
    CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    EXPECT_EQ(upper, camera->GetDevicePath());
    EXPECT_EQ(0, camera->GetWaveInId());
    ComPtr<IMoniker> moniker;
    EXPECT_EQ(S_OK, camera->GetMoniker(moniker.Out()));
    EXPECT_TRUE(moniker);
}

TEST(DeviceEnumerator, GetDeviceRefusesIndexesOutsideTheListAndTheAudioList)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int count = enumerator->GetDeviceCount(TRUE);
    // The index equal to count is the first one past the end; with one camera the loop tries -1, 1
    // and 6.
    for (int index : {-1, count, count + 5}) {
        // Starts as a non-null value that is no real object, so finding null afterwards proves
        // that GetDevice cleared it on refusal. It must not be dereferenced or released.
        IDeviceInfo* device = reinterpret_cast<IDeviceInfo*>(1);
        EXPECT_EQ(E_INVALIDARG, enumerator->GetDevice(index, TRUE, &device)) << index;
        EXPECT_EQ(nullptr, device);
    }
    IDeviceInfo* audio = reinterpret_cast<IDeviceInfo*>(1);
    EXPECT_EQ(E_INVALIDARG, enumerator->GetDevice(0, FALSE, &audio));
    EXPECT_EQ(nullptr, audio);
}

TEST(DeviceEnumerator, OffersEachMjpgSizeOnceSortedWithTheLargestCurrent)
{
    ComPtr<IDeviceInfo> camera = FirstCamera();
    ASSERT_TRUE(camera);
    // The YUY2 entry and the VIDEOINFOHEADER2 repeat of each size are left out.
    const std::vector<std::wstring> expected = {L"MJPG,320 x 240", L"MJPG,640 x 480", L"MJPG,1920 x 1080"};
    // Has to be an ASSERT: the loop indexes `expected` and asks for formats 0 to 2.
    ASSERT_EQ(3, camera->GetFormatCount());
    for (int i = 0; i < 3; ++i) {
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, camera->GetFormat(i, format.Out()));
        EXPECT_EQ(expected[static_cast<size_t>(i)], format->GetDescription());
        AM_MEDIA_TYPE* type = nullptr;
        ASSERT_EQ(S_OK, format->GetMediaType(&type));
        EXPECT_EQ(MEDIASUBTYPE_MJPG, type->subtype);
        EXPECT_EQ(FORMAT_VideoInfo, type->formattype);
        // Each media type handed out belongs to the caller, format block included, so it is freed
        // on every pass.
        filterbase::DeleteMediaType(type);
    }
    // The sizes rise through the list, so the largest, 1920 x 1080, is the last of indexes 0 to 2.
    EXPECT_EQ(2, camera->GetCurrentFormatIndex());
    AM_MEDIA_TYPE* current = camera->GetCurrentMediaType();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(1920, HeaderOf(*current).biWidth);
    EXPECT_EQ(1080, HeaderOf(*current).biHeight);
    filterbase::DeleteMediaType(current);

    ComPtr<IFormatInfo> none;
    EXPECT_EQ(E_INVALIDARG, camera->GetFormat(-1, none.Out()));
    EXPECT_EQ(E_INVALIDARG, camera->GetFormat(3, none.Out()));
}

TEST(DeviceEnumerator, CurrentFormatIndexStaysInsideTheList)
{
    ComPtr<IDeviceInfo> camera = FirstCamera();
    ASSERT_TRUE(camera);
    EXPECT_EQ(E_INVALIDARG, camera->SetCurrentFormatIndex(3));
    EXPECT_EQ(E_INVALIDARG, camera->SetCurrentFormatIndex(-1));
    // Neither refused index may have moved the choice, which is still the largest format.
    EXPECT_EQ(2, camera->GetCurrentFormatIndex());
    ASSERT_EQ(S_OK, camera->SetCurrentFormatIndex(1));
    AM_MEDIA_TYPE* current = camera->GetCurrentMediaType();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(640, HeaderOf(*current).biWidth);
    filterbase::DeleteMediaType(current);
    // The enumerator keeps the same device object from test to test, so a choice of 640 x 480 left
    // here would still be in force in later tests.
    ASSERT_EQ(S_OK, camera->SetCurrentFormatIndex(2));
    EXPECT_EQ(S_OK, camera->SetUserValue(7));
    EXPECT_EQ(7, camera->GetUserValue());
}

TEST(DeviceEnumerator, FrameRatesComeFromTheCameraIntervals)
{
    ComPtr<IDeviceInfo> camera = FirstCamera();
    ASSERT_TRUE(camera);
    ComPtr<IFormatInfo> format;
    ASSERT_EQ(S_OK, camera->GetFormat(1, format.Out()));
    // -1 is no rate the camera has, so a call that succeeds without writing its result shows up.
    int fps = -1;
    ASSERT_EQ(S_OK, format->GetFrameRate(0, &fps));
    EXPECT_EQ(30, fps);
    ASSERT_EQ(S_OK, format->GetFrameRate(1, &fps));
    // Intervals count units of 100 ns, 10,000,000 to the second: an interval of 666,666 gives 15
    // frames per second.
    EXPECT_EQ(15, fps);
    EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(2, &fps));
    EXPECT_EQ(E_INVALIDARG, format->GetFrameRate(-1, &fps));
}

TEST(DeviceEnumerator, SelectRateWritesTheIntervalIntoTheMediaType)
{
    ComPtr<IDeviceInfo> camera = FirstCamera();
    ASSERT_TRUE(camera);
    ComPtr<IFormatInfo> format;
    ASSERT_EQ(S_OK, camera->GetFormat(0, format.Out()));
    // The format has two rates, so 2 is the first index past the end. A refused choice must leave
    // rate 0 selected, which is checked after the loop.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(E_INVALIDARG, format->SelectRate(bad)) << bad;
    }
    EXPECT_EQ(0, format->GetSelectedRateIndex());
    ASSERT_EQ(S_OK, format->SelectRate(1));
    EXPECT_EQ(1, format->GetSelectedRateIndex());
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(S_OK, format->GetMediaType(&type));
    // The second rate is 15 frames per second, and 10,000,000 / 15 cut to a whole number is
    // 666,666. The cast holds because the listed formats are FORMAT_VideoInfo.
    EXPECT_EQ(666666, reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame);
    filterbase::DeleteMediaType(type);
    // Leaves the format at rate 0, as this test found it.
    ASSERT_EQ(S_OK, format->SelectRate(0));
}

TEST(DeviceEnumerator, ListenersAreCountedAndRemovedOnce)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPtr<IDeviceChangeListener> listener;
    ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(listener.Out()));
    EXPECT_EQ(E_INVALIDARG, enumerator->AddListener(nullptr));
    // Not yet added, so there is nothing to remove.
    EXPECT_EQ(E_INVALIDARG, enumerator->RemoveListener(listener.Get()));
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));
    // The same listener may be added again and then holds two entries, each told separately and
    // each needing its own removal.
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    // Listed twice, told twice: nothing changed.
    auto* recorder = static_cast<RecordingListener*>(listener.Get());
    ASSERT_EQ(2u, recorder->changes.size());
    EXPECT_EQ(kDeviceNothingFound, recorder->changes[0].change);
    EXPECT_EQ(0, recorder->changes[0].index);
    EXPECT_FALSE(recorder->changes[0].device);
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
    // The two removals above used up both entries, so a third finds none.
    EXPECT_EQ(E_INVALIDARG, enumerator->RemoveListener(listener.Get()));
}

TEST(DeviceEnumerator, BroadcastsOtherThanVideoInterfaceArrivalOrRemovalCallNoListener)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPtr<IDeviceChangeListener> listener;
    ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(listener.Out()));
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));
    // Registered but not yet announced, this camera is bait: a broadcast that wrongly set off a
    // new look would put it on the list, and the FindDevice check below would no longer give -1.
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(SecondInstance(0)));

    // The first three broadcasts differ from one that counts in a single point each: the category
    // here, then the event in the next two.
    EXPECT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_AUDIO));
    EXPECT_EQ(S_OK, Broadcast(DBT_DEVICEQUERYREMOVE, KSCATEGORY_VIDEO));
    EXPECT_EQ(S_OK, Broadcast(DBT_DEVNODES_CHANGED, KSCATEGORY_VIDEO));
    // Same event, but for a volume. The structure ends after the common header, so a class id must
    // not be read from it.
    DEV_BROADCAST_HDR volume = {sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0};
    EXPECT_EQ(S_OK, enumerator->OnDeviceChange(DBT_DEVICEARRIVAL, &volume));
    // A broadcast too short to hold a class id.
    DEV_BROADCAST_HDR shortInterface = {sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE, 0};
    EXPECT_EQ(S_OK, enumerator->OnDeviceChange(DBT_DEVICEARRIVAL, &shortInterface));
    EXPECT_EQ(S_OK, enumerator->OnDeviceChange(DBT_DEVICEARRIVAL, nullptr));

    EXPECT_TRUE(static_cast<RecordingListener*>(listener.Get())->changes.empty());
    EXPECT_EQ(-1, FindDevice(enumerator, DevicePathOf(2)));
    // Goes before any video arrival or removal is broadcast, so the enumerator's list has not held
    // it and needs no refresh.
    EXPECT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kSecondInstance));
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
}

TEST(DeviceEnumerator, ArrivalAndRemovalOfASecondCameraReachTheListenerOnceEach)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ComPtr<IDeviceChangeListener> listener;
    ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(listener.Out()));
    auto* recorder = static_cast<RecordingListener*>(listener.Get());
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));
    ASSERT_EQ(1, enumerator->GetDeviceCount(TRUE));
    // Kept across the arrival so that the object at index 0 can be compared with it afterwards.
    ComPtr<IDeviceInfo> first = DeviceAt(0);
    std::wstring secondPath = DevicePathOf(2);
    CharUpperBuffW(&secondPath[0], static_cast<DWORD>(secondPath.size()));

    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(SecondInstance(1)));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    // An ASSERT, since changes[0] is read next. Exactly one entry also shows that the camera
    // already listed was not reported again.
    ASSERT_EQ(1u, recorder->changes.size());
    EXPECT_EQ(1, recorder->changes[0].index);
    EXPECT_EQ(kDeviceAdded, recorder->changes[0].change);
    EXPECT_EQ(secondPath, recorder->changes[0].path);
    ASSERT_EQ(2, enumerator->GetDeviceCount(TRUE));
    // The camera that stayed is the same object, with what it had loaded.
    EXPECT_EQ(first.Get(), DeviceAt(0).Get());
    // A camera whose largest picture is 320 x 240 offers no format.
    EXPECT_EQ(0, recorder->changes[0].device->GetFormatCount());
    // With no format there is no current type either; the null result leaves nothing to free.
    EXPECT_EQ(nullptr, recorder->changes[0].device->GetCurrentMediaType());

    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kSecondInstance));
    // Taking the instance out of the registry tells the enumerator nothing; this broadcast makes
    // it look again and find the camera gone.
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_VIDEO));
    ASSERT_EQ(2u, recorder->changes.size());
    // The index is the place the camera had before it was taken out; by now the list is one long
    // and has no index 1.
    EXPECT_EQ(1, recorder->changes[1].index);
    EXPECT_EQ(kDeviceRemoved, recorder->changes[1].change);
    EXPECT_EQ(secondPath, recorder->changes[1].path);
    // The first record still holds its device, so equal pointers mean the same object and not a
    // new one at a reused address.
    EXPECT_EQ(recorder->changes[0].device.Get(), recorder->changes[1].device.Get());
    EXPECT_EQ(1, enumerator->GetDeviceCount(TRUE));
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
}

// A camera asked for its current type before anything else has loaded it still runs in
// its largest format.
TEST(DeviceEnumerator, CurrentMediaTypeOfAFreshCameraIsTheLargestFormat)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(SecondInstance(0)));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    const int count = enumerator->GetDeviceCount(TRUE);
    ASSERT_EQ(2, count);
    // The new camera is appended; no listener has touched it.
    ComPtr<IDeviceInfo> fresh = DeviceAt(count - 1);
    ASSERT_TRUE(fresh);
    // Must stay the first format call on this camera: asking for a count or an index earlier could
    // load the formats and hide the case under test. That is why the index is checked last.
    AM_MEDIA_TYPE* current = fresh->GetCurrentMediaType();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(1920, HeaderOf(*current).biWidth);
    EXPECT_EQ(1080, HeaderOf(*current).biHeight);
    filterbase::DeleteMediaType(current);
    std::wstring secondPath = DevicePathOf(2);
    CharUpperBuffW(&secondPath[0], static_cast<DWORD>(secondPath.size()));
    EXPECT_EQ(secondPath, fresh->GetDevicePath());
    EXPECT_EQ(2, fresh->GetCurrentFormatIndex());

    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kSecondInstance));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_VIDEO));
    EXPECT_EQ(1, enumerator->GetDeviceCount(TRUE));
}

// A driver that reports a capability size of 0 still writes a whole VIDEO_STREAM_CONFIG_CAPS
// for each capability: the buffer it writes into holds one all the same.
TEST(DeviceEnumerator, ACameraReportingACapabilitySizeOfZeroListsItsFormats)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    testcamera::CameraInstance careless = SecondInstance(0);
    careless.zeroCapsSize = 1;
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(careless));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    const int index = FindDevice(enumerator, DevicePathOf(2));
    ASSERT_GE(index, 0);
    ComPtr<IDeviceInfo> camera = DeviceAt(index);
    const std::vector<std::wstring> expected = {L"MJPG,320 x 240", L"MJPG,640 x 480", L"MJPG,1920 x 1080"};
    ASSERT_EQ(3, camera->GetFormatCount());
    for (int i = 0; i < 3; ++i) {
        ComPtr<IFormatInfo> format;
        ASSERT_EQ(S_OK, camera->GetFormat(i, format.Out()));
        EXPECT_EQ(expected[static_cast<size_t>(i)], format->GetDescription());
    }
    camera = nullptr;
    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kSecondInstance));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_VIDEO));
    EXPECT_EQ(1, enumerator->GetDeviceCount(TRUE));
}

// The listener holds no reference of its own: the removed device must still be alive
// while it is told.
class UncountedListener : public IDeviceChangeListener
{
public:
    using InterfaceList = Interfaces<IDeviceChangeListener>;

    // Its AddRef and Release cancel out, so it leaves no reference behind but does need a live
    // object: an enumerator that let go of a removed device before this call would fail here. The
    // strings are copied because the device may be gone once the call returns.
    HRESULT STDMETHODCALLTYPE OnDeviceChanged(int index, int change, IDeviceInfo* device) override
    {
        // Each report overwrites the last, so a test has to read these fields after the broadcast
        // that interests it and before the next.
        lastChange = change;
        lastIndex = index;
        if (device) {
            device->AddRef();
            path = device->GetDevicePath();
            name = device->GetFriendlyName();
            device->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceEvent(int, int, int) override { return S_OK; }

    int lastChange = -1;
    // No list position is -1, so a listener that was not called cannot pass for one told of index
    // 0.
    int lastIndex = -1;
    std::wstring path;
    std::wstring name;
};

TEST(DeviceEnumerator, UnpluggingTheFirstOfTwoReportsIndexZeroWithTheDeviceStillAlive)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(SecondInstance(0)));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    ASSERT_EQ(2, enumerator->GetDeviceCount(TRUE));

    ComPtr<IDeviceChangeListener> listener;
    ASSERT_EQ(S_OK, SharedObject<UncountedListener>::Create(listener.Out()));
    auto* recorder = static_cast<UncountedListener*>(listener.Get());
    // Added after the second camera's arrival, so the first report it gets is the removal.
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));

    // The first camera goes; no test holds a reference to it now.
    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kFirstInstance));
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_VIDEO));
    EXPECT_EQ(kDeviceRemoved, recorder->lastChange);
    EXPECT_EQ(0, recorder->lastIndex);
    std::wstring firstPath = DevicePathOf(1);
    CharUpperBuffW(&firstPath[0], static_cast<DWORD>(firstPath.size()));
    EXPECT_EQ(firstPath, recorder->path);
    EXPECT_EQ(L"Veltrix Test Camera", recorder->name);
    ASSERT_EQ(1, enumerator->GetDeviceCount(TRUE));
    // The second camera has moved up from index 1 to 0.
    EXPECT_EQ(0, FindDevice(enumerator, DevicePathOf(2)));

    // Both back as they were: the first camera returns at the end of the list.
    testcamera::CameraInstance first;
    first.key = testcamera::kFirstInstance;
    first.friendlyName = L"Veltrix Test Camera";
    first.devicePath = DevicePathOf(1);
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(first));
    ASSERT_EQ(S_OK, testcamera::RemoveCameraInstance(testcamera::kSecondInstance));
    // One broadcast covers both registry changes: the second camera is gone and the first is back.
    // Although the event is an arrival, the enumerator drops the missing camera as well, so one is
    // left.
    ASSERT_EQ(S_OK, Broadcast(DBT_DEVICEARRIVAL, KSCATEGORY_VIDEO));
    // The listener keeps the last report alone, so this also shows that the addition is told after
    // the removal.
    EXPECT_EQ(kDeviceAdded, recorder->lastChange);
    EXPECT_EQ(1, enumerator->GetDeviceCount(TRUE));
    EXPECT_EQ(0, FindDevice(enumerator, DevicePathOf(1)));
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
}

namespace
{

// Carries the HRESULT out of the thread. It starts as S_OK so that a thread that did not store a
// result fails the FAILED check.
struct ThreadCall
{
    HRESULT result = S_OK;
};

DWORD WINAPI BroadcastWithoutCom(void* parameter)
{
    // This thread never initialises COM, so the system device enumerator cannot be made.
    static_cast<ThreadCall*>(parameter)->result = Broadcast(DBT_DEVICEREMOVECOMPLETE, KSCATEGORY_VIDEO);
    return 0;
}

} // namespace

TEST(DeviceEnumerator, AFailedEnumerationKeepsTheListAndTellsNoListener)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    const int count = enumerator->GetDeviceCount(TRUE);
    ASSERT_GE(count, 1);
    ComPtr<IDeviceChangeListener> listener;
    ASSERT_EQ(S_OK, SharedObject<RecordingListener>::Create(listener.Out()));
    ASSERT_EQ(S_OK, enumerator->AddListener(listener.Get()));

    ThreadCall call;
    const testsupport::UniqueHandle thread(CreateThread(nullptr, 0, &BroadcastWithoutCom, &call, 0, nullptr));
    ASSERT_TRUE(thread);
    // The thread writes to `call` on this stack, so the test may not go on, or return, before it
    // has ended.
    WaitForSingleObject(thread.Get(), INFINITE);

    EXPECT_TRUE(FAILED(call.result));
    EXPECT_EQ(count, enumerator->GetDeviceCount(TRUE));
    EXPECT_TRUE(static_cast<RecordingListener*>(listener.Get())->changes.empty());
    EXPECT_EQ(S_OK, enumerator->RemoveListener(listener.Get()));
}

// The exit path's Shutdown gives back the enumerator's reference of every device and
// listener exactly once, while COM is initialised.
TEST(DeviceEnumerator, ShutdownReleasesDevicesAndListenersOnceAndALaterUseEnumeratesAgain)
{
    IDeviceEnumerator* enumerator = GetDeviceEnumerator();
    ProcessObject<RecordingListener> listener;
    ASSERT_EQ(S_OK, enumerator->AddListener(&listener));
    ComPtr<IDeviceInfo> device = FirstCamera();
    ASSERT_TRUE(device);

    ShutdownDeviceEnumerator();
    // The listener lives on this stack and is destroyed with the test, so the enumerator must hold
    // no reference to it by then.
    EXPECT_EQ(0, listener.OutstandingReferences());
    ShutdownDeviceEnumerator();
    // A second Shutdown finds empty lists; releasing again would take the count off 0.
    EXPECT_EQ(0, listener.OutstandingReferences());
    // The test holds the device's last reference.
    EXPECT_EQ(0u, device.Detach()->Release());

    // Shutdown emptied the listener list too, while the enumerator pointer itself remains usable:
    // the next count looks for the cameras afresh.
    EXPECT_EQ(E_INVALIDARG, enumerator->RemoveListener(&listener));
    ASSERT_EQ(1, enumerator->GetDeviceCount(TRUE));
    EXPECT_EQ(L"Veltrix Test Camera", DeviceAt(0)->GetFriendlyName());
}

// What a test run cut short left in the shared prefix goes before the next run registers its
// own: test-camera instances by their class or device path, the program's stand-in camera and
// our MJPG codec; another maker's camera stays.
TEST(TestLeftovers, AreRemovedAndNothingElse)
{
    // One instance to register, with the outcome expected of it: `removed` says whether
    // RemoveLeftovers should take it, and `name` marks it in failure messages.
    struct Planted
    {
        const char* name;
        GUID key;
        GUID clsid; // GUID_NULL: the test camera's class
        std::wstring devicePath;
        bool removed;
    };
    // {A6F1C0E2-3B1D-4C55-9E0B-7D21C4A9F001} .. {..F004}
    const Planted planted[] = {
        {"test camera, any key", {0xA6F1C0E2, 0x3B1D, 0x4C55, {0x9E, 0x0B, 0x7D, 0x21, 0xC4, 0xA9, 0xF0, 0x01}},
         GUID_NULL, L"\\\\?\\usb#vid_0000&pid_0000#x", true},
        {"another class, test path", {0xA6F1C0E2, 0x3B1D, 0x4C55, {0x9E, 0x0B, 0x7D, 0x21, 0xC4, 0xA9, 0xF0, 0x02}},
         {0xA6F1C0E2, 0x3B1D, 0x4C55, {0x9E, 0x0B, 0x7D, 0x21, 0xC4, 0xA9, 0xF0, 0xFF}}, DevicePathOf(5), true},
        {"the program's stand-in", testcamera::kProgramInstance, GUID_NULL, testcamera::kProgramCameraPath, true},
        {"another maker's camera", {0xA6F1C0E2, 0x3B1D, 0x4C55, {0x9E, 0x0B, 0x7D, 0x21, 0xC4, 0xA9, 0xF0, 0x04}},
         {0xA6F1C0E2, 0x3B1D, 0x4C55, {0x9E, 0x0B, 0x7D, 0x21, 0xC4, 0xA9, 0xF0, 0xFF}},
         L"\\\\?\\usb#vid_046d&pid_0825#x", false},
    };
    // Instances are registered under the video input category's class key, one subkey for each key
    // GUID.
    const std::wstring instances = L"CLSID\\" + testsupport::GuidText(CLSID_VideoInputDeviceCategory) + L"\\Instance\\";
    for (const Planted& p : planted) {
        testcamera::CameraInstance instance;
        instance.key = p.key;
        instance.friendlyName = L"left over";
        instance.devicePath = p.devicePath;
        instance.clsid = p.clsid;
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(instance)) << p.name;
    }
    ASSERT_EQ(S_OK, testcamera::RegisterMjpgCodec(true));

    // This executable's own camera is a test camera too.
    EXPECT_EQ(4, testcamera::RemoveLeftovers());
    for (const Planted& p : planted)
        EXPECT_EQ(!p.removed, testsupport::KeyExists(HKEY_CLASSES_ROOT, instances + testsupport::GuidText(p.key)))
            << p.name;
    EXPECT_FALSE(testsupport::KeyExists(HKEY_CLASSES_ROOT, instances + testsupport::GuidText(testcamera::kFirstInstance)));
    EXPECT_FALSE(testcamera::MjpgCodecRegistered());
    // A second pass finds nothing, although the other maker's camera is still registered.
    EXPECT_EQ(0, testcamera::RemoveLeftovers());

    // planted[3] is the other maker's camera, which RemoveLeftovers leaves alone, so the test has
    // to remove it itself.
    testcamera::RemoveCameraInstance(planted[3].key);
    // The first camera went with the leftovers; tests that run after this one count on it, so it
    // is registered again under the same key, name and path.
    testcamera::CameraInstance first;
    first.key = testcamera::kFirstInstance;
    first.friendlyName = L"Veltrix Test Camera";
    first.devicePath = DevicePathOf(1);
    ASSERT_EQ(S_OK, testcamera::AddCameraInstance(first));
}
