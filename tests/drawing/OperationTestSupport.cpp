#include "OperationTestSupport.h"

#include "GraphicsFactories.h"

#include <cwchar>

namespace OperationTests
{
PixelTarget::PixelTarget(UINT width, UINT height) : m_width(width), m_height(height)
{
    ComPtr<IWICImagingFactory> wic;
    ComPtr<ID2D1Factory> d2d;
    HRESULT hr = GetWicFactory(wic.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = GetD2DFactory(d2d.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr))
        hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                               m_bitmap.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) {
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
        hr = d2d->CreateWicBitmapRenderTarget(m_bitmap.Get(), properties, m_target.ReleaseAndGetAddressOf());
    }
    EXPECT_EQ(S_OK, hr) << "a WIC bitmap target";
    if (m_target) Fill(kClear);
}

UINT32 PixelTarget::Pixel(UINT x, UINT y) const
{
    UINT32 value = 0xDEADBEEF;
    WICRect rect{static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    EXPECT_EQ(S_OK, m_bitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&value)));
    return value;
}

std::vector<UINT32> PixelTarget::Pixels() const
{
    std::vector<UINT32> pixels(static_cast<size_t>(m_width) * m_height);
    EXPECT_EQ(S_OK, m_bitmap->CopyPixels(nullptr, m_width * 4, static_cast<UINT>(pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(pixels.data())));
    return pixels;
}

int PixelTarget::CountInBox(UINT left, UINT top, UINT right, UINT bottom, UINT32 value) const
{
    const std::vector<UINT32> pixels = Pixels();
    int count = 0;
    for (UINT y = top; y < bottom && y < m_height; ++y)
        for (UINT x = left; x < right && x < m_width; ++x)
            if (pixels[static_cast<size_t>(y) * m_width + x] == value) ++count;
    return count;
}

RECT PixelTarget::InkBounds() const
{
    const std::vector<UINT32> pixels = Pixels();
    RECT box = {LONG(m_width), LONG(m_height), 0, 0};
    for (UINT y = 0; y < m_height; ++y) {
        for (UINT x = 0; x < m_width; ++x) {
            if ((pixels[static_cast<size_t>(y) * m_width + x] >> 24) == 0) continue;
            if (LONG(x) < box.left) box.left = x;
            if (LONG(y) < box.top) box.top = y;
            if (LONG(x) >= box.right) box.right = x + 1;
            if (LONG(y) >= box.bottom) box.bottom = y + 1;
        }
    }
    if (box.right == 0) box = RECT{0, 0, 0, 0};
    return box;
}

void PixelTarget::Fill(UINT32 argb)
{
    m_target->BeginDraw();
    m_target->Clear(D2D1::ColorF(argb & 0xFFFFFF, static_cast<float>(argb >> 24) / 255.0f));
    EXPECT_EQ(S_OK, m_target->EndDraw());
}

void PixelTarget::Show(ID2D1Bitmap* bitmap)
{
    ASSERT_NE(nullptr, bitmap);
    const D2D1_SIZE_F size = bitmap->GetSize();
    m_target->BeginDraw();
    m_target->Clear(D2D1::ColorF(0, 0.0f));
    m_target->DrawBitmap(bitmap, D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    EXPECT_EQ(S_OK, m_target->EndDraw());
}

HRESULT PixelTarget::DrawOperation(IDrawGeometryOperation* operation)
{
    m_target->BeginDraw();
    const HRESULT hr = operation->Draw(m_target.Get(), D2D1::RectF(0.0f, 0.0f, float(m_width), float(m_height)), FALSE);
    EXPECT_EQ(S_OK, m_target->EndDraw());
    return hr;
}

ComPtr<IDrawGeometryOperation> MakeOperation(DrawTool type, std::initializer_list<D2D1_POINT_2F> points,
                                             ID2D1RenderTarget* target, float strokeWidth, UINT32 lineRgb,
                                             UINT32 fillRgb, float scale)
{
    ComPtr<IImageOperation> identity;
    EXPECT_EQ(S_OK, CreateDrawGeometryOperation(identity.ReleaseAndGetAddressOf()));
    ComPtr<IDrawGeometryOperation> operation;
    EXPECT_EQ(S_OK, identity.As(operation));
    if (!operation) return operation;
    operation->SetType(type);
    operation->SetLineColor(Colour(lineRgb));
    operation->SetFillColor(Colour(fillRgb));
    operation->SetScale(scale, nullptr);
    operation->SetStrokeWidth(strokeWidth);
    for (const D2D1_POINT_2F& point : points) EXPECT_EQ(S_OK, operation->AddPoint(target, point));
    return operation;
}

ComPtr<IImageOperation> IdentityOf(IDrawGeometryOperation* operation)
{
    ComPtr<IImageOperation> identity;
    EXPECT_EQ(S_OK, QueryInterfaceAs(operation, identity));
    return identity;
}

TextFormatInfo MakeTextFormat(PCWSTR family, float points)
{
    TextFormatInfo info = {};
    wcsncpy(info.familyName, family, sizeof(info.familyName) / sizeof(info.familyName[0]) - 1);
    wcscpy(info.localeName, L"en-us");
    info.fontSize = points;
    info.fontWeight = DWRITE_FONT_WEIGHT_NORMAL;
    info.fontStretch = DWRITE_FONT_STRETCH_NORMAL;
    info.fontStyle = DWRITE_FONT_STYLE_NORMAL;
    return info;
}

HCURSOR IconCursor(WORD id) { return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id)); }

TemporaryPicture::TemporaryPicture(UINT width, UINT height, UINT32 argb)
{
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"vop", 0, file);
    m_path = file;
    m_path += L".png";
    DeleteFileW(file);

    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    HRESULT hr = GetWicFactory(wic.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = wic->CreateStream(stream.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(m_path.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr)) hr = wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr)) {
        std::vector<UINT32> pixels(static_cast<size_t>(width) * height, argb);
        hr = frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size() * 4),
                                reinterpret_cast<BYTE*>(pixels.data()));
    }
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    EXPECT_EQ(S_OK, hr) << "writing a test picture";
}

TemporaryPicture::~TemporaryPicture() { DeleteFileW(m_path.c_str()); }
} // namespace OperationTests
