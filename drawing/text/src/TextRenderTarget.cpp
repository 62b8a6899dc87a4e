#include <drawing/TextRenderTarget.h>

#include <drawing/DrawingEffect.h>

#include <shell/GraphicsFactories.h>
#include <shell/WindowRenderTarget.h>
#include <framework/HResult.h>

#include <cmath>
#include <new>

namespace
{
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000C); // D2DERR_RECREATE_TARGET

D2D1_COLOR_F ColorFromArgb(UINT32 argb) noexcept
{
    return D2D1::ColorF(argb & 0x00FFFFFFu, static_cast<float>(argb >> 24) / 255.0f);
}

// A range's own effect, else the drawing context's default one.
IUnknown* EffectOrDefault(IUnknown* effect, void* context) noexcept
{
    if (!effect && context) return static_cast<TextDrawingContext*>(context)->defaultEffect;
    return effect;
}

// The bar of an underline or a strikethrough: at `offset` from the baseline, `width` long.
D2D1_RECT_F DecorationBar(float baselineX, float baselineY, float offset, float width, float thickness) noexcept
{
    const float top = baselineY + offset;
    return D2D1::RectF(baselineX, top, baselineX + width, top + thickness);
}
} // namespace

RenderTargetD2D::RenderTargetD2D(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, HWND window) noexcept
    : m_dwriteFactory(dwriteFactory), m_d2dFactory(d2dFactory), m_window(window)
{}

RenderTargetD2D::~RenderTargetD2D()
{
    ClearImageCache();
}

// --- IDWritePixelSnapping ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE RenderTargetD2D::IsPixelSnappingDisabled(void*, BOOL* isDisabled)
{
    if (!isDisabled) return E_POINTER;
    *isDisabled = FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::GetCurrentTransform(void*, DWRITE_MATRIX* transform)
{
    if (!transform) return E_POINTER;
    if (!m_target) return E_FAIL;
    // DWRITE_MATRIX and D2D1_MATRIX_3X2_F have the same six floats in the same order.
    static_assert(sizeof(DWRITE_MATRIX) == sizeof(D2D1_MATRIX_3X2_F), "matrix layouts differ");
    m_target->GetTransform(reinterpret_cast<D2D1_MATRIX_3X2_F*>(transform));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::GetPixelsPerDip(void*, FLOAT* pixelsPerDip)
{
    if (!pixelsPerDip) return E_POINTER;
    *pixelsPerDip = 1.0f;
    return S_OK;
}

// --- IDWriteTextRenderer ----------------------------------------------------------------

ID2D1Brush* RenderTargetD2D::BrushForEffect(IUnknown* effect, void* context)
{
    const DrawingEffect* drawingEffect = DrawingEffect::FromUnknown(EffectOrDefault(effect, context));
    if (!drawingEffect || !m_brush) return nullptr;
    m_brush->SetColor(ColorFromArgb(drawingEffect->GetColor()));
    return m_brush.Get();
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                                        DWRITE_MEASURING_MODE measuringMode,
                                                        const DWRITE_GLYPH_RUN* glyphRun,
                                                        const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect)
{
    if (!glyphRun) return E_INVALIDARG;
    ID2D1Brush* brush = BrushForEffect(effect, context);
    if (!brush || !m_target) return E_FAIL;
    m_target->DrawGlyphRun(D2D1::Point2F(baselineOriginX, baselineOriginY), glyphRun, brush, measuringMode);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::DrawUnderline(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                                         const DWRITE_UNDERLINE* underline, IUnknown* effect)
{
    if (!underline) return E_INVALIDARG;
    ID2D1Brush* brush = BrushForEffect(effect, context);
    if (!brush || !m_target) return E_FAIL;
    m_target->FillRectangle(
        DecorationBar(baselineOriginX, baselineOriginY, underline->offset, underline->width, underline->thickness),
        brush);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::DrawStrikethrough(void* context, FLOAT baselineOriginX,
                                                             FLOAT baselineOriginY,
                                                             const DWRITE_STRIKETHROUGH* strikethrough,
                                                             IUnknown* effect)
{
    if (!strikethrough) return E_INVALIDARG;
    ID2D1Brush* brush = BrushForEffect(effect, context);
    if (!brush || !m_target) return E_FAIL;
    m_target->FillRectangle(DecorationBar(baselineOriginX, baselineOriginY, strikethrough->offset, strikethrough->width,
                                          strikethrough->thickness),
                            brush);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RenderTargetD2D::DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                                            IDWriteInlineObject* inlineObject, BOOL isSideways,
                                                            BOOL isRightToLeft, IUnknown* effect)
{
    if (!inlineObject) return E_INVALIDARG;
    return inlineObject->Draw(context, this, originX, originY, isSideways, isRightToLeft,
                              EffectOrDefault(effect, context));
}

// --- RenderTarget -----------------------------------------------------------------------

HRESULT RenderTargetD2D::BeginDraw()
{
    if (!m_target) return E_FAIL;
    m_target->BeginDraw();
    m_target->SetTransform(D2D1::Matrix3x2F::Identity());
    return S_OK;
}

HRESULT RenderTargetD2D::EndDraw()
{
    if (!m_target) return E_FAIL;
    const HRESULT hr = m_target->EndDraw();
    if (hr != kRecreateTarget) return hr;
    // The device is gone: everything made on the old target goes with it. The frame is
    // still reported lost; the next one draws on the new target.
    ClearImageCache();
    m_monitor = nullptr;
    m_brush.Reset();
    m_target.Reset();
    HRESULT recreated = CreateWindowTarget();
    if (SUCCEEDED(recreated)) recreated = CreateBrush();
    if (SUCCEEDED(recreated)) UpdateMonitor();
    return FAILED(recreated) ? recreated : hr;
}

void RenderTargetD2D::Clear(UINT32 rgb)
{
    if (m_target) m_target->Clear(D2D1::ColorF(rgb & 0x00FFFFFFu, 1.0f));
}

HRESULT RenderTargetD2D::Resize(UINT, UINT)
{
    return S_OK;
}

HRESULT RenderTargetD2D::UpdateMonitor()
{
    if (!m_target || !m_dwriteFactory) return E_FAIL;
    HMONITOR monitor = MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST);
    if (monitor == m_monitor) return S_OK;
    ComPtr<IDWriteRenderingParams> params;
    HRESULT hr = m_dwriteFactory->CreateMonitorRenderingParams(monitor, params.Out());
    if (SUCCEEDED(hr)) {
        m_target->SetTextRenderingParams(params.Get());
        m_monitor = monitor;
        if (m_window) InvalidateRect(m_window, nullptr, FALSE);
    }
    return hr;
}

void RenderTargetD2D::SetTransform(const D2D1_MATRIX_3X2_F& transform)
{
    if (m_target) m_target->SetTransform(transform);
}

void RenderTargetD2D::GetTransform(D2D1_MATRIX_3X2_F* transform)
{
    if (!transform) return;
    if (m_target)
        m_target->GetTransform(transform);
    else
        *transform = D2D1::Matrix3x2F::Identity();
}

void RenderTargetD2D::SetAntialiasing(bool on)
{
    if (m_target) m_target->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

void RenderTargetD2D::PushClipRect(const D2D1_RECT_F& clip, D2D1_ANTIALIAS_MODE mode)
{
    if (m_target) m_target->PushAxisAlignedClip(clip, mode);
}

void RenderTargetD2D::PopClipRect()
{
    if (m_target) m_target->PopAxisAlignedClip();
}

HRESULT RenderTargetD2D::DrawTextLayout(IDWriteTextLayout* layout, float x, float y, IUnknown* defaultEffect)
{
    if (!layout) return E_INVALIDARG;
    TextDrawingContext context = {defaultEffect};
    return layout->Draw(&context, this, x, y);
}

HRESULT RenderTargetD2D::DrawImage(IWICBitmapSource* image, const D2D1_RECT_F& source, const D2D1_RECT_F& destination)
{
    if (!image) return E_INVALIDARG;
    if (!m_target) return E_FAIL;
    ID2D1Bitmap* bitmap = nullptr;
    for (const auto& entry : m_imageCache) {
        if (entry.first.Get() == image) {
            bitmap = entry.second.Get();
            break;
        }
    }
    if (!bitmap) {
        // Direct2D takes premultiplied BGRA from an imaging source: convert once, keep the bitmap.
        ComPtr<IWICImagingFactory> wic;
        ComPtr<IWICFormatConverter> converter;
        ComPtr<ID2D1Bitmap> made;
        HRESULT hr = GetWicFactory(wic.Out());
        if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(hr)) {
            hr = converter->Initialize(image, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                       WICBitmapPaletteTypeMedianCut);
        }
        if (SUCCEEDED(hr)) hr = m_target->CreateBitmapFromWicBitmap(converter.Get(), nullptr, made.Out());
        if (FAILED(hr)) return hr;
        try {
            m_imageCache.emplace_back(ComPtr<IWICBitmapSource>(image), made);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        bitmap = made.Get();
    }
    m_target->DrawBitmap(bitmap, destination, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, source);
    return S_OK;
}

void RenderTargetD2D::FillRectangle(const D2D1_RECT_F& rect, IUnknown* effect)
{
    ID2D1Brush* brush = BrushForEffect(effect, nullptr);
    if (brush && m_target) m_target->FillRectangle(rect, brush);
}

// --- Creation ---------------------------------------------------------------------------

HRESULT RenderTargetD2D::CreateBrush()
{
    if (!m_target) return E_FAIL;
    return m_target->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::White, 1.0f), m_brush.Out());
}

HRESULT RenderTargetD2D::CreateWindowTarget()
{
    if (!m_d2dFactory || !m_window) return E_FAIL;
    RECT client = {};
    if (!GetClientRect(m_window, &client)) return FailureFromLastError();
    ComPtr<ID2D1HwndRenderTarget> target;
    const HRESULT hr = CreateWindowRenderTarget(
        m_d2dFactory.Get(), D2D1::RenderTargetProperties(),
        D2D1::HwndRenderTargetProperties(m_window, D2D1::SizeU(static_cast<UINT32>(client.right - client.left),
                                                               static_cast<UINT32>(client.bottom - client.top))),
        target.Out());
    if (SUCCEEDED(hr)) m_target = target.Get();
    return hr;
}

void RenderTargetD2D::ClearImageCache() noexcept
{
    m_imageCache.clear();
}

TextRenderTarget::TextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                                   HWND window) noexcept
    : RenderTargetD2D(d2dFactory, dwriteFactory, window)
{
    SetTarget(target);
}

HRESULT CreateTextRenderTarget(ID2D1Factory* d2dFactory, IDWriteFactory* dwriteFactory, ID2D1RenderTarget* target,
                               HWND window, TextRenderTarget** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!target || !dwriteFactory) return E_INVALIDARG;
    ComPtr<TextRenderTarget> created(new (std::nothrow) TextRenderTarget(d2dFactory, dwriteFactory, target, window));
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->CreateBrush();
    if (FAILED(hr)) return hr;
    // Text still draws with the target's own rendering parameters when these cannot be made.
    created->UpdateMonitor();
    *out = created.Detach();
    return hr;
}

float FloorFloat(float value) noexcept
{
    return std::floor(value);
}
