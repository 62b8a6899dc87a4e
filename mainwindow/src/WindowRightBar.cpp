#include <mainwindow/WindowRightBar.h>

#include <mainwindow/BarTables.h>

#include <shell/Localization.h>

namespace
{
struct RightButton
{
    const wchar_t* icon;
    const wchar_t* toolTipKey;
    WORD command;
};
// In table order, which is also the order of building.
const RightButton kRightButtons[kRightBarRowCount] = {
    {L"Resources\\button_pencil.png", L"rlK-GF-9GW.ibShadowedToolTip", 64},
    {L"Resources\\button_eraser.png", L"yYT-eq-rbg.ibShadowedToolTip", 66},
    {L"Resources\\button_line.png", L"hdF-Ha-bJv.ibShadowedToolTip", 68},
    {L"Resources\\button_arrow.png", L"5HY-Tz-KGK.ibShadowedToolTip", 65},
    {L"Resources\\button_restangle.png", L"Bvg-jv-XVE.ibShadowedToolTip", 69},
    {L"Resources\\button_ellipse.png", L"xrG-Mo-dmX.ibShadowedToolTip", 70},
    {L"Resources\\button_text.png", L"rix-Gh-Qb4.ibShadowedToolTip", 71},
    {L"Resources\\button_selection.png", L"HoW-U7-Gkr.ibShadowedToolTip", 72},
    {L"Resources\\button_cut.png", L"wCr-tE-olk.ibShadowedToolTip", 73},
    {L"Resources\\button_create.png", L"qK5-JY-tTs.ibShadowedToolTip", 74},
};

constexpr WORD kNoToolCommand = 75;
constexpr WORD kCreateAvailable = 2;
constexpr WORD kCutAvailable = 3;
} // namespace

HRESULT WindowRightBar::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowRightBar>::Create(handler);
}

HRESULT WindowRightBar::OnCreate()
{
    HRESULT hr = S_OK;
    for (UINT slot = 0; slot < kSlotCount; ++slot) {
        const LayoutEntry& row = RightBarTable[slot];
        ComPtr<IWindowMessageHandler> button;
        hr = Button::Create(button.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(m_buttons[slot].Out(), button.Get(), BarImagePath(kRightButtons[slot].icon),
                                 GetLocalizedString(kRightButtons[slot].toolTipKey), static_cast<float>(row.x),
                                 static_cast<float>(row.y), static_cast<float>(row.width),
                                 static_cast<float>(row.height));
    }
    SetButtonState(m_buttons[kCutSlot].Get(), ButtonStateDisabled);
    SetButtonState(m_buttons[kDuplicateSlot].Get(), ButtonStateDisabled);
    return hr;
}

HRESULT WindowRightBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND parent = ParentHandle();
    if (!m_window) return S_OK;
    if (LOWORD(wParam) == kBarNotification) {
        const WORD code = HIWORD(wParam);
        const ButtonState state = lParam ? ButtonStateNormal : ButtonStateDisabled;
        if (code == kCreateAvailable) SetButtonState(m_buttons[kDuplicateSlot].Get(), state);
        if (code == kCutAvailable) SetButtonState(m_buttons[kCutSlot].Get(), state);
        return S_OK;
    }

    IWindow* const clicked = reinterpret_cast<IWindow*>(lParam);
    if (!clicked) return S_OK;
    for (UINT slot = 0; slot < kSlotCount; ++slot) {
        if (m_buttons[slot].Get() != clicked) continue;
        if (slot < kToolCount) {
            OnToolClicked(clicked, kRightButtons[slot].command, parent);
        } else {
            SetButtonState(clicked, ButtonStateNormal);
            SendBarCommand(parent, kRightButtons[slot].command, 0, clicked);
        }
        break;
    }
    return S_OK;
}

void WindowRightBar::OnToolClicked(IWindow* clicked, WORD command, HWND parent)
{
    ComPtr<IButton> button = ButtonOf(clicked);
    if (!button) return;
    if (m_currentTool != command) {
        if (m_selectedTool) m_selectedTool->SetState(ButtonStateNormal);
        m_selectedTool = button;
        m_currentTool = command;
    }
    ButtonState state = ButtonStateNormal;
    if (FAILED(button->GetState(&state))) return;
    if (state == ButtonStateNormal) {
        button->SetState(ButtonStateSelected);
        SendBarCommand(parent, command, 0, clicked);
    } else if (state == ButtonStateSelected) {
        // The active tool clicked again: no tool; the current tool stays for the next click.
        button->SetState(ButtonStateNormal);
        SendBarCommand(parent, kNoToolCommand, 0, clicked);
    }
}
