#pragma once
// A native window wrapped as an object: the window handle, its tool tip, icons, title and
// the message handler that gives the window its behaviour.
//
// Lifetime and threads: a window made by the window factory is held by its native window,
// which takes one reference when it is bound (WM_NCCREATE, WM_INITDIALOG for a dialog) and
// gives it back at WM_NCDESTROY, on the window's own thread, after its tool tip is destroyed.
// Other references may be released on any thread: the object lives as long as its window
// and ends with the last reference released after it. The operations that touch the native
// window belong to the window's thread.

#include <framework/InterfaceIds.h>

#include <windows.h>

#include <string>

struct IWindowMessageHandler;

// Sizes and positions are pixels: screen pixels for the window rectangle, the parent's
// client space for SetSize, SetPosition and SetRect.
struct IWindow : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Show(bool visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invalidate(bool erase) = 0;
    // Invalidates, erases and repaints the window and all its children at once.
    virtual HRESULT STDMETHODCALLTYPE Redraw() = 0;
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
    virtual HRESULT STDMETHODCALLTYPE Minimize() = 0;
    // Makes the window's tool tip with one tool over the client area; a second call only
    // updates that tool.
    virtual HRESULT STDMETHODCALLTYPE CreateToolTip(PCWSTR text) = 0;
    // Destroys the tool tip now (S_FALSE when there is none); the next CreateToolTip or
    // ShowToolTip makes a new one. The window procedure calls it when the native window ends.
    // Only the thread that made the tool tip can destroy it.
    virtual HRESULT STDMETHODCALLTYPE DestroyToolTip() = 0;
    virtual HRESULT STDMETHODCALLTYPE HideToolTip() = 0;
    // Gives the tool the current client rectangle and the new text and activates it.
    virtual HRESULT STDMETHODCALLTYPE ShowToolTip(PCWSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTitle(std::wstring* title) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTitle(PCWSTR title) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLargeIcon(HICON* icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLargeIcon(HICON icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmallIcon(HICON* icon) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSmallIcon(HICON icon) = 0;
    // Size of the window rectangle; either out may be null.
    virtual HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(UINT width, UINT height) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPosition(int x, int y) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRect(int left, int top, int right, int bottom) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrderAfterHwnd(HWND after) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZOrderAfter(IWindow* after) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHwnd(HWND* hwnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParentHwnd(HWND* hwnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHwnd(HWND hwnd) = 0;
    // Copies the handler out with a reference (null when there is none).
    virtual HRESULT STDMETHODCALLTYPE GetMessageHandler(IWindowMessageHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMessageHandler(IWindowMessageHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClientRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE HasCapture(bool* hasCapture) = 0;
    // Invalidates a rectangle of the client area (null: all of it); S_OK when done.
    virtual HRESULT STDMETHODCALLTYPE InvalidateRect(const RECT* rect, bool erase) = 0;
    // The tool-tip window itself, null before CreateToolTip.
    virtual HWND STDMETHODCALLTYPE GetToolTipHwnd() = 0;
};

namespace Corvane::WindowApiHelpers
{
using ::IWindow;
}
