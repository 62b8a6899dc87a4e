#pragma once
// The one file player of the process, behind the flat functions of <camera/FilePlayer.h>.

#include <camera/FilePlayer.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

class CFilePlayer;

// The player's Sample Grabber callback, embedded in the player as a ProcessObject: the
// grabber's references are counted and free nothing. BufferCB runs on the streaming thread.
class CPalySampleGrabberCB : public ISampleGrabberCB
{
public:
    using InterfaceList = Interfaces<ISampleGrabberCB>;

    explicit CPalySampleGrabberCB(CFilePlayer& player) noexcept : m_player(player) {}
    virtual ~CPalySampleGrabberCB() = default;

    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override { return 0; }
    // E_POINTER for a null buffer; else the sample goes to the player, and S_OK whatever it
    // answered.
    STDMETHODIMP BufferCB(double time, BYTE* buffer, long length) override;

private:
    CFilePlayer& m_player;
};

// What the player asks of the platform to build a graph, and how long it waits for the build.
// The program uses PlaybackGraphPlatform::Real(); tests give a source that does not return.
struct PlaybackGraphPlatform
{
    // IGraphBuilder::AddSourceFilter: the file's source, which parses it.
    HRESULT (*addSourceFilter)(IGraphBuilder* graph, const wchar_t* path, IBaseFilter** source);
    // The longest wait for a graph to be built and connected.
    DWORD connectMilliseconds;

    static PlaybackGraphPlatform Real() noexcept;
};

// The graph of one file: built and connected by the build thread (GraphBuild in
// FilePlayer.cpp), then taken over by the player on its caller's thread.
struct PlaybackGraphParts
{
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> mediaControl;
    ComPtr<IMediaSeeking> mediaSeeking;
    ComPtr<IMediaEvent> mediaEvent;
    ComPtr<IBaseFilter> nullFilter;
    ComPtr<IBaseFilter> soundRenderer;
    ComPtr<IBaseFilter> aviSplitter;
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;
    ComPtr<IBaseFilter> sourceFilter;

    // Takes the filters out of the graph and lets everything go (the grabber's callback first).
    void Release();
};

// The volume table: hundredths of a decibel for IBasicAudio::put_Volume, by step 0..99.
constexpr int kVolumeSteps = 100;
extern const LONG kPlaybackVolumeTable[kVolumeSteps];
// The table's value for a step, clamped to 0..99.
LONG PlaybackVolumeOf(int index) noexcept;

// Everything but GetPlaybackPosition (the engine's play-time thread) and the sample callback
// (the streaming thread) runs on the GUI thread. The graph's interfaces are swapped only by
// OpenMediaFile and Close, after the event thread has ended. OpenMediaFile has a build thread
// of its own make and connect the graph, which touches none of the player's members: the
// player takes the parts it built once it has ended, and a build given up at the time limit
// keeps its parts and releases them itself.
//
// The event thread watches the end of the stream with its own reference to the graph's
// media event interface, taken under m_threadLock, so it never reports the end of another
// file's graph. At most one runs, and only the player's callers hold and close its handle:
// the thread never touches it, it only marks itself done when it leaves. Close stops it and
// waits for it before any graph interface goes, so no report is in progress once Close (or
// Shutdown) returns; a start joins a thread that is done before making a new one; a thread
// that is reporting the end when Play or a seek to 0 asks for a watch watches again instead
// of a second one starting. Closing or opening from the end report itself cannot wait for
// the reporting thread: it leaves after the report (or watches the new file) and the next
// stop or start joins it. A callback may still be in OnPlaybackComplete after SetCallback
// has replaced it; only Close guarantees its end.
class CFilePlayer
{
public:
    CFilePlayer() noexcept;
    explicit CFilePlayer(const PlaybackGraphPlatform& platform) noexcept;
    // Joins the event thread, then lets go, without releasing, COM objects still held; after
    // Shutdown it holds none.
    ~CFilePlayer();
    CFilePlayer(const CFilePlayer&) = delete;
    CFilePlayer& operator=(const CFilePlayer&) = delete;

    // Closes, then builds and connects the file's graph on a build thread and waits for it
    // up to the platform's time limit; HRESULT_FROM_WIN32(ERROR_TIMEOUT) when it did not end
    // in time (the player stays closed, and the build thread releases that graph when the
    // platform's calls return). The graph taken over is run here. VFW_E_INVALID_FILE_FORMAT,
    // logged, with no graph made, for an AVI file (by its contents, whatever its name) whose
    // header states a picture of no size, a negative one or one past kLargestAviSide.
    HRESULT OpenMediaFile(const wchar_t* path);
    HRESULT Close();
    BOOL Play();
    BOOL Pause();
    BOOL Stop();
    BOOL SetVolume(int index);
    BOOL Seek(LONGLONG position);
    HRESULT GetDuration(LONGLONG* duration);
    HRESULT GetPosition(LONGLONG* position);
    // Closes the graph and lets the callback go; for the exit path, while COM is up.
    void Shutdown();

    void SetCallback(IOrvelPlayCallback* callback);
    // On the streaming thread: reads the connected format and hands the sample on; -1 when
    // the format cannot be read.
    int OnPlaybackSample(BYTE* buffer, long length, double time);

    // The id of the running event thread, or 0 when none runs or the one left is done.
    DWORD EventThreadId();

private:
    // The build's parts become the player's.
    void TakeGraph(PlaybackGraphParts& parts);
    void NotifyPlaybackFormat();
    HRESULT GetVideoFormat(GUID* subtype, int* width, int* height);
    void LogDefaultAudioEndpoint();
    HRESULT RemoveFromGraph(IBaseFilter* filter, HRESULT previous);
    ComPtr<IOrvelPlayCallback> Callback();

    // Starts the event thread when none runs (joining one that is done), or has a reporting
    // one watch again. Not under m_threadLock.
    void StartEventThread();
    // Sets the stop flag and joins the thread, unless called from the thread itself.
    void StopEventThread();
    static DWORD WINAPI EventThreadEntry(void* player);
    void PlaybackEventThread();

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_mediaControl;
    ComPtr<IMediaSeeking> m_mediaSeeking;
    ComPtr<IMediaEvent> m_mediaEvent;
    ComPtr<IBaseFilter> m_pNullFilter;
    ComPtr<IBasicAudio> m_basicAudio;
    ComPtr<IBaseFilter> m_pSoundRenderer;
    ComPtr<IBaseFilter> m_aviSplitter;
    ComPtr<IBaseFilter> m_pGrabberF;
    ComPtr<ISampleGrabber> m_grabber;
    ComPtr<IBaseFilter> m_sourceFilter;
    ProcessObject<CPalySampleGrabberCB> m_frameCallback;
    const PlaybackGraphPlatform m_platform;

    // Guards the event thread's handle, id and flags, and the media event interface it takes.
    CriticalSection m_threadLock;
    HANDLE m_eventThread = nullptr;
    DWORD m_eventThreadId = 0;
    // Set by the thread when it has decided to leave; it then touches nothing of the player.
    bool m_eventThreadDone = false;
    bool m_eventThreadReporting = false;
    bool m_watchAgain = false;
    // Set by Pause and Close, cleared by Play and by a successful open; ends the event thread.
    BOOL m_stopFlag = FALSE;

    CriticalSection m_seekLock;
    // Guards the callback, which the streaming and event threads read.
    CriticalSection m_callbackLock;
    ComPtr<IOrvelPlayCallback> m_callback;
};

// The player of the process.
CFilePlayer& GetFilePlayer();

// Joins the first free output pin of `upstream` to the first free input pin of `downstream`
// with IGraphBuilder::Connect; E_POINTER when any is null, E_FAIL without a free pin.
HRESULT JoinFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
// The first pin of `filter` in `direction` that is not connected; E_FAIL when none is.
HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);
// Writes the graph into a compound file as the stream "ActiveMovieGraph": made under a new
// name beside `path` and moved onto it, so that a link standing at `path` is replaced and
// never written through; a failed write leaves `path` as it was and no file behind.
HRESULT WriteGraphFile(IGraphBuilder* graph, const wchar_t* path);
// Registers the graph in the running object table as "FilterGraph %08x pid %08x"; the entry
// keeps the graph alive and is never revoked.
HRESULT PublishGraphInRot(IUnknown* graph);
