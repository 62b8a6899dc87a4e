#pragma once
// The live engine: opens the camera through the capture device, receives its format and
// every frame and hands the frames to its drawing surface, keeps the chosen microphone
// reading through a Media Foundation source reader, and drives the camera's brightness,
// focus, power-line frequency and extension-unit zoom. It reads the system assessment's
// scores when it is made (they limit recordings).
//
// Threading:
// - OpenCamera and CloseCamera are serialised by the caller (the working area's lock); they
//   may run on any thread of the caller. OnVideoFormat runs on the thread that opens the
//   camera, inside OpenCamera.
// - OnSample runs on the DirectShow streaming thread. It takes only the engine's frame lock
//   (and, inside the surface, the surface lock), never a lock of the working area, and hands
//   nothing to the GUI thread except by posting: CloseCaptureDevices, called by CloseCamera
//   under the working area's lock, waits for a running OnSample.
// - OnReadSample runs on Media Foundation's callback thread and takes m_critsecAudio, under
//   which OpenCamera replaces the reader (the replaced reader is released after that lock).
// - Recording: StartRecord and StopRecord run on the GUI thread (StopRecord also from
//   CloseCamera on the thread that closes the camera). m_critsecRecord is held by StopRecord for
//   the whole stop, by the frame-writer thread for each pass, by OnSample for the recording
//   clock and by OnReadSample for each audio write; under it the writer thread and StopRecord
//   take the surface lock (never the other way round). A start waits, outside that lock, for
//   the previous recording's writer thread to end. The stop tip is posted.
// - SetBrightness (which sends its tip), SetAutoFocus, SetPowerLineFrequency and the zoom run
//   on the GUI thread.

#include <engines/AssessmentEnvironment.h>
#include <engines/Preview.h>
#include <engines/RecordBufferPool.h>
#include <engines/RecordingLimits.h>

#include <camera/CaptureDevice.h>

#include <windows.h>
#include <dshow.h>

#include <memory>
#include <string>
#include <vector>

class DShowPreview : public IOrvelCamCallback, public CPreview
{
public:
    // As CPreview::CreateInstance; the constructor reads the assessment scores through the
    // real environment, which may run the assessment tool and wait for it.
    static HRESULT CreateInstance(HWND videoWindow, HWND ownerWindow, DShowPreview** out);
    // The same with the assessment reached through `environment`.
    static HRESULT CreateInstance(HWND videoWindow, HWND ownerWindow, const AssessmentEnvironment& environment,
                                  DShowPreview** out);

    // IUnknown (one count with CPreview's)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOrvelCamCallback
    STDMETHODIMP OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) override;
    STDMETHODIMP OnAudioFormat(const WAVEFORMATEX* format) override;
    STDMETHODIMP OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype, double time) override;

    // The microphone's samples: dropped (no recording), then the next read. A failed read, a
    // failing status or the end of the stream ends the reading: no microphone until the next
    // OpenCamera.
    STDMETHODIMP OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                              IMFSample* sample, void* context) override;

    // Video off, zoom flag cleared, the capture device closed, CameraState 0, its log line; 0.
    // The microphone reader keeps reading.
    HRESULT CloseCamera() override;
    // position 0..1000 of the camera's brightness range; sends tip 229 (GUI thread).
    HRESULT SetBrightness(int position) override;
    HRESULT SetAutoFocus(bool on) override;
    HRESULT ExtensionUnitControl(GUID propertySet, ULONG control, ULONG node, void* data, ULONG size,
                                 bool get) override;
    ~DShowPreview() override;

    // Opens camera `videoIndex` of the device enumerator in its current format and microphone
    // `audioIndex` of the audio enumerator (the first one when the index is past the list).
    HRESULT OpenCamera(int videoIndex, int audioIndex);
    // 0 off, 1 50 Hz, 2 60 Hz.
    HRESULT SetPowerLineFrequency(int value);
    // The microphone of the next OpenCamera; 0.
    HRESULT SetAudioDeviceIndex(int index);

    // Starts recording the composed picture (and the microphone) into a new file in `folder`;
    // quality 0, 1 or 2 caps the width to 1920, 1280 or 640. S_FALSE when the disk has less
    // than 500 MiB free; a failure, or the status so far when the assessment's limits refuse;
    // every start without a recording posts RecordingUnsupported (32, 0).
    HRESULT StartRecord(const std::wstring& folder, int quality);
    // Finalises the writer, lets the record size go, posts RecordingStopped and the stop tip of
    // the last recording; 0.
    HRESULT StopRecord();
    // The widest recording the video-encode score allows (see ::MaxWidthForEncodeScore).
    HRESULT MaxWidthForEncodeScore(UINT32* width);
    // Replaces the recording's writer factory, disk, version, clocks and dialog (not while
    // recording).
    void SetRecordingEnvironment(const RecordingEnvironment& environment);
    bool IsRecording() const noexcept { return m_recording; }
    // The file of the running or last recording.
    const std::wstring& RecordPath() const noexcept { return m_recordPath; }
    // Picture buffers the recordings of this engine allocated (the writer's free ones are
    // reused).
    LONG RecordBufferAllocations() const noexcept { return m_recordBuffers.Allocations(); }

    // The assessment's scores (Windows System Assessment), read by the constructor.
    HRESULT ReadWinSatScores();
    void ListWinSatFiles(const std::wstring& folder);
    HRESULT CreateWinSatQuery(IQueryRecentWinSATAssessment** recent, IQueryAllWinSATAssessments** all);
    HRESULT QueryWinSatScore(IQueryRecentWinSATAssessment* query, BSTR path);

    // For the working area and the tests.
    float VideoEncodeScore() const noexcept { return m_videoEncodeScore; }
    float GraphicsScore() const noexcept { return m_graphicsScore; }
    const std::vector<std::wstring>& AssessmentFiles() const noexcept { return m_assessmentFiles; }
    bool IsAudioReaderOpen() const noexcept { return m_audioReaderOpen; }
    int GetAudioDeviceIndex() const noexcept { return m_audioDeviceIndex; }
    // Set after every video frame, also while the engine is inactive.
    HANDLE FrameEvent() const noexcept { return m_frameEvent; }

    // The frame rate of an interval in 100 ns (integer; 0 for 0).
    static int FrameRateOf(REFERENCE_TIME interval);
    // The camera value of a brightness position 0..1000 (integer arithmetic, truncating).
    static LONG BrightnessValueOf(int position, LONG minimum, LONG maximum);
    // The tip's "%.1f" of a brightness value on the scale -3 to +3 ("0.0" for an empty range).
    static std::wstring BrightnessTipValue(LONG value, LONG minimum, LONG maximum);

private:
    DShowPreview(HWND videoWindow, HWND ownerWindow, const AssessmentEnvironment& environment) noexcept;

    void OpenMicrophone();
    // Ends the microphone's reading after a failure.
    void MicrophoneAbsent(const char* step, HRESULT hr);

    // The video output of a recording: subtype and bit rate.
    struct VideoOutput
    {
        GUID subtype;
        UINT32 bitRate;
    };
    class RecordLock;

    static DWORD WINAPI RecordThreadProc(void* parameter);
    void WriteFrames();
    void RecordingClock();
    LONGLONG RefreshVideoTime();
    HRESULT ConfigureVideoInput(const VideoOutput& output, IMFMediaType* inputType, DWORD* streamIndex);
    HRESULT CreateOutputVideoType(const VideoOutput& output, IMFMediaType* inputType, IMFMediaType** type);
    HRESULT RetryWithSmallerSize(const VideoOutput& output, IMFMediaType* inputType, const std::wstring& path);
    void AddAudioStream(bool mp4);
    // Writes a microphone sample of a running recording; its failure.
    HRESULT WriteAudioSample(LONGLONG timestamp, IMFSample* sample);
    // Gives up the writer and its file after a start that records nothing.
    void AbandonStart(const std::wstring& path);
    void ShowRecordMessage(const std::wstring& key);

    const AssessmentEnvironment m_environment;
    RecordingEnvironment m_recordingEnvironment;
    std::wstring m_recordPath;
    UINT32 m_recordWidth = 0;
    UINT32 m_recordHeight = 0;
    bool m_audioStreamAdded = false;
    // Audio is live in this recording: from its first sample until a failure.
    volatile LONG m_audioLive = 0;
    // Threads inside the recording lock (for the stop's log line).
    volatile LONG m_recordLockHolders = 0;
    // The writer thread of the last stopped recording, waited for by the next start.
    HANDLE m_previousRecordThread = nullptr;
    // The pictures' media buffers; used by the frame-writer thread (one at a time).
    RecordBufferPool m_recordBuffers;

    volatile bool m_recording = false;
    bool m_firstFrame = true;
    // 64-bit values shared between threads: read and written through interlocked operations.
    volatile LONGLONG m_recordStartCounter = 0;
    // Guards m_videoFormat between the format notice and the frames.
    CriticalSection m_critsecFrame;
    std::unique_ptr<VIDEOINFOHEADER> m_videoFormat;
    HANDLE m_recordThread = nullptr;
    DWORD m_recordThreadId = 0;
    HANDLE m_frameEvent = nullptr;
    INT32 m_audioDeviceIndex = 0;
    volatile LONGLONG m_videoTime = 0;
    volatile LONGLONG m_audioTime = 0;
    UINT32 m_frameRate = 30;
    UINT32 m_frameRateDenominator = 1;
    INT32 m_framesWritten = 0;
    float m_videoEncodeScore = 0.0f;
    float m_graphicsScore = 0.0f;
    std::vector<std::wstring> m_assessmentFiles;
    volatile bool m_audioReaderOpen = false;
    volatile bool m_videoGate = true;
};
