#pragma once
// What the benchmarks of the drawing surface's record side share: the real platform that
// remembers the window target it made (operations are built on it), and a page of committed
// operations as a busy lesson leaves it.

#include <drawing/DrawDevice.h>
#include <drawing/DrawingOperation.h>
#include <drawing/SurfacePlatform.h>

#include <d2d1.h>

namespace bench
{
class WindowTargetPlatform final : public SurfacePlatform
{
public:
    HRESULT CreateWindowTarget(ID2D1Factory* factory, HWND window, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                               D2D1_SIZE_U pixelSize, ID2D1RenderTarget** target) override
    {
        const HRESULT hr = SurfacePlatform::CreateWindowTarget(factory, window, properties, pixelSize, target);
        if (SUCCEEDED(hr)) windowTarget = *target;
        return hr;
    }
    ID2D1RenderTarget* windowTarget = nullptr;
};

// Commits operations `from` to `to` spread over a 1920 x 1080 page (blue lines, half-transparent
// orange fills): strokes, boxes and ellipses in turn, or with `mixed` false pencil strokes of 40
// points only; the number committed.
inline int CommitOperations(DrawDevice& surface, ID2D1RenderTarget* target, int from, int to, bool mixed = true)
{
    int committed = 0;
    for (int i = from; i < to; ++i) {
        IImageOperation* identity = nullptr;
        if (FAILED(CreateDrawGeometryOperation(&identity))) break;
        IDrawGeometryOperation* operation = nullptr;
        identity->QueryInterface(__uuidof(IDrawGeometryOperation), reinterpret_cast<void**>(&operation));
        const DrawTool tool =
            !mixed || i % 3 == 0 ? DrawToolPencil : (i % 3 == 1 ? DrawToolRectangle : DrawToolEllipse);
        operation->SetType(tool);
        operation->SetLineColor(D2D1::ColorF(0x2050F0));
        operation->SetFillColor(D2D1::ColorF(0xF0A040, 0.5f));
        operation->SetStrokeWidth(8.0f);
        const float x = static_cast<float>((i * 137) % 1700);
        const float y = static_cast<float>((i * 71) % 900);
        for (int p = 0; p < (tool == DrawToolPencil ? 40 : 2); ++p)
            operation->AddPoint(target, D2D1::Point2F(x + p * 5.0f, y + (p % 7) * 9.0f));
        operation->SetSelected(FALSE);
        if (SUCCEEDED(surface.CommitOperation(identity, true))) ++committed;
        operation->Release();
        identity->Release();
    }
    return committed;
}
} // namespace bench
