/*
 * Opens an image file through WIC and returns it as premultiplied BGRA with neither side longer
 * than a bound, as a bitmap in memory or as one of a Direct2D target. Both loaders need the shared
 * factory, so the calling thread must have initialised COM. They then build the same chain of
 * decoder, frame, optional scaler and converter, whose pixels are computed when its end is read,
 * in the loaders' last step.
 */
#include <shell/PictureFiles.h>

#include <shell/GraphicsFactories.h>

#include <framework/ComPtr.h>

#include <algorithm>

namespace
{
// Frame 0 of the file, scaled to the bound and converted to premultiplied BGRA; nothing is
// decoded yet: the pixels are read when the result's are.
HRESULT BoundedSource(IWICImagingFactory* wic, PCWSTR path, UINT longestSide, IWICBitmapSource** source,
                      D2D1_SIZE_U* fileSize)
{
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmapSource> scaled;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr =
        wic->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
    // BoundedPictureSize would turn a zero side into 1 when it shrinks, so an image without pixels
    // is refused first.
    if (SUCCEEDED(hr) && (width == 0 || height == 0)) hr = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    if (SUCCEEDED(hr)) {
        scaled = frame.Get();
        const D2D1_SIZE_U bounded = BoundedPictureSize(width, height, longestSide);
        if (bounded.width != width || bounded.height != height) {
            ComPtr<IWICBitmapScaler> scaler;
            hr = wic->CreateBitmapScaler(scaler.Out());
            // Fant: every source pixel counts, as a large reduction needs.
            if (SUCCEEDED(hr))
                hr = scaler->Initialize(frame.Get(), bounded.width, bounded.height, WICBitmapInterpolationModeFant);
            // The converter reads whatever `scaled` holds: the frame when it fits, else the
            // scaler, which this reference keeps alive beyond the block.
            if (SUCCEEDED(hr)) scaled = scaler.Get();
        }
    }
    if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(scaled.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut);
    if (SUCCEEDED(hr)) {
        if (fileSize) *fileSize = D2D1::SizeU(width, height);
        *source = converter.Detach();
    }
    return hr;
}
} // namespace

D2D1_SIZE_U BoundedPictureSize(UINT width, UINT height, UINT longestSide) noexcept
{
    const UINT longest = std::max(width, height);
    // A bound of 0 means no bound, and a picture is never enlarged.
    if (longestSide == 0 || longest <= longestSide) return D2D1::SizeU(width, height);
    const double scale = static_cast<double>(longestSide) / longest;
    // Rounds to nearest: 4000 by 1000 bound to 1000 has scale 0.25 and gives 1000 by 250. For 5000
    // by 1 the height is 0.2 + 0.5, cut to 0, which the lower limit raises to 1.
    const UINT w = static_cast<UINT>(width * scale + 0.5);
    const UINT h = static_cast<UINT>(height * scale + 0.5);
    return D2D1::SizeU(std::max(1u, std::min(w, longestSide)), std::max(1u, std::min(h, longestSide)));
}

UINT PictureLongestSide(ID2D1RenderTarget* target)
{
    UINT longest = kPictureLongestSide;
    if (!target) return longest;
    const D2D1_SIZE_U size = target->GetPixelSize();
    longest = std::max(longest, std::max(size.width, size.height));
    // The target's own limit is applied last, as it cannot make a larger bitmap; a limit of 0 is
    // ignored.
    const UINT largest = target->GetMaximumBitmapSize();
    return largest ? std::min(longest, largest) : longest;
}

HRESULT DecodePictureFile(PCWSTR path, UINT longestSide, IWICBitmap** picture, D2D1_SIZE_U* fileSize)
{
    if (!picture) return E_POINTER;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapSource> source;
    ComPtr<IWICBitmap> decoded;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) hr = BoundedSource(wic.Get(), path, longestSide, source.Out(), fileSize);
    // Caching on load reads the pixels now, so decoding errors surface in this call.
    if (SUCCEEDED(hr)) hr = wic->CreateBitmapFromSource(source.Get(), WICBitmapCacheOnLoad, decoded.Out());
    if (SUCCEEDED(hr)) *picture = decoded.Detach();
    return hr;
}

HRESULT LoadPictureFromFile(ID2D1RenderTarget* target, PCWSTR path, ID2D1Bitmap** bitmap, D2D1_SIZE_U* fileSize)
{
    if (!target || !bitmap) return E_POINTER;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapSource> source;
    ComPtr<ID2D1Bitmap> made;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) hr = BoundedSource(wic.Get(), path, PictureLongestSide(target), source.Out(), fileSize);
    if (SUCCEEDED(hr)) hr = target->CreateBitmapFromWicBitmap(source.Get(), nullptr, made.Out());
    if (SUCCEEDED(hr)) *bitmap = made.Detach();
    return hr;
}
