#pragma once
// Reading video format blocks by their format type and size.

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

// The bitmap header of a video format block: inside a VIDEOINFOHEADER for FORMAT_VideoInfo,
// inside a VIDEOINFOHEADER2 for FORMAT_VideoInfo2, each only when the block is at least
// that structure's size. Null for any other format type, a short block or no block.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& type) noexcept;

// The frame interval of a video format block under the same rule, or null.
REFERENCE_TIME* VideoAvgTimePerFrame(AM_MEDIA_TYPE& type) noexcept;

// The format block as a VIDEOINFOHEADER: the block itself for FORMAT_VideoInfo, the fields
// of a VIDEOINFOHEADER2 copied into `storage` for FORMAT_VideoInfo2; null when the block
// cannot be read as either.
const VIDEOINFOHEADER* AsVideoInfoHeader(const AM_MEDIA_TYPE& type, VIDEOINFOHEADER& storage) noexcept;
