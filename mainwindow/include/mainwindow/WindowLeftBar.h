#pragma once
// The vertical bar at the left edge of the main window: undo, redo, erase all, snapshot,
// import, export, freeze, interval-timer shooting, horizontal and vertical flip and white
// balance. Plain buttons go back to Normal before their command is sent; freeze and the
// flips toggle between Normal and Selected; the white-balance button sends its own on/off
// flag and stays Normal (it shows Selected only through notification 19). The interval
// timer sends the address of a screen point right of and above the button, valid only during
// the send. Notifications 0, 1, 17, 19 and 20 set the undo, redo, freeze and white-balance
// states; in playback and drawing modes the five live-view buttons are hidden. GUI thread
// only.

#include <mainwindow/WindowBar.h>

class WindowLeftBar : public WindowBarBase, public IWindowBar
{
public:
    using InterfaceList =
        Interfaces<IWindowLayoutChild, IInitializable, IWindowBar, WindowMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // Mode 0 shows the freeze, interval-timer, flip and white-balance buttons, any other mode
    // hides them. S_OK.
    HRESULT STDMETHODCALLTYPE SetMode(INT32 mode) override;

    // The eleven buttons in table order (a failed one does not stop the next), then undo and
    // redo Disabled; the result of the last creation.
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    WindowLeftBar() = default;
    ~WindowLeftBar() override = default;

private:
    void OnNotification(WORD code, LPARAM value);
    void OnClicked(IWindow* clicked, HWND parent);

    enum Slot
    {
        kUndo,
        kRedo,
        kEraseAll,
        kSnapshot,
        kImport,
        kExport,
        kFreeze,
        kIntervalTimer,
        kHorizontalFlip,
        kVerticalFlip,
        kWhiteBalance,
        kSlotCount
    };
    ComPtr<IWindow> m_buttons[kSlotCount];
    // Whether the white-balance panel was last asked to open.
    int m_whiteBalanceFlag = 0;
};
