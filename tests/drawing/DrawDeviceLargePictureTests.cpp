// Pictures whose files state a size far past what the process can hold at full size: they
// open and import decoded to a bounded size, a snapshot of them is written, and the
// process's memory stays bounded. The file is an 8000 x 8000 PNG of one colour that the test
// writes itself (a few hundred kilobytes: one deflate block of runs).

#include "SurfaceTestSupport.h"
#include "TestFiles.h"

#include <shell/GraphicsFactories.h>
#include <shell/PictureFiles.h>

#include <gtest/gtest.h>

#include <psapi.h>

#include <string>
#include <vector>

using namespace SurfaceTests;
using testsupport::TestFolder;
using testsupport::WriteBytes;

namespace
{
constexpr UINT kSide = 8000;
constexpr UINT32 kBlue = 0xFF0000FF;

// ---- A PNG of one palette colour, written by hand ---------------------------------------

UINT32 Crc32(const std::string& bytes)
{
    UINT32 crc = 0xFFFFFFFFu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& out, UINT32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& png, const char* type, const std::string& data)
{
    PutBigEndian(png, static_cast<UINT32>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    PutBigEndian(png, Crc32(typed));
}

// Deflate's bits, the first bit of the stream in the lowest bit of the first byte.
class BitWriter
{
public:
    // Extra bits and block headers: the value's lowest bit first.
    void Value(UINT32 value, int bits)
    {
        for (int i = 0; i < bits; ++i) Bit((value >> i) & 1u);
    }
    // Huffman codes: the code's highest bit first.
    void Code(UINT32 code, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1u);
    }
    std::string Take()
    {
        if (m_used) m_bytes += static_cast<char>(m_current);
        m_used = 0;
        m_current = 0;
        return std::move(m_bytes);
    }

private:
    void Bit(UINT32 bit)
    {
        m_current |= bit << m_used;
        if (++m_used == 8) {
            m_bytes += static_cast<char>(m_current);
            m_used = 0;
            m_current = 0;
        }
    }
    std::string m_bytes;
    UINT32 m_current = 0;
    int m_used = 0;
};

// The zlib stream of `count` zero bytes: one literal, then matches of 258 bytes at distance
// 1, the rest as literals, in one block of the fixed codes.
std::string ZlibOfZeros(UINT64 count)
{
    BitWriter bits;
    bits.Value(1, 1);                // the last block
    bits.Value(1, 2);                // fixed codes
    const UINT32 literalZero = 0x30; // literals 0..143: 8 bits from 00110000
    bits.Code(literalZero, 8);
    UINT64 left = count - 1;
    for (; left >= 258; left -= 258) {
        bits.Code(0xC5, 8); // length code 285 (258 bytes): 8 bits from 11000000, no extra bits
        bits.Code(0, 5);    // distance code 0 (distance 1)
    }
    for (; left > 0; --left) bits.Code(literalZero, 8);
    bits.Code(0, 7); // end of block, 256
    std::string zlib = "\x78\x01";
    zlib += bits.Take();
    // Adler-32 of zeros: the first sum stays 1, the second adds it once per byte.
    PutBigEndian(zlib, static_cast<UINT32>(((count % 65521u) << 16) | 1u));
    return zlib;
}

// A width x height PNG of 8-bit palette indices 0, palette entry 0 blue.
std::string UniformPng(UINT width, UINT height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += std::string("\x08\x03\x00\x00\x00", 5); // depth 8, palette, deflate, no filter set, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "PLTE", std::string("\x00\x00\xFF", 3));
    // Each row: filter type 0 and its indices, all zero.
    PutChunk(png, "IDAT", ZlibOfZeros(static_cast<UINT64>(height) * (width + 1)));
    PutChunk(png, "IEND", std::string());
    return png;
}

// ---- The process's memory ----------------------------------------------------------------

SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PeakWorkingSetSize : 0;
}

struct ReadBack
{
    HRESULT hr = E_FAIL;
    UINT width = 0;
    UINT height = 0;
    UINT32 centre = 0;
};

// A written file's size and its centre pixel (0xAARRGGBB).
ReadBack ReadImage(const std::wstring& path)
{
    ReadBack result;
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr))
        hr = wic->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
                                            decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = frame->GetSize(&result.width, &result.height);
    if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        const WICRect centre = {static_cast<INT>(result.width / 2), static_cast<INT>(result.height / 2), 1, 1};
        hr = converter->CopyPixels(&centre, 4, 4, reinterpret_cast<BYTE*>(&result.centre));
    }
    result.hr = hr;
    return result;
}

bool Near(UINT32 actual, UINT32 expected, int tolerance = 12)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

class LargePictureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, window.Handle());
        ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
        surface.Resize(TRUE);
        ASSERT_TRUE(WaitForLayoutIdle());
        ASSERT_TRUE(WriteBytes(picture, UniformPng(kSide, kSide)));
    }
    void TearDown() override { EXPECT_TRUE(WaitForLayoutIdle()); }

    ComScope com;
    TestWindow window{320, 180};
    StandInPlatform platform;
    DrawDevice surface{platform};
    TestFolder folder{L"veltrix-large-picture"};
    const std::wstring picture = folder / L"8000x8000.png";
};
} // namespace

TEST(BoundedPictureSize, KeepsSmallPicturesAndShrinksLargeOnesByTheirLongestSide)
{
    struct Case
    {
        UINT width, height, longestSide;
        UINT expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {4000, 3000, 4096, 4000, 3000}, // within the bound: as it is
        {4096, 4096, 4096, 4096, 4096},  {8000, 8000, 4096, 4096, 4096},
        {8000, 6000, 4096, 4096, 3072},                               // 6000 x 4096 / 8000
        {6000, 8000, 4096, 3072, 4096},  {100000, 10, 4096, 4096, 1}, // 0.4 rounds to nothing: one pixel stays
        {12000, 9000, 5760, 5760, 4320},                              // a larger bound, for a larger drawing
    };
    for (const Case& c : cases) {
        const D2D1_SIZE_U size = BoundedPictureSize(c.width, c.height, c.longestSide);
        EXPECT_EQ(c.expectedWidth, size.width) << c.width << " x " << c.height;
        EXPECT_EQ(c.expectedHeight, size.height) << c.width << " x " << c.height;
    }
}

TEST_F(LargePictureTest, OpensDecodedToTheBoundAndASnapshotIsWrittenWithMemoryBounded)
{
    const SIZE_T before = PeakWorkingSet();
    ASSERT_EQ(S_OK, surface.OpenPicture(picture));
    RecordProperty("OpenGrowthMB", static_cast<int>((PeakWorkingSet() - before) >> 20));
    ASSERT_EQ(S_OK, surface.TakeSnapshot(folder.Trimmed(), 1));
    const SIZE_T grown = PeakWorkingSet() - before;
    RecordProperty("PeakWorkingSetGrowthMB", static_cast<int>(grown >> 20));

    // Four bitmaps of the full size alone would take 4 x 8000 x 8000 x 4 bytes = 977 MB (and
    // end the process: a 32-bit one finds no room for them). Decoded to 4096 x 4096, each
    // bitmap takes 64 MB; measured here: about 280 MB at the peak of the opening (the
    // decoder's own picture, the decoded bitmap and the two of the surface) and 580 MB with
    // the snapshot's canvases and encoder.
    EXPECT_LT(grown, SIZE_T(768) << 20) << (grown >> 20) << " MB";

    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder / L"*.jpg").c_str(), &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    FindClose(search);
    const ReadBack image = ReadImage(folder / entry.cFileName);
    ASSERT_EQ(S_OK, image.hr);
    EXPECT_EQ(4096u, image.width);
    EXPECT_EQ(4096u, image.height);
    EXPECT_TRUE(Near(image.centre, kBlue)) << std::hex << image.centre;
}

TEST_F(LargePictureTest, ImportsDecodedToTheBoundAndPlacedByItsStatedSize)
{
    surface.SetTool(DrawToolPicture);
    ASSERT_EQ(S_OK, surface.ImportPicture(picture));
    // Scaled to fit the 1920 x 1080 working area: 8000 x 8000 becomes 1080 x 1080, centred.
    std::vector<D2D1_POINT_2F> points;
    DrawTool type = DrawToolNone;
    std::wstring path;
    ASSERT_EQ(S_OK, surface.GetCurrentOperation(&points, &type, &path));
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(420.0f, points[0].x);
    EXPECT_FLOAT_EQ(0.0f, points[0].y);
    EXPECT_FLOAT_EQ(1500.0f, points[1].x);
    EXPECT_FLOAT_EQ(1080.0f, points[1].y);
    EXPECT_EQ(picture, path);
}
