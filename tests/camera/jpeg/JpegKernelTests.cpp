// The SSE2 and AVX2 kernels give the scalar reference's bytes on every input, the extreme
// ones included (each set skipped where the processor lacks it), the fused up-sampling and
// colour conversion gives the bytes of the two steps, and the reference follows the JFIF
// colour equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "JpegInternal.h"
#include "JpegKernels.h"
#include "JpegTestSupport.h"

namespace
{

// A xorshift generator with a fixed seed: every test that creates one sees the same sequence, so a
// failing trial can be repeated. The state must not be 0, from which the shifts would never leave.
struct Random
{
    uint32_t state = 12345;
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Both ends are included: Range(1, 99) takes the remainder by 99, 0 to 98, and adds 1. The
    // span hi - lo + 1 has to be positive and fit an int; the widest used here is 65536.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
};

const jpeg::Kernels& Scalar()
{
    return jpeg::ScalarKernels();
}

// A vector kernel set and whether this processor runs it.
struct VectorSet
{
    const char* name;
    // May return null, when the set is not available in the build; SetUp tests for that as well as
    // for the processor.
    const jpeg::Kernels* (*kernels)();
    bool (*cpuHas)();
};

const VectorSet kVectorSets[] = {
    {"SSE2", jpeg::Sse2Kernels, jpeg::CpuHasSse2},
    {"AVX2", jpeg::Avx2Kernels, jpeg::CpuHasAvx2},
};

// Runs each TEST_P once per vector set. A skip in SetUp keeps the test body from running, so Set()
// is never called while the pointer is null.
class JpegVectorKernels : public testing::TestWithParam<VectorSet>
{
protected:
    void SetUp() override
    {
        if (!GetParam().cpuHas() || GetParam().kernels() == nullptr) {
            GTEST_SKIP() << "no " << GetParam().name << " on this processor";
        }
        set_ = GetParam().kernels();
    }

    const jpeg::Kernels& Set() const { return *set_; }

private:
    const jpeg::Kernels* set_ = nullptr;
};

// The alignment belongs to the type, so the working copy made in Transform has it too, as an
// aligned 16-byte load requires. The quantisation tables of these tests carry no such promise.
struct alignas(16) Block
{
    int16_t c[64];
};

using IdctFunction = void (*)(int16_t*, const uint16_t*, uint8_t*, uint32_t);

// Runs one transform on a copy of the block; checks it leaves the block zeroed.
std::vector<uint8_t> Transform(IdctFunction idct, const Block& block, const uint16_t* quant)
{
    // The transform clears its input, so it works on a copy: the callers pass the same block to
    // several transforms and compare the results.
    Block copy = block;
    // Eight rows of 24 bytes: the 8 x 8 output sits in columns 8 to 15, with a guard band of 0xEE
    // on either side.
    std::vector<uint8_t> out(8 * 24, 0xEE);
    idct(copy.c, quant, out.data() + 8, 24);
    for (int16_t value : copy.c) {
        EXPECT_EQ(0, value);
    }
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            // This looks at the left band. The right one, columns 16 to 23, is part of the
            // returned vector and so is covered where callers compare whole results.
            EXPECT_EQ(0xEE, out[row * 24 + col]); // nothing written outside the block
        }
    }
    return out;
}

TEST_P(JpegVectorKernels, IdctAgreesOnRandomBlocks)
{
    const jpeg::Kernels* set = &Set();
    Random random;
    for (int trial = 0; trial < 4000; ++trial) {
        Block block{};
        uint16_t quant[64];
        // The cycles of 4 and 3 have no common factor, so within 12 trials each kind of value
        // occurs both with full blocks and with corner blocks. Corner trials 0, 3, 6 and 9, for
        // example, have kinds 0, 3, 2 and 1.
        const int kind = trial % 4;
        const bool corner = trial % 3 == 0;
        for (int i = 0; i < 64; ++i) {
            const int row = i / 8;
            const int col = i % 8;
            // Typical, large, 16-bit-table and saturating values.
            quant[i] = static_cast<uint16_t>(kind == 0   ? random.Range(1, 99)
                                             : kind == 1 ? random.Range(1, 255)
                                             : kind == 2 ? random.Range(1, 65535)
                                                         : 65535);
            // With the extra -1 below, the ranges are -61 to 60, -1024 to 1023 and the whole
            // 16-bit range.
            const int spread = kind == 0 ? 60 : kind == 1 ? 1023 : 32767;
            const bool inside = !corner || (row < 4 && col < 4);
            // About two thirds of the allowed coefficients stay 0, much as in real blocks. In
            // corner trials nothing outside the top-left 4 x 4 is set, which the corner transform
            // relies on.
            if (inside && random.Next() % 3 == 0) {
                block.c[i] = static_cast<int16_t>(random.Range(-spread - 1, spread));
            }
        }
        const std::vector<uint8_t> expected = Transform(Scalar().idct, block, quant);
        ASSERT_EQ(expected, Transform(set->idct, block, quant)) << "trial " << trial;
        // The corner transform is a shortcut, not an approximation: on such a block it must give
        // the bytes of the full one, in the vector set and in the reference alike.
        if (corner) {
            ASSERT_EQ(expected, Transform(set->idctCorner, block, quant)) << "trial " << trial;
            ASSERT_EQ(expected, Transform(Scalar().idctCorner, block, quant)) << "trial " << trial;
        }
    }
}

TEST_P(JpegVectorKernels, IdctAgreesOnExtremeColumns)
{
    // The largest sums come from inputs at the ends of the 16-bit range: every sign pattern
    // of a column (and so, after saturation, of a row) is tried, for the whole block and for
    // its top-left corner.
    const jpeg::Kernels* set = &Set();
    uint16_t ones[64];
    // A table of ones hands the extreme values to the transform unchanged.
    std::fill(ones, ones + 64, 1);
    for (int pattern = 0; pattern < 256; ++pattern) {
        for (int layout = 0; layout < 2; ++layout) {
            Block block{};
            for (int k = 0; k < 8; ++k) {
                // Bit k chooses the end of the range for entry k: pattern 5 sets entries 0 and 2
                // to 32767 and the other six to -32768.
                const int16_t value = (pattern >> k) & 1 ? 32767 : -32768;
                // Down column 3, or along row 5.
                block.c[layout == 0 ? k * 8 + 3 : 5 * 8 + k] = value;
            }
            ASSERT_EQ(Transform(Scalar().idct, block, ones), Transform(set->idct, block, ones))
                << "pattern " << pattern;
        }
        for (int layout = 0; layout < 2; ++layout) {
            Block block{};
            for (int k = 0; k < 4; ++k) {
                const int16_t value = (pattern >> k) & 1 ? 32767 : -32768;
                // Down column 2, or along row 3, of the corner; the high bits of the pattern
                // set the other corner values.
                block.c[layout == 0 ? k * 8 + 2 : 3 * 8 + k] = value;
                // The low four bits fill the line and the high four the diagonal, indices 0, 9, 18
                // and 27. The diagonal is written second, so where the two cross, at 18 for column
                // 2 and at 27 for row 3, the diagonal's bit decides.
                block.c[k * 9] = (pattern >> (4 + k)) & 1 ? 32767 : -32768;
            }
            ASSERT_EQ(Transform(Scalar().idct, block, ones), Transform(set->idctCorner, block, ones))
                << "corner pattern " << pattern;
        }
    }
}

// A block with only a DC coefficient is flat, so one computed sample can stand for all 64. That
// holds only if the shortcut rounds and saturates exactly as the full transform does.
TEST(JpegKernels, DcOnlyShortcutEqualsTheTransform)
{
    uint16_t quant[64];
    std::fill(quant, quant + 64, 1);
    // A DC value is divided by 8 on its way to a sample. The step of 7 shares no factor with 8, so
    // every remainder, and with it every rounding case, is met. The counter is an int, as the last
    // step goes beyond the 16-bit range.
    for (int dc = -32768; dc <= 32767; dc += 7) {
        Block block{};
        block.c[0] = static_cast<int16_t>(dc);
        const std::vector<uint8_t> out = Transform(Scalar().idct, block, quant);
        const uint8_t expected = jpeg::DcOnlySample(static_cast<int16_t>(dc));
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                ASSERT_EQ(expected, out[row * 24 + 8 + col]) << "dc " << dc;
            }
        }
    }
}

// The widths from 1 to 70 go through tails of every length for 16- and 32-byte vectors, including
// rows shorter than one vector.
TEST_P(JpegVectorKernels, UpsamplingAgrees)
{
    const jpeg::Kernels* set = &Set();
    Random random;
    for (uint32_t width = 1; width <= 70; ++width) {
        // The samples start at index 16, which leaves 16 readable bytes before the row and 48
        // after it for vector loads that overlap its ends.
        std::vector<uint8_t> nearRow(width + 64);
        std::vector<uint8_t> farRow(width + 64);
        for (size_t i = 0; i < nearRow.size(); ++i) {
            nearRow[i] = static_cast<uint8_t>(random.Next());
            farRow[i] = static_cast<uint8_t>(random.Next());
        }
        // Edge copies in the margins, as the decoder writes them.
        const uint8_t* n = nearRow.data() + 16;
        const uint8_t* f = farRow.data() + 16;
        // The filter mixes each sample with its neighbours, so it reads n[-1] and n[width]. These
        // are indices 15 and 16 + width of the storage, and copies of the edge samples there mean
        // that the edge is blended only with itself.
        nearRow[15] = n[0];
        nearRow[16 + width] = n[width - 1];
        farRow[15] = f[0];
        farRow[16 + width] = f[width - 1];
        // Each sample gives two. The 64 spare bytes leave room for whole-vector stores past the
        // row, so only the first 2 x width bytes are compared below.
        std::vector<uint8_t> a(2 * width + 64);
        std::vector<uint8_t> b(2 * width + 64);
        Scalar().upsampleH2V1(n, width, a.data());
        set->upsampleH2V1(n, width, b.data());
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + 2 * width, b.begin())) << "h2v1 width " << width;
        Scalar().upsampleH2V2(n, f, width, a.data());
        set->upsampleH2V2(n, f, width, b.data());
        ASSERT_TRUE(std::equal(a.begin(), a.begin() + 2 * width, b.begin())) << "h2v2 width " << width;
        // The triangle filter keeps a flat row flat at its edges.
        std::vector<uint8_t> flat(width + 64, 77);
        // Both rows are 77 throughout, margins included. The filter's weights add up to one, so
        // any other value would point to a rounding or scaling error.
        Scalar().upsampleH2V2(flat.data() + 16, flat.data() + 16, width, a.data());
        for (uint32_t i = 0; i < 2 * width; ++i) {
            ASSERT_EQ(77, a[i]);
        }
    }
}

TEST_P(JpegVectorKernels, ColourConversionAgreesOnEveryTriple)
{
    const jpeg::Kernels* set = &Set();
    // All Cb, Cr pairs for every Y, one row of 65536 pixels per Y value.
    std::vector<uint8_t> y(65536);
    std::vector<uint8_t> cb(65536);
    std::vector<uint8_t> cr(65536);
    for (int i = 0; i < 65536; ++i) {
        // The low byte of the index is Cb and the high byte Cr: index 0x1234 gives Cb 0x34 and Cr
        // 0x12.
        cb[i] = static_cast<uint8_t>(i);
        cr[i] = static_cast<uint8_t>(i >> 8);
    }
    std::vector<uint8_t> a(65536 * 3);
    std::vector<uint8_t> b(65536 * 3);
    for (int luma = 0; luma < 256; ++luma) {
        std::fill(y.begin(), y.end(), static_cast<uint8_t>(luma));
        // An odd width so that the vector loop's tail is covered too.
        Scalar().yccToBgr(y.data(), cb.data(), cr.data(), a.data(), 65535);
        set->yccToBgr(y.data(), cb.data(), cr.data(), b.data(), 65535);
        // Both buffers start as zeros and have room for one pixel more than is converted, so
        // comparing them whole also shows a write into that last pixel.
        ASSERT_EQ(a, b) << "Y " << luma;
    }
}

// The vector sets are compared only with the scalar code, so an error common to both would go
// unseen there. This test ties the scalar code to the equations themselves.
TEST(JpegKernels, ColourConversionFollowsJfif)
{
    Random random;
    uint8_t out[3];
    for (int i = 0; i < 20000; ++i) {
        const uint8_t y = static_cast<uint8_t>(random.Next());
        const uint8_t cb = static_cast<uint8_t>(random.Next());
        const uint8_t cr = static_cast<uint8_t>(random.Next());
        Scalar().yccToBgr(&y, &cb, &cr, out, 1);
        const double r = y + 1.402 * (cr - 128);
        const double g = y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128);
        const double b = y + 1.772 * (cb - 128);
        // The equations leave the byte range: Y 255 with Cr 255 gives R = 255 + 1.402 x 127, about
        // 433, which has to come out as 255.
        auto clamp = [](double v) { return v < 0 ? 0.0 : (v > 255 ? 255.0 : v); };
        // Output bytes are in the order B, G, R. The tolerance of 1 allows for integer rounding in
        // the kernel.
        ASSERT_NEAR(clamp(b), out[0], 1.0);
        ASSERT_NEAR(clamp(g), out[1], 1.0);
        ASSERT_NEAR(clamp(r), out[2], 1.0);
    }
}

TEST_P(JpegVectorKernels, PlaneInterleavingAgrees)
{
    const jpeg::Kernels* set = &Set();
    Random random;
    for (uint32_t width = 1; width <= 50; ++width) {
        // The planes are exactly as long as the row, without the readable margins of the
        // up-sampling tests, so a kernel may not load beyond the last pixel.
        std::vector<uint8_t> r(width), g(width), b(width);
        for (uint32_t i = 0; i < width; ++i) {
            r[i] = static_cast<uint8_t>(random.Next());
            g[i] = static_cast<uint8_t>(random.Next());
            b[i] = static_cast<uint8_t>(random.Next());
        }
        std::vector<uint8_t> x(3 * width + 8, 0x11), z(3 * width + 8, 0x11);
        Scalar().rgbToBgr(r.data(), g.data(), b.data(), x.data(), width);
        set->rgbToBgr(r.data(), g.data(), b.data(), z.data(), width);
        ASSERT_EQ(x, z) << width; // the bytes after the row untouched as well
        // These three fix the byte order itself; the comparison above would also pass if both
        // kernels swapped the colours in the same way.
        EXPECT_EQ(b[0], x[0]);
        EXPECT_EQ(g[0], x[1]);
        EXPECT_EQ(r[0], x[2]);
        // The buffers are reused without clearing. They were just found equal, so a difference
        // afterwards can only come from the grey kernels.
        Scalar().greyToBgr(r.data(), x.data(), width);
        set->greyToBgr(r.data(), z.data(), width);
        ASSERT_EQ(x, z) << width;
    }
}

// Chroma rows of `width` up-sampled samples' worth ((width + 1) / 2 samples) with the edge
// copies and the readable margins the decoder gives them, and a luma row.
struct FusedRows
{
    uint32_t width;
    std::vector<uint8_t> storage[5]; // Y, Cb nearer, Cb farther, Cr nearer, Cr farther

    FusedRows(uint32_t pixels, Random& random, int kind) : width(pixels)
    {
        // Rounded up, so an odd width has a last chroma sample that serves a single pixel: 5
        // pixels have 3 samples.
        const uint32_t samples = (pixels + 1) / 2;
        for (std::vector<uint8_t>& row : storage) {
            // Together with the offset of 32 in Row this leaves 32 bytes before each row and 64
            // after the last pixel of the luma row.
            row.resize(pixels + 96);
            for (uint8_t& value : row) {
                // Random values, or only the extremes so that every sum and clamp reaches
                // its end.
                value = static_cast<uint8_t>(kind == 0 ? random.Next() : (random.Next() & 1) * 255);
            }
        }
        // Starts at 1 because luma is not filtered and needs no edge copies. This has to follow
        // the random fill, which also covers the margins.
        for (int i = 1; i < 5; ++i) {
            uint8_t* p = Row(i);
            p[-1] = p[0];
            p[samples] = p[samples - 1];
        }
    }

    uint8_t* Row(int i) { return storage[i].data() + 32; }
};

// Establishes the chain the vector test below depends on: the fused reference equals the two
// separate steps, and the fused vector kernels are then compared with the fused reference.
TEST(JpegKernels, FusedReferenceEqualsUpsamplingThenConversion)
{
    Random random;
    for (uint32_t width = 1; width <= 140; ++width) {
        // Odd widths get only 0 and 255, even widths random bytes.
        FusedRows rows(width, random, width % 2);
        const uint32_t samples = (width + 1) / 2;
        // For an odd width the up-sampled row is one longer than the picture row: width 5 gives 6
        // values, of which the conversion reads 5.
        std::vector<uint8_t> cb(2 * samples + 64);
        std::vector<uint8_t> cr(2 * samples + 64);
        std::vector<uint8_t> expected(3 * width);
        std::vector<uint8_t> fused(3 * width);

        // The one-row form takes only the nearer chroma rows, 1 and 3; the two-row form below adds
        // the farther ones, 2 and 4.
        Scalar().upsampleH2V1(rows.Row(1), samples, cb.data());
        Scalar().upsampleH2V1(rows.Row(3), samples, cr.data());
        Scalar().yccToBgr(rows.Row(0), cb.data(), cr.data(), expected.data(), width);
        jpeg::YccToBgrH2V1Reference(rows.Row(0), rows.Row(1), rows.Row(3), fused.data(), width);
        ASSERT_EQ(expected, fused) << "h2v1 width " << width;

        Scalar().upsampleH2V2(rows.Row(1), rows.Row(2), samples, cb.data());
        Scalar().upsampleH2V2(rows.Row(3), rows.Row(4), samples, cr.data());
        Scalar().yccToBgr(rows.Row(0), cb.data(), cr.data(), expected.data(), width);
        jpeg::YccToBgrH2V2Reference(rows.Row(0), rows.Row(1), rows.Row(2), rows.Row(3), rows.Row(4), fused.data(),
                                    width);
        ASSERT_EQ(expected, fused) << "h2v2 width " << width;
    }
}

TEST_P(JpegVectorKernels, FusedConversionAgreesWithTheReference)
{
    const jpeg::Kernels& set = Set();
    // The fused kernels are optional members of a set, so a null pointer means there is nothing to
    // compare and is no failure.
    if (set.yccToBgrH2V1 == nullptr || set.yccToBgrH2V2 == nullptr) {
        GTEST_SKIP() << GetParam().name << " up-samples into a row first";
    }
    Random random;
    // Every tail length around the 64-pixel steps, and a camera row.
    std::vector<uint32_t> widths;
    // 260 goes past four whole steps of 64, so tails are met after none, one, two, three and four
    // full steps.
    for (uint32_t width = 1; width <= 260; ++width) {
        widths.push_back(width);
    }
    widths.push_back(1920);
    for (uint32_t width : widths) {
        for (int kind = 0; kind < 2; ++kind) {
            FusedRows rows(width, random, kind);
            // The 64 bytes after the row hold a fill value and are compared as well, so unlike the
            // separate up-sampling, the fused kernels may not store beyond the last pixel.
            std::vector<uint8_t> expected(3 * width + 64, 0x5A);
            std::vector<uint8_t> got(3 * width + 64, 0x5A);
            jpeg::YccToBgrH2V1Reference(rows.Row(0), rows.Row(1), rows.Row(3), expected.data(), width);
            set.yccToBgrH2V1(rows.Row(0), rows.Row(1), rows.Row(3), got.data(), width);
            ASSERT_EQ(expected, got) << "h2v1 width " << width << " kind " << kind; // nothing past the row
            jpeg::YccToBgrH2V2Reference(rows.Row(0), rows.Row(1), rows.Row(2), rows.Row(3), rows.Row(4),
                                        expected.data(), width);
            set.yccToBgrH2V2(rows.Row(0), rows.Row(1), rows.Row(2), rows.Row(3), rows.Row(4), got.data(), width);
            ASSERT_EQ(expected, got) << "h2v2 width " << width << " kind " << kind;
        }
    }
}

TEST(JpegKernels, ForcedPathsFallBackToWhatTheProcessorHas)
{
    const bool sse2 = jpeg::CpuHasSse2() && jpeg::Sse2Kernels() != nullptr;
    // AVX2 counts only where SSE2 is usable too, so the paths form a ladder and a fallback goes
    // down one step at a time.
    const bool avx2 = sse2 && jpeg::CpuHasAvx2() && jpeg::Avx2Kernels() != nullptr;
    const uint32_t best = avx2 ? kJpegCpuAvx2 : sse2 ? kJpegCpuSse2 : kJpegCpuScalar;
    const struct
    {
        uint32_t requested;
        uint32_t used;
    } cases[] = {
        {kJpegCpuNotChosen, best},
        {kJpegCpuScalar, kJpegCpuScalar},
        {kJpegCpuSse2, sse2 ? kJpegCpuSse2 : kJpegCpuScalar},
        {kJpegCpuAvx2, best},
        {99, kJpegCpuScalar}, // an unknown path: the reference
    };
    const jpegtest::Bytes jpeg = jpegtest::ReadFileBytes(jpegtest::CorpusPath("small-420.jpg"));
    ASSERT_FALSE(jpeg.empty());
    for (const auto& c : cases) {
        auto state = jpegtest::NewState(c.requested);
        // The decoder accepts only the exact picture size, so this has to match the 48 x 40 pixels
        // of the test image.
        std::vector<uint8_t> out(48 * 40 * 3);
        int width = 0;
        int height = 0;
        ASSERT_EQ(0, DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), out.data(), static_cast<int>(out.size()),
                                     &width, &height, kJpegOutBgr24, state.get()));
        // The decoder replaces the requested path in the state with the one it really uses.
        // Request 99 has to succeed and leave the scalar path there.
        EXPECT_EQ(c.used, state->cpuPath) << "requested " << c.requested;
        const jpeg::Kernels* expected = c.used == kJpegCpuAvx2   ? jpeg::Avx2Kernels()
                                        : c.used == kJpegCpuSse2 ? jpeg::Sse2Kernels()
                                                                 : &jpeg::ScalarKernels();
        // Compares addresses: the state must point at the very table of the path it reports, so
        // the two fields cannot disagree.
        EXPECT_EQ(expected, state->kernels) << "requested " << c.requested;
    }
}

// The name function ends each test name in SSE2 or AVX2 instead of an index. Such names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sets, JpegVectorKernels, testing::ValuesIn(kVectorSets),
                         [](const testing::TestParamInfo<VectorSet>& info) { return std::string(info.param.name); });

} // namespace
