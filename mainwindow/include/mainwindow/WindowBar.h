#pragma once
// What every tool bar shares: IWindowBar, the placing of a control from its design-unit
// rectangle, the creation routines of the bar's controls and the sending of commands to the
// main window.
//
// A bar is the message handler of a child window of the main window. Its controls report
// clicks to it as WM_COMMAND with their own IWindow in lParam; the bar tells them apart by
// that pointer and sends its own command (command id in the low word, a value in the high
// word) to its parent window. Notifications come back as WM_COMMAND with the low word
// kBarNotification and the notification code in the high word.
//
// Threads: the GUI thread only (window messages and the router's SetMode calls).

#include <controls/Button.h>
#include <shell/LayoutEntry.h>
#include <framework/ComPtr.h>
#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

#include <string>

// The low word of a notification sent to a bar.
constexpr WORD kBarNotification = 144;

struct IWindowBar : public IUnknown
{
    // Adapts the bar to the working area's mode: 0 live, 1 playback, 2 drawing; S_OK.
    virtual HRESULT STDMETHODCALLTYPE SetMode(INT32 mode) = 0;
};

// A control's window rectangle in pixels of the bar's client area.
struct BarControlPlace
{
    int x;
    int y;
    UINT width;
    UINT height;
};

// The design rectangle converted with DipsToPixels (position and size forms), each value
// then divided by GetUiScale() in floating point and cut toward zero.
BarControlPlace PlaceBarControl(float x, float y, float width, float height);
BarControlPlace PlaceBarControl(const LayoutEntry& row);

// GetAppDirectory() followed by the relative path (such as "Resources\\button_undo.png").
std::wstring BarImagePath(const wchar_t* relativePath);

// The base of the bars: IWindowLayoutChild, IInitializable and the message handler, the
// standard arrow over the bar, and the creation routines of its controls.
class WindowBarBase : public IWindowLayoutChild,
                      public IInitializable,
                      public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IWindowLayoutChild, IInitializable, WindowMessageHandler::InterfaceList>;

    // Keeps a counted reference to the window; nothing uses it. S_OK.
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    // Releases the bar's own window references. S_OK.
    HRESULT STDMETHODCALLTYPE Finalize() override;
    // Nothing to read. S_OK.
    HRESULT STDMETHODCALLTYPE Initialize() override;
    // The cursor becomes the standard arrow. S_OK.
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;

    // Each routine makes a visible child window of the bar's window at the placed
    // rectangle, handled by `handler`, and copies it out with a reference. The button gets
    // its tool tip and its image file, the slider its tool tip. Each step runs only after
    // the earlier ones succeeded; the first failure is returned.
    HRESULT CreateBarButton(IWindow** window, IWindowMessageHandler* handler, const std::wstring& imagePath,
                            const std::wstring& toolTip, float x, float y, float width, float height);
    HRESULT CreateBarSlider(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                            float height, const std::wstring& toolTip);
    HRESULT CreateBarText(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                          float height);

protected:
    WindowBarBase() = default;
    ~WindowBarBase() override = default;

    // The bar's parent window handle (the main window), null when the bar has no window.
    HWND ParentHandle() const;
    // WM_COMMAND to the parent by SendMessageW; the parent's answer.
    static LRESULT SendBarCommand(HWND parent, WORD command, WORD value, LPARAM lParam);
    static LRESULT SendBarCommand(HWND parent, WORD command, WORD value, IWindow* sender);

    // The step the routines share: the placed window with its handler and, when toolTip is
    // given, its tool tip.
    HRESULT CreateBarControl(IWindow** window, IWindowMessageHandler* handler, float x, float y, float width,
                             float height, const std::wstring* toolTip);

    ComPtr<IWindow> m_layoutWindow;
};

// The IButton of a control window's handler; null when it has none.
ComPtr<IButton> ButtonOf(IWindow* window);
// Sets the state of the button in the window, when there is one.
void SetButtonState(IWindow* window, ButtonState state);
// The state of the button in the window; 0 when there is none.
int ButtonStateOf(IWindow* window);
