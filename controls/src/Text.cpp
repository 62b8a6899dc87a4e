/*
 * Shows a text with an optional icon, drawn with Direct2D, and can hide both again after about
 * three seconds. OnCreate hands LoadResources to a resource thread; Render does nothing until that
 * marks the control ready, and after that it draws only on the window's own thread. Setters change
 * the state under m_lock, and some of them then render or start an icon loader. Transient texts
 * use timers without a window, so a map shared by the labels, with a lock of its own, leads from a
 * timer's id back to its label.
 */
#include <controls/Text.h>

#include "ControlSupport.h"

#include <framework/Lock.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Log.h>

#include <map>

using ControlSupport::Color;

namespace
{
const char kSource[] = "Text";
constexpr UINT kTransientTickMs = 1000;
constexpr UINT kTransientTicks = 3;

// The transient-text timers: timer id to label, an entry only while its timer runs. Used by
// the GUI thread; the lock also covers a label's last release on its resource thread.
struct TimerMap
{
    CriticalSection lock;
    std::map<UINT_PTR, Text*> labels;
};

TimerMap& Timers()
{
    // Never freed, so a label destroyed late in the process's exit still finds the map.
    static TimerMap* const timers = new TimerMap;
    return *timers;
}
} // namespace

Text::Text()
    : m_normalColor(Color(0.9254902f, 0.9254902f, 0.9254902f)), m_backgroundColor(m_normalColor),
      m_color(Color(0, 0, 0)), m_textColor(Color(0, 0, 0))
{
    m_uiScale = ControlSupport::UiScale();
    m_fontSize = 11.0f / m_uiScale;
    m_textOrigin = D2D1::Point2F(10.0f / m_uiScale, 10.0f / m_uiScale);
    m_inset = 10.0f / m_uiScale;
}

Text::~Text()
{
    // The map holds plain pointers, so an entry must not outlive its label.
    StopTimer();
}

HRESULT Text::Create(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return SharedObject<Text>::Create(handler);
}

HRESULT Text::Initialize()
{
    m_backgroundColor = m_normalColor;
    return S_OK;
}

void Text::PlaceIcon()
{
    if (!m_renderTarget) return;
    const float height = m_renderTarget->GetSize().height;
    // A square as high as the window less the inset on both sides, whatever the bitmap's
    // proportions: a height of 40 and an inset of 10 give 10 to 30.
    m_iconRect = D2D1::RectF(m_inset, m_inset, height - m_inset, height - m_inset);
}

HRESULT Text::LoadIcon(bool fromFile)
{
    ScopedCritSecLock lock(&m_lock);
    if (!m_renderTarget || !m_iconSource.Has(fromFile)) {
        if (!fromFile) m_icon.Reset();
        return S_OK;
    }
    // An icon that is already there is kept and only placed again; SetImageFile resets it first to
    // force a load.
    if (!m_icon) {
        const HRESULT hr = m_iconSource.Load(m_renderTarget.Get(), fromFile, m_icon.Out());
        if (FAILED(hr)) return hr;
    }
    PlaceIcon();
    return S_OK;
}

HRESULT Text::LoadImageFromResource()
{
    return LoadIcon(false);
}

HRESULT Text::LoadImageFromFile()
{
    return LoadIcon(true);
}

HRESULT Text::StartIconLoader()
{
    ScopedCritSecLock lock(&m_lock);
    return m_loading.StartLoader(static_cast<IText*>(this), &Text::IconRoutine, this);
}

HRESULT Text::IconRoutine(void* text)
{
    return static_cast<Text*>(text)->LoadPendingIcons();
}

HRESULT Text::LoadPendingIcons()
{
    HRESULT hr = S_OK;
    {
        // The lock orders this with the setters: a source given before it is taken is
        // loaded here, one given after starts a loader of its own.
        ScopedCritSecLock lock(&m_lock);
        if (m_iconSource.Has(false)) hr = LoadImageFromResource();
        if (m_iconSource.Has(true)) hr = LoadImageFromFile();
        m_loading.EndLoading();
    }
    // On a loader thread this becomes a repaint request to the window.
    Render();
    return hr;
}

HRESULT Text::SetImageResource(UINT resourceId)
{
    ScopedCritSecLock lock(&m_lock);
    m_iconSource.resourceId = resourceId;
    return StartIconLoader();
}

HRESULT Text::SetImageFile(std::wstring path)
{
    ScopedCritSecLock lock(&m_lock);
    m_iconSource.file = std::move(path);
    m_icon.Reset();
    // An earlier transient text may have hidden the icon.
    m_showIcon = TRUE;
    return StartIconLoader();
}

HRESULT Text::CreateTextLayout()
{
    ScopedCritSecLock lock(&m_lock);
    if (!m_dwriteFactory || !m_textFormat || m_text.empty()) {
        // Drops the old layout, so that an empty text draws nothing.
        m_textLayout.Reset();
        return S_OK;
    }
    // At a scale of 1 the box is 180 wide and 40 less the inset of 10 high, that is 30.
    return m_dwriteFactory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat.Get(),
                                             180.0f / m_uiScale, 40.0f / m_uiScale - m_inset, m_textLayout.Out());
}

HRESULT Text::SetText(std::wstring text)
{
    ScopedCritSecLock lock(&m_lock);
    m_text = std::move(text);
    m_icon.Reset();
    m_showIcon = TRUE;
    // The text is stored before this test, so one given too early is not lost: LoadResources sets
    // it again once there is a target.
    if (!m_renderTarget) return E_FAIL;
    HRESULT hr = CreateTextLayout();
    const D2D1_SIZE_F size = m_renderTarget->GetSize();
    DWRITE_TEXT_METRICS metrics{};
    if (m_textLayout) hr = m_textLayout->GetMetrics(&metrics);
    // Centred vertically: a text 14 high in a window 40 high starts at 13. With no layout the
    // metrics stay zero.
    m_textOrigin = D2D1::Point2F(m_inset / 2.0f, (size.height - metrics.height) / 2.0f);
    Render();
    return hr;
}

// Shows the text and starts a fresh count to the moment it is hidden. An empty text changes no
// wording and only restarts the count. The calling thread must run a message loop, since the
// timer's ticks arrive through it.
HRESULT Text::ShowTransientText(std::wstring text, UINT lines)
{
    HRESULT hr = S_OK;
    {
        ScopedCritSecLock lock(&m_lock);
        if (!m_renderTarget) return E_FAIL;
        m_lineCount = lines;
        const float height = m_renderTarget->GetSize().height;
        if (!text.empty()) {
            m_text = std::move(text);
            hr = CreateTextLayout();
            DWRITE_TEXT_METRICS metrics{};
            if (SUCCEEDED(hr) && m_textLayout) hr = m_textLayout->GetMetrics(&metrics);
            // The text starts right of the icon square, centred by the layout box's height.
            if (SUCCEEDED(hr))
                m_textOrigin = D2D1::Point2F(height, (height - (40.0f / m_uiScale - m_inset)) / 2.0f);
            else
                m_textOrigin = D2D1::Point2F(height, (height - static_cast<float>(m_lineCount) * m_fontSize) / 2.0f);
        }
    }
    Render();

    // Called with m_lock released. The timer procedure takes the map's lock first and m_lock
    // second, so taking them the other way round here could deadlock.
    StopTimer();
    m_ticks = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, kTransientTickMs, TransientTextTimerProc);
    if (id) {
        // The entry may follow SetTimer, because a tick is dispatched only when this thread gets
        // back to its messages.
        ScopedLock lock(Timers().lock);
        m_timerId = id;
        Timers().labels[id] = this;
    }
    return hr;
}

void Text::StopTimer()
{
    ScopedLock lock(Timers().lock);
    if (!m_timerId) return;
    auto entry = Timers().labels.find(m_timerId);
    // The entry is erased only if it is this label's own.
    if (entry != Timers().labels.end() && entry->second == this) Timers().labels.erase(entry);
    KillTimer(nullptr, m_timerId);
    m_timerId = 0;
}

void CALLBACK Text::TransientTextTimerProc(HWND, UINT, UINT_PTR timerId, DWORD)
{
    // Held for the whole tick, so that a label released on another thread meanwhile waits
    // for the tick to end before it goes.
    ScopedLock lock(Timers().lock);
    // A WM_TIMER already queued when its timer was killed can still arrive, so the id may have no
    // entry.
    auto entry = Timers().labels.find(timerId);
    if (entry == Timers().labels.end() || !entry->second) {
        // A timer of this procedure that no label owns any more.
        KillTimer(nullptr, timerId);
        return;
    }
    // On the last tick this erases the entry through StopTimer, which enters the same lock again;
    // the iterator must not be used afterwards.
    entry->second->OnTransientTick();
}

void Text::OnTransientTick()
{
    ++m_ticks;
    // With a tick each second, the first two only count and the third hides the text and icon.
    if (m_ticks < kTransientTicks) return;
    {
        ScopedCritSecLock lock(&m_lock);
        m_icon.Reset();
        // Only the layout goes; m_text keeps its wording.
        m_textLayout.Reset();
        m_showIcon = FALSE;
    }
    m_ticks = 0;
    Render();
    // Without this the timer would keep ticking and hide the next text set.
    StopTimer();
}

HRESULT Text::SetColor(D2D1_COLOR_F color)
{
    // Stored before the brush is tried, so CreateDeviceResources uses the colour even if there is
    // no target yet.
    m_color = color;
    ScopedCritSecLock lock(&m_lock);
    return ControlSupport::ReplaceBrush(m_renderTarget.Get(), color, m_colorBrush);
}

HRESULT Text::SetTextColor(D2D1_COLOR_F color)
{
    m_textColor = color;
    // LoadResources applies the stored colour after it has marked the control ready.
    if (!m_loading.IsReady()) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    return ControlSupport::ReplaceBrush(m_renderTarget.Get(), color, m_textBrush);
}

HRESULT Text::SetFont(PCWSTR family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                      DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size, PCWSTR locale)
{
    ScopedCritSecLock lock(&m_lock);
    // The factory is made by LoadResources, so a font given before that is refused.
    if (!m_dwriteFactory) return E_FAIL;
    ComPtr<IDWriteTextFormat> format;
    const HRESULT hr =
        m_dwriteFactory->CreateTextFormat(family, collection, weight, style, stretch, size, locale, format.Out());
    // The layout shown stays: the font shows from the next text.
    if (SUCCEEDED(hr)) m_textFormat = format;
    return hr;
}

HRESULT Text::CreateTextFormat()
{
    ScopedCritSecLock lock(&m_lock);
    HRESULT hr = GetD2DFactory(m_d2dFactory.Out());
    if (SUCCEEDED(hr)) hr = GetDWriteFactory(m_dwriteFactory.Out());
    if (SUCCEEDED(hr) && !m_textFormat) {
        hr = m_dwriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, m_fontSize, L"en-us", m_textFormat.Out());
    }
    return CreateTextLayout();
}

HRESULT Text::CreateDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    if (m_renderTarget) return S_OK;
    m_icon.Reset();
    HRESULT hr = ControlSupport::CreateWindowTarget(m_d2dFactory.Get(), m_window.Get(), D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                    D2D1_PRESENT_OPTIONS_IMMEDIATELY, m_renderTarget.Out());
    // No window handle yet: no target, and nothing failed.
    if (hr == S_FALSE) return S_OK;
    if (SUCCEEDED(hr)) {
        m_renderTarget->CreateSolidColorBrush(m_color, m_colorBrush.Out());
        // DrawScene paints with this brush and not with m_colorBrush, so its result is the one
        // that counts.
        hr = m_renderTarget->CreateSolidColorBrush(m_textColor, m_textBrush.Out());
    }
    // A target made again brings back a file icon (the resource thread loads the first).
    if (SUCCEEDED(hr) && m_loading.IsLoaded()) hr = LoadImageFromFile();
    return hr;
}

HRESULT Text::DiscardDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    m_renderTarget.Reset();
    return S_OK;
}

void Text::DrawScene(ID2D1RenderTarget* target)
{
    target->Clear(m_backgroundColor);
    if (m_icon && m_showIcon)
        target->DrawBitmap(m_icon.Get(), m_iconRect, m_iconOpacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_textLayout && m_textBrush) target->DrawTextLayout(m_textOrigin, m_textLayout.Get(), m_textBrush.Get());
}

HRESULT Text::Render()
{
    if (!m_loading.IsReady()) return S_OK;
    if (!ControlSupport::DrawsOnThisThread(m_window.Get())) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    ScopedDrawing drawing;
    HRESULT hr = CreateDeviceResources();
    bool drawn = false;
    if (SUCCEEDED(hr) && m_renderTarget) {
        m_renderTarget->BeginDraw();
        DrawScene(m_renderTarget.Get());
        hr = m_renderTarget->EndDraw();
        if (hr == ControlSupport::kRecreateTarget) DiscardDeviceResources();
        // After a discard the target is null and counts as not occluded; the failure in hr still
        // decides. An occluded window counts as not drawn, so FinishDraw returns E_FAIL for it.
        drawn = !ControlSupport::IsOccluded(m_renderTarget.Get());
    }
    if (FAILED(hr)) WriteLog("%s:%d:EndDraw Failed hr = %x", kSource, __LINE__, static_cast<unsigned>(hr));
    return ControlSupport::FinishDraw(hr, drawn, kSource, __LINE__, m_window.Get(), m_repaintAsked);
}

HRESULT Text::DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F)
{
    if (!target) return E_POINTER;
    if (!m_loading.IsReady()) return S_FALSE;
    ScopedCritSecLock lock(&m_lock);
    DrawScene(target);
    return S_OK;
}

bool Text::WaitForResources(DWORD milliseconds)
{
    return m_loading.WaitLoaded(milliseconds);
}

HRESULT Text::SetWindow(IWindow* window)
{
    m_layoutWindow = window;
    return S_OK;
}

HRESULT Text::Finalize()
{
    m_layoutWindow.Reset();
    return S_OK;
}

HRESULT Text::OnEraseBackground()
{
    return S_OK;
}

HRESULT Text::OnRender()
{
    return Render();
}

HRESULT Text::OnSize(USHORT width, USHORT height)
{
    ScopedCritSecLock lock(&m_lock);
    // Nothing to resize yet; a target made later takes its size from the client area.
    if (!m_renderTarget) return S_OK;
    return m_renderTarget->Resize(D2D1::SizeU(width, height));
}

HRESULT Text::OnCreate()
{
    // No thread handle is requested, so there is none to close.
    return m_loading.StartFirstThread(static_cast<IText*>(this), &Text::RenderRoutine, this, &m_threadId, nullptr);
}

HRESULT Text::OnDestroy()
{
    // Stops the ticks before the window they would repaint is gone.
    StopTimer();
    return S_OK;
}

HRESULT Text::RenderRoutine(void* text)
{
    return static_cast<Text*>(text)->LoadResources();
}

HRESULT Text::LoadResources()
{
    HRESULT hr = CreateTextFormat();
    if (SUCCEEDED(hr)) hr = CreateDeviceResources();
    // Must precede the calls below: SetTextColor and Render return early until the control is
    // ready.
    m_loading.SetReady();
    // Held to the end, so that a setter on another thread cannot slip in between these steps.
    ScopedCritSecLock lock(&m_lock);
    SetColor(m_color);
    SetTextColor(m_textColor);
    // Lays out the stored text now that a target exists. It also drops the icon, which is why the
    // icons are loaded after it.
    hr = SetText(m_text);
    if (m_iconSource.Has(true)) m_showIcon = TRUE;
    const bool hasIcon = m_iconSource.Any();
    const HRESULT loaded = LoadPendingIcons();
    // With an icon source the icon's result is returned in place of the text's.
    if (hasIcon) hr = loaded;
    return hr;
}
