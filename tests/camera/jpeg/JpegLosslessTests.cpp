// Lossless frames (SOF3) written by the test's own encoder: every predictor, sample
// precisions below and above 8 bits, point transforms and restarts.
#include <gtest/gtest.h>

#include "JpegTestSupport.h"

using namespace jpegtest;

namespace
{

LosslessImage MakeImage(int width, int height, int precision, int pointTransform = 0)
{
    LosslessImage image;
    image.width = width;
    image.height = height;
    image.precision = precision;
    image.pointTransform = pointTransform;
    const uint32_t maximum = (1u << precision) - 1;
    uint32_t noise = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The fixed starting value and wrapping unsigned arithmetic give the same noise on
            // each run, so a failing sample index can be reproduced.
            noise = noise * 1103515245u + 12345u;
            // A gradient with an edge and noise, over the whole range.
            uint32_t value = (static_cast<uint32_t>(x * 37 + y * 11) * maximum) / (width * 37 + height * 11);
            if (x > width / 2) {
                value = maximum - value;
            }
            // The mask wraps instead of clamping: at 8 bits 255 + 8 becomes 7. That puts large
            // jumps between neighbours, which exercises long difference codes.
            value = (value + (noise >> 16) % 9) & maximum;
            // The encoder drops the low pointTransform bits, so they are cleared here to keep the
            // round trip exact. With a transform of 3, 4095 becomes 4088.
            image.samples.push_back(static_cast<uint16_t>((value >> pointTransform) << pointTransform));
        }
    }
    return image;
}

// The 8-bit value the decoder should give for a sample. Deeper samples keep their top 8 bits;
// shallower ones are stretched to 0..255 with rounding, so at 2 bits sample 1 gives (255 + 1) / 3
// = 85.
uint8_t Expected(uint16_t sample, int precision)
{
    if (precision >= 8) {
        return static_cast<uint8_t>(sample >> (precision - 8));
    }
    const uint32_t maximum = (1u << precision) - 1;
    return static_cast<uint8_t>((sample * 255u + maximum / 2) / maximum);
}

// Grey comes out as three equal bytes per pixel, so each sample is checked against B, G and R. A
// failed ASSERT leaves only this helper; the caller's loop goes on.
void ExpectDecodes(const LosslessImage& image)
{
    const Decoded d = Decode(EncodeLossless(image));
    ASSERT_EQ(0, d.result) << "precision " << image.precision << " predictor " << image.predictor;
    ASSERT_EQ(image.width, d.width);
    ASSERT_EQ(image.height, d.height);
    for (size_t i = 0; i < image.samples.size(); ++i) {
        const uint8_t expected = Expected(image.samples[i], image.precision);
        ASSERT_EQ(expected, d.out[3 * i]) << "sample " << i << " predictor " << image.predictor;
        ASSERT_EQ(expected, d.out[3 * i + 1]);
        ASSERT_EQ(expected, d.out[3 * i + 2]);
    }
}

TEST(JpegLossless, EveryPredictorAtEightBits)
{
    for (int predictor = 1; predictor <= 7; ++predictor) {
        LosslessImage image = MakeImage(20, 9, 8);
        image.predictor = predictor;
        ExpectDecodes(image);
    }
}

TEST(JpegLossless, PrecisionsAboveAndBelowEightBits)
{
    for (int precision : {2, 4, 12, 16}) {
        for (int predictor : {1, 4, 7}) {
            LosslessImage image = MakeImage(16, 7, precision);
            image.predictor = predictor;
            ExpectDecodes(image);
        }
    }
}

TEST(JpegLossless, PointTransformAndRestarts)
{
    LosslessImage shifted = MakeImage(12, 10, 12, 3);
    shifted.predictor = 6;
    ExpectDecodes(shifted);

    LosslessImage restarted = MakeImage(24, 11, 8);
    restarted.predictor = 5;
    // Eleven rows in intervals of two put markers before rows 2, 4, 6, 8 and 10 and leave a last
    // interval of a single row.
    restarted.restartRows = 2;
    ExpectDecodes(restarted);
}

TEST(JpegLossless, RefusedScans)
{
    LosslessImage image = MakeImage(8, 4, 8);
    const Bytes good = EncodeLossless(image);
    ASSERT_EQ(0, Decode(good).result);
    for (int predictor : {0, 8}) {
        Bytes bad = good;
        const long sos = FindMarker(bad, 0xDA);
        ASSERT_GT(sos, 0);
        // Offset 7 follows the marker (2), length (2), component count (1) and the one component's
        // id and table bytes (2).
        bad[static_cast<size_t>(sos) + 7] = static_cast<uint8_t>(predictor); // Ss
        EXPECT_EQ(1, Decode(bad).result) << "predictor " << predictor;
    }
    {
        Bytes bad = good;
        const long sos = FindMarker(bad, 0xDA);
        bad[static_cast<size_t>(sos) + 9] = 8; // point transform as large as the precision
        EXPECT_EQ(1, Decode(bad).result);
    }
    // Restart intervals that are not whole rows.
    LosslessImage odd = MakeImage(8, 4, 8);
    odd.restartRows = 1;
    Bytes oddRestart = EncodeLossless(odd);
    const long dri = FindMarker(oddRestart, 0xDD);
    ASSERT_GT(dri, 0);
    // The low byte of the interval, after marker, length and high byte. It was 8, one row; 3 does
    // not divide into rows of 8.
    oddRestart[static_cast<size_t>(dri) + 5] = 3;
    EXPECT_EQ(1, Decode(oddRestart).result);
    // Cut short.
    for (size_t cut = good.size() - 3; cut > good.size() - 12; --cut) {
        EXPECT_EQ(1, Decode(Bytes(good.begin(), good.begin() + static_cast<long>(cut))).result) << cut;
    }
}

} // namespace
