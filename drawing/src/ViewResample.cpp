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
constexpr double kOne = 4294967296.0; // 1.0 in 32.32 fixed point
constexpr int64_t kHalf = int64_t{1} << 31;
constexpr uint32_t kOpaque = 0xFF000000u;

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
// One sample's two rows blended: the left and the right tap, 16 bits a channel.
RESAMPLE_SSE2 inline __m128i BlendRows(const uint8_t* p, std::ptrdiff_t stride, uint32_t wy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
    // top x 256 + (bottom - top) x w is top x (256 - w) + bottom x w, at most 65280: the
    // products wrap in 16 bits, the sum does not.
    const __m128i sum = _mm_add_epi16(
        _mm_slli_epi16(top, 8), _mm_mullo_epi16(_mm_sub_epi16(bottom, top), _mm_set1_epi16(static_cast<short>(wy))));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// Two samples' columns blended: `first` and `second` hold each sample's left and right tap.
RESAMPLE_SSE2 inline __m128i BlendColumns(__m128i first, __m128i second, uint32_t wxFirst, uint32_t wxSecond)
{
    const __m128i left = _mm_unpacklo_epi64(first, second);
    const __m128i right = _mm_unpackhi_epi64(first, second);
    const short a = static_cast<short>(wxFirst);
    const short b = static_cast<short>(wxSecond);
    const __m128i weight = _mm_set_epi16(b, b, b, b, a, a, a, a);
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(left, 8), _mm_mullo_epi16(_mm_sub_epi16(right, left), weight));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

RESAMPLE_SSE2 void InteriorSse2(const Frame& frame, int64_t a, int64_t b, int64_t stepA, int64_t stepB, int count,
                                uint8_t* out)
{
    const std::ptrdiff_t stride = frame.stride;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i rows[4];
        uint32_t wx[4];
        for (int k = 0; k < 4; ++k, a += stepA, b += stepB) {
            const uint8_t* p = frame.top + static_cast<int32_t>(b >> 32) * stride + 4 * static_cast<int32_t>(a >> 32);
            rows[k] = BlendRows(p, stride, static_cast<uint32_t>(b) >> 24);
            wx[k] = static_cast<uint32_t>(a) >> 24;
        }
        const __m128i low = BlendColumns(rows[0], rows[1], wx[0], wx[1]);
        const __m128i high = BlendColumns(rows[2], rows[3], wx[2], wx[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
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
        frameHeight > kLargestSide || width > kLargestSide || height > kLargestSide || !(view.zoom > 0.0f) ||
        !std::isfinite(view.zoom) || !std::isfinite(view.rotation))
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

void ViewResampler::Row(int y, uint8_t* out) const noexcept
{
    const int64_t a = std::llround((m_originX + y * m_rowX) * kOne);
    const int64_t b = std::llround((m_originY + y * m_rowY) * kOne);
    const int64_t lastColumn = static_cast<int64_t>(m_frameWidth - 1) << 32;
    const int64_t lastRow = static_cast<int64_t>(m_frameHeight - 1) << 32;

    // Inside the frame: the pixel centre within it, so the sample within half a pixel of it.
    int first = 0;
    int last = m_width;
    Narrow(a, m_stepX, -kHalf, lastColumn + kHalf, first, last);
    Narrow(b, m_stepY, -kHalf, lastRow + kHalf, first, last);
    // Its interior: all four taps inside the frame.
    int innerFirst = first;
    int innerLast = last;
    Narrow(a, m_stepX, 0, lastColumn, innerFirst, innerLast);
    Narrow(b, m_stepY, 0, lastRow, innerFirst, innerLast);
    if (innerFirst >= innerLast) innerFirst = innerLast = last;

    for (int x = 0; x < first; ++x) Store(out + 4 * x, m_page);
    const Frame frame = {m_frame, m_frameWidth, m_frameHeight, m_frameStride};
    EdgeRun(frame, a + first * m_stepX, b + first * m_stepY, m_stepX, m_stepY, innerFirst - first, out + 4 * first);
    const int64_t innerA = a + innerFirst * m_stepX;
    const int64_t innerB = b + innerFirst * m_stepY;
    const int count = innerLast - innerFirst;
    uint8_t* inner = out + 4 * innerFirst;
    if (((a | b | m_stepX | m_stepY) & 0xFFFFFFFF) == 0)
        InteriorExact(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
#if RESAMPLE_HAS_X86
    else if (m_sse2)
        InteriorSse2(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
#endif
    else
        InteriorScalar(frame, innerA, innerB, m_stepX, m_stepY, count, inner);
    EdgeRun(frame, a + innerLast * m_stepX, b + innerLast * m_stepY, m_stepX, m_stepY, last - innerLast,
            out + 4 * innerLast);
    for (int x = last; x < m_width; ++x) Store(out + 4 * x, m_page);
}

bool ViewResampler::Resample(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                             const ViewGeometry& view, uint32_t pageColor, uint8_t* out, int width, int height,
                             std::ptrdiff_t outStride, ResizePath path) noexcept
{
    if (!out || !Prepare(frameTop, frameWidth, frameHeight, frameStride, view, pageColor, width, height, path))
        return false;
    for (int y = 0; y < height; ++y) Row(y, out + y * outStride);
    return true;
}
