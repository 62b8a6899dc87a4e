/*
 * Paints a push button with Direct2D and turns a press and release of the left mouse button into
 * one WM_COMMAND to the parent window. OnCreate starts a resource thread that runs LoadResources:
 * factory, target and brushes first, then the ready event, then the icon; until that event a draw
 * returns without painting. Setters record what they are given, and DrawClientArea paints from
 * these fields, making a discarded target again on the way. The target, the icon and its source
 * are changed under m_lock, which is re-entrant because the methods holding it call each other.
 */
#include <controls/Button.h>

#include "ControlSupport.h"

#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Log.h>
#include <shell/Settings.h>

using ControlSupport::Color;

namespace
{
const char kSource[] = "Button";
const wchar_t kSelectedColorValue[] = L"SelectedButtonColor";
const wchar_t kPushInColorValue[] = L"PushInButtonColor";

// Reads a colour from the settings, or writes the default when it cannot be read.
void ReadSettingsColor(const wchar_t* name, D2D1_COLOR_F& color)
{
    DWORD packed = 0;
    // A failed read leaves the caller's colour as it was, so the constructor's default is both
    // used and stored.
    if (GetRegistryDword(name, &packed) == ERROR_SUCCESS)
        color = UnpackColor(packed);
    else
        SetRegistryDword(name, PackColor(color));
}
} // namespace

Button::Button()
    : m_normalColor(Color(0.9254902f, 0.9254902f, 0.9254902f)),
      m_pushInColor(Color(0.1882353f, 0.5137255f, 0.9843137f)), m_selectedColor(Color(0.6431373f, 0.8039216f, 1.0f)),
      m_backgroundColor(m_normalColor), m_color(Color(0, 0, 1)), m_borderColor(Color(0, 0, 0))
{
    // The 4-unit insets shrink as the scale grows: at a scale of 2 they become 2. The icon inset
    // holds until PlaceIcon works one out from a square icon.
    m_uiScale = ControlSupport::UiScale();
    m_margin = D2D1::Point2F(4.0f / m_uiScale, 4.0f / m_uiScale);
    m_iconInset = 4.0f / m_uiScale;
}

Button::~Button() = default;

HRESULT Button::Create(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return SharedObject<Button>::Create(handler);
}

HRESULT Button::Initialize()
{
    ReadSettingsColor(kSelectedColorValue, m_selectedColor);
    ReadSettingsColor(kPushInColorValue, m_pushInColor);
    m_backgroundColor = m_normalColor;
    return S_OK;
}

// Drops the old icon and the failure mark, then asks for a loader, all under one lock. A running
// loader ends its work under the same lock, so it either still sees this source or has already
// ended and a new one starts. If no thread can be started, IconRoutine runs right here and takes
// the lock a second time.
HRESULT Button::SetIconSource(UINT resourceId, const std::wstring* path)
{
    ScopedCritSecLock lock(&m_lock);
    m_iconSource.Set(resourceId, path);
    m_buttonIcon.Reset();
    m_iconLoadFailed = false;
    return m_loading.StartLoader(static_cast<IButton*>(this), &Button::IconRoutine, this);
}

HRESULT Button::SetImageResource(UINT resourceId)
{
    return SetIconSource(resourceId, nullptr);
}

HRESULT Button::GetImageResource(UINT* resourceId)
{
    if (!resourceId) return E_POINTER;
    ScopedCritSecLock lock(&m_lock);
    *resourceId = m_iconSource.resourceId;
    return S_OK;
}

HRESULT Button::SetImageFile(std::wstring path)
{
    return SetIconSource(0, &path);
}

HRESULT Button::GetImageFile(std::wstring* path)
{
    if (!path) return E_POINTER;
    ScopedCritSecLock lock(&m_lock);
    *path = m_iconSource.file;
    return S_OK;
}

// Only records, without a redraw. ColorButton uses the margin as the inset of its swatch, so a new
// value moves the swatch at the next draw.
HRESULT Button::SetText(std::wstring text, float marginX, float marginY)
{
    ScopedCritSecLock lock(&m_lock);
    m_text = std::move(text);
    m_margin = D2D1::Point2F(marginX, marginY);
    return S_OK;
}

// Translates the state into background, icon opacity and border, which are all that the drawing
// code looks at, and redraws. A press changes the background without touching m_state, so
// StateBackground can find the colour to go back to.
HRESULT Button::SetState(ButtonState state)
{
    m_state = state;
    switch (state) {
    case ButtonStateDisabled:
        m_backgroundColor = m_normalColor;
        m_iconOpacity = 0.3f;
        // OnMouseLeave hides the border only while IgnoresMouse is false, so it is taken off here.
        m_showBorder = FALSE;
        break;
    case ButtonStateNormal:
        m_backgroundColor = m_normalColor;
        m_iconOpacity = 1.0f;
        break;
    case ButtonStatePushedIn:
        m_backgroundColor = m_pushInColor;
        m_iconOpacity = 1.0f;
        break;
    case ButtonStateSelected:
        m_backgroundColor = m_selectedColor;
        m_iconOpacity = 1.0f;
        break;
    // A state without a case, such as ButtonStatePassive, keeps the present background and
    // opacity; OnCaptureLost leaves the background alone in that state too.
    default: break;
    }
    DrawClientArea();
    return S_OK;
}

HRESULT Button::GetState(ButtonState* state)
{
    if (!state) return E_POINTER;
    *state = m_state;
    return S_OK;
}

HRESULT Button::SetBorderColor(D2D1_COLOR_F color)
{
    // Kept besides the brush, because CreateTargetResources needs the colour to make the brush
    // again for a new target.
    m_borderColor = color;
    ScopedCritSecLock lock(&m_lock);
    return ControlSupport::ReplaceBrush(m_renderTarget.Get(), color, m_borderBrush);
}

HRESULT Button::SetTextColor(D2D1_COLOR_F color)
{
    ScopedCritSecLock lock(&m_lock);
    return ControlSupport::ReplaceBrush(m_renderTarget.Get(), color, m_textBrush);
}

HRESULT Button::SetColor(D2D1_COLOR_F color)
{
    // DrawButtonFace does not use this colour; ColorButton fills its swatch with it.
    m_color = color;
    DrawClientArea();
    return S_OK;
}

// Does not redraw; the mouse handlers call DrawClientArea afterwards.
HRESULT Button::ShowBorder(BOOL show)
{
    m_showBorder = show;
    return S_OK;
}

HRESULT Button::CreateDeviceIndependentResources()
{
    ScopedCritSecLock lock(&m_lock);
    return GetD2DFactory(m_d2dFactory.Out());
}

// Can be called before every draw: with a target in place it does nothing. S_OK does not promise a
// target, since the window may have no handle yet, so callers test m_renderTarget as well.
HRESULT Button::CreateTargetResources()
{
    ScopedCritSecLock lock(&m_lock);
    if (m_renderTarget) return S_OK;
    // A bitmap belongs to the target it was made for, so the icon of a discarded target cannot be
    // drawn on the new one. Clearing the failure mark allows one more attempt.
    m_buttonIcon.Reset();
    m_iconLoadFailed = false;
    HRESULT hr =
        ControlSupport::CreateWindowTarget(m_d2dFactory.Get(), m_window.Get(), D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                           D2D1_PRESENT_OPTIONS_NONE, m_renderTarget.Out());
    // No window handle yet: no target, and nothing failed.
    if (hr == S_FALSE) return S_OK;
    if (SUCCEEDED(hr)) {
        m_renderTarget->CreateSolidColorBrush(m_borderColor, m_borderBrush.Out());
        hr = m_renderTarget->CreateSolidColorBrush(Color(0, 0, 0), m_textBrush.Out());
    }
    return hr;
}

HRESULT Button::CreateDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    HRESULT hr = CreateTargetResources();
    if (SUCCEEDED(hr)) hr = LoadImageFromFile();
    return hr;
}

HRESULT Button::DiscardDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    // The empty pointer is the signal for CreateTargetResources to build a new target, drop the
    // old icon and replace the brushes.
    m_renderTarget.Reset();
    return S_OK;
}

// Centres a square icon by the width and uses the same inset on all four sides. With a width of 40
// and a side of 25 the inset is 7.5, or 7 in whole pixels because 15 / 2 is an integer division.
// Without an icon, or with one that is not square, the previous inset stays and the bitmap is
// stretched to the resulting rectangle.
void Button::PlaceIcon(float width, float height, bool wholePixels)
{
    if (m_buttonIcon) {
        const D2D1_SIZE_U pixels = m_buttonIcon->GetPixelSize();
        int dipWidth = 0;
        int dipHeight = 0;
        PixelsToDips(static_cast<int>(pixels.width), static_cast<int>(pixels.height), &dipWidth, &dipHeight);
        const int sideX = static_cast<int>(static_cast<float>(dipWidth) / m_uiScale);
        const int sideY = static_cast<int>(static_cast<float>(dipHeight) / m_uiScale);
        if (sideX == sideY) {
            float inset = wholePixels ? static_cast<float>((static_cast<int>(width) - sideX) / 2)
                                      : (width - static_cast<float>(sideX)) / 2.0f;
            // A button narrower than its square icon shows the icon squeezed to its width.
            if (inset < 0.0f) inset = 0.0f;
            m_iconInset = inset;
        }
    }
    m_iconRect = D2D1::RectF(m_iconInset, m_iconInset, width - m_iconInset, height - m_iconInset);
}

// Having no target or no such source counts as success, with nothing loaded. An icon already there
// is kept, whichever source it came from, and only placed again, so calling this at every draw
// does not decode again.
HRESULT Button::LoadIcon(bool fromFile)
{
    ScopedCritSecLock lock(&m_lock);
    if (!m_renderTarget) return S_OK;
    if (!m_iconSource.Has(fromFile)) return S_OK;
    if (!m_buttonIcon) {
        const HRESULT hr = m_iconSource.Load(m_renderTarget.Get(), fromFile, m_buttonIcon.Out());
        if (FAILED(hr)) {
            // Stops DrawClientArea from trying the same source at each paint, until a new source
            // or a new target clears the mark.
            m_iconLoadFailed = true;
            return hr;
        }
    }
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    PlaceIcon(size.width, size.height, false);
    return S_OK;
}

HRESULT Button::LoadImageFromResource()
{
    return LoadIcon(false);
}

HRESULT Button::LoadImageFromFile()
{
    return LoadIcon(true);
}

HRESULT Button::CreateTextLayout()
{
    ScopedCritSecLock lock(&m_lock);
    // With no factory or no text there is nothing to lay out, and an earlier layout stays.
    if (!m_dwriteFactory || m_text.empty()) return S_OK;
    return m_dwriteFactory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat.Get(),
                                             90.0f, 40.0f, m_textLayout.Out());
}

// Shared by the window and DrawPicture. The caller holds m_lock and has called BeginDraw; the
// brushes and the icon come from m_renderTarget, so another target must share its resource domain.
void Button::DrawButtonFace(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    target->Clear(m_backgroundColor);
    // The stroke is centred on the edge of the target, so only its inner half, 0.5 wide, is
    // visible.
    if (m_borderBrush && m_showBorder)
        target->DrawRectangle(D2D1::RectF(0.0f, 0.0f, size.width, size.height), m_borderBrush.Get(), 1.0f);
    if (!m_borderBrush) WriteLog("%s:%d:DrawClientArea m_borderBrush is NULL!", kSource, __LINE__);
    if (m_buttonIcon)
        target->DrawBitmap(m_buttonIcon.Get(), m_iconRect, m_iconOpacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    else
        WriteLog("%s:%d:DrawClientArea m_buttonIcon is NULL!", kSource, __LINE__);
}

// Holds the lock from making the target until EndDraw, so the resource thread cannot exchange the
// icon in the middle of a picture.
HRESULT Button::DrawClientArea()
{
    if (!IsReady()) return S_OK;
    if (!ControlSupport::DrawsOnThisThread(m_window.Get())) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    ScopedDrawing drawing;
    HRESULT hr = CreateTargetResources();
    // A target made again brings back a file icon; a source that failed is not retried
    // at every draw, and while the resource thread runs it does the loading.
    if (SUCCEEDED(hr) && IsLoaded() && !m_iconLoadFailed) LoadImageFromFile();
    bool drawn = false;
    if (SUCCEEDED(hr) && m_renderTarget && !ControlSupport::IsOccluded(m_renderTarget.Get())) {
        m_renderTarget->BeginDraw();
        DrawButtonFace(m_renderTarget.Get(), m_renderTarget->GetSize());
        // Direct2D reports errors of the drawing calls only here. A lost target is discarded at
        // once, and the next draw makes a new one.
        hr = m_renderTarget->EndDraw();
        if (hr == ControlSupport::kRecreateTarget) DiscardDeviceResources();
        drawn = true;
    }
    if (FAILED(hr)) WriteLog("%s:%d:Failed hr = %x", kSource, __LINE__, static_cast<unsigned>(hr));
    return ControlSupport::FinishDraw(hr, drawn, kSource, __LINE__, m_window.Get(), m_repaintAsked);
}

// Makes no resources itself, so an icon still being loaded is missing from the picture;
// WaitForResources lets a caller wait for it first.
HRESULT Button::DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    if (!target) return E_POINTER;
    if (!IsReady()) return S_FALSE;
    ScopedCritSecLock lock(&m_lock);
    DrawButtonFace(target, size);
    return S_OK;
}

bool Button::WaitForResources(DWORD milliseconds)
{
    return m_loading.WaitLoaded(milliseconds);
}

HRESULT Button::SetWindow(IWindow* window)
{
    // The reference is held until Finalize lets it go.
    m_layoutWindow = window;
    return S_OK;
}

HRESULT Button::Finalize()
{
    m_layoutWindow.Reset();
    return S_OK;
}

HRESULT Button::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (ControlSupport::OnToolTipShow(window, message, lParam, result)) return S_OK;
    // The lParam names the window that gains the capture. If that is this button itself, the press
    // goes on; any other window, or none, cancels it.
    if (message == WM_CAPTURECHANGED && m_pressed) {
        HWND own = nullptr;
        if (window) window->GetHwnd(&own);
        if (reinterpret_cast<HWND>(lParam) != own) {
            // Keeps the button alive during the call, since ZoomButton's override reports to the
            // parent, whose handler may drop the button.
            ComPtr<IButton> self(this);
            OnCaptureLost();
        }
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

D2D1_COLOR_F Button::StateBackground() const
{
    switch (m_state) {
    case ButtonStatePushedIn: return m_pushInColor;
    case ButtonStateSelected: return m_selectedColor;
    default: return m_normalColor;
    }
}

void Button::ReportToParent(WPARAM wParam)
{
    // SendMessageW returns only after the parent has handled the message, which may destroy this
    // button, so a local reference holds the window. The lParam carries the IWindow pointer and
    // not a window handle; the parent must read it as such.
    ComPtr<IWindow> window = m_window;
    HWND parent = nullptr;
    if (!window || FAILED(window->GetParentHwnd(&parent)) || !parent) return;
    SendMessageW(parent, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(window.Get()));
}

void Button::OnCaptureLost()
{
    // The press is cancelled: no click follows, and the pressed look goes.
    m_pressed = false;
    if (m_state != ButtonStatePassive) m_backgroundColor = StateBackground();
    DrawClientArea();
}

HRESULT Button::OnLeftMouseButtonDown(D2D1_POINT_2F)
{
    if (IgnoresMouse()) return S_OK;
    m_pressed = true;
    // With the capture, the button-up arrives here even when the pointer has left the button.
    if (m_window) m_window->SetCapture();
    m_backgroundColor = m_pushInColor;
    m_iconOpacity = 1.0f;
    return DrawClientArea();
}

HRESULT Button::OnLeftMouseButtonUp(D2D1_POINT_2F point)
{
    ComPtr<IButton> self(this);
    // Cleared before the capture goes, so that the WM_CAPTURECHANGED this raises finds no
    // press to cancel.
    const bool pressed = m_pressed;
    m_pressed = false;
    bool captured = false;
    if (m_window && SUCCEEDED(m_window->HasCapture(&captured)) && captured) m_window->ReleaseCapture();
    // A release without a press of its own, or after a lost capture cancelled the press, is no
    // click.
    if (IgnoresMouse() || !pressed) return S_OK;

    UINT width = 0;
    UINT height = 0;
    if (!m_window || FAILED(m_window->GetSize(&width, &height))) return S_OK;
    // The DIP position against the pixel size, as the bars were laid out at 96 DPI.
    if (point.x >= 0.0f && point.x <= static_cast<float>(width) && point.y >= 0.0f &&
        point.y <= static_cast<float>(height)) {
        // The report goes first, so that the draw after it shows any state the parent has set in
        // its handler.
        ReportToParent(0);
        DrawClientArea();
    }
    return S_OK;
}

HRESULT Button::OnMouseEnter(D2D1_POINT_2F)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (IgnoresMouse()) return S_OK;
    ShowBorder(TRUE);
    DrawClientArea();
    return S_OK;
}

HRESULT Button::OnMouseLeave()
{
    // Takes away the colour of a press before the IgnoresMouse test; a button in the pushed-in
    // state keeps its background.
    if (m_state == ButtonStateNormal) m_backgroundColor = m_normalColor;
    if (m_state == ButtonStateSelected) m_backgroundColor = m_selectedColor;
    if (IgnoresMouse()) return S_OK;
    ShowBorder(FALSE);
    DrawClientArea();
    return S_OK;
}

HRESULT Button::OnEraseBackground()
{
    // Nothing is erased, because every picture begins with a Clear of the whole target.
    return S_OK;
}

HRESULT Button::OnRender()
{
    return DrawClientArea();
}

HRESULT Button::OnSize(USHORT width, USHORT height)
{
    ScopedCritSecLock lock(&m_lock);
    // Nothing is lost without a target: LoadIcon places the icon later by the size of the target
    // it finds.
    if (!m_renderTarget) return S_OK;
    const HRESULT hr = m_renderTarget->Resize(D2D1::SizeU(width, height));
    PlaceIcon(static_cast<float>(width), static_cast<float>(height), true);
    return hr;
}

HRESULT Button::OnCreate()
{
    // If no thread can be started, LoadResources runs here, before OnCreate returns.
    return m_loading.StartFirstThread(static_cast<IButton*>(this), &Button::LoaderRoutine, this, &m_threadId, nullptr);
}

HRESULT Button::OnDestroy()
{
    return S_OK;
}

HRESULT Button::LoaderRoutine(void* button)
{
    return static_cast<Button*>(button)->LoadResources();
}

HRESULT Button::IconRoutine(void* button)
{
    return static_cast<Button*>(button)->LoadPendingIcons();
}

HRESULT Button::LoadPendingIcons()
{
    // The lock orders this with the setters: a source given before it is taken is loaded
    // here, one given after starts a loader of its own.
    ScopedCritSecLock lock(&m_lock);
    HRESULT hr = S_OK;
    // The resource is tried first. Where a file was given too, it is decoded only if that left no
    // icon.
    if (m_iconSource.Has(false)) hr = LoadImageFromResource();
    if (m_iconSource.Has(true)) hr = LoadImageFromFile();
    // Whatever was loaded, the button paints itself again: a paint answered before the
    // ready event drew nothing.
    if (m_window) m_window->InvalidateRect(nullptr, false);
    // Still under the lock, so a setter waiting for it finds no loader running and starts one. It
    // is reached after a failure or without any source too, so that WaitForResources does not wait
    // in vain.
    m_loading.EndLoading();
    return hr;
}

HRESULT Button::LoadResources()
{
    HRESULT hr = CreateDeviceIndependentResources();
    if (SUCCEEDED(hr)) hr = CreateTargetResources();
    // Set even after a failure, since a draw tries to make the target again itself, and before the
    // icon, so that the button can appear while decoding goes on.
    m_loading.SetReady();
    hr = SetBorderColor(m_borderColor);
    // Also picks up sources given before the target existed, whose own loaders had nothing to load
    // them for.
    const HRESULT loaded = LoadPendingIcons();
    return m_iconSource.Any() ? loaded : hr;
}
