#include <framework/WindowFactory.h>

#include <framework/HResult.h>
#include <framework/Window.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace Corvane::WindowApiHelpers
{
namespace
{
HINSTANCE ProgramModule()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// The window object bound to a handle, held for the duration of one message. The handle
// holds a reference of its own until WM_NCDESTROY, which only this thread gives back, so the
// pointer read here cannot be freed between the read and the AddRef.
ComPtr<IWindow> BoundWindow(HWND hwnd)
{
    return ComPtr<IWindow>(reinterpret_cast<IWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
}

// Binds the object to its handle, which takes a reference: the object lives at least as long
// as its native window. Returns the user data it replaces.
LONG_PTR Bind(HWND hwnd, IWindow* window)
{
    window->AddRef();
    window->SetHwnd(hwnd);
    return SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
}

// Hands the message to the window's handler. True when the handler handled it (a success
// HRESULT); *result then holds the message result.
bool DispatchToHandler(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!window) return false;
    ComPtr<IWindowMessageHandler> handler;
    if (FAILED(window->GetMessageHandler(handler.Out())) || !handler) return false;
    return SUCCEEDED(handler->OnMessageReceived(window, message, wParam, lParam, result));
}

// WM_NCDESTROY is the last message of every window that was bound, also of one that failed
// its creation: the handle reaches no object any more, the tool tip goes with its window (a
// child's tool tip is owned by the top-level window and would outlive it) and the handle's
// reference is given back. The caller still holds the object until the message is done.
void EndBinding(HWND hwnd, UINT message, IWindow* window)
{
    if (message != WM_NCDESTROY || !window) return;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->DestroyToolTip();
    window->Release();
}

// A window object whose native window could not be made lets go of its handler: the
// handler may already hold the window (it stores it at WM_CREATE), and not every platform
// sends the WM_DESTROY that would break that cycle.
HRESULT Abandon(IWindow* window, HRESULT failure)
{
    window->SetMessageHandler(nullptr);
    return failure;
}

// Messages whose value a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool DialogReturnsValueDirectly(UINT message)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_QUERYDRAGICON: return true;
    default: return false;
    }
}
} // namespace

HRESULT WindowFactory::EnsureClassRegistered()
{
    if (m_classRegistered) return S_OK;

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = ProgramModule();
    windowClass.hbrBackground = CreateSolidBrush(kWindowBackground);
    windowClass.lpszClassName = kWindowClassName;
    if (!RegisterClassExW(&windowClass)) {
        const DWORD error = GetLastError();
        DeleteObject(windowClass.hbrBackground);
        // Another factory of this process registered it already: the class is ours.
        WNDCLASSEXW existing{};
        existing.cbSize = sizeof(existing);
        if (error != ERROR_CLASS_ALREADY_EXISTS || !GetClassInfoExW(ProgramModule(), kWindowClassName, &existing) ||
            existing.lpfnWndProc != WindowProc) {
            return error ? HResultFromWin32(static_cast<long>(error)) : E_FAIL;
        }
    }
    m_classRegistered = true;
    return S_OK;
}

HRESULT WindowFactory::PrepareWindow(IWindowMessageHandler* handler, IWindow* parent, HWND* parentHwnd,
                                     IWindow** window)
{
    *parentHwnd = nullptr;
    HRESULT hr = parent ? parent->GetHwnd(parentHwnd) : S_OK;
    if (SUCCEEDED(hr)) hr = SharedObject<Window>::Create(window);
    if (SUCCEEDED(hr) && handler) hr = (*window)->SetMessageHandler(handler);
    return hr;
}

HRESULT WindowFactory::CreateWindowWithStyle(int x, int y, UINT width, UINT height, IWindowMessageHandler* handler,
                                             IWindow* parent, DWORD style, IWindow** window)
{
    if (!window) return E_POINTER;
    *window = nullptr;

    HRESULT hr = EnsureClassRegistered();
    HWND parentHwnd = nullptr;
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) hr = PrepareWindow(handler, parent, &parentHwnd, created.Out());
    if (FAILED(hr)) return hr;

    SetLastError(0);
    const HWND hwnd = CreateWindowExW(0, kWindowClassName, nullptr, style, x, y, static_cast<int>(width),
                                      static_cast<int>(height), parentHwnd, nullptr, ProgramModule(), created.Get());
    // A window whose WM_CREATE was refused sets no error: still a failure.
    if (!hwnd) return Abandon(created.Get(), FailureFromLastError());
    return created.CopyTo(window);
}

HRESULT WindowFactory::CreateStandardWindow(int x, int y, UINT width, UINT height, IWindowMessageHandler* handler,
                                            IWindow* parent, IWindow** window)
{
    return CreateWindowWithStyle(x, y, width, height, handler, parent,
                                 parent ? kChildWindowStyle : kTopLevelWindowStyle, window);
}

HRESULT WindowFactory::CreateWindowWithoutHandler(int x, int y, UINT width, UINT height, IWindow* parent,
                                                  IWindow** window)
{
    return CreateStandardWindow(x, y, width, height, nullptr, parent, window);
}

HRESULT WindowFactory::CreateDialogWindow(UINT templateId, IWindowMessageHandler* handler, IWindow* parent,
                                          IWindow** window)
{
    if (!window) return E_POINTER;
    *window = nullptr;

    HRESULT hr = EnsureClassRegistered();
    HWND parentHwnd = nullptr;
    ComPtr<IWindow> created;
    if (SUCCEEDED(hr)) hr = PrepareWindow(handler, parent, &parentHwnd, created.Out());
    if (FAILED(hr)) return hr;

    SetLastError(0);
    const HWND hwnd = CreateDialogParamW(ProgramModule(), MAKEINTRESOURCEW(templateId), parentHwnd, DialogProc,
                                         reinterpret_cast<LPARAM>(created.Get()));
    if (!hwnd) return Abandon(created.Get(), FailureFromLastError());
    return created.CopyTo(window);
}

HRESULT GetWindowFactory(IWindowFactory** factory)
{
    if (!factory) return E_POINTER;
    *factory = nullptr;
    // Released when the process ends.
    static ComPtr<IWindowFactory> s_factory;
    if (!s_factory) {
        const HRESULT hr = SharedObject<WindowFactory>::Create(s_factory.Out());
        if (FAILED(hr)) return hr;
    }
    return s_factory.CopyTo(factory);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> window;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* created = create ? static_cast<IWindow*>(create->lpCreateParams) : nullptr;
        if (created) {
            Bind(hwnd, created);
            window = created;
        }
    } else {
        window = BoundWindow(hwnd);
    }

    LRESULT result = 0;
    if (!DispatchToHandler(window.Get(), message, wParam, lParam, &result))
        result = DefWindowProcW(hwnd, message, wParam, lParam);
    EndBinding(hwnd, message, window.Get());
    return result;
}

INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> window;
    LRESULT result = 0;
    if (message == WM_INITDIALOG) {
        auto* created = reinterpret_cast<IWindow*>(lParam);
        if (created) {
            result = Bind(hwnd, created);
            window = created;
        }
    } else {
        window = BoundWindow(hwnd);
    }

    const bool handled = DispatchToHandler(window.Get(), message, wParam, lParam, &result);
    EndBinding(hwnd, message, window.Get());
    // What the handler leaves alone goes to the dialog's own default processing.
    if (!handled) return FALSE;
    if (DialogReturnsValueDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}
} // namespace Corvane::WindowApiHelpers
