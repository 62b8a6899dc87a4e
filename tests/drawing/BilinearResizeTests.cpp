// The bilinear resize of BGRA images: known values, and the SSE2 path pixel for pixel equal
// to the scalar path over the sizes frames come in.

#include <drawing/BilinearResize.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
std::vector<uint8_t> Noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (uint8_t& value : pixels) value = static_cast<uint8_t>(random());
    return pixels;
}
} // namespace

TEST(BilinearResize, KnownValues)
{
    BilinearResizer resizer;
    // 2 x 2 to 1 x 1: the rounded average of the four.
    const uint8_t square[16] = {0, 10, 200, 255, 100, 20, 100, 255, 50, 30, 0, 255, 51, 40, 3, 255};
    uint8_t one[4] = {};
    ASSERT_TRUE(resizer.Resize(square, 2, 2, 8, one, 1, 1, 4, ResizePath::Scalar));
    // Rows first: (0 + 50 + 1) / 2 = 25 and (100 + 51 + 1) / 2 = 76; then (25 + 76 + 1) / 2 = 51.
    EXPECT_EQ(51, one[0]);
    EXPECT_EQ(255, one[3]);

    // A flat image stays flat at any size, up or down.
    std::vector<uint8_t> flat(37 * 23 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 12;
        flat[i + 1] = 34;
        flat[i + 2] = 56;
        flat[i + 3] = 255;
    }
    for (ResizePath path : {ResizePath::Scalar, ResizePath::Sse2})
        for (int size : {5, 19, 64}) {
            std::vector<uint8_t> out(static_cast<size_t>(size) * size * 4);
            ASSERT_TRUE(resizer.Resize(flat.data(), 37, 23, 37 * 4, out.data(), size, size, size * 4, path));
            for (size_t i = 0; i < out.size(); i += 4) {
                ASSERT_EQ(12, out[i]);
                ASSERT_EQ(34, out[i + 1]);
                ASSERT_EQ(56, out[i + 2]);
                ASSERT_EQ(255, out[i + 3]);
            }
        }

    // Refused: empty sizes and null pointers touch nothing.
    EXPECT_FALSE(resizer.Resize(nullptr, 2, 2, 8, one, 1, 1, 4));
    EXPECT_FALSE(resizer.Resize(square, 0, 2, 8, one, 1, 1, 4));
}

TEST(BilinearResize, Sse2PathGivesTheScalarPixels)
{
    if (!ResizeHasSse2()) GTEST_SKIP() << "no SSE2 on this processor";
    struct Size
    {
        int sourceWidth, sourceHeight, width, height;
    };
    const Size sizes[] = {
        {3840, 2160, 1920, 1080}, {1920, 1080, 1280, 720}, {2592, 1944, 1920, 1440},
        {37, 23, 16, 11},         {8, 8, 13, 7},           {1, 5, 3, 2},
        {640, 480, 320, 240},     {101, 3, 50, 1},
    };
    BilinearResizer scalar;
    BilinearResizer sse2;
    unsigned seed = 1;
    for (const Size& s : sizes) {
        const std::vector<uint8_t> source = Noise(s.sourceWidth, s.sourceHeight, seed++);
        std::vector<uint8_t> a(static_cast<size_t>(s.width) * s.height * 4, 1);
        // The SSE2 side writes into a 16-byte aligned destination, so halvings take their road
        // that stores past the cache.
        std::vector<uint8_t> bStorage(a.size() + 16, 2);
        uint8_t* const bAligned =
            bStorage.data() + ((16 - reinterpret_cast<uintptr_t>(bStorage.data()) % 16) % 16);
        for (bool bottomUp : {false, true}) {
            const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(s.sourceWidth) * 4;
            const uint8_t* first = bottomUp ? source.data() + (s.sourceHeight - 1) * stride : source.data();
            ASSERT_TRUE(scalar.Resize(first, s.sourceWidth, s.sourceHeight, bottomUp ? -stride : stride, a.data(),
                                      s.width, s.height, s.width * 4, ResizePath::Scalar));
            ASSERT_TRUE(sse2.Resize(first, s.sourceWidth, s.sourceHeight, bottomUp ? -stride : stride, bAligned,
                                    s.width, s.height, s.width * 4, ResizePath::Sse2));
            EXPECT_EQ(a, std::vector<uint8_t>(bAligned, bAligned + a.size())) << s.sourceWidth << "x" << s.sourceHeight << " -> " << s.width << "x" << s.height;
        }
    }
}

TEST(BilinearResize, HalvingAveragesPairs)
{
    // A 4 x 2 to 2 x 1 shrink blends the two rows, then each pair of columns.
    const uint8_t source[32] = {
        0,  0,  0,  0,  10, 10, 10, 10, 100, 100, 100, 100, 200, 200, 200, 200,
        20, 20, 20, 20, 31, 31, 31, 31, 100, 100, 100, 100, 101, 101, 101, 101,
    };
    for (ResizePath path : {ResizePath::Scalar, ResizePath::Sse2}) {
        BilinearResizer resizer;
        uint8_t out[8] = {};
        ASSERT_TRUE(resizer.Resize(source, 4, 2, 16, out, 2, 1, 8, path));
        // Rows: (0+20+1)/2 = 10, (10+31+1)/2 = 21; columns: (10+21+1)/2 = 16.
        EXPECT_EQ(16, out[0]);
        // Rows: 100, (200+101+1)/2 = 151; columns: (100+151+1)/2 = 126.
        EXPECT_EQ(126, out[4]);
    }
}
