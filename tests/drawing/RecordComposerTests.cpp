// The blend of the drawing over the composed picture: known values, and the SSE2 path pixel
// for pixel equal to the scalar path over rows of every kind of layer pixel.

#include <drawing/RecordComposer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

TEST(RecordComposerBlend, KnownValues)
{
    for (ResizePath path : {ResizePath::Scalar, ResizePath::Sse2}) {
        // Five pixels (the SSE2 path's step of four and its scalar rest): empty, opaque, half,
        // empty with stray colour, a quarter.
        const uint32_t layer[5] = {0x00000000u, 0xFF102030u, 0x80400000u, 0x00FFFFFFu, 0x40000040u};
        uint32_t out[5] = {0xFF646464u, 0xFF646464u, 0xFFC8C8C8u, 0xFF010203u, 0xFFFFFFFFu};
        BlendPremultipliedRow(reinterpret_cast<const uint8_t*>(layer), reinterpret_cast<uint8_t*>(out), 5, path);
        EXPECT_EQ(0xFF646464u, out[0]) << "an empty pixel leaves the picture";
        EXPECT_EQ(0xFF102030u, out[1]);
        // keep 127: 200 x 127 / 255 = 99.6 -> 100; red 0x40 + 100 = 164 (0xA4).
        EXPECT_EQ(0xFFA46464u, out[2]);
        EXPECT_EQ(0xFF010203u, out[3]) << "alpha 0 blends nothing, whatever its colour";
        // keep 191: 255 x 191 / 255 = 191 (0xBF); blue 0x40 + 191 = 255.
        EXPECT_EQ(0xFFBFBFFFu, out[4]);
    }
}

TEST(RecordComposerBlend, Sse2PathGivesTheScalarPixels)
{
    if (!ResizeHasSse2()) GTEST_SKIP() << "no SSE2 on this processor";
    std::mt19937 random(11);
    for (int pixels : {1, 3, 4, 7, 64, 1921}) {
        std::vector<uint32_t> layer(pixels);
        std::vector<uint32_t> under(pixels);
        for (int i = 0; i < pixels; ++i) {
            // Runs of empty, opaque and partly covered pixels; premultiplied and stray values.
            const uint32_t kind = (i / 5 + random()) % 4;
            const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
            const uint32_t colour = random() & 0xFFFFFF;
            layer[i] = alpha << 24 | (kind == 3 ? colour : colour & (alpha * 0x010101u));
            under[i] = 0xFF000000u | random();
        }
        std::vector<uint32_t> scalar = under;
        std::vector<uint32_t> sse2 = under;
        BlendPremultipliedRow(reinterpret_cast<const uint8_t*>(layer.data()), reinterpret_cast<uint8_t*>(scalar.data()),
                              pixels, ResizePath::Scalar);
        BlendPremultipliedRow(reinterpret_cast<const uint8_t*>(layer.data()), reinterpret_cast<uint8_t*>(sse2.data()),
                              pixels, ResizePath::Sse2);
        EXPECT_EQ(scalar, sse2) << pixels << " pixels";
    }
}
