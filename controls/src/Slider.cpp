/*
 * Draws a horizontal slider with Direct2D and turns mouse drags into whole values that go to the
 * parent window as WM_COMMAND. OnCreate hands LoadResources to a resource thread; until that marks
 * the control ready, draws return at once and a value set meanwhile is only stored. The mouse
 * handlers set m_thumbX and UpdateValue derives m_value from it, while SetValue goes the other way
 * through PlaceThumb. m_lock guards the target and what is made from it, since loader threads and
 * the window's thread both reach them. A target that Direct2D reports as lost is dropped in
 * DrawSlider and made again by a later draw.
 */
#include <controls/Slider.h>

#include "ControlSupport.h"

#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Log.h>

#include <algorithm>
#include <cmath>

using ControlSupport::Color;

namespace
{
const char kSource[] = "Slider";
// The phases travel in the low word of the WM_COMMAND wParam and tell the parent a press, a
// release and a move apart.
constexpr WORD kPhasePress = 0;
constexpr WORD kPhaseRelease = 1;
constexpr WORD kPhaseMove = 2;
} // namespace

Slider::Slider() : m_backgroundColor(Color(0.925f, 0.925f, 0.925f)), m_trackColor(Color(0.7f, 0.7f, 0.7f))
{
    // Lengths are divided by the scale: at a scale of 2 the thumb's half width is 4 and the font
    // size 5.5.
    m_uiScale = ControlSupport::UiScale();
    m_thumbHalfWidth = 8.0f / m_uiScale;
    m_fontSize = 11.0f / m_uiScale;
}

Slider::~Slider()
{
    // Closing the handle neither stops the thread nor waits for it.
    if (m_thread) CloseHandle(m_thread);
}

HRESULT Slider::Create(IWindowMessageHandler** handler)
{
    if (!handler) return E_POINTER;
    return SharedObject<Slider>::Create(handler);
}

HRESULT Slider::Initialize()
{
    return S_OK;
}

HRESULT Slider::SetIconSource(UINT resourceId, const std::wstring* path)
{
    ScopedCritSecLock lock(&m_lock);
    m_iconSource.Set(resourceId, path);
    // LoadIcon keeps a resource icon that is already there, so without this reset a new resource
    // would not be loaded.
    m_icon.Reset();
    // A new source gets its own try, even if the one before it failed.
    m_iconLoadFailed = false;
    return m_loading.StartLoader(static_cast<ISlider*>(this), &Slider::IconRoutine, this);
}

HRESULT Slider::IconRoutine(void* slider)
{
    return static_cast<Slider*>(slider)->LoadPendingIcons(false);
}

// LoadResources passes true for the first load, which also places an early value and returns the
// draw's result. Later loaders pass false and return the load's result.
HRESULT Slider::LoadPendingIcons(bool placeValue)
{
    HRESULT hr = S_OK;
    {
        // The lock orders this with the setters: a source given before it is taken is
        // loaded here, one given after starts a loader of its own.
        ScopedCritSecLock lock(&m_lock);
        // With both kinds present the file is loaded second, so its result is the one returned.
        if (m_iconSource.Has(false)) hr = LoadImageFromResource();
        if (m_iconSource.Has(true)) hr = LoadImageFromFile();
        // A value given before the ready event.
        if (placeValue && m_value != 0) PlaceThumb();
        m_loading.EndLoading();
    }
    // On a loader thread this only asks the window for a repaint; the pixels follow on the
    // window's own thread.
    const HRESULT drawn = DrawSlider();
    return placeValue ? drawn : hr;
}

HRESULT Slider::SetImageResource(UINT resourceId)
{
    return SetIconSource(resourceId, nullptr);
}

HRESULT Slider::SetImageFile(std::wstring path)
{
    return SetIconSource(0, &path);
}

HRESULT Slider::SetText(std::wstring text)
{
    // An empty text is ignored and the caption before it stays.
    if (text.empty()) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    m_text = std::move(text);
    // Before the factories exist this makes nothing and returns S_OK;
    // CreateDeviceIndependentResources lays out the stored text later.
    HRESULT hr = CreateTextLayout();
    if (FAILED(hr) || !m_renderTarget) return hr;
    const float width = static_cast<float>(m_renderTarget->GetPixelSize().width);
    DWRITE_TEXT_METRICS metrics{};
    if (m_textLayout) hr = m_textLayout->GetMetrics(&metrics);
    if (SUCCEEDED(hr))
        m_textOrigin = D2D1::Point2F((width - metrics.width) / 2.0f, 5.0f / m_uiScale);
    else
        m_textOrigin = D2D1::Point2F(static_cast<float>(static_cast<int>(width / 2.0f)), 5.0f / m_uiScale);
    return hr;
}

// A new limit is only stored. The thumb does not move until the next SetValue or mouse event is
// worked out against the new range; the same holds for SetMaximum.
HRESULT Slider::SetMinimum(int minimum)
{
    m_minimum = minimum;
    return S_OK;
}

HRESULT Slider::SetMaximum(int maximum)
{
    m_maximum = maximum;
    return S_OK;
}

// The size is in device-independent units, like the mouse points it is compared with. False means
// there is no target, and the callers then do nothing.
bool Slider::TargetSize(D2D1_SIZE_F* size) const
{
    if (!m_renderTarget) return false;
    *size = m_renderTarget->GetSize();
    return true;
}

// Keeps the thumb's centre two half widths away from the icon and from the right edge. With a half
// width of 8, IconRight() at 0 and a width of 200, x stays within 16 to 184.
float Slider::Clamp(float x, float width) const
{
    const float t = m_thumbHalfWidth;
    const float low = IconRight() + 2.0f * t;
    const float high = width - 2.0f * t;
    if (x > high) x = high;
    // Tested last, so the left limit wins when the window is too narrow for both.
    if (x < low) x = low;
    return x;
}

// The inverse of the mapping in UpdateValue, cut to whole units. With a half width of 8,
// IconRight() at 0, a width of 200 and a range of 0 to 100, one value is 168 / 100 = 1.68 wide;
// value 50 gives 84.5, cut to 84, and the thumb lands at 100.
void Slider::PlaceThumb()
{
    ScopedCritSecLock lock(&m_lock);
    D2D1_SIZE_F size{};
    if (!TargetSize(&size)) return;
    const float t = m_thumbHalfWidth;
    const float start = IconRight() + 2.0f * t;
    // An empty range must not reach the division below. A value under the minimum gives a position
    // left of the track, which DrawScene clamps when it draws.
    if (m_maximum > m_minimum && m_value <= m_maximum) {
        const float unit = (size.width - IconRight() - 4.0f * t) / static_cast<float>(m_maximum - m_minimum);
        const float offset = static_cast<float>(m_value - m_minimum) * unit + 0.5f;
        m_thumbX = static_cast<float>(static_cast<int>(offset)) + start;
    } else {
        m_thumbX = start;
    }
}

// Stores the value as given, without a range check, and tells the parent nothing: WM_COMMAND comes
// from UpdateValue alone.
HRESULT Slider::SetValue(int value)
{
    m_value = value;
    // Before the ready event the resource thread places it.
    if (!m_loading.IsReady()) return S_OK;
    PlaceThumb();
    DrawSlider();
    return S_OK;
}

HRESULT Slider::GetValue(int* value)
{
    if (!value) return E_POINTER;
    *value = m_value;
    return S_OK;
}

// The steps count the stops including both ends, so 5 steps over 0 to 100 lie 25 apart.
HRESULT Slider::SetSteps(BYTE snapToSteps, int steps)
{
    m_snapToSteps = snapToSteps ? TRUE : FALSE;
    m_steps = steps;
    return S_OK;
}

HRESULT Slider::LoadIcon(bool fromFile)
{
    // LoadPendingIcons already holds this lock when it gets here, so the lock must be one that its
    // thread can enter again.
    ScopedCritSecLock lock(&m_lock);
    // A bitmap is made for one target, so without a target there is nothing to load into and
    // nothing has failed.
    if (!m_renderTarget) return S_OK;
    // A file is read again at every call; a resource loaded already is kept.
    if (!m_iconSource.Has(fromFile) || (!fromFile && m_icon)) return S_OK;
    const HRESULT hr = m_iconSource.Load(m_renderTarget.Get(), fromFile, m_icon.Out());
    if (FAILED(hr)) {
        // Tells DrawSlider not to read the same broken source at each paint.
        m_iconLoadFailed = true;
        return hr;
    }
    const D2D1_SIZE_U pixels = m_icon->GetPixelSize();
    int width = 0;
    int height = 0;
    PixelsToDips(static_cast<int>(pixels.width), static_cast<int>(pixels.height), &width, &height);
    // A bitmap that PixelsToDips reports as 48 by 48 becomes 24 by 24 at a scale of 2, and with a
    // half width of 4 it fills the square from 4 to 28.
    const float w = static_cast<float>(static_cast<int>(static_cast<float>(width) / m_uiScale));
    const float h = static_cast<float>(static_cast<int>(static_cast<float>(height) / m_uiScale));
    const float t = m_thumbHalfWidth;
    m_iconRect = D2D1::RectF(t, t, w + t, h + t);
    return S_OK;
}

HRESULT Slider::LoadImageFromResource()
{
    return LoadIcon(false);
}

HRESULT Slider::LoadImageFromFile()
{
    return LoadIcon(true);
}

// What is made here is not tied to a render target, so it survives DiscardDeviceResources and is
// made once, from LoadResources.
HRESULT Slider::CreateDeviceIndependentResources()
{
    ScopedCritSecLock lock(&m_lock);
    HRESULT hr = GetD2DFactory(m_d2dFactory.Out());
    if (SUCCEEDED(hr)) hr = GetDWriteFactory(m_dwriteFactory.Out());
    if (SUCCEEDED(hr)) {
        hr = m_dwriteFactory->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, m_fontSize, L"en-us", m_textFormat.Out());
    }
    return CreateTextLayout();
}

HRESULT Slider::CreateTextLayout()
{
    ScopedCritSecLock lock(&m_lock);
    // Returns with the existing layout untouched when there is nothing to lay out or nothing to do
    // it with.
    if (!m_dwriteFactory || !m_textFormat || m_text.empty()) return S_OK;
    return m_dwriteFactory->CreateTextLayout(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat.Get(),
                                             90.0f / m_uiScale, 40.0f / m_uiScale, m_textLayout.Out());
}

HRESULT Slider::CreateDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    // Each draw calls this, so an existing target ends it at once.
    if (m_renderTarget) return S_OK;
    HRESULT hr = ControlSupport::CreateWindowTarget(m_d2dFactory.Get(), m_window.Get(), D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                    D2D1_PRESENT_OPTIONS_IMMEDIATELY, m_renderTarget.Out());
    // No window handle yet: no target, and nothing failed.
    if (hr == S_FALSE) return S_OK;
    // Brushes belong to the target they were made from and have to be made again along with it.
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(Color(0, 0, 0), m_textBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(Color(1, 1, 1), m_thumbFillBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(D2D1::ColorF(0x1E90FF), m_filledBrush.Out());
    if (SUCCEEDED(hr)) hr = m_renderTarget->CreateSolidColorBrush(m_trackColor, m_trackBrush.Out());
    // The icon belonged to the old target.
    m_icon.Reset();
    // Lets DrawSlider try the file once more for the new target.
    m_iconLoadFailed = false;
    return hr;
}

HRESULT Slider::DiscardDeviceResources()
{
    ScopedCritSecLock lock(&m_lock);
    // With the target gone, the next draw goes through CreateDeviceResources in full.
    m_renderTarget.Reset();
    return S_OK;
}

// Turns the thumb's position into a value, stores it and reports it to the parent with the given
// phase. With a half width of 8, IconRight() at 0, a width of 200 and a range of 0 to 100, a thumb
// at 100 gives (100 - 16) / 1.68 = 50. In step mode it may also move the thumb onto a stop.
void Slider::UpdateValue(WORD phase)
{
    D2D1_SIZE_F size{};
    if (!TargetSize(&size)) return;
    const double width = size.width;
    // An empty range, and step mode with fewer than two steps, have no unit to divide by.
    if (m_maximum <= m_minimum || width <= 0.0) return;
    if (m_snapToSteps && m_steps < 2) return;
    const double t = m_thumbHalfWidth;
    const double left = IconRight();
    const double range = static_cast<double>(m_maximum) - static_cast<double>(m_minimum);
    const double unit = (width - left - 4.0 * t) / range;
    // The unit is zero or negative when the icon and the margins use up the width; written this
    // way, the test also rejects a NaN.
    if (!(unit > 0.0)) return;
    const double offset = (m_thumbX - left - 2.0 * t) / unit;
    double value = m_minimum + offset;
    if (m_snapToSteps) {
        // The step distance in floating point, so that the last step is the maximum.
        const double step = range / static_cast<double>(m_steps - 1);
        // The position counted in steps: with stops 25 apart, an offset of 44 is 1.76, which is
        // stop 1 plus a fraction of 0.76.
        const double k = offset / step;
        const double whole = std::trunc(k);
        const double fraction = k - whole;
        // The limits differ so that the thumb does not flicker at a border. A thumb on a stop lets
        // go once the fraction reaches 0.3, but one that is between stops is caught again only
        // below 0.2 or above 0.8. In between it follows the mouse and keeps its unsnapped value.
        if (fraction > 0.8 || fraction < 0.2) m_betweenSteps = FALSE;
        if (fraction > 0.7 && !m_betweenSteps) {
            // An offset of 44 with stops 25 apart goes on to stop 2, value 50, and the thumb is
            // moved to match.
            value = m_minimum + step * (whole + 1.0);
            m_thumbX = static_cast<float>((value - m_minimum) * unit + left + 2.0 * t);
        } else if (fraction < 0.3 && !m_betweenSteps) {
            value = m_minimum + step * whole;
            m_thumbX = static_cast<float>((value - m_minimum) * unit + left + 2.0 * t);
        } else {
            m_betweenSteps = TRUE;
        }
        if (!m_betweenSteps) DrawSlider();
    }
    // Compared once rounded: the right end computes as a hair above the maximum.
    const int rounded = ControlSupport::RoundHalfAwayFromZero(static_cast<float>(value));
    // The old value stays and the parent hears nothing.
    if (rounded > m_maximum) return;
    // DrawScene works from m_thumbX, not from m_value, so the order of these two lines does not
    // change the picture.
    DrawSlider();
    // Stored before the message goes out, so that a parent calling GetValue from its handler reads
    // the new value.
    m_value = rounded;
    HWND parent = nullptr;
    if (!m_window || FAILED(m_window->GetParentHwnd(&parent)) || !parent) return;
    // Holds the window for the length of the call, as its pointer is the message's lParam and the
    // parent's handler can run any code.
    ComPtr<IWindow> window = m_window;
    // Returns only after the parent has handled it. The high word has room for 16 bits of the
    // value: 70000 arrives as 4464 and -1 as 65535, while GetValue gives the whole number.
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(phase, static_cast<WORD>(m_value & 0xFFFF)),
                 reinterpret_cast<LPARAM>(window.Get()));
}

HRESULT Slider::OnLeftMouseButtonDown(D2D1_POINT_2F point)
{
    D2D1_SIZE_F size{};
    if (m_dragging || !TargetSize(&size)) return S_OK;
    const float t = m_thumbHalfWidth;
    // Presses are accepted one half width further out than the thumb can go: with a half width of
    // 8, IconRight() at 0 and a width of 200, a press at 10 counts and Clamp moves it to 16.
    if (!(point.x > IconRight() + t && point.x < size.width - t)) return S_OK;
    // Keeps the slider alive if the parent's handler, run from UpdateValue, drops its last other
    // reference.
    ComPtr<ISlider> self(this);
    m_thumbX = Clamp(point.x, size.width);
    // With the capture, moves and the release still arrive when the pointer has left the window.
    if (m_window) m_window->SetCapture();
    UpdateValue(kPhasePress);
    m_dragging = TRUE;
    return S_OK;
}

HRESULT Slider::OnMouseMove(D2D1_POINT_2F point)
{
    D2D1_SIZE_F size{};
    if (!m_dragging || !TargetSize(&size)) return S_OK;
    ComPtr<ISlider> self(this);
    // A pointer dragged past an end holds the thumb at that end.
    m_thumbX = Clamp(point.x, size.width);
    UpdateValue(kPhaseMove);
    return S_OK;
}

HRESULT Slider::OnLeftMouseButtonUp(D2D1_POINT_2F point)
{
    ComPtr<ISlider> self(this);
    // Cleared before the capture goes, so that the WM_CAPTURECHANGED this raises finds no
    // drag to end.
    const bool dragging = m_dragging != FALSE;
    m_dragging = FALSE;
    bool captured = false;
    if (m_window && SUCCEEDED(m_window->HasCapture(&captured)) && captured) m_window->ReleaseCapture();
    // A release without an accepted press leaves the thumb where it is and reports nothing.
    D2D1_SIZE_F size{};
    if (dragging && TargetSize(&size)) {
        const float t = m_thumbHalfWidth;
        const float left = IconRight();
        const float x = Clamp(point.x, size.width);
        // Strictly between the ends and within 6 scaled units of mid-height. A release elsewhere
        // leaves the thumb where the last press or move put it, and the release is still reported.
        const bool onTrack = x > left + 2.0f * t && x < size.width - 2.0f * t &&
                             std::fabs(point.y - size.height / 2.0f) < 6.0f / m_uiScale;
        if (onTrack && m_maximum > m_minimum && size.width != 0.0f) {
            // The thumb goes onto the nearest whole value.
            const float unit = (size.width - left - 4.0f * t) / static_cast<float>(m_maximum - m_minimum);
            // With a unit of 1.68 and the track starting at 16, a release at 101 is 50.6 units in,
            // rounds to 51 and puts the thumb at 101.68. In step mode UpdateValue may then move it
            // on to a stop.
            const int steps = ControlSupport::RoundHalfAwayFromZero((x - left - 2.0f * t) / unit);
            m_thumbX = static_cast<float>(steps) * unit + left + 2.0f * t;
        }
        UpdateValue(kPhaseRelease);
    }
    return S_OK;
}

void Slider::OnCaptureLost()
{
    // Another window took the mouse in the middle of a drag: the drag ends where the thumb
    // is, with the release its receivers wait for, and later moves report nothing.
    m_dragging = FALSE;
    UpdateValue(kPhaseRelease);
}

HRESULT Slider::OnMouseEnter(D2D1_POINT_2F)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    DrawSlider();
    return S_OK;
}

HRESULT Slider::OnMouseLeave()
{
    return S_OK;
}

// Nothing to erase, as DrawScene clears the whole target first.
HRESULT Slider::OnEraseBackground()
{
    return S_OK;
}

HRESULT Slider::OnRender()
{
    return DrawSlider();
}

HRESULT Slider::OnSize(USHORT, USHORT)
{
    return S_OK;
}

HRESULT Slider::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Answered here, with the result filled in, so the base class does not see this message.
    if (ControlSupport::OnToolTipShow(window, message, lParam, result)) return S_OK;
    if (message == WM_CAPTURECHANGED && m_dragging) {
        HWND own = nullptr;
        if (window) window->GetHwnd(&own);
        // lParam names the window that gains the capture; if that is the slider's own window, the
        // drag goes on.
        if (reinterpret_cast<HWND>(lParam) != own) {
            ComPtr<ISlider> self(this);
            OnCaptureLost();
        }
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

// A box with a point on top, 2t wide. With t = 8 at (100, 50) the box runs from (92, 46) to (108,
// 54) and the tip is at (100, 38).
void Slider::DrawStepThumb(ID2D1RenderTarget* target, ID2D1Factory* factory, float x, float y)
{
    const float t = m_thumbHalfWidth;
    ComPtr<ID2D1GeometrySink> sink;
    HRESULT hr = factory->CreatePathGeometry(m_stepThumbGeometry.Out());
    if (SUCCEEDED(hr)) hr = m_stepThumbGeometry->Open(sink.Out());
    if (FAILED(hr)) return;
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    sink->BeginFigure(D2D1::Point2F(x - t, y - t / 2.0f), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(x - t, y + t / 2.0f));
    sink->AddLine(D2D1::Point2F(x + t, y + t / 2.0f));
    sink->AddLine(D2D1::Point2F(x + t, y - t / 2.0f));
    sink->AddLine(D2D1::Point2F(x, y - 1.5f * t));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // A geometry whose sink did not close cannot be drawn.
    if (FAILED(sink->Close())) return;
    // The outline goes first and the fill covers its inner half, leaving a rim one unit wide.
    if (m_trackBrush) target->DrawGeometry(m_stepThumbGeometry.Get(), m_trackBrush.Get(), 2.0f);
    if (m_thumbFillBrush) target->FillGeometry(m_stepThumbGeometry.Get(), m_thumbFillBrush.Get());
}

void Slider::DrawStepTicks(ID2D1RenderTarget* target, float from, float to, float height)
{
    if (m_steps < 2 || !m_trackBrush) return;
    // The ends carry ticks too, so there is one gap fewer than ticks: 5 steps from 16 to 184 stand
    // 42 apart, at 16, 58, 100, 142 and 184.
    const float spacing = std::fabs(from - to) / static_cast<float>(m_steps - 1);
    for (int i = 0; i < m_steps; ++i) {
        const float x = from + static_cast<float>(i) * spacing;
        target->DrawLine(D2D1::Point2F(x, height / 4.0f), D2D1::Point2F(x, height / 2.3f), m_trackBrush.Get(), 2.0f);
    }
}

// The picture shared by DrawSlider and DrawPicture. The caller holds m_lock and has already begun
// the draw on the target.
void Slider::DrawScene(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    const float w = size.width;
    const float h = size.height;
    const float t = m_thumbHalfWidth;
    const float left = IconRight();
    const bool captioned = !m_text.empty();
    // Steps or a caption push the track down to three quarters of the height, leaving room above
    // it.
    const float trackY = (m_snapToSteps || captioned) ? 3.0f * h / 4.0f : h / 2.0f;
    const float trackStart = captioned ? left + 2.0f * t : left + t;
    const float trackEnd = captioned ? w - 2.0f * t : w - t;
    // Clamped for the drawing alone; m_thumbX itself keeps its value.
    const float thumb = Clamp(m_thumbX, w);
    const float thumbY = captioned ? 3.0f * h / 4.0f : h / 2.0f;
    const float radius = 7.0f / m_uiScale;

    target->Clear(m_backgroundColor);
    if (m_icon) target->DrawBitmap(m_icon.Get(), m_iconRect, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (m_filledBrush)
        target->DrawLine(D2D1::Point2F(trackStart, trackY), D2D1::Point2F(thumb, trackY), m_filledBrush.Get(), 2.0f);
    if (m_trackBrush)
        target->DrawLine(D2D1::Point2F(thumb, trackY), D2D1::Point2F(trackEnd, trackY), m_trackBrush.Get(), 2.0f);

    ComPtr<ID2D1Factory> factory;
    // Geometries must come from the same factory as the target that draws them, and DrawPicture
    // can be given a target from elsewhere.
    target->GetFactory(factory.Out());
    if (!factory) return;
    factory->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(thumb, thumbY), radius, radius), m_thumbGeometry.Out());
    // Step mode draws its own thumb and ticks and ends here; the round thumb belongs to the plain
    // mode.
    if (m_snapToSteps) {
        DrawStepThumb(target, factory.Get(), thumb, trackY);
        DrawStepTicks(target, left + 2.0f * t, w - 2.0f * t, h);
        return;
    }
    if (m_textLayout && m_textBrush) target->DrawTextLayout(m_textOrigin, m_textLayout.Get(), m_textBrush.Get());
    if (m_thumbGeometry && m_trackBrush) target->DrawGeometry(m_thumbGeometry.Get(), m_trackBrush.Get(), 2.0f);
    if (m_thumbGeometry && m_thumbFillBrush) target->FillGeometry(m_thumbGeometry.Get(), m_thumbFillBrush.Get());
}

HRESULT Slider::DrawSlider()
{
    if (!m_loading.IsReady()) return S_OK;
    // Tested before the lock is taken; a foreign thread leaves with a repaint requested and S_OK.
    if (!ControlSupport::DrawsOnThisThread(m_window.Get())) return S_OK;
    ScopedCritSecLock lock(&m_lock);
    ScopedDrawing drawing;
    HRESULT hr = CreateDeviceResources();
    // A target made again brings back a file icon; a source that failed is not retried at
    // every draw, and while the resource thread runs it does the loading.
    if (SUCCEEDED(hr) && !m_icon && m_loading.IsLoaded() && !m_iconLoadFailed) LoadImageFromFile();
    bool drawn = false;
    if (SUCCEEDED(hr) && m_renderTarget && !ControlSupport::IsOccluded(m_renderTarget.Get())) {
        m_renderTarget->BeginDraw();
        DrawScene(m_renderTarget.Get(), m_renderTarget->GetSize());
        // Errors of the drawing calls since BeginDraw surface here, as those calls return nothing
        // themselves.
        hr = m_renderTarget->EndDraw();
        // hr keeps the failure, so FinishDraw asks for the repaint that builds the new target.
        if (hr == ControlSupport::kRecreateTarget) DiscardDeviceResources();
        drawn = true;
    }
    if (FAILED(hr)) WriteLog("%s:%d:EndDraw Failed hr = %x", kSource, __LINE__, static_cast<unsigned>(hr));
    return ControlSupport::FinishDraw(hr, drawn, kSource, __LINE__, m_window.Get(), m_repaintAsked);
}

// Draws into a target of the caller's, between the caller's own BeginDraw and EndDraw. The brushes
// and the icon were made on m_renderTarget, so the given target must be able to share resources
// with it. S_FALSE means that loading is not far enough along and nothing was drawn.
HRESULT Slider::DrawPicture(ID2D1RenderTarget* target, D2D1_SIZE_F size)
{
    if (!target) return E_POINTER;
    if (!m_loading.IsReady()) return S_FALSE;
    ScopedCritSecLock lock(&m_lock);
    DrawScene(target, size);
    return S_OK;
}

bool Slider::WaitForResources(DWORD milliseconds)
{
    return m_loading.WaitLoaded(milliseconds);
}

HRESULT Slider::SetWindow(IWindow* window)
{
    // Kept apart from m_window, the one that drawing, capture and messages use.
    m_layoutWindow = window;
    return S_OK;
}

HRESULT Slider::Finalize()
{
    m_layoutWindow.Reset();
    return S_OK;
}

HRESULT Slider::OnCreate()
{
    return m_loading.StartFirstThread(static_cast<ISlider*>(this), &Slider::RenderRoutine, this, &m_threadId,
                                      &m_thread);
}

HRESULT Slider::RenderRoutine(void* slider)
{
    return static_cast<Slider*>(slider)->LoadResources();
}

HRESULT Slider::LoadResources()
{
    HRESULT hr = CreateDeviceIndependentResources();
    if (SUCCEEDED(hr)) hr = CreateDeviceResources();
    // Set even after a failure, so that later draws can try to create the target again. It must
    // come before the icons, because DrawSlider does nothing until the control is ready.
    m_loading.SetReady();
    // Places an early value after the icons are loaded, as PlaceThumb measures from IconRight().
    hr = LoadPendingIcons(true);
    return hr;
}
