/*
 * Builds a bar with one button, placed by the first row of its layout table, and turns each click
 * on it into a command for the parent window that carries a shown flag flipping between 0 and 1.
 */
#include <mainwindow/WindowFullScreen.h>

#include <mainwindow/BarTables.h>

#include <shell/Localization.h>

namespace
{
constexpr WORD kShowBarsCommand = 16;
}

HRESULT WindowFullScreen::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowFullScreen>::Create(handler);
}

HRESULT WindowFullScreen::SetMode(INT32)
{
    return S_OK;
}

HRESULT WindowFullScreen::OnCreate()
{
    const LayoutEntry& row = FullScreenBarTable[0];
    ComPtr<IWindowMessageHandler> button;
    HRESULT hr = Button::Create(button.Out());
    if (SUCCEEDED(hr))
        hr = CreateBarButton(m_button.Out(), button.Get(), BarImagePath(L"Resources\\button_toolbar.png"),
                             GetLocalizedString(L"UeF-S7-l41.ibShadowedToolTip"), static_cast<float>(row.x),
                             static_cast<float>(row.y), static_cast<float>(row.width), static_cast<float>(row.height));
    return hr;
}

HRESULT WindowFullScreen::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND parent = ParentHandle();
    if (!m_window || LOWORD(wParam) == kBarNotification) return S_OK;
    IWindow* const clicked = reinterpret_cast<IWindow*>(lParam);
    if (!clicked || clicked != m_button.Get()) return S_OK;
    // Flipped before the send, so the parent receives the new state: 0 becomes 1 - 0 = 1, and the
    // next click sends 1 - 1 = 0.
    m_barsShown = 1 - m_barsShown;
    SendBarCommand(parent, kShowBarsCommand, static_cast<WORD>(m_barsShown), clicked);
    return S_OK;
}
