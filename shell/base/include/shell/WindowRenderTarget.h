#pragma once
// The render target of a window, made in one place for every kind of window the program
// draws with Direct2D (the controls, the drawing surfaces, the working area, the text
// target).
//
// On Windows it is the factory's own HWND target. Under Wine the output of an HWND target on
// a child window never reaches the screen (the child shows black or the parent's background
// while EndDraw reports success), and every window the program draws is a child. There the
// target is one of ours with the same interface: it draws through a DC render target bound
// to a memory DC of the window's size (bound again on Resize, never per frame) and, at
// EndDraw, copies that picture into the window with one GDI blit, which the window's
// surface shows.
//
// Threads: a target made here is used as the platform's is, on one thread at a time under
// its owner's locks; its EndDraw takes a DC of the window from whatever thread draws.

#include <d2d1.h>
#include <windows.h>

// Not bound by the platform headers of this compiler.
__CRT_UUID_DECL(ID2D1HwndRenderTarget, 0x2cd90698, 0x12e2, 0x11dc, 0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9)

// How a window target reaches the screen.
enum class WindowTargetRoad
{
    Platform,   // the factory's HWND target
    GdiPresent, // a DC target presented with a GDI blit at EndDraw
};

// The road this platform needs: GdiPresent under Wine (ntdll exports wine_get_version),
// Platform everywhere else.
WindowTargetRoad PlatformWindowTargetRoad() noexcept;

// The road every target made from now on takes. Tests force a road with it; null puts the
// platform's choice back.
void SetWindowTargetRoad(const WindowTargetRoad* road) noexcept;
WindowTargetRoad CurrentWindowTargetRoad() noexcept;

// The target of `hwndProperties.hwnd` at `hwndProperties.pixelSize`, on the current road.
// Both roads answer Resize, GetHwnd and CheckWindowState; the GDI road never reports the
// window occluded. Its EndDraw returns the inner target's result (D2DERR_RECREATE_TARGET
// included); a window that cannot be drawn on at that moment (hidden, destroyed) takes
// nothing and is no failure.
HRESULT CreateWindowRenderTarget(ID2D1Factory* factory, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES& hwndProperties,
                                 ID2D1HwndRenderTarget** target);
