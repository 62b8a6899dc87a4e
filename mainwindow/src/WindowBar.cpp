/*
 * Places and creates the child controls of a toolbar window and carries their WM_COMMAND messages
 * to the bar's parent. CreateBarControl does the shared work: it converts the layout rectangle,
 * has the window factory make a child of the bar, shows it and ties it to its handler; the button,
 * slider and text variants build on it. Free functions go the other way, from a window through its
 * message handler to its IButton interface, so callers can keep plain IWindow pointers. A new
 * window passes to the caller through Detach, once its creating steps have succeeded.
 */
#include <mainwindow/WindowBar.h>

#include <shell/DesignUnits.h>
#include <framework/Utilities.h>
#include <framework/WindowFactory.h>

using Corvane::WindowApiHelpers::GetWindowFactory;

namespace
{
// The cast cuts toward zero: 125 pixels at a scale of 1.5 give 83.33 and so 83.
int Shrunk(float pixels, float scale)
{
    return static_cast<int>(pixels / scale);
}
} // namespace

// Fractions of the input are dropped before the conversion, and the pixels are then divided by the
// UI scale: if DipsToPixels gives 150 at a scale of 1.5, the result is 100.
BarControlPlace PlaceBarControl(float x, float y, float width, float height)
{
    const float scale = GetUiScale();
    int px = 0, py = 0;
    UINT pw = 0, ph = 0;
    DipsToPixels(static_cast<int>(x), static_cast<int>(y), &px, &py);
    DipsToPixels(static_cast<int>(width), static_cast<int>(height), &pw, &ph);
    return BarControlPlace{Shrunk(static_cast<float>(px), scale), Shrunk(static_cast<float>(py), scale),
                           static_cast<UINT>(Shrunk(static_cast<float>(pw), scale)),
                           static_cast<UINT>(Shrunk(static_cast<float>(ph), scale))};
}

BarControlPlace PlaceBarControl(const LayoutEntry& row)
{
    return PlaceBarControl(static_cast<float>(row.x), static_cast<float>(row.y), static_cast<float>(row.width),
                           static_cast<float>(row.height));
}

std::wstring BarImagePath(const wchar_t* relativePath)
{
    return GetAppDirectory() + relativePath;
}

HRESULT WindowBarBase::SetWindow(IWindow* window)
{
    m_layoutWindow = window;
    return S_OK;
}

HRESULT WindowBarBase::Finalize()
{
    m_layoutWindow.Reset();
    m_window.Reset();
    return S_OK;
}

HRESULT WindowBarBase::Initialize()
{
    return S_OK;
}

HRESULT WindowBarBase::OnMouseEnter(D2D1_POINT_2F)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return S_OK;
}

HRESULT WindowBarBase::CreateBarControl(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                                        float height, const std::wstring* toolTip)
{
    if (!window) return E_POINTER;
    *window = nullptr;
    // Tested after *window is cleared, so a failing call leaves the caller a null pointer and not
    // an old value.
    if (!handler) return E_POINTER;
    const BarControlPlace place = PlaceBarControl(x, y, width, height);

    ComPtr<IWindow> bar;
    ComPtr<IWindowFactory> factory;
    ComPtr<IWindow> created;
    HRESULT hr = GetWindow(bar.Out());
    // A success code that comes with a null pointer counts as a failure, here and below, so the
    // later steps can rely on the pointer.
    if (SUCCEEDED(hr) && !bar) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = GetWindowFactory(factory.Out());
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    if (SUCCEEDED(hr))
        hr = factory->CreateStandardWindow(place.x, place.y, place.width, place.height, handler, bar.Get(),
                                           created.Out());
    if (SUCCEEDED(hr) && !created) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = created->Show(true);
    if (SUCCEEDED(hr)) hr = created->SetMessageHandler(handler);
    if (SUCCEEDED(hr) && toolTip) hr = created->CreateToolTip(toolTip->c_str());
    if (SUCCEEDED(hr)) *window = created.Detach();
    return hr;
}

// The window argument is written only on success and is not tested, so it must not be null. If the
// image cannot be set, the local pointer releases the finished window.
HRESULT WindowBarBase::CreateBarButton(IWindow** window, IWindowMessageHandler* handler, const std::wstring& imagePath,
                                       const std::wstring& toolTip, float x, float y, float width, float height)
{
    ComPtr<IWindow> created;
    ComPtr<IButton> button;
    HRESULT hr = CreateBarControl(created.Out(), handler, x, y, width, height, &toolTip);
    if (SUCCEEDED(hr)) hr = ComPtr<IWindowMessageHandler>(handler).As(button);
    if (SUCCEEDED(hr)) hr = button->SetImageFile(imagePath);
    if (SUCCEEDED(hr)) *window = created.Detach();
    return hr;
}

HRESULT WindowBarBase::CreateBarSlider(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                                       float height, const std::wstring& toolTip)
{
    return CreateBarControl(window, handler, x, y, width, height, &toolTip);
}

HRESULT WindowBarBase::CreateBarText(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                                     float height)
{
    return CreateBarControl(window, handler, x, y, width, height, nullptr);
}

HWND WindowBarBase::ParentHandle() const
{
    HWND parent = nullptr;
    if (!m_window || FAILED(m_window->GetParentHwnd(&parent))) return nullptr;
    return parent;
}

// Returns only when the parent has handled the message, so a pointer in lParam need live no longer
// than the call.
LRESULT WindowBarBase::SendBarCommand(HWND parent, WORD command, WORD value, LPARAM lParam)
{
    return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(command, value), lParam);
}

LRESULT WindowBarBase::SendBarCommand(HWND parent, WORD command, WORD value, IWindow* sender)
{
    return SendBarCommand(parent, command, value, reinterpret_cast<LPARAM>(sender));
}

// Null when the window is null, has no handler or has one that is no button. The result of As is
// not checked, so callers test the pointer.
ComPtr<IButton> ButtonOf(IWindow* window)
{
    ComPtr<IButton> button;
    ComPtr<IWindowMessageHandler> handler;
    if (window && SUCCEEDED(window->GetMessageHandler(handler.Out())) && handler) handler.As(button);
    return button;
}

void SetButtonState(IWindow* window, ButtonState state)
{
    if (ComPtr<IButton> button = ButtonOf(window)) button->SetState(state);
}

// Gives 0 when there is no button or its state cannot be read.
int ButtonStateOf(IWindow* window)
{
    ButtonState state = ButtonStateNormal;
    ComPtr<IButton> button = ButtonOf(window);
    if (!button || FAILED(button->GetState(&state))) return 0;
    return state;
}
