// The decoder's entry: state reset, header, size rule, decode.
#include <cstring>

#include "JpegInternal.h"

using namespace jpeg;

namespace
{

// Everything after the code-path choice back to its defaults.
void ResetState(JpegDecoderState& s, const uint8_t* input, uint32_t size)
{
    // The memset wipes the whole state, so the chosen code path and its kernels are carried across
    // it. Buffer pointers are wiped as well, which is why DecodeFrame must free the buffers before
    // the next reset.
    const uint32_t cpuPath = s.cpuPath;
    const Kernels* kernels = s.kernels;
    std::memset(&s, 0, sizeof(s));
    s.cpuPath = cpuPath;
    s.kernels = kernels;
    s.precision = 8;
    s.input = input;
    s.inputSize = size;
}

// The output must be exactly width x height x 3 bytes and hold the 4-byte padded rows.
bool OutputFits(uint32_t width, uint32_t height, int outSize)
{
    if (outSize < 0) {
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(outSize);
    // Width 640 gives 1920 bytes with or without padding and passes. Width 5 gives 15 bytes padded
    // to 16, so two rows need 32 bytes where the exact size is 30, and it is refused.
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~static_cast<uint64_t>(3);
    return static_cast<uint64_t>(width) * height * 3 == size && stride * height <= size;
}

} // namespace

int jpeg::DecodeFrame(int size, const uint8_t* jpeg, uint8_t* out, int outSize, int* width, int* height, int outKind,
                      JpegDecoderState* state)
{
    if (state == nullptr) {
        return kNoState;
    }
    if (state->cpuPath == kJpegCpuNotChosen || state->kernels == nullptr) {
        SelectCpuDispatch(*state);
    }
    // Cleared before the argument check, so an early return reports 0 x 0.
    if (width != nullptr) {
        *width = 0;
    }
    if (height != nullptr) {
        *height = 0;
    }
    if (size <= 0 || jpeg == nullptr || out == nullptr) {
        return kInputEnded;
    }
    JpegDecoderState& s = *state;
    ResetState(s, jpeg, static_cast<uint32_t>(size));

    int result = ParseJpegHeader(s);
    // Once a frame header was read, its size is reported even if a later step fails.
    if (s.frameSeen) {
        if (width != nullptr) {
            *width = static_cast<int>(s.width);
        }
        if (height != nullptr) {
            *height = static_cast<int>(s.height);
        }
    }
    if (result == kOk && (outKind != kJpegOutBgr24 || !OutputFits(s.width, s.height, outSize))) {
        result = kNotSupported;
    }
    if (result == kOk) {
        s.output = out;
        s.outputStride = (s.width * 3 + 3) & ~3u;
        s.outputWidth = s.width;
        s.outputHeight = s.height;
        s.bytesPerPixel = 3;
        s.outputColour = kJpegOutBgr24;
        s.bitsPerSample = 8;
        result = DecodeJpegScans(s);
    }
    // Runs after failures too, while the state still holds the pointers.
    FreeDecodeBuffers(s);
    return result;
}

int DecodeJpegFrame(int size, const uint8_t* jpeg, uint8_t* out, int outSize, int* width, int* height, int outKind,
                    JpegDecoderState* state)
{
    // Each inner failure code becomes 1.
    return DecodeFrame(size, jpeg, out, outSize, width, height, outKind, state) == kOk ? 0 : 1;
}
