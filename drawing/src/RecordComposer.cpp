#include <drawing/RecordComposer.h>

#include <cstring>

namespace
{
// x / 255 rounded to the nearest, for x in 0..65025.
inline uint32_t DivideBy255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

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

// One frame row into an output row, turned left to right when asked; opaque.
void CopyRow(const uint8_t* source, uint8_t* out, int pixels, bool mirror)
{
    if (!mirror) {
        for (int x = 0; x < pixels; ++x) Store(out + 4 * x, Load(source + 4 * x) | 0xFF000000u);
    } else {
        for (int x = 0; x < pixels; ++x) Store(out + 4 * x, Load(source + 4 * (pixels - 1 - x)) | 0xFF000000u);
    }
}
} // namespace

void BlendPremultipliedRow(const uint8_t* layer, uint8_t* out, int pixels) noexcept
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
            const uint32_t channel = ((over >> shift) & 0xFF) + DivideBy255(((under >> shift) & 0xFF) * keep);
            result |= (channel > 255 ? 255 : channel) << shift;
        }
        Store(out + 4 * x, result);
    }
}

bool RecordComposer::Compose(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                             bool mirrorX, bool mirrorY, uint32_t pageColor, const uint8_t* layer, uint8_t* out,
                             int width, int height)
{
    if (!out || width <= 0 || height <= 0) return false;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(width) * 4;
    if (frameTop && frameWidth > 0 && frameHeight > 0 && (frameWidth != width || frameHeight != height)) {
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
    if (!frameTop || frameWidth <= 0 || frameHeight <= 0)
        return Compose(nullptr, 0, 0, 0, false, false, pageColor, layer, out, width, height);
    if (!m_viewResampler.Prepare(frameTop, frameWidth, frameHeight, frameStride, view, pageColor, width, height))
        return false;
    const std::ptrdiff_t outStride = static_cast<std::ptrdiff_t>(width) * 4;
    // A few rows at a time, so that the blend finds the resampled rows still in the cache.
    constexpr int kBand = 8;
    for (int y = 0; y < height; y += kBand) {
        const int rows = height - y < kBand ? height - y : kBand;
        m_viewResampler.Rows(y, rows, out + y * outStride, outStride);
        if (layer)
            for (int r = y; r < y + rows; ++r) BlendPremultipliedRow(layer + r * outStride, out + r * outStride, width);
    }
    return true;
}
