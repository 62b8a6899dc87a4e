#include <framework/Window.h>

#include <framework/HResult.h>

#include <commctrl.h>

#include <cstddef>

namespace Corvane::WindowApiHelpers
{
namespace
{
// The tool-tip record of the classic size (without the reserved pointer of later versions).
constexpr UINT kToolInfoSize = offsetof(TTTOOLINFOW, lParam) + sizeof(LPARAM);
static_assert(kToolInfoSize == 44, "the tool record is 44 bytes");

void RegisterToolTipClass()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
}

constexpr UINT kMoveOrSizeFlags = SWP_ASYNCWINDOWPOS | SWP_DEFERERASE | SWP_NOOWNERZORDER | SWP_NOZORDER;
} // namespace

Window::~Window()
{
    DestroyToolTip();
    // A window of the factory is bound until its WM_NCDESTROY, which ends the binding before
    // it gives back the last reference; a native window still bound to this object here was
    // bound by other means and must not reach it once it is gone.
    if (m_hwnd && IsWindow(m_hwnd) &&
        GetWindowLongPtrW(m_hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(static_cast<IWindow*>(this))) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    }
}

HRESULT Window::Show(bool visible)
{
    ShowWindow(m_hwnd, visible ? SW_SHOWNORMAL : SW_HIDE);
    return S_OK;
}

HRESULT Window::Invalidate(bool erase)
{
    // A null handle would invalidate every window of the desktop.
    if (!m_hwnd) return HResultFromWin32(ERROR_INVALID_WINDOW_HANDLE);
    ::InvalidateRect(m_hwnd, nullptr, erase ? TRUE : FALSE);
    return S_OK;
}

HRESULT Window::Redraw()
{
    if (!m_hwnd) return HResultFromWin32(ERROR_INVALID_WINDOW_HANDLE);
    RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    return S_OK;
}

HRESULT Window::Update()
{
    UpdateWindow(m_hwnd);
    return S_OK;
}

HRESULT Window::Minimize()
{
    if (!IsWindow(m_hwnd)) return HResultFromWin32(ERROR_INVALID_WINDOW_HANDLE);
    if (!CloseWindow(m_hwnd)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::SendToolMessage(UINT message, PCWSTR text)
{
    TTTOOLINFOW tool{};
    tool.cbSize = kToolInfoSize;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = 0;
    ::GetClientRect(m_hwnd, &tool.rect);
    tool.hinst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hwnd, GWLP_HINSTANCE));
    tool.lpszText = const_cast<PWSTR>(text ? text : L"");
    const LRESULT done = SendMessageW(m_toolTip, message, 0, reinterpret_cast<LPARAM>(&tool));
    // Updating a tool answers nothing; adding one answers whether it was added.
    if (message == TTM_ADDTOOLW && !done) return E_FAIL;
    return S_OK;
}

HRESULT Window::CreateToolTip(PCWSTR text)
{
    if (!m_hwnd) return HResultFromWin32(ERROR_INVALID_WINDOW_HANDLE);
    // The window has one tool tip with one tool: a second call updates it.
    if (m_toolTip) return SendToolMessage(TTM_SETTOOLINFOW, text);

    RegisterToolTipClass();
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_hwnd, GWLP_HINSTANCE));
    SetLastError(0);
    m_toolTip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hwnd, nullptr, module, nullptr);
    if (!m_toolTip) return FailureFromLastError();
    const HRESULT hr = SendToolMessage(TTM_ADDTOOLW, text);
    if (FAILED(hr)) DestroyToolTip();
    return hr;
}

HRESULT Window::DestroyToolTip()
{
    const HWND toolTip = m_toolTip;
    m_toolTip = nullptr;
    // A tool tip of a top-level window went already with its owner.
    if (!toolTip || !IsWindow(toolTip)) return S_FALSE;
    if (!DestroyWindow(toolTip)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::HideToolTip()
{
    if (m_toolTip) ShowWindow(m_toolTip, SW_HIDE);
    return S_OK;
}

HRESULT Window::ShowToolTip(PCWSTR text)
{
    // Without a tool tip yet, make it; otherwise update its one tool.
    HRESULT hr = m_toolTip ? SendToolMessage(TTM_SETTOOLINFOW, text) : CreateToolTip(text);
    if (FAILED(hr)) return hr;

    TTTOOLINFOW tool{};
    tool.cbSize = kToolInfoSize;
    tool.hwnd = m_hwnd;
    tool.uId = 0;
    SendMessageW(m_toolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    return S_OK;
}

HRESULT Window::GetTitle(std::wstring* title)
{
    if (!title) return E_POINTER;
    *title = m_title;
    return S_OK;
}

HRESULT Window::SetTitle(PCWSTR title)
{
    if (!SetWindowTextW(m_hwnd, title)) return FailureFromLastError();
    m_title = title ? title : L"";
    return S_OK;
}

HRESULT Window::GetLargeIcon(HICON* icon)
{
    if (!icon) return E_POINTER;
    *icon = m_largeIcon;
    return S_OK;
}

HRESULT Window::SetLargeIcon(HICON icon)
{
    m_largeIcon = icon;
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSmallIcon(HICON* icon)
{
    if (!icon) return E_POINTER;
    *icon = m_smallIcon;
    return S_OK;
}

HRESULT Window::SetSmallIcon(HICON icon)
{
    m_smallIcon = icon;
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return S_OK;
}

HRESULT Window::GetSize(UINT* width, UINT* height)
{
    RECT rect{};
    if (!GetWindowRect(m_hwnd, &rect)) return FailureFromLastError();
    if (width) *width = static_cast<UINT>(rect.right - rect.left);
    if (height) *height = static_cast<UINT>(rect.bottom - rect.top);
    return S_OK;
}

HRESULT Window::SetSize(UINT width, UINT height)
{
    if (!SetWindowPos(m_hwnd, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height),
                      kMoveOrSizeFlags | SWP_NOMOVE)) {
        return FailureFromLastError();
    }
    return S_OK;
}

HRESULT Window::SetPosition(int x, int y)
{
    if (!SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, kMoveOrSizeFlags | SWP_NOSIZE)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::GetRect(RECT* rect)
{
    if (!rect) return E_POINTER;
    if (!GetWindowRect(m_hwnd, rect)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::GetParentRect(RECT* rect)
{
    if (!rect) return E_POINTER;
    if (!GetWindowRect(GetParent(m_hwnd), rect)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::SetRect(int left, int top, int right, int bottom)
{
    if (!MoveWindow(m_hwnd, left, top, right - left, bottom - top, TRUE)) return E_FAIL;
    return S_OK;
}

HRESULT Window::SetZOrderAfterHwnd(HWND after)
{
    if (!SetWindowPos(m_hwnd, after, 0, 0, 0, 0, SWP_NOSENDCHANGING | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE)) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Window::SetZOrderAfter(IWindow* after)
{
    if (!after) return E_POINTER;
    HWND afterHwnd = nullptr;
    const HRESULT hr = after->GetHwnd(&afterHwnd);
    if (FAILED(hr)) return hr;
    return SetZOrderAfterHwnd(afterHwnd);
}

HRESULT Window::GetHwnd(HWND* hwnd)
{
    if (!hwnd) return E_POINTER;
    *hwnd = m_hwnd;
    return S_OK;
}

HRESULT Window::GetParentHwnd(HWND* hwnd)
{
    if (!hwnd) return E_POINTER;
    *hwnd = GetParent(m_hwnd);
    return S_OK;
}

HRESULT Window::SetHwnd(HWND hwnd)
{
    m_hwnd = hwnd;
    return S_OK;
}

HRESULT Window::GetMessageHandler(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return m_handler.CopyTo(handler);
}

HRESULT Window::SetMessageHandler(IWindowMessageHandler* handler)
{
    m_handler = handler;
    return S_OK;
}

HRESULT Window::GetClientRect(RECT* rect)
{
    if (!rect) return E_POINTER;
    if (!::GetClientRect(m_hwnd, rect)) return FailureFromLastError();
    return S_OK;
}

HRESULT Window::SetCapture()
{
    ::SetCapture(m_hwnd);
    return S_OK;
}

HRESULT Window::ReleaseCapture()
{
    ::ReleaseCapture();
    return S_OK;
}

HRESULT Window::SetFocus()
{
    ::SetFocus(m_hwnd);
    return S_OK;
}

HRESULT Window::HasCapture(bool* hasCapture)
{
    if (!hasCapture) return E_POINTER;
    *hasCapture = m_hwnd && GetCapture() == m_hwnd;
    return S_OK;
}

HRESULT Window::InvalidateRect(const RECT* rect, bool erase)
{
    if (!m_hwnd) return HResultFromWin32(ERROR_INVALID_WINDOW_HANDLE);
    if (!::InvalidateRect(m_hwnd, rect, erase ? TRUE : FALSE)) return FailureFromLastError();
    return S_OK;
}

HWND Window::GetToolTipHwnd()
{
    return m_toolTip;
}
} // namespace Corvane::WindowApiHelpers
