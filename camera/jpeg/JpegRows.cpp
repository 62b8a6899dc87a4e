// The output stage: chroma up-sampling and colour conversion of the sample rings into
// B, G, R rows, each row written as soon as every sample it needs is decoded.
#include "JpegScanParts.h"

namespace jpeg
{

namespace
{

// The row of component c that output row y needs last: the farther of the two rows a
// vertical twice up-sampling blends, or the row itself.
uint32_t LastRowNeeded(const JpegComponent& c, uint32_t y)
{
    if (c.upV != 2) {
        return y;
    }
    const uint32_t farther = (y >> 1) + (y & 1);
    return farther < c.height ? farther : c.height - 1;
}

// The two rows of a vertically twice sub-sampled component that output row y blends: the
// nearer one and the one above or below it, the edge row standing in past the edges.
void BlendedRows(const JpegComponent& c, uint32_t y, uint32_t* nearer, uint32_t* farther)
{
    *nearer = y >> 1;
    if (y & 1) {
        *farther = *nearer + 1 < c.height ? *nearer + 1 : c.height - 1;
    } else {
        *farther = *nearer > 0 ? *nearer - 1 : 0;
    }
}

// Component row for output row y at full resolution, up-sampled into `scratch` when the
// component is sub-sampled.
const uint8_t* FullResolutionRow(const JpegDecoderState& s, const JpegComponent& c, uint32_t y, uint8_t* scratch)
{
    if (c.upH != 2) {
        return ComponentRow(c, y);
    }
    if (c.upV != 2) {
        s.kernels->upsampleH2V1(ComponentRow(c, y), c.width, scratch);
        return scratch;
    }
    uint32_t nearer;
    uint32_t farther;
    BlendedRows(c, y, &nearer, &farther);
    s.kernels->upsampleH2V2(ComponentRow(c, nearer), ComponentRow(c, farther), c.width, scratch);
    return scratch;
}

// Sub-sampled YCbCr through the fused kernels where the set has them; false otherwise.
bool ConvertSubsampledRow(const JpegDecoderState& s, const uint8_t* luma, uint32_t y, uint8_t* out)
{
    const JpegComponent& cb = s.components[1];
    const JpegComponent& cr = s.components[2];
    const Kernels& kernels = *s.kernels;
    if (s.colourSpace == kJpegColourRgb || cb.upH != 2) {
        return false;
    }
    if (cb.upV != 2) {
        if (kernels.yccToBgrH2V1 == nullptr) {
            return false;
        }
        kernels.yccToBgrH2V1(luma, ComponentRow(cb, y), ComponentRow(cr, y), out, s.width);
        return true;
    }
    if (kernels.yccToBgrH2V2 == nullptr) {
        return false;
    }
    // Both chroma components are sampled alike (the sampling classes allow nothing else).
    uint32_t nearer;
    uint32_t farther;
    BlendedRows(cb, y, &nearer, &farther);
    kernels.yccToBgrH2V2(luma, ComponentRow(cb, nearer), ComponentRow(cb, farther), ComponentRow(cr, nearer),
                         ComponentRow(cr, farther), out, s.width);
    return true;
}

void ConvertRow(const JpegDecoderState& s, uint32_t y)
{
    uint8_t* out = s.output + static_cast<size_t>(y) * s.outputStride;
    const uint8_t* first = ComponentRow(s.components[0], y);
    if (s.componentCount == 1) {
        s.kernels->greyToBgr(first, out, s.width);
        return;
    }
    if (ConvertSubsampledRow(s, first, y, out)) {
        return;
    }
    const uint8_t* second = FullResolutionRow(s, s.components[1], y, s.upsampled[0]);
    const uint8_t* third = FullResolutionRow(s, s.components[2], y, s.upsampled[1]);
    if (s.colourSpace == kJpegColourRgb) {
        s.kernels->rgbToBgr(first, second, third, out, s.width);
    } else {
        s.kernels->yccToBgr(first, second, third, out, s.width);
    }
}

} // namespace

void FinishMcuRow(JpegDecoderState& s, uint32_t mcuRow)
{
    for (int i = 0; i < s.componentCount; ++i) {
        const JpegComponent& c = s.components[i];
        if (c.upH != 2) {
            continue;
        }
        const uint32_t first = mcuRow * c.v * 8;
        for (uint32_t row = first; row < first + c.v * 8u; ++row) {
            uint8_t* samples = ComponentRow(c, row);
            samples[-1] = samples[0];
            samples[c.width] = samples[c.width - 1];
        }
    }

    const bool lastMcuRow = mcuRow + 1 == s.mcuRows;
    while (s.rowsEmitted < s.height) {
        const uint32_t y = s.rowsEmitted;
        if (!lastMcuRow) {
            for (int i = 0; i < s.componentCount; ++i) {
                const JpegComponent& c = s.components[i];
                if (LastRowNeeded(c, y) >= (mcuRow + 1) * c.v * 8u) {
                    return;
                }
            }
        }
        ConvertRow(s, y);
        ++s.rowsEmitted;
    }
}

void ReconstructProgressive(JpegDecoderState& s)
{
    const Kernels& kernels = *s.kernels;
    for (uint32_t mcuRow = 0; mcuRow < s.mcuRows; ++mcuRow) {
        for (int i = 0; i < s.componentCount; ++i) {
            const JpegComponent& c = s.components[i];
            for (uint32_t by = mcuRow * c.v; by < (mcuRow + 1) * c.v; ++by) {
                uint8_t* rowStart = ComponentRow(c, by * 8);
                int16_t* coef = c.coefficients + static_cast<size_t>(by) * c.blocksWide * 64;
                for (uint32_t bx = 0; bx < c.blocksWide; ++bx, coef += 64) {
                    // The coefficients are used up here: the transform may clear them.
                    kernels.idct(coef, c.quant, rowStart + bx * 8, c.rowStride);
                }
            }
        }
        FinishMcuRow(s, mcuRow);
    }
}

} // namespace jpeg
