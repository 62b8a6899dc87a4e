// View settings with their tips, the zoom repeats, the fade of the on-video bars button and
// that button's pointer steps, and the timers behind them.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include "DrawDeviceInternal.h"
#include "WindowThreadCalls.h"

#include <drawing/PostedTip.h>
#include <framework/Lock.h>
#include <shell/Localization.h>

#include <cwchar>
#include <map>
#include <vector>

namespace
{
constexpr UINT kZoomRepeatMs = 30;
constexpr UINT kFadeTickMs = 50;
constexpr INT32 kFadeTicks = 75; // hidden on the tick after these
constexpr float kZoomStep = 0.025f;
constexpr float kRepeatZoomMaximum = 8.0f;

// The two process-wide maps from a timer id to the surface that set it. Procedures run on the
// window's thread with the lock held, so a surface leaving the maps on another thread waits
// for a running procedure.
struct TimerMaps
{
    CriticalSection lock;
    std::map<UINT_PTR, DrawDevice*> overlay;
    std::map<UINT_PTR, DrawDevice*> zoom;
};

TimerMaps& Maps()
{
    static TimerMaps maps;
    return maps;
}

std::wstring OnOff(bool on)
{
    return GetLocalizedString(on ? L"On" : L"Off");
}
} // namespace

void DrawDevice::PostTip(const wchar_t* title, const std::wstring& value, const wchar_t* image, INT32 id)
{
    TipInfo tip;
    tip.text = GetLocalizedString(title) + L"\n" + value;
    tip.imagePath = SurfaceResourcePath(image);
    tip.id = id;
    ShowTip(tip);
}

void DrawDevice::ShowTip(const TipInfo& tip)
{
    {
        ScopedLock hold(m_tipLock);
        m_tip = tip;
    }
    PostEngineTip(m_hwnd, tip);
}

TipInfo DrawDevice::GetTip() const
{
    ScopedLock hold(m_tipLock);
    return m_tip;
}

HRESULT DrawDevice::SetFreeze(bool frozen)
{
    {
        // The picture on show is the kept frame of the last frame pass: its pixels stay for
        // the snapshots while intake goes on.
        SurfaceLock lock(m_lock);
        if (!frozen || !m_frozen) m_frozenFrame.clear();
        if (frozen && !m_frozen && m_frameBuffer && m_keptWidth && m_keptHeight) {
            m_frozenFrame.assign(m_frameBuffer.get(),
                                 m_frameBuffer.get() + static_cast<size_t>(m_keptWidth) * m_keptHeight * 4);
            m_frozenWidth = m_keptWidth;
            m_frozenHeight = m_keptHeight;
            m_frozenStride = m_keptStride;
        }
    }
    m_frozen = frozen ? TRUE : FALSE;
    PostTip(L"Freeze", OnOff(frozen), L"button_freeze.png", kFreezeTip);
    return S_OK;
}

HRESULT DrawDevice::SetFlipHorizontal(BOOL flip)
{
    m_flipHorizontal = flip;
    PostTip(L"Flip Horizontal", OnOff(flip != FALSE), L"button_fliph.png", kFlipHorizontalTip);
    // At once: a frozen picture, or one no frame follows, shows the new view too.
    return Redraw();
}

HRESULT DrawDevice::SetFlipVertical(BOOL flip)
{
    m_flipVertical = flip;
    PostTip(L"Flip Vertical", OnOff(flip != FALSE), L"button_flipv.png", kFlipVerticalTip);
    // At once: a frozen picture, or one no frame follows, shows the new view too.
    return Redraw();
}

HRESULT DrawDevice::SetRotation(float degrees)
{
    m_rotation = degrees;
    wchar_t value[32];
    // Zero shows as 0, never as -0.
    swprintf(value, sizeof(value) / sizeof(value[0]), L"%0.f", degrees == 0.0f ? 0.0 : -static_cast<double>(degrees));
    PostTip(L"Rotate", value, L"tip_rotate.png", kRotateTip);
    return Redraw();
}

HRESULT DrawDevice::SetZoom(float zoom)
{
    if (zoom >= 1.0f && zoom <= 4.0f) m_zoom = zoom;
    return Redraw();
}

void DrawDevice::ZoomTick(bool in)
{
    float zoom = m_zoom + (in ? kZoomStep : -kZoomStep);
    if (zoom < 1.0f) zoom = 1.0f;
    if (zoom > kRepeatZoomMaximum) zoom = kRepeatZoomMaximum;
    m_zoom = zoom;
    wchar_t value[32];
    swprintf(value, sizeof(value) / sizeof(value[0]), L"%0.1fx", static_cast<double>(zoom));
    if (in)
        PostTip(L"Zoom In", value, L"button_zoom_in.png", kZoomInTip);
    else
        PostTip(L"Zoom Out", value, L"button_zoom_out.png", kZoomOutTip);
    Redraw();
}

void DrawDevice::StartZoomRepeat(bool in, bool pressed)
{
    // On the window's thread: the timer is that thread's.
    TimerMaps& maps = Maps();
    ScopedLock lock(maps.lock);
    UINT_PTR& timer = in ? m_zoomInTimer : m_zoomOutTimer;
    if (timer) {
        KillTimer(nullptr, timer);
        maps.zoom.erase(timer);
        timer = 0;
    }
    if (pressed) {
        timer = SetTimer(nullptr, 0, kZoomRepeatMs, in ? ZoomInTimerProc : ZoomOutTimerProc);
        if (timer) maps.zoom[timer] = this;
    }
}

HRESULT DrawDevice::ZoomOutRepeat(bool pressed)
{
    return RunOnWindowThread(m_hwnd, this, [this, pressed] { StartZoomRepeat(false, pressed); }) ? S_OK : E_FAIL;
}

HRESULT DrawDevice::ZoomInRepeat(bool pressed)
{
    return RunOnWindowThread(m_hwnd, this, [this, pressed] { StartZoomRepeat(true, pressed); }) ? S_OK : E_FAIL;
}

void CALLBACK DrawDevice::ZoomOutTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    TimerMaps& maps = Maps();
    ScopedLock lock(maps.lock);
    const auto found = maps.zoom.find(id);
    if (found != maps.zoom.end() && found->second->m_zoomOutTimer == id) found->second->ZoomTick(false);
}

void CALLBACK DrawDevice::ZoomInTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    TimerMaps& maps = Maps();
    ScopedLock lock(maps.lock);
    const auto found = maps.zoom.find(id);
    if (found != maps.zoom.end() && found->second->m_zoomInTimer == id) found->second->ZoomTick(true);
}

void DrawDevice::RestartOverlayFade()
{
    m_overlayVisible = true;
    RunOnWindowThread(m_hwnd, this, [this] {
        TimerMaps& maps = Maps();
        ScopedLock lock(maps.lock);
        if (m_overlayFadeTimer) {
            m_overlayFadeTicks = 0;
            KillTimer(nullptr, m_overlayFadeTimer);
            maps.overlay.erase(m_overlayFadeTimer);
            m_overlayFadeTimer = 0;
        }
        m_overlayFadeTimer = SetTimer(nullptr, 0, kFadeTickMs, TipFadeTimerProc);
        if (m_overlayFadeTimer) maps.overlay[m_overlayFadeTimer] = this;
    });
}

void DrawDevice::FadeTick()
{
    if (++m_overlayFadeTicks > kFadeTicks) {
        m_overlayVisible = false;
        m_overlayFadeTicks = 0;
        KillTimer(nullptr, m_overlayFadeTimer);
        Maps().overlay.erase(m_overlayFadeTimer);
        m_overlayFadeTimer = 0;
    }
    Redraw();
}

void CALLBACK DrawDevice::TipFadeTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    TimerMaps& maps = Maps();
    ScopedLock lock(maps.lock);
    const auto found = maps.overlay.find(id);
    if (found != maps.overlay.end() && found->second->m_overlayFadeTimer == id) found->second->FadeTick();
}

void DrawDevice::KillSurfaceTimers()
{
    std::vector<UINT_PTR> ids;
    {
        TimerMaps& maps = Maps();
        ScopedLock lock(maps.lock);
        for (auto* map : {&maps.overlay, &maps.zoom})
            for (auto it = map->begin(); it != map->end();) {
                if (it->second == this) {
                    ids.push_back(it->first);
                    it = map->erase(it);
                } else {
                    ++it;
                }
            }
        m_overlayFadeTimer = 0;
        m_zoomInTimer = 0;
        m_zoomOutTimer = 0;
    }
    if (ids.empty()) return;
    // The kill belongs to no surface: it still runs when this one is gone.
    RunOnWindowThread(m_hwnd, nullptr, [ids] {
        for (UINT_PTR id : ids) KillTimer(nullptr, id);
    });
}

bool DrawDevice::InBarsButton(float x, float y) const
{
    if (!m_pHwndRT) return false;
    const float width = m_pHwndRT->GetSize().width;
    return x > width - 110.0f && x < width - 60.0f && y > 60.0f && y < 110.0f;
}

void DrawDevice::SetClearAlpha(float alpha)
{
    if (m_pClearBrush) m_pClearBrush->SetColor(D2D1::ColorF(0x1E90FF, alpha));
}

void DrawDevice::BarsButtonHover(float x, float y)
{
    const bool inside = InBarsButton(x, y);
    if (inside && !m_toolbarHot) {
        m_toolbarHot = TRUE;
        m_hoverToolTip = GetLocalizedString(L"UeF-S7-l41.ibShadowedToolTip");
        PostEngineText(m_hwnd, kShowHoverToolTipNotification, m_hoverToolTip);
        SetClearAlpha(0.4f);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        Redraw();
    } else if (!inside && m_toolbarHot) {
        m_toolbarHot = FALSE;
        m_hoverToolTip.clear();
        PostEngineText(m_hwnd, kHideHoverToolTipNotification, m_hoverToolTip);
        SetClearAlpha(0.0f);
        // Back over the working area.
        OnMouseEnter(x, y);
    }
}

void DrawDevice::BarsButtonPress(float x, float y)
{
    if (!InBarsButton(x, y)) return;
    SetClearAlpha(0.8f);
    Redraw();
}

void DrawDevice::BarsButtonDrag(float x, float y)
{
    const bool inside = InBarsButton(x, y);
    if (inside == (m_toolbarHot != FALSE) && !inside) return;
    m_toolbarHot = inside ? TRUE : FALSE;
    SetClearAlpha(inside ? 0.8f : 0.0f);
    Redraw();
}

void DrawDevice::BarsButtonRelease(float x, float y)
{
    if (!InBarsButton(x, y)) return;
    SetClearAlpha(0.0f);
    m_overlayBarsShown = m_overlayBarsShown ? FALSE : TRUE;
    Notify(kBarsToggledNotification, m_overlayBarsShown);
    Redraw();
}
