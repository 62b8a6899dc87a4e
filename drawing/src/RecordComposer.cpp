/*
 * Builds an output picture from a frame and an optional premultiplied layer. Compose scales the
 * frame when its size differs, copies each row, mirrored if asked, and blends the layer's row over
 * it. ComposeView takes its rows from the view resampler instead, and turns to Compose for a plain
 * page when there is no frame. Layer and output both hold 4 bytes a pixel with no padding between
 * rows, and the blend relies on the output row being opaque already.
 */
#include <drawing/RecordComposer.h>

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define COMPOSER_HAS_X86 1
#include <emmintrin.h>
#define COMPOSER_SSE2 __attribute__((target("sse2")))
#else
#define COMPOSER_HAS_X86 0
#endif

namespace
{
// x / 255 rounded to the nearest, for x in 0..65025.
inline uint32_t DivideBy255(uint32_t x)
{
    // Adding x >> 8 corrects a division by 256 into one by 255: 65025 becomes 65153, plus 254 is
    // 65407, and the shift gives 255.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t Load(const uint8_t* p)
{
    uint32_t value;
    // memcpy reads the four bytes at any alignment without breaking the aliasing rules.
    memcpy(&value, p, 4);
    return value;
}

inline void Store(uint8_t* p, uint32_t value)
{
    memcpy(p, &value, 4);
}

// One frame row into an output row, turned left to right when asked; opaque.
void CopyRow(const uint8_t* source, uint8_t* out, int pixels, bool mirror)
{
    if (!mirror) {
        for (int x = 0; x < pixels; ++x) Store(out + 4 * x, Load(source + 4 * x) | 0xFF000000u);
    } else {
        // Reads from the far end, so in a row of 4 pixel 0 comes from pixel 3; source and out must
        // not be the same row, or pixels would be read after being overwritten.
        for (int x = 0; x < pixels; ++x) Store(out + 4 * x, Load(source + 4 * (pixels - 1 - x)) | 0xFF000000u);
    }
}

void BlendRowScalar(const uint8_t* layer, uint8_t* out, int pixels) noexcept
{
    for (int x = 0; x < pixels; ++x) {
        const uint32_t over = Load(layer + 4 * x);
        const uint32_t alpha = over >> 24;
        // Most of a drawing is empty, and most of a stroke opaque.
        if (alpha == 0) continue;
        if (alpha == 255) {
            Store(out + 4 * x, over);
            continue;
        }
        const uint32_t under = Load(out + 4 * x);
        const uint32_t keep = 255 - alpha;
        uint32_t result = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            // The layer's channels already carry their alpha, so only the picture below is scaled.
            // Layer 64 at alpha 128 over 200 gives keep 127, 200 x 127 / 255 = 100 and a sum of
            // 164. The clamp stops a channel larger than its alpha from spilling into the next
            // one.
            const uint32_t channel = ((over >> shift) & 0xFF) + DivideBy255(((under >> shift) & 0xFF) * keep);
            result |= (channel > 255 ? 255 : channel) << shift;
        }
        Store(out + 4 * x, result);
    }
}

#if COMPOSER_HAS_X86
// over + under x keep / 255 for two pixels, 16 bits a channel.
COMPOSER_SSE2 inline __m128i BlendChannels(__m128i over16, __m128i under16, __m128i keepLanes)
{
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(under16, keepLanes), _mm_set1_epi16(128));
    return _mm_add_epi16(over16, _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8));
}

// Four pixels a step, the same arithmetic in 16-bit lanes: under x keep is at most 65025, and
// (x + 128 + ((x + 128) >> 8)) >> 8 stays below 65536; the sum with the layer saturates at 255
// in the pack. Four empty layer pixels (most of a drawing) are skipped whole.
COMPOSER_SSE2 void BlendRowSse2(const uint8_t* layer, uint8_t* out, int pixels) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i full = _mm_set1_epi32(255);
    int x = 0;
    for (; x + 4 <= pixels; x += 4) {
        const __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer + 4 * x));
        const __m128i empty = _mm_cmpeq_epi32(_mm_and_si128(over, alphaMask), zero);
        // The mask has one bit for each of the 16 bytes, so 0xFFFF means that all four alphas are
        // zero.
        if (_mm_movemask_epi8(empty) == 0xFFFF) continue;
        __m128i* const target = reinterpret_cast<__m128i*>(out + 4 * x);
        const __m128i under = _mm_loadu_si128(target);
        const __m128i keep = _mm_sub_epi32(full, _mm_srli_epi32(over, 24));
        // Spreads each pixel's keep over its four channels: k0 k1 k2 k3 is doubled to k0 k0 k1 k1
        // and so on, and the 32-bit unpacks below give k0 and k1 four lanes each in the low half,
        // k2 and k3 in the high half.
        const __m128i keep16 = _mm_packs_epi32(keep, keep);
        const __m128i keepPairs = _mm_unpacklo_epi16(keep16, keep16);
        const __m128i low = BlendChannels(_mm_unpacklo_epi8(over, zero), _mm_unpacklo_epi8(under, zero),
                                          _mm_unpacklo_epi32(keepPairs, keepPairs));
        const __m128i high = BlendChannels(_mm_unpackhi_epi8(over, zero), _mm_unpackhi_epi8(under, zero),
                                           _mm_unpackhi_epi32(keepPairs, keepPairs));
        const __m128i result = _mm_or_si128(_mm_packus_epi16(low, high), alphaMask);
        // An empty layer pixel leaves the picture as it was.
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(empty, under), _mm_andnot_si128(empty, result)));
    }
    // The last zero to three pixels; a width of 10 leaves 2.
    BlendRowScalar(layer + 4 * x, out + 4 * x, pixels - x);
}
#endif
} // namespace

void BlendPremultipliedRow(const uint8_t* layer, uint8_t* out, int pixels, ResizePath path) noexcept
{
#if COMPOSER_HAS_X86
    // The SSE2 code is compiled for that instruction set whatever the build's target, so the
    // processor must be asked before it is called.
    if (path != ResizePath::Scalar && ResizeHasSse2()) {
        BlendRowSse2(layer, out, pixels);
        return;
    }
#endif
    (void)path;
    BlendRowScalar(layer, out, pixels);
}

bool RecordComposer::Compose(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                             bool mirrorX, bool mirrorY, uint32_t pageColor, const uint8_t* layer, uint8_t* out,
                             int width, int height)
{
    if (!out || width <= 0 || height <= 0) return false;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(width) * 4;
    if (frameTop && frameWidth > 0 && frameHeight > 0 && (frameWidth != width || frameHeight != height)) {
        // The scaled frame lives in a member, so two calls at once on one composer would overwrite
        // each other's rows.
        m_scaled.resize(static_cast<size_t>(outStride) * height);
        if (!m_resizer.Resize(frameTop, frameWidth, frameHeight, frameStride, m_scaled.data(), width, height,
                              outStride))
            return false;
        frameTop = m_scaled.data();
        frameStride = outStride;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + y * outStride;
        if (frameTop && frameWidth > 0 && frameHeight > 0) {
            // The frame has the output's height by now, scaled or not, so height also serves to
            // count rows from the bottom.
            CopyRow(frameTop + (mirrorY ? height - 1 - y : y) * frameStride, row, width, mirrorX);
        } else {
            for (int x = 0; x < width; ++x) Store(row + 4 * x, pageColor | 0xFF000000u);
        }
        if (layer) BlendPremultipliedRow(layer + y * outStride, row, width);
    }
    return true;
}

bool RecordComposer::ComposeView(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                                 const ViewGeometry& view, uint32_t pageColor, const uint8_t* layer, uint8_t* out,
                                 int width, int height)
{
    if (!out || width <= 0 || height <= 0) return false;
    // Prepare refuses a missing frame, so the plain page has to be handled before it.
    if (!frameTop || frameWidth <= 0 || frameHeight <= 0)
        return Compose(nullptr, 0, 0, 0, false, false, pageColor, layer, out, width, height);
    // Fails for a side above 32768, a zoom outside 1/256 to 256 or a rotation that is not finite;
    // out is then untouched.
    if (!m_viewResampler.Prepare(frameTop, frameWidth, frameHeight, frameStride, view, pageColor, width, height))
        return false;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(width) * 4;
    // A few rows at a time, so that the blend finds the resampled rows still in the cache.
    constexpr int kBand = 8;
    for (int y = 0; y < height; y += kBand) {
        // The last band may be shorter: a height of 20 goes as 8, 8 and 4.
        const int rows = height - y < kBand ? height - y : kBand;
        m_viewResampler.Rows(y, rows, out + y * outStride, outStride);
        if (layer)
            for (int r = y; r < y + rows; ++r) BlendPremultipliedRow(layer + r * outStride, out + r * outStride, width);
    }
    return true;
}
