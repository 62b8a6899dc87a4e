#pragma once
// The base message handlers: WindowMessageHandler turns raw window messages into one call
// per event (points in DIPs, mouse enter and leave, gestures, forwarding of what the
// handler declines); DialogMessageHandler adds the dialog initialisation.
//
// A class derived from them lists its own interfaces first and ends with the handler's:
//     using InterfaceList = Interfaces<IFoo, WindowMessageHandler::InterfaceList>;

#include <framework/ComPtr.h>
#include <framework/IWindow.h>
#include <framework/IWindowMessageHandler.h>
#include <framework/SharedObject.h>

namespace Corvane::WindowApiHelpers
{
class WindowMessageHandler : public IWindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IWindowMessageHandler>;

    // The dispatch. A derived class that needs more messages handles them and then calls
    // this one.
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE GetWindow(IWindow** window) override;

    // Every event operation answers E_NOTIMPL unless a derived class overrides it.
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDoubleClick(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseWheel(D2D1_POINT_2F point, USHORT delta, USHORT keys) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    HRESULT STDMETHODCALLTYPE OnSetCursor() override;
    HRESULT STDMETHODCALLTYPE OnKeyDown(WPARAM virtualKey) override;
    HRESULT STDMETHODCALLTYPE OnReserved(UINT_PTR value) override;
    HRESULT STDMETHODCALLTYPE OnAppCommandBack() override;
    HRESULT STDMETHODCALLTYPE OnAppCommandForward() override;
    HRESULT STDMETHODCALLTYPE OnPan(D2D1_POINT_2F point, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE OnZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowMessageHandler() = default;
    virtual ~WindowMessageHandler() = default;

    // The window this handler serves, set at WM_CREATE (WM_INITDIALOG for a dialog).
    ComPtr<IWindow> m_window;

private:
    WindowMessageHandler(const WindowMessageHandler&) = delete;
    WindowMessageHandler& operator=(const WindowMessageHandler&) = delete;

    HRESULT DispatchPaint(IWindow* window, LRESULT* result);
    HRESULT DispatchMouse(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    HRESULT DispatchGesture(LPARAM lParam, LRESULT* result);

    bool m_mouseInside = false;
    // Set while the immediate redraw after a failed render runs, so that a render that
    // fails again inside it does not ask for another one.
    bool m_redrawingAfterFailedRender = false;
};

class DialogMessageHandler : public WindowMessageHandler
{
public:
    using InterfaceList = WindowMessageHandler::InterfaceList;

    // WM_INITDIALOG stores the window and calls OnInitDialog; all else is the base dispatch.
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    // The control that would get the focus; S_OK unless overridden.
    virtual HRESULT STDMETHODCALLTYPE OnInitDialog(HWND focus);

protected:
    DialogMessageHandler() = default;
    virtual ~DialogMessageHandler() = default;
};

// Sends the message unchanged (lParam keeps the child's coordinates) to the window's parent
// with SendNotifyMessageW; true when it was sent.
bool ForwardToParent(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

// Sends the message unchanged to the child of the window that lies under the cursor and
// returns its result; 0 when there is no such child.
LRESULT ForwardToWindowUnderCursor(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace Corvane::WindowApiHelpers
