/*
 * Passes a drawing surface's Direct2D work on to the library: window targets and their resizing,
 * compatible targets, bitmaps and the end of a drawing pass. Default supplies one shared instance,
 * whose class adds nothing to the base.
 */
#include <drawing/SurfacePlatform.h>

#include <shell/WindowRenderTarget.h>

namespace
{
class RealSurfacePlatform final : public SurfacePlatform
{
};
} // namespace

HRESULT SurfacePlatform::CreateWindowTarget(ID2D1Factory* factory, HWND window,
                                            const D2D1_RENDER_TARGET_PROPERTIES& properties, D2D1_SIZE_U pixelSize,
                                            ID2D1RenderTarget** target)
{
    ID2D1HwndRenderTarget* hwndTarget = nullptr;
    // Presenting immediately means that a frame does not wait for the display's refresh.
    const HRESULT hr = CreateWindowRenderTarget(
        factory, properties, D2D1::HwndRenderTargetProperties(window, pixelSize, D2D1_PRESENT_OPTIONS_IMMEDIATELY),
        &hwndTarget);
    // The caller's pointer is set only on success and receives the reference made above.
    if (SUCCEEDED(hr)) *target = hwndTarget;
    return hr;
}

HRESULT SurfacePlatform::ResizeWindowTarget(ID2D1RenderTarget* target, D2D1_SIZE_U pixelSize)
{
    // Every target this platform hands out is an HWND target (no interface id to ask for).
    return static_cast<ID2D1HwndRenderTarget*>(target)->Resize(pixelSize);
}

HRESULT SurfacePlatform::CreateCompatibleTarget(ID2D1RenderTarget* target, D2D1_SIZE_F size,
                                                ID2D1BitmapRenderTarget** compatible)
{
    return target->CreateCompatibleRenderTarget(size, compatible);
}

HRESULT SurfacePlatform::CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                      const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
{
    return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
}

HRESULT SurfacePlatform::EndDraw(ID2D1RenderTarget* target)
{
    // Direct2D reports errors of earlier drawing calls here, among them the loss of the target, so
    // the result must reach the caller.
    return target->EndDraw();
}

SurfacePlatform& SurfacePlatform::Default()
{
    // Built on the first call, and only once even when threads arrive together.
    static RealSurfacePlatform platform;
    return platform;
}
