#pragma once
// The base layout: keeps the main window and the child windows; derived layouts place them.

#include <framework/ComPtr.h>
#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>

#include <vector>

namespace Corvane::WindowApiHelpers
{
class WindowLayout : public IWindowLayout
{
public:
    using InterfaceList = Interfaces<IWindowLayout>;

    HRESULT STDMETHODCALLTYPE SetMainWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE GetMainWindow(IWindow** window) override;
    HRESULT STDMETHODCALLTYPE InsertChildWindow(IWindow* window, UINT* index) override;
    HRESULT STDMETHODCALLTYPE GetChildWindowCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetChildWindow(UINT index, IWindow** window) override;
    // The base places nothing.
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;
    // Calls Finalize of every child's handler that answers IWindowLayoutChild, in insertion
    // order, past failures; returns the result of the last call made (S_OK for none).
    HRESULT STDMETHODCALLTYPE Finalize() override;

protected:
    WindowLayout() = default;
    virtual ~WindowLayout() = default;

    ComPtr<IWindow> m_mainWindow;
    std::vector<ComPtr<IWindow>> m_children;
};
} // namespace Corvane::WindowApiHelpers
