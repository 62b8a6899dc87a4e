// The white-balance panel over the live picture: layout, the camera's amplifier, drawing, and
// the pointer and key steps the input handlers call.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include "DrawDeviceInternal.h"

#include <camera/CaptureDevice.h>
#include <framework/Lock.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>

#include <cwchar>

namespace
{
constexpr LONG kWhiteBalanceProperty = VideoProcAmp_WhiteBalance; // 7
constexpr LONG kAutomatic = VideoProcAmp_Flags_Auto;              // 1
constexpr LONG kManual = VideoProcAmp_Flags_Manual;               // 2
// Equals the width of both track rectangles laid out below (256 - 36 and 306 - 86). The value
// mapping uses this length while the pointer limits use the rectangle's ends, so change them
// together.
constexpr float kTrackDesignLength = 220.0f;

// Turns design units into target units by dividing by the scale: with u = 2, the edges 36 and 256
// become 18 and 128.
D2D1_RECT_F DesignRect(float left, float top, float right, float bottom, float u)
{
    return D2D1::RectF(left / u, top / u, right / u, bottom / u);
}

// The minimum is applied last, so it wins if the two limits are ever the wrong way round.
LONG Clamp(LONG value, LONG minimum, LONG maximum)
{
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    return value;
}

// The panel code divides by this value, so a zero, negative or NaN scale is replaced by 1.
float UiScale()
{
    const float u = GetUiScale();
    return u > 0.0f ? u : 1.0f;
}
} // namespace

// Without m_pTrackGeometry, DrawWhiteBalancePanel returns at once, so after this call nothing of
// the panel is drawn until LayoutWhiteBalancePanel has built the geometries again.
void DrawDevice::ReleaseWhiteBalancePanelResources()
{
    m_pSliderBackground.Reset();
    m_pCheckedBitmap.Reset();
    m_pUncheckedBitmap.Reset();
    m_pTrackBrush.Reset();
    m_pTrackFillBrush.Reset();
    m_pTitleBrush.Reset();
    m_pAutoLabelBrush.Reset();
    m_pTrackGeometry.Reset();
    m_pCheckboxGeometry.Reset();
    m_pPanelGeometry.Reset();
}

// Showing rebuilds the resources, lays the panel out and restarts the polling clock; hiding only
// clears the flag and redraws. LayoutWhiteBalancePanel takes m_lock again while it is held here,
// so the lock has to be re-entrant on one thread.
HRESULT DrawDevice::ShowWhiteBalancePanel(BOOL show)
{
    SurfaceLock lock(m_lock);
    m_whiteBalancePanelShown = show;
    if (show && m_pHwndRT) {
        ID2D1RenderTarget* target = m_pHwndRT.Get();
        // Made again at every show; a frame pass draws them only under the lock.
        ReleaseWhiteBalancePanelResources();
        // A brush or bitmap that cannot be made is skipped without failing the call; the drawing
        // code tests each one before using it.
        const D2D1_COLOR_F black = D2D1::ColorF(0x000000, 0.8f);
        if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0x808080), m_pTrackBrush.Out())))
            MadeResource(target, m_pTrackBrush.Get());
        if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(0x1E90FF), m_pTrackFillBrush.Out())))
            MadeResource(target, m_pTrackFillBrush.Get());
        if (SUCCEEDED(target->CreateSolidColorBrush(black, m_pTitleBrush.Out())))
            MadeResource(target, m_pTitleBrush.Get());
        if (SUCCEEDED(target->CreateSolidColorBrush(black, m_pAutoLabelBrush.Out())))
            MadeResource(target, m_pAutoLabelBrush.Get());
        const struct
        {
            const wchar_t* name;
            ComPtr<ID2D1Bitmap>* bitmap;
        } images[] = {{L"img_sliderbk.png", &m_pSliderBackground},
                      {L"img_checkbox_checked.png", &m_pCheckedBitmap},
                      {L"img_checkbox_unchecked.png", &m_pUncheckedBitmap}};
        for (const auto& image : images)
            if (SUCCEEDED(
                    LoadBitmapFromFile(target, SurfaceResourcePath(image.name).c_str(), 0, 0, image.bitmap->Out())))
                MadeResource(target, image.bitmap->Get());
    }
    if (show) {
        // Comes after the brushes are made, because the layout recolours them for the enabled or
        // disabled state.
        LayoutWhiteBalancePanel();
        LARGE_INTEGER now = {};
        QueryPerformanceCounter(&now);
        // Ticks are counted from this moment. Tick 0 counts as already read, since the layout has
        // just asked the camera, so the first poll falls half a second later.
        m_panelShownAt = now.QuadPart;
        m_wbReadTick = 0;
    }
    return Redraw();
}

// Maps a value linearly onto the track. With a range of 2800 to 6500 and a track of 220, the value
// 4650 gives 1850 * 220 / 3700 = 110 from the start. An empty range leaves the thumb at the start
// instead of dividing by zero.
void DrawDevice::PlaceThumbFor(LONG value)
{
    float offset = 0.0f;
    if (m_wbMax > m_wbMin)
        offset = static_cast<float>(value - m_wbMin) * m_trackLength / static_cast<float>(m_wbMax - m_wbMin);
    m_thumb = D2D1::Point2F(m_trackStart.x + offset, m_trackStart.y);
}

// The inverse of PlaceThumbFor: 110 along a track of 220 gives 4650 in a range of 2800 to 6500.
// Fractions are cut off, and x is not limited here, so the caller clamps it to the track first.
LONG DrawDevice::ValueForThumb(float x) const
{
    if (m_wbMax <= m_wbMin || m_trackLength <= 0.0f) return m_wbMin;
    return static_cast<LONG>((x - m_trackStart.x) * static_cast<float>(m_wbMax - m_wbMin) / m_trackLength) + m_wbMin;
}

// Asks the camera afresh, then derives rectangles, thumb, hit geometries and colours from the
// answer. A camera that cannot be read is no error: it shows as a disabled panel, and the result
// reports only the geometry calls.
HRESULT DrawDevice::LayoutWhiteBalancePanel()
{
    SurfaceLock lock(m_lock);
    const float u = UiScale();
    m_trackLength = kTrackDesignLength / u;

    // Cleared first, so a failure at any of the camera calls below leaves the panel disabled.
    m_wbReadable = FALSE;
    m_pVideoProcAmp.Reset();
    IAMVideoProcAmp* amplifier = nullptr;
    if (GetCameraVideoProcAmp(&amplifier) == 0 && amplifier) m_pVideoProcAmp.Attach(amplifier);
    if (m_pVideoProcAmp && SUCCEEDED(m_pVideoProcAmp->GetRange(kWhiteBalanceProperty, &m_wbMin, &m_wbMax, &m_wbStep,
                                                               &m_wbDefault, &m_wbCapsFlags))) {
        LONG value = 0;
        LONG flags = 0;
        if (SUCCEEDED(m_pVideoProcAmp->Get(kWhiteBalanceProperty, &value, &flags))) {
            // A reading outside the reported range would put the thumb off the track.
            m_wbValue = Clamp(value, m_wbMin, m_wbMax);
            m_wbFlags = flags;
            // An empty range has no track to move along: the panel stays disabled.
            m_wbReadable = m_wbMax > m_wbMin ? TRUE : FALSE;
        }
    }

    const bool bars = m_barsVisible != FALSE;
    // The two layouts differ only by a shift of 50 design units right and down, for instance 0,
    // 436 against 50, 486. Keep the panel, track and hit area shifted alike.
    m_panelRect = bars ? DesignRect(0, 436, 280, 516, u) : DesignRect(50, 486, 330, 566, u);
    m_trackRect = bars ? DesignRect(36, 476, 256, 504, u) : DesignRect(86, 526, 306, 554, u);
    // Smaller than the background picture on all four sides, so a press on the picture's outer
    // margin counts as off the panel and closes it.
    const D2D1_RECT_F hitArea = bars ? DesignRect(20, 448, 270, 504, u) : DesignRect(70, 498, 320, 554, u);
    const D2D1_RECT_F& t = m_trackRect;
    // The checkbox, its label and the title hang on the track rectangle. With bars and u = 1 the
    // checkbox is 196, 456 to 212, 472, and the label starts 6 to its right.
    m_checkboxRect = D2D1::RectF(t.right - 60 / u, t.top - 20 / u, t.right - 60 / u + 16 / u, t.top - 4 / u);
    m_autoLabelRect =
        D2D1::RectF(m_checkboxRect.right + 6 / u, m_checkboxRect.top + 2 / u, t.right, m_checkboxRect.bottom);
    m_titleRect = D2D1::RectF(t.left, t.top - 20 / u, t.left + 100 / u, t.top);
    m_trackStart = D2D1::Point2F(t.left, t.bottom - 32 / u);
    m_trackEnd = D2D1::Point2F(t.right, t.bottom - 32 / u);
    if (m_wbReadable)
        PlaceThumbFor(m_wbValue);
    else
        m_thumb = m_trackStart;

    // Only an exact match changes the mode; other flag values leave m_wbAuto as it was.
    if (m_wbFlags == kAutomatic) m_wbAuto = TRUE;
    if (m_wbFlags == kManual) m_wbAuto = FALSE;

    HRESULT hr = S_OK;
    if (m_pHwndRT) {
        // Direct2D objects work together only when they come from the same factory, so the render
        // target's own one is used.
        ComPtr<ID2D1Factory> factory;
        m_pHwndRT->GetFactory(factory.Out());
        if (factory) {
            hr = factory->CreateRectangleGeometry(m_trackRect, m_pTrackGeometry.Out());
            if (SUCCEEDED(hr)) hr = factory->CreateRectangleGeometry(m_checkboxRect, m_pCheckboxGeometry.Out());
            if (SUCCEEDED(hr)) hr = factory->CreateRectangleGeometry(hitArea, m_pPanelGeometry.Out());
        }
    }

    // The same two conditions that PanelAcceptsInput tests, so a panel that looks disabled also
    // ignores input.
    if (m_videoActive && m_wbReadable) {
        if (m_pTrackBrush) m_pTrackBrush->SetColor(D2D1::ColorF(0x808080));
        if (m_pAutoLabelBrush) m_pAutoLabelBrush->SetColor(D2D1::ColorF(0x000000, 0.8f));
    } else {
        // Disabled: grey, unchecked, the thumb at the start.
        if (m_pTrackBrush) m_pTrackBrush->SetColor(D2D1::ColorF(0xA9A9A9));
        if (m_pAutoLabelBrush) m_pAutoLabelBrush->SetColor(D2D1::ColorF(0xA9A9A9));
        // This also stops the polling in DrawWhiteBalancePanel, which runs only in automatic mode.
        m_wbAuto = FALSE;
        m_thumb = m_trackStart;
    }
    return hr;
}

// Refreshes value and thumb but not the range, which stays as the last layout read it. When the
// camera fails, the thumb goes to the start while m_wbValue keeps its last reading.
HRESULT DrawDevice::ReadWhiteBalance()
{
    SurfaceLock lock(m_lock);
    if (!m_pVideoProcAmp) return S_OK;
    LONG value = 0;
    LONG flags = 0;
    const HRESULT hr = m_pVideoProcAmp->Get(kWhiteBalanceProperty, &value, &flags);
    if (SUCCEEDED(hr)) {
        m_wbValue = Clamp(value, m_wbMin, m_wbMax);
        m_wbFlags = flags;
        PlaceThumbFor(m_wbValue);
    } else {
        m_thumb = m_trackStart;
    }
    // Float rounding can put the thumb a hair past an end, so it is held to the drawn track.
    if (m_thumb.x < m_trackStart.x) m_thumb.x = m_trackStart.x;
    if (m_thumb.x > m_trackEnd.x) m_thumb.x = m_trackEnd.x;
    return hr;
}

namespace
{
// The target's transform is applied to the geometry, so the point is given in the coordinates that
// result from it. A missing geometry or a failed test counts as a miss.
BOOL HitGeometry(ID2D1RectangleGeometry* geometry, ID2D1RenderTarget* target, float x, float y)
{
    if (!geometry) return FALSE;
    D2D1_MATRIX_3X2_F transform = D2D1::Matrix3x2F::Identity();
    if (target) target->GetTransform(&transform);
    BOOL contains = FALSE;
    if (FAILED(geometry->FillContainsPoint(D2D1::Point2F(x, y), transform, &contains))) return FALSE;
    return contains;
}
} // namespace

// The hit tests take the lock because a new layout replaces the geometries under it.
BOOL DrawDevice::HitWhiteBalanceTrack(float x, float y)
{
    SurfaceLock lock(m_lock);
    return HitGeometry(m_pTrackGeometry.Get(), m_pHwndRT.Get(), x, y);
}

BOOL DrawDevice::HitWhiteBalanceCheckbox(float x, float y)
{
    SurfaceLock lock(m_lock);
    return HitGeometry(m_pCheckboxGeometry.Get(), m_pHwndRT.Get(), x, y);
}

BOOL DrawDevice::HitWhiteBalancePanel(float x, float y)
{
    SurfaceLock lock(m_lock);
    return HitGeometry(m_pPanelGeometry.Get(), m_pHwndRT.Get(), x, y);
}

// The panel is hidden because its rectangles belong to the previous bar state; the next
// ShowWhiteBalancePanel lays it out for the new one.
HRESULT DrawDevice::SetBarsVisible(BOOL visible)
{
    m_barsVisible = visible;
    m_whiteBalancePanelShown = FALSE;
    return S_OK;
}

// Does not look at m_whiteBalancePanelShown itself. The order matters: the background goes first
// and the thumb last, so that it covers the joint of the two track lines.
void DrawDevice::DrawWhiteBalancePanel(ID2D1RenderTarget* target)
{
    if (!target || !m_pTrackGeometry) return;
    const float u = UiScale();
    if (m_pSliderBackground)
        target->DrawBitmap(m_pSliderBackground.Get(), m_panelRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_pLabelFormat) {
        const std::wstring title = GetLocalizedString(L"kQI-r5-Rme.title");
        const std::wstring label = GetLocalizedString(L"NTc-9z-vor.title");
        if (m_pTitleBrush)
            target->DrawText(title.c_str(), static_cast<UINT32>(title.size()), m_pLabelFormat.Get(), m_titleRect,
                             m_pTitleBrush.Get());
        if (m_pAutoLabelBrush)
            target->DrawText(label.c_str(), static_cast<UINT32>(label.size()), m_pLabelFormat.Get(), m_autoLabelRect,
                             m_pAutoLabelBrush.Get());
    }
    ID2D1Bitmap* checkbox = m_wbAuto ? m_pCheckedBitmap.Get() : m_pUncheckedBitmap.Get();
    if (checkbox) target->DrawBitmap(checkbox, m_checkboxRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_wbAuto) {
        // The thumb follows the camera's automatic white balance twice a second.
        LARGE_INTEGER now = {};
        LARGE_INTEGER frequency = {};
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        // Counts whole half seconds since the panel was shown: after 1.3 s, 2.6 is cut to 2. The
        // camera is read once when the number changes, not at every frame.
        const INT32 tick =
            frequency.QuadPart ? static_cast<INT32>((now.QuadPart - m_panelShownAt) * 2 / frequency.QuadPart) : 0;
        if (tick != m_wbReadTick) {
            m_wbReadTick = tick;
            ReadWhiteBalance();
        }
    }
    // The thumb splits the track: the part before it is drawn in the fill colour, the rest in the
    // track colour.
    if (m_pTrackFillBrush) target->DrawLine(m_trackStart, m_thumb, m_pTrackFillBrush.Get(), 2.0f);
    if (m_pTrackBrush) {
        target->DrawLine(m_thumb, m_trackEnd, m_pTrackBrush.Get(), 2.0f);
        // The radius of 7 design units is also the tolerance in PanelHover, PanelPress and
        // PanelDrag; change them together.
        const D2D1_ELLIPSE thumb = D2D1::Ellipse(m_thumb, 7 / u, 7 / u);
        target->DrawEllipse(thumb, m_pTrackBrush.Get(), 2.0f);
        if (m_pWhiteBrush) target->FillEllipse(thumb, m_pWhiteBrush.Get());
    }
}

// Includes the amplifier pointer, so the input steps can use it after this test without one of
// their own.
bool DrawDevice::PanelAcceptsInput() const
{
    return m_videoActive && m_wbReadable && m_pVideoProcAmp;
}

// Reads m_wbAuto or m_wbValue as they stand, so call it after the change it reports.
void DrawDevice::PostWhiteBalanceTip(bool mode)
{
    if (mode) {
        PostTip(L"WB Mode", GetLocalizedString(m_wbAuto ? L"Auto" : L"Manual"), L"tip_wbmode.png", kWhiteBalanceTip);
    } else {
        wchar_t value[32];
        swprintf(value, sizeof(value) / sizeof(value[0]), L"%ld", static_cast<long>(m_wbValue));
        PostTip(L"WB Temp", value, L"tip_wbmode.png", kWhiteBalanceTip);
    }
}

// Sets m_overPanel and m_overTrack, which PanelPress and PanelDrag rely on, so it has to see the
// pointer position before they do.
void DrawDevice::PanelHover(float x, float y)
{
    if (!m_whiteBalancePanelShown) return;
    const float u = UiScale();
    m_overPanel = HitWhiteBalancePanel(x, y);
    if (m_overPanel) SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // A pointer just outside an end of the track counts as on it.
    if (x < m_trackStart.x && x >= m_trackStart.x - 7 / u) x = m_trackStart.x;
    // With u = 1 and the track ending at 256, an x up to 263 is taken as 256. The panel test above
    // has already used the real position.
    if (x > m_trackEnd.x && x <= m_trackEnd.x + 7 / u) x = m_trackEnd.x;
    m_overTrack = HitWhiteBalanceTrack(x, y);
}

// Gives S_FALSE when the press changed no value, otherwise the result of the amplifier's Set.
HRESULT DrawDevice::PanelPress(float x, float y)
{
    HRESULT hr = S_FALSE;
    m_overCheckbox = HitWhiteBalanceCheckbox(x, y);
    if (m_whiteBalancePanelShown && m_overTrack && PanelAcceptsInput()) {
        const float u = UiScale();
        m_wbAuto = FALSE;
        if (x < m_trackStart.x) x = m_trackStart.x;
        if (x > m_trackEnd.x) x = m_trackEnd.x;
        // These flags fix how the following drag behaves. With u = 1 and the thumb at 110, a press
        // at 120 steps right by one; a press at 115 is on the thumb, sets neither flag and lets
        // the thumb follow the pointer.
        m_stepLeft = FALSE;
        m_stepRight = FALSE;
        if (x - 7 / u > m_thumb.x) {
            m_wbValue += 1;
            m_stepRight = TRUE;
        } else if (x + 7 / u < m_thumb.x) {
            m_wbValue -= 1;
            m_stepLeft = TRUE;
        }
        m_wbValue = Clamp(m_wbValue, m_wbMin, m_wbMax);
        PlaceThumbFor(m_wbValue);
        PostWhiteBalanceTip(false);
        hr = m_pVideoProcAmp->Set(kWhiteBalanceProperty, m_wbValue, kManual);
    }
    // A press off the panel closes it; the flag keeps its last value while it is hidden.
    if (!m_overPanel) {
        m_whiteBalancePanelShown = FALSE;
        Notify(kWhiteBalancePanelClosedNotification, 0);
    }
    return hr;
}

// Carries on in the way the press chose: stepping towards the pointer, or moving the thumb with
// it.
HRESULT DrawDevice::PanelDrag(float x, float y)
{
    m_overCheckbox = HitWhiteBalanceCheckbox(x, y);
    if (!m_whiteBalancePanelShown || !m_overTrack || !PanelAcceptsInput()) return S_FALSE;
    const float u = UiScale();
    m_wbAuto = FALSE;
    if (x < m_trackStart.x) x = m_trackStart.x;
    if (x > m_trackEnd.x) x = m_trackEnd.x;
    // In value units: 16 at u = 1, 8 at u = 2. Stepping ends once the thumb is within its own
    // radius of the pointer.
    const LONG step = static_cast<LONG>(16 / u);
    if (m_stepLeft) {
        if (x < m_thumb.x - 7 / u) m_wbValue -= step;
    } else if (m_stepRight) {
        if (x > m_thumb.x + 7 / u) m_wbValue += step;
    } else {
        m_thumb.x = x;
        m_wbValue = ValueForThumb(x);
        // Snaps to the default near it. With u = 1 and a default of 4600, 4530 is 70 away and
        // becomes 4600, while 4500 stays. PlaceThumbFor then moves the thumb to the snapped value.
        const LONG distance = m_wbValue > m_wbDefault ? m_wbValue - m_wbDefault : m_wbDefault - m_wbValue;
        if (static_cast<float>(distance) <= 80 / u) m_wbValue = m_wbDefault;
    }
    m_wbValue = Clamp(m_wbValue, m_wbMin, m_wbMax);
    PlaceThumbFor(m_wbValue);
    PostWhiteBalanceTip(false);
    return m_pVideoProcAmp->Set(kWhiteBalanceProperty, m_wbValue, kManual);
}

// Switches the mode when the last press or drag was over the checkbox, since those two steps set
// m_overCheckbox.
HRESULT DrawDevice::PanelRelease()
{
    if (!m_whiteBalancePanelShown || !m_overCheckbox || !PanelAcceptsInput()) return S_FALSE;
    m_wbAuto = m_wbAuto ? FALSE : TRUE;
    LONG value = m_wbValue;
    LONG flags = 0;
    // Takes over the camera's current value first, so leaving automatic mode holds the white
    // balance where the camera had brought it. If the read fails, the last known value is used.
    if (SUCCEEDED(m_pVideoProcAmp->Get(kWhiteBalanceProperty, &value, &flags))) m_wbValue = value;
    m_pVideoProcAmp->Set(kWhiteBalanceProperty, m_wbValue, m_wbAuto ? kAutomatic : kManual);
    PostWhiteBalanceTip(true);
    m_wbValue = Clamp(m_wbValue, m_wbMin, m_wbMax);
    return S_OK;
}

// Every key other than left and down raises the value, so the caller has to filter the keys. The
// result is that of Set, not of the redraw.
HRESULT DrawDevice::PanelKey(UINT key)
{
    if (!m_whiteBalancePanelShown || !PanelAcceptsInput()) return S_FALSE;
    if (key == VK_LEFT || key == VK_DOWN) {
        // Testing the limit before the step keeps the value in range without a clamp.
        if (m_wbValue > m_wbMin) m_wbValue -= 1;
    } else {
        if (m_wbValue < m_wbMax) m_wbValue += 1;
    }
    m_wbAuto = FALSE;
    PlaceThumbFor(m_wbValue);
    PostWhiteBalanceTip(false);
    const HRESULT hr = m_pVideoProcAmp->Set(kWhiteBalanceProperty, m_wbValue, kManual);
    Redraw();
    return hr;
}
