// The layout pass of a drawing surface on real windows and real Direct2D: letterbox and
// scales, the fallback ladder, the smaller base after a refused compatible target, the one
// re-run of passes asked for at once, and the settings read at construction.

#include "SurfaceTestSupport.h"

#include <drawing/TextFontSetting.h>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

using namespace SurfaceTests;
using Peer = DrawDeviceTestPeer;

namespace
{
// One row of the layout table. The frame and client sizes go in; the working size, the letterbox
// in client pixels and the two scales are what the pass must give.
struct LayoutCase
{
    const char* name;
    UINT32 frameWidth, frameHeight;
    int clientWidth, clientHeight;
    UINT32 workingWidth, workingHeight;
    // False where the row states no expected box; `box` is then left empty and is not compared.
    bool checkBox;
    RECT box;
    // Working pixels per client pixel of the box. For the 4:3 row 1440 / 540 equals 1920 / 720, so
    // one value serves both axes.
    float scale;
    // Frame width over working width, such as 1280 / 1920; a frame of 0 x 0 gives 1.
    float frameScale;
};

// The working width is 1920 in each row and the height follows the frame's shape: 4:3 gives 1920 x
// 3 / 4 = 1440. In a 960 x 540 window that picture is 540 x 4 / 3 = 720 wide, so its box starts at
// (960 - 720) / 2 = 120. In the tall window the height is 562.5, centred from 118.75 to 681.25,
// and the edges lose their fractions: 118 and 681.
const LayoutCase kLayoutCases[] = {
    {"16:9 in 16:9", 1920, 1080, 960, 540, 1920, 1080, true, {0, 0, 960, 540}, 2.0f, 1.0f},
    {"4:3 in 16:9 has pillar boxes",
     1280,
     960,
     960,
     540,
     1920,
     1440,
     true,
     {120, 0, 840, 540},
     1440.0f / 540.0f,
     1280.0f / 1920.0f},
    {"small 4:3 in a wide window", 640, 480, 1280, 720, 1920, 1440, true, {160, 0, 1120, 720}, 2.0f, 1.0f / 3.0f},
    {"16:9 in a tall window has bars", 1920, 1080, 1000, 800, 1920, 1080, true, {0, 118, 1000, 681}, 1.92f, 1.0f},
    {"0x0 frame keeps the base height", 0, 0, 800, 600, 1920, 1080, false, {}, 2.4f, 1.0f},
};

class DrawDeviceLayoutTest : public testing::TestWithParam<LayoutCase>
{
protected:
    // A fixture member outlives the locals of the test body, so COM stays initialised until the
    // surface has been destroyed.
    ComScope com;
};
} // namespace

TEST_P(DrawDeviceLayoutTest, LetterboxAndScales)
{
    const LayoutCase& c = GetParam();
    // The order of these locals matters: they are destroyed in reverse, so the surface goes while
    // its platform and window still exist.
    TestWindow window(c.clientWidth, c.clientHeight);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    // The results are read straight after this call, without waiting: the layout pass has run by
    // the time it returns.
    ASSERT_EQ(S_OK, surface.SetFrameSize(c.frameWidth, c.frameHeight));

    EXPECT_EQ(c.workingWidth, surface.GetWorkingWidth());
    EXPECT_EQ(c.workingHeight, surface.GetWorkingHeight());
    if (c.checkBox) {
        const RECT box = Peer::DestRect(surface);
        EXPECT_EQ(c.box.left, box.left);
        EXPECT_EQ(c.box.top, box.top);
        EXPECT_EQ(c.box.right, box.right);
        EXPECT_EQ(c.box.bottom, box.bottom);
    }
    EXPECT_NEAR(c.scale, Peer::Scale(surface), 1e-4f);
    EXPECT_NEAR(c.scale, Peer::InputScale(surface), 1e-4f);
    EXPECT_NEAR(c.frameScale, Peer::FrameScale(surface), 1e-4f);
    ASSERT_NE(nullptr, Peer::DrawingTarget(surface));
    const D2D1_SIZE_F size = Peer::DrawingTarget(surface)->GetSize();
    EXPECT_EQ(static_cast<float>(c.workingWidth), size.width);
    EXPECT_EQ(static_cast<float>(c.workingHeight), size.height);
    EXPECT_NE(nullptr, Peer::Editor(surface)) << "the first pass makes the text editor";
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawDeviceLayoutTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             // GoogleTest does not accept spaces or colons in a test name, so
                             // "16:9 in 16:9" becomes "16_9_in_16_9". The names must still differ
                             // after the replacement.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(DrawDeviceLetterbox, FitsAndCentresInsideTheDestination)
{
    // The source fits the width of 100 at scale 1 and is 50 high. The destination is 200 high and
    // begins at 20, so the top is 20 + (200 - 50) / 2 = 95; the offset of the destination must be
    // kept.
    const RECT wide = DrawDevice::ComputeLetterbox(RECT{0, 0, 100, 50}, RECT{10, 20, 110, 220});
    EXPECT_EQ((RECT{10, 95, 110, 145}).top, wide.top);
    EXPECT_EQ(10, wide.left);
    EXPECT_EQ(110, wide.right);
    EXPECT_EQ(145, wide.bottom);
    // Here the height limits the scale, and the spare width is split: (300 - 50) / 2 = 125.
    const RECT tall = DrawDevice::ComputeLetterbox(RECT{0, 0, 50, 100}, RECT{0, 0, 300, 100});
    EXPECT_EQ(125, tall.left);
    EXPECT_EQ(0, tall.top);
    EXPECT_EQ(175, tall.right);
    EXPECT_EQ(100, tall.bottom);
}

TEST(DrawDeviceFallback, LadderRungs)
{
    struct Rung
    {
        UINT32 width, height, newWidth, newHeight;
    };
    // A width on or between the steps drops to the next lower step, and the height follows in
    // proportion with its fraction cut: 720 x 1080 / 1280 = 607.5 gives 607. Each rung starts from
    // the rounded height before it, so 607 x 960 / 1080 gives 539, not 540. Widths above 1920, and
    // 640 itself, are halved instead: 1921 x 1081 gives 960 x 540.
    const Rung rungs[] = {
        {1920, 1080, 1280, 720}, {1920, 1440, 1280, 960}, {1280, 720, 1080, 607},   {1081, 608, 1080, 607},
        {1080, 607, 960, 539},   {960, 540, 720, 405},    {720, 405, 640, 360},     {641, 361, 640, 360},
        {640, 360, 320, 180},    {1921, 1081, 960, 540},  {3840, 2160, 1920, 1080},
    };
    for (const Rung& rung : rungs) {
        UINT32 width = 0;
        UINT32 height = 0;
        DrawDevice::FallbackRung(rung.width, rung.height, &width, &height);
        EXPECT_EQ(rung.newWidth, width) << rung.width;
        EXPECT_EQ(rung.newHeight, height) << rung.width;
    }
}

TEST(DrawDeviceFallback, RefusedWindowSizeLowersTheWorkingSizeWithBothScales)
{
    ComScope com;
    TestWindow window(960, 540);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    // Set after the device resources exist, so that the one refusal meets the pass that
    // SetFrameSize runs.
    platform.failResizes = 1;
    surface.SetFrameSize(1920, 1080);

    EXPECT_EQ(1280u, surface.GetWorkingWidth());
    EXPECT_EQ(720u, surface.GetWorkingHeight());
    EXPECT_NEAR(1280.0f / 960.0f, Peer::Scale(surface), 1e-4f);
    EXPECT_NEAR(1280.0f / 960.0f, Peer::InputScale(surface), 1e-4f) << "the pointer maps with the same scale";
    ASSERT_NE(nullptr, Peer::DrawingTarget(surface));
    EXPECT_EQ(1280.0f, Peer::DrawingTarget(surface)->GetSize().width);
    // A refused window size lowers the working size alone. The base stays, unlike after a refused
    // compatible target, which lowers the base as well.
    EXPECT_EQ(1920u, Peer::BaseWidth(surface)) << "the next pass starts from the base again";
    ASSERT_TRUE(WaitForLayoutIdle());
}

TEST(DrawDeviceFallback, RefusedCompatibleTargetRerunsOnceAtTheSmallerBase)
{
    ComScope com;
    TestWindow window(960, 540);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    platform.failCompatible = 1;
    surface.SetFrameSize(1920, 1080);
    ASSERT_TRUE(WaitForLayoutIdle()) << "the re-run ends";

    EXPECT_EQ(1280u, Peer::BaseWidth(surface));
    EXPECT_EQ(720u, Peer::BaseHeight(surface));
    EXPECT_EQ(1280u, surface.GetWorkingWidth());
    EXPECT_EQ(720u, surface.GetWorkingHeight());
    ASSERT_NE(nullptr, Peer::DrawingTarget(surface));
    EXPECT_EQ(1280.0f, Peer::DrawingTarget(surface)->GetSize().width);
    // The refused try at 1920 x 1080 and the successful one at 1280 x 720. The count runs from the
    // construction of the platform, so a further re-run would show here.
    EXPECT_EQ(2, platform.compatibleCalls.load());
}

TEST(DrawDeviceFallback, CompatibleTargetRefusedAtTheSmallerBaseStopsRerunning)
{
    ComScope com;
    TestWindow window(960, 540);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    // Each try is refused, so nothing but the pass's own rule can end the re-runs: the smaller
    // base is tried once, and a refusal there asks for no other pass.
    platform.failCompatibleAlways = true;
    surface.SetFrameSize(1920, 1080);
    ASSERT_TRUE(WaitForLayoutIdle()) << "a pass that keeps failing must not re-run itself";
    EXPECT_EQ(2, platform.compatibleCalls.load()) << "one try at the base, one at 1280 x 720";
    EXPECT_EQ(nullptr, Peer::DrawingTarget(surface));
}

TEST(DrawDevicePassGuard, TwoSurfacesAskingAtOnceGiveOneRerunOnTheFirst)
{
    ComScope com;
    TestWindow window(640, 360);
    StandInPlatform first;
    StandInPlatform second;
    DrawDevice surfaceA(first);
    DrawDevice surfaceB(second);
    ASSERT_EQ(S_OK, surfaceA.CreateDeviceResources(window.Handle()));
    ASSERT_EQ(S_OK, surfaceB.CreateDeviceResources(window.Handle()));
    surfaceA.SetFrameSize(1920, 1080);
    surfaceB.SetFrameSize(1920, 1080);
    // The passes of the set-up above are not to be counted; from here on the counters show just
    // the passes of the contest.
    first.resizes = 0;
    second.resizes = 0;

    first.holdResize = true;
    std::thread running([&] { surfaceA.Resize(TRUE); });
    // A's pass must be inside its resize before B asks; otherwise B could find no pass running and
    // run its own.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(first.resizeEntered, 10000));
    // B asks twice while A's pass runs: neither call waits, neither runs a pass of its own.
    auto asked = std::async(std::launch::async, [&] {
        surfaceB.Resize(FALSE);
        surfaceB.Resize(TRUE);
    });
    // Asked on another thread with a time limit, so that a call of B that waits for A is noticed.
    // The check is not fatal: the release below must still be reached for A's pass to end.
    EXPECT_EQ(std::future_status::ready, asked.wait_for(std::chrono::seconds(10)));
    SetEvent(first.resizeRelease);
    running.join();
    ASSERT_TRUE(WaitForLayoutIdle());

    // Both requests of B came during one pass and are merged into a single re-run, which the
    // running surface A carries out.
    EXPECT_EQ(2, first.resizes.load()) << "A's pass and its one re-run";
    EXPECT_EQ(0, second.resizes.load());
}

// A forced pass rebuilds the text target, which asks the window for a paint; the engines'
// paint asks for a layout, refused while the pass still runs. That plain request re-runs as a
// plain pass, which rebuilds nothing: the re-runs end (each used to be forced, and asked for
// the paint that started the next, without end, the surface lock held all the while).
TEST(DrawDevicePassGuard, APaintAskedForByAForcedPassEndsItsReruns)
{
    ComScope com;
    TestWindow window(640, 360);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    surface.SetFrameSize(1920, 1080);
    ASSERT_TRUE(WaitForLayoutIdle());

    // A bound for the test itself: after this many passes the hook stops asking for layouts, so
    // endless re-runs would end as a failed check instead of a hang.
    constexpr int kEnough = 40;
    std::atomic<int> passes{0};
    platform.duringResize = [&] {
        // The paint the window asked for comes while this pass runs.
        if (++passes < kEnough && GetUpdateRect(window.Handle(), nullptr, FALSE)) {
            // Clears the pending area as a real paint would. A later pass then finds one only if
            // something has invalidated the window again in the meantime.
            ValidateRect(window.Handle(), nullptr);
            surface.UpdateLayout(0, 0);
        }
    };
    // Makes sure that a paint is already pending when the first pass reaches the hook.
    InvalidateRect(window.Handle(), nullptr, FALSE);
    const int built = platform.compatibleCalls.load();
    surface.Resize(TRUE);
    ASSERT_TRUE(WaitForLayoutIdle());
    // The hook refers to `passes`, which is destroyed before the surface and the platform, so it
    // must not stay set beyond the test body.
    platform.duringResize = nullptr;

    EXPECT_LT(passes.load(), kEnough) << "the re-runs went on";
    EXPECT_EQ(built + 1, platform.compatibleCalls.load()) << "only the forced pass rebuilt its targets";
}

TEST(DrawDeviceLayout, MinimisedWindowKeepsTheLastScale)
{
    ComScope com;
    TestWindow window(960, 540);
    StandInPlatform platform;
    DrawDevice surface(platform);
    ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
    surface.SetFrameSize(1920, 1080);
    ASSERT_EQ(2.0f, Peer::Scale(surface));

    ShowWindow(window.Handle(), SW_MINIMIZE);
    RECT client = {};
    GetClientRect(window.Handle(), &client);
    // Without this the checks below would prove nothing: the case is a client width of 0, by which
    // a scale of 1920 / width could not be computed. The pass must succeed and keep the 2.0 it
    // had.
    ASSERT_EQ(0, client.right - client.left) << "a minimised window has no client area";
    EXPECT_EQ(S_OK, surface.UpdateLayout(0, 0));
    EXPECT_TRUE(std::isfinite(Peer::Scale(surface)));
    EXPECT_EQ(2.0f, Peer::Scale(surface));
    EXPECT_EQ(2.0f, Peer::InputScale(surface));
}

TEST(DrawDeviceLayout, UpdateLayoutWithoutAWindowTargetFails)
{
    // CreateDeviceResources is not called, so there is no window target to lay out.
    DrawDevice surface;
    EXPECT_EQ(E_FAIL, surface.UpdateLayout(0, 0));
}

TEST(DrawDeviceSettings, TextFontSetting)
{
    struct FontCase
    {
        const wchar_t* value;
        const wchar_t* family;
        float size;
    };
    // The size is what follows the last comma, so the commas inside "Times, New, Roman" stay in
    // the family. A size that is absent, empty or 0 gives the default.
    const FontCase cases[] = {
        {L"Calibri,36", L"Calibri", 36.0f},
        {L"Times, New, Roman,20", L"Times, New, Roman", 20.0f},
        {L"Carlito", L"Carlito", kDefaultTextFontSize},
        {L"Carlito,", L"Carlito", kDefaultTextFontSize},
        {L"Carlito,0", L"Carlito", kDefaultTextFontSize},
    };
    for (const FontCase& c : cases) {
        std::wstring family;
        float size = 0.0f;
        ParseTextFontSetting(c.value, &family, &size);
        EXPECT_EQ(std::wstring(c.family), family);
        EXPECT_EQ(c.size, size);
    }
}

TEST(DrawDeviceSettings, FormatConversion)
{
    DrawDevice surface;
    // Media subtypes share the same tail and differ in their first field alone, so a lookup has to
    // compare that field to tell them apart.
    const GUID mjpg = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    const GUID rgb565 = {0x00000017, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    const GUID h264 = {0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // One surface without a window takes all the formats in turn: choosing a converter needs no
    // device, and an earlier acceptance must not make a later unsupported format pass.
    for (const GUID& accepted : FormatConversionTable) EXPECT_EQ(S_OK, surface.SelectConverter(accepted));
    EXPECT_EQ(S_OK, surface.SelectConverter(mjpg));
    EXPECT_EQ(static_cast<HRESULT>(0xC00D36B4), surface.SelectConverter(rgb565));
    EXPECT_EQ(static_cast<HRESULT>(0xC00D36B4), surface.SelectConverter(h264));
}
