#include "OperationTestSupport.h"

#include <shell/GraphicsFactories.h>

#include <cwchar>

namespace OperationTests
{
namespace
{
// The tests run on the process's main thread, which reads pictures through the imaging
// factory: it initialises COM for the run, as the entry of every such thread does.
class ComOnTheTestThread : public testing::Environment
{
public:
    void SetUp() override { m_com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        if (SUCCEEDED(m_com)) CoUninitialize();
    }

private:
    HRESULT m_com = E_FAIL;
};
testing::Environment* const g_comOnTheTestThread = testing::AddGlobalTestEnvironment(new ComOnTheTestThread);
} // namespace

PixelTarget::PixelTarget(UINT width, UINT height)
{
    EXPECT_EQ(S_OK, Create(width, height, D2D1_RENDER_TARGET_TYPE_SOFTWARE)) << "a WIC bitmap target";
    if (Target()) Fill(kClear);
}

int PixelTarget::CountInBox(UINT left, UINT top, UINT right, UINT bottom, UINT32 value) const
{
    const std::vector<UINT32> pixels = Pixels();
    int count = 0;
    for (UINT y = top; y < bottom && y < Height(); ++y)
        for (UINT x = left; x < right && x < Width(); ++x)
            if (pixels[static_cast<size_t>(y) * Width() + x] == value) ++count;
    return count;
}

RECT PixelTarget::InkBounds() const
{
    const std::vector<UINT32> pixels = Pixels();
    RECT box = {LONG(Width()), LONG(Height()), 0, 0};
    for (UINT y = 0; y < Height(); ++y) {
        for (UINT x = 0; x < Width(); ++x) {
            if ((pixels[static_cast<size_t>(y) * Width() + x] >> 24) == 0) continue;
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
    Target()->BeginDraw();
    Target()->Clear(D2D1::ColorF(argb & 0xFFFFFF, static_cast<float>(argb >> 24) / 255.0f));
    EXPECT_EQ(S_OK, Target()->EndDraw());
}

void PixelTarget::Show(ID2D1Bitmap* bitmap)
{
    ASSERT_NE(nullptr, bitmap);
    const D2D1_SIZE_F size = bitmap->GetSize();
    Target()->BeginDraw();
    Target()->Clear(D2D1::ColorF(0, 0.0f));
    Target()->DrawBitmap(bitmap, D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                         D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    EXPECT_EQ(S_OK, Target()->EndDraw());
}

HRESULT PixelTarget::DrawOperation(IDrawGeometryOperation* operation)
{
    Target()->BeginDraw();
    const HRESULT hr = operation->Draw(Target(), D2D1::RectF(0.0f, 0.0f, float(Width()), float(Height())), FALSE);
    EXPECT_EQ(S_OK, Target()->EndDraw());
    return hr;
}

ComPtr<IDrawGeometryOperation> MakeOperation(DrawTool type, std::initializer_list<D2D1_POINT_2F> points,
                                             ID2D1RenderTarget* target, float strokeWidth, UINT32 lineRgb,
                                             UINT32 fillRgb, float scale)
{
    ComPtr<IImageOperation> identity;
    EXPECT_EQ(S_OK, CreateDrawGeometryOperation(identity.Out()));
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
    EXPECT_EQ(S_OK, ComPtr<IDrawGeometryOperation>(operation).As(identity));
    return identity;
}

ComPtr<ID2D1Bitmap> SolidBitmap(ID2D1RenderTarget* target, UINT32 argb)
{
    const UINT32 pixels[4] = {argb, argb, argb, argb};
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1Bitmap> bitmap;
    EXPECT_EQ(S_OK, target->CreateBitmap(D2D1::SizeU(2, 2), pixels, 8, properties, bitmap.Out()));
    return bitmap;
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

HCURSOR IconCursor(WORD id)
{
    return LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
}

TemporaryPicture::TemporaryPicture(UINT width, UINT height, UINT32 argb)
{
    const std::vector<UINT32> pixels(static_cast<size_t>(width) * height, argb);
    const HRESULT hr = WritePng(Path(), width, height, pixels);
    EXPECT_EQ(S_OK, hr) << "writing a test picture";
}
} // namespace OperationTests
