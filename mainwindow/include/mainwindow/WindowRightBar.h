#pragma once
// The vertical bar at the right edge of the main window: the drawing tools as a radio group
// (freehand, eraser, line, arrow, rectangle, ellipse, text, selection), in which clicking
// the active tool again turns every tool off (command 75), and the cut-out and duplicate
// buttons, Disabled until notifications 3 and 2 enable them. GUI thread only.

#include <mainwindow/WindowBar.h>

class WindowRightBar : public WindowBarBase
{
public:
    using InterfaceList = WindowBarBase::InterfaceList;

    static HRESULT Create(IWindowMessageHandler** handler);

    // The ten buttons in table order (a failed one does not stop the next), then cut out
    // and duplicate Disabled; the result of the last creation.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowRightBar() = default;
    ~WindowRightBar() override = default;

private:
    void OnToolClicked(IWindow* clicked, WORD command, HWND parent);

    static constexpr UINT kToolCount = 8;
    static constexpr UINT kCutSlot = 8;
    static constexpr UINT kDuplicateSlot = 9;
    static constexpr UINT kSlotCount = 10;
    ComPtr<IWindow> m_buttons[kSlotCount];
    // The radio button last chosen and its command (0: none yet).
    ComPtr<IButton> m_selectedTool;
    WORD m_currentTool = 0;
};
