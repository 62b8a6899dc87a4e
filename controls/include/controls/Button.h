#pragma once
// The image button of the tool bars: a child window with a Direct2D target of its own that
// shows a PNG icon on a background following the button's state, a border while the pointer
// is over it, and reports a click to its parent as WM_COMMAND (wParam 0, lParam the button's
// IWindow).
//
// Threads: the GUI thread (messages and every IButton call) and the button's resource
// thread, started at WM_CREATE, which makes the render target, sets the ready event and
// loads the icon, holding a reference to the button while it runs. Until the ready event is
// set the button draws nothing and only records what it is given. The render target, the
// brushes, the icon, its rectangle and inset and the icon source are changed and read under
// m_lock; colours, state and the border flag are written on the GUI thread only.

#include <controls/ControlParts.h>
#include <framework/ComPtr.h>
#include <framework/CritSec.h>
#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

#include <d2d1.h>
#include <dwrite.h>

#include <string>

enum ButtonState : int
{
    ButtonStateDisabled = 1,
    ButtonStateNormal = 2,
    ButtonStatePushedIn = 3,
    ButtonStateSelected = 4,
    // Drawn as it was; ignores the mouse.
    ButtonStatePassive = 5
};

struct IButton : public IUnknown
{
    // Both record the icon source, which a resource thread loads (a failure shows at the
    // next draw and from LoadImageFromFile or LoadImageFromResource); S_OK.
    virtual HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageResource(UINT* resourceId) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImageFile(std::wstring* path) = 0;
    // Stores the text and the two margins (a colour button's swatch margins); no redraw.
    virtual HRESULT STDMETHODCALLTYPE SetText(std::wstring text, float marginX, float marginY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetState(ButtonState state) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(ButtonState* state) = 0;
    // E_FAIL without render target (the border colour is kept all the same).
    virtual HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) = 0;
    // E_FAIL without render target; the colour itself is not kept.
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColor(D2D1_COLOR_F color) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowBorder(BOOL show) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawClientArea() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextLayout() = 0;
};

class Button : public IButton,
               public IWindowLayoutChild,
               public IInitializable,
               public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IButton, IWindowLayoutChild, IInitializable, WindowMessageHandler::InterfaceList>;

    // A new button as its window's message handler.
    static HRESULT Create(IWindowMessageHandler** handler);

    // IButton
    HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE GetImageResource(UINT* resourceId) override;
    HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE GetImageFile(std::wstring* path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text, float marginX, float marginY) override;
    HRESULT STDMETHODCALLTYPE SetState(ButtonState state) override;
    HRESULT STDMETHODCALLTYPE GetState(ButtonState* state) override;
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE ShowBorder(BOOL show) override;
    HRESULT STDMETHODCALLTYPE DrawClientArea() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceIndependentResources() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateTextLayout() override;

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // IInitializable: the pressed and selected colours from the settings.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // Draws the button's current picture on another target of width x height DIPs, between
    // the caller's BeginDraw and EndDraw, with the button's own resources (the target must
    // share their resource domain, as a software WIC-bitmap target does). Before the ready
    // event nothing is drawn and S_FALSE is returned.
    virtual HRESULT DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size);
    // Waits, handling this thread's messages, until no resource thread is loading (icon
    // loaded or failed); true when that happened within the time.
    bool WaitForResources(DWORD milliseconds);

protected:
    Button();
    virtual ~Button();

    // The resource thread's routine (also run inline when the thread cannot start).
    HRESULT LoadResources();
    // Loads the icon source given so far and marks the loading done; on a resource thread
    // (the first one, or one started by a setter once the first has ended).
    HRESULT LoadPendingIcons();
    // Under m_lock, when there is no target: the render target and the brushes. S_OK with a
    // target already there; also S_OK without a window handle (and then without target).
    virtual HRESULT CreateTargetResources();
    bool IsReady() const { return m_loading.IsReady(); }
    bool IsLoaded() const { return m_loading.IsLoaded(); }
    // Clears the target with the background and draws border and icon; under m_lock.
    void DrawButtonFace(ID2D1RenderTarget* target, D2D1_SIZE_F size);
    // Records the icon source and loads it at once when ready.
    HRESULT SetIconSource(UINT resourceId, const std::wstring* path);
    HRESULT LoadIcon(bool fromFile);
    // Sets m_iconInset (square icons) and m_iconRect for a target of width x height DIPs.
    void PlaceIcon(float width, float height, bool wholePixels);
    // The background of the current state when no press is held.
    D2D1_COLOR_F StateBackground() const;
    bool IgnoresMouse() const { return m_state == ButtonStateDisabled || m_state == ButtonStatePassive; }
    // Sends WM_COMMAND with the wParam and the button's window to the parent window.
    void ReportToParent(WPARAM wParam);
    // WM_CAPTURECHANGED to another window while a press is held.
    virtual void OnCaptureLost();

    ComPtr<IWindow> m_layoutWindow;
    D2D1_RECT_F m_iconRect{};
    ControlParts::IconSource m_iconSource;
    std::wstring m_text;
    D2D1_POINT_2F m_margin{};
    float m_iconInset = 0.0f;
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_pushInColor;
    D2D1_COLOR_F m_selectedColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_color;
    D2D1_COLOR_F m_borderColor;
    ButtonState m_state = ButtonStateNormal;
    ComPtr<ID2D1HwndRenderTarget> m_renderTarget;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1SolidColorBrush> m_borderBrush;
    ComPtr<ID2D1Bitmap> m_buttonIcon;
    float m_iconOpacity = 1.0f;
    ComPtr<ID2D1SolidColorBrush> m_textBrush;
    ComPtr<IDWriteTextFormat> m_textFormat;
    ComPtr<IDWriteTextLayout> m_textLayout;
    BOOL m_showBorder = FALSE;
    DWORD m_threadId = 0;
    HANDLE m_thread = nullptr;
    // Loaded: set while no resource thread is loading (reset while one runs).
    ControlParts::ResourceLoading m_loading;
    CCritSec m_lock;
    float m_uiScale = 1.0f;
    // A press taken by the button whose release has not come yet.
    bool m_pressed = false;
    // A repaint was asked for after a failed draw and no draw has succeeded since.
    bool m_repaintAsked = false;
    // The icon source failed to load on the current target; a draw does not try it again
    // until the source or the target changes.
    bool m_iconLoadFailed = false;

private:
    static HRESULT LoaderRoutine(void* button);
    static HRESULT IconRoutine(void* button);
};
