#include <shell/GraphicsFactories.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <shell/DesignUnits.h>

#include <mutex>
#include <vector>

namespace
{
// {CACAF262-9370-4615-A13B-9F5539DA4C0A}
const CLSID kWicImagingFactoryClass = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
// {EC5EC8A9-C395-4314-9C77-54D7A935FF70}
const IID kWicImagingFactoryInterface = {0xEC5EC8A9, 0xC395, 0x4314, {0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70}};

// One process-wide factory: created under a guard on first use, handed out without one.
template <class T>
class FactorySingleton
{
public:
    // create(T** made, ComPtr<IUnknown>& kept) makes the factory and may leave in `kept` an
    // object of the factory that lives as long as the factory does.
    template <class Create>
    HRESULT Get(T** out, Create create)
    {
        std::lock_guard<std::mutex> lock(m_guard);
        if (!m_factory) {
            const HRESULT hr = create(m_factory.Out(), m_kept);
            if (FAILED(hr)) {
                m_kept.Reset();
                m_factory.Reset();
                return hr;
            }
        }
        return m_factory.CopyTo(out);
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_guard);
        m_kept.Reset();
        m_factory.Reset();
    }

private:
    std::mutex m_guard;
    ComPtr<T> m_factory;
    ComPtr<IUnknown> m_kept; // declared after the factory: released before it
};

FactorySingleton<ID2D1Factory>& D2DSingleton()
{
    static FactorySingleton<ID2D1Factory> singleton;
    return singleton;
}

FactorySingleton<IDWriteFactory>& DWriteSingleton()
{
    static FactorySingleton<IDWriteFactory> singleton;
    return singleton;
}

FactorySingleton<IWICImagingFactory>& WicSingleton()
{
    static FactorySingleton<IWICImagingFactory> singleton;
    return singleton;
}

// The imaging factory and its objects are COM objects, for threads that initialised COM at
// their own entry. The apartment is the thread owner's choice: a thread without COM of its
// own (none, or only the implicit multithreaded apartment) is refused, never initialised here.
HRESULT ThreadComState()
{
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    const HRESULT hr = CoGetApartmentType(&type, &qualifier);
    if (SUCCEEDED(hr) && qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA) return CO_E_NOTINITIALIZED;
    return hr;
}

enum class Sizing
{
    AsGiven,     // the caller's width and height (0 = unspecified)
    DipsToPixels // the image's own pixel size taken as DIPs
};

HRESULT TargetSize(IWICBitmapFrameDecode* frame, Sizing sizing, UINT width, UINT height, UINT* outWidth,
                   UINT* outHeight)
{
    UINT imageWidth = 0;
    UINT imageHeight = 0;
    HRESULT hr = frame->GetSize(&imageWidth, &imageHeight);
    if (FAILED(hr)) return hr;
    if (sizing == Sizing::DipsToPixels) {
        DipsToPixels(static_cast<int>(imageWidth), static_cast<int>(imageHeight), outWidth, outHeight);
        return S_OK;
    }
    if (width == 0 && imageHeight != 0) {
        const float ratio = static_cast<float>(height) / static_cast<float>(imageHeight);
        width = static_cast<UINT>(ratio * static_cast<float>(imageWidth));
    } else if (height == 0 && imageWidth != 0) {
        const float ratio = static_cast<float>(width) / static_cast<float>(imageWidth);
        height = static_cast<UINT>(ratio * static_cast<float>(imageHeight));
    }
    *outWidth = width;
    *outHeight = height;
    return S_OK;
}

// Frame 0 of the decoder, scaled when asked, converted to premultiplied BGRA and made a
// bitmap of the target.
HRESULT BitmapFromDecoder(IWICImagingFactory* wic, IWICBitmapDecoder* decoder, ID2D1RenderTarget* target, Sizing sizing,
                          UINT width, UINT height, ID2D1Bitmap** bitmap)
{
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmapSource> source;
    HRESULT hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr)) {
        source = frame.Get();
        const bool scale = sizing == Sizing::DipsToPixels || width != 0 || height != 0;
        if (scale) {
            UINT targetWidth = 0;
            UINT targetHeight = 0;
            ComPtr<IWICBitmapScaler> scaler;
            hr = TargetSize(frame.Get(), sizing, width, height, &targetWidth, &targetHeight);
            if (SUCCEEDED(hr)) hr = wic->CreateBitmapScaler(scaler.Out());
            if (SUCCEEDED(hr))
                hr = scaler->Initialize(frame.Get(), targetWidth, targetHeight, WICBitmapInterpolationModeCubic);
            if (SUCCEEDED(hr)) source = scaler.Get();
        }
    }
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(source.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut);
    }
    ComPtr<ID2D1Bitmap> made;
    if (SUCCEEDED(hr)) hr = target->CreateBitmapFromWicBitmap(converter.Get(), nullptr, made.Out());
    if (SUCCEEDED(hr)) *bitmap = made.Detach();
    return hr;
}

HRESULT LoadFromFile(ID2D1RenderTarget* target, PCWSTR path, Sizing sizing, UINT width, UINT height,
                     ID2D1Bitmap** bitmap)
{
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) {
        hr = wic->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad, decoder.Out());
    }
    if (SUCCEEDED(hr)) hr = BitmapFromDecoder(wic.Get(), decoder.Get(), target, sizing, width, height, bitmap);
    return hr;
}

CriticalSection& DrawingLock()
{
    static CriticalSection lock;
    return lock;
}
} // namespace

HRESULT GetD2DFactory(ID2D1Factory** factory)
{
    return D2DSingleton().Get(factory, [](ID2D1Factory** made, ComPtr<IUnknown>&) {
        return D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory), nullptr,
                                 reinterpret_cast<void**>(made));
    });
}

HRESULT GetDWriteFactory(IDWriteFactory** factory)
{
    return DWriteSingleton().Get(factory, [](IDWriteFactory** made, ComPtr<IUnknown>& kept) {
        HRESULT hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                         reinterpret_cast<IUnknown**>(made));
        // Wine 8's factory keeps no reference to its system font collection: the collection
        // goes with the last text format that uses it, and the next format builds it again.
        // Two threads that build it at the same moment (the controls' resource threads do)
        // leave it one reference short per extra thread, and the release of a later text
        // format then frees it under the formats still using it (a crash in
        // dwritetextformat_Release). Holding the collection from here on, as the factory on
        // Windows does itself, builds it once, on this thread under the guard, for the
        // factory's whole life. A collection that cannot be had leaves the factory usable.
        ComPtr<IDWriteFontCollection> systemFonts;
        if (SUCCEEDED(hr) && SUCCEEDED((*made)->GetSystemFontCollection(systemFonts.Out(), FALSE))) kept = systemFonts;
        return hr;
    });
}

HRESULT GetWicFactory(IWICImagingFactory** factory)
{
    const HRESULT com = ThreadComState();
    if (FAILED(com)) return com;
    return WicSingleton().Get(factory, [](IWICImagingFactory** made, ComPtr<IUnknown>&) {
        return CoCreateInstance(kWicImagingFactoryClass, nullptr, CLSCTX_INPROC_SERVER, kWicImagingFactoryInterface,
                                reinterpret_cast<void**>(made));
    });
}

HRESULT ReleaseWicFactory()
{
    WicSingleton().Reset();
    return S_OK;
}

HRESULT LoadBitmapFromFile(ID2D1RenderTarget* target, PCWSTR path, UINT width, UINT height, ID2D1Bitmap** bitmap)
{
    return LoadFromFile(target, path, Sizing::AsGiven, width, height, bitmap);
}

HRESULT CheckPictureFile(PCWSTR path)
{
    if (!path) return E_POINTER;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICBitmapSource> converted;
    UINT width = 0;
    UINT height = 0;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr))
        hr = wic->CreateDecoderFromFilename(path, nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                            decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr) && (width == 0 || height == 0)) hr = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    if (SUCCEEDED(hr)) hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Get(), converted.Out());
    // The last row is read: a header that promises more than the file holds fails here.
    std::vector<BYTE> row;
    if (SUCCEEDED(hr) && width > (1u << 28)) hr = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
    if (SUCCEEDED(hr)) {
        row.resize(static_cast<size_t>(width) * 4);
        const WICRect last = {0, static_cast<INT>(height - 1), static_cast<INT>(width), 1};
        hr = converted->CopyPixels(&last, width * 4, static_cast<UINT>(row.size()), row.data());
    }
    return hr;
}

HRESULT LoadScaledBitmapFromFile(ID2D1RenderTarget* target, PCWSTR path, ID2D1Bitmap** bitmap)
{
    return LoadFromFile(target, path, Sizing::DipsToPixels, 0, 0, bitmap);
}

HRESULT LoadScaledBitmapFromResource(ID2D1RenderTarget* target, UINT resourceId, PCWSTR resourceType,
                                     ID2D1Bitmap** bitmap)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!info) return E_FAIL;
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return E_FAIL;
    void* data = LockResource(loaded);
    if (!data) return E_FAIL;
    const DWORD size = SizeofResource(module, info);
    if (size == 0) return E_FAIL;

    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr)) hr = wic->CreateStream(stream.Out());
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(static_cast<BYTE*>(data), size);
    if (SUCCEEDED(hr)) {
        hr = wic->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.Out());
    }
    if (SUCCEEDED(hr)) hr = BitmapFromDecoder(wic.Get(), decoder.Get(), target, Sizing::DipsToPixels, 0, 0, bitmap);
    return hr;
}

ScopedDrawing::ScopedDrawing() noexcept
{
    CriticalSection& lock = DrawingLock();
    while (!lock.TryLock()) {
        // Messages sent to this thread's windows are handled while it waits; a thread
        // without windows only sleeps a millisecond.
        if (MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
}

ScopedDrawing::~ScopedDrawing()
{
    DrawingLock().Unlock();
}
