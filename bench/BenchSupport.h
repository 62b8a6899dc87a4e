#pragma once
// What the benchmarks share: the clock, the summary of a series of times, the frame count
// of the command line, the media session, the window they draw on and the drawing surface
// on it.

#include <windows.h>
#include <mfapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench
{
// The performance counter in milliseconds.
inline double NowMs()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Timing
{
    double mean = 0.0;
    double median = 0.0;
};

// The mean and the median of `times`; zeros for none.
inline Timing Summarise(std::vector<double> times)
{
    Timing timing;
    if (times.empty()) return timing;
    double total = 0.0;
    for (double t : times) total += t;
    timing.mean = total / static_cast<double>(times.size());
    const size_t middle = times.size() / 2;
    std::nth_element(times.begin(), times.begin() + middle, times.end());
    timing.median = times[middle];
    return timing;
}

// The number after "--frames" on the command line, at least `least`; `fallback` without one.
inline int FramesArgument(int argc, char** argv, int fallback, int least)
{
    int frames = fallback;
    for (int i = 1; i + 1 < argc; ++i)
        if (!strcmp(argv[i], "--frames")) frames = std::max(least, atoi(argv[i + 1]));
    return frames;
}

// COM in a single-threaded apartment and Media Foundation, for the run of a benchmark that
// uses media buffers or the playback engine; both end with the scope.
class MediaSession
{
public:
    MediaSession()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        MFStartup(MF_VERSION, MFSTARTUP_FULL);
    }
    ~MediaSession()
    {
        MFShutdown();
        CoUninitialize();
    }
    MediaSession(const MediaSession&) = delete;
    MediaSession& operator=(const MediaSession&) = delete;
};

// A visible popup window of the given size at the screen's corner, for a surface to draw on.
inline HWND BenchWindow(const wchar_t* title, int width, int height)
{
    return CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Makes the drawing surface's resources on `window` and sets it up as the frame path runs it:
// frames of `width` x `height`, no tool, the mirroring given; false, with a message, when it
// has no window target.
template <class Surface>
bool PrepareSurface(Surface& surface, HWND window, UINT width, UINT height, BOOL mirrorVertical)
{
    if (FAILED(surface.CreateDeviceResources(window))) {
        fprintf(stderr, "no window target\n");
        return false;
    }
    surface.SetFrameSize(width, height);
    surface.ResetTool(true, nullptr, false);
    surface.SetMirror(FALSE, mirrorVertical);
    return true;
}
} // namespace bench
