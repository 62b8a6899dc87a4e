// Frame intake: the format notice and DrawFrame.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include <framework/Lock.h>
#include <shell/Log.h>

#include <mfapi.h>
#include <mferror.h>

#include <cstring>
#include <new>

namespace
{
const char kLogSource[] = "DrawDevice";

const GUID kMjpgSubtype = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kYuy2Subtype = {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

D2D1_BITMAP_PROPERTIES FrameBitmapProperties(ID2D1RenderTarget* target)
{
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    if (target) target->GetDpi(&dpiX, &dpiY);
    // The fourth byte of a frame pixel is padding: frames are opaque.
    return D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), dpiX, dpiY);
}
} // namespace

HRESULT DrawDevice::SetMirror(BOOL horizontal, BOOL vertical)
{
    m_mirrorHorizontal = horizontal;
    m_mirrorVertical = vertical;
    return S_OK;
}

HRESULT DrawDevice::SelectConverter(const GUID& subtype)
{
    const GUID& wanted = IsEqualGUID(subtype, kMjpgSubtype) ? kYuy2Subtype : subtype;
    for (const GUID& accepted : FormatConversionTable)
        if (IsEqualGUID(wanted, accepted)) return S_OK;
    return MF_E_INVALIDMEDIATYPE;
}

HRESULT DrawDevice::UploadBitmap(ComPtr<ID2D1Bitmap>& bitmap, UINT32 width, UINT32 height, const BYTE* firstRow,
                                 INT32 pitch)
{
    // A bitmap of the size is reused: one upload per frame, no creation.
    if (bitmap) {
        const D2D1_SIZE_U size = bitmap->GetPixelSize();
        if (size.width == width && size.height == height)
            return bitmap->CopyFromMemory(nullptr, firstRow, static_cast<UINT32>(pitch));
    }
    const HRESULT hr =
        m_platform.CreateBitmap(m_pHwndRT.Get(), D2D1::SizeU(width, height), firstRow, static_cast<UINT32>(pitch),
                                FrameBitmapProperties(m_pHwndRT.Get()), bitmap.Out());
    if (SUCCEEDED(hr)) MadeResource(m_pHwndRT.Get(), bitmap.Get());
    return hr;
}

HRESULT DrawDevice::UploadFrame(const BYTE* pixels, LONG stride)
{
    const bool bottomUp = stride <= 0;
    if (!m_frameShrunk) {
        // A negative pitch reads the rows from the buffer's last one back to its first.
        const BYTE* firstRow = bottomUp ? pixels + static_cast<size_t>(m_frameHeight - 1) * m_frameWidth * 4 : pixels;
        const HRESULT hr = UploadBitmap(m_pFrameBitmap, m_frameWidth, m_frameHeight, firstRow, m_frameStride);
        if (hr != E_OUTOFMEMORY) return hr;
        // The device cannot hold a bitmap of the frame's size: shrink this and later frames.
        m_frameShrunk = true;
    }

    const UINT32 size = m_workingWidth * m_workingHeight * 4;
    if (!m_shrinkBuffer || m_shrinkBufferSize != size) {
        m_shrinkBuffer.reset(new (std::nothrow) BYTE[size]);
        m_shrinkBufferSize = m_shrinkBuffer ? size : 0;
        if (!m_shrinkBuffer) return E_OUTOFMEMORY;
    }
    m_resizer.Resize(pixels, static_cast<int>(m_frameWidth), static_cast<int>(m_frameHeight),
                     static_cast<std::ptrdiff_t>(m_frameWidth) * 4, m_shrinkBuffer.get(),
                     static_cast<int>(m_workingWidth), static_cast<int>(m_workingHeight),
                     static_cast<std::ptrdiff_t>(m_workingWidth) * 4);
    const INT32 pitch = static_cast<INT32>(m_workingWidth * 4);
    const BYTE* firstRow =
        bottomUp ? m_shrinkBuffer.get() + static_cast<size_t>(m_workingHeight - 1) * pitch : m_shrinkBuffer.get();
    return UploadBitmap(m_pFrameBitmap, m_workingWidth, m_workingHeight, firstRow, bottomUp ? -pitch : pitch);
}

HRESULT DrawDevice::DrawFrame(const BYTE* pixels, LONG stride, UINT32 length, UINT32)
{
    SurfaceLock lock(m_lock);
    if (!m_active || !m_pHwndRT) return S_OK;

    const UINT64 needed = static_cast<UINT64>(m_frameWidth) * m_frameHeight * 4;
    if (!pixels || needed == 0 || needed > 0xFFFFFFFFu || length < needed) {
        if (!m_refusingFrames)
            WriteLog("%s:%d:DrawFrame refused: %u bytes for a frame of %u x %u", kLogSource, __LINE__,
                     static_cast<unsigned>(length), static_cast<unsigned>(m_frameWidth),
                     static_cast<unsigned>(m_frameHeight));
        m_refusingFrames = true;
        return E_INVALIDARG;
    }
    m_refusingFrames = false;

    const INT32 pitch = static_cast<INT32>(m_frameWidth * 4);
    m_frameStride = stride > 0 ? pitch : -pitch;
    const UINT32 size = static_cast<UINT32>(needed);
    if (!m_frameBuffer || m_frameBufferSize != size) {
        m_frameBuffer.reset(new (std::nothrow) BYTE[size]);
        m_frameBufferSize = m_frameBuffer ? size : 0;
    }

    // Frozen: the picture on show keeps its bitmap, and intake goes on in a bitmap of its own.
    if (m_frozen && m_pShownBitmap) {
        // The frame on show is still the kept one: its bitmap is brought up to it first.
        CatchUpFrameBitmap();
        if (!m_pFrozenBitmap) m_pFrozenBitmap = m_pShownBitmap;
        if (m_pFrameBitmap == m_pFrozenBitmap) m_pFrameBitmap.Reset();
    }

    if (m_frameBuffer) {
        memcpy(m_frameBuffer.get(), pixels, size);
        m_keptWidth = m_frameWidth;
        m_keptHeight = m_frameHeight;
        m_keptStride = m_frameStride;
    }
    // With a drawing over the live picture, the frame and the drawing are blended here and
    // the frame bitmap waits for a pass that needs it; else the frame is uploaded as it is.
    HRESULT hr = S_OK;
    const bool blended = !m_frozen && FramePassBlendsOnProcessor() && SUCCEEDED(UploadComposedFrame());
    if (blended) {
        m_frameBitmapBehind = true;
    } else {
        m_frameBitmapBehind = false;
        hr = UploadFrame(pixels, stride);
    }

    if (!m_frozen) hr = WindowPass(true);
    return hr;
}
