/*
 * Stands in for the window side of a drawing surface, so tests can read the picture back and cause
 * failures on demand. Targets are drawn into a WIC bitmap, and each new one raises a generation
 * number. ResourceMade stores that number with a resource and CheckResource compares it later,
 * which is how use after a lost target is noticed. The lock guards the bitmap, target pointer,
 * generation and map, while the knobs and counters are atomics. The fixture waits for layout
 * passes to end before it drains notifications and again before its members are destroyed.
 */
#include "SurfaceTestSupport.h"

#include <shell/GraphicsFactories.h>

namespace SurfaceTests
{
StandInPlatform::StandInPlatform()
{
    // This event resets itself, so one wait uses up one signal; the release event below is manual
    // and stays set until it is reset.
    resizeEntered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    resizeRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

StandInPlatform::~StandInPlatform()
{
    CloseHandle(resizeEntered);
    CloseHandle(resizeRelease);
}

HRESULT StandInPlatform::CreateWindowTarget(ID2D1Factory* factory, HWND,
                                            const D2D1_RENDER_TARGET_PROPERTIES& properties, D2D1_SIZE_U pixelSize,
                                            ID2D1RenderTarget** target)
{
    ComPtr<IWICImagingFactory> wic;
    HRESULT hr = GetWicFactory(wic.Out());
    ComPtr<IWICBitmap> bitmap;
    // An empty window still gets a bitmap of at least one pixel per side: 0 x 540 becomes 1 x 540.
    if (SUCCEEDED(hr))
        hr = wic->CreateBitmap(pixelSize.width ? pixelSize.width : 1, pixelSize.height ? pixelSize.height : 1,
                               GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, bitmap.Out());
    D2D1_RENDER_TARGET_PROPERTIES wicProperties = properties;
    wicProperties.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
    if (SUCCEEDED(hr)) hr = factory->CreateWicBitmapRenderTarget(bitmap.Get(), wicProperties, target);
    // Only a successful creation replaces the current window. A resource recorded under generation
    // 1 is refused by CheckResource once this makes it 2.
    if (SUCCEEDED(hr)) {
        ScopedLock lock(m_lock);
        m_windowBitmap = bitmap;
        m_window = *target;
        ++m_generation;
        ++windowTargets;
    }
    return hr;
}

HRESULT StandInPlatform::ResizeWindowTarget(ID2D1RenderTarget*, D2D1_SIZE_U)
{
    ++resizes;
    if (duringResize) duringResize();
    // The flag is cleared before the signal, so one setting holds one resize. The wait ends after
    // 20 seconds even if nobody sets the release event.
    if (holdResize.load()) {
        holdResize = false;
        SetEvent(resizeEntered);
        WaitForSingleObject(resizeRelease, 20000);
    }
    if (failResizes.load() > 0) {
        --failResizes;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT StandInPlatform::CreateCompatibleTarget(ID2D1RenderTarget* target, D2D1_SIZE_F size,
                                                ID2D1BitmapRenderTarget** compatible)
{
    // Counted before the refusals, so refused calls are included.
    ++compatibleCalls;
    if (failCompatibleAlways.load()) return E_INVALIDARG;
    if (failCompatible.load() > 0) {
        --failCompatible;
        return E_INVALIDARG;
    }
    return target->CreateCompatibleRenderTarget(size, compatible);
}

HRESULT StandInPlatform::CreateBitmap(ID2D1RenderTarget* target, D2D1_SIZE_U size, const void* pixels, UINT32 pitch,
                                      const D2D1_BITMAP_PROPERTIES& properties, ID2D1Bitmap** bitmap)
{
    const UINT32 limit = largestBitmapWidth.load();
    // The limit itself is still allowed: with 2048, a width of 2048 passes and 2049 is refused.
    if (limit && size.width > limit) {
        ++shrinkableRefusals;
        return E_OUTOFMEMORY;
    }
    return target->CreateBitmap(size, pixels, pitch, properties, bitmap);
}

HRESULT StandInPlatform::EndDraw(ID2D1RenderTarget* target)
{
    // The real EndDraw runs even when a failure is due, which closes the BeginDraw; only the
    // result is replaced.
    HRESULT hr = target->EndDraw();
    ScopedLock lock(m_lock);
    if (target == m_window) {
        if (presentFailures.load() != 0) {
            // With 2, the next two presents fail and the count reaches 0; a negative count is left
            // alone and fails each present.
            if (presentFailures.load() > 0) --presentFailures;
            hr = presentFailure.load();
            // A lost device: whatever was made on this target belongs to it alone.
            if (hr == kRecreateTarget) m_window = nullptr;
        }
    } else if (overlayFailure.load() != S_OK) {
        hr = overlayFailure.load();
        overlayFailure = S_OK;
        if (hr == kRecreateTarget) m_window = nullptr;
    }
    return hr;
}

void StandInPlatform::ResourceMade(ID2D1RenderTarget*, ID2D1Resource* resource)
{
    ScopedLock lock(m_lock);
    // Assignment overwrites an old entry, which matters when a new resource gets the address of a
    // released one.
    m_resources[resource] = m_generation;
}

HRESULT StandInPlatform::CheckResource(ID2D1RenderTarget*, ID2D1Resource* resource)
{
    ScopedLock lock(m_lock);
    const auto found = m_resources.find(resource);
    // Wine draws a resource of a lost target without complaint; a real device would not.
    if (found != m_resources.end() && found->second != m_generation) return kWrongResourceDomain;
    return S_OK;
}

UINT32 StandInPlatform::WindowPixel(UINT x, UINT y)
{
    ScopedLock lock(m_lock);
    UINT32 pixel = 0;
    const WICRect rect = {static_cast<INT>(x), static_cast<INT>(y), 1, 1};
    // If the copy fails, for instance outside the bitmap, the result stays 0.
    if (m_windowBitmap) m_windowBitmap->CopyPixels(&rect, 4, 4, reinterpret_cast<BYTE*>(&pixel));
    return pixel;
}

TestWindow::TestWindow(int width, int height)
{
    m_window = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"surface", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow()
{
    DestroyWindow(m_window);
}

bool WaitForLayoutIdle(DWORD watchdogMs)
{
    const DWORD start = GetTickCount();
    while (!DrawDevice::IsLayoutIdle()) {
        // The unsigned difference stays right when the tick count wraps past zero.
        if (GetTickCount() - start > watchdogMs) return false;
        Sleep(5);
    }
    return true;
}

std::vector<UINT32> MakeFrame(UINT width, UINT height, UINT32 fill)
{
    return std::vector<UINT32>(static_cast<size_t>(width) * height, fill);
}

std::vector<Notification> TakeNotifications(HWND window)
{
    std::vector<Notification> taken;
    MSG message = {};
    while (PeekMessageW(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        if (LOWORD(message.wParam) == kEngineNotificationCommand) {
            // Other commands are removed from the queue too, but not returned.
            Notification received{HIWORD(message.wParam), message.lParam, {}};
            // The surface's notifications that carry a posted copy.
            if (received.code == kShowTipNotification || received.code == kShowHoverToolTipNotification ||
                received.code == kHideHoverToolTipNotification) {
                if (const std::unique_ptr<TipInfo> tip = TakePostedTip(message.lParam)) received.tip = *tip;
            }
            taken.push_back(received);
        }
    return taken;
}

std::string Codes(const std::vector<Notification>& notifications, std::initializer_list<UINT16> codes)
{
    std::string text;
    for (const Notification& n : notifications) {
        bool wanted = false;
        for (UINT16 code : codes) wanted = wanted || code == n.code;
        if (!wanted) continue;
        if (!text.empty()) text += ' ';
        text += std::to_string(n.code) + ":" + std::to_string(static_cast<long>(n.value));
    }
    return text;
}

void WindowSurfaceFixture::SetUp()
{
    ASSERT_NE(nullptr, window.Handle());
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    surface.SetFrameSize(1920, 1080);
    const D2D1_COLOR_F page = D2D1::ColorF(0x00FF00);
    surface.ResetTool(true, &page, false);
    ASSERT_TRUE(WaitForLayoutIdle());
    // Draining comes after the wait, so notifications from the start-up passes do not reach the
    // test.
    TakeNotifications(window.Handle());
}

void WindowSurfaceFixture::TearDown()
{
    EXPECT_TRUE(WaitForLayoutIdle());
}

std::vector<Notification> WindowSurfaceFixture::Take()
{
    return TakeNotifications(window.Handle());
}
} // namespace SurfaceTests
