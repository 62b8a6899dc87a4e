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

// The views whose composed frame the benchmarks time: every turn by a quarter and by 33
// degrees, at zoom 1.0, 1.5 and 4.0, with each flip.
struct View
{
    float rotation;
    float zoom;
    BOOL flipHorizontal;
    BOOL flipVertical;
};

inline std::vector<View> ViewTable()
{
    std::vector<View> views;
    for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, 33.0f})
        for (float zoom : {1.0f, 1.5f, 4.0f})
            for (int flip = 0; flip < 4; ++flip)
                views.push_back({rotation, zoom, (flip & 1) ? TRUE : FALSE, (flip & 2) ? TRUE : FALSE});
    return views;
}

// "rotate=180 zoom=1.0 flip=none", as the benchmarks print a view.
inline void ViewName(const View& view, char* name, size_t size)
{
    const char* flip = view.flipHorizontal ? (view.flipVertical ? "both" : "horizontal")
                                           : (view.flipVertical ? "vertical" : "none");
    snprintf(name, size, "rotate=%g zoom=%.1f flip=%s", view.rotation, view.zoom, flip);
}

template <class Surface>
void ApplyView(Surface& surface, const View& view)
{
    surface.SetRotation(view.rotation);
    surface.SetZoom(view.zoom);
    surface.SetFlipHorizontal(view.flipHorizontal);
    surface.SetFlipVertical(view.flipVertical);
}
} // namespace bench
