// Decode mode: the work buffers, the tables each scan needs, restarts, and the choice of
// scan decoder for the frame's mode.
#include <cstdlib>

#include "JpegBitReader.h"
#include "JpegScanParts.h"

namespace jpeg
{

namespace
{

constexpr uint64_t kAlign = 64;

uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Lays the work buffers out in one block. With base null only the size is worked out.
uint64_t LayOutBuffers(JpegDecoderState& s, uint8_t* base)
{
    uint64_t offset = 0;
    auto take = [&offset, base](uint64_t bytes) -> uint8_t* {
        uint8_t* at = base != nullptr ? base + offset : nullptr;
        offset += AlignUp(bytes, kAlign);
        return at;
    };

    s.block = reinterpret_cast<int16_t*>(take(64 * sizeof(int16_t)));
    if (s.mode == kJpegModeLossless) {
        // Two rows of samples: the one being decoded and the one above it.
        JpegComponent& c = s.components[0];
        c.rows = take(2 * AlignUp(s.width, 32) * sizeof(uint16_t));
        return offset;
    }
    for (int i = 0; i < s.componentCount; ++i) {
        JpegComponent& c = s.components[i];
        // A 16-byte margin on the left, room for the repeated edge sample and the
        // vector kernels' reads on the right.
        c.rowStride = static_cast<uint32_t>(AlignUp(uint64_t(c.blocksWide) * 8 + 64, 16));
        c.ringRows = 2u * c.v * 8u;
        uint8_t* ring = take(uint64_t(c.rowStride) * c.ringRows + 64);
        c.rows = ring != nullptr ? ring + 16 : nullptr;
        if (s.mode == kJpegModeProgressive) {
            c.coefficients =
                reinterpret_cast<int16_t*>(take(uint64_t(c.blocksWide) * c.blocksHigh * 64 * sizeof(int16_t)));
        }
    }
    for (uint8_t*& row : s.upsampled) {
        row = take(uint64_t(s.paddedWidth) + 64);
    }
    return offset;
}

int AllocateDecodeBuffers(JpegDecoderState& s)
{
    const uint64_t size = LayOutBuffers(s, nullptr) + kAlign;
    if (size > static_cast<uint64_t>(SIZE_MAX) / 2) {
        return kNoMemory;
    }
    s.arena = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (s.arena == nullptr) {
        return kNoMemory;
    }
    const uintptr_t raw = reinterpret_cast<uintptr_t>(s.arena);
    uint8_t* base = reinterpret_cast<uint8_t*>((raw + kAlign - 1) & ~static_cast<uintptr_t>(kAlign - 1));
    LayOutBuffers(s, base);
    return kOk;
}

// What the first scan needs of the frame before anything is decoded.
int PrepareDecode(JpegDecoderState& s)
{
    if (s.mode != kJpegModeLossless && s.samplingClass == kJpegSamplingOther) {
        return kNotSupported;
    }
    const bool grey = s.componentCount == 1 && s.colourSpace == kJpegColourGrey;
    const bool colour = s.componentCount == 3 && (s.colourSpace == kJpegColourYCbCr || s.colourSpace == kJpegColourRgb);
    if (!grey && !colour) {
        return kNotSupported; // CMYK, YCCK and unknown colour spaces have no BGR form here
    }
    return AllocateDecodeBuffers(s);
}

int EnsureHuffmanTable(JpegHuffmanTable* tables, int slot, bool ac)
{
    if (tables[slot].defined) {
        return kOk;
    }
    // MJPG frames usually leave their tables out and rely on the standard ones.
    return InstallStandardHuffmanTable(tables[slot], ac, slot);
}

// The tables of the scan's components: Huffman tables that this scan reads, and the
// quantisation table of each component latched at the component's first scan.
int PrepareScanTables(JpegDecoderState& s)
{
    const bool progressive = s.mode == kJpegModeProgressive;
    const bool needDc = s.mode != kJpegModeProgressive || (s.ss == 0 && s.ah == 0);
    const bool needAc = s.mode == kJpegModeSequential || (progressive && s.ss != 0);
    for (int i = 0; i < s.scanComponentCount; ++i) {
        JpegComponent& c = s.components[s.scanComponents[i]];
        if (needDc) {
            const int result = EnsureHuffmanTable(s.dcTables, c.dcSelector, false);
            if (result != kOk) {
                return result;
            }
        }
        if (needAc) {
            const int result = EnsureHuffmanTable(s.acTables, c.acSelector, true);
            if (result != kOk) {
                return result;
            }
        }
        if (s.mode != kJpegModeLossless && !c.quantLatched) {
            const JpegQuantTable& q = s.quant[c.quantSelector];
            if (!q.defined) {
                return kBadQuantTable;
            }
            std::memcpy(c.quant, q.natural, sizeof(c.quant));
            c.quantLatched = 1;
        }
    }
    return kOk;
}

void MarkPassesDone(JpegDecoderState& s)
{
    if (s.al != 0) {
        return; // lower bits still to come
    }
    if (s.ss == 0) {
        s.dcDone = 1;
        return;
    }
    JpegComponent& c = s.components[s.scanComponent];
    for (int k = s.ss; k <= s.se; ++k) {
        c.acDone |= 1ull << k;
    }
    s.acDone[s.scanComponent] = c.acDone == ~1ull ? 1 : 0;
}

bool AllPassesDone(const JpegDecoderState& s)
{
    if (!s.dcDone) {
        return false;
    }
    for (int i = 0; i < s.componentCount; ++i) {
        if (!s.acDone[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

int ProcessRestart(JpegDecoderState& s, JpegBitReader& br)
{
    if (Overran(br)) {
        return kInputEnded;
    }
    // The reader never passes a marker: look for the RST from where it stopped.
    const uint8_t* p = br.pos;
    const uint8_t* end = s.input + s.inputSize;
    for (;;) {
        while (p < end && *p != 0xFF) {
            ++p;
        }
        const uint8_t* q = p;
        while (q < end && *q == 0xFF) {
            ++q;
        }
        if (q >= end) {
            p = end;
            break;
        }
        if (*q == 0x00) {
            p = q + 1;
            continue;
        }
        if (*q >= kMarkerRst0 && *q <= kMarkerRst7) {
            p = q + 1;
        } else {
            p = q - 1; // another marker: the next MCU will find its data missing
        }
        break;
    }
    StartBitReader(br, p, end);
    for (int i = 0; i < s.componentCount; ++i) {
        s.components[i].lastDc = 0;
    }
    s.expectedRestart = static_cast<uint8_t>((s.expectedRestart + 1) & 7);
    s.restartsToGo = s.restartInterval;
    return kOk;
}

int DecodeScan(JpegDecoderState& s, bool* pictureDone)
{
    *pictureDone = false;
    int result = kOk;
    if (s.arena == nullptr) {
        result = PrepareDecode(s);
        if (result != kOk) {
            return result;
        }
    }
    result = PrepareScanTables(s);
    if (result != kOk) {
        return result;
    }
    StartBitReader(s.reader, s.input + s.readPos, s.input + s.inputSize);
    for (int i = 0; i < s.componentCount; ++i) {
        s.components[i].lastDc = 0;
    }

    switch (s.mode) {
    case kJpegModeSequential:
        result = DecodeSequentialScan(s);
        *pictureDone = result == kOk;
        break;
    case kJpegModeLossless:
        result = DecodeLosslessScan(s);
        *pictureDone = result == kOk;
        break;
    default:
        result = DecodeProgressiveScan(s);
        if (result == kOk) {
            ++s.scansDecoded;
            MarkPassesDone(s);
            if (AllPassesDone(s)) {
                ReconstructProgressive(s);
                *pictureDone = true;
            }
        } else if (s.scansDecoded > 0) {
            // A broken later scan: the picture as far as it came.
            ReconstructProgressive(s);
            *pictureDone = true;
            result = kOk;
        }
        break;
    }
    s.readPos = static_cast<uint32_t>(s.reader.pos - s.input);
    return result;
}

int DecodeJpegScans(JpegDecoderState& s)
{
    const int result = RunJpegMarkerLoop(s, LoopMode::Decode);
    if (s.rowsEmitted == s.height) {
        return kOk;
    }
    if (s.mode == kJpegModeProgressive && s.scansDecoded > 0 && (result == kOk || result == kInputEnded)) {
        // The image ended before its last passes: what the scans so far rebuild.
        ReconstructProgressive(s);
        return kOk;
    }
    return result == kOk ? kInputEnded : result;
}

void FreeDecodeBuffers(JpegDecoderState& s)
{
    std::free(s.arena);
    s.arena = nullptr;
    s.block = nullptr;
    s.upsampled[0] = nullptr;
    s.upsampled[1] = nullptr;
    for (JpegComponent& c : s.components) {
        c.rows = nullptr;
        c.coefficients = nullptr;
    }
}

} // namespace jpeg
