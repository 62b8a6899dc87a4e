#pragma once
// A picture file's pixels, decoded with the platform's imaging component.

#include <framework/ComPtr.h>

#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

namespace MainWindowTest
{
// The pixels of the first frame of the picture at `path`, converted to the 32-bit `format`
// (GUID_WICPixelFormat32bppBGR or ...BGRA), row after row; whether it could be read.
inline bool DecodePicture(const std::wstring& path, REFWICPixelFormatGUID format, UINT* width, UINT* height,
                          std::vector<UINT32>* pixels)
{
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    HRESULT hr =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, factory.Out());
    if (SUCCEEDED(hr))
        hr = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.Get(), format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) hr = converter->GetSize(width, height);
    if (SUCCEEDED(hr)) {
        pixels->resize(static_cast<size_t>(*width) * *height);
        hr = converter->CopyPixels(nullptr, *width * 4, static_cast<UINT>(pixels->size() * 4),
                                   reinterpret_cast<BYTE*>(pixels->data()));
    }
    return SUCCEEDED(hr);
}
} // namespace MainWindowTest
