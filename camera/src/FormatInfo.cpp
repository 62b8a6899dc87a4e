/*
 * Turns a DirectShow media type into a short text and keeps one such type with its list of frame
 * intervals. The constructor takes over both the type and the intervals. GetFrameRate and
 * SelectRate index the same interval list, and SelectRate writes its choice into the held type, so
 * a later GetMediaType builds its result from the changed type.
 */
#include "FormatInfo.h"
#include <camera/VideoFormat.h>

#include <filterbase/MediaType.h>

#include <cstdio>
#include <utility>

namespace
{

// Subtypes whose word the description carries.
struct SubtypeWord
{
    const GUID* subtype;
    const wchar_t* word;
};

const SubtypeWord kSubtypeWords[] = {
    {&MEDIASUBTYPE_RGB32, L"RGB32,"}, {&MEDIASUBTYPE_RGB24, L"RGB24,"},          {&MEDIASUBTYPE_YUY2, L"YUY2,"},
    {&MEDIASUBTYPE_MJPG, L"MJPG,"},   {&MEDIASUBTYPE_IEEE_FLOAT, L"IEEE_FLOAT"}, {&MEDIASUBTYPE_PCM, L"PCM"},
};

} // namespace

std::wstring DescribeMediaType(const AM_MEDIA_TYPE& type)
{
    // A subtype outside the table keeps the bare comma: 640 by 480 video gives ",640 x 480",
    // against "RGB32,640 x 480" for a listed one.
    std::wstring text = L",";
    for (const SubtypeWord& entry : kSubtypeWords) {
        if (IsEqualGUID(type.subtype, *entry.subtype)) {
            text = entry.word;
            break;
        }
    }
    if (IsEqualGUID(type.majortype, MEDIATYPE_Video)) {
        if (const BITMAPINFOHEADER* header = VideoBitmapHeader(type)) {
            wchar_t size[32];
            swprintf(size, 32, L"%ld x %ld", static_cast<long>(header->biWidth), static_cast<long>(header->biHeight));
            text += size;
        }
    }
    return text;
}

// Without intervals the count becomes 0, so every rate index is refused; this test needs
// m_intervals declared ahead of m_intervalCount.
FormatInfoImpl::FormatInfoImpl(std::wstring description, AM_MEDIA_TYPE* type, TaskMemory<LONGLONG>&& intervals,
                               int count) noexcept
    : m_description(std::move(description)), m_intervals(std::move(intervals)),
      m_intervalCount(m_intervals ? count : 0), m_type(type)
{}

FormatInfoImpl::~FormatInfoImpl()
{
    filterbase::DeleteMediaType(m_type);
}

const std::wstring& STDMETHODCALLTYPE FormatInfoImpl::GetDescription()
{
    return m_description;
}

HRESULT STDMETHODCALLTYPE FormatInfoImpl::GetMediaType(AM_MEDIA_TYPE** out)
{
    if (!out) return E_POINTER;
    *out = filterbase::CreateMediaType(*m_type);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE FormatInfoImpl::GetFrameRate(int index, int* fps)
{
    if (!fps) return E_POINTER;
    if (index < 0 || index >= m_intervalCount) return E_INVALIDARG;
    // Intervals are in 100 ns units and the division truncates: 333333 gives 30, 333667 gives 29.
    const LONGLONG interval = m_intervals.Get()[index];
    // A camera that reports an interval of 0 has no rate to tell.
    *fps = interval > 0 ? static_cast<int>(10000000LL / interval) : 0;
    return S_OK;
}

int STDMETHODCALLTYPE FormatInfoImpl::GetSelectedRateIndex()
{
    return m_selectedRate;
}

HRESULT STDMETHODCALLTYPE FormatInfoImpl::SelectRate(int index)
{
    if (index < 0 || index >= m_intervalCount) return E_INVALIDARG;
    m_selectedRate = index;
    // The index stays selected even when the type has no frame time to update.
    if (REFERENCE_TIME* avgTime = VideoAvgTimePerFrame(*m_type)) *avgTime = m_intervals.Get()[index];
    return S_OK;
}

LONG FormatInfoImpl::Width() const noexcept
{
    const BITMAPINFOHEADER* header = VideoBitmapHeader(*m_type);
    return header ? header->biWidth : 0;
}

LONG FormatInfoImpl::Height() const noexcept
{
    const BITMAPINFOHEADER* header = VideoBitmapHeader(*m_type);
    // The sign is kept, so a top-down bitmap gives a negative height.
    return header ? header->biHeight : 0;
}
