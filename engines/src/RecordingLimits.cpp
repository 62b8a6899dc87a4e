#include <engines/RecordingLimits.h>

#include <framework/Utilities.h>
#include <shell/MessageDialog.h>

#include <mfapi.h>

#include <cstdio>

namespace
{

// Caps the record size to width `cap` (height by the frame's proportions) when the frame is
// at least that wide.
void CapTo(const RecordLimitsInput& input, UINT32 cap, RecordLimits& limits)
{
    if (cap == 0 || input.frameWidth < cap) return;
    limits.height = input.frameHeight * cap / input.frameWidth;
    limits.width = cap;
}

} // namespace

RecordingEnvironment SystemRecordingEnvironment()
{
    RecordingEnvironment environment;
    environment.createWriter = [](const wchar_t* path, IMFAttributes* attributes, IMFSinkWriter** writer) {
        return MFCreateSinkWriterFromURL(path, nullptr, attributes, writer);
    };
    environment.freeSpace = [](const wchar_t* drive, ULONGLONG* freeBytes) {
        ULARGE_INTEGER available = {};
        ULARGE_INTEGER total = {};
        ULARGE_INTEGER free = {};
        if (!GetDiskFreeSpaceExW(drive, &available, &total, &free)) return false;
        *freeBytes = free.QuadPart;
        return true;
    };
    environment.windows8OrLater = [] { return IsWindows8OrLater(); };
    environment.localTime = [](SYSTEMTIME* time) { GetLocalTime(time); };
    environment.counter = [] {
        LARGE_INTEGER now = {};
        QueryPerformanceCounter(&now);
        return now.QuadPart;
    };
    environment.counterFrequency = [] {
        LARGE_INTEGER frequency = {};
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    };
    environment.messageDialog = [](HWND owner, const wchar_t* message, bool okOnly) {
        return ShowMessageDialog(owner, message, okOnly);
    };
    return environment;
}

UINT32 QualityWidthCap(int quality)
{
    switch (quality) {
    case 0: return 1920;
    case 1: return 1280;
    case 2: return 640;
    default: return 0;
    }
}

UINT32 MaxWidthForEncodeScore(double score, UINT32 width)
{
    if (score >= 4.0 && score < 4.5) return 424;
    if (score >= 4.5 && score < 7.3) return 640;
    if (score >= 7.3) return 1280;
    if (score == 0.0) return 0;
    return width;
}

RecordLimits ComputeRecordLimits(const RecordLimitsInput& input)
{
    RecordLimits limits;
    limits.width = input.recordWidth;
    limits.height = input.recordHeight;
    const UINT32 qualityCap = QualityWidthCap(input.quality);
    if (!input.useH264) {
        CapTo(input, qualityCap, limits);
        limits.bitRate = limits.width * limits.height * 4;
        return limits;
    }
    if (input.hardwareWriter) {
        const float score = input.graphicsScore;
        if (score >= 5.0f) {
            CapTo(input, qualityCap, limits);
        } else if (score == 0.0f) {
            limits.messages.push_back(L"Unable to get GraphicsScore,but computer with Intel HD Graphics hardware "
                                      L"accelerated encoder, so the supported maximum resolution is 1280 * 720.");
            if (input.quality == 0 || input.quality == 1) CapTo(input, 1280, limits);
            if (input.quality == 2) CapTo(input, 640, limits);
        } else {
            if (input.quality == 0) {
                CapTo(input, 1280, limits);
                if (input.frameWidth > 1280) {
                    limits.messages.push_back(
                        L"Intel HD Graphics is 2nd or 3rd generation.The maximum supported resolution is 1280x720.");
                }
            }
            if (input.quality == 1) CapTo(input, 1280, limits);
            if (input.quality == 2) CapTo(input, 640, limits);
        }
    } else {
        const double score = input.videoEncodeScore;
        UINT32 maximum = MaxWidthForEncodeScore(score, 0);
        if (maximum < input.frameWidth && score >= 4.0) {
            wchar_t text[160] = {};
            swprintf(text, sizeof(text) / sizeof(text[0]),
                     L"The VideoEncodeScore is %.1f.The supported resolution maximum width is %u.", score,
                     static_cast<unsigned>(maximum));
            limits.messages.push_back(text);
        }
        if (score == 0.0) {
            limits.messages.push_back(L"Unable to get VideoEncodeScore, so not supported record.");
            limits.refused = true;
            return limits;
        }
        if (score < 4.0) {
            limits.messages.push_back(
                L"The VideoEncodeScroe value of the computer is not enough, so not supported record.");
            limits.refused = true;
            return limits;
        }
        if (qualityCap != 0 && input.frameWidth != 0) {
            if (maximum >= qualityCap) maximum = qualityCap;
            limits.width = maximum;
            limits.height = input.frameHeight * maximum / input.frameWidth;
        }
    }
    limits.bitRate = limits.width * limits.height * 8;
    return limits;
}

void SmallerRecordSize(UINT32 frameWidth, UINT32 frameHeight, UINT32* width, UINT32* height)
{
    const UINT32 w = *width;
    UINT32 next = 0;
    if (w > 1280 && w <= 1920)
        next = 1280;
    else if (w > 1024 && w <= 1280)
        next = 1024;
    else if (w > 960 && w <= 1024)
        next = 960;
    else if (w > 720 && w <= 960)
        next = 720;
    else if (w > 640 && w <= 720)
        next = 640;
    if (next != 0 && frameWidth != 0) {
        *width = next;
        *height = frameHeight * next / frameWidth;
    } else {
        *width = w / 2;
        *height = *height / 2;
    }
}

std::wstring RecordFileName(const SYSTEMTIME& time, bool mp4)
{
    wchar_t name[64] = {};
    swprintf(name, sizeof(name) / sizeof(name[0]),
             mp4 ? L"%d-%02d-%02d-%02d%02d%02d.mp4" : L"%d-%02d-%02d-%02d%02d%02d.wmv", time.wYear, time.wMonth,
             time.wDay, time.wHour, time.wMinute, time.wSecond);
    return name;
}
