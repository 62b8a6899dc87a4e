// Sequential (baseline and extended) Huffman scans: every component in one interleaved
// scan, each MCU row transformed and written out as soon as it is decoded.
#include "JpegBitReader.h"
#include "JpegScanParts.h"

namespace jpeg
{

namespace
{

// T.81 F.2.2: one block's DC value and AC coefficients into a zeroed block, natural order;
// *lastIndex gets the zig-zag index of the last coefficient written. False on undecodable
// data.
JPEG_FORCE_INLINE bool DecodeBlock(JpegBitReader& br, const JpegHuffmanTable& dcTable, const JpegHuffmanTable& acTable,
                                   int32_t& lastDc, int16_t* block, int* lastIndex)
{
    if (br.count < kJpegHuffmanValueBits) {
        FillBits(br);
    }
    int32_t diff;
    const int32_t dcEntry = PeekValueEntry(br, dcTable);
    if (dcEntry != 0) {
        ConsumeBits(br, EntryBits(dcEntry));
        diff = EntryValue(dcEntry);
    } else {
        const int size = DecodeSymbol(br, dcTable);
        if (static_cast<unsigned>(size) > 11) {
            return false;
        }
        diff = size != 0 ? ReceiveExtend(br, size) : 0;
    }
    lastDc = WrapToInt16(lastDc + diff);
    block[0] = static_cast<int16_t>(lastDc);

    int last = 0;
    int k = 1;
    while (k < 64) {
        if (br.count < kJpegHuffmanValueBits) {
            FillBits(br); // the value lookup reads that many bits; the slow path refills itself
        }
        const int32_t entry = PeekValueEntry(br, acTable);
        if (entry != 0) {
            // A value after its run, sixteen zeros, or the end of the block.
            ConsumeBits(br, EntryBits(entry));
            k += EntryRun(entry);
            if (k > 63) {
                if (EntryRun(entry) == kRunEndOfBlock) {
                    break;
                }
                return false; // a run past the last coefficient
            }
            block[kZigzag.natural[k]] = static_cast<int16_t>(EntryValue(entry));
            last = k;
            ++k;
            continue;
        }
        const int symbol = DecodeSymbol(br, acTable);
        if (symbol < 0) {
            return false;
        }
        const int run = symbol >> 4;
        const int size = symbol & 15;
        if (size == 0) {
            if (run != 15) {
                break; // end of block
            }
            if (k > 48) {
                return false; // sixteen zeros past the last coefficient
            }
            k += 16;
            continue;
        }
        k += run;
        if (k > 63) {
            return false;
        }
        block[kZigzag.natural[k]] = static_cast<int16_t>(ReceiveExtend(br, size));
        last = k;
        ++k;
    }
    *lastIndex = last;
    return true;
}

struct BlockJob
{
    JpegComponent* component;
    const JpegHuffmanTable* dc;
    const JpegHuffmanTable* ac;
    uint32_t bh; // block position inside the MCU
    uint32_t bv;
};

} // namespace

int DecodeSequentialScan(JpegDecoderState& s)
{
    BlockJob jobs[10];
    int jobCount = 0;
    for (int i = 0; i < s.scanComponentCount; ++i) {
        JpegComponent& c = s.components[s.scanComponents[i]];
        for (uint32_t bv = 0; bv < c.v; ++bv) {
            for (uint32_t bh = 0; bh < c.h; ++bh) {
                if (jobCount == 10) {
                    return kNotSupported;
                }
                jobs[jobCount++] = {&c, &s.dcTables[c.dcSelector], &s.acTables[c.acSelector], bh, bv};
            }
        }
    }

    const Kernels& kernels = *s.kernels;
    int16_t* block = s.block;
    JpegBitReader br = s.reader;
    int result = kOk;
    for (uint32_t mcuRow = 0; mcuRow < s.mcuRows && result == kOk; ++mcuRow) {
        for (uint32_t mcuX = 0; mcuX < s.mcusPerRow; ++mcuX) {
            result = RestartIfDue(s, br);
            if (result != kOk) {
                break;
            }
            for (int j = 0; j < jobCount; ++j) {
                const BlockJob& job = jobs[j];
                JpegComponent& c = *job.component;
                int lastIndex = 0;
                if (!DecodeBlock(br, *job.dc, *job.ac, c.lastDc, block, &lastIndex)) {
                    result = kBadData;
                    break;
                }
                uint8_t* out = ComponentRow(c, (mcuRow * c.v + job.bv) * 8) + (mcuX * c.h + job.bh) * 8;
                StoreBlock(kernels, block, lastIndex, c.quant, out, c.rowStride);
            }
            if (result == kOk && Overran(br)) {
                result = kInputEnded;
            }
            if (result != kOk) {
                std::memset(block, 0, 64 * sizeof(int16_t));
                break;
            }
        }
        if (result == kOk) {
            FinishMcuRow(s, mcuRow);
        }
    }
    s.reader = br;
    return result;
}

} // namespace jpeg
