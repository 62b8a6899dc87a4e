// The surface's state, its device resources and the layout pass.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include "DrawDeviceInternal.h"
#include "WindowThreadCalls.h"

#include <drawing/DrawingEffect.h>
#include <drawing/TextFontSetting.h>
#include <framework/Lock.h>
#include <framework/ModulePath.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Log.h>
#include <shell/Settings.h>

#include <cwchar>
#include <memory>
#include <new>

namespace
{
const char kLogSource[] = "DrawDevice";

// The process-wide pass guard: the pass counter, the re-run flag and the count of re-run
// threads started and not yet through their pass.
struct PassGuard
{
    CriticalSection lock;
    int counter = 0;
    bool rerun = false;
    bool rerunForced = false;
    int pendingReruns = 0;
};

// The function-local static is built on first use, and the language makes that first use
// thread-safe. Every surface in the process shares this one guard, so a pass on one surface also
// refuses a pass on another.
PassGuard& Guard()
{
    static PassGuard guard;
    return guard;
}

// Enters a pass: false (with the re-run flag set) when one is running. A refused forced
// request makes the re-run a forced one.
bool EnterPass(bool force)
{
    // Test and increment happen under one hold of the lock, so two threads cannot both find the
    // counter at zero. A refused caller does not wait: it leaves its request in the flags and
    // returns. Forced requests are OR-ed in, so a later plain request cannot turn a forced re-run
    // back into a plain one.
    PassGuard& guard = Guard();
    ScopedLock lock(guard.lock);
    if (guard.counter != 0) {
        guard.rerun = true;
        guard.rerunForced = guard.rerunForced || force;
        return false;
    }
    ++guard.counter;
    return true;
}

// Leaves a pass: the counter is lowered first, so the re-run the flag asks for is never
// refused as "a pass is running"; true when the caller must start that re-run, with `forced`
// telling whether a forced request was folded into it. Plain requests give a plain re-run: a
// forced one rebuilds the targets, and what it rebuilds may ask for a paint, whose layout
// request, refused while the re-run runs, would start the next forced re-run without end.
bool LeavePass(bool* forced)
{
    PassGuard& guard = Guard();
    ScopedLock lock(guard.lock);
    // The flag is read while the counter still includes this pass: 1 means this is the pass being
    // left.
    const bool rerun = guard.counter == 1 && guard.rerun;
    --guard.counter;
    *forced = rerun && guard.rerunForced;
    if (rerun) {
        guard.rerun = false;
        guard.rerunForced = false;
        // Raised in the same hold of the lock that clears the flag and lowers the counter.
        // IsLayoutIdle therefore never sees a moment when the re-run is neither flagged nor
        // counted. Whoever gets true back owes one RerunEnded call.
        ++guard.pendingReruns;
    }
    return rerun;
}

void RerunEnded()
{
    PassGuard& guard = Guard();
    ScopedLock lock(guard.lock);
    --guard.pendingReruns;
}

// Converts device pixels to units of 1/96 inch: 300 pixels at 144 DPI give 300 * 96 / 144 = 200.
// The cast drops the fraction, towards zero.
LONG ToDips(LONG value, float dpi)
{
    return static_cast<LONG>(static_cast<double>(value) * 96.0 / dpi);
}

// The folder keeps its trailing backslash (slash + 1), so callers append a name directly. It is
// empty when the module path can't be read or holds no backslash.
std::wstring ProgramFolder()
{
    std::wstring path;
    if (FAILED(GetModulePath(nullptr, path))) return std::wstring();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}
} // namespace

std::wstring SurfaceResourcePath(const wchar_t* name)
{
    return ProgramFolder() + L"Resources\\" + name;
}

// Win32 icon and cursor handles are interchangeable, which is why an HICON can go to SetCursor.
// When the icon can't be loaded the current cursor stays.
void SetSurfaceIconCursor(WORD id)
{
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id))) SetCursor(icon);
}

const GUID FormatConversionTable[4] = {
    {0x00000016, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // RGB32
    {0x00000014, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // RGB24
    {0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // YUY2
    {0x3231564E, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}, // NV12
};

DrawDevice::DrawDevice() : DrawDevice(SurfacePlatform::Default()) {}

DrawDevice::DrawDevice(SurfacePlatform& platform) : m_platform(platform)
{
    // Each setting is taken over only when its read succeeds; a missing one leaves the member at
    // its initial value. The one variable serves all four reads, so every use has to sit behind
    // its own success test.
    DWORD value = 0;
    if (GetRegistryDword(L"StrokeWidth", &value) == ERROR_SUCCESS) m_strokeWidth = static_cast<float>(value);
    if (GetRegistryDword(L"FillColor", &value) == ERROR_SUCCESS) m_fillColor = UnpackColor(value);
    if (GetRegistryDword(L"LineColor", &value) == ERROR_SUCCESS) m_lineColor = UnpackColor(value);
    // The value name is the lookup key, spelling included. It fills the page colour, which
    // CreateDeviceResources gives to the page brush.
    if (GetRegistryDword(L"HorverBorderColor", &value) == ERROR_SUCCESS) m_pageColor = UnpackColor(value);
    std::wstring font;
    if (GetRegistryString(L"TextFont", &font) == ERROR_SUCCESS) ParseTextFontSetting(font, &m_fontFamily, &m_fontSize);

    // The limit is counted in wchar_t, not bytes, hence the division; it keeps a long family name
    // from the settings inside the fixed array.
    swprintf(m_textFormat.familyName, sizeof(m_textFormat.familyName) / sizeof(wchar_t), L"%ls", m_fontFamily.c_str());
    GetSystemDefaultLocaleName(m_textFormat.localeName, LOCALE_NAME_MAX_LENGTH);
    m_textFormat.fontSize = m_fontSize;
    m_textFormat.fontWeight = DWRITE_FONT_WEIGHT_NORMAL;
    m_textFormat.fontStretch = DWRITE_FONT_STRETCH_NORMAL;
    m_textFormat.fontStyle = DWRITE_FONT_STYLE_NORMAL;
    m_textFormat.hasUnderline = FALSE;
    m_textFormat.hasStrikethrough = FALSE;
}

// The wait takes no lock, because a re-run needs m_lock to finish its pass. The surface must not
// be destroyed on its own re-run thread or by a thread holding m_lock: the count would then never
// reach zero.
DrawDevice::~DrawDevice()
{
    // A re-run thread started by this surface's last pass still refers to it.
    while (m_pendingReruns.load() != 0) Sleep(1);
    // No queued call and no timer reaches the surface after this.
    CancelWindowThreadCalls(this);
    KillSurfaceTimers();
    ReleaseDeviceObjects();
}

// Can be called again: once a window target exists it returns early with the factory's result. The
// window handle is stored before that test, so a call with a null window gets the factory and
// clears m_hwnd but builds no target.
HRESULT DrawDevice::CreateDeviceResources(HWND hwnd)
{
    HRESULT hr = GetD2DFactory(m_pD2DFactory.Out());
    m_hwnd = hwnd;
    if (FAILED(hr) || !hwnd || m_pHwndRT || !m_pD2DFactory) return hr;

    RECT client = {};
    GetClientRect(hwnd, &client);
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    m_pD2DFactory->GetDesktopDpi(&dpiX, &dpiY);
    FitDpiToWorkArea(dpiX, dpiY);

    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        dpiX, dpiY, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT);
    const D2D1_SIZE_U size =
        D2D1::SizeU(static_cast<UINT32>(client.right - client.left), static_cast<UINT32>(client.bottom - client.top));
    hr = m_platform.CreateWindowTarget(m_pD2DFactory.Get(), hwnd, properties, size, m_pHwndRT.Out());
    WriteLog("%s:%d:CreateHwndRenderTarget. Result = %x", kLogSource, __LINE__, static_cast<unsigned>(hr));

    // The layer and the page brush are made anew with each window target, while the toolbar bitmap
    // and the clear brush are made only when absent. ReleaseWindowResources empties those two so
    // that a new target gets its own.
    if (m_pHwndRT) {
        ID2D1RenderTarget* target = m_pHwndRT.Get();
        if (SUCCEEDED(target->CreateLayer(m_pLayer.Out()))) MadeResource(target, m_pLayer.Get());
        if (SUCCEEDED(target->CreateSolidColorBrush(m_pageColor, m_pPageBrush.Out())))
            MadeResource(target, m_pPageBrush.Get());
        if (!m_pToolbarBitmap) {
            const std::wstring path = SurfaceResourcePath(L"button_toolbar.png");
            if (SUCCEEDED(LoadBitmapFromFile(target, path.c_str(), 0, 0, m_pToolbarBitmap.Out())))
                MadeResource(target, m_pToolbarBitmap.Get());
        }
        if (!m_pClearBrush &&
            SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 0.0f), m_pClearBrush.Out())))
            MadeResource(target, m_pClearBrush.Get());
    }
    if (SUCCEEDED(hr)) {
        // This needs COM initialised on the calling thread.
        hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              m_pWICFactory.Out());
        WriteLog("%s:%d:CoCreateInstance. Result = %x", kLogSource, __LINE__, static_cast<unsigned>(hr));
    }

    // A stroke style belongs to the factory, not to a target, so it does not depend on the window
    // target above. The dash array is null because D2D1_DASH_STYLE_DASH is a predefined pattern;
    // an array goes only with the custom style.
    hr = m_pD2DFactory->CreateStrokeStyle(D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                                      D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, 10.0f,
                                                                      D2D1_DASH_STYLE_DASH, 0.0f),
                                          nullptr, 0, m_pDashStyle.Out());
    WriteLog("%s:%d:CreateStrokeStyle. Result = %x", kLogSource, __LINE__, static_cast<unsigned>(hr));
    return hr;
}

void DrawDevice::ReleaseDeviceObjects()
{
    m_pD2DFactory.Reset();
    m_pHwndRT.Reset();
    m_pWhiteBrush.Reset();
}

// Drops the two window-side targets with the layer and brushes listed here, and leaves the bitmaps
// alone. ReleaseWindowResources builds on it and drops those as well.
HRESULT DrawDevice::ReleaseRenderTargets()
{
    m_pHwndRT.Reset();
    m_pLayer.Reset();
    m_pPageBrush.Reset();
    m_pHwndCRT.Reset();
    m_pWhiteBrush.Reset();
    return S_OK;
}

// The last frame and working sizes are kept. A plain pass at unchanged sizes therefore skips the
// rebuilding block of LayoutPass; it takes a forced pass to make m_pHwndCRT again.
void DrawDevice::ReleaseWindowResources()
{
    // Everything made on the lost window target or its compatible target: drawn on the new
    // target it would fail (or draw from another device).
    ReleaseRenderTargets();
    m_pFrameBitmap.Reset();
    m_frameBitmapBehind = false;
    m_pComposedFrameBitmap.Reset();
    m_pShownBitmap.Reset();
    m_pFrozenBitmap.Reset();
    m_pDrawingBitmap.Reset();
    m_pPictureBitmap.Reset();
    m_pImportBitmap.Reset();
    m_pSelectionBitmap.Reset();
    m_pToolbarBitmap.Reset();
    m_pClearBrush.Reset();
    m_pHandleBrush.Reset();
    m_pTextRenderTarget.Reset();
    // The editor itself survives with its text; only its target is taken away. EnsureTextEditor
    // hands it a new one once m_pHwndCRT exists again.
    if (m_pTextEditor) m_pTextEditor->SetRenderTarget(nullptr);
    ReleaseWhiteBalancePanelResources();
    m_frameShrunk = false;
}

// The two sizes passed in are ignored, since the pass reads the client area itself. S_OK means the
// layout was requested: if a pass is already running, the work is left to a re-run.
HRESULT DrawDevice::UpdateLayout(UINT32, UINT32)
{
    if (!m_pHwndRT) return E_FAIL;
    Resize(FALSE);
    return S_OK;
}

HRESULT DrawDevice::SetFrameSize(UINT32 width, UINT32 height)
{
    // Both sizes are stored before the request. If this surface's own pass is running and Resize
    // is refused, the re-run still picks up the new values.
    m_frameWidth = width;
    m_frameHeight = height;
    Resize(FALSE);
    return S_OK;
}

void DrawDevice::SetVideoActive(BOOL active)
{
    m_videoActive = active;
    // Switching video off closes the white balance panel and sends the notification even when the
    // panel was not open. Switching it on only stores the flag.
    if (!active) {
        m_whiteBalancePanelShown = FALSE;
        Notify(kWhiteBalancePanelClosedNotification, 0);
        Redraw();
    }
}

// Fits the source's aspect ratio into the destination and centres it. A 1920x1080 source in a
// 1000x1000 area would need a width of 1778 at full height, so the width is held at 1000, the
// height becomes 563 (MulDiv rounds to nearest) and the top is (1000 - 563) / 2 = 218.
RECT DrawDevice::ComputeLetterbox(const RECT& source, const RECT& destination)
{
    const int sw = source.right - source.left;
    const int sh = source.bottom - source.top;
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    int width = 0;
    int height = 0;
    if (MulDiv(sw, dh, sh) > dw) {
        width = dw;
        height = MulDiv(dw, sh, sw);
    } else {
        height = dh;
        width = MulDiv(dh, sw, sh);
    }
    const LONG left = destination.left + (dw - width) / 2;
    const LONG top = destination.top + (dh - height) / 2;
    return RECT{left, top, left + width, top + height};
}

// Steps a width down one rung and scales the height by the same ratio: 1920x1080 gives 1280x720,
// and 1280x720 gives 1080x607, the fraction being dropped. Widths above 1920 or up to 640 are on
// no rung and are halved, so 3840x2160 gives 1920x1080.
void DrawDevice::FallbackRung(UINT32 width, UINT32 height, UINT32* newWidth, UINT32* newHeight)
{
    UINT32 next = 0;
    if (width > 1280 && width <= 1920)
        next = 1280;
    else if (width > 1080 && width <= 1280)
        next = 1080;
    else if (width > 960 && width <= 1080)
        next = 960;
    else if (width > 720 && width <= 960)
        next = 720;
    else if (width > 640 && width <= 720)
        next = 640;
    if (next == 0) {
        *newWidth = width >> 1;
        *newHeight = height >> 1;
    } else {
        *newWidth = next;
        *newHeight = height * next / width;
    }
}

// All three parts are needed: a pass may be running, a re-run may be requested but not yet
// claimed, or its thread may be started but not yet through.
bool DrawDevice::IsLayoutIdle()
{
    PassGuard& guard = Guard();
    ScopedLock lock(guard.lock);
    return guard.counter == 0 && !guard.rerun && guard.pendingReruns == 0;
}

void DrawDevice::UpdateScales(UINT32 clientWidth, UINT32 clientHeight, float dpiX)
{
    // An empty client area (a minimised window) has no scale: keep the last one.
    if (clientWidth == 0 || clientHeight == 0) return;
    // The larger ratio is the one that matches the letterbox. A 1920x1080 working size in a
    // 1000x540 client area gives 1.92 by width and 2.0 by height, so 2.0 is used; at 144 DPI
    // m_inputScale becomes 3.0.
    const double byWidth = static_cast<double>(m_workingWidth) / clientWidth;
    const double byHeight = static_cast<double>(m_workingHeight) / clientHeight;
    const double scale = byWidth < byHeight ? byHeight : byWidth;
    m_inputScale = static_cast<float>(scale * dpiX / 96.0);
    // With no working size the ratio is zero, which would make m_scale zero too; the plain DPI
    // factor stands in for it.
    m_scale = m_workingWidth == 0 && m_workingHeight == 0 ? dpiX / 96.0f : m_inputScale;
}

HRESULT DrawDevice::FallbackWorkingSize(UINT32 clientWidth, UINT32 clientHeight)
{
    // The same members go in by value and out by address. That works because FallbackRung
    // calculates from its own copies of the inputs.
    FallbackRung(m_workingWidth, m_workingHeight, &m_workingWidth, &m_workingHeight);
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    if (m_pHwndRT) m_pHwndRT->GetDpi(&dpiX, &dpiY);
    // The scales were worked out from the larger working size, so they have to follow the step
    // down.
    UpdateScales(clientWidth, clientHeight, dpiX);
    if (!m_pHwndRT) return E_FAIL;
    return m_platform.ResizeWindowTarget(m_pHwndRT.Get(), D2D1::SizeU(clientWidth, clientHeight));
}

// Runs one layout pass, or leaves the request with the pass already running. The surface lock
// covers only the pass and is released before LeavePass. A re-run goes to a new thread, so the
// caller returns after at most one pass.
void DrawDevice::Resize(BOOL force)
{
    if (!EnterPass(force != FALSE)) return;
    {
        SurfaceLock lock(m_lock);
        LayoutPass(force != FALSE);
    }
    bool forced = false;
    if (LeavePass(&forced)) {
        // Counted before the thread exists, so the destructor cannot slip through between the
        // thread's start and its first instruction.
        ++m_pendingReruns;
        // The thread owns its request.
        RerunRequest* request = new (std::nothrow) RerunRequest{this, forced};
        HANDLE thread = request ? CreateThread(nullptr, 0, ResizeThreadProc, request, 0, nullptr) : nullptr;
        if (thread) {
            CloseHandle(thread);
        } else {
            // Without a thread nobody else would lower the two counts: the destructor would wait
            // forever and IsLayoutIdle would stay false.
            delete request;
            --m_pendingReruns;
            RerunEnded();
        }
    }
}

DWORD WINAPI DrawDevice::ResizeThreadProc(LPVOID parameter)
{
    const std::unique_ptr<RerunRequest> request(static_cast<RerunRequest*>(parameter));
    DrawDevice* surface = request ? request->surface : nullptr;
    if (surface) {
        // COM for the imaging factory of a rebuilt surface.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        surface->Resize(request->forced ? TRUE : FALSE);
        // Only a successful initialisation is balanced, and that includes S_FALSE, the answer when
        // COM was already initialised on the thread.
        if (SUCCEEDED(com)) CoUninitialize();
        // The surface may be destroyed once its count drops: nothing of it is touched after.
        RerunEnded();
        --surface->m_pendingReruns;
    }
    return 0;
}

TextFormatInfo DrawDevice::TextFormatInPixels() const
{
    // Works on a copy, so m_textFormat stays in points and repeated calls don't multiply the size
    // again. A size of 12 points at 96 DPI gives 12 * 96 / 72 = 16 pixels.
    TextFormatInfo format = m_textFormat;
    HDC dc = GetDC(m_hwnd);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(m_hwnd, dc);
    format.fontSize = format.fontSize * static_cast<float>(dpi) / 72.0f;
    return format;
}

// Runs with the pass entered and m_lock held, both by Resize. Sizes and scales are worked out on
// every pass; targets and drawing are rebuilt only when forced or when the frame or working size
// differs from the last pass.
void DrawDevice::LayoutPass(bool force)
{
    // 2. DPI.
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    if (m_pHwndRT) m_pHwndRT->GetDpi(&dpiX, &dpiY);

    // 3. Letterbox.
    UINT32 clientWidth = 0;
    UINT32 clientHeight = 0;
    RECT client = {};
    if (m_hwnd && GetClientRect(m_hwnd, &client)) {
        const RECT frame = {0, 0, static_cast<LONG>(m_frameWidth), static_cast<LONG>(m_frameHeight)};
        const RECT box = ComputeLetterbox(frame, client);
        m_destRect =
            RECT{ToDips(box.left, dpiX), ToDips(box.top, dpiY), ToDips(box.right, dpiX), ToDips(box.bottom, dpiY)};
        clientWidth = static_cast<UINT32>(client.right - client.left);
        clientHeight = static_cast<UINT32>(client.bottom - client.top);
    }

    // 4, 5. Working size and scales.
    m_workingWidth = m_baseWorkingWidth;
    m_workingHeight = m_frameWidth && m_frameHeight
                          ? static_cast<UINT32>(MulDiv(m_workingWidth, m_frameHeight, m_frameWidth))
                          : m_baseWorkingHeight;
    UpdateScales(clientWidth, clientHeight, dpiX);
    if (m_frameWidth && m_frameHeight) {
        const float byWidth = static_cast<float>(m_frameWidth) / m_workingWidth;
        const float byHeight = static_cast<float>(m_frameHeight) / m_workingHeight;
        // The smaller ratio of frame to working size is kept. A 3840x2160 frame over a 1920x1080
        // working size gives 2.0.
        m_frameScale = byHeight < byWidth ? byHeight : byWidth;
    } else {
        m_frameScale = 1.0f;
    }

    // 6. The window target takes the client size, or the working size comes down a rung.
    if (m_pHwndRT && FAILED(m_platform.ResizeWindowTarget(m_pHwndRT.Get(), D2D1::SizeU(clientWidth, clientHeight))))
        FallbackWorkingSize(clientWidth, clientHeight);

    // 7. Text.
    if (!m_pDWriteFactory && FAILED(GetDWriteFactory(m_pDWriteFactory.Out()))) return;
    // Leaving here, or just above, happens before the last sizes are updated, so the next pass
    // still finds the same change and does the skipped work.
    if (!m_pLabelFormat && FAILED(m_pDWriteFactory->CreateTextFormat(
                               L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                               DWRITE_FONT_STRETCH_NORMAL, 12.0f, L"en-us", m_pLabelFormat.Out())))
        return;

    // 8. Nothing changed: only the scales go on.
    const bool frameChanged = m_frameWidth != m_lastFrameWidth || m_frameHeight != m_lastFrameHeight;
    const bool workingChanged = m_workingWidth != m_lastWorkingWidth || m_workingHeight != m_lastWorkingHeight;
    if (force || frameChanged || workingChanged) {
        // 9.
        if (frameChanged) {
            m_pFrameBitmap.Reset();
            m_frameBitmapBehind = false;
            m_pShownBitmap.Reset();
            m_frameShrunk = false;
            m_lastFrameWidth = m_frameWidth;
            m_lastFrameHeight = m_frameHeight;
        }
        // 10. The working-size software target.
        if (workingChanged) {
            m_pFrameBitmap.Reset();
            m_frameBitmapBehind = false;
            m_frameShrunk = false;
            HRESULT hr = S_OK;
            if (m_pWICFactory) {
                hr = m_pWICFactory->CreateBitmap(m_workingWidth, m_workingHeight, GUID_WICPixelFormat32bppPBGRA,
                                                 WICBitmapCacheOnLoad, m_pWicBitmap.Out());
            }
            if (SUCCEEDED(hr) && m_pWicBitmap) {
                // The unknown format lets the target take the bitmap's own pixel format, and the
                // zero DPI values ask for the default.
                hr = m_pD2DFactory->CreateWicBitmapRenderTarget(
                    m_pWicBitmap.Get(),
                    D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                                 D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN), 0.0f,
                                                 0.0f, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT),
                    m_pWicDRT.Out());
                if (FAILED(hr))
                    WriteLog("%s:%d:CreateWicBitmapRenderTarget m_pWicDRT  Result = %x", kLogSource, __LINE__,
                             static_cast<unsigned>(hr));
                if (SUCCEEDED(hr)) {
                    m_pWicDRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                    m_pWicDRT->CreateCompatibleRenderTarget(m_pWicCRT.Out());
                }
            }
        }
        // 11. The working-size target of the window side.
        if (m_pHwndRT) {
            const HRESULT hr = m_platform.CreateCompatibleTarget(
                m_pHwndRT.Get(), D2D1::SizeF(static_cast<float>(m_workingWidth), static_cast<float>(m_workingHeight)),
                m_pHwndCRT.Out());
            if (FAILED(hr)) {
                WriteLog("%s:%d:CreateCompatibleRenderTarget m_pHwndCRT  Result = %x", kLogSource, __LINE__,
                         static_cast<unsigned>(hr));
                WriteLog("%s:%d:CreateCompatibleRenderTarget m_pHwndCRT  width = %d,height = %d", kLogSource, __LINE__,
                         static_cast<int>(m_workingWidth), static_cast<int>(m_workingHeight));
                // The smaller base is taken by a re-run; once at that base there is nothing
                // smaller to try, and a re-run would only fail again.
                if (m_baseWorkingWidth != 1280 || m_baseWorkingHeight != 720) {
                    m_baseWorkingWidth = 1280;
                    m_baseWorkingHeight = 720;
                    // This does not recurse: the pass is still entered, so EnterPass refuses the
                    // call and sets the flag. When this pass ends, LeavePass reports it and the
                    // re-run starts from the 1280x720 base.
                    Resize(FALSE);
                }
            } else {
                MadeResource(m_pHwndRT.Get(), m_pHwndCRT.Get());
                m_pHwndCRT->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
                // The brush is made from m_pHwndCRT, so it is made again each time that target is
                // replaced.
                if (SUCCEEDED(
                        m_pHwndCRT->CreateSolidColorBrush(D2D1::ColorF(D2D1::ColorF::White), m_pWhiteBrush.Out())))
                    MadeResource(m_pHwndRT.Get(), m_pWhiteBrush.Get());
            }
        }
        // 12.
        m_rescaleX = static_cast<float>(m_lastWorkingWidth) / static_cast<float>(m_workingWidth);
        m_rescaleY = static_cast<float>(m_lastWorkingHeight) / static_cast<float>(m_workingHeight);
        // Only now may the last size be overwritten, because the rescale factors above are old
        // size over new: going from 1920 to 1280 gives 1.5.
        m_lastWorkingWidth = m_workingWidth;
        m_lastWorkingHeight = m_workingHeight;
        if (!m_recordSizeHeld) {
            m_recordWidth = m_frameWidth;
            m_recordHeight = m_frameHeight;
        }

        // 13. The drawing follows the new size.
        m_drawingLayer.Resize(m_pHwndRT.Get(), static_cast<float>(m_workingWidth), static_cast<float>(m_workingHeight),
                              m_pWicDRT.Get(), m_scale, m_rescaleX, m_rescaleY, force);
        LayerChanged();
        if (m_pHwndCRT && clientWidth && clientHeight) {
            // Entries that don't offer IDrawGeometryOperation are passed over. On a forced pass an
            // entry first drops its device resources and loads its pictures on the new targets,
            // and only then are its points rescaled.
            for (const ComPtr<IImageOperation>& entry : m_history.GetRedoList()) {
                ComPtr<IDrawGeometryOperation> operation;
                if (FAILED(entry.As(operation))) continue;
                if (force) {
                    operation->DiscardDeviceResources();
                    operation->LoadPictures(m_pHwndCRT.Get(), m_pWicCRT.Get());
                }
                operation->RescalePoints(m_pHwndCRT.Get(), m_scale, m_rescaleX, m_rescaleY);
                operation->GetPoints(&m_points);
            }
            if (m_pCurrentOperation) {
                if (force) {
                    m_pCurrentOperation->DiscardDeviceResources();
                    m_pCurrentOperation->LoadPictures(m_pHwndCRT.Get(), m_pWicCRT.Get());
                }
                m_pCurrentOperation->RescalePoints(m_pHwndCRT.Get(), m_scale, m_rescaleX, m_rescaleY);
                m_pCurrentOperation->SetStrokeWidth(m_strokeWidth);
                m_pCurrentOperation->SetTextFormat(m_textFormat);
                // Comes after the redo loop, which writes to m_points as well, so the operation in
                // progress has the last word.
                m_pCurrentOperation->GetPoints(&m_points);
                m_pCurrentOperation->GetSecondPoints(&m_secondPoints);
            }
            Redraw();
        }
        LayoutTextEditor(clientWidth, clientHeight);
    }

    // 14-16.
    if (m_whiteBalancePanelShown) LayoutWhiteBalancePanel();
    // Reached even when no size changed, since the scale also depends on the window. With a
    // 1920x1080 working size, growing the client area from 960x540 to 1280x720 takes the scale
    // from 2.0 to 1.5 while the working size stays the same.
    if (m_pCurrentOperation) {
        m_pCurrentOperation->SetScale(m_scale, m_pHwndCRT.Get());
        m_pCurrentOperation->SetTextFormat(m_textFormat);
    }
    if (m_pTextEditor) {
        m_pTextEditor->SetScale(m_scale);
        // Half of the margin beside the working area, in working units. At 96 DPI, a client width
        // of 1000 at scale 2.0 spans 2000 units; less a working width of 1920 that leaves 80, so
        // the offset is 40.
        m_pTextEditor->SetOffset((clientWidth * m_scale - m_workingWidth) / 2.0f,
                                 (clientHeight * m_scale - m_workingHeight) / 2.0f);
        m_pTextEditor->SetTextFormat(TextFormatInPixels());
    }
}

// Creates the editor once but makes its render target anew on every call, because m_pHwndCRT may
// have been replaced since. A new editor is reset last, after its target and text format are set.
HRESULT DrawDevice::EnsureTextEditor()
{
    bool created = false;
    HRESULT hr = S_OK;
    if (!m_pTextEditor) {
        hr = TextEditor::Create(m_hwnd, L"Text", m_pLabelFormat.Get(), m_pDWriteFactory.Get(), m_pTextEditor.Out());
        if (SUCCEEDED(hr)) {
            created = true;
            ComPtr<DrawingEffect> black;
            if (SUCCEEDED(DrawingEffect::Create(0xFF000000, black.Out())))
                m_pTextEditor->SetTextDrawingEffect(black.Get());
        }
    }
    if (SUCCEEDED(hr) && m_pTextEditor && m_pHwndCRT) {
        hr = CreateTextRenderTarget(m_pD2DFactory.Get(), m_pDWriteFactory.Get(), m_pHwndCRT.Get(), m_hwnd,
                                    m_pTextRenderTarget.Out());
        if (SUCCEEDED(hr)) m_pTextEditor->SetRenderTarget(m_pTextRenderTarget.Get());
        m_pTextEditor->SetTextFormat(TextFormatInPixels());
    }
    if (created) m_pTextEditor->Reset();
    return hr;
}

void DrawDevice::LayoutTextEditor(UINT32, UINT32)
{
    EnsureTextEditor();
    PlaceTextEditorInBox();
}

void DrawDevice::PlaceTextEditorInBox()
{
    // Points 0 and 4 are used as opposite corners, so fewer than five points give no box.
    if (m_operationTool != DrawToolText || m_secondPoints.size() < 5 || !m_pTextEditor) return;
    // The corners in order, as the drag places them: a box drawn leftwards or upwards has its
    // first handle on the right or at the bottom.
    const D2D1_POINT_2F a = m_secondPoints[0];
    const D2D1_POINT_2F b = m_secondPoints[4];
    const float x0 = a.x < b.x ? a.x : b.x;
    const float x4 = a.x < b.x ? b.x : a.x;
    const float y0 = a.y < b.y ? a.y : b.y;
    const float y4 = a.y < b.y ? b.y : a.y;
    // The text sits 2 scaled units inside the box on every side, so the size shrinks by 4. With
    // corners at x 100 and 300 and scale 1, the editor starts at 102 and is 196 wide.
    m_pTextEditor->SetPosition(x0 + 2 * m_scale, y0 + 2 * m_scale, (x4 - x0) - 4 * m_scale, (y4 - y0) - 4 * m_scale,
                               false);
}

HRESULT DrawDevice::CommitOperation(IUnknown* operation, bool clearRedo)
{
    // The history is changed before the surface lock is taken here; the lock covers LayerChanged.
    // Undo calls this through CommitShapeInProgress with m_lock already held, so SurfaceLock has
    // to be re-entrant on one thread.
    const HRESULT hr = m_history.CommitOperation(operation, clearRedo);
    SurfaceLock lock(m_lock);
    LayerChanged();
    return hr;
}

bool DrawDevice::ShapeInProgress() const
{
    if (!m_pCurrentOperation) return false;
    DrawTool type = DrawToolNone;
    std::vector<D2D1_POINT_2F> points;
    m_pCurrentOperation->GetType(&type);
    m_pCurrentOperation->GetPoints(&points);
    // A first point equal to the last counts as a click without a drag: (10,10) to (10,10) is no
    // shape, (10,10) to (10,40) is one. Selection, pencil and eraser operations are excluded
    // whatever their points are.
    return type != DrawToolSelection && type != DrawToolPencil && type != DrawToolEraser && !points.empty() &&
           (points.front().x != points.back().x || points.front().y != points.back().y);
}

bool DrawDevice::CommitShapeInProgress()
{
    // While a button or the stylus is down the shape is still being dragged, so it is left alone
    // and false is returned with nothing changed.
    if (m_mouseDown || m_stylusDown || !ShapeInProgress()) return false;
    if (m_operationTool == DrawToolText && m_pTextEditor) {
        // The text is copied into the operation before the editor is reset; the other way round it
        // would be lost.
        std::wstring text;
        m_pTextEditor->GetText(&text);
        m_pCurrentOperation->SetText(text.c_str());
        m_pTextEditor->Reset();
        LetGoTextCaret();
    }
    m_pCurrentOperation->SetSelected(FALSE);
    CommitOperation(m_pCurrentOperation.Get(), true);
    m_pCurrentOperation.Reset();
    m_operationState = 0;
    Notify(kCutAvailableNotification, 0);
    Notify(kCreateAvailableNotification, 0);
    return true;
}

HRESULT DrawDevice::Undo()
{
    {
        // A shape just drawn is still in progress: undo takes that one away, so it goes into
        // the drawing first and then into the redo list.
        SurfaceLock lock(m_lock);
        CommitShapeInProgress();
    }
    // The block above has released the lock by now. The history step runs without this method's
    // lock, which is taken again for LayerChanged.
    const HRESULT hr = m_history.Undo();
    SurfaceLock lock(m_lock);
    LayerChanged();
    return hr;
}

HRESULT DrawDevice::Redo()
{
    const HRESULT hr = m_history.Redo();
    SurfaceLock lock(m_lock);
    LayerChanged();
    return hr;
}

// Returns the surface to no tool. An unfinished shape is dropped, not committed as Undo would do.
// A null page colour keeps the current one.
void DrawDevice::ResetTool(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures)
{
    SurfaceLock lock(m_lock);
    m_active = active;
    if (dropPictures) {
        m_pFrameBitmap.Reset();
        m_frameBitmapBehind = false;
        m_pShownBitmap.Reset();
    }
    if (pageColor) m_pageColor = *pageColor;
    // The colour is stored even without a brush; CreateDeviceResources uses the stored value when
    // it makes one.
    if (m_pPageBrush) m_pPageBrush->SetColor(m_pageColor);
    // This test has to come before m_operationTool is cleared below, otherwise the text editor
    // would keep its text and caret.
    if (m_operationTool == DrawToolText && m_pTextEditor) {
        m_pTextEditor->Reset();
        LetGoTextCaret();
    }
    m_operationTool = DrawToolNone;
    m_pCurrentOperation.Reset();
    m_operationState = 0;
    if (m_active) m_history.NotifyAvailability();
}
