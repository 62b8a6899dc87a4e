#pragma once
// The program's one implementation of IWindow. Made only through SharedObject::Create,
// normally by the window factory.

#include <framework/ComPtr.h>
#include <framework/IWindow.h>
#include <framework/IWindowMessageHandler.h>
#include <framework/SharedObject.h>

#include <string>

namespace Corvane::WindowApiHelpers
{
class Window : public IWindow
{
public:
    using InterfaceList = Interfaces<IWindow>;

    HRESULT STDMETHODCALLTYPE Show(bool visible) override;
    HRESULT STDMETHODCALLTYPE Invalidate(bool erase) override;
    HRESULT STDMETHODCALLTYPE Redraw() override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE Minimize() override;
    HRESULT STDMETHODCALLTYPE CreateToolTip(PCWSTR text) override;
    HRESULT STDMETHODCALLTYPE DestroyToolTip() override;
    HRESULT STDMETHODCALLTYPE HideToolTip() override;
    HRESULT STDMETHODCALLTYPE ShowToolTip(PCWSTR text) override;
    HRESULT STDMETHODCALLTYPE GetTitle(std::wstring* title) override;
    HRESULT STDMETHODCALLTYPE SetTitle(PCWSTR title) override;
    HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON* icon) override;
    HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) override;
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override;
    HRESULT STDMETHODCALLTYPE SetSize(UINT width, UINT height) override;
    HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) override;
    HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE GetParentRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetRect(int left, int top, int right, int bottom) override;
    HRESULT STDMETHODCALLTYPE SetZOrderAfterHwnd(HWND after) override;
    HRESULT STDMETHODCALLTYPE SetZOrderAfter(IWindow* after) override;
    HRESULT STDMETHODCALLTYPE GetHwnd(HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE GetParentHwnd(HWND* hwnd) override;
    HRESULT STDMETHODCALLTYPE SetHwnd(HWND hwnd) override;
    HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler** handler) override;
    HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler* handler) override;
    HRESULT STDMETHODCALLTYPE GetClientRect(RECT* rect) override;
    HRESULT STDMETHODCALLTYPE SetCapture() override;
    HRESULT STDMETHODCALLTYPE ReleaseCapture() override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE HasCapture(bool* hasCapture) override;
    HRESULT STDMETHODCALLTYPE InvalidateRect(const RECT* rect, bool erase) override;
    HWND STDMETHODCALLTYPE GetToolTipHwnd() override;

protected:
    Window() = default;
    // Destroys the tool tip, not the native window; a native window still bound to the
    // object is detached from it so that its later messages reach no object.
    virtual ~Window();

private:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Sends the tool-tip window a tool message (add or update) for the one tool: this
    // window, identifier 0, the current client rectangle and the text.
    HRESULT SendToolMessage(UINT message, PCWSTR text);

    HWND m_hwnd = nullptr;
    HWND m_toolTip = nullptr;
    HICON m_smallIcon = nullptr;
    HICON m_largeIcon = nullptr;
    ComPtr<IWindowMessageHandler> m_handler;
    std::wstring m_title;
};
} // namespace Corvane::WindowApiHelpers
