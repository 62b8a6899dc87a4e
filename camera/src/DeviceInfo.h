/*
 * Declares a device object that starts with a moniker and a path and fills in its name, path and
 * formats at the first getter that needs them. The state below m_loadLock is written by that
 * single load, except the current index and the user value, which callers may set.
 */
#pragma once
// The object behind IDeviceInfo.

#include "FormatInfo.h"

#include <camera/DeviceEnumerator.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/SharedObject.h>

#include <string>
#include <vector>

class DeviceInfoImpl : public IDeviceInfo
{
public:
    using InterfaceList = Interfaces<IDeviceInfo>;

    // A video device from its moniker; `devicePath` is the upper-cased "DevicePath" read at
    // enumeration, by which device changes match old and new objects.
    DeviceInfoImpl(IMoniker* moniker, std::wstring devicePath) noexcept;
    virtual ~DeviceInfoImpl();
    DeviceInfoImpl(const DeviceInfoImpl&) = delete;
    DeviceInfoImpl& operator=(const DeviceInfoImpl&) = delete;

    HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker** out) override;
    const std::wstring& STDMETHODCALLTYPE GetFriendlyName() override;
    const std::wstring& STDMETHODCALLTYPE GetDevicePath() override;
    int STDMETHODCALLTYPE GetWaveInId() override;
    int STDMETHODCALLTYPE GetFormatCount() override;
    int STDMETHODCALLTYPE GetCurrentFormatIndex() override;
    AM_MEDIA_TYPE* STDMETHODCALLTYPE GetCurrentMediaType() override;
    HRESULT STDMETHODCALLTYPE SetCurrentFormatIndex(int index) override;
    HRESULT STDMETHODCALLTYPE GetFormat(int index, IFormatInfo** out) override;
    HRESULT STDMETHODCALLTYPE SetUserValue(int value) override;
    int STDMETHODCALLTYPE GetUserValue() override;

    // The path known without loading the properties.
    const std::wstring& EnumeratedPath() const noexcept { return m_enumeratedPath; }

private:
    // Every method that reads a loaded field calls this first; it reports no error, so failure
    // shows only as empty strings or no formats.
    void EnsureLoaded();
    HRESULT LoadProperties();
    HRESULT EnumerateFormats(const ComPtr<IBaseFilter>& filter, const ComPtr<IPin>& capturePin);

    // Taken only in EnsureLoaded; the setters do not hold it.
    CriticalSection m_loadLock;
    bool m_loaded = false;
    const int m_kind = 1;
    ComPtr<IMoniker> m_moniker;
    std::wstring m_friendlyName;
    // Read again from the property bag during the load, so it stays empty until then, or if the
    // read fails.
    std::wstring m_devicePath;
    const int m_waveInId = 0;
    std::vector<ComPtr<FormatInfoImpl>> m_formats;
    // Index into m_formats; 0 also stands for an empty list, so check the count before using it.
    int m_currentFormat = 0;
    int m_userValue = 0;
    const std::wstring m_enumeratedPath;
};
