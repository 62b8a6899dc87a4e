// The 3840 x 2160 to 1920 x 1080 bilinear shrink, natively: our resize (SSE2 and scalar)
// against libyuv's ARGBScale with bilinear filtering, in one run. Built with the host's
// compiler, outside the Windows build (see docs/benchmarks.md):
//
//   g++ -O2 -std=c++17 -Idrawing/include bench/ResizeBench.cpp drawing/src/BilinearResize.cpp -lyuv -o resize-bench

#include <drawing/BilinearResize.h>

#include <libyuv/scale_argb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
template <class Step>
double MedianMs(int count, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    return times[count / 2];
}
} // namespace

int main()
{
    const int sw = 3840, sh = 2160, dw = 1920, dh = 1080;
    std::vector<uint8_t> source(static_cast<size_t>(sw) * sh * 4);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
    BilinearResizer resizer;
    for (int round = 0; round < 2; ++round) {
        const double ours = MedianMs(50, [&] {
            resizer.Resize(source.data(), sw, sh, sw * 4, out.data(), dw, dh, dw * 4, ResizePath::Sse2);
        });
        const double scalar = MedianMs(20, [&] {
            resizer.Resize(source.data(), sw, sh, sw * 4, out.data(), dw, dh, dw * 4, ResizePath::Scalar);
        });
        const double yuv = MedianMs(50, [&] {
            libyuv::ARGBScale(source.data(), sw * 4, sw, sh, out.data(), dw * 4, dw, dh, libyuv::kFilterBilinear);
        });
        printf("median ms: ours SSE2 %.3f  ours scalar %.3f  libyuv ARGBScale bilinear %.3f  ratio libyuv/ours %.2f\n",
               ours, scalar, yuv, yuv / ours);
    }
    return 0;
}
