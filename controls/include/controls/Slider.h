#pragma once
// The horizontal value control of the bars: an optional icon at the left, a track blue left
// of the thumb, a round white thumb (or, in step mode, a house-shaped thumb over tick marks)
// and an optional caption above the track. A drag reports to the parent as WM_COMMAND with
// the phase (0 press, 2 move, 1 release) in the low word of wParam, the value as a signed
// 16-bit number in the high word, and the slider's IWindow in lParam. A drag whose mouse
// capture another window takes ends there with a release report; a release without an
// accepted press neither reports nor moves the thumb.
//
// Geometry, in DIPs of the render target (W x H): t = the thumb's half width, L = the right
// edge of the icon (0 without one); the range maps onto L + 2t .. W - 2t.
//
// Threads: the GUI thread (messages and every ISlider call) and the slider's resource
// thread, started at WM_CREATE, which makes the render target, sets the ready event, loads
// the icon, places a value given before and draws, holding a reference to the slider while
// it runs. The render target, the icon, the text layout and the icon source and caption are
// changed and read under m_lock; the mouse handlers and the value run on the GUI thread.

#include <controls/ControlParts.h>
#include <framework/ComPtr.h>
#include <framework/CritSec.h>
#include <framework/IWindowLayout.h>
#include <framework/SharedObject.h>
#include <framework/WindowMessageHandler.h>

#include <d2d1.h>
#include <dwrite.h>

#include <string>

struct ISlider : public IUnknown
{
    // Both record the icon source, which a resource thread loads; S_OK.
    virtual HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) = 0;
    // The caption above the track, centred; an empty text changes nothing. No redraw.
    virtual HRESULT STDMETHODCALLTYPE SetText(std::wstring text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) = 0;
    // Neither redraws nor moves the thumb.
    virtual HRESULT STDMETHODCALLTYPE SetMinimum(int minimum) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaximum(int maximum) = 0;
    // Stores the value unchecked, places the thumb and draws.
    virtual HRESULT STDMETHODCALLTYPE SetValue(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(int* value) = 0;
    // Step mode and the number of steps, tick marks at both ends included; no redraw.
    virtual HRESULT STDMETHODCALLTYPE SetSteps(BYTE snapToSteps, int steps) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromResource() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadImageFromFile() = 0;
};

class Slider : public ISlider,
               public IWindowLayoutChild,
               public IInitializable,
               public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<ISlider, IWindowLayoutChild, IInitializable, WindowMessageHandler::InterfaceList>;

    static HRESULT Create(IWindowMessageHandler** handler);

    // ISlider
    HRESULT STDMETHODCALLTYPE SetImageResource(UINT resourceId) override;
    HRESULT STDMETHODCALLTYPE SetText(std::wstring text) override;
    HRESULT STDMETHODCALLTYPE SetImageFile(std::wstring path) override;
    HRESULT STDMETHODCALLTYPE SetMinimum(int minimum) override;
    HRESULT STDMETHODCALLTYPE SetMaximum(int maximum) override;
    HRESULT STDMETHODCALLTYPE SetValue(int value) override;
    HRESULT STDMETHODCALLTYPE GetValue(int* value) override;
    HRESULT STDMETHODCALLTYPE SetSteps(BYTE snapToSteps, int steps) override;
    HRESULT STDMETHODCALLTYPE LoadImageFromResource() override;
    HRESULT STDMETHODCALLTYPE LoadImageFromFile() override;

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // IInitializable: nothing to read.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    // The render target keeps the size it was made with.
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;

    // Draws the slider's current picture on another target of its own target's size, between
    // the caller's BeginDraw and EndDraw, with the slider's resources (the target must share
    // their resource domain, as a WIC-bitmap target does here). S_FALSE before the ready event.
    HRESULT DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size);
    // Waits, handling this thread's messages, until the resource thread has finished.
    bool WaitForResources(DWORD milliseconds);

protected:
    Slider();
    virtual ~Slider();

private:
    static HRESULT RenderRoutine(void* slider);
    static HRESULT IconRoutine(void* slider);
    // Loads the icon source given so far (and, for the first thread, places a value given
    // before the ready event), marks the loading done and draws; on a resource thread.
    HRESULT LoadPendingIcons(bool placeValue);
    HRESULT LoadResources();
    HRESULT CreateDeviceIndependentResources();
    // Under m_lock, when there is no target: the render target and the brushes.
    HRESULT CreateDeviceResources();
    HRESULT DiscardDeviceResources();
    HRESULT CreateTextLayout();
    HRESULT LoadIcon(bool fromFile);
    HRESULT SetIconSource(UINT resourceId, const std::wstring* path);
    // The value from the thumb's position, reported with the phase.
    void UpdateValue(WORD phase);
    // WM_CAPTURECHANGED to another window during a drag: the drag ends with a release report
    // of the thumb's value.
    void OnCaptureLost();
    HRESULT DrawSlider();
    void DrawScene(ID2D1RenderTarget* target, D2D1_SIZE_F size);
    void DrawStepThumb(ID2D1RenderTarget* target, ID2D1Factory* factory, float x, float y);
    void DrawStepTicks(ID2D1RenderTarget* target, float from, float to, float height);
    void PlaceThumb();
    bool TargetSize(D2D1_SIZE_F* size) const;
    // L, the left end of the track area: the icon rectangle's right edge.
    float IconRight() const { return m_iconRect.right; }
    float Clamp(float x, float width) const;

    ComPtr<IWindow> m_layoutWindow;
    D2D1_COLOR_F m_backgroundColor;
    D2D1_COLOR_F m_trackColor;
    D2D1_POINT_2F m_textOrigin{0.0f, 0.0f};
    float m_thumbHalfWidth = 8.0f;
    float m_fontSize = 11.0f;
    std::wstring m_text;
    float m_thumbX = 0.0f;
    BOOL m_dragging = FALSE;
    BOOL m_snapToSteps = FALSE;
    int m_steps = 2;
    ComPtr<ID2D1PathGeometry> m_stepThumbGeometry;
    ComPtr<ID2D1HwndRenderTarget> m_renderTarget;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1SolidColorBrush> m_textBrush;
    ComPtr<ID2D1SolidColorBrush> m_filledBrush;
    ComPtr<ID2D1SolidColorBrush> m_trackBrush;
    ComPtr<ID2D1SolidColorBrush> m_thumbFillBrush;
    ComPtr<ID2D1EllipseGeometry> m_thumbGeometry;
    ComPtr<IDWriteTextFormat> m_textFormat;
    ComPtr<IDWriteTextLayout> m_textLayout;
    ComPtr<ID2D1Bitmap> m_icon;
    int m_minimum = -50;
    int m_maximum = 50;
    int m_value = 0;
    ControlParts::IconSource m_iconSource;
    D2D1_RECT_F m_iconRect{0.0f, 0.0f, 0.0f, 0.0f};
    DWORD m_threadId = 0;
    HANDLE m_thread = nullptr;
    ControlParts::ResourceLoading m_loading;
    BOOL m_betweenSteps = FALSE;
    CCritSec m_lock;
    float m_uiScale = 1.0f;
    bool m_repaintAsked = false;
    bool m_iconLoadFailed = false;
};
