// The reference kernels. Every step is integer arithmetic whose rounding and saturation
// the SSE2 kernels repeat exactly:
// - inverse DCT: the Loeffler-Ligtenberg-Moschytz factorisation with 13-bit constants; the
//   column pass keeps 2 extra bits and saturates to 16 bits, the row pass rounds, adds the
//   level shift and saturates to 0..255;
// - up-sampling: the triangle filter (3/4 of the nearer sample, 1/4 of the farther one),
//   both ways for 4:2:0;
// - colour: the JFIF equations with 16-bit fixed-point coefficients.
#include <cstddef>
#include <cstring>

#include "JpegInternal.h"
#include "JpegKernels.h"

namespace jpeg
{

namespace
{

// One 8-point inverse DCT before its final shift: x holds the inputs, out the outputs
// scaled by 2^13, plus `bias`.
inline void Idct1D(const int32_t x[8], int32_t bias, int32_t out[8])
{
    const int32_t tmp0 = (x[0] + x[4]) * 8192 + bias;
    const int32_t tmp1 = (x[0] - x[4]) * 8192 + bias;
    const int32_t tmp3 = x[2] * 10703 + x[6] * 4433;
    const int32_t tmp2 = x[2] * 4433 - x[6] * 10704;
    const int32_t e10 = tmp0 + tmp3;
    const int32_t e13 = tmp0 - tmp3;
    const int32_t e11 = tmp1 + tmp2;
    const int32_t e12 = tmp1 - tmp2;

    const int32_t o0 = x[7] * -11363 + x[1] * 2260 + x[3] * -6436 + x[5] * 9633;
    const int32_t o1 = x[7] * 9633 + x[1] * 6437 + x[3] * -11362 + x[5] * 2261;
    const int32_t o2 = x[7] * -6436 + x[1] * 9633 + x[3] * -2259 + x[5] * -11362;
    const int32_t o3 = x[7] * 2260 + x[1] * 11363 + x[3] * 9633 + x[5] * 6437;

    out[0] = e10 + o3;
    out[7] = e10 - o3;
    out[1] = e11 + o2;
    out[6] = e11 - o2;
    out[2] = e12 + o1;
    out[5] = e12 - o1;
    out[3] = e13 + o0;
    out[4] = e13 - o0;
}

inline uint8_t ClampToByte(int32_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

void IdctScalar(int16_t* block, const uint16_t* quant, uint8_t* out, uint32_t stride)
{
    int16_t workspace[64];
    int32_t x[8];
    int32_t y[8];
    for (int col = 0; col < 8; ++col) {
        for (int k = 0; k < 8; ++k) {
            x[k] = SaturateToInt16(block[k * 8 + col] * static_cast<int32_t>(quant[k * 8 + col]));
        }
        Idct1D(x, 1 << 10, y);
        for (int k = 0; k < 8; ++k) {
            workspace[k * 8 + col] = SaturateToInt16(y[k] >> 11);
        }
    }
    for (int row = 0; row < 8; ++row) {
        for (int k = 0; k < 8; ++k) {
            x[k] = workspace[row * 8 + k];
        }
        Idct1D(x, (1 << 17) + (128 << 18), y);
        uint8_t* dst = out + static_cast<size_t>(row) * stride;
        for (int k = 0; k < 8; ++k) {
            dst[k] = ClampToByte(y[k] >> 18);
        }
    }
    std::memset(block, 0, 64 * sizeof(int16_t));
}

void UpsampleH2V1Scalar(const uint8_t* in, uint32_t width, uint8_t* out)
{
    for (uint32_t j = 0; j < width; ++j) {
        const uint8_t* at = in + j;
        const int32_t centre = at[0] * 3;
        out[2 * j] = static_cast<uint8_t>((centre + at[-1] + 1) >> 2);
        out[2 * j + 1] = static_cast<uint8_t>((centre + at[1] + 2) >> 2);
    }
}

void UpsampleH2V2Scalar(const uint8_t* nearRow, const uint8_t* farRow, uint32_t width, uint8_t* out)
{
    auto column = [nearRow, farRow](int64_t j) { return nearRow[j] * 3 + farRow[j]; };
    for (uint32_t j = 0; j < width; ++j) {
        const int32_t centre = column(j) * 3;
        out[2 * j] = static_cast<uint8_t>((centre + column(int64_t(j) - 1) + 8) >> 4);
        out[2 * j + 1] = static_cast<uint8_t>((centre + column(int64_t(j) + 1) + 7) >> 4);
    }
}

inline void YccPixel(int32_t luma, int32_t cb, int32_t cr, uint8_t* out)
{
    const int32_t blue = cb - 128;
    const int32_t red = cr - 128;
    out[0] = ClampToByte(luma + ((116130 * blue + 32768) >> 16));
    out[1] = ClampToByte(luma + ((-22554 * blue - 46802 * red + 32768) >> 16));
    out[2] = ClampToByte(luma + ((91881 * red + 32768) >> 16));
}

void YccToBgrScalar(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i) {
        YccPixel(y[i], cb[i], cr[i], out + 3 * i);
    }
}

// Output sample i of twice horizontal up-sampling (UpsampleH2V1Scalar).
inline int32_t UpsampledH2V1(const uint8_t* in, uint32_t i)
{
    const uint8_t* at = in + (i >> 1);
    return (i & 1) != 0 ? (at[0] * 3 + at[1] + 2) >> 2 : (at[0] * 3 + at[-1] + 1) >> 2;
}

// Output sample i of twice horizontal and vertical up-sampling (UpsampleH2V2Scalar).
inline int32_t UpsampledH2V2(const uint8_t* nearRow, const uint8_t* farRow, uint32_t i)
{
    const ptrdiff_t j = i >> 1;
    const ptrdiff_t neighbour = (i & 1) != 0 ? j + 1 : j - 1;
    const int32_t centre = (nearRow[j] * 3 + farRow[j]) * 3;
    const int32_t side = nearRow[neighbour] * 3 + farRow[neighbour];
    return (i & 1) != 0 ? (centre + side + 7) >> 4 : (centre + side + 8) >> 4;
}

} // namespace

void YccToBgrH2V1Reference(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i) {
        YccPixel(y[i], UpsampledH2V1(cb, i), UpsampledH2V1(cr, i), out + 3 * i);
    }
}

void YccToBgrH2V2Reference(const uint8_t* y, const uint8_t* cbNear, const uint8_t* cbFar, const uint8_t* crNear,
                           const uint8_t* crFar, uint8_t* out, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i) {
        YccPixel(y[i], UpsampledH2V2(cbNear, cbFar, i), UpsampledH2V2(crNear, crFar, i), out + 3 * i);
    }
}

namespace
{

void RgbToBgrScalar(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i) {
        out[3 * i] = b[i];
        out[3 * i + 1] = g[i];
        out[3 * i + 2] = r[i];
    }
}

void GreyToBgrScalar(const uint8_t* y, uint8_t* out, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i) {
        out[3 * i] = y[i];
        out[3 * i + 1] = y[i];
        out[3 * i + 2] = y[i];
    }
}

// No fused up-sampling and colour conversion: in scalar code the two steps one after the
// other are the faster.
const Kernels kScalarKernels = {
    IdctScalar, IdctScalar, UpsampleH2V1Scalar, UpsampleH2V2Scalar, YccToBgrScalar, nullptr, nullptr,
    RgbToBgrScalar, GreyToBgrScalar,
};

} // namespace

const Kernels& ScalarKernels()
{
    return kScalarKernels;
}

} // namespace jpeg
