// Decoding speed of the MJPG decoder on camera-like 1920 x 1080 frames: its AVX2, SSE2 and
// scalar code paths (those the processor has), and (in the native build) libjpeg-turbo on
// the same frames with the same output (BGR, accurate integer DCT, smooth up-sampling, one
// thread), with the ratio of times.
//
//   JpegDecodeBench [frame.jpg ...] [--iterations N]
// Without frames it reads jpeg-bench/frame-444.jpg, frame-422.jpg and frame-420.jpg.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <camera/JpegDecoder.h>

#if defined(VELTRIX_BENCH_TURBOJPEG)
#include <turbojpeg.h>
#endif

namespace
{

using Clock = std::chrono::steady_clock;

// An empty result stands for a file that cannot be opened as well as for one without content;
// Bench rejects both with the same message.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return data;
    }
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        // The last chunk is usually shorter than the buffer, so just the bytes actually read are
        // appended.
        data.insert(data.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return data;
}

// The median is little moved by a few disturbed runs; the best is the run with the least
// interference.
struct Timing
{
    double medianMs = 0;
    double bestMs = 0;
};

// Runs decode `iterations` times after a warm-up; false when a decode fails.
template <typename Decode>
bool Measure(int iterations, Decode decode, Timing* timing)
{
    // Three untimed decodes let caches and first-use costs settle, and a frame that cannot be
    // decoded ends here before anything is timed.
    for (int i = 0; i < 3; ++i) {
        if (!decode()) {
            return false;
        }
    }
    std::vector<double> times;
    times.reserve(iterations);
    for (int i = 0; i < iterations; ++i) {
        const Clock::time_point start = Clock::now();
        if (!decode()) {
            return false;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle times: of 100 sorted times, index 50,
    // the 51st smallest. At least one iteration is required, since an empty list has no front;
    // Bench and main both clamp their counts to 1.
    timing->medianMs = times[times.size() / 2];
    timing->bestMs = times.front();
    return true;
}

// Decodes with a fresh zeroed state per frame, as the playback engine does.
bool DecodeOurs(const std::vector<uint8_t>& jpeg, uint32_t cpuPath, std::vector<uint8_t>& out, JpegDecoderState* state,
                int* width, int* height)
{
    // The clearing is part of each timed decode. It has to come before the path is set, or it
    // would wipe the request.
    std::memset(state, 0, sizeof(*state));
    state->cpuPath = cpuPath;
    return DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), out.data(), static_cast<int>(out.size()), width,
                           height, kJpegOutBgr24, state) == 0;
}

void Print(const char* name, const Timing& t)
{
    std::printf("  %-28s median %7.2f ms   best %7.2f ms\n", name, t.medianMs, t.bestMs);
}

const char* SamplingName(uint8_t samplingClass)
{
    switch (samplingClass) {
    case kJpegSampling444:
        return "4:4:4";
    case kJpegSampling422:
        return "4:2:2";
    case kJpegSampling420:
        return "4:2:0";
    default:
        return "other";
    }
}

// One code path's run. The entry keeps ran false when the path is skipped, which leaves it out of
// the later comparison.
struct PathRun
{
    uint32_t path;
    const char* name;
    int iterationDivisor; // the scalar path is slow: fewer runs
    bool ran = false;
    Timing timing;
    std::vector<uint8_t> pixels;
};

// Returns 0 or 1 for one frame file. A path that is skipped does not count as a failure.
int Bench(const std::string& path, int iterations)
{
    const std::vector<uint8_t> jpeg = ReadFile(path);
    if (jpeg.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    auto state = std::make_unique<JpegDecoderState>();
    int width = 0;
    int height = 0;
    std::vector<uint8_t> probe(3);
    // Called with an output size of 0 just to learn the picture's dimensions, so its return value
    // is ignored and the dimensions are checked instead.
    DecodeJpegFrame(static_cast<int>(jpeg.size()), jpeg.data(), probe.data(), 0, &width, &height, kJpegOutBgr24,
                    state.get());
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "%s: no frame header\n", path.c_str());
        return 1;
    }
    // Taken from the probe's state now, because DecodeOurs clears that state on every call.
    const char* sampling = SamplingName(state->samplingClass);
    // Three bytes a pixel without row padding: 1920 x 1080 gives 6,220,800. The cast makes the
    // whole product size_t rather than int.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
    std::printf("%s: %d x %d %s, %zu bytes, %d iterations\n", path.c_str(), width, height, sampling, jpeg.size(),
                iterations);

    PathRun runs[] = {{kJpegCpuAvx2, "AVX2", 1}, {kJpegCpuSse2, "SSE2", 1}, {kJpegCpuScalar, "scalar", 4}};
    for (PathRun& run : runs) {
        char name[64];
        std::snprintf(name, sizeof(name), "this decoder, %s", run.name);
        // A path the processor lacks falls back to another one: left out.
        if (!DecodeOurs(jpeg, run.path, out, state.get(), &width, &height) || state->cpuPath != run.path) {
            std::printf("  %-28s not on this processor\n", name);
            continue;
        }
        if (!Measure(
                std::max(1, iterations / run.iterationDivisor),
                [&] { return DecodeOurs(jpeg, run.path, out, state.get(), &width, &height); }, &run.timing)) {
            std::fprintf(stderr, "%s: decode failed\n", path.c_str());
            return 1;
        }
        run.ran = true;
        // The next path decodes into the same buffer, so this path's last picture is copied for
        // the comparison, outside the timing.
        run.pixels = out;
        Print(name, run.timing);
    }

#if defined(VELTRIX_BENCH_TURBOJPEG)
    tjhandle handle = tjInitDecompress();
    std::vector<uint8_t> reference(out.size());
    Timing turbo;
    const bool turboOk = Measure(
        iterations,
        [&] {
            // A pitch of width * 3 gives the same unpadded layout as this decoder's output, so the
            // two buffers can be compared byte by byte.
            return tjDecompress2(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), reference.data(), width,
                                 width * 3, height, TJPF_BGR, 0) == 0;
        },
        &turbo);
    // Released before the result is checked, so the failure return needs no clean-up of its own.
    tjDestroy(handle);
    if (!turboOk) {
        std::fprintf(stderr, "%s: libjpeg-turbo failed\n", path.c_str());
        return 1;
    }
    Print("libjpeg-turbo", turbo);
    for (const PathRun& run : runs) {
        if (!run.ran) {
            continue;
        }
        int maxDiff = 0;
        for (size_t i = 0; i < run.pixels.size(); ++i) {
            // Both bytes are promoted to int before subtracting, so 10 - 12 is -2 and counts as 2.
            // A final 0 means identical pictures.
            maxDiff = std::max(maxDiff, std::abs(run.pixels[i] - reference[i]));
        }
        // This decoder's time is the numerator: 12 ms against 8 ms prints 1.50x, so values below 1
        // mean it is the faster one.
        std::printf("  ratio %-6s / libjpeg-turbo: median %.2fx, best %.2fx   largest pixel difference: %d\n",
                    run.name, run.timing.medianMs / turbo.medianMs, run.timing.bestMs / turbo.bestMs, maxDiff);
    }
    // One line a path for the figures in docs/jpeg.md.
    for (const PathRun& run : runs) {
        if (run.ran) {
            std::printf("  figures: %-6s %s ours %.2f ms libjpeg-turbo %.2f ms ratio %.2f (medians)\n", run.name,
                        sampling, run.timing.medianMs, turbo.medianMs, run.timing.medianMs / turbo.medianMs);
        }
    }
#endif
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> frames;
    int iterations = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            // Text that is not a number reads as 0 and becomes 1.
            iterations = std::max(1, std::atoi(argv[++i]));
        } else {
            frames.push_back(argv[i]);
        }
    }
    if (frames.empty()) {
        frames = {"jpeg-bench/frame-444.jpg", "jpeg-bench/frame-422.jpg", "jpeg-bench/frame-420.jpg"};
    }
    int result = 0;
    for (const std::string& frame : frames) {
        // A failed frame does not stop the rest; the exit code is 1 if at least one of them
        // failed.
        result |= Bench(frame, iterations);
    }
    return result;
}
