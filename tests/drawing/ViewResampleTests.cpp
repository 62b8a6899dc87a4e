// The frame resampled through a zoomed, turned or mirrored view: known pixels of the exact
// turns and of a zoom, the page colour where the turned frame leaves the picture, and the
// SSE2 path pixel for pixel equal to the scalar path over a table of views and sizes.

#include <drawing/ViewResample.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Opaque green with red 0. Numbered pixels have red 7, so the page can never be mistaken for a
// frame pixel.
constexpr uint32_t kPage = 0xFF00FF00;

// Pixel (column, row) holds blue = column, green = row, red = 7, opaque.
std::vector<uint32_t> NumberedFrame(int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = 0xFF070000u | static_cast<uint32_t>(y) << 8 | x;
    return pixels;
}

uint32_t Numbered(int column, int row)
{
    // Mirrors NumberedFrame: column 7, row 3 gives 0xFF070307. Both numbers must stay below 256 or
    // they spill into the next channel.
    return 0xFF070000u | static_cast<uint32_t>(row) << 8 | static_cast<uint32_t>(column);
}

std::vector<uint32_t> Resample(const std::vector<uint32_t>& frame, int frameWidth, int frameHeight,
                               const ViewGeometry& view, int width, int height, ResizePath path)
{
    // The output starts with a pattern that is neither page nor frame colour, so a pixel the
    // resampler skips shows up in the comparison.
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0x12345678u);
    // A new resampler for each call, so no result can lean on state from an earlier view.
    ViewResampler resampler;
    EXPECT_TRUE(resampler.Resample(reinterpret_cast<const uint8_t*>(frame.data()), frameWidth, frameHeight,
                                   frameWidth * 4, view, kPage, reinterpret_cast<uint8_t*>(out.data()), width, height,
                                   width * 4, path));
    return out;
}

ViewGeometry View(float rotation, float zoom, bool mirrorX = false, bool mirrorY = false)
{
    ViewGeometry view;
    view.rotation = rotation;
    view.zoom = zoom;
    view.mirrorX = mirrorX;
    view.mirrorY = mirrorY;
    return view;
}

const ResizePath kPaths[] = {ResizePath::Scalar, ResizePath::Sse2};
} // namespace

TEST(ViewResample, TurnsByQuartersAreExactCopies)
{
    const std::vector<uint32_t> frame = NumberedFrame(8, 4);
    for (ResizePath path : kPaths) {
        SCOPED_TRACE(path == ResizePath::Scalar ? "scalar" : "sse2");
        // 180 degrees: (x, y) shows frame pixel (7 - x, 3 - y).
        std::vector<uint32_t> out = Resample(frame, 8, 4, View(180.0f, 1.0f), 8, 4, path);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(Numbered(7 - x, 3 - y), out[y * 8 + x]) << x << "," << y;
        // The same turn mirrored both ways is the frame itself.
        EXPECT_EQ(frame, Resample(frame, 8, 4, View(-180.0f, 1.0f, true, true), 8, 4, path));
        // 540 is 180 plus a full turn, and -180 above is the same turn the other way round. Each
        // has to come out as exact as 180 itself, with no blending from a rounded sine.
        EXPECT_EQ(frame, Resample(frame, 8, 4, View(540.0f, 1.0f, true, true), 8, 4, path));

        // 90 degrees clockwise: the 8 x 4 frame stands 4 wide and 8 tall about the centre
        // (4, 2), so columns 2..5 show it and the rest is page: pixel centre (x + 0.5, y + 0.5)
        // comes from frame point (4 + y - 1.5, 2 - x + 3.5), frame pixel (y + 2, 5 - x).
        out = Resample(frame, 8, 4, View(90.0f, 1.0f), 8, 4, path);
        // By the formula above, x = 5, y = 0 gives frame pixel (0 + 2, 5 - 5) = (2, 0).
        EXPECT_EQ(Numbered(2, 0), out[0 * 8 + 5]) << "the frame's top row on the right";
        EXPECT_EQ(Numbered(5, 3), out[3 * 8 + 2]);
        EXPECT_EQ(Numbered(3, 2), out[1 * 8 + 3]);
        // Columns 0, 1, 6 and 7 lie beside the standing frame; the three page checks take one from
        // the far left and the two that touch it.
        EXPECT_EQ(kPage, out[0 * 8 + 0]);
        EXPECT_EQ(kPage, out[3 * 8 + 1]);
        EXPECT_EQ(kPage, out[2 * 8 + 6]);
        // 270 degrees: the top row on the left.
        out = Resample(frame, 8, 4, View(270.0f, 1.0f), 8, 4, path);
        // Here (x, y) shows frame pixel (5 - y, x - 2): (2, 0) gives (5, 0), and (5, 3) below
        // gives (2, 3).
        EXPECT_EQ(Numbered(5, 0), out[0 * 8 + 2]);
        EXPECT_EQ(Numbered(2, 3), out[3 * 8 + 5]);
        EXPECT_EQ(kPage, out[1 * 8 + 7]);
    }
}

TEST(ViewResample, ZoomBlendsAboutTheCentre)
{
    // Columns 0, 40, 80, 120 in blue; every row alike.
    std::vector<uint32_t> frame(16);
    // i % 4 is the column, so the colour changes along x only.
    for (int i = 0; i < 16; ++i) frame[i] = 0xFF000000u | static_cast<uint32_t>(40 * (i % 4));
    for (ResizePath path : kPaths) {
        const std::vector<uint32_t> out = Resample(frame, 4, 4, View(0.0f, 2.0f), 4, 4, path);
        // Zoom 2 about x = 2: pixel x samples frame column x / 2 + 0.75.
        // x = 0: 0.75 -> (0 x 64 + 40 x 192 + 128) / 256 = 30;
        // x = 1: 1.25 -> (40 x 192 + 80 x 64 + 128) / 256 = 50;
        // x = 2: 1.75 -> (40 x 64 + 80 x 192 + 128) / 256 = 70;
        // x = 3: 2.25 -> (80 x 192 + 120 x 64 + 128) / 256 = 90.
        const uint32_t expected[4] = {0xFF00001Eu, 0xFF000032u, 0xFF000046u, 0xFF00005Au};
        // Rows are blended as well, but equal rows blend to themselves, so the same four values
        // hold for each y.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[x], out[y * 4 + x]) << x << "," << y;
    }
}

TEST(ViewResample, TurnedFrameLeavesThePageColourInTheCorners)
{
    // One flat colour makes the inside exact at any angle, since a blend of equal pixels is that
    // pixel.
    std::vector<uint32_t> frame(64 * 36, 0xFF804020u);
    for (ResizePath path : kPaths) {
        const std::vector<uint32_t> out = Resample(frame, 64, 36, View(33.0f, 1.0f), 64, 36, path);
        EXPECT_EQ(kPage, out[0]);
        EXPECT_EQ(kPage, out[63]);
        EXPECT_EQ(kPage, out[35 * 64]);
        EXPECT_EQ(kPage, out[35 * 64 + 63]);
        EXPECT_EQ(0xFF804020u, out[18 * 64 + 32]) << "a flat frame stays flat inside";
        // This pixel centre is 21.5 left of the middle. Turned by 33 degrees it falls about 18
        // across and at most 12 up or down, within the frame's half sizes of 32 and 18.
        EXPECT_EQ(0xFF804020u, out[18 * 64 + 10]);
        // Zoomed in far enough, the turned frame covers the whole picture.
        const std::vector<uint32_t> covered = Resample(frame, 64, 36, View(33.0f, 4.0f), 64, 36, path);
        // Zoom 4 divides distances by 4: a corner pixel, about 36 from the centre, is read from 9
        // away, which is within the smaller half size of 18 at any angle.
        for (uint32_t pixel : covered) ASSERT_EQ(0xFF804020u, pixel);
    }
}

TEST(ViewResample, RefusesWhatItCannotMap)
{
    const std::vector<uint32_t> frame = NumberedFrame(4, 4);
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(frame.data());
    std::vector<uint32_t> out(16, 0x12345678u);
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data());
    ViewResampler resampler;
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(0.0f, 0.0f), kPage, target, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(0.0f, -1.0f), kPage, target, 4, 4, 16));
    // 1e-30 and the 1e30 below are positive and finite, so a check for the sign alone would let
    // them through.
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(0.0f, 1e-30f), kPage, target, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(0.0f, 1e30f), kPage, target, 4, 4, 16));
    // NaN compares false with everything, so a test such as zoom <= 0 does not catch it.
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(0.0f, std::numeric_limits<float>::quiet_NaN()), kPage,
                                    target, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(std::numeric_limits<float>::infinity(), 1.0f), kPage, target,
                                    4, 4, 16));
    // From here on the view is valid, so each refusal is due to the one bad argument: source
    // pointer, frame width, target pointer or target width.
    EXPECT_FALSE(resampler.Resample(nullptr, 4, 4, 16, View(90.0f, 1.0f), kPage, target, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 0, 4, 16, View(90.0f, 1.0f), kPage, target, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(90.0f, 1.0f), kPage, nullptr, 4, 4, 16));
    EXPECT_FALSE(resampler.Resample(pixels, 4, 4, 16, View(90.0f, 1.0f), kPage, target, 0, 4, 16));
    // A refusal has to come before the first write, so the target still holds its pattern after
    // all ten calls.
    for (uint32_t pixel : out) EXPECT_EQ(0x12345678u, pixel) << "nothing written";
}

TEST(ViewResample, Sse2PathGivesTheScalarPixels)
{
    if (!ResizeHasSse2()) GTEST_SKIP() << "no SSE2 on this processor";
    struct Size
    {
        int frameWidth, frameHeight, width, height;
    };
    // An SSE2 register holds four 32-bit pixels; widths 7 and 13 leave a remainder at the end of
    // each row. The 1 x 1 frame has no neighbour to blend with, so its edges are met at once.
    const Size sizes[] = {{320, 180, 320, 180}, {333, 201, 320, 180}, {97, 61, 160, 90}, {1, 1, 7, 5}, {2, 9, 13, 4}};
    const ViewGeometry views[] = {
        View(0.0f, 1.5f),        View(90.0f, 1.0f),       View(180.0f, 4.0f, true), View(270.0f, 1.5f, false, true),
        View(33.0f, 1.0f),       View(33.0f, 1.5f, true), View(-33.0f, 4.0f),       View(12.5f, 1.07f, true, true),
        View(90.0f, 1.5f, true), View(0.0f, 1.0f, true),  View(359.9f, 1.0f),       View(33.0f, 0.5f),
    };
    // The fixed seed gives the same frames on each run, so a mismatch can be repeated.
    std::mt19937 random(7);
    for (const Size& s : sizes) {
        std::vector<uint32_t> frame(static_cast<size_t>(s.frameWidth) * s.frameHeight);
        // All 32 bits are random, alpha included, so a slip in any channel shows.
        for (uint32_t& pixel : frame) pixel = random();
        for (bool bottomUp : {false, true}) {
            const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(s.frameWidth) * 4;
            // For a bottom-up frame the pointer goes to the last row in memory and the stride is
            // negative. With 320 x 180 that is 179 x 1280 = 229120 bytes in, and each step down
            // the picture goes 1280 bytes back.
            const uint8_t* top =
                reinterpret_cast<const uint8_t*>(frame.data()) + (bottomUp ? (s.frameHeight - 1) * stride : 0);
            for (const ViewGeometry& view : views) {
                // The two outputs start with different values, 1 and 2, so a pixel that both paths
                // leave unwritten still fails the comparison.
                std::vector<uint32_t> scalar(static_cast<size_t>(s.width) * s.height, 1);
                std::vector<uint32_t> sse2(scalar.size(), 2);
                // Separate resamplers, so that nothing one path may have kept can serve the other.
                ViewResampler a;
                ViewResampler b;
                ASSERT_TRUE(a.Resample(top, s.frameWidth, s.frameHeight, bottomUp ? -stride : stride, view, kPage,
                                       reinterpret_cast<uint8_t*>(scalar.data()), s.width, s.height, s.width * 4,
                                       ResizePath::Scalar));
                ASSERT_TRUE(b.Resample(top, s.frameWidth, s.frameHeight, bottomUp ? -stride : stride, view, kPage,
                                       reinterpret_cast<uint8_t*>(sse2.data()), s.width, s.height, s.width * 4,
                                       ResizePath::Sse2));
                // Exact equality, without tolerance: the SSE2 path has to round just as the scalar
                // one does.
                EXPECT_EQ(scalar, sse2) << s.frameWidth << "x" << s.frameHeight << " -> " << s.width << "x" << s.height
                                        << " rotation " << view.rotation << " zoom " << view.zoom << " mirror "
                                        << view.mirrorX << view.mirrorY << " bottom-up " << bottomUp;
            }
        }
    }
}
