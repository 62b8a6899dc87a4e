#pragma once
// Graphics helpers shared by the tests: a Direct2D target over a WIC bitmap whose pixels
// are read back, and PNG files written with WIC.

#include <framework/ComPtr.h>

#include <d2d1.h>
#include <wincodec.h>

#include <string>
#include <vector>

class WicPixelTarget
{
public:
    HRESULT Create(UINT width, UINT height, D2D1_RENDER_TARGET_TYPE type = D2D1_RENDER_TARGET_TYPE_DEFAULT);
    ID2D1RenderTarget* Target() const { return m_target.Get(); }
    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }

    // The pixel at (x, y) as 0xAARRGGBB, premultiplied.
    UINT32 Pixel(UINT x, UINT y) const;
    // All pixels, row by row.
    std::vector<UINT32> Pixels() const;

private:
    ComPtr<IWICBitmap> m_bitmap;
    ComPtr<ID2D1RenderTarget> m_target;
    UINT m_width = 0;
    UINT m_height = 0;
};

// Writes a width x height PNG of 32-bit BGRA pixels (0xAARRGGBB values, row by row).
HRESULT WritePng(const std::wstring& path, UINT width, UINT height, const std::vector<UINT32>& pixels);
