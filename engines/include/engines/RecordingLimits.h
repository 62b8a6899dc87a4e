#pragma once
// What a recording depends on outside the engine, and the limits the computer's assessment
// puts on a recording's size and bit rate.
//
// Threading: the environment's functions are called on the threads of the recorder (the
// start and stop on the GUI thread, the clock also on the streaming and frame-writer
// threads); the limit functions are pure.

#include <windows.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <functional>
#include <string>
#include <vector>

struct RecordingEnvironment
{
    // Makes the sink writer of a recording file; `attributes` may be null.
    std::function<HRESULT(const wchar_t* path, IMFAttributes* attributes, IMFSinkWriter** writer)> createWriter;
    // The free bytes available to the caller on a drive ("C:"); false when they cannot be read.
    std::function<bool(const wchar_t* drive, ULONGLONG* freeBytes)> freeSpace;
    // True on a system newer than 6.1 (H.264 in .mp4), false for WMV in .wmv.
    std::function<bool()> windows8OrLater;
    std::function<void(SYSTEMTIME* time)> localTime;
    // The performance counter and its frequency.
    std::function<LONGLONG()> counter;
    std::function<LONGLONG()> counterFrequency;
    // The modal message dialog (OK only when `okOnly`).
    std::function<INT_PTR(HWND owner, const wchar_t* message, bool okOnly)> messageDialog;
};

// The system's sink writer (MFCreateSinkWriterFromURL), disk, version, clocks and dialog.
RecordingEnvironment SystemRecordingEnvironment();

// Width caps of the quality setting: 0 1920, 1 1280, 2 640; 0 (no cap) for other values.
UINT32 QualityWidthCap(int quality);

// The widest recording a video-encode score allows: 4.0 to 4.5 424, 4.5 to 7.3 640, 7.3 and
// more 1280, 0 gives 0; any other score leaves `width` as it is.
UINT32 MaxWidthForEncodeScore(double score, UINT32 width);

struct RecordLimitsInput
{
    bool useH264 = false;
    bool hardwareWriter = false;
    float graphicsScore = 0.0f;
    float videoEncodeScore = 0.0f;
    int quality = 0;
    UINT32 frameWidth = 0, frameHeight = 0;
    // The surface's record size before the limits (the frame size after a layout pass).
    UINT32 recordWidth = 0, recordHeight = 0;
};

struct RecordLimits
{
    UINT32 width = 0, height = 0;
    UINT32 bitRate = 0;
    // Refused: no recording runs (RecordingUnsupported).
    bool refused = false;
    // The messages to show, in order, each with OK alone (English keys, localised when shown).
    std::vector<std::wstring> messages;
};

RecordLimits ComputeRecordLimits(const RecordLimitsInput& input);

// The next size down of a configuration the writer refused: 1281..1920 to 1280, 1025..1280
// to 1024, 961..1024 to 960, 721..960 to 720, 641..720 to 640 (the height scaled by the
// frame's proportions), any other width halved with its height.
void SmallerRecordSize(UINT32 frameWidth, UINT32 frameHeight, UINT32* width, UINT32* height);

// The recording's file name for a local time: "%d-%02d-%02d-%02d%02d%02d" and ".mp4" or ".wmv".
std::wstring RecordFileName(const SYSTEMTIME& time, bool mp4);
