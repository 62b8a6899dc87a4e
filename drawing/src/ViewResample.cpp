#include <drawing/ViewResample.h>

#include <cmath>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define RESAMPLE_HAS_X86 1
#include <emmintrin.h>
#define RESAMPLE_SSE2 __attribute__((target("sse2")))
#else
#define RESAMPLE_HAS_X86 0
#endif

namespace
{
constexpr int kLargestSide = 1 << 15;
// Positions stay below 2^24 frame pixels, 2^56 in 32.32 fixed point.
constexpr float kSmallestZoom = 1.0f / 256.0f;
constexpr float kLargestZoom = 256.0f;
constexpr double kOne = 4294967296.0; // 1.0 in 32.32 fixed point
constexpr int64_t kHalf = int64_t{1} << 31;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr int kPrefetchAhead = 128; // pixels

inline uint32_t Load(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

inline void Store(uint8_t* p, uint32_t value)
{
    memcpy(p, &value, 4);
}

// (a x (256 - w) + b x w) / 256, rounded; w in 0..255.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w)
{
    return (a * (256 - w) + b * w + 128) >> 8;
}

// The two rows blended first, then the two columns of the blend, as the SSE2 path does.
inline uint32_t Bilinear(const uint8_t* topLeft, const uint8_t* topRight, const uint8_t* bottomLeft,
                         const uint8_t* bottomRight, uint32_t wx, uint32_t wy)
{
    uint32_t result = kOpaque;
    for (int c = 0; c < 3; ++c) {
        const uint32_t left = Lerp(topLeft[c], bottomLeft[c], wy);
        const uint32_t right = Lerp(topRight[c], bottomRight[c], wy);
        result |= Lerp(left, right, wx) << (8 * c);
    }
    return result;
}

inline int64_t FloorDivide(int64_t n, int64_t d) // d > 0
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

inline int64_t CeilDivide(int64_t n, int64_t d) // d > 0
{
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Narrows [first, last) to the x where lo <= start + x * step < hi.
void Narrow(int64_t start, int64_t step, int64_t lo, int64_t hi, int& first, int& last)
{
    int64_t from;
    int64_t to;
    if (step == 0) {
        const bool in = start >= lo && start < hi;
        from = 0;
        to = in ? last : 0;
    } else if (step > 0) {
        from = CeilDivide(lo - start, step);
        to = CeilDivide(hi - start, step);
    } else {
        from = FloorDivide(start - hi, -step) + 1;
        to = FloorDivide(start - lo, -step) + 1;
    }
    if (from > first) first = from > last ? last : static_cast<int>(from);
    if (to < last) last = to < first ? first : static_cast<int>(to);
}

struct Frame
{
    const uint8_t* top;
    int width;
    int height;
    std::ptrdiff_t stride;
};

// A sample near the frame's edge: the position clamped into the frame, the taps past the
// last row or column taken from it.
uint32_t EdgeSample(const Frame& frame, int64_t a, int64_t b)
{
    const int64_t maxA = static_cast<int64_t>(frame.width - 1) << 32;
    const int64_t maxB = static_cast<int64_t>(frame.height - 1) << 32;
    a = a < 0 ? 0 : a > maxA ? maxA : a;
    b = b < 0 ? 0 : b > maxB ? maxB : b;
    const int column = static_cast<int>(a >> 32);
    const int row = static_cast<int>(b >> 32);
    const int nextColumn = column + 1 < frame.width ? column + 1 : column;
    const std::ptrdiff_t nextRow = row + 1 < frame.height ? frame.stride : 0;
    const uint8_t* top = frame.top + row * frame.stride;
    return Bilinear(top + 4 * column, top + 4 * nextColumn, top + nextRow + 4 * column, top + nextRow + 4 * nextColumn,
                    static_cast<uint32_t>(a) >> 24, static_cast<uint32_t>(b) >> 24);
}

void EdgeRun(const Frame& frame, int64_t a, int64_t b, int64_t stepA, int64_t stepB, int count, uint8_t* out)
{
    for (int i = 0; i < count; ++i, a += stepA, b += stepB) Store(out + 4 * i, EdgeSample(frame, a, b));
}

// Samples whose four taps lie inside the frame.
void InteriorScalar(const Frame& frame, int64_t a, int64_t b, int64_t stepA, int64_t stepB, int count, uint8_t* out)
{
    const std::ptrdiff_t stride = frame.stride;
    for (int i = 0; i < count; ++i, a += stepA, b += stepB) {
        const uint8_t* p = frame.top + static_cast<int32_t>(b >> 32) * stride + 4 * static_cast<int32_t>(a >> 32);
        Store(out + 4 * i, Bilinear(p, p + 4, p + stride, p + stride + 4, static_cast<uint32_t>(a) >> 24,
                                    static_cast<uint32_t>(b) >> 24));
    }
}

// Every sample on a pixel centre: a copy along a straight line through the frame.
void InteriorExact(const Frame& frame, int64_t a, int64_t b, int64_t stepA, int64_t stepB, int count, uint8_t* out)
{
    const uint8_t* p = frame.top + static_cast<int32_t>(b >> 32) * frame.stride + 4 * static_cast<int32_t>(a >> 32);
    const std::ptrdiff_t step =
        static_cast<int32_t>(stepB >> 32) * frame.stride + 4 * static_cast<int32_t>(stepA >> 32);
    for (int i = 0; i < count; ++i, p += step) Store(out + 4 * i, Load(p) | kOpaque);
}

#if RESAMPLE_HAS_X86
// One sample's two rows blended (`weight` the lower row's in every lane): the left and the
// right tap, 16 bits a channel.
RESAMPLE_SSE2 inline __m128i BlendRows(const uint8_t* p, std::ptrdiff_t stride, __m128i weight)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
    // top x 256 + (bottom - top) x w is top x (256 - w) + bottom x w, at most 65280: the
    // products wrap in 16 bits, the sum does not.
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(top, 8), _mm_mullo_epi16(_mm_sub_epi16(bottom, top), weight));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Two samples' columns blended: `first` and `second` hold each sample's left and right tap,
// `weight` the right taps' weights, four lanes for each sample.
RESAMPLE_SSE2 inline __m128i BlendColumns(__m128i first, __m128i second, __m128i weight)
{
    const __m128i left = _mm_unpacklo_epi64(first, second);
    const __m128i right = _mm_unpackhi_epi64(first, second);
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(left, 8), _mm_mullo_epi16(_mm_sub_epi16(right, left), weight));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// The low 32 bits of two positions shifted down by 16: 16.16 fixed point, exact inside the
// frame (the integer part is below 2^15).
RESAMPLE_SSE2 inline __m128i Fixed16(__m128i firstPair, __m128i secondPair)
{
    const __m128i low = _mm_shuffle_epi32(_mm_srli_epi64(firstPair, 16), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i high = _mm_shuffle_epi32(_mm_srli_epi64(secondPair, 16), _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_unpacklo_epi64(low, high);
}

// The byte offset of the pixel at a position, wrapping rather than overflowing for a
// position past the frame (used for prefetches, which never fault).
RESAMPLE_SSE2 inline uintptr_t PixelAddress(int64_t a, int64_t b, std::ptrdiff_t stride)
{
    return static_cast<uintptr_t>(static_cast<int32_t>(b >> 32)) * static_cast<uintptr_t>(stride) +
           4 * static_cast<uintptr_t>(static_cast<int32_t>(a >> 32));
}

// Four samples a step: their positions stepped in 64-bit lanes, their pixel offsets made with
// one multiply-add of (column, row) by (1, pitch in pixels), their weights spread to the lanes
// of the blends. The same taps, weights and rounding as the scalar road.
RESAMPLE_SSE2 void InteriorSse2(const Frame& frame, int64_t a, int64_t b, int64_t stepA, int64_t stepB, int count,
                                uint8_t* out)
{
    const std::ptrdiff_t stride = frame.stride;
    const std::ptrdiff_t pitch = stride / 4;
    int i = 0;
    if (stride % 4 == 0 && pitch >= -32768 && pitch <= 32767) {
        __m128i a01 = _mm_set_epi64x(a + stepA, a);
        __m128i a23 = _mm_set_epi64x(a + 3 * stepA, a + 2 * stepA);
        __m128i b01 = _mm_set_epi64x(b + stepB, b);
        __m128i b23 = _mm_set_epi64x(b + 3 * stepB, b + 2 * stepB);
        const __m128i stepA4 = _mm_set1_epi64x(4 * stepA);
        const __m128i stepB4 = _mm_set1_epi64x(4 * stepB);
        const __m128i multipliers = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(pitch) << 16 | 1u));
        const __m128i rowMask = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
        const __m128i weightMask = _mm_set1_epi32(0xFF);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
        alignas(16) int32_t offsets[4];
        // The frame is walked across its rows, which the processor's own prefetch does not
        // follow: the lines of the samples kPrefetchAhead pixels on are asked for now, so a
        // frame that is not in the cache (a new one each frame) does not stall every few pixels.
        const uintptr_t base = reinterpret_cast<uintptr_t>(frame.top);
        int64_t aheadA = a + kPrefetchAhead * stepA;
        int64_t aheadB = b + kPrefetchAhead * stepB;
        const int64_t aheadStepA = 4 * stepA;
        const int64_t aheadStepB = 4 * stepB;
        const int64_t halfStepA = 2 * stepA;
        const int64_t halfStepB = 2 * stepB;
        for (; i + 4 <= count; i += 4) {
            const uintptr_t first = base + PixelAddress(aheadA, aheadB, stride);
            const uintptr_t second = base + PixelAddress(aheadA + halfStepA, aheadB + halfStepB, stride);
            _mm_prefetch(reinterpret_cast<const char*>(first), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(first + stride), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(second), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(second + stride), _MM_HINT_T0);
            aheadA += aheadStepA;
            aheadB += aheadStepB;
            const __m128i columns = Fixed16(a01, a23);
            const __m128i rows = Fixed16(b01, b23);
            a01 = _mm_add_epi64(a01, stepA4);
            a23 = _mm_add_epi64(a23, stepA4);
            b01 = _mm_add_epi64(b01, stepB4);
            b23 = _mm_add_epi64(b23, stepB4);
            const __m128i pairs = _mm_or_si128(_mm_srli_epi32(columns, 16), _mm_and_si128(rows, rowMask));
            _mm_store_si128(reinterpret_cast<__m128i*>(offsets), _mm_madd_epi16(pairs, multipliers));
            // Each weight twice in 16 bits: w0 w0 w1 w1 w2 w2 w3 w3.
            const __m128i wx = _mm_and_si128(_mm_srli_epi32(columns, 8), weightMask);
            const __m128i wy = _mm_and_si128(_mm_srli_epi32(rows, 8), weightMask);
            const __m128i wx2 = _mm_unpacklo_epi16(_mm_packs_epi32(wx, wx), _mm_packs_epi32(wx, wx));
            const __m128i wy2 = _mm_unpacklo_epi16(_mm_packs_epi32(wy, wy), _mm_packs_epi32(wy, wy));
            const __m128i row0 = BlendRows(frame.top + 4 * offsets[0], stride, _mm_shuffle_epi32(wy2, 0x00));
            const __m128i row1 = BlendRows(frame.top + 4 * offsets[1], stride, _mm_shuffle_epi32(wy2, 0x55));
            const __m128i row2 = BlendRows(frame.top + 4 * offsets[2], stride, _mm_shuffle_epi32(wy2, 0xAA));
            const __m128i row3 = BlendRows(frame.top + 4 * offsets[3], stride, _mm_shuffle_epi32(wy2, 0xFF));
            const __m128i low = BlendColumns(row0, row1, _mm_unpacklo_epi32(wx2, wx2));
            const __m128i high = BlendColumns(row2, row3, _mm_unpackhi_epi32(wx2, wx2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                             _mm_or_si128(_mm_packus_epi16(low, high), opaque));
        }
        a += i * stepA;
        b += i * stepB;
    }
    InteriorScalar(frame, a, b, stepA, stepB, count - i, out + 4 * i);
}
#endif

// cos and sin of a turn in degrees, exact at multiples of 90 degrees.
void Turn(double degrees, double& cosine, double& sine)
{
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0.0) turn += 360.0;
    if (turn == 0.0) {
        cosine = 1.0;
        sine = 0.0;
    } else if (turn == 90.0) {
        cosine = 0.0;
        sine = 1.0;
    } else if (turn == 180.0) {
        cosine = -1.0;
        sine = 0.0;
    } else if (turn == 270.0) {
        cosine = 0.0;
        sine = -1.0;
    } else {
        const double radians = turn * 3.14159265358979323846 / 180.0;
        cosine = std::cos(radians);
        sine = std::sin(radians);
    }
}
} // namespace

bool ViewResampler::Prepare(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                            const ViewGeometry& view, uint32_t pageColor, int width, int height,
                            ResizePath path) noexcept
{
    if (!frameTop || frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0 || frameWidth > kLargestSide ||
        frameHeight > kLargestSide || width > kLargestSide || height > kLargestSide ||
        !(view.zoom >= kSmallestZoom && view.zoom <= kLargestZoom) || !std::isfinite(view.rotation))
        return false;
    m_frame = frameTop;
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
    m_frameStride = frameStride;
    m_width = width;
    m_height = height;
    m_page = pageColor | kOpaque;
    m_sse2 = path != ResizePath::Scalar && ResizeHasSse2();

    // The view takes a point p of the stretched frame to C + R(zoom x M(p - C)), C the centre,
    // M the mirrors, R the clockwise turn. Back: p = C + M(R^-1(q - C)) / zoom, then into
    // frame pixels, less half a pixel to index the pixel centres.
    double cosine = 1.0;
    double sine = 0.0;
    Turn(view.rotation, cosine, sine);
    const double shrink = 1.0 / view.zoom;
    const double scaleX = static_cast<double>(frameWidth) / width * (view.mirrorX ? -shrink : shrink);
    const double scaleY = static_cast<double>(frameHeight) / height * (view.mirrorY ? -shrink : shrink);
    const double centreX = width * 0.5;
    const double centreY = height * 0.5;
    // Output pixel (x, y): d = (x + 0.5 - centreX, y + 0.5 - centreY); R^-1 d =
    // (d.x cos + d.y sin, -d.x sin + d.y cos).
    const double dx = 0.5 - centreX;
    const double dy = 0.5 - centreY;
    m_originX = frameWidth * 0.5 + (dx * cosine + dy * sine) * scaleX - 0.5;
    m_originY = frameHeight * 0.5 + (-dx * sine + dy * cosine) * scaleY - 0.5;
    m_rowX = sine * scaleX;
    m_rowY = cosine * scaleY;
    m_stepX = std::llround(cosine * scaleX * kOne);
    m_stepY = std::llround(-sine * scaleY * kOne);
    return true;
}

ViewResampler::RowPlan ViewResampler::Plan(int y) const noexcept
{
    RowPlan plan;
    plan.a = std::llround((m_originX + y * m_rowX) * kOne);
    plan.b = std::llround((m_originY + y * m_rowY) * kOne);
    const int64_t lastColumn = static_cast<int64_t>(m_frameWidth - 1) << 32;
    const int64_t lastRow = static_cast<int64_t>(m_frameHeight - 1) << 32;
    // Inside the frame: the pixel centre within it, so the sample within half a pixel of it.
    plan.first = 0;
    plan.last = m_width;
    Narrow(plan.a, m_stepX, -kHalf, lastColumn + kHalf, plan.first, plan.last);
    Narrow(plan.b, m_stepY, -kHalf, lastRow + kHalf, plan.first, plan.last);
    // Its interior: all four taps inside the frame.
    plan.innerFirst = plan.first;
    plan.innerLast = plan.last;
    Narrow(plan.a, m_stepX, 0, lastColumn, plan.innerFirst, plan.innerLast);
    Narrow(plan.b, m_stepY, 0, lastRow, plan.innerFirst, plan.innerLast);
    if (plan.innerFirst >= plan.innerLast) plan.innerFirst = plan.innerLast = plan.last;
    plan.exact = ((plan.a | plan.b | m_stepX | m_stepY) & 0xFFFFFFFF) == 0;
    return plan;
}

void ViewResampler::Row(const RowPlan& plan, uint8_t* row) const noexcept
{
    const int64_t a = plan.a;
    const int64_t b = plan.b;
    const Frame frame = {m_frame, m_frameWidth, m_frameHeight, m_frameStride};

    for (int x = 0; x < plan.first; ++x) Store(row + 4 * x, m_page);
    EdgeRun(frame, a + plan.first * m_stepX, b + plan.first * m_stepY, m_stepX, m_stepY, plan.innerFirst - plan.first,
            row + 4 * plan.first);
    const int64_t innerA = a + plan.innerFirst * m_stepX;
    const int64_t innerB = b + plan.innerFirst * m_stepY;
    const int count = plan.innerLast - plan.innerFirst;
    uint8_t* inner = row + 4 * plan.innerFirst;
    if (plan.exact) InteriorExact(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
#if RESAMPLE_HAS_X86
    else if (m_sse2)
        InteriorSse2(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
#endif
    else
        InteriorScalar(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
    EdgeRun(frame, a + plan.innerLast * m_stepX, b + plan.innerLast * m_stepY, m_stepX, m_stepY,
            plan.last - plan.innerLast, row + 4 * plan.innerLast);
    for (int x = plan.last; x < m_width; ++x) Store(row + 4 * x, m_page);
}

void ViewResampler::Rows(int firstRow, int count, uint8_t* out, std::ptrdiff_t outStride) const noexcept
{
    for (int r = 0; r < count; ++r) Row(Plan(firstRow + r), out + r * outStride);
}

bool ViewResampler::Resample(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                             const ViewGeometry& view, uint32_t pageColor, uint8_t* out, int width, int height,
                             std::ptrdiff_t outStride, ResizePath path) noexcept
{
    if (!out || !Prepare(frameTop, frameWidth, frameHeight, frameStride, view, pageColor, width, height, path))
        return false;
    Rows(0, height, out, outStride);
    return true;
}
