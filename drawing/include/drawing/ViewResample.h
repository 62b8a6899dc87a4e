#pragma once
// The kept camera frame through the view's transform, on the processor: the frame stretched
// over the output, then mirrored about the middle, zoomed about the centre and turned by any
// angle about the centre, as the window and the platform's drawing show it. Each output pixel
// centre is mapped back into the frame and sampled bilinearly (weights in 1/256 steps, the two
// rows blended first and the two columns of the blend second, each step rounded to 8 bits, the
// frame's edges clamped); a pixel whose centre falls outside the frame takes the page colour.
// The SSE2 path gives the same pixels as the scalar path; a row whose samples all fall on
// pixel centres (a turn by a multiple of 90 degrees at a whole-pixel scale) is copied exactly.
// Plain C++ without the platform's headers, like the bilinear resize.
//
// Threading: a resampler is used by one thread at a time; different resamplers are
// independent. It allocates nothing.

#include <drawing/BilinearResize.h>

#include <cstddef>
#include <cstdint>

struct ViewGeometry
{
    bool mirrorX = false;  // about the vertical middle (a flip and a mirror of one axis undo each other)
    bool mirrorY = false;  // about the horizontal middle
    float rotation = 0.0f; // degrees, clockwise on the screen (rows run downwards)
    float zoom = 1.0f;     // about the centre
};

class ViewResampler
{
public:
    // Takes the frame (its top row, rows `frameStride` bytes apart, negative for a bottom-up
    // frame; the fourth byte is not read: the result is opaque), the view, the page colour
    // (0xAARRGGBB) and the output size. False for a null frame, an empty or too large size, a
    // zoom outside 1/256 .. 256 or a rotation that is not finite. The frame is read by Rows,
    // so it stays in place until the last of them.
    bool Prepare(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                 const ViewGeometry& view, uint32_t pageColor, int width, int height,
                 ResizePath path = ResizePath::Automatic) noexcept;

    // Output rows firstRow .. firstRow + count - 1 of the last successful Prepare (inside its
    // height), `width` pixels each: `out` is row firstRow, rows `outStride` bytes apart.
    void Rows(int firstRow, int count, uint8_t* out, std::ptrdiff_t outStride) const noexcept;

    // The whole output, rows `outStride` bytes apart: Prepare and every row.
    bool Resample(const uint8_t* frameTop, int frameWidth, int frameHeight, std::ptrdiff_t frameStride,
                  const ViewGeometry& view, uint32_t pageColor, uint8_t* out, int width, int height,
                  std::ptrdiff_t outStride, ResizePath path = ResizePath::Automatic) noexcept;

private:
    // One output row: its first sample position, the pixels inside the frame [first, last)
    // and, inside them, those whose four taps are all in the frame [innerFirst, innerLast).
    struct RowPlan
    {
        int64_t a = 0;
        int64_t b = 0;
        int first = 0;
        int last = 0;
        int innerFirst = 0;
        int innerLast = 0;
        bool exact = false; // every sample on a pixel centre
    };
    RowPlan Plan(int y) const noexcept;
    void Row(const RowPlan& plan, uint8_t* row) const noexcept;

    const uint8_t* m_frame = nullptr;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::ptrdiff_t m_frameStride = 0;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_page = 0;
    bool m_sse2 = false;
    // The sample position of a pixel, in frame pixels with 32 fraction bits, is
    // row start + x * step; the row start is origin + y * (per row) in double precision.
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_rowX = 0.0;
    double m_rowY = 0.0;
    int64_t m_stepX = 0;
    int64_t m_stepY = 0;
};
