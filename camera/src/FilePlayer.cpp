#include "FilePlayer.h"
#include "AviHeader.h"
#include "GraphStrip.h"
#include <camera/VideoFormat.h>

#include <filterbase/MediaType.h>
#include <framework/HResult.h>
#include <framework/Utilities.h>
#include <framework/Variant.h>
#include <shell/Log.h>

#include <mmdeviceapi.h>

#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// control.h binds no ids to these for __uuidof.
__CRT_UUID_DECL(IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70)
__CRT_UUID_DECL(IBasicAudio, 0x56A868B3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70)

namespace
{

// The platform's Sample Grabber and Null Renderer.
constexpr CLSID kClsidSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
constexpr CLSID kClsidNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
// The source filter of the computer's installation for files other than AVI.
constexpr CLSID kClsidNamedSource = {0xB98D13E7, 0x55DB, 0x4385, {0xA3, 0x3D, 0x09, 0xFD, 0x1B, 0xA2, 0x63, 0x38}};
// MJPG video, {47504A4D-0000-0010-8000-00AA00389B71}.
constexpr GUID kSubtypeMjpg = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {A45C254E-DF1C-4EFD-8020-67D146A850E0}, 14
constexpr PROPERTYKEY kFriendlyNameKey = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

constexpr const wchar_t* kGraphFileName = L"QuenvarSoftPlay.GRF";

unsigned Hex(HRESULT hr)
{
    return static_cast<unsigned>(hr);
}

// The part of the path from its last "." on, in lower case: ".avi" counts as AVI.
bool IsAviPath(const wchar_t* path)
{
    if (!path) return false;
    const wchar_t* dot = std::wcsrchr(path, L'.');
    if (!dot) return false;
    std::wstring extension(dot);
    for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
    return extension == L".avi";
}

// What OpenMediaFile gives for a file it refused before the platform saw it.
constexpr HRESULT kRefusedFileResult = VFW_E_INVALID_FILE_FORMAT;

// False, with a log line, for an AVI file whose header states a picture size no picture has.
bool AviSizesAreSound(const wchar_t* path)
{
    const AviSizeCheck check = CheckAviPictureSizes(path);
    if (check.sound) return true;
    WriteLog("Refused %ls: its AVI header states a picture of %ld x %ld", path ? path : L"", check.width, check.height);
    return false;
}

bool SameObject(IUnknown* a, IUnknown* b)
{
    if (!a || !b) return false;
    ComPtr<IUnknown> first;
    ComPtr<IUnknown> second;
    if (FAILED(a->QueryInterface(IID_IUnknown, first.Out())) || FAILED(b->QueryInterface(IID_IUnknown, second.Out())))
        return false;
    return first == second;
}

} // namespace

// ---- Volume table -----------------------------------------------------------------------

const LONG kPlaybackVolumeTable[kVolumeSteps] = {
    -10000, -6418, -6147, -6000, -5892, -4826, -4647, -4405, -4162, -3876, //
    -3614,  -3500, -3492, -3374, -3261, -3100, -3074, -3048, -2947, -2849, //
    -2755,  -2700, -2663, -2575, -2520, -2489, -2406, -2325, -2280, -2246, //
    -2170,  -2095, -2050, -2023, -1952, -1900, -1884, -1834, -1820, -1800, //
    -1780,  -1757, -1695, -1636, -1579, -1521, -1500, -1464, -1436, -1420, //
    -1408,  -1353, -1299, -1246, -1195, -1144, -1096, -1060, -1049, -1020, //
    -1003,  -957,  -912,  -868,  -800,  -774,  -767,  -760,  -744,  -705,  //
    -667,   -630,  -610,  -594,  -570,  -558,  -525,  -493,  -462,  -432,  //
    -403,   -375,  -348,  -322,  -297,  -285,  -273,  -250,  -228,  -207,  //
    -187,   -176,  -168,  -150,  -102,  -75,   -19,   -10,   0,     0,     //
};

LONG PlaybackVolumeOf(int index) noexcept
{
    if (index < 0) index = 0;
    if (index >= kVolumeSteps) index = kVolumeSteps - 1;
    return kPlaybackVolumeTable[index];
}

// ---- Frame callback ---------------------------------------------------------------------

STDMETHODIMP CPalySampleGrabberCB::BufferCB(double time, BYTE* buffer, long length)
{
    if (!buffer) return E_POINTER;
    m_player.OnPlaybackSample(buffer, length, time);
    return S_OK;
}

// ---- Graph helpers ----------------------------------------------------------------------

HRESULT FindFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin)
{
    if (!filter || !pin) return E_POINTER;
    *pin = nullptr;
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IPin> candidate;
    while (pins->Next(1, candidate.Out(), nullptr) == S_OK) {
        PIN_DIRECTION candidateDirection;
        if (FAILED(candidate->QueryDirection(&candidateDirection)) || candidateDirection != direction) continue;
        ComPtr<IPin> peer;
        if (SUCCEEDED(candidate->ConnectedTo(peer.Out()))) continue;
        *pin = candidate.Detach();
        return S_OK;
    }
    return E_FAIL;
}

HRESULT JoinFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream)
{
    if (!graph || !upstream || !downstream) return E_POINTER;
    ComPtr<IPin> output;
    ComPtr<IPin> input;
    HRESULT hr = FindFreePin(upstream, PINDIR_OUTPUT, output.Out());
    if (SUCCEEDED(hr)) hr = FindFreePin(downstream, PINDIR_INPUT, input.Out());
    if (SUCCEEDED(hr)) hr = graph->Connect(output.Get(), input.Get());
    return hr;
}

namespace
{
// Writes the graph into a new compound file of that name; fails when the name is taken.
HRESULT WriteNewGraphFile(IGraphBuilder* graph, const wchar_t* path)
{
    ComPtr<IStorage> storage;
    HRESULT hr = StgCreateDocfile(path, STGM_TRANSACTED | STGM_FAILIFTHERE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                  storage.Out());
    ComPtr<IStream> stream;
    if (SUCCEEDED(hr))
        hr = storage->CreateStream(L"ActiveMovieGraph", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0,
                                   stream.Out());
    ComPtr<IPersistStream> persist;
    if (SUCCEEDED(hr)) hr = ComPtr<IGraphBuilder>(graph).As(persist);
    if (SUCCEEDED(hr)) hr = persist->Save(stream.Get(), TRUE);
    if (SUCCEEDED(hr)) hr = storage->Commit(STGC_DEFAULT);
    return hr;
}
} // namespace

HRESULT WriteGraphFile(IGraphBuilder* graph, const wchar_t* path)
{
    if (!graph || !path) return E_POINTER;
    // The file is made anew beside its name and then moved onto it: whatever stands at the
    // name, a link to someone else's file included, is replaced as a name and never written
    // through. A failed write leaves the name as it was.
    static LONG counter = 0;
    wchar_t suffix[48];
    std::swprintf(suffix, 48, L".%lx-%lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(InterlockedIncrement(&counter)));
    const std::wstring fresh = std::wstring(path) + suffix;
    HRESULT hr = WriteNewGraphFile(graph, fresh.c_str());
    if (SUCCEEDED(hr) && !MoveFileExW(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING)) hr = FailureFromLastError();
    if (FAILED(hr)) DeleteFileW(fresh.c_str());
    return hr;
}

HRESULT PublishGraphInRot(IUnknown* graph)
{
    if (!graph) return E_POINTER;
    ComPtr<IRunningObjectTable> table;
    HRESULT hr = GetRunningObjectTable(0, table.Out());
    wchar_t name[128];
    std::swprintf(name, 128, L"FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<DWORD_PTR>(graph)),
                  static_cast<unsigned>(GetCurrentProcessId()));
    ComPtr<IMoniker> moniker;
    if (SUCCEEDED(hr)) hr = CreateItemMoniker(L"!", name, moniker.Out());
    DWORD cookie = 0;
    if (SUCCEEDED(hr)) hr = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, graph, moniker.Get(), &cookie);
    return hr;
}

// ---- Graph build --------------------------------------------------------------------------

namespace
{

HRESULT RealAddSourceFilter(IGraphBuilder* graph, const wchar_t* path, IBaseFilter** source)
{
    return graph->AddSourceFilter(path, L"SOURCE", source);
}

HRESULT CreateGraphParts(PlaybackGraphParts& parts)
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IGraphBuilder, parts.graph.Out());
    WriteLog("Create filter graph. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(kClsidNullRenderer, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
                          parts.nullFilter.Out());
    WriteLog("Create null render. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(CLSID_AudioRender, nullptr, CLSCTX_INPROC, IID_IBaseFilter, parts.soundRenderer.Out());
    WriteLog("Create audio render. hr = 0x%X", Hex(hr));
    hr = CoCreateInstance(CLSID_AviSplitter, nullptr, CLSCTX_INPROC, IID_IBaseFilter, parts.aviSplitter.Out());
    WriteLog("Create avi splitter. hr = 0x%X", Hex(hr));
    if (!parts.graph) return hr;
    hr = parts.graph.As(parts.mediaControl);
    WriteLog("Query media control interface. hr = 0x%X", Hex(hr));
    hr = parts.graph.As(parts.mediaSeeking);
    WriteLog("Query media seeking interface. hr = 0x%X", Hex(hr));
    hr = parts.graph.As(parts.mediaEvent);
    WriteLog("Query media event interface. hr = 0x%X", Hex(hr));
    return hr;
}

HRESULT AddGrabberAndRenderers(PlaybackGraphParts& parts, bool mjpgRoad, ISampleGrabberCB* frameCallback)
{
    HRESULT hr = CoCreateInstance(kClsidSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  parts.grabberFilter.Out());
    WriteLog("Create sample grabber. hr = 0x%X", Hex(hr));
    if (parts.graph && parts.grabberFilter) {
        hr = parts.graph->AddFilter(parts.grabberFilter.Get(), L"Sample Grabber");
        WriteLog("Add sample grabber to graph. hr = 0x%X", Hex(hr));
    }
    if (parts.graph && parts.soundRenderer) {
        hr = parts.graph->AddFilter(parts.soundRenderer.Get(), L"Sound Render");
        WriteLog("Add sound renderer to graph. hr = 0x%X", Hex(hr));
    }
    if (parts.graph && parts.nullFilter) {
        hr = parts.graph->AddFilter(parts.nullFilter.Get(), L"Null Render Filter");
        WriteLog("Add null render filter to graph. hr = 0x%X", Hex(hr));
    }
    if (parts.grabberFilter) hr = parts.grabberFilter.As(parts.grabber);

    const bool avi = mjpgRoad;
    AM_MEDIA_TYPE wanted = {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = avi ? kSubtypeMjpg : MEDIASUBTYPE_RGB32;
    wanted.formattype = FORMAT_VideoInfo;
    if (avi && parts.graph && parts.aviSplitter) hr = parts.graph->AddFilter(parts.aviSplitter.Get(), L"AVI Splitter");
    if (parts.grabber) {
        hr = parts.grabber->SetMediaType(&wanted);
        if (SUCCEEDED(hr)) hr = parts.grabber->SetCallback(frameCallback, 1);
    }
    return hr;
}

// The file's source joined to the grabber and the renderers, on one road: MJPG samples from
// the AVI splitter (mjpgRoad), or RGB32 from the platform's source. *noMjpgType, when given,
// is set when the splitter read the file but offers no MJPG type for its video. This is
// where the platform parses the file, and where a file it cannot parse may keep it for good.
HRESULT ConnectGraph(PlaybackGraphParts& parts, const wchar_t* path, bool mjpgRoad, const PlaybackGraphPlatform& platform,
                     bool* noMjpgType)
{
    IGraphBuilder* const graph = parts.graph.Get();
    HRESULT hr = S_OK;
    if (!mjpgRoad) {
        ComPtr<IBaseFilter> source;
        ComPtr<IFileSourceFilter> fileSource;
        HRESULT created =
            CoCreateInstance(kClsidNamedSource, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.Out());
        if (SUCCEEDED(created)) created = source.As(fileSource);
        if (SUCCEEDED(created)) created = fileSource->Load(path, nullptr);
        if (FAILED(created)) {
            hr = platform.addSourceFilter(graph, path, parts.sourceFilter.Out());
        } else {
            parts.sourceFilter = source;
            hr = graph->AddFilter(parts.sourceFilter.Get(), L"SOURCE");
            WriteLog("Add source filter. hr = 0x%X", Hex(hr));
        }
        if (SUCCEEDED(hr)) {
            hr = JoinFilters(graph, parts.sourceFilter.Get(), parts.grabberFilter.Get());
            WriteLog("connect m_sourceFilter to m_pGrabberF hr = 0x%X", Hex(hr));
        }
        if (SUCCEEDED(hr)) {
            hr = JoinFilters(graph, parts.grabberFilter.Get(), parts.nullFilter.Get());
            WriteLog("connect m_pGrabberF to m_pNullFilter hr = 0x%X", Hex(hr));
        }
        if (SUCCEEDED(hr)) {
            // A file without sound, or a computer without an audio renderer, plays without it.
            const HRESULT sound = JoinFilters(graph, parts.sourceFilter.Get(), parts.soundRenderer.Get());
            WriteLog("connect m_sourceFilter to m_pSoundRenderer hr = 0x%X", Hex(sound));
        }
    } else {
        hr = platform.addSourceFilter(graph, path, parts.sourceFilter.Out());
        // The graph's automatic connection takes the AVI splitter already in the graph.
        if (SUCCEEDED(hr)) {
            hr = JoinFilters(graph, parts.sourceFilter.Get(), parts.grabberFilter.Get());
            if (FAILED(hr) && noMjpgType) *noMjpgType = true;
        }
        if (SUCCEEDED(hr)) hr = JoinFilters(graph, parts.grabberFilter.Get(), parts.nullFilter.Get());
        // The splitter's next free output is the sound stream, when the file has one.
        if (SUCCEEDED(hr)) JoinFilters(graph, parts.aviSplitter.Get(), parts.soundRenderer.Get());
    }
    return hr;
}

HRESULT BuildGraphOnRoad(PlaybackGraphParts& parts, const wchar_t* path, bool mjpgRoad, ISampleGrabberCB* frameCallback,
                         const PlaybackGraphPlatform& platform, bool* noMjpgType)
{
    HRESULT hr = CreateGraphParts(parts);
    if (!parts.graph) return FAILED(hr) ? hr : E_FAIL;
    // The grabber's own failures show in the joins.
    AddGrabberAndRenderers(parts, mjpgRoad, frameCallback);
    return ConnectGraph(parts, path, mjpgRoad, platform, noMjpgType);
}

// An .avi goes the splitter's MJPG road; one whose splitter offers no MJPG type for its video
// (so it is under Wine) goes the platform source's RGB32 road, as other files do.
HRESULT BuildGraph(PlaybackGraphParts& parts, const wchar_t* path, ISampleGrabberCB* frameCallback,
                   const PlaybackGraphPlatform& platform)
{
    const bool avi = IsAviPath(path);
    bool noMjpgType = false;
    HRESULT hr = BuildGraphOnRoad(parts, path, avi, frameCallback, platform, &noMjpgType);
    if (avi && noMjpgType) {
        WriteLog("No MJPG type from the AVI splitter, hr = 0x%X: the file goes the RGB32 road", Hex(hr));
        parts.Release();
        hr = BuildGraphOnRoad(parts, path, false, frameCallback, platform, nullptr);
    }
    return hr;
}

} // namespace

void PlaybackGraphParts::Release()
{
    if (grabber) grabber->SetCallback(nullptr, 1);
    if (graph) {
        if (sourceFilter) StripDownstreamFilters(graph.Get(), sourceFilter.Get());
        ComPtr<IEnumFilters> filters;
        std::vector<ComPtr<IBaseFilter>> left;
        if (SUCCEEDED(graph->EnumFilters(filters.Out()))) {
            ComPtr<IBaseFilter> filter;
            while (filters->Next(1, filter.Out(), nullptr) == S_OK) left.push_back(filter);
        }
        for (const ComPtr<IBaseFilter>& filter : left) graph->RemoveFilter(filter.Get());
    }
    *this = PlaybackGraphParts();
}

PlaybackGraphPlatform PlaybackGraphPlatform::Real() noexcept
{
    // Long enough for any file the platform can parse; a file it never finishes is given up.
    return {RealAddSourceFilter, 5000};
}

namespace
{

// One build of a graph on a thread of its own. The caller waits for it up to the time limit
// and then takes the parts, or gives the build up; a build given up releases its parts itself
// when the platform's calls return. The record is shared by the two and freed by the last.
//
// Threading: the thread initialises COM (multi-threaded) for the build and the release; the
// flags are read and written under m_lock.
class GraphBuild
{
public:
    // Builds the graph of `path` into `parts`: the build's result, or
    // HRESULT_FROM_WIN32(ERROR_TIMEOUT) with `parts` empty when it did not end in time.
    static HRESULT Run(const wchar_t* path, ISampleGrabberCB* frameCallback, const PlaybackGraphPlatform& platform,
                       PlaybackGraphParts& parts)
    {
        auto build = std::make_shared<GraphBuild>(path, frameCallback, platform);
        auto* handed = new (std::nothrow) std::shared_ptr<GraphBuild>(build);
        HANDLE thread = handed ? CreateThread(nullptr, 0, &GraphBuild::ThreadEntry, handed, 0, nullptr) : nullptr;
        if (!thread) {
            // No thread: built here, as without a time limit.
            delete handed;
            const HRESULT hr = BuildGraph(parts, build->m_path.c_str(), frameCallback, platform);
            return hr;
        }
        const bool ended = WaitForSingleObject(thread, platform.connectMilliseconds) == WAIT_OBJECT_0;
        CloseHandle(thread);
        ScopedLock hold(build->m_lock);
        if (!ended && !build->m_finished) {
            build->m_abandoned = true;
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        }
        parts = std::move(build->m_parts);
        return build->m_result;
    }

    GraphBuild(const wchar_t* path, ISampleGrabberCB* frameCallback, const PlaybackGraphPlatform& platform)
        : m_path(path ? path : L""), m_frameCallback(frameCallback), m_platform(platform)
    {}

private:
    static DWORD WINAPI ThreadEntry(void* parameter)
    {
        std::unique_ptr<std::shared_ptr<GraphBuild>> build(static_cast<std::shared_ptr<GraphBuild>*>(parameter));
        const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        (*build)->Build();
        build.reset();
        if (SUCCEEDED(com)) CoUninitialize();
        return 0;
    }

    void Build()
    {
        PlaybackGraphParts parts;
        const HRESULT hr = BuildGraph(parts, m_path.c_str(), m_frameCallback, m_platform);
        {
            ScopedLock hold(m_lock);
            m_finished = true;
            if (!m_abandoned) {
                m_result = hr;
                m_parts = std::move(parts);
                return;
            }
        }
        // Given up by the caller: this thread lets the graph go, with COM still up.
        WriteLog("A graph given up has connected now (hr = 0x%X) and is released", Hex(hr));
        parts.Release();
    }

    const std::wstring m_path;
    ISampleGrabberCB* const m_frameCallback;
    const PlaybackGraphPlatform m_platform;
    CriticalSection m_lock;
    bool m_finished = false;
    bool m_abandoned = false;
    HRESULT m_result = E_FAIL;
    PlaybackGraphParts m_parts;
};

} // namespace

// ---- CFilePlayer ------------------------------------------------------------------------

CFilePlayer::CFilePlayer() noexcept : CFilePlayer(PlaybackGraphPlatform::Real()) {}

CFilePlayer::CFilePlayer(const PlaybackGraphPlatform& platform) noexcept : m_frameCallback(*this), m_platform(platform)
{}

CFilePlayer::~CFilePlayer()
{
    // The thread uses this player's lock and flags: it goes first.
    StopEventThread();
    if (m_graph || m_callback) {
        // At process exit COM has gone before the static player: released now, the graph's
        // objects would be released after it.
        OutputDebugStringA(" *** CFilePlayer destroyed before its Shutdown \n");
        for (auto* pointer : {&m_pNullFilter, &m_pSoundRenderer, &m_aviSplitter, &m_pGrabberF, &m_sourceFilter})
            static_cast<void>(pointer->Detach());
        static_cast<void>(m_graph.Detach());
        static_cast<void>(m_mediaControl.Detach());
        static_cast<void>(m_mediaSeeking.Detach());
        static_cast<void>(m_mediaEvent.Detach());
        static_cast<void>(m_basicAudio.Detach());
        static_cast<void>(m_grabber.Detach());
        static_cast<void>(m_callback.Detach());
    }
}

void CFilePlayer::Shutdown()
{
    Close();
    SetCallback(nullptr);
}

void CFilePlayer::SetCallback(IOrvelPlayCallback* callback)
{
    ComPtr<IOrvelPlayCallback> previous;
    ScopedLock hold(m_callbackLock);
    // Released after the lock: the last reference may run the engine's destructor.
    previous = std::move(m_callback);
    m_callback = callback;
}

ComPtr<IOrvelPlayCallback> CFilePlayer::Callback()
{
    ScopedLock hold(m_callbackLock);
    return m_callback;
}

HRESULT CFilePlayer::OpenMediaFile(const wchar_t* path)
{
    HRESULT hr = Close();
    if (FAILED(hr)) return hr;
    if (!AviSizesAreSound(path)) {
        // Refused before any of the platform sees it: its parsers trust the sizes.
        return kRefusedFileResult;
    }

    PlaybackGraphParts parts;
    hr = GraphBuild::Run(path, &m_frameCallback, m_platform, parts);
    if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {
        WriteLog("The graph of the file did not connect within %u ms: given up",
                 static_cast<unsigned>(m_platform.connectMilliseconds));
        // A file given up is a failed open: no format, so the picture on show keeps its own.
        return hr;
    }
    TakeGraph(parts);
    if (SUCCEEDED(hr)) LogDefaultAudioEndpoint();

    // A failed open reports no format: the engine keeps the one of the picture on show.
    if (SUCCEEDED(hr)) NotifyPlaybackFormat();

    if (SUCCEEDED(hr)) {
        m_graph.As(m_basicAudio);
        hr = m_graph.As(m_mediaSeeking);
    }
    if (SUCCEEDED(hr) && m_mediaControl) {
        hr = m_mediaControl->Run();
        if (SUCCEEDED(hr)) {
            ScopedLock hold(m_threadLock);
            m_stopFlag = FALSE;
        }
    }
    if (SUCCEEDED(hr)) StartEventThread();

    wchar_t folder[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    if (length > 0 && length < MAX_PATH && m_graph) {
        const std::wstring graphFile = std::wstring(folder) + kGraphFileName;
        WriteGraphFile(m_graph.Get(), graphFile.c_str());
        PublishGraphInRot(m_graph.Get());
    }
    return hr;
}

void CFilePlayer::TakeGraph(PlaybackGraphParts& parts)
{
    m_graph = std::move(parts.graph);
    m_mediaControl = std::move(parts.mediaControl);
    m_mediaSeeking = std::move(parts.mediaSeeking);
    m_pNullFilter = std::move(parts.nullFilter);
    m_pSoundRenderer = std::move(parts.soundRenderer);
    m_aviSplitter = std::move(parts.aviSplitter);
    m_pGrabberF = std::move(parts.grabberFilter);
    m_grabber = std::move(parts.grabber);
    m_sourceFilter = std::move(parts.sourceFilter);
    ScopedLock hold(m_threadLock);
    m_mediaEvent = std::move(parts.mediaEvent);
}

HRESULT CFilePlayer::RemoveFromGraph(IBaseFilter* filter, HRESULT previous)
{
    if (!filter) return previous;
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info))) return previous;
    ComPtr<IFilterGraph> owner;
    owner.Attach(info.pGraph);
    // The downstream strip has already taken most filters out.
    if (!SameObject(owner.Get(), m_graph.Get())) return previous;
    return m_graph->RemoveFilter(filter);
}

HRESULT CFilePlayer::Close()
{
    Stop();
    StopEventThread();
    HRESULT hr = S_OK;
    if (m_graph) {
        StripDownstreamFilters(m_graph.Get(), m_sourceFilter.Get());
        hr = RemoveFromGraph(m_pSoundRenderer.Get(), hr);
        hr = RemoveFromGraph(m_pGrabberF.Get(), hr);
        hr = RemoveFromGraph(m_sourceFilter.Get(), hr);
        hr = RemoveFromGraph(m_aviSplitter.Get(), hr);
        hr = RemoveFromGraph(m_pNullFilter.Get(), hr);
    }
    if (m_grabber) m_grabber->SetCallback(nullptr, 1);
    {
        ScopedLock hold(m_threadLock);
        m_mediaEvent = nullptr;
    }
    m_mediaControl = nullptr;
    m_mediaSeeking = nullptr;
    m_basicAudio = nullptr;
    m_grabber = nullptr;
    m_pGrabberF = nullptr;
    m_sourceFilter = nullptr;
    m_pSoundRenderer = nullptr;
    m_aviSplitter = nullptr;
    m_pNullFilter = nullptr;
    m_graph = nullptr;
    return hr;
}

HRESULT CFilePlayer::GetVideoFormat(GUID* subtype, int* width, int* height)
{
    *subtype = GUID_NULL;
    if (!m_grabber) return S_OK;
    AM_MEDIA_TYPE type = {};
    const HRESULT hr = m_grabber->GetConnectedMediaType(&type);
    if (FAILED(hr)) return hr;
    *subtype = type.subtype;
    if (const BITMAPINFOHEADER* header = VideoBitmapHeader(type)) {
        *width = header->biWidth;
        *height = header->biHeight;
    }
    filterbase::FreeMediaType(type);
    return hr;
}

void CFilePlayer::NotifyPlaybackFormat()
{
    GUID subtype = GUID_NULL;
    int width = 0;
    int height = 0;
    if (FAILED(GetVideoFormat(&subtype, &width, &height))) {
        subtype = GUID_NULL;
        width = 0;
        height = 0;
    }
    if (ComPtr<IOrvelPlayCallback> callback = Callback()) callback->OnMediaFormat(subtype, width, height);
}

int CFilePlayer::OnPlaybackSample(BYTE* buffer, long length, double time)
{
    GUID subtype = GUID_NULL;
    int width = 0;
    int height = 0;
    if (FAILED(GetVideoFormat(&subtype, &width, &height))) return -1;
    if (ComPtr<IOrvelPlayCallback> callback = Callback())
        callback->OnSample(buffer, length, width, height, subtype, time);
    return 0;
}

void CFilePlayer::LogDefaultAudioEndpoint()
{
    ComPtr<IMMDeviceEnumerator> endpoints;
    HRESULT hr = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                  endpoints.Out());
    ComPtr<IMMDeviceCollection> collection;
    if (SUCCEEDED(hr)) hr = endpoints->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.Out());
    UINT count = 0;
    if (SUCCEEDED(hr)) hr = collection->GetCount(&count);
    if (FAILED(hr)) return;
    WriteLog("Active Audio Render Count:%d", static_cast<int>(count));
    ComPtr<IMMDevice> endpoint;
    hr = endpoints->GetDefaultAudioEndpoint(eRender, eMultimedia, endpoint.Out());
    ComPtr<IPropertyStore> properties;
    if (SUCCEEDED(hr)) hr = endpoint->OpenPropertyStore(STGM_READ, properties.Out());
    UniquePropVariant name;
    if (SUCCEEDED(hr)) hr = properties->GetValue(kFriendlyNameKey, name.Out());
    std::string narrow;
    if (FAILED(hr) || !name.Text() || !WideToAnsi(name.Text(), narrow)) return;
    WriteLog("Current Audio Render Name:%s", narrow.c_str());
}

BOOL CFilePlayer::Play()
{
    if (!m_mediaControl) return FALSE;
    if (SUCCEEDED(m_mediaControl->Run())) {
        {
            ScopedLock hold(m_threadLock);
            m_stopFlag = FALSE;
        }
        StartEventThread();
    }
    return TRUE;
}

BOOL CFilePlayer::Pause()
{
    if (!m_mediaControl) return FALSE;
    m_mediaControl->Pause();
    ScopedLock hold(m_threadLock);
    m_stopFlag = TRUE;
    return TRUE;
}

BOOL CFilePlayer::Stop()
{
    if (!m_mediaControl) return FALSE;
    m_mediaControl->Stop();
    if (m_mediaSeeking) {
        LONGLONG start = 0;
        m_mediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    m_mediaControl = nullptr;
    return TRUE;
}

BOOL CFilePlayer::SetVolume(int index)
{
    if (!m_basicAudio) return FALSE;
    m_basicAudio->put_Volume(PlaybackVolumeOf(index));
    return TRUE;
}

BOOL CFilePlayer::Seek(LONGLONG position)
{
    ScopedLock hold(m_seekLock);
    if (position == 0) StartEventThread();
    if (!m_mediaSeeking) return FALSE;
    LONGLONG current = 0;
    LONGLONG stop = 0;
    m_mediaSeeking->GetPositions(&current, &stop);
    current = position;
    m_mediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    return TRUE;
}

HRESULT CFilePlayer::GetDuration(LONGLONG* duration)
{
    if (!m_mediaSeeking) return E_FAIL;
    return m_mediaSeeking->GetDuration(duration);
}

HRESULT CFilePlayer::GetPosition(LONGLONG* position)
{
    if (!m_mediaSeeking) return E_FAIL;
    return m_mediaSeeking->GetCurrentPosition(position);
}

DWORD CFilePlayer::EventThreadId()
{
    ScopedLock hold(m_threadLock);
    return m_eventThread && !m_eventThreadDone ? m_eventThreadId : 0;
}

// ---- Event thread -----------------------------------------------------------------------

void CFilePlayer::StartEventThread()
{
    for (;;) {
        HANDLE finished;
        {
            ScopedLock hold(m_threadLock);
            if (m_eventThread && !m_eventThreadDone) {
                // A thread reporting the end watches again once it has reported.
                if (m_eventThreadReporting) m_watchAgain = true;
                return;
            }
            if (!m_eventThread) {
                m_eventThreadDone = false;
                m_eventThreadReporting = false;
                m_watchAgain = false;
                DWORD id = 0;
                m_eventThread = CreateThread(nullptr, 0, &CFilePlayer::EventThreadEntry, this, 0, &id);
                m_eventThreadId = m_eventThread ? id : 0;
                return;
            }
            // A thread that has decided to leave is joined before the next one starts.
            finished = std::exchange(m_eventThread, nullptr);
            m_eventThreadId = 0;
        }
        WaitForSingleObject(finished, INFINITE);
        CloseHandle(finished);
    }
}

void CFilePlayer::StopEventThread()
{
    HANDLE thread;
    {
        ScopedLock hold(m_threadLock);
        m_stopFlag = TRUE;
        m_watchAgain = false;
        // Closed from the end report itself: the thread cannot wait for itself. It leaves
        // after the report, and the next start or stop joins it.
        if (m_eventThread && m_eventThreadId == GetCurrentThreadId()) return;
        thread = std::exchange(m_eventThread, nullptr);
        m_eventThreadId = 0;
    }
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

DWORD WINAPI CFilePlayer::EventThreadEntry(void* player)
{
    static_cast<CFilePlayer*>(player)->PlaybackEventThread();
    return 0;
}

void CFilePlayer::PlaybackEventThread()
{
    for (bool watch = true; watch;) {
        ComPtr<IMediaEvent> events;
        {
            ScopedLock hold(m_threadLock);
            events = m_mediaEvent;
        }
        long code = 0;
        for (;;) {
            {
                // Deciding to leave and saying so are one step: a Play that comes after it
                // joins this thread and starts a new one.
                ScopedLock hold(m_threadLock);
                if (code == EC_COMPLETE) {
                    m_eventThreadReporting = true;
                    break;
                }
                if (!events || m_stopFlag) {
                    m_eventThreadDone = true;
                    watch = false;
                    break;
                }
            }
            if (events->WaitForCompletion(1000, &code) == VFW_E_WRONG_STATE) {
                // A paused or stopped graph answers at once; the next look at the flag decides.
                Sleep(50);
            }
        }
        // The graph's reference goes before the report, which may close the file.
        events = nullptr;
        if (!watch) break;
        if (ComPtr<IOrvelPlayCallback> callback = Callback()) callback->OnPlaybackComplete();
        ScopedLock hold(m_threadLock);
        m_eventThreadReporting = false;
        if (m_watchAgain && !m_stopFlag) {
            m_watchAgain = false;
        } else {
            m_eventThreadDone = true;
            watch = false;
        }
    }
}

CFilePlayer& GetFilePlayer()
{
    static CFilePlayer player;
    return player;
}

// ---- Flat functions ---------------------------------------------------------------------

int SetPlaybackCallback(IOrvelPlayCallback* callback)
{
    CoInitialize(nullptr);
    GetFilePlayer().SetCallback(callback);
    return 0;
}

int OpenPlaybackFile(const wchar_t* path)
{
    if (FAILED(CoInitialize(nullptr))) return -1;
    const HRESULT hr = GetFilePlayer().OpenMediaFile(path);
    if (hr == kRefusedFileResult) return kPlaybackFileRefused;
    if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) return kPlaybackOpenTimedOut;
    return SUCCEEDED(hr) ? 0 : -1;
}

int GetPlaybackDuration(LONGLONG* duration)
{
    if (SUCCEEDED(CoInitialize(nullptr)) && duration) GetFilePlayer().GetDuration(duration);
    return 0;
}

int GetPlaybackPosition(LONGLONG* position)
{
    if (position) GetFilePlayer().GetPosition(position);
    return 0;
}

int StartPlayback()
{
    GetFilePlayer().Play();
    return 0;
}

int PausePlayback()
{
    GetFilePlayer().Pause();
    return 0;
}

int StopPlayback()
{
    GetFilePlayer().Stop();
    return 0;
}

int SetPlaybackVolume(int index)
{
    GetFilePlayer().SetVolume(index);
    return 0;
}

int SeekPlayback(LONGLONG position)
{
    GetFilePlayer().Seek(position);
    return 0;
}

void ShutdownFilePlayer()
{
    GetFilePlayer().Shutdown();
}
