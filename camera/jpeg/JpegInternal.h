// Shared pieces of the decoder's translation units (not of the SSE2 one).
#pragma once

#include <cstdint>

#include <camera/JpegDecoder.h>

namespace jpeg
{

// Result codes inside the decoder; only 0 and 1 leave DecodeJpegFrame.
enum Result : int
{
    kOk = 0,
    kNotSupported = -1,
    kBadData = -2, // entropy-coded data that cannot be decoded
    kInputEnded = -3,
    kNoMemory = -4,
    kBadLength = -5,
    kBadHuffmanTable = -6,
    kBadQuantTable = -7,
    kBadScan = -8,
    kBadFrame = -9,
    kBadComponentId = -10,
    kBadSampling = -11,
    kNoState = -13,
};

enum class LoopMode
{
    Header, // up to the first SOS, then stop before it
    Decode, // from there on, decoding the scans
};

// Markers (the byte after 0xFF).
constexpr uint8_t kMarkerSof0 = 0xC0;
constexpr uint8_t kMarkerSof1 = 0xC1;
constexpr uint8_t kMarkerSof2 = 0xC2;
constexpr uint8_t kMarkerSof3 = 0xC3;
constexpr uint8_t kMarkerDht = 0xC4;
constexpr uint8_t kMarkerDac = 0xCC;
constexpr uint8_t kMarkerRst0 = 0xD0;
constexpr uint8_t kMarkerRst7 = 0xD7;
constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerDqt = 0xDB;
constexpr uint8_t kMarkerDri = 0xDD;
constexpr uint8_t kMarkerApp0 = 0xE0;
constexpr uint8_t kMarkerApp14 = 0xEE;
constexpr uint8_t kMarkerCom = 0xFE;
constexpr uint8_t kMarkerTem = 0x01;

// Natural (row-major) position of each zig-zag index; 16 extra entries keep a corrupt run
// that is checked one step late inside the table.
struct ZigzagTable
{
    uint8_t natural[80];
};
extern const ZigzagTable kZigzag;

// The Huffman tables of ITU T.81 Annex K.3.
struct StandardHuffmanTable
{
    uint8_t counts[17];
    uint8_t values[162];
    uint32_t valueCount;
};
const StandardHuffmanTable& StandardDcLuminance();
const StandardHuffmanTable& StandardDcChrominance();
const StandardHuffmanTable& StandardAcLuminance();
const StandardHuffmanTable& StandardAcChrominance();

inline uint32_t ReadBe16(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

inline int16_t SaturateToInt16(int32_t value)
{
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

inline int16_t WrapToInt16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

// The sample value of a block whose only nonzero coefficient is its dequantised DC: the
// inverse DCT reduced to that case, bit for bit.
inline uint8_t DcOnlySample(int16_t dc)
{
    const int32_t firstPass = SaturateToInt16(static_cast<int32_t>(dc) * 4);
    const int32_t value = (firstPass + 4112) >> 5;
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// JpegDecoder.cpp: DecodeJpegFrame with the decoder's own result code (kOk on success).
int DecodeFrame(int size, const uint8_t* jpeg, uint8_t* out, int outSize, int* width, int* height, int outKind,
                JpegDecoderState* state);

// JpegHuffman.cpp
int BuildHuffmanTable(JpegHuffmanTable& table, bool ac);
int InstallStandardHuffmanTable(JpegHuffmanTable& table, bool ac, int slot);

// JpegMarkers.cpp
int RunJpegMarkerLoop(JpegDecoderState& s, LoopMode mode);
int ParseJpegHeader(JpegDecoderState& s);

// JpegScans.cpp
int DecodeJpegScans(JpegDecoderState& s);
// Decodes the scan whose header was just read; *pictureDone is set once the output is
// written and the decode can end.
int DecodeScan(JpegDecoderState& s, bool* pictureDone);
void FreeDecodeBuffers(JpegDecoderState& s);

// JpegCpu.cpp
void SelectCpuDispatch(JpegDecoderState& s);
uint32_t GetCpuKind();

} // namespace jpeg
