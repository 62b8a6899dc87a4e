/*
 * Describes one video device on demand: the constructor only stores the moniker and path, and the
 * getters that need more go through EnsureLoaded, which runs LoadProperties once under a lock.
 * That reads the names from the property bag, then binds the capture filter, finds its capture pin
 * and hands both to EnumerateFormats. The resulting list holds MJPG formats sorted by size, and
 * m_currentFormat indexes into it. The moniker, the enumerated path and the user value are
 * reachable without loading.
 */
#include "DeviceInfo.h"
#include "DeviceProperties.h"
#include <camera/VideoFormat.h>

#include <framework/Lock.h>
#include <filterbase/MediaType.h>

#include <algorithm>
#include <utility>

// A null moniker is accepted here; GetMoniker and LoadProperties then answer E_FAIL.
DeviceInfoImpl::DeviceInfoImpl(IMoniker* moniker, std::wstring devicePath) noexcept
    : m_moniker(moniker), m_enumeratedPath(std::move(devicePath))
{}

DeviceInfoImpl::~DeviceInfoImpl() {}

void DeviceInfoImpl::EnsureLoaded()
{
    // Held for the whole load, so a second thread waits for the finished result instead of seeing
    // half of it.
    ScopedLock hold(m_loadLock);
    if (m_loaded) return;
    // Set before the load and whatever its result: a failed load is not tried again, and the
    // getters then give whatever was read before the failure.
    m_loaded = true;
    LoadProperties();
}

HRESULT DeviceInfoImpl::LoadProperties()
{
    if (!m_moniker) return E_FAIL;
    ComPtr<IPropertyBag> bag;
    HRESULT hr = m_moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.Out());
    if (FAILED(hr)) return hr;
    std::wstring path;
    // The strings come before the filter is bound, so a device whose filter cannot be created
    // still has its name and path, with a format count of 0.
    if (SUCCEEDED(ReadDeviceString(bag.Get(), L"DevicePath", path))) m_devicePath = ToUpper(std::move(path));
    ReadDeviceString(bag.Get(), L"FriendlyName", m_friendlyName);

    ComPtr<IBaseFilter> filter;
    hr = m_moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IPin> capturePin;
    hr = FindCapturePin(filter.Get(), capturePin.Out());
    if (FAILED(hr)) return hr;
    return EnumerateFormats(filter, capturePin);
}

HRESULT DeviceInfoImpl::EnumerateFormats(const ComPtr<IBaseFilter>& filter, const ComPtr<IPin>& capturePin)
{
    ComPtr<IAMStreamConfig> config;
    HRESULT hr = capturePin.As(config);
    if (FAILED(hr)) return hr;
    int count = 0;
    int capsSize = 0;
    hr = config->GetNumberOfCapabilities(&count, &capsSize);
    if (FAILED(hr)) return hr;
    // GetStreamCaps writes a whole VIDEO_STREAM_CONFIG_CAPS whatever size the driver reports:
    // the buffer holds at least one.
    std::vector<BYTE> caps(std::max(static_cast<size_t>(std::max(capsSize, 0)), sizeof(VIDEO_STREAM_CONFIG_CAPS)));
    ComPtr<IAMVideoControl> videoControl;
    // Optional: without IAMVideoControl the formats are still listed, each with no intervals and a
    // count of 0.
    filter.As(videoControl);

    std::vector<ComPtr<FormatInfoImpl>> formats;
    SIZE previousSize = {0, 0};
    GUID previousSubtype = GUID_NULL;
    for (int index = 0; index < count; ++index) {
        AM_MEDIA_TYPE* type = nullptr;
        if (FAILED(config->GetStreamCaps(index, &type, caps.data())) || !type) continue;
        std::wstring description = DescribeMediaType(*type);
        // Points into the format block of `type`, so it must not be used once the type is deleted.
        const BITMAPINFOHEADER* header = VideoBitmapHeader(*type);
        // Only video MJPG formats whose block tells their size can be offered.
        if (description.compare(0, 4, L"MJPG") != 0 || !IsEqualGUID(type->majortype, MEDIATYPE_Video) || !header) {
            filterbase::DeleteMediaType(type);
            continue;
        }
        // Compared with the last format that passed the filters, not with the whole list. If the
        // driver gives 640 x 480 as FORMAT_VideoInfo, the same size as VIDEOINFOHEADER2, then 1280
        // x 720 in the same two forms, the first and third stay.
        const bool sameSize = header->biWidth == previousSize.cx && header->biHeight == previousSize.cy;
        if (IsEqualGUID(type->formattype, FORMAT_VideoInfo)) {
            if (sameSize && IsEqualGUID(type->subtype, previousSubtype)) {
                filterbase::DeleteMediaType(type);
                continue;
            }
            previousSubtype = type->subtype;
        } else if (sameSize) {
            // A VIDEOINFOHEADER2 repeat of the size just listed.
            filterbase::DeleteMediaType(type);
            continue;
        }
        previousSize = {header->biWidth, header->biHeight};

        TaskMemory<LONGLONG> intervals;
        long intervalCount = 0;
        // `index` is the driver's capability number, which differs from the position in `formats`
        // once an entry is skipped or the list is sorted.
        if (videoControl && FAILED(videoControl->GetFrameRateList(capturePin.Get(), index, previousSize, &intervalCount,
                                                                  intervals.Out()))) {
            intervals.Reset();
            intervalCount = 0;
        }
        ComPtr<IFormatInfo> format;
        if (FAILED(SharedObject<FormatInfoImpl>::Create(format.Out(), std::move(description), type,
                                                        std::move(intervals), static_cast<int>(intervalCount)))) {
            // The object never took the type over; the intervals go with their holder.
            filterbase::DeleteMediaType(type);
            continue;
        }
        // Inserting at the front reverses the driver's order, and the stable sort keeps that
        // reversal among equal sizes: the one the driver named first ends up last.
        formats.insert(formats.begin(), ComPtr<FormatInfoImpl>(static_cast<FormatInfoImpl*>(format.Get())));
    }

    std::stable_sort(formats.begin(), formats.end(),
                     [](const ComPtr<FormatInfoImpl>& a, const ComPtr<FormatInfoImpl>& b) {
                         // Width decides and height only breaks ties: 640 x 480, 1280 x 720, 1280
                         // x 960.
                         if (a->Width() != b->Width()) return a->Width() < b->Width();
                         return a->Height() < b->Height();
                     });
    LONG largestWidth = 0;
    LONG largestHeight = 0;
    for (const ComPtr<FormatInfoImpl>& format : formats) {
        largestWidth = std::max(largestWidth, format->Width());
        largestHeight = std::max(largestHeight, format->Height());
    }
    // The last entry after the sort is the widest, and the tallest of that width.
    m_currentFormat = formats.empty() ? 0 : static_cast<int>(formats.size()) - 1;
    // A camera whose largest picture is 320 x 240 offers nothing usable.
    if (largestWidth <= 320 && largestHeight <= 240) {
        formats.clear();
        m_currentFormat = 0;
    }
    // Published only here, so an earlier failure leaves the list empty and the index at 0.
    m_formats = std::move(formats);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DeviceInfoImpl::GetMoniker(IMoniker** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!m_moniker) return E_FAIL;
    return m_moniker.CopyTo(out);
}

// The reference is to a member that only the load writes; it is valid as long as this object
// lives.
const std::wstring& STDMETHODCALLTYPE DeviceInfoImpl::GetFriendlyName()
{
    EnsureLoaded();
    return m_friendlyName;
}

const std::wstring& STDMETHODCALLTYPE DeviceInfoImpl::GetDevicePath()
{
    EnsureLoaded();
    return m_devicePath;
}

int STDMETHODCALLTYPE DeviceInfoImpl::GetWaveInId()
{
    EnsureLoaded();
    return m_waveInId;
}

int STDMETHODCALLTYPE DeviceInfoImpl::GetFormatCount()
{
    EnsureLoaded();
    return static_cast<int>(m_formats.size());
}

int STDMETHODCALLTYPE DeviceInfoImpl::GetCurrentFormatIndex()
{
    EnsureLoaded();
    return m_currentFormat;
}

AM_MEDIA_TYPE* STDMETHODCALLTYPE DeviceInfoImpl::GetCurrentMediaType()
{
    // Loading sets the current index (to the largest format): read it only afterwards.
    EnsureLoaded();
    ComPtr<IFormatInfo> format;
    // With no formats the index 0 is out of range, so GetFormat fails and the caller gets null.
    if (FAILED(GetFormat(m_currentFormat, format.Out()))) return nullptr;
    AM_MEDIA_TYPE* type = nullptr;
    return SUCCEEDED(format->GetMediaType(&type)) ? type : nullptr;
}

HRESULT STDMETHODCALLTYPE DeviceInfoImpl::SetCurrentFormatIndex(int index)
{
    // Must come before the assignment: a later first load would overwrite the chosen index with
    // its default.
    EnsureLoaded();
    if (index < 0 || index >= static_cast<int>(m_formats.size())) return E_INVALIDARG;
    m_currentFormat = index;
    return S_OK;
}

// On success the caller owns one reference to the format; on a bad index `*out` stays null.
HRESULT STDMETHODCALLTYPE DeviceInfoImpl::GetFormat(int index, IFormatInfo** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    EnsureLoaded();
    if (index < 0 || index >= static_cast<int>(m_formats.size())) return E_INVALIDARG;
    *out = m_formats[static_cast<size_t>(index)].Get();
    (*out)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DeviceInfoImpl::SetUserValue(int value)
{
    m_userValue = value;
    return S_OK;
}

int STDMETHODCALLTYPE DeviceInfoImpl::GetUserValue()
{
    return m_userValue;
}
