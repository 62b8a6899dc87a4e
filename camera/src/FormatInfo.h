#pragma once
// The object behind IFormatInfo, and the text of a format.

#include <camera/DeviceEnumerator.h>

#include <framework/SharedObject.h>
#include <framework/TaskMemory.h>

#include <string>

class FormatInfoImpl : public IFormatInfo
{
public:
    using InterfaceList = Interfaces<IFormatInfo>;

    // Takes over `type` (freed with DeleteMediaType) and `intervals` (`count` of them; an
    // empty block gives no interval).
    FormatInfoImpl(std::wstring description, AM_MEDIA_TYPE* type, TaskMemory<LONGLONG>&& intervals, int count) noexcept;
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
    TaskMemory<LONGLONG> m_intervals;
    int m_intervalCount;
    AM_MEDIA_TYPE* m_type;
};

// The text of a format: the subtype's word and, for video, the size of the bitmap header.
std::wstring DescribeMediaType(const AM_MEDIA_TYPE& type);
