#pragma once
// A layout: the main window and its child windows in insertion order; and the interface of
// every object that lives in a laid-out child window.

#include <framework/IWindow.h>

struct IWindowLayout : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) = 0;
    // Appends the window; *index is its position (the new count minus 1).
    virtual HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow* window, UINT* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildWindowCount(UINT* count) = 0;
    // E_INVALIDARG (out null) for an index not below the count.
    virtual HRESULT STDMETHODCALLTYPE GetChildWindow(UINT index, IWindow** window) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateLayout() = 0;
    // Lets every child's object release what it holds for its window.
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
};

struct IWindowLayoutChild : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) = 0;
    // Releases the object's own window and whatever else it holds for that window.
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
};

namespace Corvane::WindowApiHelpers
{
using ::IWindowLayout;
using ::IWindowLayoutChild;
}
