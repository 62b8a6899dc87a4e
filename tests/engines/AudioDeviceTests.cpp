// Audio capture devices against Core Audio under a null ALSA PCM: the endpoint list and its
// names, the document-camera rule, and endpoint state changes reaching the listeners.

#include <engines/AudioDevices.h>

#include <framework/ComPtr.h>
#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>
#include <framework/TaskMemory.h>
#include <framework/Variant.h>
#include <shell/Log.h>

#include "TestFiles.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <mfapi.h>
#include <mferror.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr const wchar_t* kAlsaKey = L"Software\\Wine\\Drivers\\winealsa.drv";
constexpr const wchar_t* kDocumentCameraName = L"In: DocumentCamera";
constexpr const wchar_t* kDefaultName = L"In: default";

// The test's HOME holds an ALSA configuration with the null PCMs "default" and
// "DocumentCamera"; the second is offered to Wine as an extra capture device. Their endpoint
// ids are fixed so that Core Audio lists "default" first.
void SetEndpointGuid(const wchar_t* device, const GUID& guid)
{
    const std::wstring path = std::wstring(kAlsaKey) + L"\\devices\\" + device;
    testsupport::WriteValue(HKEY_CURRENT_USER, path, L"guid", REG_BINARY, &guid, sizeof(guid));
}

class AudioEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CoInitialize(nullptr);
        MFStartup(MF_VERSION, MFSTARTUP_FULL);
        const wchar_t devices[] = L"DocumentCamera\0";
        ASSERT_EQ(S_OK, testsupport::WriteValue(HKEY_CURRENT_USER, kAlsaKey, L"ALSAInputDevices", REG_MULTI_SZ, devices,
                                                sizeof(devices)));
        SetEndpointGuid(L"1,default", {0x00A10000, 0x5EED, 0x4A11, {0x80, 0, 0, 0, 0, 0, 0, 0x01}});
        SetEndpointGuid(L"1,DocumentCamera", {0xF0A20000, 0x5EED, 0x4A11, {0x80, 0, 0, 0, 0, 0, 0, 0x02}});
    }
    void TearDown() override
    {
        ShutdownAudioEnumerator();
        SetAudioSourceFactory(nullptr);
        testsupport::DeleteValue(HKEY_CURRENT_USER, kAlsaKey, L"ALSAInputDevices");
    }
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new AudioEnvironment);

// The log as it stands; LogSince gives what was appended after a size.
std::string ReadLog()
{
    return testsupport::ReadBytes(GetTemporaryFilePath(L"QuenvarSoftLog.txt"));
}

// The size of the log before the enumerator was made.
const size_t kLogSizeAtStart = ReadLog().size();

std::string LogSince(size_t size)
{
    const std::string text = ReadLog();
    return text.size() > size ? text.substr(size) : std::string();
}

struct AudioChange
{
    int index;
    int change;
};

// How long a test waits for the enumerator's worker before it gives up.
constexpr DWORD kWatchdog = 10000;

class RecordingAudioListener : public IAudioChangeListener
{
public:
    using InterfaceList = Interfaces<IAudioChangeListener>;

    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int index, int change) override
    {
        changes.push_back({index, change});
        return S_OK;
    }

    std::vector<AudioChange> changes;
};

// Adds a recording listener for one test and removes it afterwards.
class AudioEnumeratorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, SharedObject<RecordingAudioListener>::Create(m_listener.Out()));
        ASSERT_EQ(S_OK, GetAudioEnumerator()->AddListener(m_listener.Get()));
    }
    void TearDown() override
    {
        EXPECT_EQ(S_OK, GetAudioEnumerator()->RemoveListener(m_listener.Get()));
        SetAudioSourceFactory(nullptr);
    }

    std::vector<AudioChange>& Changes() { return static_cast<RecordingAudioListener*>(m_listener.Get())->changes; }

    ComPtr<IAudioChangeListener> m_listener;
};

int IndexOfName(const wchar_t* name)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    for (int i = 0; i < enumerator->GetDeviceCount(); ++i) {
        AudioDevice* device = nullptr;
        if (SUCCEEDED(enumerator->GetDevice(i, &device)) && device->GetName() == name) return i;
    }
    return -1;
}

AudioDevice* DeviceNamed(const wchar_t* name)
{
    AudioDevice* device = nullptr;
    const int index = IndexOfName(name);
    if (index >= 0) GetAudioEnumerator()->GetDevice(index, &device);
    return device;
}

// The id of the first active endpoint of `flow` named `name`, straight from Core Audio.
std::wstring EndpointId(EDataFlow flow, const wchar_t* name)
{
    ComPtr<IMMDeviceEnumerator> enumerator;
    CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                     enumerator.Out());
    ComPtr<IMMDeviceCollection> collection;
    if (!enumerator || FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.Out()))) {
        return std::wstring();
    }
    UINT count = 0;
    collection->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        collection->Item(i, device.Out());
        TaskMemory<WCHAR> id;
        device->GetId(id.Out());
        const std::wstring text = id ? id.Get() : L"";
        ComPtr<IPropertyStore> properties;
        device->OpenPropertyStore(STGM_READ, properties.Out());
        const PROPERTYKEY friendlyName = {
            {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};
        UniquePropVariant value;
        const bool match = properties && SUCCEEDED(properties->GetValue(friendlyName, value.Out())) && value.Text() &&
                           (!name || std::wstring(value.Text()) == name);
        if (match) return text;
    }
    return std::wstring();
}

// Tells the process's enumerator of an endpoint's new state, as the system does, and waits
// until its worker has handled it.
void NotifyState(const std::wstring& id, DWORD state)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    EXPECT_EQ(S_OK, enumerator->OnDeviceStateChanged(id.c_str(), state));
    EXPECT_TRUE(enumerator->WaitForNotifications(kWatchdog));
}

HRESULT FailingSource(const std::wstring&, IMFMediaSource** source)
{
    *source = nullptr;
    return E_ACCESSDENIED;
}

// Standard output written while `action` runs.
template <class Action>
std::string CaptureStdout(Action action)
{
    std::fflush(stdout);
    const testsupport::TemporaryFile output(L"aud");
    const int saved = _dup(_fileno(stdout));
    FILE* file = _wfopen(output.Path().c_str(), L"w+");
    _dup2(_fileno(file), _fileno(stdout));
    action();
    std::fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    std::fseek(file, 0, SEEK_SET);
    std::string text;
    char buffer[256];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, read);
    std::fclose(file);
    return text;
}

} // namespace

// The capture endpoints' names in Core Audio's own order.
std::vector<std::wstring> CoreAudioCaptureNames()
{
    std::vector<std::wstring> names;
    ComPtr<IMMDeviceEnumerator> enumerator;
    CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                     enumerator.Out());
    ComPtr<IMMDeviceCollection> collection;
    if (!enumerator || FAILED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.Out()))) {
        return names;
    }
    UINT count = 0;
    collection->GetCount(&count);
    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> device;
        collection->Item(i, device.Out());
        TaskMemory<WCHAR> id;
        device->GetId(id.Out());
        for (const wchar_t* name : {kDocumentCameraName, kDefaultName}) {
            if (id && EndpointId(eCapture, name) == id.Get()) names.emplace_back(name);
        }
    }
    return names;
}

TEST(AudioEnumerator, ListsTheNullPcmEndpointsWithTheDocumentCameraFirst)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const std::vector<std::wstring> raw = CoreAudioCaptureNames();
    // Core Audio itself lists the plain microphone first: the enumerator moves the document
    // camera to the front.
    ASSERT_EQ(2u, raw.size());
    ASSERT_EQ(kDefaultName, raw[0]);
    ASSERT_EQ(2, enumerator->GetDeviceCount());
    AudioDevice* first = nullptr;
    ASSERT_EQ(S_OK, enumerator->GetDevice(0, &first));
    EXPECT_EQ(kDocumentCameraName, first->GetName());
    AudioDevice* second = nullptr;
    ASSERT_EQ(S_OK, enumerator->GetDevice(1, &second));
    EXPECT_EQ(kDefaultName, second->GetName());
    EXPECT_EQ(EndpointId(eCapture, kDefaultName), second->GetId());
    EXPECT_FALSE(second->GetId().empty());

    const std::string log = LogSince(kLogSizeAtStart);
    EXPECT_NE(std::string::npos, log.find("AudioEnumerator::Init.....Devicecount = 2\r\n"));
    EXPECT_NE(std::string::npos, log.find("spCollection->Item...Item = 1......hr = 0\r\n"));
    EXPECT_NE(std::string::npos, log.find("pProps->GetValue...varName.pwszVal = In: default......hr = 0\r\n"));
    EXPECT_NE(std::string::npos,
              log.find("AudioEnumerator::OnDeviceStateChanged.....DeviceName = In: DocumentCamera....DeviceID = {0.0.1."
                       "00000000}.{F0A20000-5EED-4A11-8000-000000000002}\r\n"));
    EXPECT_NE(std::string::npos, log.find("RegisterEndpointNotificationCallback hr = 0x0\r\n"));
}

TEST(AudioEnumerator, GetDeviceRefusesIndexesOutsideTheList)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const int count = enumerator->GetDeviceCount();
    for (int index : {-1, count}) {
        AudioDevice* device = reinterpret_cast<AudioDevice*>(1);
        EXPECT_EQ(E_INVALIDARG, enumerator->GetDevice(index, &device)) << index;
        EXPECT_EQ(nullptr, device);
    }
    EXPECT_EQ(E_INVALIDARG, enumerator->GetDevice(0, nullptr));
    EXPECT_EQ(E_INVALIDARG, enumerator->AddListener(nullptr));
}

TEST(AudioEnumerator, DevicesListTheFormatsOfTheirSource)
{
    AudioDevice* device = DeviceNamed(kDefaultName);
    ASSERT_NE(nullptr, device);
    ASSERT_GE(device->GetFormatCount(), 1);
    AudioFormat* format = nullptr;
    ASSERT_EQ(S_OK, device->GetFormat(0, &format));
    ASSERT_NE(nullptr, format->GetMediaType());
    GUID major = GUID_NULL;
    EXPECT_EQ(S_OK, format->GetMediaType()->GetGUID(MF_MT_MAJOR_TYPE, &major));
    EXPECT_EQ(MFMediaType_Audio, major);
    GUID subtype = GUID_NULL;
    ASSERT_EQ(S_OK, format->GetMediaType()->GetGUID(MF_MT_SUBTYPE, &subtype));
    EXPECT_EQ(subtype == MFAudioFormat_Float ? L"IEEE_FLOAT" : L"PCM", format->GetSubtypeName());
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(device->GetFormatCount(), &format));
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(-1, &format));
    EXPECT_EQ(E_INVALIDARG, device->GetFormat(0, nullptr));

    EXPECT_EQ(0, device->GetCurrentFormatIndex());
    EXPECT_EQ(E_INVALIDARG, device->SetCurrentFormatIndex(device->GetFormatCount()));
    EXPECT_EQ(E_INVALIDARG, device->SetCurrentFormatIndex(-1));
    EXPECT_EQ(S_OK, device->SetCurrentFormatIndex(0));

    // Every creation is a new source of the endpoint, describing its format.
    ComPtr<IMFMediaSource> source;
    ASSERT_EQ(S_OK, device->CreateMediaSource(source.Out()));
    ComPtr<IMFPresentationDescriptor> presentation;
    ASSERT_EQ(S_OK, source->CreatePresentationDescriptor(presentation.Out()));
    DWORD streams = 0;
    EXPECT_EQ(S_OK, presentation->GetStreamDescriptorCount(&streams));
    EXPECT_EQ(1u, streams);
    EXPECT_EQ(S_OK, source->Shutdown());
}

TEST(AudioEnumerator, DocumentCameraNameRule)
{
    struct Case
    {
        const wchar_t* name;
        bool documentCamera;
    };
    const Case cases[] = {
        {L"Document Camera", true},
        {L"USB document camera microphone", true},
        {L"DOCUMENTCAMERA", true},
        {L"In: DocumentCamera", true},
        {L"D o c u m e n t C a m e r a", true},
        {L"Microphone (Document Camera Audio)", true},
        {L"Document\tCamera", false}, // only U+0020 blanks are removed
        {L"Document\x00A0"
         L"Camera",
         false}, // a no-break space is no blank
        {L"Document-Camera", false},
        {L"Documents Camera", false},
        {L"Camera Document", false},
        {L"", false},
        {L"In: default", false},
    };
    for (const Case& entry : cases) EXPECT_EQ(entry.documentCamera, IsDocumentCameraName(entry.name)) << entry.name;
}

TEST_F(AudioEnumeratorTest, AnUnpluggedDeviceIsRemovedAndItsPointerStaysValid)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const int count = enumerator->GetDeviceCount();
    const int index = IndexOfName(kDocumentCameraName);
    ASSERT_GE(index, 0);
    AudioDevice* gone = nullptr;
    ASSERT_EQ(S_OK, enumerator->GetDevice(index, &gone));
    const std::wstring id = gone->GetId();

    const size_t logSize = ReadLog().size();
    NotifyState(id, DEVICE_STATE_UNPLUGGED);
    EXPECT_NE(std::string::npos, LogSince(logSize).find("AudioEnumerator::OnDeviceStateChanged.....dwNewState = 8, "
                                                        "DeviceId = {0.0.1.00000000}.{F0A20000-5EED-4A11-8000-"
                                                        "000000000002}"));
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(index, Changes()[0].index);
    EXPECT_EQ(kAudioDeviceRemoved, Changes()[0].change);
    EXPECT_EQ(count - 1, enumerator->GetDeviceCount());
    EXPECT_EQ(-1, IndexOfName(kDocumentCameraName));
    // The pointer handed out before still names the device.
    EXPECT_EQ(kDocumentCameraName, gone->GetName());
    EXPECT_EQ(id, gone->GetId());

    // Reported gone again, or in another absent state: nothing left to remove.
    NotifyState(id, DEVICE_STATE_NOTPRESENT);
    EXPECT_EQ(1u, Changes().size());

    // Back again: a device that arrives later is appended, document camera or not.
    NotifyState(id, DEVICE_STATE_ACTIVE);
    ASSERT_EQ(2u, Changes().size());
    EXPECT_EQ(count - 1, Changes()[1].index);
    EXPECT_EQ(kAudioDeviceAdded, Changes()[1].change);
    EXPECT_EQ(count - 1, IndexOfName(kDocumentCameraName));
}

TEST_F(AudioEnumeratorTest, RemovingADeviceMovesTheLaterOnesDown)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    ASSERT_EQ(2, enumerator->GetDeviceCount());
    AudioDevice* first = nullptr;
    AudioDevice* second = nullptr;
    ASSERT_EQ(S_OK, enumerator->GetDevice(0, &first));
    ASSERT_EQ(S_OK, enumerator->GetDevice(1, &second));
    const std::wstring firstId = first->GetId();

    NotifyState(firstId, DEVICE_STATE_DISABLED);
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(0, Changes()[0].index);
    EXPECT_EQ(kAudioDeviceRemoved, Changes()[0].change);
    AudioDevice* moved = nullptr;
    ASSERT_EQ(S_OK, enumerator->GetDevice(0, &moved));
    EXPECT_EQ(second, moved);

    NotifyState(firstId, DEVICE_STATE_ACTIVE);
    ASSERT_EQ(2u, Changes().size());
    EXPECT_EQ(1, Changes()[1].index);
    EXPECT_EQ(kAudioDeviceAdded, Changes()[1].change);
}

TEST_F(AudioEnumeratorTest, ActivationOfANonCaptureEndpointIsIgnored)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const int count = enumerator->GetDeviceCount();
    const std::wstring renderId = EndpointId(eRender, nullptr);
    ASSERT_FALSE(renderId.empty());
    NotifyState(renderId, DEVICE_STATE_ACTIVE);
    // An id the system does not know, and a state that is none of the four.
    NotifyState(L"{0.0.1.00000000}.{00000000-0000-0000-0000-000000000000}", DEVICE_STATE_ACTIVE);
    NotifyState(renderId, 0x10);
    EXPECT_EQ(E_POINTER, enumerator->OnDeviceStateChanged(nullptr, DEVICE_STATE_ACTIVE));
    EXPECT_EQ(count, enumerator->GetDeviceCount());
    EXPECT_TRUE(Changes().empty());
}

TEST_F(AudioEnumeratorTest, AnEndpointWhoseSourceCannotBeCreatedIsLeftOut)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const int count = enumerator->GetDeviceCount();
    const std::wstring id = EndpointId(eCapture, kDefaultName);
    ASSERT_FALSE(id.empty());
    // Listed at start: unplugged first, so that its return makes a new source.
    NotifyState(id, DEVICE_STATE_UNPLUGGED);
    ASSERT_EQ(count - 1, enumerator->GetDeviceCount());
    SetAudioSourceFactory(&FailingSource);
    NotifyState(id, DEVICE_STATE_ACTIVE);
    EXPECT_EQ(count - 1, enumerator->GetDeviceCount());
    EXPECT_EQ(1u, Changes().size());
    // Listed again, with a working source, for the tests after this one.
    SetAudioSourceFactory(nullptr);
    NotifyState(id, DEVICE_STATE_ACTIVE);
    EXPECT_EQ(count, enumerator->GetDeviceCount());
}

TEST_F(AudioEnumeratorTest, ADeviceReportedActiveAgainIsListedOnceAndLeavesNoGhost)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    const int count = enumerator->GetDeviceCount();
    const int index = IndexOfName(kDefaultName);
    ASSERT_GE(index, 0);
    const std::wstring id = EndpointId(eCapture, kDefaultName);
    // Already listed: reported active twice, it stays one entry and nobody is told.
    NotifyState(id, DEVICE_STATE_ACTIVE);
    NotifyState(id, DEVICE_STATE_ACTIVE);
    EXPECT_EQ(count, enumerator->GetDeviceCount());
    EXPECT_TRUE(Changes().empty());
    // Unplugged, it is gone from the list.
    NotifyState(id, DEVICE_STATE_UNPLUGGED);
    ASSERT_EQ(1u, Changes().size());
    EXPECT_EQ(kAudioDeviceRemoved, Changes()[0].change);
    EXPECT_EQ(index, Changes()[0].index);
    EXPECT_EQ(count - 1, enumerator->GetDeviceCount());
    EXPECT_EQ(-1, IndexOfName(kDefaultName));
    // Back and reported twice: one entry again.
    NotifyState(id, DEVICE_STATE_ACTIVE);
    NotifyState(id, DEVICE_STATE_ACTIVE);
    ASSERT_EQ(2u, Changes().size());
    EXPECT_EQ(kAudioDeviceAdded, Changes()[1].change);
    EXPECT_EQ(count, enumerator->GetDeviceCount());
    NotifyState(id, DEVICE_STATE_UNPLUGGED);
    EXPECT_EQ(count - 1, enumerator->GetDeviceCount());
    EXPECT_EQ(-1, IndexOfName(kDefaultName));
    // Listed again for the tests after this one.
    NotifyState(id, DEVICE_STATE_ACTIVE);
    EXPECT_EQ(count, enumerator->GetDeviceCount());
}

TEST(AudioEnumerator, NotificationClientInterfaceAndTheOtherNotifications)
{
    AudioEnumerator* enumerator = GetAudioEnumerator();
    {
        const ComPtr<IMMNotificationClient> self(enumerator);
        ComPtr<IMMNotificationClient> client;
        ASSERT_EQ(S_OK, self.As(client));
        EXPECT_EQ(static_cast<IMMNotificationClient*>(enumerator), client.Get());
        ComPtr<IUnknown> unknown;
        ASSERT_EQ(S_OK, self.As(unknown));
        EXPECT_EQ(static_cast<IUnknown*>(client.Get()), unknown.Get());
        ComPtr<IClassFactory> other;
        EXPECT_EQ(E_NOINTERFACE, self.As(other));
        EXPECT_FALSE(other);
    }

    const int count = enumerator->GetDeviceCount();
    const PROPERTYKEY key = {};
    const std::string output = CaptureStdout([&] {
        EXPECT_EQ(S_OK, enumerator->OnDeviceAdded(L"id"));
        EXPECT_EQ(S_OK, enumerator->OnDeviceRemoved(L"id"));
        EXPECT_EQ(S_OK, enumerator->OnDefaultDeviceChanged(eCapture, eConsole, L"id"));
        EXPECT_EQ(S_OK, enumerator->OnPropertyValueChanged(L"id", key));
    });
    EXPECT_EQ("OnDeviceAdded\nOnDeviceRemoved\nOnDefaultDeviceChanged\nOnPropertyValueChanged\n", output);
    EXPECT_EQ(count, enumerator->GetDeviceCount());
}

namespace
{

// The platform's endpoint enumerator, with a GetDevice that waits for the test's word as the
// reading of a slow endpoint does. It counts the notification registrations it passes on.
class GatedEndpoints : public IMMDeviceEnumerator
{
public:
    using InterfaceList = Interfaces<IMMDeviceEnumerator>;

    GatedEndpoints()
        : m_asked(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_gate(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                         m_platform.Out());
    }
    virtual ~GatedEndpoints()
    {
        CloseHandle(m_asked);
        CloseHandle(m_gate);
    }

    STDMETHODIMP EnumAudioEndpoints(EDataFlow flow, DWORD states, IMMDeviceCollection** devices) override
    {
        return m_platform->EnumAudioEndpoints(flow, states, devices);
    }
    STDMETHODIMP GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** endpoint) override
    {
        return m_platform->GetDefaultAudioEndpoint(flow, role, endpoint);
    }
    STDMETHODIMP GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        SetEvent(m_asked);
        WaitForSingleObject(m_gate, INFINITE);
        return m_platform->GetDevice(id, device);
    }
    STDMETHODIMP RegisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        ++registrations;
        return m_platform->RegisterEndpointNotificationCallback(client);
    }
    STDMETHODIMP UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override
    {
        ++unregistrations;
        return m_platform->UnregisterEndpointNotificationCallback(client);
    }

    bool WaitUntilAsked(DWORD milliseconds) { return WaitForSingleObject(m_asked, milliseconds) == WAIT_OBJECT_0; }
    // GetDevice answers from now on.
    void Open() { SetEvent(m_gate); }

    int registrations = 0;
    int unregistrations = 0;

private:
    HANDLE m_asked;
    HANDLE m_gate;
    ComPtr<IMMDeviceEnumerator> m_platform;
};

struct StateCall
{
    IMMNotificationClient* client;
    std::wstring id;
    DWORD state;
    HRESULT result;
};

DWORD WINAPI CallStateChanged(void* parameter)
{
    auto* call = static_cast<StateCall*>(parameter);
    call->result = call->client->OnDeviceStateChanged(call->id.c_str(), call->state);
    return 0;
}

// An enumerator of the test's own over the gated endpoints, with a recording listener; all
// three outlive their references.
class AudioEnumeratorWorker : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, m_enumerator.Init(&m_endpoints));
        ASSERT_EQ(S_OK, m_enumerator.AddListener(&m_listener));
    }
    void TearDown() override
    {
        m_endpoints.Open();
        m_enumerator.Shutdown();
    }

    ProcessObject<GatedEndpoints> m_endpoints;
    ProcessObject<RecordingAudioListener> m_listener;
    ProcessObject<AudioEnumerator> m_enumerator;
};

} // namespace

// The system's notification thread must not block: the callback returns while the endpoint
// is still being read, and the worker completes the addition afterwards.
TEST_F(AudioEnumeratorWorker, TheCallbackReturnsAtOnceAndTheWorkerAddsTheDevice)
{
    const std::wstring id = EndpointId(eCapture, kDefaultName);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(2, m_enumerator.GetDeviceCount());
    // Listed at start: unplugged first (no endpoint is read for that), so that its return
    // is read anew.
    EXPECT_EQ(S_OK, m_enumerator.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_UNPLUGGED));
    ASSERT_TRUE(m_enumerator.WaitForNotifications(kWatchdog));
    const int count = m_enumerator.GetDeviceCount();
    ASSERT_EQ(1, count);
    m_listener.changes.clear();

    StateCall call = {&m_enumerator, id, DEVICE_STATE_ACTIVE, E_FAIL};
    HANDLE thread = CreateThread(nullptr, 0, &CallStateChanged, &call, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, kWatchdog)) << "the callback waited for the endpoint";
    EXPECT_TRUE(m_endpoints.WaitUntilAsked(kWatchdog));
    // Nothing is added before the endpoint has been read; the list can be read meanwhile.
    EXPECT_EQ(count, m_enumerator.GetDeviceCount());
    EXPECT_TRUE(m_listener.changes.empty());

    m_endpoints.Open();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(S_OK, call.result);
    ASSERT_TRUE(m_enumerator.WaitForNotifications(kWatchdog));
    ASSERT_EQ(1u, m_listener.changes.size());
    EXPECT_EQ(count, m_listener.changes[0].index);
    EXPECT_EQ(kAudioDeviceAdded, m_listener.changes[0].change);
    ASSERT_EQ(count + 1, m_enumerator.GetDeviceCount());
    AudioDevice* added = nullptr;
    ASSERT_EQ(S_OK, m_enumerator.GetDevice(count, &added));
    EXPECT_EQ(kDefaultName, added->GetName());
    EXPECT_EQ(id, added->GetId());
}

// The exit path's Shutdown unregisters and gives back every reference once, while COM is
// initialised; a second Shutdown does nothing, and notifications after it are dropped.
TEST_F(AudioEnumeratorWorker, ShutdownReleasesEverythingOnceAndASecondDoesNothing)
{
    m_endpoints.Open();
    const std::wstring id = EndpointId(eCapture, kDocumentCameraName);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(S_OK, m_enumerator.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_UNPLUGGED));
    ASSERT_TRUE(m_enumerator.WaitForNotifications(kWatchdog));
    ASSERT_EQ(1u, m_listener.changes.size());
    EXPECT_EQ(1, m_endpoints.registrations);

    for (int round = 0; round < 2; ++round) {
        m_enumerator.Shutdown();
        EXPECT_EQ(1, m_endpoints.unregistrations) << round;
        EXPECT_EQ(0, m_endpoints.OutstandingReferences()) << round;
        EXPECT_EQ(0, m_listener.OutstandingReferences()) << round;
        // The platform gave back its references to the notification client.
        EXPECT_EQ(0, m_enumerator.OutstandingReferences()) << round;
        AudioDevice* device = nullptr;
        EXPECT_EQ(E_INVALIDARG, m_enumerator.GetDevice(0, &device)) << round;
    }
    EXPECT_EQ(S_OK, m_enumerator.OnDeviceStateChanged(id.c_str(), DEVICE_STATE_ACTIVE));
    EXPECT_TRUE(m_enumerator.WaitForNotifications(kWatchdog));
    EXPECT_EQ(1u, m_listener.changes.size());
}
