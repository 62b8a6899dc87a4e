// The drawing surface at camera rate, each figure a ratio measured in one run:
// - the whole frame pass of DrawFrame (intake, compose, present) on a real window at
//   1920 x 1080 against the floor measured beside it on the same window target: one upload
//   into a reused bitmap, one draw, one present; once on each road of the window target
//   (the platform's HWND target, and the DC target presented with a GDI blit);
// - the frame pass with 0, 100 and 1000 committed strokes, against the pass with none;
// - GetComposedFrame at 1920 x 1080 with 100 committed operations, and for each view of the
//   table (turned, zoomed, flipped) on the processor beside the platform's drawing;
// - the 3840 x 2160 to 1920 x 1080 bilinear shrink, SSE2 and scalar.
//
//   SurfaceBench [--frames N]

#include "BenchDrawing.h"
#include "BenchSupport.h"

#include <drawing/BilinearResize.h>
#include <drawing/DrawDevice.h>
#include <drawing/DrawingOperation.h>
#include <shell/WindowRenderTarget.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using bench::NowMs;
using bench::Timing;
constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;

template <class Step>
Timing Measure(int count, Step step)
{
    std::vector<double> times;
    times.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double start = NowMs();
        step(i);
        times.push_back(NowMs() - start);
    }
    return bench::Summarise(std::move(times));
}

// The real platform, remembering the window target it made so that the floor runs on it.
using RecordingPlatform = bench::WindowTargetPlatform;

std::vector<UINT32> Frame(UINT width, UINT height, UINT32 seed)
{
    std::vector<UINT32> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<UINT32>((i * 2654435761u) ^ seed);
    return pixels;
}
using bench::CommitOperations;

// The frame pass and its floor on one road of the window target, alternating the two so that
// neither runs on a cooler machine.
void MeasureFramePass(WindowTargetRoad road, int frames, const std::vector<UINT32>& frameA,
                      const std::vector<UINT32>& frameB)
{
    SetWindowTargetRoad(&road);
    HWND window = bench::BenchWindow(L"surface bench", kWidth, kHeight);
    RecordingPlatform platform;
    {
        DrawDevice surface(platform);
        if (!bench::PrepareSurface(surface, window, kWidth, kHeight, TRUE) || !platform.windowTarget) {
            fprintf(stderr, "no window target\n");
            SetWindowTargetRoad(nullptr);
            DestroyWindow(window);
            return;
        }
        const UINT32 length = kWidth * kHeight * 4;
        auto pick = [&](int i) { return reinterpret_cast<const BYTE*>(i & 1 ? frameB.data() : frameA.data()); };

        // The floor on the surface's own window target.
        ID2D1RenderTarget* target = platform.windowTarget;
        ID2D1Bitmap* bitmap = nullptr;
        target->CreateBitmap(
            D2D1::SizeU(kWidth, kHeight),
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED)),
            &bitmap);
        const D2D1_SIZE_F size = target->GetSize();
        auto floorStep = [&](int i) {
            bitmap->CopyFromMemory(nullptr, pick(i), kWidth * 4);
            target->BeginDraw();
            target->DrawBitmap(bitmap, D2D1::RectF(0, 0, size.width, size.height), 1.0f,
                               D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            target->EndDraw();
        };
        auto passStep = [&](int i) { surface.DrawFrame(pick(i), kWidth * 4, length, 0); };
        Measure(20, floorStep);
        Measure(20, passStep);
        Timing floorTiming;
        Timing passTiming;
        for (int round = 0; round < 3; ++round) {
            const Timing f = Measure(frames / 3, floorStep);
            const Timing p = Measure(frames / 3, passStep);
            floorTiming.mean += f.mean / 3;
            floorTiming.median += f.median / 3;
            passTiming.mean += p.mean / 3;
            passTiming.median += p.median / 3;
        }
        bitmap->Release();
        printf("Frame pass at %ux%u on the %s (%d frames each, alternating)\n", kWidth, kHeight,
               road == WindowTargetRoad::Platform ? "platform's HWND target" : "GDI-presented DC target", frames);
        printf("  floor (upload, draw, present)  mean %7.2f ms  median %7.2f ms\n", floorTiming.mean,
               floorTiming.median);
        printf("  DrawFrame (whole frame pass)   mean %7.2f ms  median %7.2f ms\n", passTiming.mean, passTiming.median);
        printf("  ratio                          mean %7.2f     median %7.2f\n", passTiming.mean / floorTiming.mean,
               passTiming.median / floorTiming.median);
    }
    SetWindowTargetRoad(nullptr);
    DestroyWindow(window);
}

// GetComposedFrame for every view of the table on the processor beside the platform's road,
// a new frame before each (untimed).
void MeasureComposedViews(DrawDevice& surface, const std::vector<UINT32>& frameA, const std::vector<UINT32>& frameB,
                          int count)
{
    const UINT32 length = kWidth * kHeight * 4;
    printf("GetComposedFrame per view at %ux%u with 100 committed operations (%d frames each road)\n", kWidth,
           kHeight, count);
    auto measure = [&](bool platform) {
        surface.ComposeThroughPlatform(platform);
        std::vector<double> times;
        UINT32 width = 0;
        UINT32 height = 0;
        surface.GetComposedFrame(&width, &height);
        for (int i = 0; i < count; ++i) {
            surface.DrawFrame(reinterpret_cast<const BYTE*>((i & 1 ? frameB : frameA).data()), kWidth * 4, length, 0);
            const double start = NowMs();
            surface.GetComposedFrame(&width, &height);
            times.push_back(NowMs() - start);
        }
        return bench::Summarise(std::move(times));
    };
    for (const bench::View& view : bench::ViewTable()) {
        bench::ApplyView(surface, view);
        const Timing processor = measure(false);
        const Timing platform = measure(true);
        char name[64];
        bench::ViewName(view, name, sizeof(name));
        printf("composed %s mean %.1f ms median %.1f ms  (platform's drawing mean %.1f ms median %.1f ms)\n", name,
               processor.mean, processor.median, platform.mean, platform.median);
    }
    surface.ComposeThroughPlatform(false);
    bench::ApplyView(surface, bench::View{0.0f, 1.0f, FALSE, FALSE});
}
// The frame pass on three surfaces, each on a window of its own, with 0, 100 and 1000 committed
// pencil strokes of 40 points (the overlay rendered, as at the end of a stroke), and the 1000
// again with the drawing blended by the platform, measured in turn in three rounds so that each
// ratio compares passes of one moment; then, on each, one more stroke drawn through the input
// and the snapshots.
void MeasureFramePassByStrokes(int frames, const std::vector<UINT32>& frameA, const std::vector<UINT32>& frameB)
{
    const int counts[] = {0, 100, 1000};
    struct Subject
    {
        HWND window = nullptr;
        RecordingPlatform platform;
        std::unique_ptr<DrawDevice> surface;
    };
    Subject subjects[3];
    for (int k = 0; k < 3; ++k) {
        Subject& subject = subjects[k];
        subject.window = bench::BenchWindow(L"surface bench", kWidth, kHeight);
        subject.surface = std::make_unique<DrawDevice>(subject.platform);
        if (!bench::PrepareSurface(*subject.surface, subject.window, kWidth, kHeight, TRUE) ||
            !subject.platform.windowTarget) {
            fprintf(stderr, "no window target\n");
            return;
        }
        CommitOperations(*subject.surface, subject.platform.windowTarget, 0, counts[k], false);
        subject.surface->Redraw();
    }
    const UINT32 length = kWidth * kHeight * 4;
    auto pick = [&](int i) { return reinterpret_cast<const BYTE*>(i & 1 ? frameB.data() : frameA.data()); };
    // The fourth: the 1000 strokes with the drawing blended over the frame by the platform,
    // the road before the processor blended it.
    Timing passes[4];
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 4; ++k) {
            DrawDevice& surface = *subjects[k < 3 ? k : 2].surface;
            surface.BlendOverlayOnPlatform(k == 3);
            const Timing t = Measure(round == 0 ? 20 : frames / 3,
                                     [&](int i) { surface.DrawFrame(pick(i), kWidth * 4, length, 0); });
            surface.BlendOverlayOnPlatform(false);
            // The first round warms each surface up.
            if (round == 0) continue;
            passes[k].mean += t.mean / 3;
            passes[k].median += t.median / 3;
        }
    }

    // The snapshots go to a folder of their own, emptied after each.
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"veltrix-surface-bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    printf("Frame pass at %ux%u by committed strokes (%d frames each, in turn)\n", kWidth, kHeight, frames);
    for (int k = 0; k < 3; ++k) {
        DrawDevice& surface = *subjects[k].surface;
        printf("  %4d strokes  frame pass       mean %7.2f ms  median %7.2f ms  ratio to none %5.2f\n", counts[k],
               passes[k].mean, passes[k].median, passes[k].median / passes[0].median);
        // One more stroke through the input, as the mouse draws it (its own redraws included).
        surface.SetTool(DrawToolPencil);
        const Timing input = Measure(5, [&](int i) {
            const float x = 100.0f + i * 50.0f;
            surface.OnLeftButtonDown(x, 100.0f);
            for (int step = 1; step <= 4; ++step) surface.OnMouseMove(x + step * 6.0f, 100.0f + (step & 1) * 4.0f);
            surface.OnLeftButtonUp(x + 24.0f, 100.0f);
        });
        printf("                stroke by input  mean %7.2f ms  median %7.2f ms\n", input.mean, input.median);
        auto snapshotStep = [&](int) {
            surface.TakeSnapshot(folder, 0);
            WIN32_FIND_DATAW found = {};
            const HANDLE search = FindFirstFileW((folder + L"\\*.jpg").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return;
            do DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        };
        // The first snapshot after the strokes, then snapshots of an unchanged drawing.
        const double start = NowMs();
        snapshotStep(0);
        const double first = NowMs() - start;
        const Timing again = Measure(4, snapshotStep);
        printf("                snapshot         first %7.2f ms  then median %7.2f ms\n", first, again.median);
    }
    printf("  %4d strokes  frame pass, drawing blended by the platform  mean %7.2f ms  median %7.2f ms  ratio to none %5.2f\n",
           counts[2], passes[3].mean, passes[3].median, passes[3].median / passes[0].median);
    RemoveDirectoryW(folder.c_str());
    for (Subject& subject : subjects) {
        subject.surface.reset();
        DestroyWindow(subject.window);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = bench::FramesArgument(argc, argv, 300, 10);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::vector<UINT32> frameA = Frame(kWidth, kHeight, 0x123456);
    std::vector<UINT32> frameB = Frame(kWidth, kHeight, 0x654321);
    const UINT32 length = kWidth * kHeight * 4;
    auto pick = [&](int i) { return reinterpret_cast<const BYTE*>(i & 1 ? frameB.data() : frameA.data()); };
    for (const WindowTargetRoad road : {WindowTargetRoad::Platform, WindowTargetRoad::GdiPresent})
        MeasureFramePass(road, frames, frameA, frameB);

    // The rest on the road this platform takes.
    MeasureFramePassByStrokes(frames, frameA, frameB);
    HWND window = bench::BenchWindow(L"surface bench", kWidth, kHeight);
    RecordingPlatform platform;
    DrawDevice surface(platform);
    if (!bench::PrepareSurface(surface, window, kWidth, kHeight, TRUE)) return 1;
    if (!platform.windowTarget) {
        fprintf(stderr, "no window target\n");
        return 1;
    }

    // The composed frame with 100 committed operations.
    CommitOperations(surface, platform.windowTarget, 0, 100, true);
    UINT32 width = 0;
    UINT32 height = 0;
    surface.GetComposedFrame(&width, &height);
    // A new frame before each read-back (untimed), as while recording.
    std::vector<double> readBacks;
    for (int i = 0; i < std::max(20, frames / 5); ++i) {
        surface.DrawFrame(pick(i), kWidth * 4, length, 0);
        const double start = NowMs();
        surface.GetComposedFrame(&width, &height);
        readBacks.push_back(NowMs() - start);
    }
    double total = 0.0;
    for (double t : readBacks) total += t;
    std::nth_element(readBacks.begin(), readBacks.begin() + readBacks.size() / 2, readBacks.end());
    printf("GetComposedFrame at %ux%u with 100 committed operations, a new frame before each\n", width, height);
    printf("  read-back                      mean %7.2f ms  median %7.2f ms\n", total / readBacks.size(),
           readBacks[readBacks.size() / 2]);

    MeasureComposedViews(surface, frameA, frameB, std::max(10, frames / 15));

    // The shrink.
    std::vector<UINT32> large = Frame(3840, 2160, 0xABCDEF);
    std::vector<UINT32> small(static_cast<size_t>(kWidth) * kHeight);
    BilinearResizer resizer;
    for (ResizePath path : {ResizePath::Sse2, ResizePath::Scalar}) {
        const Timing t = Measure(30, [&](int) {
            resizer.Resize(reinterpret_cast<const uint8_t*>(large.data()), 3840, 2160, 3840 * 4,
                           reinterpret_cast<uint8_t*>(small.data()), kWidth, kHeight, kWidth * 4, path);
        });
        printf("Shrink 3840x2160 -> 1920x1080 %-6s mean %7.2f ms  median %7.2f ms\n",
               path == ResizePath::Sse2 ? "SSE2" : "scalar", t.mean, t.median);
    }

    DestroyWindow(window);
    CoUninitialize();
    return 0;
}
