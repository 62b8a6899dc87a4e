// Lossless scans (T.81 H.1): one component, predicted sample by sample, brought to 8 bits.
#include "JpegBitReader.h"
#include "JpegScanParts.h"

namespace jpeg
{

namespace
{

// ra is the left neighbour, rb the one above, rc the one above left. With 100, 104 and 102,
// predictor 4 gives 102, 5 gives 101, 6 gives 103. The default case is predictor 7, since
// CheckScanParameters lets through 1 to 7.
int32_t Predict(int predictor, int32_t ra, int32_t rb, int32_t rc)
{
    switch (predictor) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    default: return (ra + rb) >> 1;
    }
}

// Samples of `precision` bits to 8 bits: the top 8 bits of wider samples, narrower ones
// stretched over the full range.
uint8_t ToEightBits(uint32_t sample, int precision)
{
    if (precision == 8) {
        return static_cast<uint8_t>(sample);
    }
    if (precision > 8) {
        return static_cast<uint8_t>(sample >> (precision - 8));
    }
    // Adding half the maximum rounds to nearest: at 4 bits the maximum is 15, so 8 becomes (2040 +
    // 7) / 15 = 136 and 15 becomes 255.
    const uint32_t maximum = (1u << precision) - 1;
    return static_cast<uint8_t>((sample * 255 + maximum / 2) / maximum);
}

} // namespace

int DecodeLosslessScan(JpegDecoderState& s)
{
    const uint32_t width = s.width;
    const uint32_t height = s.height;
    // ParseFrameHeader has refused a zero width, so the remainder is defined. At width 640 an
    // interval of 1280 passes and 1000 does not.
    if (s.restartInterval != 0 && s.restartInterval % width != 0) {
        return kNotSupported; // restart intervals are whole rows
    }
    const JpegComponent& c = s.components[0];
    const JpegHuffmanTable& table = s.dcTables[c.dcSelector];
    const int precision = s.precision;
    const int pointTransform = s.al;
    const int predictor = s.ss;
    // At precision 12 and point transform 2, largest is 1023 and initial 512. The transform is
    // below the precision, so neither shift count is negative.
    const uint32_t largest = (1u << (precision - pointTransform)) - 1;
    const int32_t initial = 1 << (precision - pointTransform - 1);

    // c.rows holds two rows of 16-bit samples, the second starting at the width rounded up to 32:
    // sample 128 for width 100.
    uint16_t* previous = reinterpret_cast<uint16_t*>(c.rows);
    uint16_t* current = previous + ((width + 31) & ~31u);
    JpegBitReader br = s.reader;
    bool firstRow = true;
    for (uint32_t y = 0; y < height; ++y) {
        if (s.restartInterval != 0) {
            // Each sample is an MCU; intervals of whole rows run out at row starts.
            if (s.restartsToGo == 0) {
                const int result = ProcessRestart(s, br);
                if (result != kOk) {
                    s.reader = br;
                    return result;
                }
                // Prediction starts over after a restart, without the row above.
                firstRow = true;
            }
            s.restartsToGo -= width;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const int size = DecodeSymbol(br, table);
            // The unsigned cast makes a negative result large, so one test catches failed symbols
            // and sizes above 16.
            if (static_cast<unsigned>(size) > 16) {
                s.reader = br;
                return kBadData;
            }
            int32_t diff = 0;
            // Size 16 stands for 32768 by itself and has no extra bits to read.
            if (size == 16) {
                diff = 32768;
            } else if (size != 0) {
                diff = ReceiveExtend(br, size);
            }
            int32_t prediction;
            if (firstRow) {
                prediction = x == 0 ? initial : current[x - 1];
            } else if (x == 0) {
                prediction = previous[0];
            } else {
                prediction = Predict(predictor, current[x - 1], previous[x], previous[x - 1]);
            }
            // Sums wrap modulo 65536: 3 - 5 is stored as 65534. Later predictions use this stored
            // value, not the one limited for output.
            current[x] = static_cast<uint16_t>(static_cast<uint32_t>(prediction + diff));
        }
        // Tested before the row is written out, so a row that ran past the input is neither
        // emitted nor counted.
        if (Overran(br)) {
            s.reader = br;
            return kInputEnded;
        }
        uint8_t* out = s.output + static_cast<size_t>(y) * s.outputStride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = current[x] < largest ? current[x] : largest;
            const uint8_t sample = ToEightBits(value << pointTransform, precision);
            out[3 * x] = sample;
            out[3 * x + 1] = sample;
            out[3 * x + 2] = sample;
        }
        uint16_t* swap = previous;
        previous = current;
        current = swap;
        firstRow = false;
        ++s.rowsEmitted;
    }
    s.reader = br;
    return kOk;
}

} // namespace jpeg
