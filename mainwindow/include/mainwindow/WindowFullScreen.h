#pragma once
// The one-button bar that asks the main window to hide or show all bars (command 16 with 0
// hide, 1 show). It keeps its own idea of whether the bars are shown, changed only by its
// own clicks: the first click asks to hide. GUI thread only.

#include <mainwindow/WindowBar.h>

class WindowFullScreen : public WindowBarBase, public IWindowBar
{
public:
    using InterfaceList =
        Interfaces<IWindowLayoutChild, IInitializable, IWindowBar, WindowMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Nothing to adapt. S_OK.
    HRESULT STDMETHODCALLTYPE SetMode(INT32 mode) override;
    // The button on its row; the result of its creation.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowFullScreen() = default;
    ~WindowFullScreen() override = default;

private:
    ComPtr<IWindow> m_button;
    int m_barsShown = 1;
};
