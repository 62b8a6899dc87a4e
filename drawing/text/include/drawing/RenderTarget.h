#pragma once
// A small drawing interface that is also the DirectWrite text renderer: the drawing effect
// of each text range (a DrawingEffect colour) picks the brush of its glyphs, underline and
// strike-through.

#include <framework/ComBase.h>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>
#include <windows.h>

class RenderTarget;
__CRT_UUID_DECL(RenderTarget, 0x4327AC14, 0x3172, 0x4807, 0xBF, 0x40, 0x02, 0xC7, 0x47, 0x5A, 0x25, 0x20)

// What DrawTextLayout hands DirectWrite as the client drawing context: the effect of the
// glyph runs, underlines and strike-throughs whose range carries none (may be null).
// A layout drawn through this renderer by other means must pass one of these, or null.
struct TextDrawingContext
{
    IUnknown* defaultEffect;
};

// Reached through QueryInterface for its own class id or IDWriteTextRenderer (the
// object itself either way). The IDWriteTextRenderer operations are called by a layout
// while it draws; the operations below are the drawing interface of its users.
class RenderTarget : public ComBase<QiListSelf<RenderTarget, QiList<IDWriteTextRenderer>>>
{
public:
    // Frame operations of a target that owns its window.
    virtual HRESULT BeginDraw() = 0;
    // A lost device makes a new window target; the lost frame is still reported.
    virtual HRESULT EndDraw() = 0;
    virtual void Clear(UINT32 rgb) = 0; // opaque colour from the low 24 bits
    virtual HRESULT Resize(UINT width, UINT height) = 0;
    // Sets the text rendering parameters of the window's monitor when it changed.
    virtual HRESULT UpdateMonitor() = 0;

    virtual void SetTransform(const D2D1_MATRIX_3X2_F& transform) = 0;
    virtual void GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
    // Antialiasing per primitive when true, aliased when false.
    virtual void SetAntialiasing(bool on) = 0;
    virtual void PushClipRect(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode) = 0;
    virtual void PopClipRect() = 0;
    // The layout draws itself through this renderer with its top-left at (x, y).
    virtual HRESULT DrawTextLayout(IDWriteTextLayout* layout, float x, float y, IUnknown* defaultEffect = nullptr) = 0;
    // Draws `source` of the image into `destination`, through a bitmap kept per image.
    virtual HRESULT DrawImage(IWICBitmapSource* image, const D2D1_RECT_F& source, const D2D1_RECT_F& destination) = 0;
    // Fills with the colour of a drawing effect; nothing is drawn without one.
    virtual void FillRectangle(const D2D1_RECT_F& rect, IUnknown* effect) = 0;

protected:
    RenderTarget() = default;
    ~RenderTarget() override = default;
};
