#pragma once
// Bilinear resize of 8-bit four-channel (BGRA) images: pixel centres aligned, edges clamped,
// weights in 1/256 steps, the two source rows blended first and the two columns of the blend
// second, each step rounded to 8 bits. The SSE2 path gives the same pixels as the scalar path
// and is chosen at run time where the processor has SSE2. Plain C++ without the platform's
// headers, so that it also builds natively (benchmarks against other libraries).
//
// Threading: a resizer is used by one thread at a time; different resizers are independent.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ResizePath
{
    Automatic, // SSE2 when the processor has it, else scalar
    Scalar,
    Sse2, // falls back to scalar where SSE2 is missing
};

// True when this build and processor can run the SSE2 path.
bool ResizeHasSse2() noexcept;

class BilinearResizer
{
public:
    // Resizes the source (rows `sourceStride` bytes apart, which may be negative) into the
    // destination. The tables and the work row are kept between calls and made again only
    // when a size changes, so a series of frames of one size allocates nothing after the
    // first. False, touching nothing, for an empty or too large size or a null pointer.
    bool Resize(const uint8_t* source, int sourceWidth, int sourceHeight, std::ptrdiff_t sourceStride,
                uint8_t* destination, int destinationWidth, int destinationHeight, std::ptrdiff_t destinationStride,
                ResizePath path = ResizePath::Automatic);

private:
    void Prepare(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_destinationWidth = 0;
    int m_destinationHeight = 0;
    bool m_halvesColumns = false;         // every column blends columns 2x and 2x + 1 half and half
    std::vector<int32_t> m_columnOffset;  // byte offset of the left source pixel of each column
    std::vector<uint16_t> m_columnWeight; // weight of the right pixel, 0..256
    std::vector<int32_t> m_rowIndex;      // top source row of each destination row
    std::vector<uint16_t> m_rowWeight;    // weight of the lower row, 0..256
    std::vector<uint8_t> m_blendRow;      // the two source rows blended, one source row wide
};
