// Frames through a drawing surface on real Direct2D: orientation, letterbox, the pointer
// marker and the bars button as the window pass leaves them on a WIC stand-in of the window
// target; freeze; frames the surface must refuse; the composed frame of the recorder; and the
// recovery from failed presents.

#include "OperationTestSupport.h"
#include "SurfaceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace SurfaceTests;
using Peer = DrawDeviceTestPeer;

namespace
{
constexpr UINT kWidth = 320;
constexpr UINT kHeight = 180;
// Colours are 0xAARRGGBB in a UINT32, which a little-endian machine stores as the bytes B, G, R,
// A. That is why a vector of them can be cast to BYTE* and handed over as a BGRA frame, and why
// comparing whole values compares alpha too.
constexpr UINT32 kRed = 0xFFFF0000;
constexpr UINT32 kGreen = 0xFF00FF00;
constexpr UINT32 kBlue = 0xFF0000FF;
constexpr UINT32 kWhite = 0xFFFFFFFF;
constexpr UINT32 kBlack = 0xFF000000;

// First ten rows in memory red, then the first twenty columns green, the rest blue.
std::vector<UINT32> OrientationFrame(UINT width = kWidth, UINT height = kHeight)
{
    std::vector<UINT32> frame = MakeFrame(width, height, kBlue);
    // The row test comes first, so red wins in the corner both bands share: (5, 3) is red, (5, 90)
    // green and (160, 90) blue. With one band along a single side and one along a single end, each
    // flip and the half turn give a different picture.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            if (y < 10)
                frame[y * width + x] = kRed;
            else if (x < 20)
                frame[y * width + x] = kGreen;
    return frame;
}

// A fatal failure in SetUp keeps the test body from running, so the tests may take the window, the
// device resources and an idle layout for granted.
class SurfaceFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, window.Handle());
        ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
        surface.SetFrameSize(kWidth, kHeight);
        // This is kGreen at full alpha. The letterbox test counts on it to tell the page from the
        // black border before a frame has arrived.
        const D2D1_COLOR_F page = D2D1::ColorF(0x00FF00);
        surface.ResetTool(true, &page, false);
        // Settled before the body starts, so that a test reading the platform's counters of
        // targets and resizes has a firm base to compare with.
        ASSERT_TRUE(WaitForLayoutIdle());
    }
    // TearDown runs before the members are destroyed, so the layout is idle when the surface, the
    // platform it refers to and the window go.
    void TearDown() override { EXPECT_TRUE(WaitForLayoutIdle()); }

    // The length comes from the vector and not from the stride, and the default stride fits only
    // frames kWidth pixels wide; tests with other widths call DrawFrame themselves. For a negative
    // stride the pointer still names the lowest address of the buffer, not the row that is shown
    // first.
    HRESULT Send(const std::vector<UINT32>& frame, LONG stride = kWidth * 4)
    {
        return surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), stride,
                                 static_cast<UINT32>(frame.size() * 4), 0);
    }
    UINT32 Pixel(UINT x, UINT y) { return platform.WindowPixel(x, y); }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse. COM is therefore up before anything else and goes last, and the platform outlives
    // the surface that is constructed on it.
    ComScope com;
    TestWindow window{kWidth, kHeight};
    StandInPlatform platform;
    DrawDevice surface{platform};
};

// The first fields are what is told to the surface, the last two what must then be seen in the
// window.
struct OrientationCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores only.
    const char* name;
    bool bottomUpStride;
    BOOL mirrorHorizontal, mirrorVertical, flipHorizontal;
    bool redOnTop, greenOnLeft;
};

// Each axis has two switches that cancel each other: the sign of the stride and mirrorVertical for
// top and bottom, mirrorHorizontal and flipHorizontal for left and right. In the fourth row the
// negative stride turns the picture over and the mirror turns it back, so red is on top again.
const OrientationCase kOrientationCases[] = {
    {"top_down", false, FALSE, FALSE, FALSE, true, true},
    {"bottom_up_declared_by_mirror", false, FALSE, TRUE, FALSE, false, true},
    {"negative_stride_reads_from_the_last_row", true, FALSE, FALSE, FALSE, false, true},
    {"negative_stride_and_mirror", true, FALSE, TRUE, FALSE, true, true},
    {"mirrored_left_right", false, TRUE, FALSE, FALSE, true, false},
    {"flip_undoes_the_mirror", false, TRUE, FALSE, TRUE, true, true},
};

// SurfaceFixture is already a testing::Test, so only the parameter interface is added; the other
// tests go on using the fixture without parameters.
class DrawDeviceOrientationTest : public SurfaceFixture, public testing::WithParamInterface<OrientationCase>
{
};
} // namespace

TEST_P(DrawDeviceOrientationTest, FirstMemoryRowLandsWhereTold)
{
    const OrientationCase& c = GetParam();
    surface.SetMirror(c.mirrorHorizontal, c.mirrorVertical);
    surface.SetFlipHorizontal(c.flipHorizontal);
    ASSERT_EQ(S_OK, Send(OrientationFrame(), c.bottomUpStride ? -static_cast<LONG>(kWidth * 4) : kWidth * 4));

    // The points lie inside the bands and clear of the other band: y = 3 is in the ten red rows
    // and y = 176 is its mirror image, x = 5 is in the twenty green columns and x = 314 its mirror
    // image. Checking both ends also catches a band that shows up twice.
    EXPECT_EQ(c.redOnTop ? kRed : kBlue, Pixel(160, 3));
    EXPECT_EQ(c.redOnTop ? kBlue : kRed, Pixel(160, kHeight - 4));
    EXPECT_EQ(c.greenOnLeft ? kGreen : kBlue, Pixel(5, 90));
    EXPECT_EQ(c.greenOnLeft ? kBlue : kGreen, Pixel(kWidth - 6, 90));
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawDeviceOrientationTest, testing::ValuesIn(kOrientationCases),
                         [](const testing::TestParamInfo<OrientationCase>& info) { return info.param.name; });

using DrawDeviceFrameTest = SurfaceFixture;

TEST_F(DrawDeviceFrameTest, InactiveSurfaceKeepsAndDrawsNothing)
{
    // Undoes the activation made in SetUp. A frame sent to an inactive surface is dropped with
    // S_OK, so callers do not see it as an error.
    surface.ResetTool(false, nullptr, false);
    EXPECT_EQ(S_OK, Send(OrientationFrame()));
    EXPECT_EQ(nullptr, Peer::KeptFrame(surface));
    EXPECT_EQ(nullptr, Peer::FrameBitmap(surface));
    // 0 has no alpha and so differs from kBlack, the border colour: even a pass that drew nothing
    // but the border would be noticed here.
    EXPECT_EQ(0u, Pixel(160, 90)) << "nothing presented";
}

TEST_F(DrawDeviceFrameTest, LetterboxOfAFourByThreeFrame)
{
    // 240 x 180 in 320 x 180: the box is 240 DIPs wide, 40 on each side stay the border colour.
    surface.SetFrameSize(240, 180);
    // The working width is 1920 and the height follows the frame's shape: 1920 * 180 / 240 = 1440.
    ASSERT_EQ(1440u, surface.GetWorkingHeight());
    ASSERT_EQ(S_OK, surface.Redraw());
    // The box covers x from 40 to 279. The points at 20 and 300 lie in the borders, those at 45
    // and 275 five pixels inside the box, so softened edges do not matter.
    EXPECT_EQ(kBlack, Pixel(20, 90));
    EXPECT_EQ(kBlack, Pixel(kWidth - 20, 90));
    EXPECT_EQ(kGreen, Pixel(45, 90)) << "the page colour fills the box";
    EXPECT_EQ(kGreen, Pixel(kWidth - 45, 90));

    std::vector<UINT32> frame = MakeFrame(240, 180, kBlue);
    EXPECT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), 240 * 4, 240 * 180 * 4, 0));
    EXPECT_EQ(kBlack, Pixel(20, 90));
    EXPECT_EQ(kBlue, Pixel(160, 90));
}

TEST_F(DrawDeviceFrameTest, PointerMarkersAndBarsButton)
{
    // Comes to 6, so the pointer at (100, 90) on screen is (600, 540) in working coordinates and a
    // stroke of 20 DIPs is 120 working pixels.
    const float scale = 1920.0f / kWidth; // working pixels per DIP
    Peer::SetStrokeWidth(surface, 20.0f * scale);
    std::vector<UINT32> frame = MakeFrame(kWidth, kHeight, kBlue);

    // Eraser: a white square of twice the stroke width around the pointer.
    Peer::SetPointer(surface, DrawToolEraser, D2D1::Point2F(100 * scale, 90 * scale));
    ASSERT_EQ(S_OK, Send(frame));
    // The square has sides of 2 * 20 = 40 and reaches from 80 to 120 across and from 70 to 110
    // down: (117, 107) is just inside its corner and (123, 90) just outside its right side.
    EXPECT_EQ(kWhite, Pixel(100, 90));
    EXPECT_EQ(kWhite, Pixel(117, 107));
    EXPECT_EQ(kBlue, Pixel(123, 90));

    // Pencil: a circle of the stroke width in the ink colour.
    Peer::SetLineColor(surface, D2D1::ColorF(0xFF0000));
    Peer::SetPointer(surface, DrawToolPencil, D2D1::Point2F(100 * scale, 90 * scale));
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kWhite)));
    EXPECT_EQ(kWhite, Pixel(100, 90)) << "only the outline";
    // On a white frame whatever is not white belongs to the ring; alpha is masked off. A circle of
    // radius 10 is about 63 pixels round, so more than 30 asks for a good part of it without
    // depending on how its edge is smoothed. The search reaches 15 pixels from the pointer on each
    // side.
    int inked = 0;
    for (UINT x = 85; x <= 115; ++x)
        for (UINT y = 75; y <= 105; ++y)
            if ((Pixel(x, y) & 0x00FFFFFF) != 0x00FFFFFF) ++inked;
    EXPECT_GT(inked, 30) << "a ring about 10 DIPs out";
    EXPECT_EQ(kWhite, Pixel(100, 70)) << "nothing beyond the ring";

    // The on-video bars button: the middle of its image is a white bar.
    EXPECT_EQ(kWhite, Pixel(kWidth - 85, 85));
    // Over a blue frame, white at (235, 85) can come only from the button. Once the overlay is
    // hidden the same point must be the frame's blue.
    ASSERT_EQ(S_OK, Send(frame));
    EXPECT_EQ(kWhite, Pixel(kWidth - 85, 85));
    EXPECT_NE(kBlue, Pixel(kWidth - 105, 65)) << "the button's tile";
    Peer::SetOverlayVisible(surface, false);
    ASSERT_EQ(S_OK, Send(frame));
    EXPECT_EQ(kBlue, Pixel(kWidth - 85, 85));
}

TEST_F(DrawDeviceFrameTest, SecondFreezeShowsItsOwnPicture)
{
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kRed)));
    // The frames sent from here on are accepted and replace the kept frame, but the window must
    // stay with the picture that was on show at this call.
    surface.SetFreeze(true);
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue)));
    ASSERT_EQ(S_OK, surface.Redraw());
    EXPECT_EQ(kRed, Pixel(160, 90)) << "frozen on the frame shown at the freeze, while intake goes on";
    EXPECT_EQ(kBlue, reinterpret_cast<const UINT32*>(Peer::KeptFrame(surface))[0]) << "the kept frame follows";

    surface.SetFreeze(false);
    // Green, not red again: if the second freeze brought back the picture of the first, the window
    // would be red, and if it did not hold at all, white.
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kGreen)));
    EXPECT_EQ(kGreen, Pixel(160, 90));
    surface.SetFreeze(true);
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kWhite)));
    ASSERT_EQ(S_OK, surface.Redraw());
    EXPECT_EQ(kGreen, Pixel(160, 90)) << "not the first freeze's picture";
}

TEST_F(DrawDeviceFrameTest, TheViewChangesTheScreenAtOnceWhileFrozenOrWithoutFrames)
{
    // The orientation frame: red along the top, green down the left, the rest blue.
    struct Case
    {
        const char* name;
        bool frozen;
        std::function<void()> change;
        UINT32 left, right, top, bottom; // at (5, 90), (314, 90), (160, 3), (160, 176)
    };
    // The expected colours follow from where each point is taken from. Under a half turn (314, 90)
    // shows the frame's left side, which is green, and (160, 176) its top, which is red. Zoomed by
    // 2, (160, 3) shows row 90 + (3 - 90) / 2 = 46.5, already below the red band, hence blue.
    const Case cases[] = {
        {"frozen, flipped left-right", true, [&] { surface.SetFlipHorizontal(TRUE); }, kBlue, kGreen, kRed, kBlue},
        {"frozen, flipped top-bottom", true, [&] { surface.SetFlipVertical(TRUE); }, kGreen, kBlue, kBlue, kRed},
        {"frozen, turned half round", true, [&] { surface.SetRotation(180.0f); }, kBlue, kGreen, kBlue, kRed},
        // Twice as large about the centre: (5, 90) shows the frame's (82.5, 90), blue.
        {"frozen, zoomed", true, [&] { surface.SetZoom(2.0f); }, kBlue, kBlue, kBlue, kBlue},
        {"no frame since, flipped", false, [&] { surface.SetFlipHorizontal(TRUE); }, kBlue, kGreen, kRed, kBlue},
        {"no frame since, turned", false, [&] { surface.SetRotation(180.0f); }, kBlue, kGreen, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one surface, so the view of the one before is taken back first.
        // Unfreezing has to come before the send, or the new frame would be kept but not shown;
        // the two asserts confirm the starting picture.
        surface.SetFreeze(false);
        surface.SetFlipHorizontal(FALSE);
        surface.SetFlipVertical(FALSE);
        surface.SetRotation(0.0f);
        surface.SetZoom(1.0f);
        ASSERT_EQ(S_OK, Send(OrientationFrame()));
        ASSERT_EQ(kGreen, Pixel(5, 90));
        ASSERT_EQ(kRed, Pixel(160, 3));
        if (c.frozen) {
            surface.SetFreeze(true);
            // White is expected at none of the four points, so a view change that redrew from the
            // newest frame instead of the frozen picture would show at once.
            ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kWhite))); // intake goes on unseen
        }
        // No frame and no Redraw follows: the setter itself has to bring the window up to date.
        c.change();
        EXPECT_EQ(c.left, Pixel(5, 90));
        EXPECT_EQ(c.right, Pixel(kWidth - 6, 90));
        EXPECT_EQ(c.top, Pixel(160, 3));
        EXPECT_EQ(c.bottom, Pixel(160, kHeight - 4));
    }
    surface.SetFreeze(false);
}

TEST_F(DrawDeviceFrameTest, ShortFrameIsRefusedAndNothingPastItIsRead)
{
    const std::vector<UINT32> good = MakeFrame(kWidth, kHeight, kRed);
    ASSERT_EQ(S_OK, Send(good));

    // The short frame ends where an inaccessible page begins.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const SIZE_T page = info.dwPageSize;
    // With pages of 4096 bytes this is 65536 bytes, while a 320 x 180 frame needs 230400. The
    // block holds 51 whole rows, so copying row by row without checking the length first would run
    // into the closed page.
    const SIZE_T length = 16 * page;
    BYTE* block = static_cast<BYTE*>(VirtualAlloc(nullptr, length + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, block);
    DWORD old = 0;
    // Reading even one byte past the length now raises an access violation, so an overrun ends the
    // test instead of passing unnoticed.
    ASSERT_TRUE(VirtualProtect(block + length, page, PAGE_NOACCESS, &old));
    // Grey bytes, so that a frame taken in part would change the first kept pixel from red.
    memset(block, 0x40, length);

    EXPECT_EQ(E_INVALIDARG, surface.DrawFrame(block, kWidth * 4, static_cast<UINT32>(length), 0));
    EXPECT_EQ(E_INVALIDARG, surface.DrawFrame(block, kWidth * 4, 0, 0)) << "no length, no frame";
    EXPECT_EQ(kRed, reinterpret_cast<const UINT32*>(Peer::KeptFrame(surface))[0]) << "the kept frame is unchanged";
    EXPECT_EQ(kRed, Pixel(160, 90));
    VirtualFree(block, 0, MEM_RELEASE);

    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue))) << "frames of the full length are taken again";
    EXPECT_EQ(kBlue, Pixel(160, 90));
}

TEST_F(DrawDeviceFrameTest, LargeFrameIsShrunkWhenTheDeviceRefusesItsSize)
{
    // 3840 x 2160 on a device that holds at most 1920-wide bitmaps.
    platform.largestBitmapWidth = 1920;
    surface.SetFrameSize(3840, 2160);
    ASSERT_EQ(1920u, surface.GetWorkingWidth());
    const std::vector<UINT32> frame = OrientationFrame(3840, 2160);
    ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), 3840 * 4,
                                      static_cast<UINT32>(frame.size() * 4), 0));
    ASSERT_NE(nullptr, Peer::FrameBitmap(surface));
    // The bitmap has the largest width the device accepts, which here is also the working width,
    // so the shrink is an exact halving.
    EXPECT_EQ(1920u, Peer::FrameBitmap(surface)->GetPixelSize().width);
    EXPECT_EQ(3840u * 2160u * 4u, Peer::KeptFrameSize(surface)) << "the kept frame holds the full size";
    // Ten red rows of 2160 become five of 1080 in the bitmap. Window row 0 covers the bitmap rows
    // from 0 to 6 and its centre, at 3, is still in the red; the next row is centred at 9 and is
    // not.
    EXPECT_EQ(kRed, Pixel(160, 0));
    EXPECT_EQ(kBlue, Pixel(160, 90));
    ASSERT_EQ(S_OK, surface.DrawFrame(reinterpret_cast<const BYTE*>(frame.data()), 3840 * 4,
                                      static_cast<UINT32>(frame.size() * 4), 0));
    // Two frames, one refusal: the first attempt teaches the surface the limit, and the second
    // frame does not try the full size again.
    EXPECT_EQ(1, platform.shrinkableRefusals.load()) << "later frames go straight to the shrink";
}

namespace
{
// Rows are taken as width * 4 bytes with no padding. The bytes are copied out, so the buffer need
// not be aligned for a UINT32. Nothing checks x and y; they must lie inside the frame.
UINT32 ComposedPixel(const BYTE* buffer, UINT32 width, UINT x, UINT y)
{
    UINT32 pixel = 0;
    memcpy(&pixel, buffer + (static_cast<size_t>(y) * width + x) * 4, 4);
    return pixel;
}
} // namespace

TEST_F(DrawDeviceFrameTest, ComposedFrameFollowsOrientationAndTheCommittedDrawing)
{
    // Declares the frame bottom-up, so the red rows, first in memory, must end at the bottom of
    // the recorded picture as they do in the window.
    surface.SetMirror(FALSE, TRUE);
    ASSERT_EQ(S_OK, Send(OrientationFrame()));
    UINT32 width = 0;
    UINT32 height = 0;
    const BYTE* composed = surface.GetComposedFrame(&width, &height);
    ASSERT_NE(nullptr, composed);
    ASSERT_EQ(kWidth, width);
    ASSERT_EQ(kHeight, height);
    EXPECT_EQ(kRed, ComposedPixel(composed, width, 160, kHeight - 3));
    EXPECT_EQ(kBlue, ComposedPixel(composed, width, 160, 3));

    // A committed box appears at the record scale (320 / 1920 of its working place).
    ComPtr<IDrawGeometryOperation> box =
        OperationTests::MakeOperation(DrawToolRectangle, {D2D1::Point2F(600, 300), D2D1::Point2F(1200, 780)},
                                      Peer::DrawingTarget(surface), 6.0f, 0xFFFFFF, 0xFFFFFF);
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, surface.CommitOperation(box.Get(), true));
    composed = surface.GetComposedFrame(&width, &height);
    // Working coordinates divided by 6 put the box at x 100 to 200 and y 50 to 130. (150, 90) is
    // in its white fill, while (90, 90) lies to its left and keeps the frame's blue.
    EXPECT_EQ(kWhite, ComposedPixel(composed, width, 150, 90));
    EXPECT_EQ(kBlue, ComposedPixel(composed, width, 90, 90));

    // A second commit shows in the next composed frame, and an undo takes it away again.
    ComPtr<IDrawGeometryOperation> second =
        OperationTests::MakeOperation(DrawToolRectangle, {D2D1::Point2F(1500, 300), D2D1::Point2F(1800, 780)},
                                      Peer::DrawingTarget(surface), 6.0f, 0xFFFFFF, 0xFFFFFF);
    second->SetSelected(FALSE);
    ASSERT_EQ(S_OK, surface.CommitOperation(second.Get(), true));
    // No frame has been sent since the commit, so the call itself must notice that the drawing
    // changed. The second box covers x 250 to 300, and 275 is its middle.
    composed = surface.GetComposedFrame(&width, &height);
    EXPECT_EQ(kWhite, ComposedPixel(composed, width, 275, 90));
    // Takes back only the last commit: the place of the second box is blue again while the first
    // box stays.
    ASSERT_EQ(S_OK, surface.Undo());
    composed = surface.GetComposedFrame(&width, &height);
    EXPECT_EQ(kBlue, ComposedPixel(composed, width, 275, 90));
    EXPECT_EQ(kWhite, ComposedPixel(composed, width, 150, 90));
}

// An unzoomed, unturned view is composed on the processor; the platform's drawing of the same
// frame and drawing gives the same pixels (within one step of rounding per channel).
TEST_F(DrawDeviceFrameTest, ProcessorCompositionMatchesThePlatformsDrawing)
{
    std::vector<UINT32> frame(static_cast<size_t>(kWidth) * kHeight);
    // Neighbours differ by more than the tolerance of one step: red moves by 3 from column to
    // column and green by 5 from row to row, apart from the jumps where they wrap at 256. A
    // picture shifted by a single pixel therefore fails.
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            frame[static_cast<size_t>(y) * kWidth + x] =
                0xFF000000u | (x * 3 % 256) << 16 | (y * 5 % 256) << 8 | (x + y) % 256;
    ComPtr<IDrawGeometryOperation> box =
        OperationTests::MakeOperation(DrawToolRectangle, {D2D1::Point2F(600, 300), D2D1::Point2F(1200, 780)},
                                      Peer::DrawingTarget(surface), 6.0f, 0xFFFFFF, 0x00FF00);
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, surface.CommitOperation(box.Get(), true));
    struct Case
    {
        BOOL mirrorX, mirrorY;
        LONG stride;
        UINT32 recordWidth, recordHeight;
    };
    // A record size of 0 x 0 holds nothing, so the composed frame takes the frame's own 320 x 180.
    // The second case joins a negative stride with a left-right mirror, so both axes are reversed
    // by different means.
    const Case cases[] = {
        {FALSE, FALSE, kWidth * 4, 0, 0},
        {TRUE, FALSE, -static_cast<LONG>(kWidth * 4), 0, 0},
        {FALSE, TRUE, kWidth * 4, 0, 0},
        {TRUE, TRUE, kWidth * 4, 160, 90}, // the frame halved to a held record size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mirrorX << c.mirrorY << " stride " << c.stride << " record "
                                        << c.recordWidth);
        surface.SetMirror(c.mirrorX, c.mirrorY);
        ASSERT_EQ(S_OK, surface.SetRecordSize(c.recordWidth, c.recordHeight));
        ASSERT_EQ(S_OK, Send(frame, c.stride));
        UINT32 width = 0;
        UINT32 height = 0;
        Peer::RecordThroughPlatform(surface, false);
        const BYTE* processor = surface.GetComposedFrame(&width, &height);
        ASSERT_NE(nullptr, processor);
        // Copied before the other road is taken, so the comparison does not depend on what the
        // next GetComposedFrame does with the buffer. Both calls compose the same kept frame, as
        // nothing is sent in between.
        const std::vector<BYTE> fast(processor, processor + static_cast<size_t>(width) * height * 4);
        Peer::RecordThroughPlatform(surface, true);
        // Hides the fixture's member of the same name for the rest of the loop; here it is the
        // picture drawn by the platform.
        const BYTE* platform = surface.GetComposedFrame(&width, &height);
        ASSERT_EQ(fast.size(), static_cast<size_t>(width) * height * 4);
        size_t differing = 0;
        for (size_t i = 0; i < fast.size(); ++i)
            if (std::abs(static_cast<int>(fast[i]) - static_cast<int>(platform[i])) > 1) ++differing;
        EXPECT_EQ(0u, differing) << "of " << fast.size() << " bytes";
        ASSERT_EQ(S_OK, surface.SetRecordSize(0, 0));
    }
}

// A zoomed, turned, flipped or mirrored view is resampled on the processor; the platform's
// drawing of the same view gives the same pixels within two steps of rounding, except in a
// band along the frame's edges, where the two roads cover and clamp the border differently.
TEST_F(DrawDeviceFrameTest, ProcessorResamplingMatchesThePlatformsDrawingOfTheView)
{
    // Smooth ramps (red across, green down) with a gentle ripple in blue, so that a misplaced
    // sample shows by more than rounding.
    std::vector<UINT32> frame(static_cast<size_t>(kWidth) * kHeight);
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x) {
            // Rises by 8 a column from 0 to 248 and falls back the same way, so it fits in a byte.
            // The ramps move by at most one or two steps per pixel and would hide a small shift; a
            // sample half a column off changes the ripple by about 4, which is over the limit of
            // 2.
            const UINT ripple = (x + 2 * y) % 64;
            frame[static_cast<size_t>(y) * kWidth + x] = 0xFF000000u | (x * 255 / (kWidth - 1)) << 16 |
                                                         (y * 255 / (kHeight - 1)) << 8 |
                                                         (ripple < 32 ? ripple * 8 : (63 - ripple) * 8);
        }
    ComPtr<IDrawGeometryOperation> box =
        OperationTests::MakeOperation(DrawToolRectangle, {D2D1::Point2F(600, 300), D2D1::Point2F(1200, 780)},
                                      Peer::DrawingTarget(surface), 6.0f, 0xFFFFFF, 0x0000FF);
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, surface.CommitOperation(box.Get(), true));

    // The flips go to the flip setters, the mirrors to SetMirror. The values index turnNames, so
    // the two lists must keep the same order.
    enum Turn
    {
        None,
        FlipH,
        FlipV,
        FlipBoth,
        MirrorH,
        MirrorV
    };
    const char* const turnNames[] = {"none", "horizontal", "vertical", "both", "mirror-h", "mirror-v"};
    struct Case
    {
        float rotation, zoom;
        Turn turn;
        LONG stride;
        UINT32 recordWidth, recordHeight;
    };
    std::vector<Case> cases;
    // Five angles, three zooms and six turns make 90 combinations. The six with no rotation and no
    // zoom are left out, as their pixels need no resampling between positions, which leaves 84;
    // the three added below vary the stride and the record size.
    for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, 33.0f})
        for (float zoom : {1.0f, 1.5f, 4.0f})
            for (Turn turn : {None, FlipH, FlipV, FlipBoth, MirrorH, MirrorV})
                if (rotation != 0.0f || zoom != 1.0f) cases.push_back({rotation, zoom, turn, kWidth * 4, 0, 0});
    cases.push_back({90.0f, 1.0f, MirrorV, -static_cast<LONG>(kWidth * 4), 0, 0}); // a bottom-up frame
    cases.push_back({33.0f, 1.5f, FlipH, kWidth * 4, 160, 90});                    // the frame halved
    cases.push_back({90.0f, 1.0f, None, kWidth * 4, 240, 180});                    // and stretched

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotate=" << c.rotation << " zoom=" << c.zoom << " flip="
                                        << turnNames[c.turn] << " stride " << c.stride << " record " << c.recordWidth);
        surface.SetRotation(c.rotation);
        ASSERT_EQ(S_OK, surface.SetZoom(c.zoom));
        surface.SetFlipHorizontal(c.turn == FlipH || c.turn == FlipBoth);
        surface.SetFlipVertical(c.turn == FlipV || c.turn == FlipBoth);
        surface.SetMirror(c.turn == MirrorH, c.turn == MirrorV);
        ASSERT_EQ(S_OK, surface.SetRecordSize(c.recordWidth, c.recordHeight));
        ASSERT_EQ(S_OK, Send(frame, c.stride));
        UINT32 width = 0;
        UINT32 height = 0;
        surface.ComposeThroughPlatform(false);
        const BYTE* processor = surface.GetComposedFrame(&width, &height);
        ASSERT_NE(nullptr, processor);
        const std::vector<BYTE> fast(processor, processor + static_cast<size_t>(width) * height * 4);
        surface.ComposeThroughPlatform(true);
        const BYTE* platform = surface.GetComposedFrame(&width, &height);
        ASSERT_EQ(fast.size(), static_cast<size_t>(width) * height * 4);

        // Where each pixel centre comes from in the frame stretched over the record size, by
        // the platform's own matrices (flip, mirror, zoom, then the turn, about the centre).
        const D2D1_POINT_2F centre = D2D1::Point2F(width * 0.5f, height * 0.5f);
        // Unequal means reversed: a flip and a mirror on the same axis would cancel out.
        const bool mirrorX = (c.turn == FlipH || c.turn == FlipBoth) != (c.turn == MirrorH);
        const bool mirrorY = (c.turn == FlipV || c.turn == FlipBoth) != (c.turn == MirrorV);
        // Points are row vectors here, so the leftmost matrix acts first. The inverse then leads
        // from a composed pixel back to the frame: at zoom 4 without a turn, the centre (0.5, 0.5)
        // of the first pixel comes from 160 - 159.5 / 4 = 120.125 across and 90 - 89.5 / 4 =
        // 67.625 down.
        D2D1::Matrix3x2F back = D2D1::Matrix3x2F::Scale(mirrorX ? -1.0f : 1.0f, mirrorY ? -1.0f : 1.0f, centre) *
                                D2D1::Matrix3x2F::Scale(c.zoom, c.zoom, centre) *
                                D2D1::Matrix3x2F::Rotation(c.rotation, centre);
        ASSERT_TRUE(back.Invert());
        // The band: two frame pixels, or two record pixels where they are larger.
        const float bandX = 2.0f * std::max(1.0f, static_cast<float>(width) / kWidth);
        const float bandY = 2.0f * std::max(1.0f, static_cast<float>(height) / kHeight);
        size_t inside = 0;
        size_t differing = 0;
        int largest = 0;
        for (UINT32 y = 0; y < height; ++y)
            for (UINT32 x = 0; x < width; ++x) {
                const D2D1_POINT_2F p = back.TransformPoint(D2D1::Point2F(x + 0.5f, y + 0.5f));
                // Leaves out only points close to an edge line. Points well outside the frame are
                // still compared: after a quarter turn the pixel at (0, 90) comes from y = 249.5,
                // far below the frame's 180 rows, and both roads must show the same border there.
                const bool nearEdge = std::fabs(p.x) < bandX || std::fabs(p.x - width) < bandX ||
                                      std::fabs(p.y) < bandY || std::fabs(p.y - height) < bandY;
                if (nearEdge) continue;
                ++inside;
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                int worst = 0;
                for (int k = 0; k < 4; ++k)
                    worst =
                        std::max(worst, std::abs(static_cast<int>(fast[at + k]) - static_cast<int>(platform[at + k])));
                largest = std::max(largest, worst);
                if (worst > 2) ++differing;
            }
        EXPECT_EQ(0u, differing) << "of " << inside << " pixels off the edges; largest difference " << largest;
        // Keeps the check above from passing merely because the band had swallowed the picture.
        EXPECT_GT(inside, static_cast<size_t>(width) * height / 2) << "most of the picture is compared";
        ASSERT_EQ(S_OK, surface.SetRecordSize(0, 0));
    }
}

// With a drawing over the live picture, a frame pass blends the two on the processor and draws
// that one picture: the window shows what the platform's own blend of the overlay shows,
// through each view. A redraw between frames draws the frame itself again under the drawing
// (not the blended one under a second drawing), and a freeze keeps the picture on show.
TEST_F(DrawDeviceFrameTest, ADrawingOverLiveFramesIsBlendedOnTheProcessorAsThePlatformBlendsIt)
{
    std::vector<UINT32> frame(static_cast<size_t>(kWidth) * kHeight);
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            frame[static_cast<size_t>(y) * kWidth + x] =
                0xFF000000u | (x * 255 / (kWidth - 1)) << 16 | (y * 255 / (kHeight - 1)) << 8 | 0x40;
    // A box with a white outline and a half-transparent yellow fill: a drawing blended twice,
    // or not at all, changes the box's pixels by whole steps.
    ComPtr<IDrawGeometryOperation> box =
        OperationTests::MakeOperation(DrawToolRectangle, {D2D1::Point2F(600, 300), D2D1::Point2F(1200, 780)},
                                      Peer::DrawingTarget(surface), 12.0f, 0xFFFFFF, 0xFFFF00);
    box->SetFillColor(D2D1::ColorF(1.0f, 1.0f, 0.0f, 0.5f));
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, surface.CommitOperation(box.Get(), true));
    // A drawing just changed is blended by the platform until it has stayed for some frames.
    for (UINT32 i = 0; i < kFramesBeforeProcessorBlend; ++i) {
        // Each send is one more frame for which the drawing has stayed the same. The loop thus
        // checks the platform's road and also uses up the wait, so the views below can expect the
        // processor's road at once; a commit after this point would upset that.
        ASSERT_EQ(S_OK, Send(frame));
        EXPECT_FALSE(Peer::FrameBlendedOnProcessor(surface)) << "frame " << i;
    }

    // Takes a copy of the whole window, since the next pass draws over it. The name hides the
    // fixture's window from here on.
    const auto window = [&] {
        std::vector<UINT32> pixels(static_cast<size_t>(kWidth) * kHeight);
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x) pixels[static_cast<size_t>(y) * kWidth + x] = Pixel(x, y);
        return pixels;
    };
    // Pixels of the two pictures differing by more than rounding and the resampling of edges.
    const auto differing = [](const std::vector<UINT32>& a, const std::vector<UINT32>& b) {
        // A pixel counts once however many of its channels differ, hence the break. The shifts
        // stop at 16, so alpha is not compared.
        size_t count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)) > 12) {
                    ++count;
                    break;
                }
        return count;
    };
    struct View
    {
        float rotation, zoom;
        BOOL flip, mirror;
    };
    for (const View& v : {View{0.0f, 1.0f, FALSE, FALSE}, View{0.0f, 1.0f, TRUE, FALSE}, View{0.0f, 1.0f, FALSE, TRUE},
                          View{0.0f, 1.5f, FALSE, FALSE}, View{90.0f, 1.0f, FALSE, FALSE}}) {
        SCOPED_TRACE(testing::Message() << "rotate=" << v.rotation << " zoom=" << v.zoom << " flip=" << v.flip
                                        << " mirror=" << v.mirror);
        surface.SetRotation(v.rotation);
        ASSERT_EQ(S_OK, surface.SetZoom(v.zoom));
        surface.SetFlipHorizontal(v.flip);
        surface.SetMirror(v.mirror, FALSE);
        // The platform's picture is made first and serves as the reference for both the blended
        // pass and the redraw after it.
        surface.BlendOverlayOnPlatform(true);
        ASSERT_EQ(S_OK, Send(frame));
        ASSERT_FALSE(Peer::FrameBlendedOnProcessor(surface));
        const std::vector<UINT32> platformBlend = window();
        // The frame bitmap holds another frame when the processor's road begins.
        ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlack)));
        surface.BlendOverlayOnPlatform(false);
        ASSERT_EQ(S_OK, Send(frame));
        ASSERT_TRUE(Peer::FrameBlendedOnProcessor(surface)) << "the frame pass took the processor's road";
        const std::vector<UINT32> processorBlend = window();
        // Allows 57600 / 50 = 1152 pixels, enough for edges that are resampled differently. The
        // box alone covers 100 x 80 = 8000 pixels: its half-clear yellow takes blue from 64 to 32,
        // and a second blend would take it to 16. A missing or doubled drawing moves blue by more
        // than 12 over the whole box and goes far beyond the limit.
        EXPECT_LT(differing(platformBlend, processorBlend), platformBlend.size() / 50);

        // The frame pass has just drawn a picture with the drawing already in it, so this call
        // would show the drawing twice if it took that picture for the bare frame.
        ASSERT_EQ(S_OK, surface.Redraw());
        EXPECT_LT(differing(platformBlend, window()), platformBlend.size() / 50) << "a redraw between frames";
    }

    // Frozen after a blended pass: the picture on show stays, the drawing over it once.
    surface.SetRotation(0.0f);
    ASSERT_EQ(S_OK, surface.SetZoom(1.0f));
    surface.SetFlipHorizontal(FALSE);
    surface.SetMirror(FALSE, FALSE);
    ASSERT_EQ(S_OK, Send(frame));
    ASSERT_TRUE(Peer::FrameBlendedOnProcessor(surface));
    const std::vector<UINT32> shown = window();
    ASSERT_EQ(S_OK, surface.SetFreeze(true));
    // Black, so that intake reaching the screen during the freeze would change nearly the whole
    // window.
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlack)));
    ASSERT_EQ(S_OK, surface.Redraw());
    EXPECT_LT(differing(shown, window()), shown.size() / 50) << "the frozen picture";
    ASSERT_EQ(S_OK, surface.SetFreeze(false));
}

TEST_F(DrawDeviceFrameTest, SizeChangeBeforeAReadBackUsesTheKeptFrameOwnSize)
{
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kRed)));
    surface.SetFrameSize(640, 360); // no frame of the new size yet
    UINT32 width = 0;
    UINT32 height = 0;
    // The kept frame has 320 * 180 * 4 = 230400 bytes, a quarter of what 640 x 360 would take.
    // Reading it by the new size would run past its end, so it must be read by the size it arrived
    // with and scaled to the new one.
    const BYTE* composed = surface.GetComposedFrame(&width, &height);
    ASSERT_NE(nullptr, composed);
    EXPECT_EQ(640u, width);
    EXPECT_EQ(360u, height);
    EXPECT_EQ(kRed, ComposedPixel(composed, width, 320, 180)) << "the old frame, stretched";
    // The last pixel of the frame: the stretch has to reach the far corner.
    EXPECT_EQ(kRed, ComposedPixel(composed, width, 639, 359));
}

TEST_F(DrawDeviceFrameTest, RecordSizeIsHeldUntilTheRecorderLetsItGo)
{
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kRed)));
    // Held from here on: the new frame size set next must not change the size of the pictures a
    // running recording receives.
    ASSERT_EQ(S_OK, surface.SetRecordSize(160, 90));
    surface.SetFrameSize(640, 360);
    UINT32 width = 0;
    UINT32 height = 0;
    surface.GetComposedFrame(&width, &height);
    EXPECT_EQ(160u, width) << "a layout pass leaves a held size alone";
    EXPECT_EQ(90u, height);

    // Lets the size go. The next composed frame has the current 640 x 360 without a new frame
    // being sent.
    ASSERT_EQ(S_OK, surface.SetRecordSize(0, 0));
    const BYTE* composed = surface.GetComposedFrame(&width, &height);
    EXPECT_EQ(640u, width) << "the next recording starts from the frame size";
    EXPECT_EQ(360u, height);
    EXPECT_EQ(kRed, ComposedPixel(composed, width, 600, 300));
}

using DrawDeviceRecoveryTest = SurfaceFixture;

TEST_F(DrawDeviceRecoveryTest, LostDeviceRebuildsEveryWindowResource)
{
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kRed)));
    surface.SetFreeze(true);
    ASSERT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kRed))); // a frozen picture exists
    surface.SetFreeze(false);
    platform.presentFailure = kRecreateTarget;
    // The number of presents that fail with the code above; -1, used further down, makes them fail
    // until it is set back.
    platform.presentFailures = 1;
    // The caller gets the platform's code for this frame, and the surface recovers afterwards, so
    // the wait must come before the counter is read.
    EXPECT_EQ(kRecreateTarget, Send(MakeFrame(kWidth, kHeight, kBlue)));
    ASSERT_TRUE(WaitForLayoutIdle());
    // One target from SetUp and one from the rebuild.
    EXPECT_EQ(2, platform.windowTargets.load()) << "the window target was made again";

    // Everything drawn now must come from the new target.
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue)));
    EXPECT_EQ(kBlue, Pixel(160, 90));
    EXPECT_EQ(kWhite, Pixel(kWidth - 85, 85)) << "the bars button came back";
    EXPECT_EQ(S_OK, surface.Redraw());
    // The frozen picture made before the loss belonged to the old target. A new freeze has to make
    // it again from the new one, and the blue frame must stay while green is taken in.
    surface.SetFreeze(true);
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kGreen)));
    EXPECT_EQ(S_OK, surface.Redraw());
    EXPECT_EQ(kBlue, Pixel(160, 90));
}

TEST_F(DrawDeviceRecoveryTest, LostDeviceWhileDrawingTheOverlayRebuilds)
{
    // Here the failure arises while the overlay is drawn, during a Redraw and without a frame, yet
    // it must lead to the same single rebuild.
    platform.overlayFailure = kRecreateTarget;
    EXPECT_EQ(kRecreateTarget, surface.Redraw());
    ASSERT_TRUE(WaitForLayoutIdle());
    EXPECT_EQ(2, platform.windowTargets.load());
    EXPECT_EQ(S_OK, surface.Redraw());
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue)));
    EXPECT_EQ(kBlue, Pixel(160, 90));
}

TEST_F(DrawDeviceRecoveryTest, WrongResourceDomainOnlyLaysOutAgain)
{
    // Read after SetUp has settled, so any increase comes from the failure below.
    const int resizes = platform.resizes.load();
    platform.presentFailure = kWrongResourceDomain;
    platform.presentFailures = 1;
    EXPECT_EQ(kWrongResourceDomain, Send(MakeFrame(kWidth, kHeight, kBlue)));
    ASSERT_TRUE(WaitForLayoutIdle());
    // Still the target made in SetUp: this code calls for a new layout, not for a new device.
    EXPECT_EQ(1, platform.windowTargets.load());
    EXPECT_GT(platform.resizes.load(), resizes) << "a forced layout pass ran";
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue)));
}

TEST_F(DrawDeviceRecoveryTest, LastingFailureRebuildsOncePerRun)
{
    platform.presentFailure = E_FAIL;
    // Lasting failure: the rebuild does not cure it, so a surface that rebuilt after each failed
    // present would go on doing so.
    platform.presentFailures = -1;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(E_FAIL, Send(MakeFrame(kWidth, kHeight, kBlue)));
    ASSERT_TRUE(WaitForLayoutIdle()) << "no pass re-runs itself without end";
    // Four failed frames, but the count goes only from 1 to 2.
    EXPECT_EQ(2, platform.windowTargets.load()) << "one rebuild for the whole run of failures";

    platform.presentFailures = 0;
    // A successful present ends the run of failures. Without it the next failure would still
    // belong to the old run and the count would stay at 2.
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kBlue)));
    platform.presentFailures = 1;
    EXPECT_EQ(E_FAIL, Send(MakeFrame(kWidth, kHeight, kBlue)));
    ASSERT_TRUE(WaitForLayoutIdle());
    EXPECT_EQ(3, platform.windowTargets.load()) << "a new run rebuilds again";
    EXPECT_EQ(S_OK, Send(MakeFrame(kWidth, kHeight, kGreen)));
    EXPECT_EQ(kGreen, Pixel(160, 90));
}
