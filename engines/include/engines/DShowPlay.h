#pragma once
// The playback engine: opens a recorded file through the file player, which runs a DirectShow
// graph and hands every video sample to this engine. MJPG samples of .avi files go through a
// pool of two frame slots to a decode thread, which decodes them to 24-bit pixels, widens them
// to 32 bits and draws them on the engine's surface; samples of other files arrive as 32-bit
// RGB and are drawn on the streaming thread, a picture that falls a second behind the clock
// being dropped. A play-time thread reports the position once a second.
//
// Threading:
// - OpenFile, Play, Pause, Stop, Seek and SetVolume run on the GUI thread; OnMediaFormat runs
//   inside OpenFile (the player's open); OnSample on the DirectShow streaming thread;
//   OnPlaybackComplete on the player's event thread, and takes no lock and waits for nothing
//   (the thread that closes the player waits for that event thread).
// - m_lock guards the open (all but the player's open itself, which builds a graph that may
//   never connect), the open file's path, the frame slots and the starting of the two
//   threads. OnSample waits for it only while samples are accepted (it gives up once they are
//   not), and OpenFile stops accepting before it closes the player, so a streaming thread is
//   never left waiting for it while the player stops that thread's graph.
// - The decode thread and the play-time thread run at most once each: OpenFile and the
//   destructor stop both and wait for them (without m_lock) before the player is closed or
//   opened again, so neither reads a graph being closed or takes frames of the old size. The
//   decode thread lives until the next open; the play-time thread ends by itself at the end
//   of the stream and the next sample starts a new one.
// - The flags m_ended, m_dragging, m_reanchor, m_playing and m_acceptSamples are single words
//   written by one thread and read by others without the lock.

#include <engines/Preview.h>

#include <camera/FilePlayer.h>
#include <camera/JpegDecoder.h>

#include <windows.h>

#include <atomic>
#include <list>
#include <memory>
#include <string>

// The file player's flat functions as the engine reaches them. The program uses the real ones;
// tests may give their own.
struct PlaybackPlayer
{
    int (*setCallback)(IOrvelPlayCallback* callback);
    int (*open)(const wchar_t* path);
    int (*getDuration)(LONGLONG* duration);
    int (*getPosition)(LONGLONG* position);
    int (*start)();
    int (*pause)();
    int (*stop)();
    int (*setVolume)(int index);
    int (*seek)(LONGLONG position);
};

// The file player of <camera/FilePlayer.h>.
PlaybackPlayer FilePlayerFunctions();

class DShowPlay : public IOrvelPlayCallback, public CPreview
{
public:
    // As CPreview::CreateInstance, on the real file player.
    static HRESULT CreateInstance(HWND videoWindow, HWND ownerWindow, DShowPlay** out);
    // The same with the player reached through `player`.
    static HRESULT CreateInstance(HWND videoWindow, HWND ownerWindow, const PlaybackPlayer& player, DShowPlay** out);

    // IUnknown (one count with CPreview's)
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOrvelPlayCallback
    // The surface's orientation, converter and frame size, and the frame pool of an .avi file;
    // the result of selecting the converter.
    STDMETHODIMP OnMediaFormat(GUID subtype, int width, int height) override;
    // PlaybackEnded (11) when playing; the stream ended.
    STDMETHODIMP OnPlaybackComplete() override;
    // 0, or for a file other than .avi the result of drawing the sample.
    STDMETHODIMP OnSample(BYTE* buffer, long length, int width, int height, GUID subtype, double time) override;

    ~DShowPlay() override;

    // Opens and plays the file: PlaybackDuration (7), VideoHeight (18) and PlaybackOpened (10);
    // E_FAIL, with nothing posted, when the player fails; VFW_E_INVALID_FILE_FORMAT when it
    // refused the file (kPlaybackFileRefused), which the caller tells the user, and
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the file's graph did not connect within the
    // player's time limit. The player's open runs without m_lock.
    HRESULT OpenFile(const std::wstring& path);
    // After the end, from the position of the last seek (0 unless the user sought); 0.
    HRESULT Play();
    HRESULT Pause();
    HRESULT Stop();
    // phase 0: a slider drag begins, 1: it ends, other values: a position set without a drag;
    // perMille of the duration; 0.
    HRESULT Seek(int phase, int perMille);
    // The volume step, kept within 0..99, played and stored as "VolumeValue"; the result of
    // storing it.
    HRESULT SetVolume(int index);

    // For the working area and the tests.
    bool IsPlaying() const noexcept { return m_playing != FALSE; }
    bool HasEnded() const noexcept { return m_ended != FALSE; }
    int Volume() const noexcept { return m_volume; }
    int PositionPerMille() const noexcept { return m_positionPerMille; }
    // Pictures handed to the surface since the engine was made.
    LONG FramesShown() const noexcept { return m_framesShown; }
    // Whether each of the engine's threads is running now.
    bool DecodeThreadRunning() const;
    bool TimeThreadRunning() const;
    DWORD DecodeThreadId() const noexcept { return m_decodeThreadId; }
    DWORD TimeThreadId() const noexcept { return m_timeThreadId; }

    // `height` rows of `width` pixels, `stride24` bytes apart in `rgb24` (the decoder pads its
    // rows to 4 bytes), into packed rows of `width` x 4 bytes: the three bytes of each pixel
    // copied in order, the fourth set to 255.
    static void ExpandRgb24ToRgb32(const BYTE* rgb24, UINT32 stride24, BYTE* rgb32, UINT32 width, UINT32 height);

private:
    struct FrameSlot
    {
        UINT32 capacity = 0;
        UINT32 length = 0;
        std::unique_ptr<BYTE[]> data;
    };

    DShowPlay(HWND videoWindow, HWND ownerWindow, const PlaybackPlayer& player) noexcept;

    static DWORD WINAPI PlaybackDecodeThreadProc(void* self);
    static DWORD WINAPI PlaybackTimeThreadProc(void* self);
    void DecodeLoop();
    void TimeLoop();
    // Decodes one slot's picture and draws it (under m_lock).
    void DecodeSlot(const FrameSlot& slot);
    // Ends both threads and waits for them; call without m_lock.
    void StopThreads();
    void FreeFramePool();
    static std::wstring FormatTime(LONGLONG time);

    const PlaybackPlayer m_player;

    volatile INT32 m_positionPerMille = 0;
    LONGLONG m_duration = 0;
    LONGLONG m_seekPosition = 0;
    volatile BOOL m_ended = FALSE;
    INT32 m_videoWidth = 0;
    INT32 m_videoHeight = 0;
    volatile BOOL m_playing = FALSE;
    INT32 m_volume = 50;
    volatile BOOL m_acceptSamples = FALSE;
    // Set by OnMediaFormat, read by OnSample: the samples are MJPG, for the decode thread.
    std::atomic<bool> m_decodesSamples{false};
    volatile BOOL m_reanchor = FALSE;
    LONGLONG m_anchorCounter = 0;
    double m_anchorTime = 0.0;
    volatile BOOL m_dragging = FALSE;
    // The open file: written by OpenFile under m_lock.
    std::wstring m_path;
    std::unique_ptr<BYTE[]> m_rgb24Buffer;
    UINT32 m_rgb24Size = 0;
    std::unique_ptr<BYTE[]> m_rgb32Buffer;
    UINT32 m_rgb32Size = 0;
    volatile INT32 m_decodeWidth = 0;
    volatile INT32 m_decodeHeight = 0;
    volatile bool m_stopDecode = false;
    volatile bool m_firstSample = false;
    HANDLE m_decodeThread = nullptr;
    DWORD m_decodeThreadId = 0;
    HANDLE m_decodeEvent = nullptr;
    HANDLE m_timeThread = nullptr;
    DWORD m_timeThreadId = 0;
    HANDLE m_timeEvent = nullptr;
    // The play-time thread has not yet decided to end (under m_lock).
    bool m_timeThreadActive = false;
    FrameSlot m_frameSlots[2];
    std::list<FrameSlot*> m_freeSlots;
    std::list<FrameSlot*> m_filledSlots;
    // The decoder's state, zeroed for each picture (kept off the thread's stack).
    std::unique_ptr<JpegDecoderState> m_decoderState;
    volatile LONG m_framesShown = 0;
    CriticalSection m_lock;

    // A drag began while playing: its release plays on.
    static bool s_resumeAfterDrag;
};
