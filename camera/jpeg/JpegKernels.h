// The arithmetic steps of the decoder: inverse DCT, chroma up-sampling and colour
// conversion. The scalar set is the reference; the SSE2 and AVX2 sets give the same bytes.
//
// This header holds declarations only, so that the translation units with vector code
// share no inline code with the others.
#pragma once

#include <cstdint>

namespace jpeg
{

struct Kernels
{
    // Dequantisation (products saturated to 16 bits) and inverse DCT with level shift of one
    // block of coefficients in natural order into 8 x 8 samples. Leaves the block zeroed.
    void (*idct)(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride);
    // The same for a block whose nonzero coefficients all lie in its top-left 4 x 4 corner.
    void (*idctCorner)(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride);

    // Twice horizontal fancy up-sampling of width samples into 2 x width. in[-1] and
    // in[width] hold copies of the edge samples; 16 bytes before `in` and 32 after
    // in[width] must be readable. May write up to 32 bytes past 2 x width.
    void (*upsampleH2V1)(const uint8_t* in, uint32_t width, uint8_t* out);

    // Twice horizontal and vertical fancy up-sampling: one output row from the nearer and
    // the farther input row, edges as above.
    void (*upsampleH2V2)(const uint8_t* nearRow, const uint8_t* farRow, uint32_t width, uint8_t* out);

    // Colour conversion of one row of width pixels into B, G, R bytes.
    void (*yccToBgr)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width);

    // Colour conversion of one row of width pixels with the chroma up-sampled on the way,
    // as upsampleH2V1 or upsampleH2V2 then yccToBgr would (cb and cr hold (width + 1) / 2
    // samples, edges and readable margins as for the up-sampling). Writes exactly
    // 3 x width bytes. Null in a set that has no fused form: the decoder then up-samples
    // into a row first.
    void (*yccToBgrH2V1)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width);
    void (*yccToBgrH2V2)(const uint8_t* y, const uint8_t* cbNear, const uint8_t* cbFar, const uint8_t* crNear,
                         const uint8_t* crFar, uint8_t* out, uint32_t width);
    void (*rgbToBgr)(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, uint32_t width);
    void (*greyToBgr)(const uint8_t* y, uint8_t* out, uint32_t width);
};

const Kernels& ScalarKernels();
// The fused conversions pixel by pixel: the reference of the vector sets' fused kernels,
// and their tails.
void YccToBgrH2V1Reference(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width);
void YccToBgrH2V2Reference(const uint8_t* y, const uint8_t* cbNear, const uint8_t* cbFar, const uint8_t* crNear,
                           const uint8_t* crFar, uint8_t* out, uint32_t width);
// SSE2 kernels, or null when this build has none for its processor family.
const Kernels* Sse2Kernels();
// AVX2 kernels (the SSE2 set with the steps that have AVX2 forms replaced), or null when
// this build has none.
const Kernels* Avx2Kernels();

// Processor features: true when the processor runs SSE2 instructions; true when it runs
// AVX2 instructions and the system saves the 256-bit registers.
bool CpuHasSse2();
bool CpuHasAvx2();

} // namespace jpeg
