#include <engines/AudioDevices.h>

#include <framework/Lock.h>
#include <shell/Log.h>
#include <framework/Utilities.h>

#include <functiondiscoverykeys_devpkey.h>

#include <algorithm>
#include <cstdio>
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
    PROPVARIANT name;
    PropVariantInit(&name);
    HRESULT hr = properties ? properties->GetValue(kFriendlyNameKey, &name) : E_POINTER;
    std::wstring text = L"Unknown";
    if (SUCCEEDED(hr) && name.vt == VT_LPWSTR && name.pwszVal) {
        text = name.pwszVal;
    } else if (SUCCEEDED(hr)) {
        hr = E_UNEXPECTED;
    }
    if (result) *result = hr;
    PropVariantClear(&name);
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
    if (m_registered && m_deviceEnumerator) m_deviceEnumerator->UnregisterEndpointNotificationCallback(this);
    m_listeners.clear();
    m_devices.clear();
    m_retired.clear();
}

HRESULT AudioEnumerator::Init()
{
    if (m_initialised) return 0;
    m_initialised = true;

    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  m_deviceEnumerator.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IMMDeviceCollection> collection;
    hr = m_deviceEnumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, collection.Out());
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
        LPWSTR id = nullptr;
        hr = endpoint->GetId(&id);
        WriteLog("pEndpoint->GetId...pwszID = %s......hr = %x", Ansi(id).c_str(), static_cast<unsigned>(hr));
        if (FAILED(hr)) break;
        const std::wstring endpointId = id;
        CoTaskMemFree(id);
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

    hr = m_deviceEnumerator->RegisterEndpointNotificationCallback(this);
    m_registered = SUCCEEDED(hr);
    WriteLog("RegisterEndpointNotificationCallback hr = 0x%x", static_cast<unsigned>(hr));
    return hr;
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

STDMETHODIMP AudioEnumerator::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == __uuidof(IMMNotificationClient)) {
        *out = static_cast<IMMNotificationClient*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) AudioEnumerator::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) AudioEnumerator::Release()
{
    // Static: never deleted through its count.
    return static_cast<ULONG>(InterlockedDecrement(&m_references));
}

STDMETHODIMP AudioEnumerator::OnDeviceStateChanged(LPCWSTR id, DWORD newState)
{
    WriteLog("AudioEnumerator::OnDeviceStateChanged.....dwNewState = %d, DeviceId = %s", static_cast<int>(newState),
             Ansi(id).c_str());
    if (!id) return E_POINTER;
    switch (newState) {
    case DEVICE_STATE_DISABLED:
    case DEVICE_STATE_NOTPRESENT:
    case DEVICE_STATE_UNPLUGGED: DeviceWentAway(id); return S_OK;
    case DEVICE_STATE_ACTIVE: return DeviceBecameActive(id);
    default: return S_OK;
    }
}

void AudioEnumerator::DeviceWentAway(const std::wstring& id)
{
    int index = -1;
    {
        ScopedLock hold(m_listLock);
        for (size_t i = 0; i < m_devices.size(); ++i) {
            if (m_devices[i]->GetId() == id) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0) return;
        // Pointers handed out earlier stay valid: the device is set aside, not deleted.
        m_retired.push_back(std::move(m_devices[static_cast<size_t>(index)]));
        m_devices.erase(m_devices.begin() + index);
    }
    TellListeners(index, kAudioDeviceRemoved);
}

HRESULT AudioEnumerator::DeviceBecameActive(const std::wstring& id)
{
    if (!m_deviceEnumerator) return E_UNEXPECTED;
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
        LPWSTR candidateId = nullptr;
        if (FAILED(collection->Item(i, candidate.Out())) || FAILED(candidate->GetId(&candidateId))) {
            continue;
        }
        isCapture = id == candidateId;
        CoTaskMemFree(candidateId);
    }
    if (!isCapture) return hr;

    std::unique_ptr<AudioDevice> device;
    hr = AudioDevice::Create(id, name, device);
    if (FAILED(hr)) return hr;
    int index;
    {
        ScopedLock hold(m_listLock);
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

AudioEnumerator* GetAudioEnumerator()
{
    static AudioEnumerator enumerator;
    static const HRESULT initialised = enumerator.Init();
    (void)initialised;
    return &enumerator;
}
