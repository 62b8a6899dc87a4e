/*
 * Scales a picture of four bytes per pixel in two rounded steps: two source rows are blended into
 * a work row, then pairs of neighbouring pixels of that row are blended into the output. Prepare
 * turns the sizes into tables of positions and weights in 1/256 steps and keeps them until a size
 * changes; Resize calls it first and then walks the tables row by row. For each row Resize picks a
 * combined halving, a blended work row or the source row itself. The SSE2 and scalar routines
 * round alike, so the choice changes speed, not pixels. Tables and work row belong to the object,
 * so one resizer serves one call at a time.
 */
#include <drawing/BilinearResize.h>

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define RESIZE_HAS_X86 1
#include <emmintrin.h>
// Allows SSE2 instructions in the marked functions even when a 32-bit build does not enable them
// for the whole program. Such a function may therefore run only after ResizeHasSse2 has answered
// true.
#define RESIZE_SSE2 __attribute__((target("sse2")))
#else
#define RESIZE_HAS_X86 0
#endif

namespace
{
// Bounds the position arithmetic in Prepare: the largest product, 65535 x 32768 x 65536, stays
// below 2^47 and fits 64 bits, and byte offsets along a row fit 32.
constexpr int kLargestSide = 1 << 15;
constexpr size_t kRowPadding = 16; // the blend row may be read one pixel past its end

// Mixes two bytes with weightB from 0 to 256, rounding to nearest with halves upwards: 10 and 20
// at weight 64 give (1920 + 1280 + 128) >> 8 = 13. Weight 0 returns a exactly and weight 256
// returns b, which the edge cases in Prepare and Resize rely on.
inline uint8_t Blend(uint32_t a, uint32_t b, uint32_t weightB)
{
    return static_cast<uint8_t>((a * (256 - weightB) + b * weightB + 128) >> 8);
}

void BlendRowsScalar(const uint8_t* top, const uint8_t* bottom, uint32_t weight, uint8_t* out, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out[i] = Blend(top[i], bottom[i], weight);
}

// Offsets count bytes, not pixels. Eight bytes are read at each offset even when the weight is 0,
// so a full pixel pair must be readable there.
void BlendColumnsScalar(const uint8_t* row, const int32_t* offsets, const uint16_t* weights, uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint8_t* left = row + offsets[x];
        const uint32_t weight = weights[x];
        for (int c = 0; c < 4; ++c) out[4 * x + c] = Blend(left[c], left[4 + c], weight);
    }
}

#if RESIZE_HAS_X86
RESIZE_SSE2 void BlendRowsSse2(const uint8_t* top, const uint8_t* bottom, uint32_t weight, uint8_t* out, size_t bytes)
{
    size_t i = 0;
    if (weight == 128) {
        // (a * 128 + b * 128 + 128) >> 8 is the rounded average.
        for (; i + 16 <= bytes; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(a, b));
        }
    } else {
        // The sums fit unsigned 16-bit lanes: at most 255 x 256 + 128 = 65408. Values above 32767
        // look negative to signed operations, so the shift below must remain the logical one.
        const __m128i zero = _mm_setzero_si128();
        const __m128i weightTop = _mm_set1_epi16(static_cast<short>(256 - weight));
        const __m128i weightBottom = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(128);
        for (; i + 16 <= bytes; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
            __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), weightTop),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), weightBottom));
            __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), weightTop),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), weightBottom));
            low = _mm_srli_epi16(_mm_add_epi16(low, half), 8);
            high = _mm_srli_epi16(_mm_add_epi16(high, half), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
        }
    }
    // Fewer than 16 bytes are left; the scalar routine finishes them without reading or writing
    // past the row, and with the same rounding.
    BlendRowsScalar(top + i, bottom + i, weight, out + i, bytes - i);
}

// Two output pixels: each the weighted sum of the pixel pair at its offset.
RESIZE_SSE2 inline __m128i BlendTwoColumns(const uint8_t* row, const int32_t* offsets, const uint16_t* weights)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i pairA = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[0])), zero);
    const __m128i pairB = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + offsets[1])), zero);
    // The arguments run from the highest lane to the lowest, so the left pixel, in the low half,
    // gets 256 - weight and the right pixel gets weight.
    const __m128i weightA = _mm_set_epi16(weights[0], weights[0], weights[0], weights[0], 256 - weights[0],
                                          256 - weights[0], 256 - weights[0], 256 - weights[0]);
    const __m128i weightB = _mm_set_epi16(weights[1], weights[1], weights[1], weights[1], 256 - weights[1],
                                          256 - weights[1], 256 - weights[1], 256 - weights[1]);
    const __m128i productA = _mm_mullo_epi16(pairA, weightA);
    const __m128i productB = _mm_mullo_epi16(pairB, weightB);
    // Gathers the left products of both pixels in one register and the right products in the
    // other, so that one addition completes two output pixels.
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(productA, productB), _mm_unpackhi_epi64(productA, productB));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
}

RESIZE_SSE2 void BlendColumnsSse2(const uint8_t* row, const int32_t* offsets, const uint16_t* weights, uint8_t* out,
                                  int width, bool halves)
{
    int x = 0;
    if (halves) {
        // Output pixel x is the rounded average of source pixels 2x and 2x + 1.
        for (; x + 4 <= width; x += 4) {
            const __m128 first = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * x)));
            const __m128 second = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 8 * x + 16)));
            // The float casts only relabel the bits, to borrow a shuffle that picks whole 4-byte
            // pixels from two registers: pixels 0, 2, 4, 6 go to even and 1, 3, 5, 7 to odd.
            const __m128i even = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_avg_epu8(even, odd));
        }
    } else {
        for (; x + 4 <= width; x += 4) {
            const __m128i low = BlendTwoColumns(row, offsets + x, weights + x);
            const __m128i high = BlendTwoColumns(row, offsets + x + 2, weights + x + 2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(low, high));
        }
    }
    // The tables hold for the halving case too, where the offsets are 8x and the weights 128, so
    // the last pixels come out the same either way.
    BlendColumnsScalar(row, offsets + x, weights + x, out + 4 * x, width - x);
}

// Both steps of a halving in one: output pixel x averages the two rows first and then the
// two columns 2x and 2x + 1, rounding after each step as the two-step road does, without the
// work row in between.
template <bool kStream>
RESIZE_SSE2 inline int HalveRowPairBody(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i first = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 8 * x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 8 * x)));
        const __m128i second = _mm_avg_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 8 * x + 16)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 8 * x + 16)));
        const __m128 a = _mm_castsi128_ps(first);
        const __m128 b = _mm_castsi128_ps(second);
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i pixels = _mm_avg_epu8(even, odd);
        // Decided at compile time. The streaming store faults on an address that is not a multiple
        // of 16, so that variant is only for aligned rows.
        if (kStream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
    }
    // The count of pixels written, a multiple of 4; the caller completes the remaining 0 to 3.
    return x;
}

// An aligned destination row is written past the cache: a shrunk frame is uploaded once, and
// not reading its lines in first saves a fifth of the memory traffic of a halving.
RESIZE_SSE2 void HalveRowPairSse2(const uint8_t* top, const uint8_t* bottom, uint8_t* out, int width)
{
    // Checking the start is enough, because the loop advances the output by 16 bytes a step.
    const bool aligned = (reinterpret_cast<uintptr_t>(out) & 15) == 0;
    int x =
        aligned ? HalveRowPairBody<true>(top, bottom, out, width) : HalveRowPairBody<false>(top, bottom, out, width);
    for (; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            // Rows before columns, as in the vector loop, because rounding twice depends on the
            // order and differs from one average of four. A left column of 0 over 1 and a right
            // column of 0 over 0 give 1, then 0, then 1, where a single rounded average would give
            // 0.
            const uint32_t left = Blend(top[8 * x + c], bottom[8 * x + c], 128);
            const uint32_t right = Blend(top[8 * x + 4 + c], bottom[8 * x + 4 + c], 128);
            out[4 * x + c] = Blend(left, right, 128);
        }
    }
}

// Makes the rows written past the cache visible to every reader before the call returns.
RESIZE_SSE2 void EndStreamedStores()
{
    _mm_sfence();
}
#endif
} // namespace

bool ResizeHasSse2() noexcept
{
#if RESIZE_HAS_X86
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 base instruction set; a 32-bit processor has to be asked at run
    // time.
    return true;
#else
    return __builtin_cpu_supports("sse2");
#endif
#else
    return false;
#endif
}

void BilinearResizer::Prepare(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // Frames of unchanged size reuse the tables and the work row, without computing or allocating
    // anything.
    if (sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight && destinationWidth == m_destinationWidth &&
        destinationHeight == m_destinationHeight)
        return;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_destinationWidth = destinationWidth;
    m_destinationHeight = destinationHeight;

    // Source position of a destination centre, in 1/65536 pixel: (d + 0.5) * s / D - 0.5.
    auto map = [](int index, int source, int destination, int32_t* first, uint16_t* weight) {
        // Written without fractions as (2d + 1) x s / 2D, less half a pixel. Going from 4 to 2,
        // index 0 gives 65536 - 32768 = 32768, which is pixel 0 with weight 128; index 1 gives
        // 163840, pixel 2 with weight 128.
        const int64_t position =
            (static_cast<int64_t>(2 * index + 1) * source * 65536) / (2 * static_cast<int64_t>(destination)) - 32768;
        // When enlarging, the first centres fall before the centre of source pixel 0 and take the
        // edge pixel. From 2 to 4, index 0 gives 16384 - 32768, which is negative.
        if (position <= 0) {
            *first = 0;
            *weight = 0;
            return;
        }
        *first = static_cast<int32_t>(position >> 16);
        *weight = static_cast<uint16_t>((position & 0xFFFF) >> 8);
        // At or beyond the last source centre there is no next pixel to blend with, so the edge
        // pixel is taken alone.
        if (*first >= source - 1) {
            *first = source - 1;
            *weight = 0;
        }
    };

    m_columnOffset.resize(destinationWidth);
    m_columnWeight.resize(destinationWidth);
    // Only a first guess from the widths; the loop below withdraws it unless every column proves
    // to be the plain average of pixels 2x and 2x + 1.
    m_halvesColumns = sourceWidth == 2 * destinationWidth;
    for (int x = 0; x < destinationWidth; ++x) {
        int32_t first = 0;
        uint16_t weight = 0;
        map(x, sourceWidth, destinationWidth, &first, &weight);
        // The last column takes the pair before it with all the weight on its right pixel, so
        // that no read leaves the row.
        if (first == sourceWidth - 1 && sourceWidth >= 2) {
            first = sourceWidth - 2;
            weight = 256;
        }
        m_columnOffset[x] = first * 4;
        m_columnWeight[x] = weight;
        if (first != 2 * x || weight != 128) m_halvesColumns = false;
    }

    m_rowIndex.resize(destinationHeight);
    m_rowWeight.resize(destinationHeight);
    for (int y = 0; y < destinationHeight; ++y) {
        int32_t first = 0;
        uint16_t weight = 0;
        map(y, sourceHeight, destinationHeight, &first, &weight);
        // Unlike the columns, the last row keeps its own index with weight 0, since Resize checks
        // whether a row below exists.
        m_rowIndex[y] = first;
        m_rowWeight[y] = weight;
    }
    // Zero-filled so that the padding has a defined value when a one-pixel row is read as a pair.
    m_blendRow.assign(static_cast<size_t>(sourceWidth) * 4 + kRowPadding, 0);
}

bool BilinearResizer::Resize(const uint8_t* source, int sourceWidth, int sourceHeight, std::ptrdiff_t sourceStride,
                             uint8_t* destination, int destinationWidth, int destinationHeight,
                             std::ptrdiff_t destinationStride, ResizePath path)
{
    // Refused before anything is prepared or written, so the tables of an earlier size stay valid.
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0 || sourceWidth > kLargestSide || sourceHeight > kLargestSide ||
        destinationWidth > kLargestSide || destinationHeight > kLargestSide)
        return false;
    Prepare(sourceWidth, sourceHeight, destinationWidth, destinationHeight);

    // Asking for a path other than the scalar one cannot force SSE2 on a processor without it.
    const bool sse2 = path != ResizePath::Scalar && ResizeHasSse2();
    const size_t rowBytes = static_cast<size_t>(sourceWidth) * 4;
    bool streamed = false;
    for (int y = 0; y < destinationHeight; ++y) {
        const int top = m_rowIndex[y];
        const uint32_t weight = m_rowWeight[y];
        // The stride is signed, so a bottom-up picture works when source points at its top row and
        // the stride is negative.
        const uint8_t* topRow = source + top * sourceStride;
        const uint8_t* row = topRow;
        uint8_t* out = destination + y * destinationStride;
#if RESIZE_HAS_X86
        // Tests the weight of this row rather than the ratio of the heights. Shrinking 8 rows to 2
        // also qualifies: output row 0 sits at 1.5 and averages rows 1 and 2.
        if (sse2 && m_halvesColumns && weight == 128 && top + 1 < sourceHeight) {
            HalveRowPairSse2(topRow, topRow + sourceStride, out, destinationWidth);
            streamed = true;
            continue;
        }
#endif
        // With weight 0 the blend would only copy the top row, so the source row is used directly.
        // A source one pixel wide is still copied, because the column step reads two pixels and
        // only the work row has padding behind the first.
        if (weight != 0 || sourceWidth < 2) {
            const uint8_t* bottomRow = top + 1 < sourceHeight ? topRow + sourceStride : topRow;
#if RESIZE_HAS_X86
            if (sse2)
                BlendRowsSse2(topRow, bottomRow, weight, m_blendRow.data(), rowBytes);
            else
#endif
                BlendRowsScalar(topRow, bottomRow, weight, m_blendRow.data(), rowBytes);
            row = m_blendRow.data();
        }
#if RESIZE_HAS_X86
        if (sse2)
            BlendColumnsSse2(row, m_columnOffset.data(), m_columnWeight.data(), out, destinationWidth, m_halvesColumns);
        else
#endif
            BlendColumnsScalar(row, m_columnOffset.data(), m_columnWeight.data(), out, destinationWidth);
    }
#if RESIZE_HAS_X86
    // One fence after the last row covers all the streamed rows. Such stores are weakly ordered,
    // so without it another thread could learn that the picture is ready before its pixels are
    // visible.
    if (streamed) EndStreamedStores();
#else
    (void)streamed;
#endif
    return true;
}
