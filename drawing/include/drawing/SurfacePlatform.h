#pragma once
// The few platform calls of a drawing surface whose failures a test must be able to provoke
// (device loss, a refused size, a device that cannot hold a large bitmap), and the window
// target itself, which a test replaces by a target over a WIC bitmap so that the window's
// picture can be read back. The surface makes every one of these calls through its platform;
// the default platform makes the real calls and nothing else.
//
// Threading: called on whatever thread the surface runs (GUI, streaming, resize thread), with
// the surface lock held; an implementation must not call back into the surface.

#include <d2d1.h>
#include <windows.h>

class SurfacePlatform
{
public:
    // The render target of the window (an HWND target of `pixelSize`, presenting at once).
    virtual HRESULT CreateWindowTarget(ID2D1Factory* factory, HWND window,
                                       const D2D1_RENDER_TARGET_PROPERTIES& properties, D2D1_SIZE_U pixelSize,
                                       ID2D1RenderTarget** target);
    // Resizes a target made by CreateWindowTarget.
    virtual HRESULT ResizeWindowTarget(ID2D1RenderTarget* target, D2D1_SIZE_U pixelSize);
    // The working-size target compatible with the window target.
    virtual HRESULT CreateCompatibleTarget(ID2D1RenderTarget* target, D2D1_SIZE_F size,
                                           ID2D1BitmapRenderTarget** compatible);
    // A bitmap on the target (pixels may be null). E_OUTOFMEMORY means the device cannot hold
    // a bitmap of that size.
    virtual HRESULT CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                 const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap);
    // Ends drawing on a window-side target (the window target or its compatible target).
    virtual HRESULT EndDraw(ID2D1RenderTarget* target);

    // The surface made a resource on a window-side target.
    virtual void ResourceMade(ID2D1RenderTarget* target, ID2D1Resource* resource) {}
    // The surface is about to draw the resource on a window-side target in this drawing; a
    // failure is reported as the drawing's result, as a present reports a resource that
    // belongs to another device.
    virtual HRESULT CheckResource(ID2D1RenderTarget* target, ID2D1Resource* resource) { return S_OK; }

    // The platform every surface uses unless it is given another.
    static SurfacePlatform& Default();

protected:
    ~SurfacePlatform() = default;
};
