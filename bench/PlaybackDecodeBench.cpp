// The playback decode path of an .avi file at 1920 x 1080: MJPG pictures of the test camera's
// encoder (its moving test picture) through DecodeJpegFrame into 24-bit rows, the widening to
// 32 bits, and DrawFrame on a drawing surface of a real window; each stage timed alone, then
// the whole road through the playback engine (a player double hands each picture to
// OnSample on this thread; the engine's decode thread decodes and draws it), from OnSample
// to the picture shown.
//
//   PlaybackDecodeBench [--frames N]

#include "BenchSupport.h"

#include "TestAviWriter.h"

#include <camera/JpegDecoder.h>
#include <drawing/DrawDevice.h>
#include <engines/DShowPlay.h>

#include <windows.h>
#include <mfapi.h>
#include <uuids.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using bench::NowMs;
// A 24-bit row of this width is 1920 * 3 = 5760 bytes, already a multiple of 4, so the buffers
// sized from these constants need no room for row padding.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Enough different pictures for the content to change from frame to frame; both loops cycle
// through them, so frame 11 uses picture 3.
constexpr int kPictures = 8;

// Prints nothing for an empty list, so Summarise is never asked for the mean or median of no
// values.
void Print(const char* name, const std::vector<double>& times)
{
    if (times.empty()) return;
    const bench::Timing timing = bench::Summarise(times);
    printf("  %-30s mean %7.2f ms  median %7.2f ms\n", name, timing.mean, timing.median);
}

// The player's functions capture nothing, so the callback given to the first one reaches the
// opening one through this global.
IOrvelPlayCallback* g_callback = nullptr;

// The functions are matched to PlaybackPlayer's fields by position, so their order here must
// follow its declaration. Zero is success.
PlaybackPlayer BenchPlayer()
{
    return {[](IOrvelPlayCallback* callback) {
                g_callback = callback;
                return 0;
            },
            [](const wchar_t*) {
                // Opening ignores the path and announces the format from inside the call; the
                // comma operator then yields 0. Without a registered callback it fails with -1.
                return g_callback ? (g_callback->OnMediaFormat(MEDIASUBTYPE_MJPG, kWidth, kHeight), 0) : -1;
            },
            [](LONGLONG* duration) {
                *duration = 0;
                return 0;
            },
            [](LONGLONG* position) {
                *position = 0;
                return 0;
            },
            [] { return 0; },
            [] { return 0; },
            [] { return 0; },
            [](int) { return 0; },
            [](LONGLONG) { return 0; }};
}

// Dispatches what is already queued and returns at once when there is nothing, unlike a GetMessage
// loop.
void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}
} // namespace

int main(int argc, char** argv)
{
    const int frames = bench::FramesArgument(argc, argv, 200, 10);
    const bench::MediaSession session;

    testavi::AviDescription description;
    description.width = kWidth;
    description.height = kHeight;
    std::vector<std::vector<uint8_t>> pictures;
    // All pictures are encoded before any clock starts, so the encoder's cost is in none of the
    // figures.
    for (int i = 0; i < kPictures; ++i) pictures.push_back(testavi::VideoFrame(description, i));

    HWND window = bench::BenchWindow(L"playback bench", kWidth, kHeight);

    // The stages alone, on the engine's own buffers' sizes.
    {
        // The block ends the surface's life before the playback engine starts drawing on the same
        // window.
        DrawDevice surface;
        if (!bench::PrepareSurface(surface, window, kWidth, kHeight, FALSE)) return 1;
        const UINT32 size24 = kWidth * kHeight * 3;
        const UINT32 size32 = kWidth * kHeight * 4;
        std::vector<BYTE> rgb24(size24);
        std::vector<BYTE> rgb32(size32);
        std::unique_ptr<JpegDecoderState> state(new JpegDecoderState);
        std::vector<double> decode;
        std::vector<double> expand;
        std::vector<double> draw;
        for (int i = 0; i < frames; ++i) {
            const std::vector<uint8_t>& picture = pictures[i % kPictures];
            // Every decode starts from a zeroed state, with nothing carried over from the previous
            // picture, and the clearing stays outside the timing. Zeroing by memset requires
            // JpegDecoderState to remain a plain struct.
            std::memset(state.get(), 0, sizeof(JpegDecoderState));
            int width = 0;
            int height = 0;
            const double start = NowMs();
            if (DecodeJpegFrame(static_cast<int>(picture.size()), picture.data(), rgb24.data(),
                                static_cast<int>(size24), &width, &height, kJpegOutBgr24, state.get()) != 0) {
                fprintf(stderr, "decode failed\n");
                return 1;
            }
            // Each reading ends one stage and starts the next, so the three times add up to the
            // whole pass with no gap.
            const double decoded = NowMs();
            // The stride is the row length rounded up to 4 bytes: width 1920 stays at 5760, while
            // 1921 would give 5763 and round to 5764.
            DShowPlay::ExpandRgb24ToRgb32(rgb24.data(), (width * 3 + 3) & ~3, rgb32.data(), width, height);
            const double expanded = NowMs();
            surface.DrawFrame(rgb32.data(), width * 4, size32, 0);
            const double drawn = NowMs();
            decode.push_back(decoded - start);
            expand.push_back(expanded - decoded);
            draw.push_back(drawn - expanded);
        }
        printf(
            "Playback decode path at %dx%d, MJPG of %zu bytes on average, %d pictures\n", kWidth, kHeight,
            [&] {
                // An integer average, cut to whole bytes; the list holds kPictures entries, so the
                // divisor is not zero.
                size_t total = 0;
                for (const auto& p : pictures) total += p.size();
                return total / pictures.size();
            }(),
            frames);
        Print("DecodeJpegFrame", decode);
        Print("ExpandRgb24ToRgb32", expand);
        Print("DrawFrame", draw);
    }

    // The whole road through the engine.
    {
        DShowPlay* engine = nullptr;
        if (FAILED(DShowPlay::CreateInstance(window, window, BenchPlayer(), &engine))) {
            fprintf(stderr, "no engine\n");
            return 1;
        }
        engine->ResetTool(true, nullptr, false);
        // The player double never reads this path; its opening function reports the MJPG format
        // instead.
        if (FAILED(engine->OpenFile(L"C:\\bench.avi"))) {
            fprintf(stderr, "open failed\n");
            return 1;
        }
        std::vector<double> road;
        int dropped = 0;
        for (int i = 0; i < frames; ++i) {
            std::vector<uint8_t>& picture = pictures[i % kPictures];
            // Must be read before OnSample. The decode thread may show the picture before OnSample
            // returns, and a count taken afterwards would make the loop wait its full 2000 ms for
            // a change already past.
            const LONG before = engine->FramesShown();
            const double start = NowMs();
            // The time advances as at 30 pictures a second, so picture 45 gets 1.5. The next
            // picture is handed over only once this one is shown or given up, so none queue behind
            // another.
            engine->OnSample(picture.data(), static_cast<long>(picture.size()), kWidth, kHeight, MEDIASUBTYPE_MJPG,
                             i / 30.0);
            while (engine->FramesShown() == before && NowMs() - start < 2000.0) Sleep(0);
            // A picture that is given up still adds its 2000 ms or so to the times below, so read
            // the mean together with the number not shown.
            if (engine->FramesShown() == before) ++dropped;
            road.push_back(NowMs() - start);
            // Messages are dispatched between pictures, outside the timed span.
            Pump();
        }
        printf("through the playback engine (OnSample -> decode thread -> shown), %d pictures, %d not shown\n", frames,
               dropped);
        Print("OnSample to shown", road);
        // The engine is paused, its callbacks are let go and its reference is released, all before
        // the window it was given is destroyed.
        engine->Pause();
        engine->ReleaseReaderCallbacks();
        engine->Release();
    }

    DestroyWindow(window);
    return 0;
}
