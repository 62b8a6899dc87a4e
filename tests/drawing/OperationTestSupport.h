#pragma once
// Shared pieces of the drawing-operation, layer and history tests: Direct2D targets over
// WIC bitmaps whose pixels are read back, and operations made as a tool makes them.

#include <framework/ComPtr.h>
#include "GraphicsTestSupport.h"
#include "TestFiles.h"
#include <drawing/DrawingOperation.h>

#include <d2d1.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace OperationTests
{
// Premultiplied 0xAARRGGBB values as the bitmaps hold them.
constexpr UINT32 kClear = 0x00000000;
constexpr UINT32 kOpaqueRed = 0xFFFF0000;
constexpr UINT32 kOpaqueBlue = 0xFF0000FF;
constexpr UINT32 kOpaqueGreen = 0xFF00FF00;
constexpr UINT32 kOpaqueWhite = 0xFFFFFFFF;
constexpr UINT32 kHandleRed = 0xFF8B0000;
constexpr UINT32 kOutlineOrange = 0xFFFFA500;

inline D2D1_COLOR_F Colour(UINT32 rgb)
{
    return D2D1::ColorF(rgb, 1.0f);
}

inline D2D1_POINT_2F P(float x, float y)
{
    return D2D1::Point2F(x, y);
}

// A 2 x 2 bitmap of one premultiplied colour made on the target (null on failure).
ComPtr<ID2D1Bitmap> SolidBitmap(ID2D1RenderTarget* target, UINT32 argb);

// A software Direct2D target drawing into a WIC bitmap, read back pixel by pixel.
class PixelTarget : public WicPixelTarget
{
public:
    explicit PixelTarget(UINT width = 400, UINT height = 300);

    // The count of pixels in [left, right) x [top, bottom) equal to `value`.
    int CountInBox(UINT left, UINT top, UINT right, UINT bottom, UINT32 value) const;
    // The box around every pixel that is not fully transparent (empty when there is none).
    RECT InkBounds() const;

    void Fill(UINT32 argb);
    // Clears to transparent and draws the bitmap at its own size at the origin.
    void Show(ID2D1Bitmap* bitmap);
    // BeginDraw, the operation's Draw, EndDraw; returns Draw's result (EndDraw must succeed).
    HRESULT DrawOperation(IDrawGeometryOperation* operation);
};

// A new operation configured as a tool configures it (type, colours, scale, width), with
// the given points added on the target.
ComPtr<IDrawGeometryOperation> MakeOperation(DrawTool type, std::initializer_list<D2D1_POINT_2F> points,
                                             ID2D1RenderTarget* target, float strokeWidth = 10.0f,
                                             UINT32 lineRgb = 0x0000FF, UINT32 fillRgb = 0xFF0000, float scale = 1.0f);
ComPtr<IImageOperation> IdentityOf(IDrawGeometryOperation* operation);

TextFormatInfo MakeTextFormat(PCWSTR family, float points);

// The program's icon resource used as a cursor.
HCURSOR IconCursor(WORD id);

// A PNG of one colour written to the temporary folder; the file is removed with the object.
class TemporaryPicture
{
public:
    TemporaryPicture(UINT width, UINT height, UINT32 argb);
    const std::wstring& Path() const { return m_file.Path(); }

private:
    testsupport::TemporaryFile m_file{L"vop", L".png"};
};
} // namespace OperationTests
