#include <framework/WindowLayout.h>

#include <framework/IWindowMessageHandler.h>

namespace Corvane::WindowApiHelpers
{
HRESULT WindowLayout::SetMainWindow(IWindow* window)
{
    m_mainWindow = window;
    return S_OK;
}

HRESULT WindowLayout::GetMainWindow(IWindow** window)
{
    if (!window) return E_POINTER;
    return m_mainWindow.CopyTo(window);
}

HRESULT WindowLayout::InsertChildWindow(IWindow* window, UINT* index)
{
    if (!window || !index) return E_POINTER;
    try {
        m_children.emplace_back(window);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *index = static_cast<UINT>(m_children.size() - 1);
    return S_OK;
}

HRESULT WindowLayout::GetChildWindowCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = static_cast<UINT>(m_children.size());
    return S_OK;
}

HRESULT WindowLayout::GetChildWindow(UINT index, IWindow** window)
{
    if (!window) return E_POINTER;
    *window = nullptr;
    if (index >= m_children.size()) return E_INVALIDARG;
    return m_children[index].CopyTo(window);
}

HRESULT WindowLayout::UpdateLayout()
{
    return S_OK;
}

HRESULT WindowLayout::Finalize()
{
    HRESULT hr = S_OK;
    for (const ComPtr<IWindow>& child : m_children) {
        ComPtr<IWindowMessageHandler> handler;
        hr = child->GetMessageHandler(handler.Out());
        if (FAILED(hr) || !handler) continue;
        ComPtr<IWindowLayoutChild> layoutChild;
        hr = handler.As(layoutChild);
        if (FAILED(hr)) continue;
        hr = layoutChild->Finalize();
    }
    return hr;
}
} // namespace Corvane::WindowApiHelpers
