// The pieces a scan decode is made of: restarts, block storage and the row output stage.
#pragma once

#include <cstdint>
#include <cstring>

#include <camera/JpegDecoder.h>
#include "JpegInternal.h"
#include "JpegKernels.h"

namespace jpeg
{

// Row `row` of a component's sample ring (two MCU rows deep).
inline uint8_t* ComponentRow(const JpegComponent& c, uint32_t row)
{
    return c.rows + static_cast<size_t>(row % c.ringRows) * c.rowStride;
}

// Zig-zag indexes 0..9 all lie in the top-left 4 x 4 corner of a block.
constexpr int kLastCornerIndex = 9;

// Writes one block of coefficients as samples, given the zig-zag index of its last nonzero
// coefficient: the inverse DCT, reduced for blocks with few coefficients, down to the one
// value of a block without AC coefficients. Leaves the block zeroed.
inline void StoreBlock(const Kernels& kernels, int16_t* block, int lastIndex, const uint16_t* quant, uint8_t* out,
                       uint32_t stride)
{
    if (lastIndex > kLastCornerIndex) {
        kernels.idct(block, quant, out, stride);
        return;
    }
    if (lastIndex > 0) {
        kernels.idctCorner(block, quant, out, stride);
        return;
    }
    const int16_t dc = SaturateToInt16(block[0] * static_cast<int32_t>(quant[0]));
    const uint64_t pattern = 0x0101010101010101ull * DcOnlySample(dc);
    block[0] = 0;
    for (int row = 0; row < 8; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * stride, &pattern, 8);
    }
}

// A restart: checks the interval's data was complete, steps over the RST marker (its
// number is not compared), resets the predictions and starts the countdown again.
int ProcessRestart(JpegDecoderState& s, JpegBitReader& br);

// Before each MCU: the restart when the countdown has run out, then one MCU off it.
inline int RestartIfDue(JpegDecoderState& s, JpegBitReader& br)
{
    if (s.restartInterval == 0) {
        return kOk;
    }
    if (s.restartsToGo == 0) {
        const int result = ProcessRestart(s, br);
        if (result != kOk) {
            return result;
        }
    }
    --s.restartsToGo;
    return kOk;
}

// After MCU row `mcuRow` of every component is in the sample rings: repeats the edge
// samples into the margins and writes every output row whose samples are all there.
void FinishMcuRow(JpegDecoderState& s, uint32_t mcuRow);

// Progressive images: dequantises and transforms every block, then writes the output.
void ReconstructProgressive(JpegDecoderState& s);

int DecodeSequentialScan(JpegDecoderState& s);
int DecodeProgressiveScan(JpegDecoderState& s);
int DecodeLosslessScan(JpegDecoderState& s);

} // namespace jpeg
