#pragma once
// The bar along the top edge of the main window: the live, playback and drawing buttons as
// a radio group, the About button at the right end and, left of it, the tip line in which
// the working area's tips appear for a few seconds with their icon.
//
// Commands: 0, 1 and 2 (live, playback, drawing) with the high word 4 and the button's
// window. The live button is selected at once; the playback and drawing buttons only when
// the main window answers 0 (any other answer is a refused switch). The active mode clicked
// again sends nothing. Notification 6 shows a tip (lParam: a TipInfo valid for the call, the
// copy the working area took of a posted tip; copied on arrival). GUI thread only.

#include <mainwindow/WindowBar.h>

class WindowTopBar : public WindowBarBase
{
public:
    using InterfaceList = WindowBarBase::InterfaceList;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Builds the three mode buttons, selects the live one, then the About button and the tip
    // line at the bar's right end; stops at the first failure, which it returns.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // Keeps the About button and the tip line at the right edge, centred vertically;
    // E_NOTIMPL, so that the default handling of the size message runs as well.
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    // Clicks of the controls and notification 6; S_OK.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowTopBar() = default;
    ~WindowTopBar() override = default;

private:
    void OnModeClicked(IWindow* clicked, WORD command, bool selectAtOnce, HWND parent);
    void ShowTip(LPARAM lParam);

    ComPtr<IWindow> m_liveButton;
    ComPtr<IWindow> m_playbackButton;
    ComPtr<IWindow> m_drawingButton;
    // The mode button shown Selected: the live button after OnCreate.
    ComPtr<IButton> m_selectedButton;
    ComPtr<IWindow> m_aboutButton;
    ComPtr<IWindow> m_tipText;
};
