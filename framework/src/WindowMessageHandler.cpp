#include <framework/WindowMessageHandler.h>

#include <shell/DesignUnits.h>
#include <framework/GestureInput.h>

namespace Corvane::WindowApiHelpers
{
namespace
{
constexpr UINT kGestureInfoSize = 48;
static_assert(sizeof(GESTUREINFO) == kGestureInfoSize, "the gesture record is 48 bytes");

const GestureInfoApi kPlatformGestureApi{GetGestureInfo, CloseGestureInfoHandle};
const GestureInfoApi* g_gestureApi = &kPlatformGestureApi;

// The distance of the last zoom gesture a handler accepted, for all handlers.
double g_previousZoomDistance = 1.0;

HWND HandleOf(IWindow* window)
{
    HWND hwnd = nullptr;
    if (!window || FAILED(window->GetHwnd(&hwnd))) return nullptr;
    return hwnd;
}

// Result of a message whose value says only whether it was handled.
LRESULT ZeroWhenHandled(HRESULT hr, LRESULT current)
{
    return SUCCEEDED(hr) ? 0 : current;
}
} // namespace

const GestureInfoApi& CurrentGestureInfoApi()
{
    return *g_gestureApi;
}

void SetGestureInfoApi(const GestureInfoApi* api)
{
    g_gestureApi = api ? api : &kPlatformGestureApi;
}

double PreviousZoomDistance()
{
    return g_previousZoomDistance;
}

void ResetPreviousZoomDistance()
{
    g_previousZoomDistance = 1.0;
}

bool ForwardToParent(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = HandleOf(window);
    if (!hwnd) return false;
    return SendNotifyMessageW(GetParent(hwnd), message, wParam, lParam) != FALSE;
}

LRESULT ForwardToWindowUnderCursor(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return 0;
    const HWND hwnd = HandleOf(window);
    if (!hwnd) return 0;
    const HWND under = WindowFromPoint(cursor);
    if (!under || !IsChild(hwnd, under)) return 0;
    return SendMessageW(under, message, wParam, lParam);
}

HRESULT WindowMessageHandler::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result)
{
    if (!result) return E_POINTER;
    HRESULT hr = E_NOTIMPL;
    switch (message) {
    case WM_CREATE:
        m_window = window;
        hr = OnCreate();
        // A refused creation must reach the platform as -1, so the message counts as
        // handled whatever OnCreate answered.
        *result = (SUCCEEDED(hr) || hr == E_NOTIMPL) ? 0 : -1;
        if (hr != E_NOTIMPL) hr = S_OK;
        break;
    case WM_DESTROY:
        hr = OnDestroy();
        if (window) window->SetMessageHandler(nullptr);
        *result = ZeroWhenHandled(hr, *result);
        break;
    case WM_SIZE:
        hr = OnSize(LOWORD(lParam), HIWORD(lParam));
        *result = ZeroWhenHandled(hr, *result);
        break;
    case WM_PAINT:
    case WM_DISPLAYCHANGE: hr = DispatchPaint(window, result); break;
    case WM_CLOSE:
        hr = OnClose();
        *result = ZeroWhenHandled(hr, *result);
        break;
    case WM_ERASEBKGND:
        hr = OnEraseBackground();
        if (SUCCEEDED(hr)) *result = 1;
        break;
    case WM_SETCURSOR:
        hr = OnSetCursor();
        *result = SUCCEEDED(hr) ? 1 : 0;
        break;
    case WM_GETMINMAXINFO:
        hr = OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        *result = SUCCEEDED(hr) ? 1 : 0;
        break;
    case WM_WINDOWPOSCHANGED:
        hr = OnWindowPositionChanged();
        *result = ZeroWhenHandled(hr, *result);
        break;
    case WM_KEYDOWN:
        hr = OnKeyDown(wParam);
        if (hr == S_FALSE)
            *result = ForwardToWindowUnderCursor(window, message, wParam, lParam);
        else if (SUCCEEDED(hr))
            *result = 0;
        break;
    case WM_COMMAND: hr = OnCommand(wParam, lParam); break;
    case WM_GESTURE: hr = DispatchGesture(lParam, result); break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL: hr = DispatchMouse(window, message, wParam, lParam, result); break;
    case WM_MOUSELEAVE:
        m_mouseInside = false;
        hr = OnMouseLeave();
        *result = ZeroWhenHandled(hr, *result);
        break;
    case WM_APPCOMMAND:
        switch (GET_APPCOMMAND_LPARAM(lParam)) {
        case APPCOMMAND_BROWSER_BACKWARD: hr = OnAppCommandBack(); break;
        case APPCOMMAND_BROWSER_FORWARD: hr = OnAppCommandForward(); break;
        default: break;
        }
        if (SUCCEEDED(hr)) *result = 1;
        break;
    default: break;
    }
    return hr;
}

HRESULT WindowMessageHandler::DispatchPaint(IWindow* window, LRESULT* result)
{
    const HWND hwnd = HandleOf(window);
    if (!hwnd) return E_NOTIMPL;

    PAINTSTRUCT paint{};
    BeginPaint(hwnd, &paint);
    const HRESULT hr = OnRender();
    EndPaint(hwnd, &paint);

    // A failed render asks for one immediate redraw. The redraw paints at once, so a render
    // that fails again inside it must not ask for another: that would recurse without end.
    if (FAILED(hr) && hr != E_NOTIMPL && !m_redrawingAfterFailedRender) {
        m_redrawingAfterFailedRender = true;
        window->Redraw();
        m_redrawingAfterFailedRender = false;
    }
    *result = ZeroWhenHandled(hr, *result);
    return hr;
}

HRESULT WindowMessageHandler::DispatchMouse(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result)
{
    const D2D1_POINT_2F point = LParamToDips(lParam);
    HRESULT hr = E_NOTIMPL;
    switch (message) {
    case WM_MOUSEMOVE:
        if (!m_mouseInside) {
            m_mouseInside = true;
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, HandleOf(window), 0};
            TrackMouseEvent(&track);
            OnMouseEnter(point);
        }
        hr = OnMouseMove(point);
        break;
    case WM_LBUTTONDOWN:
        // The press takes the focus whether or not the handler implements it.
        if (window) window->SetFocus();
        hr = OnLeftMouseButtonDown(point);
        break;
    case WM_LBUTTONUP: hr = OnLeftMouseButtonUp(point); break;
    case WM_LBUTTONDBLCLK: hr = OnLeftMouseButtonDoubleClick(point); break;
    case WM_MOUSEWHEEL:
        // The wheel goes to the child under the cursor, not to the parent.
        hr = OnMouseWheel(point, HIWORD(wParam), LOWORD(wParam));
        if (hr == S_FALSE)
            *result = ForwardToWindowUnderCursor(window, message, wParam, lParam);
        else if (SUCCEEDED(hr))
            *result = 0;
        return hr;
    default: break;
    }
    if (SUCCEEDED(hr)) {
        if (hr == S_FALSE) ForwardToParent(window, message, wParam, lParam);
        *result = 0;
    }
    return hr;
}

HRESULT WindowMessageHandler::DispatchGesture(LPARAM lParam, LRESULT* result)
{
    const GestureInfoApi& api = CurrentGestureInfoApi();
    const auto handle = reinterpret_cast<HGESTUREINFO>(lParam);
    bool consumed = false;
    HRESULT hr = E_NOTIMPL;

    GESTUREINFO info{};
    info.cbSize = kGestureInfoSize;
    const bool readable = api.getGestureInfo(handle, &info) != FALSE;
    // Unreadable information calls nothing: the default procedure sees the message.
    if (readable && info.dwID == GID_ZOOM) {
        const double distance = static_cast<double>(static_cast<UINT32>(info.ullArguments & 0xFFFFFFFFu));
        bool called = true;
        if (info.dwFlags == 0) {
            // A zero previous distance would give an infinite factor: report no change.
            const double previous = g_previousZoomDistance;
            hr = OnZoom(previous != 0.0 ? static_cast<float>(distance / previous) : 1.0f);
        } else if (info.dwFlags == GF_BEGIN) {
            hr = OnZoom(1.0f);
        } else {
            called = false;
        }
        if (called && SUCCEEDED(hr)) g_previousZoomDistance = distance;
        if (called && hr == S_OK) consumed = true;
    } else if (readable && info.dwID == GID_PAN) {
        const LPARAM location =
            MAKELPARAM(static_cast<WORD>(info.ptsLocation.x), static_cast<WORD>(info.ptsLocation.y));
        hr = OnPan(LParamToDips(location), info.dwFlags);
        if (hr == S_OK) consumed = true;
    }

    if (consumed) {
        api.closeGestureInfoHandle(handle);
        *result = 0;
    } else {
        *result = 1;
    }
    return hr;
}

HRESULT WindowMessageHandler::GetWindow(IWindow** window)
{
    if (!window) return E_POINTER;
    return m_window.CopyTo(window);
}

HRESULT WindowMessageHandler::OnLeftMouseButtonDown(D2D1_POINT_2F)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnLeftMouseButtonUp(D2D1_POINT_2F)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnLeftMouseButtonDoubleClick(D2D1_POINT_2F)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseMove(D2D1_POINT_2F)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseWheel(D2D1_POINT_2F, USHORT, USHORT)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseEnter(D2D1_POINT_2F)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnMouseLeave()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnWindowPositionChanged()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnEraseBackground()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnRender()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnSize(USHORT, USHORT)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnCreate()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnDestroy()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnClose()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnSetCursor()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnKeyDown(WPARAM)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnReserved(UINT_PTR)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnAppCommandBack()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnAppCommandForward()
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnPan(D2D1_POINT_2F, DWORD)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnZoom(float)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnGetMinMaxInfo(MINMAXINFO*)
{
    return E_NOTIMPL;
}
HRESULT WindowMessageHandler::OnCommand(WPARAM, LPARAM)
{
    return E_NOTIMPL;
}

HRESULT DialogMessageHandler::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result)
{
    if (message != WM_INITDIALOG)
        return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
    if (!result) return E_POINTER;
    m_window = window;
    const HRESULT hr = OnInitDialog(reinterpret_cast<HWND>(wParam));
    *result = SUCCEEDED(hr) ? 1 : 0;
    return hr;
}

HRESULT DialogMessageHandler::OnInitDialog(HWND)
{
    return S_OK;
}
} // namespace Corvane::WindowApiHelpers
