// The drawing surface and the text target on a real child window of a shown window, as the
// program has them, their pictures read back from the screen.

#include "MessagePump.h"
#include "ScreenGrab.h"
#include "SurfaceTestSupport.h"

#include <drawing/DrawDevice.h>
#include <drawing/TextRenderTarget.h>
#include <framework/ComPtr.h>
#include <shell/GraphicsFactories.h>
#include <shell/WindowRenderTarget.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace SurfaceTests;
using testsupport::GrabClient;
using testsupport::Near;
using testsupport::ScreenPicture;
using testsupport::ShownChild;

namespace
{
// Colours are plain 0xRRGGBB with no alpha byte, the form the text target's Clear and the screen
// comparisons take. HalvesFrame adds the opaque alpha for the frame's pixels.
constexpr UINT32 kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
// 64 x 36 has the same 16:9 shape as the 480 x 270 and 640 x 360 child windows, so the scaled
// frame can fill them with no bars beside it.
constexpr UINT kFrameWidth = 64, kFrameHeight = 36;

// The real platform, losing the device at the window target's next presents when asked.
class LosingPlatform final : public SurfacePlatform
{
public:
    HRESULT CreateWindowTarget(ID2D1Factory* factory, HWND window, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                               D2D1_SIZE_U pixelSize, ID2D1RenderTarget** target) override
    {
        const HRESULT hr = SurfacePlatform::CreateWindowTarget(factory, window, properties, pixelSize, target);
        // A target counts only once it is really made. A failed creation leaves the earlier
        // pointer in place.
        if (SUCCEEDED(hr)) {
            ++windowTargets;
            m_windowTarget = *target;
        }
        return hr;
    }
    HRESULT EndDraw(ID2D1RenderTarget* target) override
    {
        // The real EndDraw runs first, so the target's BeginDraw is matched even when a loss is
        // then reported in place of its result.
        const HRESULT hr = SurfacePlatform::EndDraw(target);
        // The target is compared by address and never dereferenced. Other targets end their
        // drawing with their real result, and each loss asked for is used up by one present.
        if (target == m_windowTarget && losses > 0) {
            --losses;
            return kRecreateTarget;
        }
        return hr;
    }

    // Atomic, so the test can set and read the counters without a lock, whichever thread the
    // surface calls the platform on.
    std::atomic<int> windowTargets{0};
    std::atomic<int> losses{0};

private:
    ID2D1RenderTarget* m_windowTarget = nullptr; // the newest (no reference)
};

// A frame whose left half is `left` and right half `right`.
std::vector<UINT32> HalvesFrame(UINT32 left, UINT32 right)
{
    std::vector<UINT32> frame(kFrameWidth * kFrameHeight);
    // Columns 0 to 31 take `left` and 32 to 63 take `right`. The top byte 0xFF makes each pixel
    // opaque.
    for (UINT y = 0; y < kFrameHeight; ++y)
        for (UINT x = 0; x < kFrameWidth; ++x)
            frame[y * kFrameWidth + x] = 0xFF000000u | (x < kFrameWidth / 2 ? left : right);
    return frame;
}

// The window's picture once the point shows `colour`, or the last one grabbed.
ScreenPicture ScreenShowing(HWND window, int x, int y, UINT32 colour)
{
    ScreenPicture picture;
    // Grabbing is repeated while messages are pumped, because the picture may reach the screen
    // only after the draw call has returned. On a timeout the last picture is still returned, so
    // the caller's own check reports the colour that was found.
    testsupport::PumpUntil(
        [&] {
            picture = GrabClient(window);
            // The size is tested before At, so a picture smaller than expected counts as not ready
            // and is not read outside its bounds.
            return x < picture.width && y < picture.height && Near(picture.At(x, y), colour, 12);
        },
        5000);
    return picture;
}

class SurfaceOnScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so the tests do not run against another way of
        // presenting.
        ASSERT_EQ(WindowTargetRoad::GdiPresent, CurrentWindowTargetRoad()) << "the road this Wine needs";
        ASSERT_EQ(S_OK, surface.CreateDeviceResources(shown.child));
        surface.SetFrameSize(kFrameWidth, kFrameHeight);
        // The page is green, which the frames of the resize test do not contain, so a bare page
        // cannot pass there for a drawn frame.
        const D2D1_COLOR_F page = D2D1::ColorF(0x00FF00);
        surface.ResetTool(true, &page, false);
        ASSERT_TRUE(WaitForLayoutIdle());
    }
    // Waits for layout work to end before the fixture's members are destroyed.
    void TearDown() override { EXPECT_TRUE(WaitForLayoutIdle()); }

    HRESULT Send(const std::vector<UINT32>& frame)
    {
        // The stride is 64 * 4 = 256 bytes, and the whole frame 256 * 36 = 9216 bytes.
        return surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), kFrameWidth * 4,
                                 static_cast<UINT32>(frame.size() * 4), 0);
    }

    // Members are built in this order and destroyed in reverse: COM outlives the rest, and the
    // platform exists before the surface that is built on it and until after that surface is gone.
    ComScope com;
    ShownChild shown{480, 270, RGB(128, 128, 128)};
    LosingPlatform platform;
    DrawDevice surface{platform};
};
} // namespace

TEST_F(SurfaceOnScreen, AFrameShowsOnTheScreenAndFillsTheWindowAgainAfterAResize)
{
    ASSERT_EQ(S_OK, Send(HalvesFrame(kRed, kBlue)));
    // x = 120 and x = 360 are the middles of the left and right halves of the 480 wide child.
    ScreenPicture picture = ScreenShowing(shown.child, 120, 200, kRed);
    EXPECT_PRED3(Near, picture.At(120, 200), kRed, 12);
    EXPECT_PRED3(Near, picture.At(360, 200), kBlue, 12);

    // The window grows to 640 x 360: the picture follows at the new size.
    SetWindowPos(shown.parent, nullptr, 0, 0, 680, 400, SWP_NOMOVE | SWP_NOZORDER);
    // The parent was enlarged first, with room to spare, so that it does not clip the child.
    SetWindowPos(shown.child, nullptr, 0, 0, 640, 360, SWP_NOMOVE | SWP_NOZORDER);
    surface.Resize(TRUE);
    ASSERT_TRUE(WaitForLayoutIdle());
    // The halves are swapped and the awaited point (600, 300) lies outside the old 480 x 270 area,
    // so the picture from before the resize cannot end the wait.
    ASSERT_EQ(S_OK, Send(HalvesFrame(kBlue, kRed)));
    picture = ScreenShowing(shown.child, 600, 300, kRed);
    EXPECT_PRED3(Near, picture.At(40, 300), kBlue, 12);
    EXPECT_PRED3(Near, picture.At(600, 300), kRed, 12);
}

TEST_F(SurfaceOnScreen, ALostDeviceIsRebuiltAndTheNextFrameShowsOnTheScreen)
{
    ASSERT_EQ(S_OK, Send(HalvesFrame(kRed, kRed)));
    // Set only after the first frame has been shown, so that the loss falls on the present of the
    // next one.
    platform.losses = 1;
    EXPECT_EQ(kRecreateTarget, Send(HalvesFrame(kBlue, kBlue)));
    ASSERT_TRUE(WaitForLayoutIdle());
    EXPECT_EQ(2, platform.windowTargets.load()) << "the window target was made again";
    // Green is in neither the first frame nor the lost one, so a leftover of those cannot satisfy
    // the wait. Blue on the right tells this frame from the bare green page.
    ASSERT_EQ(S_OK, Send(HalvesFrame(kGreen, kBlue)));
    const ScreenPicture picture = ScreenShowing(shown.child, 120, 200, kGreen);
    EXPECT_PRED3(Near, picture.At(120, 200), kGreen, 12);
    EXPECT_PRED3(Near, picture.At(360, 200), kBlue, 12);
}

TEST(TextTargetOnScreen, WhatTheTextTargetDrawsOnAWindowTargetShowsOnTheScreen)
{
    // Declared first and so destroyed last: the COM pointers below release their objects while COM
    // is still up.
    ComScope com;
    ShownChild shown(200, 100, RGB(128, 128, 128));
    ComPtr<ID2D1Factory> d2d;
    ComPtr<IDWriteFactory> dwrite;
    ASSERT_HRESULT_SUCCEEDED(GetD2DFactory(d2d.Out()));
    ASSERT_HRESULT_SUCCEEDED(GetDWriteFactory(dwrite.Out()));
    ComPtr<ID2D1HwndRenderTarget> window;
    ASSERT_HRESULT_SUCCEEDED(CreateWindowRenderTarget(d2d.Get(), D2D1::RenderTargetProperties(),
                                                      D2D1::HwndRenderTargetProperties(shown.child,
                                                                                       D2D1::SizeU(200, 100)),
                                                      window.Out()));
    ComPtr<TextRenderTarget> text;
    ASSERT_HRESULT_SUCCEEDED(CreateTextRenderTarget(d2d.Get(), dwrite.Get(), window.Get(), shown.child, text.Out()));
    // Two rounds show that the target can be drawn on again after EndDraw. Both colours differ
    // from the grey window, and white also from the red before it.
    for (const UINT32 colour : {kRed, kWhite}) {
        ASSERT_HRESULT_SUCCEEDED(text->BeginDraw());
        text->Clear(colour);
        ASSERT_HRESULT_SUCCEEDED(text->EndDraw());
        // The wait watches a point near the bottom right corner, and the check then adds the
        // opposite one, so a clear that covers only part of the window fails.
        const ScreenPicture picture = ScreenShowing(shown.child, 190, 90, colour);
        EXPECT_PRED3(Near, picture.At(5, 5), colour, 12);
        EXPECT_PRED3(Near, picture.At(190, 90), colour, 12);
    }
}
