#pragma once
// The label of the bars: one text layout and, at its left, an optional square icon, on a
// fixed light-grey background; no mouse handling. Besides a plain text it shows transient
// texts: an icon and a text that vanish by themselves at the third tick of a one-second
// thread timer, counted again from every new transient text.
//
// Threads: the GUI thread (messages, every IText call and the timer procedure, which runs in
// the message loop of the thread that called ShowTransientText) and the label's resource
// thread, started at WM_CREATE, which makes the text format and the render target, sets the
// ready event, shows what it was given and loads the icon, holding a reference to the label
// while it runs. The render target, the icon, the text layout, the brushes, the text and the
// icon source are changed and read under m_lock (re-entrant: SetText draws while holding
// it). The timer map from timer id to label has an entry only while its timer runs.

#include <controls/ControlParts.h>
#include <framework/ComPtr.h>
#include <framework/CritSec.h>
#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

#include <d2d1.h>
#include <dwrite.h>

#include <string>

struct IText : public IUnknown
{
    // Records the resource icon, which a resource thread loads, keeping an icon already there.
    virtual HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) = 0;
    // Records the icon file, which a resource thread loads, and shows the icon again.
    virtual HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) = 0;
    // A plain text, 5 DIPs from the left and centred vertically; the icon goes until the
    // next SetImageFile or SetImageResource. E_FAIL before the render target exists (the
    // text is kept and shown once it does).
    virtual HRESULT STDMETHODCALLTYPE SetText(std::wstring text) = 0;
    // A text of `lines` lines right of the icon square; text and icon vanish at the third
    // tick of a one-second timer. An empty text keeps the text shown before.
    virtual HRESULT STDMETHODCALLTYPE ShowTransientText(std::wstring text, UINT lines) = 0;
    // Kept for a brush that nothing is drawn with; no redraw.
    virtual HRESULT STDMETHODCALLTYPE SetColor(D2D1_COLOR_F color) = 0;
    // The colour of the text from the next draw; no redraw.
    virtual HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) = 0;
    // The font of the next SetText or ShowTransientText.
    virtual HRESULT STDMETHODCALLTYPE SetFont(PCWSTR family, IDWriteFontCollection* collection,
                                              DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                                              DWRITE_FONT_STRETCH stretch, float size, PCWSTR locale) = 0;
    virtual HRESULT STDMETHODCALLTYPE Render() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextFormat() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTextLayout() = 0;
};

class Text : public IText,
             public IWindowLayoutChild,
             public IInitializable,
             public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IText, IWindowLayoutChild, IInitializable, WindowMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // IText
    HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text) override;
    HRESULT STDMETHODCALLTYPE ShowTransientText(std::wstring text, UINT lines) override;
    HRESULT STDMETHODCALLTYPE SetColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetTextColor(D2D1_COLOR_F color) override;
    HRESULT STDMETHODCALLTYPE SetFont(PCWSTR family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                                      DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size,
                                      PCWSTR locale) override;
    HRESULT STDMETHODCALLTYPE Render() override;
    HRESULT STDMETHODCALLTYPE CreateDeviceResources() override;
    HRESULT STDMETHODCALLTYPE CreateTextFormat() override;
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromFile() override;
    HRESULT STDMETHODCALLTYPE CreateTextLayout() override;

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // IInitializable
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    // Stops a running transient-text timer.
    HRESULT STDMETHODCALLTYPE OnDestroy() override;

    // Draws the label's current picture on another target, between the caller's BeginDraw
    // and EndDraw, with the label's resources (the target must share their resource domain,
    // as a WIC-bitmap target does here). S_FALSE before the ready event.
    HRESULT DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size);
    // Waits, handling this thread's messages, until the resource thread has finished.
    bool WaitForResources(DWORD milliseconds);

protected:
    Text();
    virtual ~Text();

private:
    static HRESULT RenderRoutine(void* text);
    static HRESULT IconRoutine(void* text);
    // Leaves the icon source to a resource thread: the one running, or a new one.
    HRESULT StartIconLoader();
    // Loads the icon source given so far, marks the loading done and draws; on a resource
    // thread.
    HRESULT LoadPendingIcons();
    static void CALLBACK TransientTextTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);
    HRESULT LoadResources();
    HRESULT LoadIcon(bool fromFile);
    void PlaceIcon();
    void DrawScene(ID2D1RenderTarget* target);
    // One tick of the transient-text timer; at the third the text and the icon go.
    void OnTransientTick();
    // Kills the running transient-text timer and removes its map entry.
    void StopTimer();

    ComPtr<IWindow> m_layoutWindow;
    D2D1_RECT_F m_iconRect{};
    ControlParts::IconSource m_iconSource;
    UINT m_lineCount = 1;
    std::wstring m_text;
    float m_fontSize = 11.0f;
    D2D1_POINT_2F m_textOrigin{};
    float m_inset = 10.0f;
    D2D1_COLOR_F m_normalColor;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_color;
    D2D1_COLOR_F m_textColor;
    ComPtr<ID2D1HwndRenderTarget> m_renderTarget;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1SolidColorBrush> m_colorBrush;
    ComPtr<ID2D1Bitmap> m_icon;
    float m_iconOpacity = 1.0f;
    ComPtr<ID2D1SolidColorBrush> m_textBrush;
    ComPtr<IDWriteTextFormat> m_textFormat;
    ComPtr<IDWriteTextLayout> m_textLayout;
    UINT m_ticks = 0;
    UINT_PTR m_timerId = 0;
    DWORD m_threadId = 0;
    HANDLE m_thread = nullptr;
    ControlParts::ResourceLoading m_loading;
    BOOL m_showIcon = FALSE;
    CCritSec m_lock;
    float m_uiScale = 1.0f;
    bool m_repaintAsked = false;
};
