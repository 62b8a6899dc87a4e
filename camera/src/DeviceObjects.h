#pragma once
// The objects behind IFormatInfo and IDeviceInfo.

#include <camera/DeviceEnumerator.h>

#include <framework/ComPtr.h>
#include <framework/SharedObject.h>
#include <framework/Lock.h>

#include <string>
#include <vector>

class FormatInfoImpl : public IFormatInfo
{
public:
    using InterfaceList = Interfaces<IFormatInfo>;

    // Takes over `type` (freed with DeleteMediaType) and `intervals` (CoTaskMemFree; may be
    // null with a count of 0).
    FormatInfoImpl(std::wstring description, AM_MEDIA_TYPE* type, LONGLONG* intervals, int count) noexcept;
    virtual ~FormatInfoImpl();
    FormatInfoImpl(const FormatInfoImpl&) = delete;
    FormatInfoImpl& operator=(const FormatInfoImpl&) = delete;

    const std::wstring& STDMETHODCALLTYPE GetDescription() override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT STDMETHODCALLTYPE GetFrameRate(int index, int* fps) override;
    int STDMETHODCALLTYPE GetSelectedRateIndex() override;
    HRESULT STDMETHODCALLTYPE SelectRate(int index) override;

    // Width and height of the format's bitmap header (the format block holds one).
    LONG Width() const noexcept;
    LONG Height() const noexcept;

private:
    int m_selectedRate = 0;
    std::wstring m_description;
    LONGLONG* m_intervals;
    int m_intervalCount;
    AM_MEDIA_TYPE* m_type;
};

// The text of a format: the subtype's word and, for video, the size of the bitmap header.
std::wstring DescribeMediaType(const AM_MEDIA_TYPE& type);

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
    void EnsureLoaded();
    HRESULT LoadProperties();
    HRESULT EnumerateFormats(const ComPtr<IBaseFilter>& filter, const ComPtr<IPin>& capturePin);

    CriticalSection m_loadLock;
    bool m_loaded = false;
    const int m_kind = 1;
    ComPtr<IMoniker> m_moniker;
    std::wstring m_friendlyName;
    std::wstring m_devicePath;
    const int m_waveInId = 0;
    std::vector<ComPtr<FormatInfoImpl>> m_formats;
    int m_currentFormat = 0;
    int m_userValue = 0;
    const std::wstring m_enumeratedPath;
};

// Reads a string property of a device's property bag.
HRESULT ReadDeviceString(IPropertyBag* bag, const wchar_t* name, std::wstring& value);
// The text in upper case.
std::wstring ToUpper(std::wstring text);
// The first pin of the filter whose pin category is PIN_CATEGORY_CAPTURE.
HRESULT FindCapturePin(IBaseFilter* filter, IPin** pin);
