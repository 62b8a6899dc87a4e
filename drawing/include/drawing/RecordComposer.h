#pragma once
// The recorded picture composed on the processor: the kept camera frame, mirrored as the view
// is and resized to the record size when it differs, under the committed drawing. Used for an
// unzoomed, unturned view, where the composition is a copy and a blend; plain C++ without the
// platform, like the resize it stands on.
//
// Threading: one composer is used by one thread at a time (the surface's lock held).

#include <drawing/BilinearResize.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class RecordComposer
{
public:
    // Writes the record-size picture, rows top-down and `width` x 4 bytes apart, into `out`.
    // `frameTop` is the frame's top row with rows `frameStride` bytes apart (negative for a
    // bottom-up frame); a null frame gives the page colour (0xAARRGGBB, opaque) instead.
    // `mirrorX` / `mirrorY` turn the frame about its vertical / horizontal middle. `layer` is
    // the drawing at the record size in premultiplied BGRA, top-down, or null for none. The
    // frame's fourth byte is not read: the result is opaque. Allocates only when the frame
    // and record sizes differ and one of them changes. False, writing nothing, for an empty
    // size or a null output.
    bool Compose(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride, bool mirrorX,
                 bool mirrorY, uint32_t pageColor, const uint8_t* layer, uint8_t* out, int width, int height);

private:
    BilinearResizer m_resizer;
    std::vector<uint8_t> m_scaled; // the frame at the record size, when it had another
};

// One premultiplied BGRA row over an opaque one: out = layer + out x (255 - layer alpha) / 255,
// rounded, per channel; the result stays opaque. Exposed for its tests.
void BlendPremultipliedRow(const uint8_t* layer, uint8_t* out, int pixels) noexcept;
