#include <camera/DeviceEnumerator.h>
#include "DeviceInfo.h"
#include "DeviceProperties.h"

#include <framework/ProcessObject.h>

#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace
{

using DeviceList = std::vector<ComPtr<DeviceInfoImpl>>;

// Every video input device whose "DevicePath" can be read, in enumeration order. S_FALSE
// (and no device) for an empty category.
HRESULT EnumerateVideoDevices(DeviceList& target)
{
    ComPtr<ICreateDevEnum> systemEnumerator;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                  systemEnumerator.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IEnumMoniker> monikers;
    hr = systemEnumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.Out(), 0);
    if (hr != S_OK || !monikers) return hr;
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.Out()))) {
            continue;
        }
        std::wstring path;
        if (FAILED(ReadDeviceString(bag.Get(), L"DevicePath", path))) continue;
        ComPtr<IDeviceInfo> device;
        if (FAILED(SharedObject<DeviceInfoImpl>::Create(device.Out(), moniker.Get(), ToUpper(std::move(path))))) {
            continue;
        }
        target.emplace_back(static_cast<DeviceInfoImpl*>(device.Get()));
    }
    return hr;
}

// The process-wide enumerator, a ProcessObject: references are counted for the check at
// Shutdown and free nothing.
class DeviceEnumeratorImpl : public IDeviceEnumerator
{
public:
    using InterfaceList = Interfaces<IDeviceEnumerator>;

    DeviceEnumeratorImpl() = default;
    // Only checks that Shutdown let go of everything: what is still held is left unreleased.
    virtual ~DeviceEnumeratorImpl();
    DeviceEnumeratorImpl(const DeviceEnumeratorImpl&) = delete;
    DeviceEnumeratorImpl& operator=(const DeviceEnumeratorImpl&) = delete;

    // Releases the devices (with their monikers) and the listeners still added; a later use
    // enumerates again.
    void Shutdown();

    int STDMETHODCALLTYPE GetDeviceCount(BOOL video) override
    {
        EnsureEnumerated();
        return video ? static_cast<int>(m_videoDevices.size()) : 0;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        EnsureEnumerated();
        // The audio list is always empty.
        if (!video || index < 0 || index >= static_cast<int>(m_videoDevices.size())) return E_INVALIDARG;
        *out = m_videoDevices[static_cast<size_t>(index)].Get();
        (*out)->AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) override;

    HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener* listener) override
    {
        if (!listener) return E_INVALIDARG;
        m_listeners.emplace_back(listener);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener* listener) override
    {
        auto found =
            std::find_if(m_listeners.begin(), m_listeners.end(),
                         [listener](const ComPtr<IDeviceChangeListener>& held) { return held.Get() == listener; });
        if (!listener || found == m_listeners.end()) return E_INVALIDARG;
        m_listeners.erase(found);
        return S_OK;
    }

private:
    void EnsureEnumerated()
    {
        if (m_enumerated) return;
        m_enumerated = true;
        EnumerateVideoDevices(m_videoDevices);
    }

    static bool IsVideoInterfaceBroadcast(WPARAM event, const DEV_BROADCAST_HDR* header);

    BOOL m_enumerated = FALSE;
    DeviceList m_videoDevices;
    std::vector<ComPtr<IDeviceChangeListener>> m_listeners;
};

DeviceEnumeratorImpl::~DeviceEnumeratorImpl()
{
    if (m_videoDevices.empty() && m_listeners.empty()) return;
    OutputDebugStringA(" *** DeviceEnumerator destroyed before its Shutdown \n");
    // Released now, they would go after COM.
    for (ComPtr<DeviceInfoImpl>& device : m_videoDevices) static_cast<void>(device.Detach());
    for (ComPtr<IDeviceChangeListener>& listener : m_listeners) static_cast<void>(listener.Detach());
}

void DeviceEnumeratorImpl::Shutdown()
{
    DeviceList devices = std::move(m_videoDevices);
    std::vector<ComPtr<IDeviceChangeListener>> listeners = std::move(m_listeners);
    m_videoDevices.clear();
    m_listeners.clear();
    m_enumerated = FALSE;
    // Released with the members already empty: a listener's destructor may call back.
}

bool DeviceEnumeratorImpl::IsVideoInterfaceBroadcast(WPARAM event, const DEV_BROADCAST_HDR* header)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) return false;
    // The class id must lie inside the broadcast the sender sized.
    if (header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) return false;
    const auto* deviceInterface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    return IsEqualGUID(deviceInterface->dbcc_classguid, KSCATEGORY_VIDEO) != FALSE;
}

HRESULT STDMETHODCALLTYPE DeviceEnumeratorImpl::OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header)
{
    if (!header || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return S_OK;
    if (!IsVideoInterfaceBroadcast(event, header)) return S_OK;
    m_enumerated = TRUE;

    DeviceList fresh;
    const HRESULT hr = EnumerateVideoDevices(fresh);
    // A failed enumeration says nothing about the devices: the list stays as it was.
    if (FAILED(hr)) return hr;

    DeviceList old = std::move(m_videoDevices);
    m_videoDevices.clear();
    int changeIndex = 0;
    int change = kDeviceNothingFound;
    // Held until the listeners have been told: a removed device lives on through them.
    ComPtr<DeviceInfoImpl> changed;
    for (size_t position = 0; position < old.size(); ++position) {
        const std::wstring& path = old[position]->EnumeratedPath();
        auto match = std::find_if(fresh.begin(), fresh.end(), [&path](const ComPtr<DeviceInfoImpl>& candidate) {
            return candidate->EnumeratedPath() == path;
        });
        if (match != fresh.end()) {
            m_videoDevices.push_back(std::move(old[position]));
            fresh.erase(match);
        } else {
            changeIndex = static_cast<int>(position);
            change = kDeviceRemoved;
            changed = std::move(old[position]);
        }
    }
    for (ComPtr<DeviceInfoImpl>& device : fresh) {
        m_videoDevices.push_back(device);
        changeIndex = static_cast<int>(m_videoDevices.size()) - 1;
        change = kDeviceAdded;
        changed = std::move(device);
    }
    old.clear();
    fresh.clear();

    // A listener may add or remove listeners while it is told.
    const std::vector<ComPtr<IDeviceChangeListener>> listeners = m_listeners;
    for (const ComPtr<IDeviceChangeListener>& listener : listeners) {
        listener->OnDeviceChanged(changeIndex, change, changed.Get());
    }
    return hr;
}

} // namespace

namespace
{

ProcessObject<DeviceEnumeratorImpl>& Enumerator()
{
    static ProcessObject<DeviceEnumeratorImpl> enumerator;
    return enumerator;
}

} // namespace

IDeviceEnumerator* GetDeviceEnumerator()
{
    return &Enumerator();
}

void ShutdownDeviceEnumerator()
{
    ProcessObject<DeviceEnumeratorImpl>& enumerator = Enumerator();
    enumerator.Shutdown();
    if (enumerator.OutstandingReferences() != 0) {
        OutputDebugStringA(" *** DeviceEnumerator still referenced at its Shutdown \n");
    }
}
