#pragma once
// The window factory, its process-wide instance and the shared window procedure.

#include <framework/IWindowFactory.h>
#include <framework/SharedObject.h>

namespace Corvane::WindowApiHelpers
{
// The one window class of the program.
constexpr wchar_t kWindowClassName[] = L"CorvaneWindowClass";
constexpr COLORREF kWindowBackground = RGB(235, 235, 235);

// Window styles chosen by CreateStandardWindow.
constexpr DWORD kChildWindowStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; // 0x56000000
constexpr DWORD kTopLevelWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;                  // 0x02CF0000

class WindowFactory : public IWindowFactory
{
public:
    using InterfaceList = Interfaces<IWindowFactory>;

    HRESULT STDMETHODCALLTYPE CreateWindowWithStyle(int x, int y, UINT width, UINT height,
                                                    IWindowMessageHandler* handler, IWindow* parent, DWORD style,
                                                    IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateStandardWindow(int x, int y, UINT width, UINT height,
                                                   IWindowMessageHandler* handler, IWindow* parent,
                                                   IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateWindowWithoutHandler(int x, int y, UINT width, UINT height, IWindow* parent,
                                                         IWindow** window) override;
    HRESULT STDMETHODCALLTYPE CreateDialogWindow(UINT templateId, IWindowMessageHandler* handler, IWindow* parent,
                                                 IWindow** window) override;

protected:
    WindowFactory() = default;
    virtual ~WindowFactory() = default;

private:
    HRESULT EnsureClassRegistered();
    // Steps shared by windows and dialogs: the parent's handle and a new Window object
    // holding the handler.
    HRESULT PrepareWindow(IWindowMessageHandler* handler, IWindow* parent, HWND* parentHwnd, IWindow** window);

    bool m_classRegistered = false;
};

// The process-wide factory, made on first use (on the user-interface thread) and kept
// until the process ends.
HRESULT GetWindowFactory(IWindowFactory** factory);

// The window procedure of the program's window class: binds the Window object to its
// handle on WM_NCCREATE (the handle takes a reference), hands every message to the window's
// handler and ends the binding at WM_NCDESTROY (the tool tip goes, the reference is given
// back).
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog procedure of the dialogs made by CreateDialogWindow: the same dispatch and
// binding, bound on WM_INITDIALOG, with the dialog procedure's result rules (FALSE for what the
// handler leaves alone, the message result in DWLP_MSGRESULT for what it handles).
INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace Corvane::WindowApiHelpers
