#pragma once
// The Direct2D implementation of RenderTarget, and the text target that draws into an
// existing Direct2D render target (the surface's working target) instead of owning one.

#include <framework/ComPtr.h>
#include <drawing/RenderTarget.h>

#include <utility>
#include <vector>

class RenderTargetD2D : public RenderTarget
{
public:
    // IDWritePixelSnapping
    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void* context, BOOL* isDisabled) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) override;

    // IDWriteTextRenderer
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                           DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                            const DWRITE_UNDERLINE* underline, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                                const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) override;
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                               IDWriteInlineObject* inlineObject, BOOL isSideways, BOOL isRightToLeft,
                                               IUnknown* effect) override;

    // RenderTarget
    HRESULT BeginDraw() override;
    HRESULT EndDraw() override;
    void Clear(UINT32 rgb) override;
    HRESULT Resize(UINT width, UINT height) override;
    HRESULT UpdateMonitor() override;
    void SetTransform(const D2D1_MATRIX_3X2_F& transform) override;
    void GetTransform(D2D1_MATRIX_3X2_F* transform) override;
    void SetAntialiasing(bool on) override;
    void PushClipRect(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode) override;
    void PopClipRect() override;
    HRESULT DrawTextLayout(IDWriteTextLayout* layout, float x, float y, IUnknown* defaultEffect = nullptr) override;
    HRESULT DrawImage(IWICBitmapSource* image, const D2D1_RECT_F& source, const D2D1_RECT_F& destination) override;
    void FillRectangle(const D2D1_RECT_F& rect, IUnknown* effect) override;

protected:
    RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, HWND window) noexcept;
    ~RenderTargetD2D() override;

    // Makes the shared brush; the target must be set.
    HRESULT CreateBrush();
    // Makes a window target of its own (after the device was lost).
    HRESULT CreateWindowTarget();
    void SetTarget(ID2D1RenderTarget* target) noexcept { m_target = target; }

private:
    // The shared brush recoloured for the effect of a primitive, or null when it has none.
    ID2D1Brush* BrushForEffect(IUnknown* effect, void* context);
    void ClearImageCache() noexcept;

    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<ID2D1RenderTarget> m_target;
    ComPtr<ID2D1SolidColorBrush> m_brush;
    std::vector<std::pair<ComPtr<IWICBitmapSource>, ComPtr<ID2D1Bitmap>>> m_imageCache;
    HWND m_window;
    HMONITOR m_monitor = nullptr;
};

class TextRenderTarget final : public RenderTargetD2D
{
public:
    friend HRESULT CreateTextRenderTarget(ID2D1Factory*, IDWriteFactory*, ID2D1RenderTarget*, HWND, TextRenderTarget**);

private:
    TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                     HWND window) noexcept;
    ~TextRenderTarget() override = default;
};

// A text target over `target` (reference added). E_OUTOFMEMORY when the allocation fails;
// otherwise the result of making its brush, with *out set only on success.
HRESULT CreateTextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                               HWND window, TextRenderTarget** out);

// The float rounded down.
float FloorFloat(float value) noexcept;
