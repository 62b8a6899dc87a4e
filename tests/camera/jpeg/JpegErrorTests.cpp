// Broken and unsupported frames: each gets a failure and never a crash, a read past the
// input (shown by AddressSanitizer in the native build) or a write past the output.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "JpegInternal.h"
#include "JpegTestSupport.h"

using namespace jpegtest;

namespace
{

using Component = JpegWriter::Component;
using ScanComponent = JpegWriter::ScanComponent;

// The 4:2:2 flat frame of MakeFlatFrame with one piece replaced.
Bytes ReplacePiece(const Bytes& jpeg, uint8_t marker, const Bytes& replacement, int occurrence = 0)
{
    // SplitJpeg and JoinJpeg are used as a pair: the pieces joined in order give the stream back,
    // so everything but the chosen piece stays as it was.
    std::vector<Piece> pieces = SplitJpeg(jpeg);
    for (Piece& piece : pieces) {
        // The counter drops only when the marker matches, because && stops before it otherwise.
        // With occurrence 1 the first match compares 1 with 0 and leaves 0 behind, and the second
        // match is the one replaced.
        if (piece.marker == marker && occurrence-- == 0) {
            piece.bytes = replacement;
            return JoinJpeg(pieces);
        }
    }
    // ADD_FAILURE records the failure and lets the function go on to return a value; the fatal
    // ASSERT macros need a function returning void. The caller gets the frame unchanged.
    ADD_FAILURE() << "no marker " << int(marker);
    return jpeg;
}

Bytes SegmentBytes(uint8_t marker, const Bytes& body)
{
    // The body is passed without marker or length. The replacement handed to ReplacePiece has to
    // be a whole segment, marker included, since it takes the place of one.
    return JpegWriter().Segment(marker, body).bytes();
}

// The layouts are 4:4:4, 4:2:2, 4:2:0 and grey. 36 x 20 is a multiple of neither 8 nor 16 in
// either direction, so each layout also has blocks cut off at the right and bottom edges. A flat
// frame has coefficients of zero, which the level shift turns into 128 for luma and chroma alike,
// and neutral chroma gives 128 in B, G and R.
TEST(JpegErrors, FlatFramesDecodeInEverySamplingClass)
{
    // The crafted frames the other tests break are sound to begin with.
    const std::vector<std::vector<Component>> layouts = {
        {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}},
        {{1, 2, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}},
        {{1, 2, 2, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}},
        {{1, 1, 1, 0}},
    };
    for (const auto& layout : layouts) {
        FlatFrame frame;
        frame.components = layout;
        frame.width = 36;
        frame.height = 20;
        const Decoded d = Decode(MakeFlatFrame(frame));
        ASSERT_EQ(0, d.result) << layout.size() << " components, h " << int(layout[0].h);
        for (uint8_t value : d.out) {
            ASSERT_EQ(128, value);
        }
    }
}

// The buffer size has to match exactly: 64 x 32 x 3 = 6144 passes, while 6143 and 6145 are both
// refused. The size of the picture is reported on such a refusal too, so a caller can learn it
// before allocating. Null width and height pointers are accepted.
TEST(JpegErrors, OutputSizeRule)
{
    FlatFrame frame; // 64 x 32
    const Bytes jpeg = MakeFlatFrame(frame);
    // One byte larger than the picture, so that the call claiming 6145 bytes tells the truth about
    // the memory behind it.
    std::vector<uint8_t> out(64 * 32 * 3 + 1);
    int width = 0;
    int height = 0;
    EXPECT_EQ(1, DecodeOnce(jpeg, out.data(), 64 * 32 * 3 - 1, &width, &height));
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);
    EXPECT_EQ(1, DecodeOnce(jpeg, out.data(), 64 * 32 * 3 + 1, &width, &height));
    EXPECT_EQ(0, DecodeOnce(jpeg, out.data(), 64 * 32 * 3, nullptr, nullptr));

    // A width whose rows need padding cannot fit width x height x 3 bytes.
    frame.width = 30;
    // 720 bytes are exactly 30 x 8 x 3, yet the call has to fail. A row of 30 pixels takes 90
    // bytes, which is no multiple of 4, whereas the 36-pixel rows decoded above take 108, which
    // is.
    frame.height = 8;
    std::vector<uint8_t> narrow(30 * 8 * 3);
    EXPECT_EQ(1, DecodeOnce(MakeFlatFrame(frame), narrow.data(), 30 * 8 * 3, &width, &height));
    EXPECT_EQ(30, width);
    EXPECT_EQ(8, height);
}

TEST(JpegErrors, OutputSizeTestCannotWrap)
{
    // 65532 x 21847 x 3 is 65516 more than 2^32: a 32-bit product would let a 65516-byte
    // buffer through.
    FlatFrame frame;
    // 65532 is a multiple of 4, so its rows need no padding and the refusal cannot come from the
    // padding rule.
    frame.width = 65532;
    frame.height = 21847;
    const Bytes jpeg = MakeFlatFrame(FlatFrame{});
    // Only the frame header claims the huge size; the tables and the scan are still those of the
    // 64 x 32 frame.
    Bytes header =
        ReplacePiece(jpeg, 0xC0, JpegWriter().Frame(0xC0, 8, frame.width, frame.height, frame.components).bytes());
    // The fill value is checked after the call, so a decoder that accepted the size and wrote even
    // part of a picture would be caught.
    std::vector<uint8_t> out(65516, 0x5A);
    int width = 0;
    int height = 0;
    EXPECT_EQ(1, DecodeOnce(header, out.data(), 65516, &width, &height));
    EXPECT_EQ(65532, width);
    EXPECT_EQ(21847, height);
    for (uint8_t value : out) {
        ASSERT_EQ(0x5A, value);
    }
}

// One state serves every call but the first, so the decode at the end also shows that a refused
// call leaves nothing in it that spoils the next frame.
TEST(JpegErrors, BadArguments)
{
    const Bytes jpeg = MakeFlatFrame(FlatFrame{});
    std::vector<uint8_t> out(64 * 32 * 3);
    // Starting from -7 tells a reported 0 apart from a value that was never written.
    int width = -7;
    int height = -7;
    auto state = NewState();
    const int size = static_cast<int>(jpeg.size());
    const int outSize = static_cast<int>(out.size());
    EXPECT_EQ(1, DecodeJpegFrame(size, jpeg.data(), out.data(), outSize, &width, &height, 1, nullptr));
    EXPECT_EQ(1, DecodeJpegFrame(0, jpeg.data(), out.data(), outSize, &width, &height, 1, state.get()));
    EXPECT_EQ(1, DecodeJpegFrame(-5, jpeg.data(), out.data(), outSize, &width, &height, 1, state.get()));
    EXPECT_EQ(1, DecodeJpegFrame(size, nullptr, out.data(), outSize, &width, &height, 1, state.get()));
    EXPECT_EQ(1, DecodeJpegFrame(size, jpeg.data(), nullptr, outSize, &width, &height, 1, state.get()));
    // Read once, after the five refusals for a null pointer or a size below 1: such calls report 0
    // x 0, unlike the wrong output kinds below, for which the header is still read.
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    // Only the 24-bit BGR kind exists; the size is reported all the same.
    EXPECT_EQ(1, DecodeJpegFrame(size, jpeg.data(), out.data(), outSize, &width, &height, 2, state.get()));
    EXPECT_EQ(64, width);
    EXPECT_EQ(1, DecodeJpegFrame(size, jpeg.data(), out.data(), outSize, &width, &height, 0, state.get()));
    // The state need not be zeroed again for the next frame.
    EXPECT_EQ(0, DecodeJpegFrame(size, jpeg.data(), out.data(), outSize, &width, &height, 1, state.get()));
}

TEST(JpegErrors, NoFrameHeaderReportsZeroSize)
{
    std::vector<uint8_t> out(64);
    // In turn: a start and end marker with nothing between, bytes that are no JPEG, half a marker,
    // and a table without a frame. A loop pass starts from -1, so the zeros must have been written
    // by the call itself.
    for (const Bytes& jpeg : {Bytes{0xFF, 0xD8, 0xFF, 0xD9}, Bytes{1, 2, 3, 4, 5}, Bytes{0xFF},
                              JpegWriter().Soi().Quant(0, 1).Eoi().bytes()}) {
        int width = -1;
        int height = -1;
        EXPECT_EQ(1, DecodeOnce(jpeg, out.data(), static_cast<int>(out.size()), &width, &height));
        EXPECT_EQ(0, width);
        EXPECT_EQ(0, height);
    }
}

TEST(JpegErrors, FrameWithoutScanFails)
{
    // Header and EOI only: nothing is written, so it is no success.
    Bytes jpeg = MakeFlatFrame(FlatFrame{});
    // The offset of the scan header is where the stream is cut. It must be above 0, as the start
    // marker comes first; a search that found nothing must not reach the resize below.
    const long sos = FindMarker(jpeg, 0xDA);
    ASSERT_GT(sos, 0);
    // This drops the scan header, its data and the old end marker, hence the new end marker
    // appended next.
    jpeg.resize(static_cast<size_t>(sos));
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    std::vector<uint8_t> out(64 * 32 * 3);
    int width = 0;
    int height = 0;
    EXPECT_EQ(1, DecodeOnce(jpeg, out.data(), static_cast<int>(out.size()), &width, &height));
    EXPECT_EQ(64, width);
}

// The public call answers 1 for all of these frames, so the result alone would not show why one
// was refused. The code pins the reason: a frame crafted wrongly and rejected for some other fault
// makes the test fail.
struct BrokenCase
{
    const char* what;
    Bytes jpeg;
    int code; // the decoder's own result code for it
};

// Most cases take one sound frame and exchange a single segment, so the rest of the stream cannot
// be what fails. The last ones are written from scratch, because their fault lies in the component
// count, the Adobe marker or the entropy data.
std::vector<BrokenCase> BrokenFrames()
{
    const FlatFrame base;
    const Bytes good = MakeFlatFrame(base);
    const std::vector<ScanComponent> all = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // The defaults repeat the sound frame's 8 bits, 64 x 32 and baseline marker, so a case differs
    // only in what it passes. A component is its id, horizontal and vertical sampling factors and
    // quantisation selector.
    auto sof = [](const std::vector<Component>& components, int precision = 8, int width = 64, int height = 32,
                  uint8_t marker = 0xC0) {
        return JpegWriter().Frame(marker, precision, width, height, components).bytes();
    };
    // The defaults are those of a sequential scan: all coefficients from 0 to 63 and no successive
    // approximation. A scan component is its id, DC table and AC table.
    auto sos = [](const std::vector<ScanComponent>& components, int ss = 0, int se = 63, int ah = 0, int al = 0) {
        return JpegWriter().Scan(components, ss, se, ah, al).bytes();
    };
    Bytes dht4 = JpegWriter().Huffman(0, 4, StandardTable(false, 0)).bytes();
    Bytes dqt4 = SegmentBytes(0xDB, Bytes(65, 1));
    // Index 4 is the first body byte, after two marker bytes and two length bytes. Its high half 0
    // means 8-bit values and its low half is the table id, here 4 where 0 to 3 are allowed; the 64
    // values behind it stay 1.
    dqt4[4] = 0x04;

    // The raw segments are wrong by small counts. The short frame header has 14 body bytes where
    // three components need 6 + 3 x 3 = 15. The restart segment has 3 body bytes, length 5, where
    // 4 is required, and it brings its own quantisation table because it takes the place of the
    // sound one. The over-full Huffman table asks for three codes of 1 bit when only two exist.
    // The counts past the segment ask for 5 symbols and 2 follow.
    std::vector<BrokenCase> cases = {
        {"DHT table id 4", ReplacePiece(good, 0xC4, dht4), jpeg::kBadHuffmanTable},
        {"DQT table id 4", ReplacePiece(good, 0xDB, dqt4), jpeg::kBadQuantTable},
        {"SOS DC selector 4", ReplacePiece(good, 0xDA, sos({{1, 4, 0}, {2, 0, 0}, {3, 0, 0}})), jpeg::kBadScan},
        {"SOS AC selector 4", ReplacePiece(good, 0xDA, sos({{1, 0, 0}, {2, 0, 4}, {3, 0, 0}})), jpeg::kBadScan},
        {"SOF quantisation selector 4",
         ReplacePiece(good, 0xC0, sof({{1, 2, 1, 4}, {2, 1, 1, 0}, {3, 1, 1, 0}})), jpeg::kBadFrame},
        {"quantisation table never defined",
         ReplacePiece(good, 0xC0, sof({{1, 2, 1, 0}, {2, 1, 1, 2}, {3, 1, 1, 0}})), jpeg::kBadQuantTable},
        {"Huffman table never defined", ReplacePiece(good, 0xDA, sos({{1, 2, 0}, {2, 0, 0}, {3, 0, 0}})), jpeg::kBadHuffmanTable},
        {"scan without a frame component", ReplacePiece(good, 0xDA, sos({{1, 0, 0}, {2, 0, 0}})), jpeg::kNotSupported},
        {"scan naming an unknown component", ReplacePiece(good, 0xDA, sos({{1, 0, 0}, {2, 0, 0}, {9, 0, 0}})), jpeg::kBadComponentId},
        {"scan naming a component twice", ReplacePiece(good, 0xDA, sos({{1, 0, 0}, {2, 0, 0}, {2, 0, 0}})), jpeg::kBadScan},
        {"scan with five components",
         ReplacePiece(good, 0xDA, sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}})), jpeg::kBadScan},
        {"spectral start after end", ReplacePiece(good, 0xDA, sos(all, 5, 3)), jpeg::kBadScan},
        {"spectral end past 63", ReplacePiece(good, 0xDA, sos(all, 0, 64)), jpeg::kBadScan},
        {"approximation above 13", ReplacePiece(good, 0xDA, sos(all, 0, 63, 0, 14)), jpeg::kBadScan},
        {"4:1:1 sampling", ReplacePiece(good, 0xC0, sof({{1, 4, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}})), jpeg::kNotSupported},
        {"sampling factor 0", ReplacePiece(good, 0xC0, sof({{1, 0, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}})), jpeg::kBadFrame},
        {"grey component 2 x 2", ReplacePiece(good, 0xC0, sof({{1, 2, 2, 0}})), jpeg::kBadSampling},
        {"12-bit baseline", ReplacePiece(good, 0xC0, sof({{1, 2, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, 12)), jpeg::kNotSupported},
        {"width 0", ReplacePiece(good, 0xC0, sof({{1, 2, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, 8, 0)), jpeg::kBadFrame},
        {"height 0 (DNL)", ReplacePiece(good, 0xC0, sof({{1, 2, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, 8, 64, 0)), jpeg::kNotSupported},
        {"five components", ReplacePiece(good, 0xC0, sof({{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}})), jpeg::kBadFrame},
        {"frame length one short", ReplacePiece(good, 0xC0, SegmentBytes(0xC0, {8, 0, 32, 0, 64, 3, 1, 0x21, 0, 2, 0x11, 0, 3, 0x11})), jpeg::kBadLength},
        {"restart interval length 5", ReplacePiece(good, 0xDB, JpegWriter().Quant(0, 1).Segment(0xDD, {0, 1, 0}).bytes()), jpeg::kBadLength},
        {"segment length 1", ReplacePiece(good, 0xDB, Bytes{0xFF, 0xDB, 0x00, 0x01}), jpeg::kBadLength},
        {"segment longer than the file", ReplacePiece(good, 0xDB, Bytes{0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3}), jpeg::kInputEnded},
        {"Huffman counts past the segment", ReplacePiece(good, 0xC4, SegmentBytes(0xC4, {0x00, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2})), jpeg::kBadHuffmanTable},
        {"Huffman table over-full", ReplacePiece(good, 0xC4, SegmentBytes(0xC4, {0x00, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3})), jpeg::kBadHuffmanTable},
        {"quantisation table cut short", ReplacePiece(good, 0xDB, SegmentBytes(0xDB, Bytes(40, 1))), jpeg::kBadQuantTable},
        {"scan before the frame header", [&] {
             std::vector<Piece> pieces = SplitJpeg(good);
             std::vector<Piece> reordered;
             for (const Piece& p : pieces) {
                 // Pieces other than the frame header keep their order and the header itself is
                 // not put back, so the scan arrives with no frame to belong to.
                 if (p.marker != 0xC0) reordered.push_back(p);
             }
             return JoinJpeg(reordered);
         }(), jpeg::kNotSupported},
    };

    FlatFrame cmyk;
    // One four-component frame serves three cases that differ only in the Adobe transform: 0, 2,
    // and -1 for no marker at all. All of them are refused as unsupported and not as broken.
    cmyk.components = {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}};
    cmyk.adobeTransform = 0;
    cases.push_back({"CMYK", MakeFlatFrame(cmyk), jpeg::kNotSupported});
    cmyk.adobeTransform = 2;
    cases.push_back({"YCCK", MakeFlatFrame(cmyk), jpeg::kNotSupported});
    cmyk.adobeTransform = -1;
    cases.push_back({"four components without Adobe marker", MakeFlatFrame(cmyk), jpeg::kNotSupported});
    FlatFrame two;
    two.components = {{1, 1, 1, 0}, {2, 1, 1, 0}};
    cases.push_back({"two components", MakeFlatFrame(two), jpeg::kNotSupported});
    FlatFrame unknown;
    // The default three components would be decodable; the transform value alone makes the frame
    // unsupported.
    unknown.adobeTransform = 7;
    cases.push_back({"Adobe transform 7", MakeFlatFrame(unknown), jpeg::kNotSupported});

    // A DC size of 12 and an AC run past the last coefficient, in otherwise sound frames.
    {
        // The standard luminance DC table ends with symbol 11 and a single 9-bit code, so a second
        // code of that length still fits. The table is accepted and the fault shows up only in the
        // data: baseline DC sizes end at 11. The symbol goes to the end of the list because
        // symbols stand in order of code length.
        HuffmanCodes dc = StandardTable(false, 0);
        dc.counts[8] += 1; // one more code of 9 bits
        dc.symbols.push_back(12);
        BitWriter bits;
        bits.PutSymbol(dc, 12);
        // The 12 value bits are supplied, so the scan cannot fail for missing input instead.
        bits.Put(0, 12);
        JpegWriter w;
        w.Soi().Quant(0, 1).Huffman(0, 0, dc).Huffman(1, 0, StandardTable(true, 0));
        w.Frame(0xC0, 8, 8, 8, {{1, 1, 1, 0}}).Scan({{1, 0, 0}}, 0, 63, 0, 0);
        cases.push_back({"DC size 12", w.Raw(bits.Finish()).Eoi().bytes(), jpeg::kBadData});
    }
    {
        const HuffmanCodes dc = StandardTable(false, 0);
        const HuffmanCodes ac = StandardTable(true, 0);
        BitWriter bits;
        // DC size 0 carries no value bits, so the AC codes start at once, with the coefficient
        // index k at 1.
        bits.PutSymbol(dc, 0);
        for (int i = 0; i < 3; ++i) bits.PutSymbol(ac, 0xF0); // 48 zeros: k = 49
        bits.PutSymbol(ac, 0xF1);                             // 15 more zeros, then a value at 64
        bits.Put(1, 1);
        JpegWriter w;
        // An 8 x 8 grey frame is a single block, so the scan holds nothing but the block under
        // test.
        w.Soi().Quant(0, 1).StandardHuffman().Frame(0xC0, 8, 8, 8, {{1, 1, 1, 0}});
        w.Scan({{1, 0, 0}}, 0, 63, 0, 0);
        cases.push_back({"AC run past 63", w.Raw(bits.Finish()).Eoi().bytes(), jpeg::kBadData});

        BitWriter zrl;
        zrl.PutSymbol(dc, 0);
        // The index goes 1, 17, 33, 49, 65: the fourth run of 16 zeros leaves the block although
        // no value follows it.
        for (int i = 0; i < 4; ++i) zrl.PutSymbol(ac, 0xF0); // 64 zeros after the DC
        JpegWriter z;
        z.Soi().Quant(0, 1).StandardHuffman().Frame(0xC0, 8, 8, 8, {{1, 1, 1, 0}});
        z.Scan({{1, 0, 0}}, 0, 63, 0, 0);
        cases.push_back({"zero run past 63", z.Raw(zrl.Finish()).Eoi().bytes(), jpeg::kBadData});

        BitWriter bad;
        bad.PutSymbol(dc, 0);
        // Sixteen one bits match nothing, since JPEG leaves the all-ones code of the longest
        // length unassigned.
        bad.Put(0xFFFF, 16); // no code of the table
        JpegWriter b;
        b.Soi().Quant(0, 1).StandardHuffman().Frame(0xC0, 8, 8, 8, {{1, 1, 1, 0}});
        b.Scan({{1, 0, 0}}, 0, 63, 0, 0);
        Bytes data = bad.Finish();
        cases.push_back({"code not in the table", b.Raw(data).Eoi().bytes(), jpeg::kBadData});
    }
    return cases;
}

TEST(JpegErrors, BrokenFramesFailForTheirFault)
{
    for (const BrokenCase& c : BrokenFrames()) {
        // A path the processor lacks falls back to one it has, so no case needs skipping. The
        // error must not depend on which kernels were chosen.
        for (uint32_t path : {kJpegCpuScalar, kJpegCpuSse2, kJpegCpuAvx2}) {
            EXPECT_EQ(1, Decode(c.jpeg, path).result) << c.what;
            EXPECT_EQ(c.code, DecodeCode(c.jpeg, path)) << c.what;
        }
    }
}

TEST(JpegErrors, SixteenBitQuantisationValuesKeepTheirHighByte)
{
    // DC 1 times 256: dequantised 256, a sample of 160. Kept in 8 bits it would be 0 (128).
    FlatFrame frame;
    frame.components = {{1, 1, 1, 0}};
    frame.width = 16;
    frame.height = 8;
    // 16 x 8 grey pixels are two blocks. DC is coded as the difference from the block before, so
    // the value set in the first carries over, and both blocks have to come out at 160.
    frame.firstDc = 1;
    frame.quant = 256;
    const Bytes jpeg = MakeFlatFrame(frame);
    const Decoded d = Decode(jpeg);
    ASSERT_EQ(0, d.result);
    for (uint8_t value : d.out) {
        ASSERT_EQ(160, value);
    }
    frame.quant = 200; // the same in an 8-bit table: 128 + 200 / 8
    const Decoded e = Decode(MakeFlatFrame(frame));
    ASSERT_EQ(0, e.result);
    EXPECT_EQ(153, e.out[0]);
}

// A 4:2:2 MCU covers 16 x 8 pixels and holds four blocks, two of Y and one each of Cb and Cr,
// hence FlatBlocks(4) for each interval. The numbers in the markers are not used to place the
// data: the picture must equal that of the same frame without restarts.
TEST(JpegErrors, RestartsInFlatFrame)
{
    // One MCU per interval, RST numbers in no order, one marker repeated.
    FlatFrame frame;
    frame.width = 48;
    frame.height = 8; // three 4:2:2 MCUs
    const Bytes plain = MakeFlatFrame(frame);
    JpegWriter w;
    w.Soi().Quant(0, 1).StandardHuffman().RestartInterval(1);
    w.Frame(0xC0, 8, 48, 8, frame.components).Scan({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 63, 0, 0);
    w.Raw(FlatBlocks(4)).Raw({0xFF, 0xD5}).Raw(FlatBlocks(4)).Raw({0xFF, 0xD5}).Raw(FlatBlocks(4));
    w.Eoi();
    const Decoded d = Decode(w.bytes());
    ASSERT_EQ(0, d.result);
    EXPECT_EQ(Decode(plain).out, d.out);

    // An interval whose data is missing before its marker fails.
    JpegWriter m;
    m.Soi().Quant(0, 1).StandardHuffman().RestartInterval(1);
    m.Frame(0xC0, 8, 48, 8, frame.components).Scan({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 63, 0, 0);
    // RST0 is followed at once by RST1, so the second of the three intervals is empty. It must
    // fail the frame and not be filled with a flat MCU.
    m.Raw(FlatBlocks(4)).Raw({0xFF, 0xD0}).Raw({0xFF, 0xD1}).Raw(FlatBlocks(4)).Eoi();
    EXPECT_EQ(1, Decode(m.bytes()).result);
}

// Truncation of a sequential frame at every offset: only a cut inside EOI keeps it whole.
TEST(JpegErrors, SequentialFrameCutAnywhere)
{
    const Bytes jpeg = ReadFileBytes(CorpusPath("small-420.jpg"));
    // Besides catching a missing file, this keeps jpeg.size() - 2 below from wrapping round, as
    // the size is unsigned.
    ASSERT_GT(jpeg.size(), 100u);
    const Decoded whole = Decode(jpeg);
    ASSERT_EQ(0, whole.result);
    std::vector<uint8_t> out(whole.out.size());
    for (size_t cut = 1; cut < jpeg.size(); ++cut) {
        // Each cut gets a vector of its own with exactly that many bytes, so a read past the input
        // leaves the allocation and AddressSanitizer sees it. Passing a shorter length for the
        // whole buffer would hide it.
        const Bytes part(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
        int width = 0;
        int height = 0;
        const int result = DecodeOnce(part, out.data(), static_cast<int>(out.size()), &width, &height);
        // The last two bytes are the end marker. A cut at size - 2 removes all of it and one at
        // size - 1 leaves a lone 0xFF; both still decode, since the last MCU is complete by then.
        if (cut >= jpeg.size() - 2) {
            ASSERT_EQ(0, result) << "cut at " << cut;
            ASSERT_EQ(whole.out, out);
        } else {
            ASSERT_EQ(1, result) << "cut at " << cut << " of " << jpeg.size();
        }
    }
}

// Truncation of a progressive frame at every offset: a failure until its first scan is
// complete, the picture so far after that.
TEST(JpegErrors, ProgressiveFrameCutAnywhere)
{
    const Bytes jpeg = ReadFileBytes(CorpusPath("small-progressive-420.jpg"));
    ASSERT_GT(jpeg.size(), 100u);
    // The first scan's data ends where the next marker after its header starts.
    long firstScanEnd = -1;
    {
        // The offset is the sum of the sizes of the pieces passed so far, which is where the
        // current piece starts in the file.
        long offset = 0;
        bool inFirstScan = false;
        for (const Piece& piece : SplitJpeg(jpeg)) {
            // Entropy data is the piece with marker 0. The test stands before the flag is updated,
            // so the scan header itself does not end the search.
            if (inFirstScan && piece.marker != 0) {
                firstScanEnd = offset;
                break;
            }
            inFirstScan = inFirstScan || piece.marker == 0xDA;
            offset += static_cast<long>(piece.bytes.size());
        }
    }
    ASSERT_GT(firstScanEnd, 0);
    const Decoded whole = Decode(jpeg);
    ASSERT_EQ(0, whole.result);
    std::vector<uint8_t> out(whole.out.size());
    for (size_t cut = 1; cut < jpeg.size(); ++cut) {
        const Bytes part(jpeg.begin(), jpeg.begin() + static_cast<long>(cut));
        int width = 0;
        int height = 0;
        for (uint32_t path : {kJpegCpuScalar, kJpegCpuSse2, kJpegCpuAvx2}) {
            const int result = DecodeOnce(part, out.data(), static_cast<int>(out.size()), &width, &height, path);
            // A cut exactly at firstScanEnd already succeeds: the scan's data is whole even though
            // no marker follows it. One byte less is a failure. The three paths must agree on that
            // boundary.
            ASSERT_EQ(static_cast<long>(cut) >= firstScanEnd ? 0 : 1, result) << "cut at " << cut;
        }
    }
}

TEST(JpegErrors, ProgressiveScanChecks)
{
    const Bytes jpeg = ReadFileBytes(CorpusPath("progressive-420.jpg"));
    ASSERT_FALSE(jpeg.empty());
    ASSERT_EQ(0, Decode(jpeg).result);
    auto sos = [](const std::vector<ScanComponent>& components, int ss, int se, int ah, int al) {
        return JpegWriter().Scan(components, ss, se, ah, al).bytes();
    };
    // No decoder code is kept here; only the public result is checked for these headers.
    struct Case
    {
        const char* what;
        Bytes header;
    };
    // The first scan header replaced: it is the DC scan of all three components.
    const std::vector<Case> cases = {
        {"DC scan lacking a component", sos({{1, 0, 0}, {2, 0, 0}}, 0, 0, 0, 1)},
        {"DC scan reaching into AC", sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 5, 0, 1)},
        {"AC scan of two components", sos({{1, 0, 0}, {2, 0, 0}}, 1, 5, 0, 2)},
        {"refinement not one bit below", sos({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0, 3, 1)},
        {"spectral end past 63", sos({{1, 0, 0}}, 1, 64, 0, 0)},
    };
    // ReplacePiece takes the first match, and that matters: a fault in a later scan can leave the
    // frame a success with the picture so far, so a bad header is sure to show only where no scan
    // came before it. In the refinement case the high bit position is 3 and the low one 1, where 2
    // would be right.
    for (const Case& c : cases) {
        EXPECT_EQ(1, Decode(ReplacePiece(jpeg, 0xDA, c.header)).result) << c.what;
    }

    // A frame header between the scans.
    std::vector<Piece> pieces = SplitJpeg(jpeg);
    Piece frameHeader;
    for (const Piece& p : pieces) {
        if (p.marker == 0xC2) frameHeader = p;
    }
    std::vector<Piece> withSecondFrame;
    int scans = 0;
    for (const Piece& p : pieces) {
        // The counter moves only on scan headers. The copy goes in just before the second one,
        // when the first scan is already complete, and the frame still has to fail.
        if (p.marker == 0xDA && ++scans == 2) {
            withSecondFrame.push_back(frameHeader);
        }
        withSecondFrame.push_back(p);
    }
    EXPECT_EQ(1, Decode(JoinJpeg(withSecondFrame)).result);
}

TEST(JpegErrors, ProgressiveFrameWithBrokenLaterScanKeepsItsPicture)
{
    // Scan 3's entropy data replaced by bytes that are no code: the first scans still show.
    const Bytes jpeg = ReadFileBytes(CorpusPath("progressive-420.jpg"));
    std::vector<Piece> pieces = SplitJpeg(jpeg);
    int scans = 0;
    bool replaced = false;
    // The bound leaves room for pieces[i + 1], the data that follows a scan header.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (pieces[i].marker == 0xDA && ++scans == 3 && pieces[i + 1].marker == 0) {
            // The length stays the same, and 0xFE puts no 0xFF into the data, so the scan still
            // ends at the same marker and the later scans are found.
            std::fill(pieces[i + 1].bytes.begin(), pieces[i + 1].bytes.end(), 0xFE);
            replaced = true;
        }
    }
    ASSERT_TRUE(replaced);
    const Decoded broken = Decode(JoinJpeg(pieces));
    const Decoded whole = Decode(jpeg);
    ASSERT_EQ(0, broken.result);
    const Difference d = Compare(broken.out, whole.out);
    // A mean above 0 proves that the damage reached the picture; the upper limit proves that the
    // picture is still recognisably the same one.
    EXPECT_GT(d.mean, 0.0);
    EXPECT_LT(d.mean, 40.0);
}

TEST(JpegErrors, DecodesOnManyThreadsAtOnce)
{
    const Bytes jpeg = ReadFileBytes(CorpusPath("baseline-420.jpg"));
    const Decoded expected = Decode(jpeg);
    ASSERT_EQ(0, expected.result);
    // One slot per thread, so the threads write to separate ints and need no lock. The slots are
    // read only after every thread is joined.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop changes it while the thread runs. The
        // rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                // Even threads let the decoder choose its path and odd ones force the scalar one,
                // so both kinds run side by side and must give identical bytes. Each bad decode
                // adds 1 to the slot.
                const Decoded d = Decode(jpeg, t % 2 == 0 ? kJpegCpuNotChosen : kJpegCpuScalar);
                failures[t] += d.result != 0 || d.out != expected.out;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::vector<int>(4, 0), failures);
}

} // namespace
