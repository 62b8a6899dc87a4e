// Reading Huffman-coded bits: the byte stuffing of entropy-coded data, markers that end
// it, and code lookup with the tables' lookahead entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include <camera/JpegDecoder.h>

#if defined(_MSC_VER)
#define JPEG_FORCE_INLINE __forceinline
#else
#define JPEG_FORCE_INLINE inline __attribute__((always_inline))
#endif

namespace jpeg
{

inline void StartBitReader(JpegBitReader& br, const uint8_t* pos, const uint8_t* end)
{
    br.pos = pos;
    br.end = end;
    br.bits = 0;
    br.count = 0;
    br.padBits = 0;
    br.eobRun = 0;
}

constexpr int kWordBits = static_cast<int>(sizeof(JpegBitWord) * 8);
// Bits the buffer holds at least after FillBits: 57 in a 64-bit word, 25 in a 32-bit one.
constexpr int kFilledBits = kWordBits - 7;

// Byte by byte through stuffed zeros up to a marker or the end of the input.
inline void FillBitsCarefully(JpegBitReader& br)
{
    const uint8_t* pos = br.pos;
    while (br.count <= kWordBits - 8) {
        uint32_t byte = 0;
        if (pos < br.end) {
            byte = *pos;
            if (byte != 0xFF) {
                ++pos;
            } else if (br.end - pos >= 2 && pos[1] == 0x00) {
                pos += 2;
            } else {
                br.end = pos; // stays on the marker
                byte = 0;
                br.padBits += 8;
            }
        } else {
            br.padBits += 8;
        }
        br.bits |= static_cast<JpegBitWord>(byte) << (kWordBits - 8 - br.count);
        br.count += 8;
    }
    br.pos = pos;
}

JPEG_FORCE_INLINE JpegBitWord LoadBigEndianWord(const uint8_t* p)
{
    JpegBitWord word = 0;
    for (size_t i = 0; i < sizeof(JpegBitWord); ++i) {
        word = (word << 8) | p[i];
    }
    return word;
}

// True when none of the word's bytes is 0xFF.
JPEG_FORCE_INLINE bool NoByteIsFF(JpegBitWord word)
{
    constexpr JpegBitWord kOnes = static_cast<JpegBitWord>(0x0101010101010101ull);
    constexpr JpegBitWord kHighs = static_cast<JpegBitWord>(0x8080808080808080ull);
    const JpegBitWord inverted = ~word;
    return ((inverted - kOnes) & ~inverted & kHighs) == 0;
}

// Tops the bit buffer up to at least kFilledBits bits. A marker (0xFF not followed by 0x00)
// or the end of the input ends the data: zero bits are appended from then on and counted,
// so that a decode that used them can be told apart (see Overran).
JPEG_FORCE_INLINE void FillBits(JpegBitReader& br)
{
    if (br.end - br.pos >= static_cast<ptrdiff_t>(sizeof(JpegBitWord))) {
        const uint8_t* p = br.pos;
        const JpegBitWord word = LoadBigEndianWord(p);
        if (NoByteIsFF(word)) {
            // No stuffing and no marker among the next bytes: as many as fit at once.
            const int bytes = (kWordBits - br.count) >> 3;
            br.bits |= word >> br.count;
            br.count += bytes * 8;
            if (br.count < kWordBits) {
                br.bits &= ~static_cast<JpegBitWord>(0)
                           << (kWordBits - br.count); // the part of a byte that did not fit
            }
            br.pos = p + bytes;
            return;
        }
    }
    FillBitsCarefully(br);
}

// True once bits past the end of the data were used.
inline bool Overran(const JpegBitReader& br)
{
    return br.count < br.padBits;
}

JPEG_FORCE_INLINE void ConsumeBits(JpegBitReader& br, int n)
{
    br.bits <<= n;
    br.count -= n;
}

// 1..16 bits as an unsigned value.
JPEG_FORCE_INLINE uint32_t ReadBits(JpegBitReader& br, int n)
{
    if (br.count < n) {
        FillBits(br);
    }
    const uint32_t value = static_cast<uint32_t>(br.bits >> (kWordBits - n));
    ConsumeBits(br, n);
    return value;
}

JPEG_FORCE_INLINE uint32_t ReadBit(JpegBitReader& br)
{
    return ReadBits(br, 1);
}

// T.81 F.2.2.1 EXTEND: n magnitude bits (1..15) to a signed value.
JPEG_FORCE_INLINE int32_t ExtendMagnitude(uint32_t bits, int n)
{
    const int32_t value = static_cast<int32_t>(bits);
    return value < (1 << (n - 1)) ? value - (1 << n) + 1 : value;
}

JPEG_FORCE_INLINE int32_t ReceiveExtend(JpegBitReader& br, int n)
{
    return ExtendMagnitude(ReadBits(br, n), n);
}

// Entries of JpegHuffmanTable::lookupValue: bits used, run before the value, the value.
constexpr int kValueShift = kWordBits - kJpegHuffmanValueBits;
constexpr int kRunEndOfBlock = 64; // AC end of block; sixteen zeros are a run of 15
constexpr int kRunSixteenZeros = 15;

inline int32_t MakeValueEntry(int32_t value, int run, int bits)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16) |
                                (static_cast<uint32_t>(run) << 8) | static_cast<uint32_t>(bits));
}

JPEG_FORCE_INLINE int EntryBits(int32_t entry)
{
    return entry & 0xFF;
}

JPEG_FORCE_INLINE int EntryRun(int32_t entry)
{
    return (entry >> 8) & 0x7F;
}

JPEG_FORCE_INLINE int32_t EntryValue(int32_t entry)
{
    return entry >> 16;
}

// The lookupValue entry for the next bits (they must be there: count >= 32 or padding).
JPEG_FORCE_INLINE int32_t PeekValueEntry(const JpegBitReader& br, const JpegHuffmanTable& table)
{
    return table.lookupValue[br.bits >> kValueShift];
}

// Decodes one Huffman symbol; -1 for a code the table does not hold.
JPEG_FORCE_INLINE int DecodeSymbol(JpegBitReader& br, const JpegHuffmanTable& table)
{
    if (br.count < 16) {
        FillBits(br);
    }
    const uint32_t look = static_cast<uint32_t>(br.bits >> (kWordBits - kJpegHuffmanLookupBits));
    const uint32_t entry = table.lookup[look];
    if (entry != 0) {
        ConsumeBits(br, static_cast<int>(entry >> 8));
        return static_cast<int>(entry & 0xFF);
    }
    const uint32_t code = static_cast<uint32_t>(br.bits >> (kWordBits - 16));
    int length = kJpegHuffmanLookupBits + 1;
    while (code >= table.limit[length]) {
        ++length;
    }
    if (length > 16) {
        return -1;
    }
    ConsumeBits(br, length);
    return table.values[static_cast<int32_t>(code >> (16 - length)) + table.valueOffset[length]];
}

} // namespace jpeg
