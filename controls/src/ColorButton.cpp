/*
 * Paints a button that shows a colour instead of an icon: a framed swatch over a black and a white
 * triangle. It relies on the base class for mouse handling, lock, ready event and target, and adds
 * its own brushes whenever a target is made. DrawSwatch does the painting for both the window and
 * DrawPicture, and the caller holds the lock and has begun the drawing.
 */
#include <controls/ColorButton.h>

#include "ControlSupport.h"

#include <shell/GraphicsFactories.h>
#include <shell/Log.h>

using ControlSupport::Color;

namespace
{
const char kSource[] = "ColorButton";

// A closed, filled triangle in a new path geometry of the factory.
HRESULT MakeTriangle(ID2D1Factory* factory, D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c,
                     ID2D1PathGeometry** triangle)
{
    ComPtr<ID2D1PathGeometry> geometry;
    ComPtr<ID2D1GeometrySink> sink;
    HRESULT hr = factory->CreatePathGeometry(geometry.Out());
    if (SUCCEEDED(hr)) hr = geometry->Open(sink.Out());
    if (SUCCEEDED(hr)) {
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        sink->BeginFigure(a, D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLine(b);
        sink->AddLine(c);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        // The sink's figure calls return nothing; an error in them shows up here. The caller's
        // pointer is written only after success, and the caller then owns the reference.
        hr = sink->Close();
    }
    if (SUCCEEDED(hr)) *triangle = geometry.Detach();
    return hr;
}
} // namespace

ColorButton::ColorButton() : m_frameColor(Color(0.5f, 0.5f, 0.5f))
{
    // The base constructor has already set m_uiScale. At a scale of 1 the swatch starts 6 from the
    // edge and its frame 3.
    m_margin = D2D1::Point2F(6.0f / m_uiScale, 6.0f / m_uiScale);
}

HRESULT ColorButton::Create(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return SharedObject<ColorButton>::Create(handler);
}

HRESULT ColorButton::CreateTargetResources()
{
    ScopedCritSecLock lock(&m_lock);
    // Tells a target made by this call from one already there, whose brushes are still good.
    const bool hadTarget = static_cast<bool>(m_renderTarget);
    HRESULT hr = Button::CreateTargetResources();
    if (FAILED(hr) || !m_renderTarget || hadTarget) return hr;
    // Everything below belongs to the new target.
    hr = m_renderTarget->CreateSolidColorBrush(m_color, m_swatchBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(Color(0, 0, 0), m_blackBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(Color(1, 1, 1), m_whiteBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(m_frameColor, m_frameBrush.Out());
    return hr;
}

// For a size of 40 by 40 and a margin of 6, the triangles share the diagonal from (34, 6) to (6,
// 34), the swatch covers 6 to 34 and the frame runs from 3 to 37.
HRESULT ColorButton::DrawSwatch(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    const float w = size.width;
    const float h = size.height;
    const float mx = m_margin.x;
    const float my = m_margin.y;
    target->Clear(m_backgroundColor);
    if (m_borderBrush && m_showBorder) target->DrawRectangle(D2D1::RectF(0.0f, 0.0f, w, h), m_borderBrush.Get(), 1.0f);

    ComPtr<ID2D1Factory> factory;
    // A geometry can be drawn only on a target of the same factory, so it is taken from the target
    // given, which may not be the window's.
    target->GetFactory(factory.Out());
    // A path geometry is filled in only once: both triangles are made at every draw.
    m_upperTriangle.Reset();
    m_lowerTriangle.Reset();
    HRESULT hr = factory ? S_OK : E_POINTER;
    if (SUCCEEDED(hr)) {
        hr = MakeTriangle(factory.Get(), D2D1::Point2F(mx, my), D2D1::Point2F(w - mx, my), D2D1::Point2F(mx, h - my),
                          m_upperTriangle.Out());
    }
    if (SUCCEEDED(hr)) {
        hr = MakeTriangle(factory.Get(), D2D1::Point2F(w - mx, my), D2D1::Point2F(w - mx, h - my),
                          D2D1::Point2F(mx, h - my), m_lowerTriangle.Out());
    }
    // If a triangle could not be made, both are left out, but the frame and the swatch are still
    // drawn and the error is returned.
    if (SUCCEEDED(hr) && m_blackBrush) target->FillGeometry(m_upperTriangle.Get(), m_blackBrush.Get());
    if (SUCCEEDED(hr) && m_whiteBrush) target->FillGeometry(m_lowerTriangle.Get(), m_whiteBrush.Get());
    if (m_frameBrush)
        target->DrawRectangle(D2D1::RectF(mx - 3.0f, my - 3.0f, w - mx + 3.0f, h - my + 3.0f), m_frameBrush.Get(),
                              1.0f);
    if (m_swatchBrush) {
        // Takes up a colour changed since the last draw without a new brush. Drawn last, an opaque
        // colour hides the triangles, and one with an alpha below 1 lets black and white show
        // through.
        m_swatchBrush->SetColor(m_color);
        target->FillRectangle(D2D1::RectF(mx, my, w - mx, h - my), m_swatchBrush.Get());
    }
    return hr;
}

HRESULT ColorButton::DrawClientArea()
{
    if (!IsReady()) return S_OK;
    if (!ControlSupport::DrawsOnThisThread(m_window.Get())) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    ScopedDrawing drawing;
    HRESULT hr = CreateTargetResources();
    bool drawn = false;
    if (SUCCEEDED(hr) && m_renderTarget && !ControlSupport::IsOccluded(m_renderTarget.Get())) {
        m_renderTarget->BeginDraw();
        hr = DrawSwatch(m_renderTarget.Get(), m_renderTarget->GetSize());
        // Must follow BeginDraw even if DrawSwatch failed. Its result is kept apart, because an
        // earlier error in hr would otherwise hide a lost target.
        const HRESULT ended = m_renderTarget->EndDraw();
        if (SUCCEEDED(hr)) hr = ended;
        if (ended == ControlSupport::kRecreateTarget) DiscardDeviceResources();
        drawn = true;
    }
    if (FAILED(hr)) WriteLog("%s:%d:EndDraw Failed hr = %x", kSource, __LINE__, static_cast<unsigned>(hr));
    return ControlSupport::FinishDraw(hr, drawn, kSource, __LINE__, m_window.Get(), m_repaintAsked);
}

HRESULT ColorButton::DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    if (!target) return E_POINTER;
    if (!IsReady()) return S_FALSE;
    ScopedCritSecLock lock(&m_lock);
    // Draws with the brushes of the window's target, so the given target must share its resource
    // domain.
    return DrawSwatch(target, size);
}
