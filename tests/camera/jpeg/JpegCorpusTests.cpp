// The decoder against libjpeg's own decode of the corpus that cjpeg made at build time:
// every sampling class, greyscale and RGB, restarts, 16-bit quantisation tables, frames
// without Huffman tables, progressive images (complete and ended early), every code path.
#include <gtest/gtest.h>

#include "JpegInternal.h"
#include "JpegTestSupport.h"

using namespace jpegtest;

namespace
{

struct CorpusCase
{
    const char* name;
    int width;
    int height;
};

// Smooth up-sampling and the accurate integer DCT match djpeg's bit for bit; a tolerance
// of one keeps the test independent of rounding inside another libjpeg-turbo version.
constexpr int kTolerance = 1;
constexpr double kMeanTolerance = 0.01;

const CorpusCase kCases[] = {
    {"baseline-444", 228, 131},
    {"baseline-422", 228, 131},
    {"baseline-420", 228, 131},
    {"grey", 228, 131},
    {"rgb", 228, 131},
    {"optimized-420", 228, 131},
    {"restart-420", 228, 131},
    {"restart-rows-422", 228, 131},
    {"restart-shuffled-420", 228, 131},
    {"quality5-422", 228, 131},
    {"nodht-422", 228, 131},
    {"vga-422", 640, 480},
    {"odd-420", 12, 17},
    {"odd-422", 12, 17},
    {"line-420", 4, 1},
    {"progressive-420", 228, 131},
    {"progressive-422", 228, 131},
    {"progressive-444", 228, 131},
    {"progressive-grey", 228, 131},
    {"progressive-restart-420", 228, 131},
    {"progressive-bands-420", 228, 131},
    {"progressive-partial-420", 228, 131},
    {"small-420", 48, 40},
    {"small-progressive-420", 48, 40},
};

void PrintTo(const CorpusCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorpusTest : public testing::TestWithParam<CorpusCase>
{
};

TEST_P(CorpusTest, MatchesLibjpegOnEveryCodePath)
{
    const CorpusCase& c = GetParam();
    const Bytes jpeg = ReadFileBytes(CorpusPath(std::string(c.name) + ".jpg"));
    Picture reference;
    ASSERT_FALSE(jpeg.empty()) << "corpus file missing: " << CorpusPath(std::string(c.name) + ".jpg");
    ASSERT_TRUE(ReadPnm(CorpusPath(std::string(c.name) + ".pnm"), &reference));
    ASSERT_EQ(c.width, reference.width);
    ASSERT_EQ(c.height, reference.height);

    const Decoded scalar = Decode(jpeg, kJpegCpuScalar);
    ASSERT_EQ(0, scalar.result);
    EXPECT_EQ(c.width, scalar.width);
    EXPECT_EQ(c.height, scalar.height);
    const Difference d = Compare(scalar.out, reference.bgr);
    EXPECT_LE(d.largest, kTolerance);
    EXPECT_LE(d.mean, kMeanTolerance);

    // Where the processor lacks a path the decoder falls back to the next one, which is
    // then compared again.
    for (uint32_t path : {kJpegCpuSse2, kJpegCpuAvx2}) {
        const Decoded vector = Decode(jpeg, path);
        ASSERT_EQ(0, vector.result);
        EXPECT_TRUE(vector.out == scalar.out) << "the kernels of path " << path << " differ from the scalar ones";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CorpusCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

TEST(JpegCorpus, VgaFrame422FillsRowsOf1920Bytes)
{
    const Bytes jpeg = ReadFileBytes(CorpusPath("vga-422.jpg"));
    ASSERT_FALSE(jpeg.empty());
    std::vector<uint8_t> out(921600 + 64, 0xA5);
    int width = 0;
    int height = 0;
    ASSERT_EQ(0, DecodeOnce(jpeg, out.data(), 921600, &width, &height));
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    Picture reference;
    ASSERT_TRUE(ReadPnm(CorpusPath("vga-422.pnm"), &reference));
    // Row 479 starts at 479 x 1920 and the last byte written is the last of the buffer.
    const Bytes written(out.begin(), out.begin() + 921600);
    EXPECT_LE(Compare(written, reference.bgr).largest, kTolerance);
    for (size_t i = 921600; i < out.size(); ++i) {
        ASSERT_EQ(0xA5, out[i]) << "wrote past the frame at " << i;
    }
}

TEST(JpegCorpus, GreyFrameHasEqualBlueGreenRed)
{
    const Decoded d = Decode(ReadFileBytes(CorpusPath("grey.jpg")));
    ASSERT_EQ(0, d.result);
    bool varied = false;
    for (size_t i = 0; i + 2 < d.out.size(); i += 3) {
        ASSERT_EQ(d.out[i], d.out[i + 1]);
        ASSERT_EQ(d.out[i], d.out[i + 2]);
        varied = varied || d.out[i] != d.out[0];
    }
    EXPECT_TRUE(varied);
}

TEST(JpegCorpus, RestartMarkersOutOfOrderDecodeAsInOrder)
{
    const Bytes ordered = ReadFileBytes(CorpusPath("restart-420.jpg"));
    const Bytes shuffled = ReadFileBytes(CorpusPath("restart-shuffled-420.jpg"));
    ASSERT_EQ(ordered.size(), shuffled.size());
    ASSERT_NE(ordered, shuffled);
    const Decoded a = Decode(ordered);
    const Decoded b = Decode(shuffled);
    ASSERT_EQ(0, a.result);
    ASSERT_EQ(0, b.result);
    EXPECT_EQ(a.out, b.out);
}

TEST(JpegCorpus, QualityFiveFrameCarriesSixteenBitTablesAboveByteRange)
{
    // The frame must really hold 16-bit entries above 255 for its match to mean something.
    const Bytes jpeg = ReadFileBytes(CorpusPath("quality5-422.jpg"));
    bool sixteenBitAbove255 = false;
    for (const Piece& piece : SplitJpeg(jpeg)) {
        if (piece.marker != 0xDB) {
            continue;
        }
        size_t pos = 4;
        while (pos < piece.bytes.size()) {
            const bool wide = (piece.bytes[pos] >> 4) != 0;
            for (int k = 0; k < 64 && wide; ++k) {
                const int value = (piece.bytes[pos + 1 + 2 * k] << 8) | piece.bytes[pos + 2 + 2 * k];
                sixteenBitAbove255 = sixteenBitAbove255 || value > 255;
            }
            pos += 1 + (wide ? 128 : 64);
        }
    }
    EXPECT_TRUE(sixteenBitAbove255);
}

TEST(JpegCorpus, StandardTablesAreTheOnesCjpegWrites)
{
    // cjpeg writes the Annex K.3 tables for a frame it does not optimise.
    const Bytes jpeg = ReadFileBytes(CorpusPath("baseline-422.jpg"));
    int tables = 0;
    for (const Piece& piece : SplitJpeg(jpeg)) {
        if (piece.marker != 0xC4) {
            continue;
        }
        size_t pos = 4;
        while (pos + 17 <= piece.bytes.size()) {
            const int tableClass = piece.bytes[pos] >> 4;
            const int id = piece.bytes[pos] & 15;
            const HuffmanCodes expected = StandardTable(tableClass != 0, id);
            int total = 0;
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(expected.counts[i], piece.bytes[pos + 1 + i]) << "class " << tableClass << " id " << id;
                total += piece.bytes[pos + 1 + i];
            }
            const Bytes symbols(piece.bytes.begin() + static_cast<long>(pos) + 17,
                                piece.bytes.begin() + static_cast<long>(pos) + 17 + total);
            EXPECT_EQ(expected.symbols, symbols) << "class " << tableClass << " id " << id;
            pos += 17 + total;
            ++tables;
        }
    }
    EXPECT_EQ(4, tables);
}

TEST(JpegCorpus, FrameWithoutHuffmanTablesUsesTheStandardOnes)
{
    const Bytes stripped = ReadFileBytes(CorpusPath("nodht-422.jpg"));
    ASSERT_EQ(-1, FindMarker(stripped, 0xC4));
    const Decoded a = Decode(stripped);
    const Decoded b = Decode(ReadFileBytes(CorpusPath("baseline-422.jpg")));
    ASSERT_EQ(0, a.result);
    EXPECT_EQ(b.out, a.out);
}

TEST(JpegCorpus, ProgressiveBandsWaitForTheLastBand)
{
    // Luma coefficients 1..5 are finished first; 6..63 come in the last scan. Stopping at
    // the first finished band would lose the picture's detail.
    const Decoded full = Decode(ReadFileBytes(CorpusPath("progressive-bands-420.jpg")));
    const Decoded partial = Decode(ReadFileBytes(CorpusPath("progressive-partial-420.jpg")));
    ASSERT_EQ(0, full.result);
    ASSERT_EQ(0, partial.result);
    EXPECT_GT(Compare(full.out, partial.out).mean, 0.5);
}

TEST(JpegCorpus, LosslessFramesOfTwoPrecisionsShowOnePicture)
{
    // The corpus tool writes the 12-bit frame's samples as the 8-bit ones times 16.
    const Decoded eight = Decode(ReadFileBytes(CorpusPath("lossless-8.jpg")));
    const Decoded twelve = Decode(ReadFileBytes(CorpusPath("lossless-12.jpg")));
    ASSERT_EQ(0, eight.result);
    ASSERT_EQ(0, twelve.result);
    EXPECT_EQ(64, eight.width);
    EXPECT_EQ(eight.out, twelve.out);
}

TEST(JpegCorpus, RefusedForms)
{
    // Arithmetic coding, 4:1:1 and 4:4:0 sampling: refused, with the size still reported.
    for (const char* name : {"arithmetic.jpg", "sampling-411.jpg", "sampling-440.jpg"}) {
        const Bytes jpeg = ReadFileBytes(CorpusPath(name));
        ASSERT_FALSE(jpeg.empty()) << name;
        std::vector<uint8_t> out(228 * 131 * 3);
        int width = 0;
        int height = 0;
        EXPECT_EQ(1, DecodeOnce(jpeg, out.data(), static_cast<int>(out.size()), &width, &height)) << name;
        const bool frameHeaderRead = std::string(name) != "arithmetic.jpg"; // SOF9 is skipped
        EXPECT_EQ(frameHeaderRead ? 228 : 0, width) << name;
        EXPECT_EQ(frameHeaderRead ? 131 : 0, height) << name;
    }
}

} // namespace
