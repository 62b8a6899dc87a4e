// AVX2 kernels: the scalar reference's integer arithmetic on 256-bit vectors. Every function
// here carries the instruction set in its own target attribute, so that this file builds with
// the same flags as the rest of the decoder and nothing in it runs unless the processor has
// AVX2 (see JpegCpu.cpp). It includes no header with inline code that other files share.
//
// - Inverse DCT: both passes of one block in eight vectors of 32-bit sums (each a whole row
//   or column), the coefficient pairs of _mm256_madd_epi16 formed once per pass.
// - Colour conversion fused with the chroma up-sampling: the chroma rows are read once,
//   their triangle filter computed in registers, and 64 pixels (32 for 4:4:4) written per
//   step; the output bytes are interleaved with one byte shuffle per colour and a blend.
#include <cstddef>
#include <cstdint>

#include "JpegKernels.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#define JPEG_HAVE_AVX2 1
#define JPEG_AVX2 __attribute__((target("avx2")))
#define JPEG_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))
#include <immintrin.h>
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#define JPEG_HAVE_AVX2 1
#define JPEG_AVX2
#define JPEG_AVX2_INLINE __forceinline
#include <immintrin.h>
#endif

namespace jpeg
{

#if defined(JPEG_HAVE_AVX2)

namespace
{

// Tables of 32 bytes (the same 16 in both halves for the in-lane byte shuffles), made at
// compile time.
struct ByteTable
{
    uint8_t bytes[32];
};

JPEG_AVX2_INLINE __m256i Load(const ByteTable& table)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.bytes));
}

JPEG_AVX2_INLINE __m256i Load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// A pair of 16-bit multipliers for _mm256_madd_epi16 over interleaved (a, b) inputs.
JPEG_AVX2_INLINE __m256i Pair(int16_t a, int16_t b)
{
    return _mm256_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16) |
                                                  static_cast<uint16_t>(a)));
}

// ---------------------------------------------------------------------------------------
// Inverse DCT

// Coefficient times quantisation value (16-bit unsigned), saturated to 16 bits.
JPEG_AVX2_INLINE __m256i Dequantise(__m256i coef, __m256i quant)
{
    const __m256i lo = _mm256_mullo_epi16(coef, quant);
    // pmulhw reads the multiplier as signed: add the coefficient back where it is >= 32768.
    const __m256i hi =
        _mm256_add_epi16(_mm256_mulhi_epi16(coef, quant), _mm256_and_si256(coef, _mm256_srai_epi16(quant, 15)));
    // The product fits when its high half is the sign of its low half; otherwise its sign
    // picks the limit.
    const __m256i fits = _mm256_cmpeq_epi16(hi, _mm256_srai_epi16(lo, 15));
    const __m256i limit = _mm256_xor_si256(_mm256_srai_epi16(hi, 15), _mm256_set1_epi16(0x7FFF));
    return _mm256_blendv_epi8(limit, lo, fits);
}

// Two coefficient rows (16 values from `row` on) dequantised; the rows are cleared behind
// them for the next block. The result's 64-bit quarters are reordered to (row r columns 0..3,
// row r + 1 columns 0..3 | row r columns 4..7, row r + 1 columns 4..7), so that unpacking two
// such vectors pairs their rows column by column, all eight columns at once.
JPEG_AVX2_INLINE __m256i LoadRowPair(int16_t* block, const uint16_t* quant, int row)
{
    __m256i* const source = reinterpret_cast<__m256i*>(block + row * 8);
    const __m256i rows = Dequantise(_mm256_loadu_si256(source), Load(quant + row * 8));
    _mm256_storeu_si256(source, _mm256_setzero_si256());
    return _mm256_permute4x64_epi64(rows, 0xD8);
}

// One 8-point inverse DCT on eight lanes of 32 bits: xAB holds the inputs A and B of each
// lane as a 16-bit pair. The outputs are (sum + bias) >> Shift, not yet saturated.
template <int Shift>
JPEG_AVX2_INLINE void Idct1D(__m256i x04, __m256i x15, __m256i x26, __m256i x37, __m256i bias, __m256i out[8])
{
    const __m256i tmp0 = _mm256_add_epi32(_mm256_madd_epi16(x04, Pair(8192, 8192)), bias);
    const __m256i tmp1 = _mm256_add_epi32(_mm256_madd_epi16(x04, Pair(8192, -8192)), bias);
    const __m256i tmp3 = _mm256_madd_epi16(x26, Pair(10703, 4433));
    const __m256i tmp2 = _mm256_madd_epi16(x26, Pair(4433, -10704));
    const __m256i e10 = _mm256_add_epi32(tmp0, tmp3);
    const __m256i e13 = _mm256_sub_epi32(tmp0, tmp3);
    const __m256i e11 = _mm256_add_epi32(tmp1, tmp2);
    const __m256i e12 = _mm256_sub_epi32(tmp1, tmp2);

    const __m256i o0 =
        _mm256_add_epi32(_mm256_madd_epi16(x15, Pair(2260, 9633)), _mm256_madd_epi16(x37, Pair(-6436, -11363)));
    const __m256i o1 =
        _mm256_add_epi32(_mm256_madd_epi16(x15, Pair(6437, 2261)), _mm256_madd_epi16(x37, Pair(-11362, 9633)));
    const __m256i o2 =
        _mm256_add_epi32(_mm256_madd_epi16(x15, Pair(9633, -11362)), _mm256_madd_epi16(x37, Pair(-2259, -6436)));
    const __m256i o3 =
        _mm256_add_epi32(_mm256_madd_epi16(x15, Pair(11363, 6437)), _mm256_madd_epi16(x37, Pair(9633, 2260)));

    out[0] = _mm256_srai_epi32(_mm256_add_epi32(e10, o3), Shift);
    out[7] = _mm256_srai_epi32(_mm256_sub_epi32(e10, o3), Shift);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(e11, o2), Shift);
    out[6] = _mm256_srai_epi32(_mm256_sub_epi32(e11, o2), Shift);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(e12, o1), Shift);
    out[5] = _mm256_srai_epi32(_mm256_sub_epi32(e12, o1), Shift);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(e13, o0), Shift);
    out[4] = _mm256_srai_epi32(_mm256_sub_epi32(e13, o0), Shift);
}

// The same for lanes whose inputs 4..7 are zero, from the pairs (0, 2) and (1, 3).
template <int Shift>
JPEG_AVX2_INLINE void Idct1DCorner(__m256i x02, __m256i x13, __m256i bias, __m256i out[8])
{
    const __m256i e10 = _mm256_add_epi32(_mm256_madd_epi16(x02, Pair(8192, 10703)), bias);
    const __m256i e13 = _mm256_add_epi32(_mm256_madd_epi16(x02, Pair(8192, -10703)), bias);
    const __m256i e11 = _mm256_add_epi32(_mm256_madd_epi16(x02, Pair(8192, 4433)), bias);
    const __m256i e12 = _mm256_add_epi32(_mm256_madd_epi16(x02, Pair(8192, -4433)), bias);

    const __m256i o0 = _mm256_madd_epi16(x13, Pair(2260, -6436));
    const __m256i o1 = _mm256_madd_epi16(x13, Pair(6437, -11362));
    const __m256i o2 = _mm256_madd_epi16(x13, Pair(9633, -2259));
    const __m256i o3 = _mm256_madd_epi16(x13, Pair(11363, 9633));

    out[0] = _mm256_srai_epi32(_mm256_add_epi32(e10, o3), Shift);
    out[7] = _mm256_srai_epi32(_mm256_sub_epi32(e10, o3), Shift);
    out[1] = _mm256_srai_epi32(_mm256_add_epi32(e11, o2), Shift);
    out[6] = _mm256_srai_epi32(_mm256_sub_epi32(e11, o2), Shift);
    out[2] = _mm256_srai_epi32(_mm256_add_epi32(e12, o1), Shift);
    out[5] = _mm256_srai_epi32(_mm256_sub_epi32(e12, o1), Shift);
    out[3] = _mm256_srai_epi32(_mm256_add_epi32(e13, o0), Shift);
    out[4] = _mm256_srai_epi32(_mm256_sub_epi32(e13, o0), Shift);
}

constexpr ByteTable kPairColumns = {{0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                     0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15}};
constexpr ByteTable kPairCornerColumns = {{0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15}};
constexpr ByteTable kTranspose4x4 = {{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                      0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}};

// Column pass results of rows a and b (32-bit, natural column order), saturated to 16 bits
// and arranged as the row pass's pairs: (row a: (0, 4), (1, 5), (2, 6), (3, 7) | row b: ...).
JPEG_AVX2_INLINE __m256i RowPairs(__m256i a, __m256i b, __m256i pairColumns)
{
    return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8), pairColumns);
}

// The row pass's results (vector k: column k, lane l: row rowOfLane[l]) saturated to 0..255
// and stored as eight rows of eight bytes.
JPEG_AVX2_INLINE void StorePixels(const __m256i w[8], const int rowOfLane[8], uint8_t* out, uint32_t stride)
{
    // Bytes of columns 0..3 and of columns 4..7, each lane's rows together.
    const __m256i transpose = Load(kTranspose4x4);
    const __m256i left = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(w[0], w[1]), _mm256_packs_epi32(w[2], w[3])), transpose);
    const __m256i right = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(w[4], w[5]), _mm256_packs_epi32(w[6], w[7])), transpose);
    // Eight bytes a row: the rows of lanes (0, 1 | 4, 5) and (2, 3 | 6, 7).
    const __m256i first = _mm256_unpacklo_epi32(left, right);
    const __m256i second = _mm256_unpackhi_epi32(left, right);
    const __m128i pieces[4] = {_mm256_castsi256_si128(first), _mm256_castsi256_si128(second),
                               _mm256_extracti128_si256(first, 1), _mm256_extracti128_si256(second, 1)};
    for (int i = 0; i < 4; ++i) {
        uint8_t* const low = out + static_cast<size_t>(rowOfLane[2 * i]) * stride;
        uint8_t* const high = out + static_cast<size_t>(rowOfLane[2 * i + 1]) * stride;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(low), pieces[i]);
        _mm_storeh_pd(reinterpret_cast<double*>(high), _mm_castsi128_pd(pieces[i]));
    }
}

JPEG_AVX2 void IdctAvx2(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride)
{
    // Columns: lanes are the eight columns, the pairs are input rows (0, 4), (1, 5) ...
    const __m256i r01 = LoadRowPair(block, quant, 0);
    const __m256i r23 = LoadRowPair(block, quant, 2);
    const __m256i r45 = LoadRowPair(block, quant, 4);
    const __m256i r67 = LoadRowPair(block, quant, 6);
    __m256i pass1[8];
    Idct1D<11>(_mm256_unpacklo_epi16(r01, r45), _mm256_unpackhi_epi16(r01, r45), _mm256_unpacklo_epi16(r23, r67),
               _mm256_unpackhi_epi16(r23, r67), _mm256_set1_epi32(1 << 10), pass1);

    // Rows: lanes are the rows in the order (0, 2, 4, 6 | 1, 3, 5, 7), the pairs are input
    // columns (0, 4), (1, 5) ...: a transposition of 32-bit pairs.
    const __m256i pairColumns = Load(kPairColumns);
    const __m256i z01 = RowPairs(pass1[0], pass1[1], pairColumns);
    const __m256i z23 = RowPairs(pass1[2], pass1[3], pairColumns);
    const __m256i z45 = RowPairs(pass1[4], pass1[5], pairColumns);
    const __m256i z67 = RowPairs(pass1[6], pass1[7], pairColumns);
    const __m256i lo0 = _mm256_unpacklo_epi32(z01, z23);
    const __m256i hi0 = _mm256_unpackhi_epi32(z01, z23);
    const __m256i lo1 = _mm256_unpacklo_epi32(z45, z67);
    const __m256i hi1 = _mm256_unpackhi_epi32(z45, z67);
    __m256i pass2[8];
    Idct1D<18>(_mm256_unpacklo_epi64(lo0, lo1), _mm256_unpackhi_epi64(lo0, lo1), _mm256_unpacklo_epi64(hi0, hi1),
               _mm256_unpackhi_epi64(hi0, hi1), _mm256_set1_epi32((1 << 17) + (128 << 18)), pass2);

    static const int kRowOfLane[8] = {0, 2, 4, 6, 1, 3, 5, 7};
    StorePixels(pass2, kRowOfLane, out, stride);
}

JPEG_AVX2 void IdctCornerAvx2(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride)
{
    // Rows 4..7 have no coefficients: the column pass pairs input rows (0, 2) and (1, 3).
    const __m256i r01 = LoadRowPair(block, quant, 0);
    const __m256i r23 = LoadRowPair(block, quant, 2);
    __m256i pass1[8];
    Idct1DCorner<11>(_mm256_unpacklo_epi16(r01, r23), _mm256_unpackhi_epi16(r01, r23), _mm256_set1_epi32(1 << 10),
                     pass1);

    // Columns 4..7 have no coefficients, so the column pass left them zero: the row pass
    // takes columns 0..3 of each row, paired (0, 2) and (1, 3), rows in the order
    // (0, 1, 4, 5 | 2, 3, 6, 7).
    const __m256i pairColumns = Load(kPairCornerColumns);
    const __m256i rows0123 = _mm256_shuffle_epi8(
        _mm256_packs_epi32(_mm256_permute2x128_si256(pass1[0], pass1[2], 0x20),
                           _mm256_permute2x128_si256(pass1[1], pass1[3], 0x20)),
        pairColumns);
    const __m256i rows4567 = _mm256_shuffle_epi8(
        _mm256_packs_epi32(_mm256_permute2x128_si256(pass1[4], pass1[6], 0x20),
                           _mm256_permute2x128_si256(pass1[5], pass1[7], 0x20)),
        pairColumns);
    __m256i pass2[8];
    Idct1DCorner<18>(_mm256_unpacklo_epi64(rows0123, rows4567), _mm256_unpackhi_epi64(rows0123, rows4567),
                     _mm256_set1_epi32((1 << 17) + (128 << 18)), pass2);

    static const int kRowOfLane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    StorePixels(pass2, kRowOfLane, out, stride);
}

// ---------------------------------------------------------------------------------------
// Colour conversion

// Sixteen pixels' B, G, R (16-bit, unclamped) from Y and the centred Cb, Cr (value - 128).
JPEG_AVX2_INLINE void YccToBgr16(__m256i y, __m256i cb, __m256i cr, __m256i* b, __m256i* g, __m256i* r)
{
    // R = Y + 1.40200 Cr: 91881 = 65536 + 26345, and for Cr in -128..127 the rounded
    // (26345 Cr + 32768) >> 16 equals pmulhrsw's (13175 Cr + 16384) >> 15 (the kernel tests
    // try every value).
    *r = _mm256_add_epi16(_mm256_add_epi16(y, cr), _mm256_mulhrs_epi16(cr, _mm256_set1_epi16(13175)));
    // B = Y + 1.77200 Cb: 116130 = 2 x 65536 - 2 x 7471, and (-14942 Cb + 32768) >> 16 is
    // (-7471 Cb + 16384) >> 15 exactly.
    *b = _mm256_add_epi16(_mm256_add_epi16(y, _mm256_add_epi16(cb, cb)),
                          _mm256_mulhrs_epi16(cb, _mm256_set1_epi16(-7471)));
    // G = Y - 0.34414 Cb - 0.71414 Cr: -46802 = -65536 + 18734, the sum in 32 bits.
    const __m256i k = Pair(-22554, 18734);
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cb, cr), k), half), 16);
    const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cb, cr), k), half), 16);
    *g = _mm256_add_epi16(_mm256_sub_epi16(y, cr), _mm256_packs_epi32(lo, hi));
}

// How the 16 pixels of one 128-bit lane lie in its bytes before they are interleaved:
// kPairs after packing even and odd pixels (pixels 0, 2 .. 14, 1, 3 .. 15), kQuads after
// packing pixels 4m, 4m + 1, 4m + 2, 4m + 3 (pixels 0, 4, 8, 12, 1, 5 ...).
enum class Order
{
    kPairs,
    kQuads,
};

constexpr int BytePosition(Order order, int pixel)
{
    return order == Order::kPairs ? (pixel % 2 == 0 ? pixel / 2 : 8 + pixel / 2) : 4 * (pixel % 4) + pixel / 4;
}

// The interleaved B, G, R bytes of 16 pixels are 48 bytes; byte p of each 16-byte third
// holds colour c of a pixel i with 3 i + c = p (mod 16), i = 11 (p - c) mod 16 as 3 x 11 = 1
// (mod 16). One shuffle puts each colour's pixels at those bytes, and each third then
// takes byte p from colour (third + p) mod 3.
constexpr ByteTable ColourShuffle(Order order, int colour)
{
    ByteTable table{};
    for (int p = 0; p < 16; ++p) {
        const int pixel = (11 * (p - colour + 16)) % 16;
        table.bytes[p] = static_cast<uint8_t>(BytePosition(order, pixel));
        table.bytes[p + 16] = table.bytes[p];
    }
    return table;
}

constexpr ByteTable ThirdMask(int third, int colour)
{
    ByteTable table{};
    for (int p = 0; p < 16; ++p) {
        table.bytes[p] = (third + p) % 3 == colour ? 0x80 : 0;
        table.bytes[p + 16] = table.bytes[p];
    }
    return table;
}

constexpr ByteTable kShufflePairs[3] = {ColourShuffle(Order::kPairs, 0), ColourShuffle(Order::kPairs, 1),
                                        ColourShuffle(Order::kPairs, 2)};
constexpr ByteTable kShuffleQuads[3] = {ColourShuffle(Order::kQuads, 0), ColourShuffle(Order::kQuads, 1),
                                        ColourShuffle(Order::kQuads, 2)};
constexpr ByteTable kGreenOfThird[3] = {ThirdMask(0, 1), ThirdMask(1, 1), ThirdMask(2, 1)};
constexpr ByteTable kRedOfThird[3] = {ThirdMask(0, 2), ThirdMask(1, 2), ThirdMask(2, 2)};

// Two groups of 16 pixels (one a lane) from B, G, R bytes laid out as `shuffles` says, to
// 48 interleaved bytes each at lowOut and highOut.
JPEG_AVX2_INLINE void StoreBgrGroups(__m256i b, __m256i g, __m256i r, const ByteTable shuffles[3], uint8_t* lowOut,
                                     uint8_t* highOut)
{
    b = _mm256_shuffle_epi8(b, Load(shuffles[0]));
    g = _mm256_shuffle_epi8(g, Load(shuffles[1]));
    r = _mm256_shuffle_epi8(r, Load(shuffles[2]));
    for (int third = 0; third < 3; ++third) {
        const __m256i bytes =
            _mm256_blendv_epi8(_mm256_blendv_epi8(b, g, Load(kGreenOfThird[third])), r, Load(kRedOfThird[third]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lowOut + 16 * third), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(highOut + 16 * third), _mm256_extracti128_si256(bytes, 1));
    }
}

// 32 pixels whose even and odd pixels come as 16-bit lanes (pixel 2m and 2m + 1 in lane m).
JPEG_AVX2_INLINE void StoreBgr32(const __m256i b[2], const __m256i g[2], const __m256i r[2], uint8_t* out)
{
    StoreBgrGroups(_mm256_packus_epi16(b[0], b[1]), _mm256_packus_epi16(g[0], g[1]), _mm256_packus_epi16(r[0], r[1]),
                   kShufflePairs, out, out + 48);
}

// 64 pixels whose four phases come as 16-bit lanes (pixel 4m + t in lane m of vector t).
JPEG_AVX2_INLINE void StoreBgr64(const __m256i b[4], const __m256i g[4], const __m256i r[4], uint8_t* out)
{
    __m256i groups[3][2]; // [colour][pixels 0..15 | 32..47, pixels 16..31 | 48..63]
    const __m256i* const colours[3] = {b, g, r};
    for (int c = 0; c < 3; ++c) {
        // Each lane of p01 holds phase 0 of lanes m = 8k .. 8k + 7, then phase 1; p23 the
        // phases 2 and 3. The 32-bit words 0 and 2 of both are pixels 32k .. 32k + 15, the
        // words 1 and 3 the next sixteen.
        const __m256 p01 = _mm256_castsi256_ps(_mm256_packus_epi16(colours[c][0], colours[c][1]));
        const __m256 p23 = _mm256_castsi256_ps(_mm256_packus_epi16(colours[c][2], colours[c][3]));
        groups[c][0] = _mm256_castps_si256(_mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
        groups[c][1] = _mm256_castps_si256(_mm256_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    StoreBgrGroups(groups[0][0], groups[1][0], groups[2][0], kShuffleQuads, out, out + 96);
    StoreBgrGroups(groups[0][1], groups[1][1], groups[2][1], kShuffleQuads, out + 48, out + 144);
}

// Sixty-four Y samples as the four phases of StoreBgr64 (sample 4m + t in lane m of y[t]).
JPEG_AVX2_INLINE void LoadLumaQuads(const uint8_t* p, __m256i y[4])
{
    const __m256i first = Load(p);
    const __m256i second = Load(p + 32);
    // Samples 0..15 | 32..47 and 16..31 | 48..63: packing the two gives lanes m = 0..7 | 8..15.
    const __m256i a = _mm256_permute2x128_si256(first, second, 0x20);
    const __m256i b = _mm256_permute2x128_si256(first, second, 0x31);
    const __m256i byte = _mm256_set1_epi32(0xFF);
    y[0] = _mm256_packs_epi32(_mm256_and_si256(a, byte), _mm256_and_si256(b, byte));
    y[1] = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 8), byte),
                              _mm256_and_si256(_mm256_srli_epi32(b, 8), byte));
    y[2] = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(a, 16), byte),
                              _mm256_and_si256(_mm256_srli_epi32(b, 16), byte));
    y[3] = _mm256_packs_epi32(_mm256_srli_epi32(a, 24), _mm256_srli_epi32(b, 24));
}

JPEG_AVX2_INLINE __m256i EvenBytes(__m256i v)
{
    return _mm256_and_si256(v, _mm256_set1_epi16(0xFF));
}

JPEG_AVX2_INLINE __m256i OddBytes(__m256i v)
{
    return _mm256_srli_epi16(v, 8);
}

JPEG_AVX2_INLINE __m256i Times3(__m256i v)
{
    return _mm256_add_epi16(v, _mm256_add_epi16(v, v));
}

// The triangle filter's four phases of 32 chroma samples' worth of output, centred on 0:
// e, o are the (column) samples 2m and 2m + 1, left the samples 2m - 1, right 2m + 2;
// (3 x nearer + farther + bias) >> Shift - 128 as one arithmetic shift.
template <int Shift>
JPEG_AVX2_INLINE void TriangleQuads(__m256i e, __m256i o, __m256i left, __m256i right, int16_t evenBias,
                                    int16_t oddBias, __m256i out[4])
{
    const __m256i evenRound = _mm256_set1_epi16(static_cast<int16_t>(evenBias - (128 << Shift)));
    const __m256i oddRound = _mm256_set1_epi16(static_cast<int16_t>(oddBias - (128 << Shift)));
    const __m256i e3 = Times3(e);
    const __m256i o3 = Times3(o);
    out[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(e3, left), evenRound), Shift);
    out[1] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(e3, o), oddRound), Shift);
    out[2] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(o3, e), evenRound), Shift);
    out[3] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(o3, right), oddRound), Shift);
}

// Twice horizontal up-sampling of chroma samples j .. j + 31 into 64 centred values.
JPEG_AVX2_INLINE void ChromaH2V1(const uint8_t* c, __m256i out[4])
{
    const __m256i samples = Load(c);
    TriangleQuads<2>(EvenBytes(samples), OddBytes(samples), OddBytes(Load(c - 2)), EvenBytes(Load(c + 2)), 1, 2, out);
}

// 3 x nearer + farther of the samples at n and f.
JPEG_AVX2_INLINE __m256i Column(__m256i n, __m256i f)
{
    return _mm256_add_epi16(Times3(n), f);
}

// Twice horizontal and vertical up-sampling of chroma samples j .. j + 31 of the nearer and
// the farther row into 64 centred values of one output row.
JPEG_AVX2_INLINE void ChromaH2V2(const uint8_t* n, const uint8_t* f, __m256i out[4])
{
    const __m256i vn = Load(n);
    const __m256i vf = Load(f);
    const __m256i e = Column(EvenBytes(vn), EvenBytes(vf));
    const __m256i o = Column(OddBytes(vn), OddBytes(vf));
    const __m256i left = Column(OddBytes(Load(n - 2)), OddBytes(Load(f - 2)));
    const __m256i right = Column(EvenBytes(Load(n + 2)), EvenBytes(Load(f + 2)));
    TriangleQuads<4>(e, o, left, right, 8, 7, out);
}

JPEG_AVX2_INLINE void ConvertAndStore64(const uint8_t* y, const __m256i cb[4], const __m256i cr[4], uint8_t* out)
{
    __m256i luma[4];
    LoadLumaQuads(y, luma);
    __m256i b[4];
    __m256i g[4];
    __m256i r[4];
    for (int t = 0; t < 4; ++t) {
        YccToBgr16(luma[t], cb[t], cr[t], &b[t], &g[t], &r[t]);
    }
    StoreBgr64(b, g, r, out);
}

JPEG_AVX2 void YccToBgrAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width)
{
    const __m256i centre = _mm256_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 32 <= width; i += 32) {
        const __m256i vy = Load(y + i);
        const __m256i vcb = Load(cb + i);
        const __m256i vcr = Load(cr + i);
        __m256i b[2];
        __m256i g[2];
        __m256i r[2];
        YccToBgr16(EvenBytes(vy), _mm256_sub_epi16(EvenBytes(vcb), centre), _mm256_sub_epi16(EvenBytes(vcr), centre),
                   &b[0], &g[0], &r[0]);
        YccToBgr16(OddBytes(vy), _mm256_sub_epi16(OddBytes(vcb), centre), _mm256_sub_epi16(OddBytes(vcr), centre),
                   &b[1], &g[1], &r[1]);
        StoreBgr32(b, g, r, out + 3 * i);
    }
    if (i < width) {
        ScalarKernels().yccToBgr(y + i, cb + i, cr + i, out + 3 * i, width - i);
    }
}

JPEG_AVX2 void YccToBgrH2V1Avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                                uint32_t width)
{
    uint32_t i = 0;
    for (; i + 64 <= width; i += 64) {
        __m256i vcb[4];
        __m256i vcr[4];
        ChromaH2V1(cb + i / 2, vcb);
        ChromaH2V1(cr + i / 2, vcr);
        ConvertAndStore64(y + i, vcb, vcr, out + 3 * i);
    }
    if (i < width) {
        YccToBgrH2V1Reference(y + i, cb + i / 2, cr + i / 2, out + 3 * i, width - i);
    }
}

JPEG_AVX2 void YccToBgrH2V2Avx2(const uint8_t* y, const uint8_t* cbNear, const uint8_t* cbFar,
                                const uint8_t* crNear, const uint8_t* crFar, uint8_t* out, uint32_t width)
{
    uint32_t i = 0;
    for (; i + 64 <= width; i += 64) {
        __m256i vcb[4];
        __m256i vcr[4];
        ChromaH2V2(cbNear + i / 2, cbFar + i / 2, vcb);
        ChromaH2V2(crNear + i / 2, crFar + i / 2, vcr);
        ConvertAndStore64(y + i, vcb, vcr, out + 3 * i);
    }
    if (i < width) {
        YccToBgrH2V2Reference(y + i, cbNear + i / 2, cbFar + i / 2, crNear + i / 2, crFar + i / 2, out + 3 * i,
                                     width - i);
    }
}

} // namespace

const Kernels* Avx2Kernels()
{
    const Kernels* const sse2 = Sse2Kernels();
    if (sse2 == nullptr) {
        return nullptr;
    }
    // The SSE2 set with the steps that have AVX2 forms replaced.
    static const Kernels kernels = [sse2] {
        Kernels k = *sse2;
        k.idct = IdctAvx2;
        k.idctCorner = IdctCornerAvx2;
        k.yccToBgr = YccToBgrAvx2;
        k.yccToBgrH2V1 = YccToBgrH2V1Avx2;
        k.yccToBgrH2V2 = YccToBgrH2V2Avx2;
        return k;
    }();
    return &kernels;
}

#else

const Kernels* Avx2Kernels()
{
    return nullptr;
}

#endif

} // namespace jpeg
