#include <engines/AudioDevices.h>

#include <framework/HResult.h>
#include <framework/Lock.h>
#include <framework/ProcessObject.h>
#include <framework/TaskMemory.h>
#include <framework/Utilities.h>
#include <framework/Variant.h>
#include <shell/Log.h>

#include <functiondiscoverykeys_devpkey.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace
{

// {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14
constexpr PROPERTYKEY kFriendlyNameKey = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

std::string Ansi(const wchar_t* text)
{
    std::string narrow;
    if (text) WideToAnsi(text, narrow);
    return narrow;
}

// The endpoint's friendly name, or "Unknown".
std::wstring FriendlyNameOf(IPropertyStore* properties, HRESULT* result = nullptr)
{
    UniquePropVariant name;
    HRESULT hr = properties ? properties->GetValue(kFriendlyNameKey, name.Out()) : E_POINTER;
    std::wstring text = L"Unknown";
    if (SUCCEEDED(hr) && name.Text()) {
        text = name.Text();
    } else if (SUCCEEDED(hr)) {
        hr = E_UNEXPECTED;
    }
    if (result) *result = hr;
    return text;
}

void WriteName(const char* name)
{
    std::fputs(name, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace

AudioEnumerator::AudioEnumerator() noexcept {}

AudioEnumerator::~AudioEnumerator()
{
    if (!m_worker && !m_registered && !m_deviceEnumerator && m_devices.empty() && m_retired.empty() &&
        m_listeners.empty()) {
        return;
    }
    OutputDebugStringA(" *** AudioEnumerator destroyed before its Shutdown \n");
    // Released now, they would go after COM; a worker still running keeps its handles.
    static_cast<void>(m_deviceEnumerator.Detach());
    for (std::unique_ptr<AudioDevice>& device : m_devices) static_cast<void>(device.release());
    for (std::unique_ptr<AudioDevice>& device : m_retired) static_cast<void>(device.release());
    for (ComPtr<IAudioChangeListener>& listener : m_listeners) static_cast<void>(listener.Detach());
}

HRESULT AudioEnumerator::Init()
{
    if (m_initialised) return 0;
    ComPtr<IMMDeviceEnumerator> endpoints;
    const HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                        __uuidof(IMMDeviceEnumerator), endpoints.Out());
    if (FAILED(hr)) {
        m_initialised = true;
        return hr;
    }
    return Init(endpoints.Get());
}

HRESULT AudioEnumerator::Init(IMMDeviceEnumerator* endpoints)
{
    if (m_initialised) return 0;
    m_initialised = true;
    if (!endpoints) return E_POINTER;
    m_deviceEnumerator = endpoints;

    ComPtr<IMMDeviceCollection> collection;
    HRESULT hr = m_deviceEnumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.Out());
    if (FAILED(hr)) return hr;
    UINT count = 0;
    hr = collection->GetCount(&count);
    if (FAILED(hr)) return hr;
    WriteLog("AudioEnumerator::Init.....Devicecount = %d", static_cast<int>(count));

    for (UINT i = 0; i < count; ++i) {
        ComPtr<IMMDevice> endpoint;
        hr = collection->Item(i, endpoint.Out());
        WriteLog("spCollection->Item...Item = %d......hr = %x", static_cast<int>(i), static_cast<unsigned>(hr));
        if (FAILED(hr)) break;
        TaskMemory<WCHAR> id;
        hr = endpoint->GetId(id.Out());
        WriteLog("pEndpoint->GetId...pwszID = %s......hr = %x", Ansi(id.Get()).c_str(), static_cast<unsigned>(hr));
        if (FAILED(hr)) break;
        const std::wstring endpointId = id.Get();
        ComPtr<IPropertyStore> properties;
        hr = endpoint->OpenPropertyStore(STGM_READ, properties.Out());
        WriteLog("pEndpoint->OpenPropertyStore......hr = %x", static_cast<unsigned>(hr));
        if (FAILED(hr)) break;
        HRESULT nameResult = S_OK;
        const std::wstring name = FriendlyNameOf(properties.Get(), &nameResult);
        WriteLog("pProps->GetValue...varName.pwszVal = %s......hr = %x", Ansi(name.c_str()).c_str(),
                 static_cast<unsigned>(nameResult));

        std::unique_ptr<AudioDevice> device;
        if (FAILED(AudioDevice::Create(endpointId, name, device))) continue;
        WriteLog("AudioEnumerator::OnDeviceStateChanged.....DeviceName = %s....DeviceID = %s",
                 Ansi(name.c_str()).c_str(), Ansi(endpointId.c_str()).c_str());
        ScopedLock hold(m_listLock);
        if (IsDocumentCameraName(name)) {
            m_devices.insert(m_devices.begin(), std::move(device));
        } else {
            m_devices.push_back(std::move(device));
        }
    }

    // Notifications are only queued: the worker must run before the first one can arrive.
    hr = StartWorker();
    if (SUCCEEDED(hr)) hr = m_deviceEnumerator->RegisterEndpointNotificationCallback(this);
    m_registered = SUCCEEDED(hr);
    WriteLog("RegisterEndpointNotificationCallback hr = 0x%x", static_cast<unsigned>(hr));
    return hr;
}

void AudioEnumerator::Shutdown()
{
    // No notification is delivered once the unregistration has returned.
    if (m_registered) m_deviceEnumerator->UnregisterEndpointNotificationCallback(this);
    m_registered = false;
    StopWorker();

    std::vector<std::unique_ptr<AudioDevice>> devices;
    std::vector<std::unique_ptr<AudioDevice>> retired;
    std::vector<ComPtr<IAudioChangeListener>> listeners;
    {
        ScopedLock hold(m_listLock);
        devices.swap(m_devices);
        retired.swap(m_retired);
        listeners.swap(m_listeners);
    }
    // Released after the lock: a listener's destructor may call back.
    devices.clear();
    retired.clear();
    listeners.clear();
    m_deviceEnumerator = nullptr;
    m_initialised = false;
}

HRESULT AudioEnumerator::StartWorker()
{
    m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_wake) return FailureFromLastError();
    m_idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!m_idle) return FailureFromLastError();
    {
        ScopedLock hold(m_queueLock);
        m_accepting = true;
    }
    m_worker = CreateThread(nullptr, 0, &AudioEnumerator::WorkerEntry, this, 0, nullptr);
    if (m_worker) return S_OK;
    const HRESULT hr = FailureFromLastError();
    ScopedLock hold(m_queueLock);
    m_accepting = false;
    return hr;
}

void AudioEnumerator::StopWorker()
{
    {
        ScopedLock hold(m_queueLock);
        m_accepting = false;
        // What the worker has not taken yet is dropped.
        m_queue.clear();
        m_pending = 0;
        if (m_wake) SetEvent(m_wake);
    }
    if (m_worker) {
        WaitForSingleObject(m_worker, INFINITE);
        CloseHandle(m_worker);
        m_worker = nullptr;
    }
    if (m_wake) CloseHandle(m_wake);
    if (m_idle) CloseHandle(m_idle);
    m_wake = nullptr;
    m_idle = nullptr;
}

DWORD WINAPI AudioEnumerator::WorkerEntry(void* self)
{
    // The endpoints, the devices' sources and the listeners are COM objects.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<AudioEnumerator*>(self)->RunWorker();
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

void AudioEnumerator::RunWorker()
{
    for (;;) {
        WaitForSingleObject(m_wake, INFINITE);
        for (;;) {
            StateChange change;
            {
                ScopedLock hold(m_queueLock);
                if (!m_accepting) return;
                if (m_queue.empty()) break;
                change = std::move(m_queue.front());
                m_queue.pop_front();
            }
            HandleStateChange(change);
            ScopedLock hold(m_queueLock);
            if (m_pending > 0 && --m_pending == 0) SetEvent(m_idle);
        }
    }
}

bool AudioEnumerator::WaitForNotifications(DWORD milliseconds)
{
    if (!m_idle) return true;
    return WaitForSingleObject(m_idle, milliseconds) == WAIT_OBJECT_0;
}

int AudioEnumerator::GetDeviceCount()
{
    if (!m_initialised) Init();
    ScopedLock hold(m_listLock);
    return static_cast<int>(m_devices.size());
}

HRESULT AudioEnumerator::GetDevice(int index, AudioDevice** device)
{
    if (!device) return E_INVALIDARG;
    *device = nullptr;
    ScopedLock hold(m_listLock);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) return E_INVALIDARG;
    *device = m_devices[static_cast<size_t>(index)].get();
    return S_OK;
}

HRESULT AudioEnumerator::AddListener(IAudioChangeListener* listener)
{
    if (!listener) return E_INVALIDARG;
    ScopedLock hold(m_listLock);
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT AudioEnumerator::RemoveListener(IAudioChangeListener* listener)
{
    ComPtr<IAudioChangeListener> removed;
    ScopedLock hold(m_listLock);
    auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                              [listener](const ComPtr<IAudioChangeListener>& held) { return held.Get() == listener; });
    if (!listener || found == m_listeners.end()) return E_INVALIDARG;
    // Released after the lock: a listener's destructor may call back.
    removed = std::move(*found);
    m_listeners.erase(found);
    return S_OK;
}

STDMETHODIMP AudioEnumerator::OnDeviceStateChanged(LPCWSTR id, DWORD newState)
{
    if (!id) return E_POINTER;
    // Only queued: reading the endpoint, making its source and telling the listeners block,
    // which the notification thread must not.
    ScopedLock hold(m_queueLock);
    if (!m_accepting) return S_OK;
    try {
        m_queue.push_back({id, newState});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ++m_pending;
    ResetEvent(m_idle);
    SetEvent(m_wake);
    return S_OK;
}

void AudioEnumerator::HandleStateChange(const StateChange& change)
{
    WriteLog("AudioEnumerator::OnDeviceStateChanged.....dwNewState = %d, DeviceId = %s", static_cast<int>(change.state),
             Ansi(change.id.c_str()).c_str());
    switch (change.state) {
    case DEVICE_STATE_DISABLED:
    case DEVICE_STATE_NOTPRESENT:
    case DEVICE_STATE_UNPLUGGED: DeviceWentAway(change.id); break;
    case DEVICE_STATE_ACTIVE: DeviceBecameActive(change.id); break;
    default: break;
    }
}

void AudioEnumerator::DeviceWentAway(const std::wstring& id)
{
    int index = -1;
    {
        ScopedLock hold(m_listLock);
        index = IndexOfIdLocked(id);
        if (index < 0) return;
        // Pointers handed out earlier stay valid: the device is set aside, not deleted.
        m_retired.push_back(std::move(m_devices[static_cast<size_t>(index)]));
        m_devices.erase(m_devices.begin() + index);
    }
    TellListeners(index, kAudioDeviceRemoved);
}

int AudioEnumerator::IndexOfIdLocked(const std::wstring& id) const
{
    for (size_t i = 0; i < m_devices.size(); ++i) {
        if (m_devices[i]->GetId() == id) return static_cast<int>(i);
    }
    return -1;
}

HRESULT AudioEnumerator::DeviceBecameActive(const std::wstring& id)
{
    if (!m_deviceEnumerator) return E_UNEXPECTED;
    // One entry per endpoint: an endpoint reported active again is already listed.
    {
        ScopedLock hold(m_listLock);
        if (IndexOfIdLocked(id) >= 0) return S_FALSE;
    }
    ComPtr<IMMDevice> endpoint;
    HRESULT hr = m_deviceEnumerator->GetDevice(id.c_str(), endpoint.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IPropertyStore> properties;
    hr = endpoint->OpenPropertyStore(STGM_READ, properties.Out());
    if (FAILED(hr)) return hr;
    const std::wstring name = FriendlyNameOf(properties.Get());

    // Only capture endpoints are listed.
    ComPtr<IMMDeviceCollection> collection;
    hr = m_deviceEnumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.Out());
    if (FAILED(hr)) return hr;
    UINT count = 0;
    hr = collection->GetCount(&count);
    if (FAILED(hr)) return hr;
    bool isCapture = false;
    for (UINT i = 0; i < count && !isCapture; ++i) {
        ComPtr<IMMDevice> candidate;
        TaskMemory<WCHAR> candidateId;
        if (FAILED(collection->Item(i, candidate.Out())) || FAILED(candidate->GetId(candidateId.Out()))) {
            continue;
        }
        isCapture = candidateId && id == candidateId.Get();
    }
    if (!isCapture) return hr;

    std::unique_ptr<AudioDevice> device;
    hr = AudioDevice::Create(id, name, device);
    if (FAILED(hr)) return hr;
    int index;
    {
        ScopedLock hold(m_listLock);
        if (IndexOfIdLocked(id) >= 0) return S_FALSE;
        m_devices.push_back(std::move(device));
        index = static_cast<int>(m_devices.size()) - 1;
    }
    TellListeners(index, kAudioDeviceAdded);
    return hr;
}

void AudioEnumerator::TellListeners(int index, int change)
{
    std::vector<ComPtr<IAudioChangeListener>> listeners;
    {
        ScopedLock hold(m_listLock);
        listeners = m_listeners;
    }
    for (const ComPtr<IAudioChangeListener>& listener : listeners) listener->OnAudioDeviceChange(index, change);
}

STDMETHODIMP AudioEnumerator::OnDeviceAdded(LPCWSTR)
{
    WriteName("OnDeviceAdded");
    return S_OK;
}

STDMETHODIMP AudioEnumerator::OnDeviceRemoved(LPCWSTR)
{
    WriteName("OnDeviceRemoved");
    return S_OK;
}

STDMETHODIMP AudioEnumerator::OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR)
{
    WriteName("OnDefaultDeviceChanged");
    return S_OK;
}

STDMETHODIMP AudioEnumerator::OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY)
{
    WriteName("OnPropertyValueChanged");
    return S_OK;
}

namespace
{

// Set once the process's enumerator is made.
ProcessObject<AudioEnumerator>* volatile g_enumerator = nullptr;

} // namespace

AudioEnumerator* GetAudioEnumerator()
{
    static ProcessObject<AudioEnumerator> enumerator;
    static const HRESULT initialised = enumerator.Init();
    (void)initialised;
    g_enumerator = &enumerator;
    return &enumerator;
}

void ShutdownAudioEnumerator()
{
    ProcessObject<AudioEnumerator>* enumerator = g_enumerator;
    if (!enumerator) return;
    enumerator->Shutdown();
    // The platform gives back its references when the notifications are unregistered.
    if (enumerator->OutstandingReferences() != 0) {
        OutputDebugStringA(" *** AudioEnumerator still referenced at its Shutdown \n");
    }
}
