// Decoder for the JPEG pictures of MJPG video frames (baseline, extended sequential,
// progressive and lossless Huffman-coded images), writing 24-bit B, G, R pixels.
//
// The caller owns one JpegDecoderState (about 80 KB: keep it off small stacks), passes it
// zeroed to DecodeJpegFrame and keeps it for nothing else. The record holds the whole state
// of one decode; each call resets it all but the code-path choice, and allocates its work
// buffers (one block) and frees them before it returns. No global state is kept except the
// cached processor feature flags and the AVX2 kernel table (each made once, thread-safely,
// and never changed), so calls on different states may run on any threads.
#pragma once

#include <cstddef>
#include <cstdint>

// Output kinds.
constexpr int kJpegOutBgr24 = 1; // three bytes B, G, R per pixel, rows top-down, 4-byte padded

// Values of JpegDecoderState::cpuPath.
constexpr uint32_t kJpegCpuNotChosen = 0; // chosen from the processor at the next decode
constexpr uint32_t kJpegCpuScalar = 1;    // portable reference code
constexpr uint32_t kJpegCpuSse2 = 2;      // SSE2 code (falls back to scalar without SSE2)
constexpr uint32_t kJpegCpuAvx2 = 3;      // AVX2 code (falls back to SSE2, then scalar)

// Frame modes.
constexpr uint8_t kJpegModeSequential = 0;
constexpr uint8_t kJpegModeProgressive = 1;
constexpr uint8_t kJpegModeLossless = 2;

// Sampling classes: every component 1 x 1, 4:2:2, 4:2:0, anything else.
constexpr uint8_t kJpegSampling444 = 0;
constexpr uint8_t kJpegSampling422 = 1;
constexpr uint8_t kJpegSampling420 = 2;
constexpr uint8_t kJpegSamplingOther = 3;

// Colour spaces.
constexpr uint8_t kJpegColourUnknown = 0;
constexpr uint8_t kJpegColourGrey = 1;
constexpr uint8_t kJpegColourYCbCr = 2;
constexpr uint8_t kJpegColourRgb = 3;
constexpr uint8_t kJpegColourCmyk = 4;
constexpr uint8_t kJpegColourYcck = 5;

constexpr int kJpegMaxComponents = 4;
constexpr int kJpegHuffmanLookupBits = 9; // symbol lookahead
constexpr int kJpegHuffmanValueBits = 11; // code and magnitude lookahead

namespace jpeg
{
struct Kernels;
}

// One quantisation table as the DQT segment gave it (zig-zag order, full 16-bit values)
// and in natural order for dequantisation.
struct JpegQuantTable
{
    uint8_t defined;
    uint8_t precision; // 0: 8-bit entries, else 16-bit entries
    uint16_t zigzag[64];
    uint16_t natural[64];
};

// One Huffman table: the DHT contents and its lookup tables.
struct JpegHuffmanTable
{
    uint8_t defined;
    uint8_t counts[17]; // counts[1..16]: number of codes of each length
    uint8_t values[256];
    uint16_t lookup[1 << kJpegHuffmanLookupBits]; // (length << 8) | symbol; 0: longer code
    // A code and its magnitude bits read at once, where they fit in the value bits together:
    // (value << 16) | (run << 8) | bits used; 0 otherwise. AC tables hold end of block as
    // a run of 64 and sixteen zeros as a run of 15 before a zero value.
    int32_t lookupValue[1 << kJpegHuffmanValueBits];
    uint32_t limit[18];      // first left-aligned 16-bit code past each length; [17] past all
    int32_t valueOffset[17]; // index of a length's codes in values, minus its first code
};

struct JpegComponent
{
    uint8_t id;
    uint8_t index;
    uint8_t h; // sampling factors 1..15
    uint8_t v;
    uint8_t upH; // up-sampling factors to full resolution (1 or 2)
    uint8_t upV;
    uint8_t quantSelector;
    uint8_t dcSelector; // of the current scan
    uint8_t acSelector;
    uint8_t quantLatched; // quantisation table copied at the component's first scan
    int32_t lastDc;
    uint32_t width; // samples of the component inside the picture
    uint32_t height;
    uint32_t blocksWide; // blocks covering the MCU grid
    uint32_t blocksHigh;
    uint64_t acDone;    // progressive: bit k set once coefficient k had its last (Al 0) pass
    uint16_t quant[64]; // natural order
    uint8_t* rows;      // sample rows: a ring of two MCU rows with margins
    uint32_t rowStride;
    uint32_t ringRows;
    int16_t* coefficients; // progressive: the coefficients of every block of the MCU grid
};

// The bit buffer of the entropy-coded data reader: a machine word.
#if UINTPTR_MAX > 0xFFFFFFFFu
using JpegBitWord = uint64_t;
#else
using JpegBitWord = uint32_t;
#endif

// Entropy-coded data reader: bits left-aligned in a machine word.
struct JpegBitReader
{
    const uint8_t* pos;
    const uint8_t* end; // end of entropy-coded data: the input end or a marker
    JpegBitWord bits;
    int32_t count;   // valid bits in `bits`, padding included
    int32_t padBits; // zero bits appended after the data ended
    uint32_t eobRun; // progressive AC scans
};

struct JpegDecoderState
{
    uint32_t cpuPath; // kJpegCpu*: 0 until the code path is chosen; preset to force one
    const jpeg::Kernels* kernels;

    // Input.
    const uint8_t* input;
    uint32_t inputSize;
    uint32_t readPos;

    // Output.
    uint8_t* output;
    uint32_t outputStride;
    uint32_t outputWidth;
    uint32_t outputHeight;
    uint32_t bytesPerPixel;
    uint32_t outputColour;
    uint32_t bitsPerSample;

    // Frame header.
    uint8_t frameSeen;
    uint32_t width;
    uint32_t height;
    uint8_t componentCount;
    uint8_t precision;
    uint8_t samplingClass;
    uint8_t colourSpace;
    uint8_t mode;
    uint32_t restartInterval;

    // Application markers and comment.
    uint8_t jfifPresent;
    uint16_t jfifVersion;
    uint8_t jfifUnits;
    uint16_t jfifDensityX;
    uint16_t jfifDensityY;
    uint8_t jfifThumbWidth;
    uint8_t jfifThumbHeight;
    uint8_t jfxxPresent;
    uint8_t jfxxExtension;
    uint8_t adobePresent;
    uint16_t adobeVersion;
    uint16_t adobeFlags0;
    uint16_t adobeFlags1;
    uint8_t adobeTransform;
    const uint8_t* comment; // points into the input: valid while the input is
    uint32_t commentLength;

    // MCU geometry.
    uint32_t mcuWidth;
    uint32_t mcuHeight;
    uint32_t mcusPerRow;
    uint32_t mcuRows;
    uint32_t paddedWidth;
    uint32_t paddedHeight;
    uint32_t padRight;
    uint32_t padBottom;

    // Scan state.
    uint8_t marker;
    uint32_t restartsToGo;
    uint8_t expectedRestart; // 0..7
    uint32_t sosLength;
    uint8_t ss; // spectral selection start and end
    uint8_t se;
    uint8_t ah; // successive approximation high and low
    uint8_t al;
    uint8_t scanComponent; // frame index of the component of a single-component scan
    uint8_t scanComponentCount;
    uint8_t scanComponents[kJpegMaxComponents]; // frame indexes, in scan order
    uint32_t scansDecoded;
    uint8_t dcDone;
    uint8_t acDone[kJpegMaxComponents];

    JpegComponent components[kJpegMaxComponents];
    JpegQuantTable quant[4];
    JpegHuffmanTable dcTables[4];
    JpegHuffmanTable acTables[4];

    // Work buffers (one allocation, freed before the decode returns).
    uint8_t* arena;
    int16_t* block;        // one 8 x 8 coefficient block (sequential)
    uint8_t* upsampled[2]; // up-sampled chroma rows
    uint32_t rowsEmitted;  // output rows written so far
    JpegBitReader reader;
};

// Decodes one JPEG picture into out. outKind must be kJpegOutBgr24; outSize must be exactly
// width x height x 3 with the 4-byte padded rows fitting (so the width is a multiple of 4).
// The picture's width and height are stored through width and height once the frame header
// has been read, also when the decode then fails (0 when no frame header came first).
// Returns 0 when the picture was decoded into out, 1 otherwise.
int DecodeJpegFrame(int size, const uint8_t* jpeg, uint8_t* out, int outSize, int* width, int* height, int outKind,
                    JpegDecoderState* state);
