// SSE2 kernels: the same integer arithmetic as the scalar reference, eight or sixteen
// samples at a time. Every function here carries the instruction set in its own target
// attribute, so that this file builds with the same flags as the rest of the decoder (on a
// 32-bit build, for processors without SSE2 too); it includes no header with inline code
// that other files share.
#include <cstddef>
#include <cstdint>

#include "JpegKernels.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__i386__) || defined(__x86_64__))
#define JPEG_HAVE_SSE2 1
#define JPEG_SSE2 __attribute__((target("sse2")))
#define JPEG_SSE2_INLINE inline __attribute__((always_inline, target("sse2")))
#include <emmintrin.h>
#elif defined(_MSC_VER) && (defined(_M_IX86) || defined(_M_X64))
#define JPEG_HAVE_SSE2 1
#define JPEG_SSE2
#define JPEG_SSE2_INLINE __forceinline
#include <emmintrin.h>
#endif

namespace jpeg
{

#if defined(JPEG_HAVE_SSE2)

namespace
{

// A pair of 16-bit multipliers for _mm_madd_epi16 over interleaved (a, b) inputs.
JPEG_SSE2_INLINE __m128i Pair(int16_t a, int16_t b)
{
    return _mm_setr_epi16(a, b, a, b, a, b, a, b);
}

// The outputs of a 1-D pass: each half shifted right by Shift, both saturated to 16 bits.
template <int Shift>
JPEG_SSE2_INLINE __m128i Output(__m128i lo, __m128i hi)
{
    return _mm_packs_epi32(_mm_srai_epi32(lo, Shift), _mm_srai_epi32(hi, Shift));
}

// One odd part of Idct1D: x holds the pairs (7, 1) and (3, 5), low and high halves.
JPEG_SSE2_INLINE void OddPart(const __m128i x[4], int16_t c7, int16_t c1, int16_t c3, int16_t c5, __m128i* lo,
                              __m128i* hi)
{
    const __m128i k71 = Pair(c7, c1);
    const __m128i k35 = Pair(c3, c5);
    *lo = _mm_add_epi32(_mm_madd_epi16(x[0], k71), _mm_madd_epi16(x[2], k35));
    *hi = _mm_add_epi32(_mm_madd_epi16(x[1], k71), _mm_madd_epi16(x[3], k35));
}

// One 8-point inverse DCT on eight independent lanes: in[k] holds input k of each lane.
// The outputs are shifted right by Shift after `bias` and saturated to 16 bits.
template <int Shift>
JPEG_SSE2_INLINE void Idct1D(const __m128i in[8], __m128i bias, __m128i out[8])
{
    const __m128i x04lo = _mm_unpacklo_epi16(in[0], in[4]);
    const __m128i x04hi = _mm_unpackhi_epi16(in[0], in[4]);
    const __m128i x26lo = _mm_unpacklo_epi16(in[2], in[6]);
    const __m128i x26hi = _mm_unpackhi_epi16(in[2], in[6]);
    const __m128i x71lo = _mm_unpacklo_epi16(in[7], in[1]);
    const __m128i x71hi = _mm_unpackhi_epi16(in[7], in[1]);
    const __m128i x35lo = _mm_unpacklo_epi16(in[3], in[5]);
    const __m128i x35hi = _mm_unpackhi_epi16(in[3], in[5]);

    const __m128i kSum = Pair(8192, 8192);
    const __m128i kDiff = Pair(8192, -8192);
    const __m128i kTmp3 = Pair(10703, 4433);
    const __m128i kTmp2 = Pair(4433, -10704);

    const __m128i tmp0lo = _mm_add_epi32(_mm_madd_epi16(x04lo, kSum), bias);
    const __m128i tmp0hi = _mm_add_epi32(_mm_madd_epi16(x04hi, kSum), bias);
    const __m128i tmp1lo = _mm_add_epi32(_mm_madd_epi16(x04lo, kDiff), bias);
    const __m128i tmp1hi = _mm_add_epi32(_mm_madd_epi16(x04hi, kDiff), bias);
    const __m128i tmp3lo = _mm_madd_epi16(x26lo, kTmp3);
    const __m128i tmp3hi = _mm_madd_epi16(x26hi, kTmp3);
    const __m128i tmp2lo = _mm_madd_epi16(x26lo, kTmp2);
    const __m128i tmp2hi = _mm_madd_epi16(x26hi, kTmp2);

    const __m128i e10lo = _mm_add_epi32(tmp0lo, tmp3lo);
    const __m128i e10hi = _mm_add_epi32(tmp0hi, tmp3hi);
    const __m128i e13lo = _mm_sub_epi32(tmp0lo, tmp3lo);
    const __m128i e13hi = _mm_sub_epi32(tmp0hi, tmp3hi);
    const __m128i e11lo = _mm_add_epi32(tmp1lo, tmp2lo);
    const __m128i e11hi = _mm_add_epi32(tmp1hi, tmp2hi);
    const __m128i e12lo = _mm_sub_epi32(tmp1lo, tmp2lo);
    const __m128i e12hi = _mm_sub_epi32(tmp1hi, tmp2hi);

    const __m128i x[4] = {x71lo, x71hi, x35lo, x35hi};
    __m128i o0lo, o0hi, o1lo, o1hi, o2lo, o2hi, o3lo, o3hi;
    OddPart(x, -11363, 2260, -6436, 9633, &o0lo, &o0hi);
    OddPart(x, 9633, 6437, -11362, 2261, &o1lo, &o1hi);
    OddPart(x, -6436, 9633, -2259, -11362, &o2lo, &o2hi);
    OddPart(x, 2260, 11363, 9633, 6437, &o3lo, &o3hi);

    out[0] = Output<Shift>(_mm_add_epi32(e10lo, o3lo), _mm_add_epi32(e10hi, o3hi));
    out[7] = Output<Shift>(_mm_sub_epi32(e10lo, o3lo), _mm_sub_epi32(e10hi, o3hi));
    out[1] = Output<Shift>(_mm_add_epi32(e11lo, o2lo), _mm_add_epi32(e11hi, o2hi));
    out[6] = Output<Shift>(_mm_sub_epi32(e11lo, o2lo), _mm_sub_epi32(e11hi, o2hi));
    out[2] = Output<Shift>(_mm_add_epi32(e12lo, o1lo), _mm_add_epi32(e12hi, o1hi));
    out[5] = Output<Shift>(_mm_sub_epi32(e12lo, o1lo), _mm_sub_epi32(e12hi, o1hi));
    out[3] = Output<Shift>(_mm_add_epi32(e13lo, o0lo), _mm_add_epi32(e13hi, o0hi));
    out[4] = Output<Shift>(_mm_sub_epi32(e13lo, o0lo), _mm_sub_epi32(e13hi, o0hi));
}

// The 8-point inverse DCT of Idct1D for lanes whose inputs 4..7 are zero: the same sums
// without the terms that vanish.
template <int Shift>
JPEG_SSE2_INLINE void Idct1DCorner(const __m128i in[4], __m128i bias, __m128i out[8])
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i x2lo = _mm_unpacklo_epi16(in[2], zero);
    const __m128i x2hi = _mm_unpackhi_epi16(in[2], zero);
    const __m128i x13lo = _mm_unpacklo_epi16(in[1], in[3]);
    const __m128i x13hi = _mm_unpackhi_epi16(in[1], in[3]);

    // 8192 x0 as the sign-extended x0 << 16, shifted back by 3.
    const __m128i tmp0lo = _mm_add_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(zero, in[0]), 3), bias);
    const __m128i tmp0hi = _mm_add_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(zero, in[0]), 3), bias);
    const __m128i tmp3lo = _mm_madd_epi16(x2lo, Pair(10703, 0));
    const __m128i tmp3hi = _mm_madd_epi16(x2hi, Pair(10703, 0));
    const __m128i tmp2lo = _mm_madd_epi16(x2lo, Pair(4433, 0));
    const __m128i tmp2hi = _mm_madd_epi16(x2hi, Pair(4433, 0));

    const __m128i e10lo = _mm_add_epi32(tmp0lo, tmp3lo);
    const __m128i e10hi = _mm_add_epi32(tmp0hi, tmp3hi);
    const __m128i e13lo = _mm_sub_epi32(tmp0lo, tmp3lo);
    const __m128i e13hi = _mm_sub_epi32(tmp0hi, tmp3hi);
    const __m128i e11lo = _mm_add_epi32(tmp0lo, tmp2lo);
    const __m128i e11hi = _mm_add_epi32(tmp0hi, tmp2hi);
    const __m128i e12lo = _mm_sub_epi32(tmp0lo, tmp2lo);
    const __m128i e12hi = _mm_sub_epi32(tmp0hi, tmp2hi);

    const __m128i o0lo = _mm_madd_epi16(x13lo, Pair(2260, -6436));
    const __m128i o0hi = _mm_madd_epi16(x13hi, Pair(2260, -6436));
    const __m128i o1lo = _mm_madd_epi16(x13lo, Pair(6437, -11362));
    const __m128i o1hi = _mm_madd_epi16(x13hi, Pair(6437, -11362));
    const __m128i o2lo = _mm_madd_epi16(x13lo, Pair(9633, -2259));
    const __m128i o2hi = _mm_madd_epi16(x13hi, Pair(9633, -2259));
    const __m128i o3lo = _mm_madd_epi16(x13lo, Pair(11363, 9633));
    const __m128i o3hi = _mm_madd_epi16(x13hi, Pair(11363, 9633));

    out[0] = Output<Shift>(_mm_add_epi32(e10lo, o3lo), _mm_add_epi32(e10hi, o3hi));
    out[7] = Output<Shift>(_mm_sub_epi32(e10lo, o3lo), _mm_sub_epi32(e10hi, o3hi));
    out[1] = Output<Shift>(_mm_add_epi32(e11lo, o2lo), _mm_add_epi32(e11hi, o2hi));
    out[6] = Output<Shift>(_mm_sub_epi32(e11lo, o2lo), _mm_sub_epi32(e11hi, o2hi));
    out[2] = Output<Shift>(_mm_add_epi32(e12lo, o1lo), _mm_add_epi32(e12hi, o1hi));
    out[5] = Output<Shift>(_mm_sub_epi32(e12lo, o1lo), _mm_sub_epi32(e12hi, o1hi));
    out[3] = Output<Shift>(_mm_add_epi32(e13lo, o0lo), _mm_add_epi32(e13hi, o0hi));
    out[4] = Output<Shift>(_mm_sub_epi32(e13lo, o0lo), _mm_sub_epi32(e13hi, o0hi));
}

// Lanes 0..3 of eight rows as four columns.
JPEG_SSE2_INLINE void TransposeLeft8x4(const __m128i in[8], __m128i out[4])
{
    const __m128i a0 = _mm_unpacklo_epi16(in[0], in[1]);
    const __m128i a2 = _mm_unpacklo_epi16(in[2], in[3]);
    const __m128i a4 = _mm_unpacklo_epi16(in[4], in[5]);
    const __m128i a6 = _mm_unpacklo_epi16(in[6], in[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    out[0] = _mm_unpacklo_epi64(b0, b4);
    out[1] = _mm_unpackhi_epi64(b0, b4);
    out[2] = _mm_unpacklo_epi64(b1, b5);
    out[3] = _mm_unpackhi_epi64(b1, b5);
}

JPEG_SSE2_INLINE void Transpose8x8(const __m128i in[8], __m128i out[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(in[0], in[1]);
    const __m128i a1 = _mm_unpackhi_epi16(in[0], in[1]);
    const __m128i a2 = _mm_unpacklo_epi16(in[2], in[3]);
    const __m128i a3 = _mm_unpackhi_epi16(in[2], in[3]);
    const __m128i a4 = _mm_unpacklo_epi16(in[4], in[5]);
    const __m128i a5 = _mm_unpackhi_epi16(in[4], in[5]);
    const __m128i a6 = _mm_unpacklo_epi16(in[6], in[7]);
    const __m128i a7 = _mm_unpackhi_epi16(in[6], in[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    out[0] = _mm_unpacklo_epi64(b0, b4);
    out[1] = _mm_unpackhi_epi64(b0, b4);
    out[2] = _mm_unpacklo_epi64(b1, b5);
    out[3] = _mm_unpackhi_epi64(b1, b5);
    out[4] = _mm_unpacklo_epi64(b2, b6);
    out[5] = _mm_unpackhi_epi64(b2, b6);
    out[6] = _mm_unpacklo_epi64(b3, b7);
    out[7] = _mm_unpackhi_epi64(b3, b7);
}

JPEG_SSE2 void StorePixels(const __m128i pass2[8], uint8_t* out, uint32_t stride)
{
    __m128i pixels[8];
    Transpose8x8(pass2, pixels);
    for (int row = 0; row < 8; row += 2) {
        const __m128i bytes = _mm_packus_epi16(pixels[row], pixels[row + 1]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(row) * stride), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(row + 1) * stride),
                         _mm_srli_si128(bytes, 8));
    }
}

// Coefficient times quantisation value (16-bit unsigned), saturated to 16 bits.
JPEG_SSE2_INLINE __m128i Dequantise(__m128i coef, __m128i quant)
{
    const __m128i lo = _mm_mullo_epi16(coef, quant);
    // pmulhw reads the multiplier as signed: add the coefficient back where it is >= 32768.
    const __m128i hi = _mm_add_epi16(_mm_mulhi_epi16(coef, quant), _mm_and_si128(coef, _mm_srai_epi16(quant, 15)));
    return _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}

// The first `Rows` coefficient rows of a block, dequantised; the block is cleared behind
// them for the next one.
template <int Rows>
JPEG_SSE2_INLINE void LoadDequantised(int16_t* block, const uint16_t* quant, __m128i (&rows)[Rows])
{
    __m128i* const source = reinterpret_cast<__m128i*>(block);
    const __m128i* const factors = reinterpret_cast<const __m128i*>(quant);
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < Rows; ++k) {
        rows[k] = Dequantise(_mm_load_si128(source + k), _mm_loadu_si128(factors + k));
        _mm_store_si128(source + k, zero);
    }
}

JPEG_SSE2 void IdctSse2(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride)
{
    __m128i rows[8];
    LoadDequantised(block, quant, rows);
    // Columns: lanes are columns, vector k is input row k.
    __m128i pass1[8];
    Idct1D<11>(rows, _mm_set1_epi32(1 << 10), pass1);
    __m128i columns[8];
    Transpose8x8(pass1, columns);
    // Rows: lanes are rows, vector k is input column k.
    __m128i pass2[8];
    Idct1D<18>(columns, _mm_set1_epi32((1 << 17) + (128 << 18)), pass2);
    StorePixels(pass2, out, stride);
}

JPEG_SSE2 void IdctCornerSse2(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride)
{
    __m128i rows[4];
    LoadDequantised(block, quant, rows);
    // Columns 4..7 have no coefficients, so the column pass leaves them zero.
    __m128i pass1[8];
    Idct1DCorner<11>(rows, _mm_set1_epi32(1 << 10), pass1);
    __m128i columns[4];
    TransposeLeft8x4(pass1, columns);
    __m128i pass2[8];
    Idct1DCorner<18>(columns, _mm_set1_epi32((1 << 17) + (128 << 18)), pass2);
    StorePixels(pass2, out, stride);
}

JPEG_SSE2_INLINE __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

JPEG_SSE2_INLINE void Store(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Even and odd output samples (16 of each, as 16-bit halves) interleaved into 32 bytes.
JPEG_SSE2_INLINE void StoreInterleaved(uint8_t* out, __m128i evenLo, __m128i evenHi, __m128i oddLo, __m128i oddHi)
{
    const __m128i even = _mm_packus_epi16(evenLo, evenHi);
    const __m128i odd = _mm_packus_epi16(oddLo, oddHi);
    Store(out, _mm_unpacklo_epi8(even, odd));
    Store(out + 16, _mm_unpackhi_epi8(even, odd));
}

// Lanes shifted by one sample, the vacated lane filled from the neighbouring vector: the
// samples to the left (previous vector's last) and to the right (next vector's first).
JPEG_SSE2_INLINE __m128i FromLeft(__m128i v, __m128i previous)
{
    return _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(previous, 14));
}

JPEG_SSE2_INLINE __m128i FromRight(__m128i v, __m128i next)
{
    return _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(next, 14));
}

// Triangle filter between the samples and their neighbours, in 16-bit lanes: even outputs
// (3 c + left + evenBias) >> shift, odd ones (3 c + right + oddBias) >> shift.
template <int Shift>
JPEG_SSE2_INLINE void Triangle(__m128i c, __m128i left, __m128i right, __m128i evenBias, __m128i oddBias, __m128i* even,
                     __m128i* odd)
{
    const __m128i centre = _mm_add_epi16(c, _mm_add_epi16(c, c));
    *even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(centre, left), evenBias), Shift);
    *odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(centre, right), oddBias), Shift);
}

JPEG_SSE2 void UpsampleH2V1Sse2(const uint8_t* in, uint32_t width, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i two = _mm_set1_epi16(2);
    // Sixteen samples per step as two 16-bit halves; in[-1] rides in the last lane of the
    // vector before the first, the step after the last brings in[width].
    __m128i previous = _mm_unpackhi_epi8(Load(in - 16), zero);
    const __m128i first = Load(in);
    __m128i lo = _mm_unpacklo_epi8(first, zero);
    __m128i hi = _mm_unpackhi_epi8(first, zero);
    for (uint32_t j = 0; j < width; j += 16) {
        const __m128i next = Load(in + j + 16);
        const __m128i aheadLo = _mm_unpacklo_epi8(next, zero);
        __m128i even[2];
        __m128i odd[2];
        Triangle<2>(lo, FromLeft(lo, previous), FromRight(lo, hi), one, two, &even[0], &odd[0]);
        Triangle<2>(hi, FromLeft(hi, lo), FromRight(hi, aheadLo), one, two, &even[1], &odd[1]);
        StoreInterleaved(out + 2 * j, even[0], even[1], odd[0], odd[1]);
        previous = hi;
        lo = aheadLo;
        hi = _mm_unpackhi_epi8(next, zero);
    }
}

// Vertical blend 3 x nearer + farther of sixteen columns from n and f on, as two halves.
JPEG_SSE2_INLINE void Columns(const uint8_t* n, const uint8_t* f, __m128i* lo, __m128i* hi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vn = Load(n);
    const __m128i vf = Load(f);
    const __m128i nLo = _mm_unpacklo_epi8(vn, zero);
    const __m128i nHi = _mm_unpackhi_epi8(vn, zero);
    *lo = _mm_add_epi16(_mm_add_epi16(nLo, _mm_add_epi16(nLo, nLo)), _mm_unpacklo_epi8(vf, zero));
    *hi = _mm_add_epi16(_mm_add_epi16(nHi, _mm_add_epi16(nHi, nHi)), _mm_unpackhi_epi8(vf, zero));
}

JPEG_SSE2 void UpsampleH2V2Sse2(const uint8_t* nearRow, const uint8_t* farRow, uint32_t width, uint8_t* out)
{
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i seven = _mm_set1_epi16(7);
    __m128i unused;
    __m128i previous;
    Columns(nearRow - 16, farRow - 16, &unused, &previous);
    __m128i lo;
    __m128i hi;
    Columns(nearRow, farRow, &lo, &hi);
    for (uint32_t j = 0; j < width; j += 16) {
        __m128i aheadLo;
        __m128i aheadHi;
        Columns(nearRow + j + 16, farRow + j + 16, &aheadLo, &aheadHi);
        __m128i even[2];
        __m128i odd[2];
        Triangle<4>(lo, FromLeft(lo, previous), FromRight(lo, hi), eight, seven, &even[0], &odd[0]);
        Triangle<4>(hi, FromLeft(hi, lo), FromRight(hi, aheadLo), eight, seven, &even[1], &odd[1]);
        StoreInterleaved(out + 2 * j, even[0], even[1], odd[0], odd[1]);
        previous = hi;
        lo = aheadLo;
        hi = aheadHi;
    }
}

// Four pixels B, G, R, 0 (one per 32-bit lane) to twelve bytes, the rest zero.
JPEG_SSE2_INLINE __m128i PackPixels(__m128i bgr0)
{
    const __m128i lowPixel = _mm_set_epi32(0, -1, 0, -1);
    const __m128i highPixel =
        _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF, static_cast<int>(0xFF000000u));
    // In each 64-bit half: pixel a in bytes 0..2, pixel b moved to bytes 3..5.
    const __m128i halves =
        _mm_or_si128(_mm_and_si128(bgr0, lowPixel), _mm_and_si128(_mm_srli_epi64(bgr0, 8), highPixel));
    // Upper half's six bytes after the lower half's.
    return _mm_or_si128(_mm_move_epi64(halves), _mm_slli_si128(_mm_srli_si128(halves, 8), 6));
}

// Sixteen pixels from planes of B, G and R bytes to 48 interleaved bytes.
JPEG_SSE2_INLINE void StoreBgr16(uint8_t* out, __m128i b, __m128i g, __m128i r)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bgLo = _mm_unpacklo_epi8(b, g);
    const __m128i bgHi = _mm_unpackhi_epi8(b, g);
    const __m128i r0Lo = _mm_unpacklo_epi8(r, zero);
    const __m128i r0Hi = _mm_unpackhi_epi8(r, zero);
    const __m128i p0 = PackPixels(_mm_unpacklo_epi16(bgLo, r0Lo));
    const __m128i p1 = PackPixels(_mm_unpackhi_epi16(bgLo, r0Lo));
    const __m128i p2 = PackPixels(_mm_unpacklo_epi16(bgHi, r0Hi));
    const __m128i p3 = PackPixels(_mm_unpackhi_epi16(bgHi, r0Hi));
    Store(out, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
    Store(out + 16, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
    Store(out + 32, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
}

// (m x v + 32768) >> 16 for a multiplier m of 16 bits: pmulhw of 2v, then halved with
// rounding up, which equals the rounded 32-bit product.
JPEG_SSE2_INLINE __m128i MulRound(__m128i v, int16_t m)
{
    const __m128i product = _mm_mulhi_epi16(_mm_add_epi16(v, v), _mm_set1_epi16(m));
    return _mm_srai_epi16(_mm_add_epi16(product, _mm_set1_epi16(1)), 1);
}

// Eight pixels of Y, Cb - 128 and Cr - 128 (16-bit lanes) to B, G, R (16-bit, unclamped).
JPEG_SSE2_INLINE void YccToBgr8(__m128i y, __m128i cb, __m128i cr, __m128i* b, __m128i* g, __m128i* r)
{
    // R = Y + 1.40200 Cr: 91881 = 65536 + 26345.
    *r = _mm_add_epi16(_mm_add_epi16(y, cr), MulRound(cr, 26345));
    // B = Y + 1.77200 Cb: 116130 = 2 x 65536 - 14942.
    *b = _mm_add_epi16(_mm_add_epi16(y, _mm_add_epi16(cb, cb)), MulRound(cb, -14942));
    // G = Y - 0.34414 Cb - 0.71414 Cr: -46802 = -65536 + 18734.
    const __m128i k = Pair(-22554, 18734);
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cb, cr), k), half), 16);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cb, cr), k), half), 16);
    *g = _mm_add_epi16(_mm_sub_epi16(y, cr), _mm_packs_epi32(lo, hi));
}

JPEG_SSE2 void YccToBgrSse2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    uint32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i vy = Load(y + i);
        const __m128i vcb = Load(cb + i);
        const __m128i vcr = Load(cr + i);
        __m128i b[2];
        __m128i g[2];
        __m128i r[2];
        YccToBgr8(_mm_unpacklo_epi8(vy, zero), _mm_sub_epi16(_mm_unpacklo_epi8(vcb, zero), bias),
                  _mm_sub_epi16(_mm_unpacklo_epi8(vcr, zero), bias), &b[0], &g[0], &r[0]);
        YccToBgr8(_mm_unpackhi_epi8(vy, zero), _mm_sub_epi16(_mm_unpackhi_epi8(vcb, zero), bias),
                  _mm_sub_epi16(_mm_unpackhi_epi8(vcr, zero), bias), &b[1], &g[1], &r[1]);
        StoreBgr16(out + 3 * i, _mm_packus_epi16(b[0], b[1]), _mm_packus_epi16(g[0], g[1]),
                   _mm_packus_epi16(r[0], r[1]));
    }
    if (i < width) {
        ScalarKernels().yccToBgr(y + i, cb + i, cr + i, out + 3 * i, width - i);
    }
}

JPEG_SSE2 void RgbToBgrSse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, uint32_t width)
{
    uint32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        StoreBgr16(out + 3 * i, Load(b + i), Load(g + i), Load(r + i));
    }
    if (i < width) {
        ScalarKernels().rgbToBgr(r + i, g + i, b + i, out + 3 * i, width - i);
    }
}

JPEG_SSE2 void GreyToBgrSse2(const uint8_t* y, uint8_t* out, uint32_t width)
{
    uint32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const __m128i v = Load(y + i);
        StoreBgr16(out + 3 * i, v, v, v);
    }
    if (i < width) {
        ScalarKernels().greyToBgr(y + i, out + 3 * i, width - i);
    }
}

// No fused up-sampling and colour conversion: the decoder up-samples into a row first.
const Kernels kSse2Kernels = {
    IdctSse2, IdctCornerSse2, UpsampleH2V1Sse2, UpsampleH2V2Sse2, YccToBgrSse2, nullptr, nullptr, RgbToBgrSse2,
    GreyToBgrSse2,
};

} // namespace

const Kernels* Sse2Kernels()
{
    return &kSse2Kernels;
}

#else

const Kernels* Sse2Kernels()
{
    return nullptr;
}

#endif

} // namespace jpeg
