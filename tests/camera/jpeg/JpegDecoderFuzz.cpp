// libFuzzer target: any input, decoded with every code path into an exactly sized buffer.
// The paths must agree; AddressSanitizer and UndefinedBehaviorSanitizer catch the rest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <camera/JpegDecoder.h>

namespace
{

constexpr uint64_t kMaxPixels = 4u << 20; // larger frames only get their header read

int DecodeWith(uint32_t cpuPath, const uint8_t* data, size_t size, std::vector<uint8_t>& out, int outSize)
{
    auto state = std::make_unique<JpegDecoderState>();
    std::memset(state.get(), 0, sizeof(JpegDecoderState));
    state->cpuPath = cpuPath;
    int width = 0;
    int height = 0;
    return DecodeJpegFrame(static_cast<int>(size), data, out.data(), outSize, &width, &height, kJpegOutBgr24,
                           state.get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) {
        return 0;
    }
    std::vector<uint8_t> probe(1);
    auto state = std::make_unique<JpegDecoderState>();
    std::memset(state.get(), 0, sizeof(JpegDecoderState));
    int width = 0;
    int height = 0;
    DecodeJpegFrame(static_cast<int>(size), data, probe.data(), 0, &width, &height, kJpegOutBgr24, state.get());
    if (width <= 0 || height <= 0 || static_cast<uint64_t>(width) * height > kMaxPixels) {
        return 0;
    }
    const int outSize = width * height * 3;
    std::vector<uint8_t> scalar(static_cast<size_t>(outSize));
    std::vector<uint8_t> sse2(static_cast<size_t>(outSize));
    std::vector<uint8_t> avx2(static_cast<size_t>(outSize));
    const int a = DecodeWith(kJpegCpuScalar, data, size, scalar, outSize);
    const int b = DecodeWith(kJpegCpuSse2, data, size, sse2, outSize);
    const int c = DecodeWith(kJpegCpuAvx2, data, size, avx2, outSize); // SSE2 again without AVX2
    if (a != b || a != c || (a == 0 && (scalar != sse2 || scalar != avx2))) {
        std::abort(); // the code paths disagree
    }
    // One byte short is always refused.
    if (DecodeWith(kJpegCpuSse2, data, size, sse2, outSize - 1) != 1) {
        std::abort();
    }
    return 0;
}
