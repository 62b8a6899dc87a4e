#include "GraphicsTestSupport.h"

#include <shell/GraphicsFactories.h>

#include <gtest/gtest.h>

HRESULT WicPixelTarget::Create(UINT width, UINT height, D2D1_RENDER_TARGET_TYPE type)
{
    ComPtr<IWICImagingFactory> wic;
    ComPtr<ID2D1Factory> d2d;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) hr = GetD2DFactory(d2d.Out());
    if (SUCCEEDED(hr)) {
        hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, m_bitmap.Out());
    }
    if (SUCCEEDED(hr)) {
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            type, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
        hr = d2d->CreateWicBitmapRenderTarget(m_bitmap.Get(), properties, m_target.Out());
    }
    m_width = width;
    m_height = height;
    return hr;
}

UINT32 WicPixelTarget::Pixel(UINT x, UINT y) const
{
    UINT32 value = 0xDEADBEEF;
    WICRect rect{static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    EXPECT_EQ(S_OK, m_bitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&value)));
    return value;
}

std::vector<UINT32> WicPixelTarget::Pixels() const
{
    std::vector<UINT32> pixels(static_cast<size_t>(m_width) * m_height);
    EXPECT_EQ(S_OK, m_bitmap->CopyPixels(nullptr, m_width * 4, static_cast<UINT>(pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(pixels.data())));
    return pixels;
}

HRESULT WritePng(const std::wstring& path, UINT width, UINT height, const std::vector<UINT32>& pixels)
{
    if (pixels.size() != static_cast<size_t>(width) * height) return E_INVALIDARG;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) hr = wic->CreateStream(stream.Out());
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Out(), nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        hr = frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size() * 4),
                                reinterpret_cast<BYTE*>(const_cast<UINT32*>(pixels.data())));
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return hr;
}
