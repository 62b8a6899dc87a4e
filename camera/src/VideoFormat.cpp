#include <camera/VideoFormat.h>

#include <cstring>

namespace
{

bool IsVideoInfo(const AM_MEDIA_TYPE& type) noexcept
{
    return type.formattype == FORMAT_VideoInfo && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER);
}

bool IsVideoInfo2(const AM_MEDIA_TYPE& type) noexcept
{
    return type.formattype == FORMAT_VideoInfo2 && type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER2);
}

} // namespace

const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& type) noexcept
{
    if (IsVideoInfo(type)) return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (IsVideoInfo2(type)) return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

REFERENCE_TIME* VideoAvgTimePerFrame(AM_MEDIA_TYPE& type) noexcept
{
    if (IsVideoInfo(type)) return &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
    if (IsVideoInfo2(type)) return &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
    return nullptr;
}

const VIDEOINFOHEADER* AsVideoInfoHeader(const AM_MEDIA_TYPE& type, VIDEOINFOHEADER& storage) noexcept
{
    if (IsVideoInfo(type)) return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    if (!IsVideoInfo2(type)) return nullptr;
    const auto* info2 = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
    std::memset(&storage, 0, sizeof(storage));
    storage.rcSource = info2->rcSource;
    storage.rcTarget = info2->rcTarget;
    storage.dwBitRate = info2->dwBitRate;
    storage.dwBitErrorRate = info2->dwBitErrorRate;
    storage.AvgTimePerFrame = info2->AvgTimePerFrame;
    storage.bmiHeader = info2->bmiHeader;
    return &storage;
}
