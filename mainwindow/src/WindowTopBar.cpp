#include <mainwindow/WindowTopBar.h>

#include <mainwindow/AboutDialog.h>
#include <mainwindow/BarTables.h>

#include <framework/ModalDialogScope.h>
#include <controls/Text.h>
#include <drawing/DrawDevice.h>
#include <shell/DesignUnits.h>
#include <shell/Localization.h>

namespace
{
constexpr WORD kLiveModeCommand = 0;
constexpr WORD kPlaybackModeCommand = 1;
constexpr WORD kDrawingModeCommand = 2;
constexpr WORD kModeCommandValue = 4;
constexpr WORD kShowTipNotificationCode = 6;

// The controls' sizes and gaps at the right end, in design units.
constexpr float kAboutWidth = 136.0f;
constexpr float kControlHeight = 40.0f;
constexpr float kControlTop = 5.0f;
constexpr float kRightMargin = 7.25f;
constexpr float kTipWidth = 180.0f;
constexpr float kTipGap = 40.0f + 5.0f + 5.0f;
constexpr float kTipToAbout = 17.25f; // the right margin and the gap of 10 between the two

struct ModeButton
{
    const LayoutEntry& row;
    const wchar_t* icon;
    const wchar_t* toolTipKey;
};
const ModeButton kModeButtons[kTopBarRowCount] = {
    {TopBarTable[0], L"Resources\\button_livemode.png", L"00t-ip-TwH.ibShadowedToolTip"},
    {TopBarTable[1], L"Resources\\button_playbackmode.png", L"vvo-0d-bhW.ibShadowedToolTip"},
    {TopBarTable[2], L"Resources\\button_drawingmode.png", L"5ou-K1-KaT.ibShadowedToolTip"},
};
} // namespace

HRESULT WindowTopBar::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowTopBar>::Create(handler);
}

HRESULT WindowTopBar::OnCreate()
{
    ComPtr<IWindow>* const modeWindows[kTopBarRowCount] = {&m_liveButton, &m_playbackButton, &m_drawingButton};
    HRESULT hr = S_OK;
    for (UINT i = 0; i < kTopBarRowCount && SUCCEEDED(hr); ++i) {
        const ModeButton& mode = kModeButtons[i];
        ComPtr<IWindowMessageHandler> button;
        hr = Button::Create(button.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(modeWindows[i]->Out(), button.Get(), BarImagePath(mode.icon),
                                 GetLocalizedString(mode.toolTipKey), static_cast<float>(mode.row.x),
                                 static_cast<float>(mode.row.y), static_cast<float>(mode.row.width),
                                 static_cast<float>(mode.row.height));
    }
    if (SUCCEEDED(hr)) {
        m_selectedButton = ButtonOf(m_liveButton.Get());
        if (m_selectedButton) m_selectedButton->SetState(ButtonStateSelected);
    }

    UINT width = 0;
    if (SUCCEEDED(hr)) hr = m_window ? m_window->GetSize(&width, nullptr) : E_POINTER;
    const float right = static_cast<float>(width) * GetUiScale();
    if (SUCCEEDED(hr)) {
        ComPtr<IWindowMessageHandler> about;
        hr = Button::Create(about.Out());
        const float x = static_cast<float>(static_cast<int>(right - kAboutWidth - kRightMargin));
        if (SUCCEEDED(hr))
            hr = CreateBarButton(m_aboutButton.Out(), about.Get(), BarImagePath(L"Resources\\About.png"),
                                 GetLocalizedString(L"hDA-Uf-iZB.ibShadowedToolTip"), x, kControlTop, kAboutWidth,
                                 kControlHeight);
    }
    if (SUCCEEDED(hr)) {
        ComPtr<IWindowMessageHandler> tip;
        hr = Text::Create(tip.Out());
        const float x = static_cast<float>(static_cast<int>(right - kAboutWidth - kRightMargin - kTipGap - kTipWidth));
        if (SUCCEEDED(hr)) hr = CreateBarText(m_tipText.Out(), tip.Get(), x, kControlTop, kTipWidth, kControlHeight);
    }
    return hr;
}

HRESULT WindowTopBar::OnSize(USHORT, USHORT)
{
    const float scale = GetUiScale();
    UINT barWidth = 0, barHeight = 0;
    if (m_window) m_window->GetSize(&barWidth, &barHeight);
    const float W = static_cast<float>(barWidth);
    const int H = static_cast<int>(barHeight);
    UINT aboutWidth = 0, aboutHeight = 0;
    if (m_aboutButton) {
        m_aboutButton->GetSize(&aboutWidth, &aboutHeight);
        const float x = (W - static_cast<float>(aboutWidth)) - kRightMargin / scale;
        const float y = static_cast<float>((H - static_cast<int>(aboutHeight)) / 2) / scale;
        m_aboutButton->SetPosition(static_cast<int>(x), static_cast<int>(y));
    }
    if (m_tipText) {
        UINT tipWidth = 0, tipHeight = 0;
        m_tipText->GetSize(&tipWidth, &tipHeight);
        const float x = (W - static_cast<float>(aboutWidth) - static_cast<float>(tipWidth)) - kTipToAbout / scale;
        const float y = static_cast<float>((H - static_cast<int>(tipHeight)) / 2) / scale;
        m_tipText->SetPosition(static_cast<int>(x), static_cast<int>(y));
    }
    return E_NOTIMPL;
}

HRESULT WindowTopBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND parent = ParentHandle();
    if (!m_window) return S_OK;
    if (LOWORD(wParam) == kBarNotification) {
        if (HIWORD(wParam) == kShowTipNotificationCode) ShowTip(lParam);
        return S_OK;
    }

    IWindow* const clicked = reinterpret_cast<IWindow*>(lParam);
    if (!clicked) return S_OK;
    if (clicked == m_aboutButton.Get()) {
        SetButtonState(clicked, ButtonStateNormal);
        // Never on top of another modal dialog, whose loop dispatched this click.
        if (!ModalDialogScope::Running()) ShowAboutDialog(parent, reinterpret_cast<LPARAM>(static_cast<IWindowMessageHandler*>(this)));
    } else if (clicked == m_tipText.Get()) {
        // The tip line takes no clicks.
    } else if (m_selectedButton && ButtonOf(clicked) == m_selectedButton) {
        m_selectedButton->SetState(ButtonStateSelected);
    } else if (clicked == m_liveButton.Get()) {
        OnModeClicked(clicked, kLiveModeCommand, true, parent);
    } else if (clicked == m_playbackButton.Get()) {
        OnModeClicked(clicked, kPlaybackModeCommand, false, parent);
    } else if (clicked == m_drawingButton.Get()) {
        OnModeClicked(clicked, kDrawingModeCommand, false, parent);
    }
    return S_OK;
}

void WindowTopBar::OnModeClicked(IWindow* clicked, WORD command, bool selectAtOnce, HWND parent)
{
    ComPtr<IButton> button = ButtonOf(clicked);
    if (selectAtOnce) {
        if (m_selectedButton) m_selectedButton->SetState(ButtonStateNormal);
        if (button) button->SetState(ButtonStateSelected);
    }
    // A non-zero answer: the working area refused to leave its mode.
    if (SendBarCommand(parent, command, kModeCommandValue, clicked) != 0) return;
    if (m_selectedButton) m_selectedButton->SetState(ButtonStateNormal);
    if (button) button->SetState(ButtonStateSelected);
    m_selectedButton = button;
}

void WindowTopBar::ShowTip(LPARAM lParam)
{
    const auto* sent = reinterpret_cast<const TipInfo*>(lParam);
    if (!sent) return;
    const TipInfo tip = *sent; // the record belongs to its sender
    if (!m_tipText) return;
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IText> text;
    if (FAILED(m_tipText->GetMessageHandler(handler.Out())) || !handler || FAILED(handler.As(text))) return;
    text->SetImageFile(tip.imagePath);
    text->ShowTransientText(tip.text, 2);
}
