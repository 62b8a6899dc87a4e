#pragma once
// Shared pieces of the drawing-surface tests: a platform whose window target is a Direct2D
// target over a WIC bitmap (its pixels are the window's picture), with the failures Wine
// cannot produce on demand; real windows of a given client size; and a peer that reads and
// sets the surface's inner state.

#include <drawing/DrawDevice.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <d2d1.h>
#include <wincodec.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <string>
#include <map>
#include <memory>
#include <vector>

namespace SurfaceTests
{
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000C);
constexpr HRESULT kWrongResourceDomain = static_cast<HRESULT>(0x88990015);

class StandInPlatform : public SurfacePlatform
{
public:
    StandInPlatform();
    ~StandInPlatform();

    HRESULT CreateWindowTarget(ID2D1Factory* factory, HWND window, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                               D2D1_SIZE_U pixelSize, ID2D1RenderTarget** target) override;
    HRESULT ResizeWindowTarget(ID2D1RenderTarget* target, D2D1_SIZE_U pixelSize) override;
    HRESULT CreateCompatibleTarget(ID2D1RenderTarget* target, D2D1_SIZE_F size,
                                   ID2D1BitmapRenderTarget** compatible) override;
    HRESULT CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                         const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap) override;
    HRESULT EndDraw(ID2D1RenderTarget* target) override;
    void ResourceMade(ID2D1RenderTarget* target, ID2D1Resource* resource) override;
    HRESULT CheckResource(ID2D1RenderTarget* target, ID2D1Resource* resource) override;

    // The current stand-in window's pixel as 0xAARRGGBB (premultiplied).
    UINT32 WindowPixel(UINT x, UINT y);

    // Knobs (set before the surface runs, or between its calls).
    std::atomic<int> failResizes{0};    // window target resizes to refuse (E_FAIL)
    std::atomic<int> failCompatible{0}; // compatible targets to refuse (E_INVALIDARG)
    std::atomic<bool> failCompatibleAlways{false};
    std::atomic<UINT32> largestBitmapWidth{0}; // wider bitmaps give E_OUTOFMEMORY; 0: no limit
    std::atomic<HRESULT> presentFailure{S_OK}; // result of the window target's next presents
    std::atomic<int> presentFailures{0};       // how many; -1 for every present
    std::atomic<HRESULT> overlayFailure{S_OK}; // result of the compatible target's next EndDraw
    // While set, a window target resize signals `resizeEntered` and waits for `resizeRelease`.
    std::atomic<bool> holdResize{false};
    HANDLE resizeEntered = nullptr;
    HANDLE resizeRelease = nullptr;
    // Runs inside every window target resize, on the pass's thread (set before the surface runs).
    std::function<void()> duringResize;

    // Counts.
    std::atomic<int> windowTargets{0};
    std::atomic<int> resizes{0};
    std::atomic<int> compatibleCalls{0};
    std::atomic<int> shrinkableRefusals{0};

private:
    CriticalSection m_lock;
    ComPtr<IWICBitmap> m_windowBitmap;
    ID2D1RenderTarget* m_window = nullptr; // the current stand-in (no reference)
    int m_generation = 0;
    std::map<ID2D1Resource*, int> m_resources; // generation of the window target a resource is made on
};

// A visible pop-up window whose client area is width x height.
class TestWindow
{
public:
    TestWindow(int width, int height);
    ~TestWindow();
    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// COM for the test's thread.
class ComScope
{
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

// Waits up to the watchdog for every layout pass and re-run of the process to end.
bool WaitForLayoutIdle(DWORD watchdogMs = 10000);

// A frame of 32-bit pixels (0xAARRGGBB values as BGRA bytes), row by row in memory order.
std::vector<UINT32> MakeFrame(UINT width, UINT height, UINT32 fill);

// One engine notification as the window receives it.
struct Notification
{
    UINT16 code;
    LPARAM value;
    TipInfo tip; // for a tip or a text: the copy that was posted, taken as the receiver takes it
};
// Takes the engine notifications waiting in this thread's queue for the window, in order.
std::vector<Notification> TakeNotifications(HWND window);
// The codes and values of the notifications with one of the codes, in order, as "code:value".
std::string Codes(const std::vector<Notification>& notifications, std::initializer_list<UINT16> codes);

// A surface on a real 960 x 540 window (2 working pixels per DIP) with a 1920 x 1080 frame
// and a green page, its start-up notifications taken; the layout is idle at both ends.
class WindowSurfaceFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<Notification> Take();

    ComScope com;
    TestWindow window{960, 540};
    StandInPlatform platform;
    DrawDevice surface{platform};
};
} // namespace SurfaceTests

// The surface's inner state, for the tests.
struct DrawDeviceTestPeer
{
    static RECT DestRect(const DrawDevice& s) { return s.m_destRect; }
    static float Scale(const DrawDevice& s) { return s.m_scale; }
    static float InputScale(const DrawDevice& s) { return s.m_inputScale; }
    static float FrameScale(const DrawDevice& s) { return s.m_frameScale; }
    static UINT32 BaseWidth(const DrawDevice& s) { return s.m_baseWorkingWidth; }
    static UINT32 BaseHeight(const DrawDevice& s) { return s.m_baseWorkingHeight; }
    static UINT32 RecordWidth(const DrawDevice& s) { return s.m_recordWidth; }
    static UINT32 RecordHeight(const DrawDevice& s) { return s.m_recordHeight; }
    static ID2D1BitmapRenderTarget* DrawingTarget(const DrawDevice& s) { return s.m_pHwndCRT.Get(); }
    static bool FrameBlendedOnProcessor(const DrawDevice& s) { return s.m_frameBitmapBehind; }
    static ID2D1Bitmap* FrameBitmap(const DrawDevice& s) { return s.m_pFrameBitmap.Get(); }
    static const BYTE* KeptFrame(const DrawDevice& s) { return s.m_frameBuffer.get(); }
    static UINT32 KeptFrameSize(const DrawDevice& s) { return s.m_frameBufferSize; }
    static TextEditor* Editor(const DrawDevice& s) { return s.m_pTextEditor.Get(); }
    static float FontSize(const DrawDevice& s) { return s.m_fontSize; }
    static void SetStrokeWidth(DrawDevice& s, float width) { s.m_strokeWidth = width; }
    static void SetPointer(DrawDevice& s, DrawTool tool, D2D1_POINT_2F point)
    {
        s.m_hover = TRUE;
        s.m_tool = tool;
        s.m_lastPoint = point;
    }
    static void SetLineColor(DrawDevice& s, D2D1_COLOR_F colour) { s.m_lineColor = colour; }
    static void SetFillColour(DrawDevice& s, D2D1_COLOR_F colour) { s.m_fillColor = colour; }
    static void SetOverlayVisible(DrawDevice& s, bool visible) { s.m_overlayVisible = visible; }
    static void SetBorderColor(DrawDevice& s, D2D1_COLOR_F colour) { s.m_borderColor = colour; }
    static void RecordThroughPlatform(DrawDevice& s, bool platform) { s.m_recordThroughPlatform = platform; }
    static DrawTool Tool(const DrawDevice& s) { return s.m_tool; }
    static DrawTool PreviousTool(const DrawDevice& s) { return s.m_previousTool; }
    static float StrokeWidth(const DrawDevice& s) { return s.m_strokeWidth; }
    static INT32 OperationState(const DrawDevice& s) { return s.m_operationState; }
    static IDrawGeometryOperation* Operation(const DrawDevice& s) { return s.m_pCurrentOperation.Get(); }
    static const std::vector<D2D1_POINT_2F>& Points(const DrawDevice& s) { return s.m_points; }
    static UINT LayerCount(const DrawDevice& s) { return s.m_drawingLayer.GetCount(); }
    static const DrawingLayer& Layer(const DrawDevice& s) { return s.m_drawingLayer; }
    static ID2D1Bitmap* SelectionBitmap(const DrawDevice& s) { return s.m_pSelectionBitmap.Get(); }
    static ID2D1Bitmap* SelectionDrawingBitmap(const DrawDevice& s) { return s.m_pSelectionWicBitmap.Get(); }
    static float Zoom(const DrawDevice& s) { return s.m_zoom; }
    static void SetZoomValue(DrawDevice& s, float zoom) { s.m_zoom = zoom; }
    static bool OverlayVisible(const DrawDevice& s) { return s.m_overlayVisible; }
    static INT32 FadeTicks(const DrawDevice& s) { return s.m_overlayFadeTicks; }
    static UINT_PTR FadeTimer(const DrawDevice& s) { return s.m_overlayFadeTimer; }
    static UINT_PTR ZoomInTimer(const DrawDevice& s) { return s.m_zoomInTimer; }
    static UINT_PTR ZoomOutTimer(const DrawDevice& s) { return s.m_zoomOutTimer; }
    static const TipInfo& Tip(const DrawDevice& s) { return s.m_tip; }
    static D2D1_COLOR_F ClearBrushColour(const DrawDevice& s)
    {
        return s.m_pClearBrush ? s.m_pClearBrush->GetColor() : D2D1_COLOR_F{};
    }
    // The white-balance panel.
    static bool PanelShown(const DrawDevice& s) { return s.m_whiteBalancePanelShown != FALSE; }
    static D2D1_POINT_2F Thumb(const DrawDevice& s) { return s.m_thumb; }
    static D2D1_POINT_2F TrackStart(const DrawDevice& s) { return s.m_trackStart; }
    static D2D1_POINT_2F TrackEnd(const DrawDevice& s) { return s.m_trackEnd; }
    static D2D1_RECT_F CheckboxRect(const DrawDevice& s) { return s.m_checkboxRect; }
    static D2D1_RECT_F PanelRect(const DrawDevice& s) { return s.m_panelRect; }
    static LONG WhiteBalanceValue(const DrawDevice& s) { return s.m_wbValue; }
    static bool WhiteBalanceAuto(const DrawDevice& s) { return s.m_wbAuto != FALSE; }
    static bool WhiteBalanceReadable(const DrawDevice& s) { return s.m_wbReadable != FALSE; }
    static D2D1_COLOR_F TrackColour(const DrawDevice& s)
    {
        return s.m_pTrackBrush ? s.m_pTrackBrush->GetColor() : D2D1_COLOR_F{};
    }
};
