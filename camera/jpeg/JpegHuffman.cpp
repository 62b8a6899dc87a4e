// Huffman decoding tables: building the lookup entries from a DHT's counts and values,
// and the standard tables that MJPG frames rely on when they carry none.
#include <cstring>

#include "JpegBitReader.h"
#include "JpegInternal.h"

namespace jpeg
{

namespace
{

// Walks the 15 diagonals of an 8 x 8 block, where row + col is constant, and records row * 8 + col
// for each cell visited. The first entries come out as 0, 1, 8, 16, 9, 2.
constexpr ZigzagTable MakeZigzag()
{
    ZigzagTable table{};
    int index = 0;
    for (int diagonal = 0; diagonal < 15; ++diagonal) {
        // Even diagonals run up and to the right, odd ones down and to the left.
        for (int step = 0; step <= diagonal; ++step) {
            const int row = (diagonal % 2 == 0) ? diagonal - step : step;
            const int col = diagonal - row;
            // From diagonal 8 on, part of the walk lies outside the block. Skipping those cells
            // without advancing index makes it end at exactly 64.
            if (row < 8 && col < 8) {
                table.natural[index++] = static_cast<uint8_t>(row * 8 + col);
            }
        }
    }
    // Position 63 is the block's last coefficient, so an index that runs over still names a cell
    // of the block.
    for (int extra = 64; extra < 80; ++extra) {
        table.natural[extra] = 63;
    }
    return table;
}

// counts is indexed by code length, with entry 0 unused: one code of 2 bits, five of 3 bits, then
// one each of 4 to 9 bits, 12 in all. A DC value is the number of magnitude bits that follow the
// code.
const StandardHuffmanTable kDcLuminance = {
    {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};

const StandardHuffmanTable kDcChrominance = {
    {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};

// An AC value holds the run of zeros in its high four bits and the magnitude size in its low four.
// 0x00 ends the block and 0xF0 stands for sixteen zeros.
const StandardHuffmanTable kAcLuminance = {
    {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
     0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
     0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
     0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA},
    162};

const StandardHuffmanTable kAcChrominance = {
    {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
     0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
     0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
     0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
     0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA},
    162};

} // namespace

const ZigzagTable kZigzag = MakeZigzag();

const StandardHuffmanTable& StandardDcLuminance()
{
    return kDcLuminance;
}
const StandardHuffmanTable& StandardDcChrominance()
{
    return kDcChrominance;
}
const StandardHuffmanTable& StandardAcLuminance()
{
    return kAcLuminance;
}
const StandardHuffmanTable& StandardAcChrominance()
{
    return kAcChrominance;
}

// Codes are canonical: consecutive within a length, then doubled for the next. The first pass
// fills the per-length limits and the symbol lookup, the second the combined lookup. counts and
// values must be set beforehand.
int BuildHuffmanTable(JpegHuffmanTable& table, bool ac)
{
    constexpr int kLookBits = kJpegHuffmanLookupBits;
    std::memset(table.lookup, 0, sizeof(table.lookup));
    std::memset(table.lookupValue, 0, sizeof(table.lookupValue));

    uint32_t code = 0;
    int32_t index = 0;
    for (int length = 1; length <= 16; ++length) {
        const uint32_t count = table.counts[length];
        // A code's place in values is code + valueOffset[length]. In the DC luminance table the
        // 3-bit codes start at 2 (binary 010) with index 1, so the offset is -1.
        table.valueOffset[length] = index - static_cast<int32_t>(code);
        // Also keeps the writes below inside lookup, since code + i stays under 1 << length.
        if (code + count > (1u << length)) {
            return kBadHuffmanTable; // more codes than this length can hold
        }
        for (uint32_t i = 0; i < count && length <= kLookBits; ++i) {
            // A short code owns every lookup slot that begins with its bits, whatever follows
            // them. Slots left at zero mean no code this short, because a filled entry has a
            // length of at least 1.
            const uint32_t first = (code + i) << (kLookBits - length);
            const uint32_t span = 1u << (kLookBits - length);
            const uint8_t symbol = table.values[index + static_cast<int32_t>(i)];
            for (uint32_t j = 0; j < span; ++j) {
                table.lookup[first + j] = static_cast<uint16_t>((length << 8) | symbol);
            }
        }
        code += count;
        index += static_cast<int32_t>(count);
        // The first value past this length's codes, left-aligned to 16 bits. For DC luminance,
        // code is 7 after length 3, giving 0xE000; a 16-bit window below that starts with a code
        // of at most 3 bits.
        table.limit[length] = code << (16 - length);
        code <<= 1;
    }
    table.limit[0] = 0;
    // Larger than any 16-bit window, so a search for the first limit above the window ends at 17
    // at the latest.
    table.limit[17] = 0xFFFFFFFFu;
    if (index > 256) {
        return kBadHuffmanTable;
    }

    // A code and its magnitude bits with one lookup.
    constexpr int kValueBits = kJpegHuffmanValueBits;
    // Starts the same code sequence again; the counts have passed the checks above, so code and
    // index stay in range here.
    uint32_t first = 0;
    index = 0;
    code = 0;
    for (int length = 1; length <= kValueBits; ++length) {
        for (uint32_t i = 0; i < table.counts[length]; ++i, ++code, ++index) {
            const uint8_t symbol = table.values[index];
            const int run = ac ? symbol >> 4 : 0;
            const int size = ac ? symbol & 15 : symbol;
            int tableRun = run;
            if (ac && size == 0) {
                // With size 0, run 15 is the sixteen-zero skip and every other run is taken as end
                // of block.
                tableRun = run == 15 ? kRunSixteenZeros : kRunEndOfBlock;
            } else if ((!ac && size > 11) || length + size > kValueBits) {
                continue; // longer ones, and DC sizes past 11 that the slow path refuses
            }
            // Bits to consume for code and magnitude together: AC luminance symbol 0x01 has a
            // 2-bit code and size 1, so 3 bits.
            const int used = (ac && size == 0) ? length : length + size;
            first = code << (kValueBits - length);
            const uint32_t span = 1u << (kValueBits - length);
            for (uint32_t j = 0; j < span; ++j) {
                const uint32_t look = first + j;
                int32_t value = 0;
                if (size != 0 && !(ac && size == 0)) {
                    // look holds the code, then the magnitude, then unrelated bits. The shift
                    // drops the unrelated bits and the mask removes the code.
                    const uint32_t bits = (look >> (kValueBits - length - size)) & ((1u << size) - 1);
                    value = ExtendMagnitude(bits, size);
                }
                table.lookupValue[look] = MakeValueEntry(value, tableRun, used);
            }
        }
        code <<= 1;
    }
    // Reached only after both passes have succeeded.
    table.defined = 1;
    return kOk;
}

// Slot 0 takes the luminance table and slot 1 the chrominance one; higher slots have no standard
// table and fail with the table untouched.
int InstallStandardHuffmanTable(JpegHuffmanTable& table, bool ac, int slot)
{
    if (slot > 1) {
        return kBadHuffmanTable;
    }
    const StandardHuffmanTable& codes =
        ac ? (slot == 0 ? kAcLuminance : kAcChrominance) : (slot == 0 ? kDcLuminance : kDcChrominance);
    std::memcpy(table.counts, codes.counts, sizeof(table.counts));
    // DC tables supply only 12 values, so the rest is zeroed rather than left from an earlier
    // table.
    std::memset(table.values, 0, sizeof(table.values));
    std::memcpy(table.values, codes.values, codes.valueCount);
    return BuildHuffmanTable(table, ac);
}

} // namespace jpeg
