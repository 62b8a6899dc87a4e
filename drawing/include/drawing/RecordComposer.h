#pragma once
// The recorded picture composed on the processor: the kept camera frame, mirrored as the view
// is and resized to the record size when it differs, under the committed drawing; for a zoomed
// or turned view, the frame resampled through the view. Plain C++ without the platform, like
// the resize and the resampler it stands on.
//
// Threading: one composer is used by one thread at a time (the surface's lock held).

#include <drawing/BilinearResize.h>
#include <drawing/ViewResample.h>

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

    // As Compose, with the frame stretched over the record size and then passed through the
    // whole view (mirrors, zoom and turn about the centre); where the turned or shrunk frame
    // leaves the picture, the page colour. Allocates nothing.
    bool ComposeView(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                     const ViewGeometry& view, uint32_t pageColor, const uint8_t* layer, uint8_t* out, int width,
                     int height);

private:
    BilinearResizer m_resizer;
    std::vector<uint8_t> m_scaled; // the frame at the record size, when it had another
    ViewResampler m_viewResampler;
};

// One premultiplied BGRA row over an opaque one: out = layer + out x (255 - layer alpha) / 255,
// rounded, per channel, at most 255; the result stays opaque, and a pixel of alpha 0 leaves
// out as it was. The SSE2 path gives the same pixels as the scalar one. Exposed for its tests.
void BlendPremultipliedRow(const uint8_t* layer, uint8_t* out, int pixels,
                           ResizePath path = ResizePath::Automatic) noexcept;
