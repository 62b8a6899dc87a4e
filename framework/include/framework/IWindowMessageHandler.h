#pragma once
// The behaviour of a window: one operation per event, points in DIPs.
//
// Results: S_OK handled; S_FALSE not handled here, and for the mouse button and move events
// the message goes on to the parent window, for the key-down and wheel events to the child
// window under the cursor; a failure (E_NOTIMPL above all) leaves the message to the
// platform's default procedure.

#include <framework/InterfaceIds.h>

#include <d2d1.h>
#include <windows.h>

struct IWindow;

struct IWindowMessageHandler : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                        LRESULT* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindow(IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDoubleClick(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F point, USHORT delta, USHORT keys) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseLeave() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEraseBackground() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRender() = 0;
    // Client size in pixels.
    virtual HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCreate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDestroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnClose() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSetCursor() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM virtualKey) = 0;
    // Reserved: no message reaches it.
    virtual HRESULT STDMETHODCALLTYPE OnReserved(UINT_PTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAppCommandBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAppCommandForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F point, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnZoom(float factor) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) = 0;
};

namespace Corvane::WindowApiHelpers
{
using ::IWindowMessageHandler;
}
