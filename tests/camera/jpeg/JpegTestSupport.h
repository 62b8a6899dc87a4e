// Helpers of the JPEG decoder tests: the corpus, decoding with a chosen code path, and
// writers that build JPEG files piece by piece for the cases no encoder makes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <camera/JpegDecoder.h>

namespace jpegtest
{

using Bytes = std::vector<uint8_t>;

// The corpus folder: $VELTRIX_JPEG_CORPUS, else jpeg-corpus in the working folder.
std::string CorpusPath(const std::string& name);
Bytes ReadFileBytes(const std::string& path); // empty when missing

// A picture read from a PNM file (P5 or P6), as B, G, R bytes, rows top-down, unpadded.
struct Picture
{
    int width = 0;
    int height = 0;
    Bytes bgr;
};
bool ReadPnm(const std::string& path, Picture* picture);

struct Decoded
{
    int result = -1;
    int width = -1;
    int height = -1;
    Bytes out; // width x height x 3 bytes (plus outSizeDelta)
};

// Decodes from an exactly sized heap copy of the input (so that a read past it shows under
// AddressSanitizer) into a buffer of width x height x 3 + outSizeDelta bytes; the size is
// found with a first call on a one-byte buffer. cpuPath picks the kernels.
Decoded Decode(const Bytes& jpeg, uint32_t cpuPath = kJpegCpuNotChosen, int outSizeDelta = 0);

// One call of DecodeJpegFrame on an exact copy of the input, with the given output size.
int DecodeOnce(const Bytes& jpeg, uint8_t* out, int outSize, int* width, int* height,
               uint32_t cpuPath = kJpegCpuNotChosen);

// The decoder's own result code for a frame decoded into an exactly sized buffer (the size
// found as for Decode): 0, or the negative code of the failure.
int DecodeCode(const Bytes& jpeg, uint32_t cpuPath = kJpegCpuNotChosen);

struct Difference
{
    int largest = 0;
    double mean = 0;
};
Difference Compare(const Bytes& a, const Bytes& b);

// JPEG files as a list of pieces: marker segments and entropy-coded data.
struct Piece
{
    uint8_t marker = 0; // 0 for entropy-coded bytes
    Bytes bytes;        // the whole piece, marker included
};
std::vector<Piece> SplitJpeg(const Bytes& jpeg);
Bytes JoinJpeg(const std::vector<Piece>& pieces);
// Offset of the n-th (0-based) occurrence of a marker, or -1.
long FindMarker(const Bytes& jpeg, uint8_t marker, int occurrence = 0);

// Huffman table contents: counts of code lengths 1..16 and the symbols.
struct HuffmanCodes
{
    uint8_t counts[16] = {};
    Bytes symbols;
};
HuffmanCodes StandardTable(bool ac, int slot); // ITU T.81 Annex K.3

// Entropy-coded bits with 0xFF stuffing.
class BitWriter
{
public:
    void Put(uint32_t bits, int count);
    void PutSymbol(const HuffmanCodes& table, uint8_t symbol);
    // A DC difference or AC value: its size category's bits after the symbol.
    void PutMagnitude(int32_t value, int size);
    // Pads with one bits to a byte boundary and returns the bytes so far.
    Bytes Finish();

private:
    Bytes bytes_;
    uint32_t accumulator_ = 0;
    int count_ = 0;
};

int MagnitudeCategory(int32_t value);

// A JPEG file written segment by segment.
class JpegWriter
{
public:
    struct Component
    {
        uint8_t id;
        uint8_t h;
        uint8_t v;
        uint8_t quant;
    };
    struct ScanComponent
    {
        uint8_t id;
        uint8_t dc;
        uint8_t ac;
    };

    JpegWriter& Soi();
    JpegWriter& Eoi();
    JpegWriter& Quant(int id, uint16_t value, bool sixteenBit = false, uint16_t dcValue = 0);
    JpegWriter& Frame(uint8_t marker, int precision, int width, int height, const std::vector<Component>& components);
    JpegWriter& Huffman(int tableClass, int id, const HuffmanCodes& codes);
    JpegWriter& StandardHuffman(); // DC and AC tables 0 and 1 of Annex K.3
    JpegWriter& Scan(const std::vector<ScanComponent>& components, int ss, int se, int ah, int al);
    JpegWriter& RestartInterval(int interval);
    JpegWriter& Adobe(uint8_t transform);
    JpegWriter& Segment(uint8_t marker, const Bytes& body);
    JpegWriter& Raw(const Bytes& bytes);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Entropy-coded data of `blocks` blocks that all hold only a DC value: the first block's
// DC difference is firstDc, the others 0; coded with the standard luminance tables.
Bytes FlatBlocks(int blocks, int32_t firstDc = 0);

// A complete baseline frame of one flat colour: components with their sampling factors,
// all using quantisation table 0 (every value `quant`) and Huffman tables 0.
std::vector<JpegWriter::Component> Components422(); // Y 2 x 1, Cb and Cr 1 x 1

struct FlatFrame
{
    int width = 64;
    int height = 32;
    std::vector<JpegWriter::Component> components = Components422();
    int32_t firstDc = 0;
    uint16_t quant = 1;
    int adobeTransform = -1; // none
};
int BlocksPerMcu(const FlatFrame& frame);
int McuCount(const FlatFrame& frame);
Bytes MakeFlatFrame(const FlatFrame& frame);

// A lossless (SOF3) frame of one component with its own Huffman table for the 17 sizes.
struct LosslessImage
{
    int width = 0;
    int height = 0;
    int precision = 8;
    int predictor = 1;
    int pointTransform = 0;
    int restartRows = 0; // restart interval in rows, 0 for none
    std::vector<uint16_t> samples;
};
Bytes EncodeLossless(const LosslessImage& image);

// Zeroed decoder state on the heap (the record is large).
std::unique_ptr<JpegDecoderState> NewState(uint32_t cpuPath = kJpegCpuNotChosen);

} // namespace jpegtest
