#include <engines/DShowPlay.h>

#include <shell/Settings.h>

#include <mfapi.h>
#include <uuids.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

bool DShowPlay::s_resumeAfterDrag = false;

namespace
{

constexpr int kMaxVolume = 99;
constexpr LONGLONG kUnitsPerSecond = 10000000;

bool IsRgbSubtype(const GUID& subtype)
{
    return IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB32) ||
           IsEqualGUID(subtype, MEDIASUBTYPE_RGB555) || IsEqualGUID(subtype, MEDIASUBTYPE_RGB565);
}

// The surface's converter for a sample subtype; the null GUID for one it has none for.
GUID ConverterSubtype(const GUID& subtype)
{
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32)) return MFVideoFormat_RGB32;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return MFVideoFormat_RGB24;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) return MFVideoFormat_YUY2;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_NV12)) return MFVideoFormat_NV12;
    if (IsEqualGUID(subtype, MEDIASUBTYPE_MJPG)) return MFVideoFormat_MJPG;
    return GUID_NULL;
}

int ClampVolume(LONGLONG index)
{
    return index < 0 ? 0 : index > kMaxVolume ? kMaxVolume : static_cast<int>(index);
}

void CloseThread(HANDLE& thread, DWORD& id)
{
    if (!thread) return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
    id = 0;
}

// The engine's lock as a sample takes it: only for as long as samples are accepted. OpenFile
// stops accepting before it takes the lock and closes the old graph, and that close waits for
// the streaming thread, so a sample that found the lock taken gives up once accepting stopped
// instead of waiting for the open. Holds the lock when true, with samples still accepted.
class SampleLock
{
public:
    SampleLock(CriticalSection& lock, const volatile BOOL& accepted) noexcept : m_lock(lock)
    {
        while (accepted && !m_held) {
            if (lock.TryLock())
                m_held = true;
            else
                SwitchToThread();
        }
        if (m_held && !accepted) {
            lock.Unlock();
            m_held = false;
        }
    }
    ~SampleLock()
    {
        if (m_held) m_lock.Unlock();
    }
    SampleLock(const SampleLock&) = delete;
    SampleLock& operator=(const SampleLock&) = delete;
    explicit operator bool() const noexcept { return m_held; }

private:
    CriticalSection& m_lock;
    bool m_held = false;
};

} // namespace

PlaybackPlayer FilePlayerFunctions()
{
    return {SetPlaybackCallback, OpenPlaybackFile, GetPlaybackDuration, GetPlaybackPosition, StartPlayback,
            PausePlayback,       StopPlayback,     SetPlaybackVolume,   SeekPlayback};
}

DShowPlay::DShowPlay(HWND videoWindow, HWND ownerWindow, const PlaybackPlayer& player) noexcept
    : CPreview(videoWindow, ownerWindow), m_player(player), m_decodeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_timeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_decoderState(new (std::nothrow) JpegDecoderState)
{
    DWORD stored = 0;
    if (GetRegistryDword(L"VolumeValue", &stored) == ERROR_SUCCESS) m_volume = ClampVolume(stored);
}

DShowPlay::~DShowPlay()
{
    m_acceptSamples = FALSE;
    StopThreads();
    FreeFramePool();
    if (m_decodeEvent) CloseHandle(m_decodeEvent);
    if (m_timeEvent) CloseHandle(m_timeEvent);
}

HRESULT DShowPlay::CreateInstance(HWND videoWindow, HWND ownerWindow, DShowPlay** out)
{
    return CreateInstance(videoWindow, ownerWindow, FilePlayerFunctions(), out);
}

HRESULT DShowPlay::CreateInstance(HWND videoWindow, HWND ownerWindow, const PlaybackPlayer& player, DShowPlay** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    DShowPlay* engine = new (std::nothrow) DShowPlay(videoWindow, ownerWindow, player);
    if (engine && (!engine->m_decodeEvent || !engine->m_timeEvent || !engine->m_decoderState)) {
        engine->ReleaseReaderCallbacks();
        engine->Release();
        return E_OUTOFMEMORY;
    }
    return FinishCreate(engine, out);
}

STDMETHODIMP DShowPlay::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IOrvelPlayCallback))) {
        *out = static_cast<IOrvelPlayCallback*>(this);
        AddRef();
        return S_OK;
    }
    return CPreview::QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) DShowPlay::AddRef()
{
    return CPreview::AddRef();
}

STDMETHODIMP_(ULONG) DShowPlay::Release()
{
    return CPreview::Release();
}

std::wstring DShowPlay::FormatTime(LONGLONG time)
{
    const LONGLONG s = time / kUnitsPerSecond;
    wchar_t text[32] = {};
    swprintf(text, sizeof(text) / sizeof(text[0]), L"%02d:%02d:%02d", static_cast<int>(s / 3600),
             static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return text;
}

void DShowPlay::FreeFramePool()
{
    ScopedLock hold(m_lock);
    m_freeSlots.clear();
    m_filledSlots.clear();
    for (FrameSlot& slot : m_frameSlots) {
        slot.data.reset();
        slot.capacity = 0;
        slot.length = 0;
    }
}

bool DShowPlay::DecodeThreadRunning() const
{
    return m_decodeThread && WaitForSingleObject(m_decodeThread, 0) == WAIT_TIMEOUT;
}

bool DShowPlay::TimeThreadRunning() const
{
    return m_timeThread && WaitForSingleObject(m_timeThread, 0) == WAIT_TIMEOUT;
}

void DShowPlay::StopThreads()
{
    m_stopDecode = true;
    SetEvent(m_decodeEvent);
    CloseThread(m_decodeThread, m_decodeThreadId);
    m_ended = TRUE;
    SetEvent(m_timeEvent);
    CloseThread(m_timeThread, m_timeThreadId);
    ScopedLock hold(m_lock);
    m_timeThreadActive = false;
}

HRESULT DShowPlay::OpenFile(const std::wstring& path)
{
    // No sample of the old graph is taken from here on, nor does one start a thread.
    m_acceptSamples = FALSE;
    {
        ScopedLock hold(m_lock);
        m_path = path;
    }
    m_firstSample = true;
    m_stopDecode = true;
    SetEvent(m_decodeEvent);

    Pause();
    OnPlaybackComplete();
    StopThreads();

    // The player's open runs without m_lock: it builds the file's graph, and a file whose graph
    // never connects must not leave the engine locked (the player gives it up after its time
    // limit). Nothing else takes the lock meanwhile: no sample is accepted, both threads have
    // ended, and OnMediaFormat, which comes inside the open, takes it itself. m_lock is taken
    // again for the rest of the open.
    HRESULT hr = m_player.setCallback(this) == 0 ? S_OK : E_FAIL;
    if (SUCCEEDED(hr)) {
        m_acceptSamples = FALSE;
        const int opened = m_player.open(path.c_str());
        hr = opened == 0                         ? S_OK
             : opened == kPlaybackFileRefused  ? VFW_E_INVALID_FILE_FORMAT
             : opened == kPlaybackOpenTimedOut ? HRESULT_FROM_WIN32(ERROR_TIMEOUT)
                                               : E_FAIL;
    }
    ScopedLock hold(m_lock);
    if (SUCCEEDED(hr)) {
        m_acceptSamples = TRUE;
        m_ended = FALSE;
        m_stopDecode = false;
        hr = m_player.setVolume(m_volume) == 0 ? S_OK : E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        m_playing = TRUE;
        m_reanchor = TRUE;
        m_duration = 0;
        m_player.getDuration(&m_duration);
        NotifyOwnerText(kPlaybackDurationNotification, FormatTime(m_duration));
        NotifyOwnerText(kVideoHeightNotification, std::to_wstring(static_cast<int>(m_videoHeight)) + L"p");
        NotifyOwner(kPlaybackOpenedNotification, 0);
    }
    return hr;
}

STDMETHODIMP DShowPlay::OnMediaFormat(GUID subtype, int width, int height)
{
    // RGB samples are bottom-up; decoded pictures are top-down, also after an RGB file.
    const bool rgb = IsRgbSubtype(subtype);
    m_drawDevice.SetMirror(FALSE, rgb ? TRUE : FALSE);
    HRESULT hr = m_drawDevice.SelectConverter(ConverterSubtype(subtype));
    if (SUCCEEDED(hr)) hr = SetFrameSize(static_cast<UINT>(width), static_cast<UINT>(height));
    m_videoWidth = width;
    m_videoHeight = height;
    // MJPG samples (an .avi on the splitter's road) are decoded here; an .avi whose splitter
    // offered no MJPG arrives decoded by the platform, as other files do.
    const bool decodes = IsEqualGUID(subtype, MEDIASUBTYPE_MJPG) != FALSE;

    FreeFramePool();
    ScopedLock hold(m_lock);
    m_decodesSamples = decodes;
    if (m_decodesSamples && width > 0 && height > 0) {
        const UINT64 capacity = static_cast<UINT64>(width) * height * 2;
        for (FrameSlot& slot : m_frameSlots) {
            if (capacity > 0x7FFFFFFF) break;
            slot.data.reset(new (std::nothrow) BYTE[static_cast<size_t>(capacity)]);
            if (!slot.data) break;
            slot.capacity = static_cast<UINT32>(capacity);
            m_freeSlots.push_back(&slot);
        }
    }
    return hr;
}

STDMETHODIMP DShowPlay::OnPlaybackComplete()
{
    if (m_playing) NotifyOwner(kPlaybackEndedNotification, 0);
    m_ended = TRUE;
    m_playing = FALSE;
    m_seekPosition = 0;
    // The play-time thread ends by itself on the end; the decode thread stays for a replay
    // and ends at the next open.
    SetEvent(m_timeEvent);
    return S_OK;
}

STDMETHODIMP DShowPlay::OnSample(BYTE* buffer, long length, int width, int height, GUID, double time)
{
    if (!m_acceptSamples) return 0;
    LARGE_INTEGER now = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    if (m_reanchor) {
        m_reanchor = FALSE;
        m_anchorCounter = now.QuadPart;
        m_anchorTime = time;
    }
    if (m_firstSample) {
        time = 0.0;
        m_firstSample = false;
    }
    bool avi = false;
    {
        SampleLock hold(m_lock, m_acceptSamples);
        if (!hold) return 0;
        avi = m_decodesSamples;
        m_decodeWidth = width;
        m_decodeHeight = height;
        if (!m_timeThreadActive) {
            // A thread that has decided to end is past its last step.
            CloseThread(m_timeThread, m_timeThreadId);
            m_timeThread = CreateThread(nullptr, 0, PlaybackTimeThreadProc, this, 0, &m_timeThreadId);
            if (m_timeThread) {
                m_timeThreadActive = true;
                SetEvent(m_timeEvent);
            }
        }
    }
    const LONGLONG mediaSeconds = static_cast<LONGLONG>(time - m_anchorTime);

    if (!avi) {
        const LONGLONG wallSeconds = frequency.QuadPart ? (now.QuadPart - m_anchorCounter) / frequency.QuadPart : 0;
        if (wallSeconds - mediaSeconds >= 1) {
            m_reanchor = TRUE;
            return 0;
        }
        const HRESULT hr = m_drawDevice.DrawFrame(buffer, width * 4, length > 0 ? static_cast<UINT32>(length) : 0, 0);
        if (SUCCEEDED(hr)) InterlockedIncrement(&m_framesShown);
        return hr;
    }

    {
        SampleLock hold(m_lock, m_acceptSamples);
        if (!hold) return 0;
        // With no free slot, or a sample larger than the slot, the sample is dropped and the
        // slot stays free.
        if (!m_freeSlots.empty() && buffer && length > 0 &&
            static_cast<UINT32>(length) <= m_freeSlots.back()->capacity) {
            FrameSlot* slot = m_freeSlots.back();
            std::memcpy(slot->data.get(), buffer, static_cast<size_t>(length));
            slot->length = static_cast<UINT32>(length);
            m_filledSlots.splice(m_filledSlots.begin(), m_freeSlots, std::prev(m_freeSlots.end()));
        }
        if (!m_decodeThread) {
            m_decodeThread = CreateThread(nullptr, 0, PlaybackDecodeThreadProc, this, 0, &m_decodeThreadId);
        }
    }
    SetEvent(m_decodeEvent);
    return 0;
}

DWORD WINAPI DShowPlay::PlaybackDecodeThreadProc(void* self)
{
    static_cast<DShowPlay*>(self)->DecodeLoop();
    return 0;
}

DWORD WINAPI DShowPlay::PlaybackTimeThreadProc(void* self)
{
    static_cast<DShowPlay*>(self)->TimeLoop();
    return 0;
}

void DShowPlay::ExpandRgb24ToRgb32(const BYTE* rgb24, UINT32 stride24, BYTE* rgb32, UINT32 width, UINT32 height)
{
    // One 32-bit store per pixel (little-endian: the first byte lowest).
    for (UINT32 y = 0; y < height; ++y) {
        const BYTE* in = rgb24 + static_cast<size_t>(y) * stride24;
        BYTE* out = rgb32 + static_cast<size_t>(y) * width * 4;
        for (UINT32 x = 0; x < width; ++x) {
            const UINT32 pixel = 0xFF000000u | static_cast<UINT32>(in[0]) | static_cast<UINT32>(in[1]) << 8 |
                                 static_cast<UINT32>(in[2]) << 16;
            std::memcpy(out, &pixel, 4);
            in += 3;
            out += 4;
        }
    }
}

void DShowPlay::DecodeLoop()
{
    const UINT64 width = m_decodeWidth > 0 ? static_cast<UINT64>(m_decodeWidth) : 0;
    const UINT64 height = m_decodeHeight > 0 ? static_cast<UINT64>(m_decodeHeight) : 0;
    const UINT64 size24 = width * height * 3;
    const UINT64 size32 = width * height * 4;
    while (!m_stopDecode) {
        WaitForSingleObject(m_decodeEvent, INFINITE);
        if (m_stopDecode) break;
        ScopedLock hold(m_lock);
        if (size32 <= 0x7FFFFFFF && m_rgb24Size != size24) {
            m_rgb24Buffer.reset(size24 ? new (std::nothrow) BYTE[static_cast<size_t>(size24)] : nullptr);
            m_rgb24Size = m_rgb24Buffer ? static_cast<UINT32>(size24) : 0;
        }
        if (size32 <= 0x7FFFFFFF && m_rgb32Size != size32) {
            m_rgb32Buffer.reset(size32 ? new (std::nothrow) BYTE[static_cast<size_t>(size32)] : nullptr);
            m_rgb32Size = m_rgb32Buffer ? static_cast<UINT32>(size32) : 0;
        }
        while (!m_filledSlots.empty() && !m_stopDecode) {
            DecodeSlot(*m_filledSlots.back());
            m_freeSlots.splice(m_freeSlots.end(), m_filledSlots, std::prev(m_filledSlots.end()));
        }
    }
}

void DShowPlay::DecodeSlot(const FrameSlot& slot)
{
    if (!m_rgb24Buffer || !m_rgb32Buffer || !m_decoderState) return;
    std::memset(m_decoderState.get(), 0, sizeof(JpegDecoderState));
    int width = 0;
    int height = 0;
    if (DecodeJpegFrame(static_cast<int>(slot.length), slot.data.get(), m_rgb24Buffer.get(),
                        static_cast<int>(m_rgb24Size), &width, &height, kJpegOutBgr24, m_decoderState.get()) != 0)
        return;
    const UINT64 pixels = static_cast<UINT64>(width) * height;
    // The decoder's rows start at multiples of 4 bytes.
    const UINT64 stride24 = (static_cast<UINT64>(width) * 3 + 3) & ~static_cast<UINT64>(3);
    if (width <= 0 || height <= 0 || pixels * 4 > m_rgb32Size || stride24 * height > m_rgb24Size) return;
    ExpandRgb24ToRgb32(m_rgb24Buffer.get(), static_cast<UINT32>(stride24), m_rgb32Buffer.get(),
                       static_cast<UINT32>(width), static_cast<UINT32>(height));
    if (SUCCEEDED(m_drawDevice.DrawFrame(m_rgb32Buffer.get(), width * 4, static_cast<UINT32>(pixels * 4), 0)))
        InterlockedIncrement(&m_framesShown);
}

void DShowPlay::TimeLoop()
{
    DWORD timeout = 0;
    for (;;) {
        WaitForSingleObject(m_timeEvent, timeout);
        {
            ScopedLock hold(m_lock);
            if (m_ended) {
                m_timeThreadActive = false;
                return;
            }
        }
        if (m_dragging) {
            // No pass while the slider is held; no spinning either.
            if (timeout == 0) timeout = 1000;
            continue;
        }
        const LONGLONG durationSeconds = m_duration / kUnitsPerSecond;
        LONGLONG position = 0;
        m_player.getPosition(&position);
        if (position < 0) position = 0;
        const LONGLONG milliseconds = position / 10000 % 1000;
        timeout = static_cast<DWORD>(1001 - milliseconds);
        const LONGLONG seconds = position / kUnitsPerSecond;
        if (durationSeconds > 0) m_positionPerMille = static_cast<INT32>(seconds * 1000 / durationSeconds);
        NotifyOwner(kPlaybackPositionNotification, m_positionPerMille);
        NotifyOwnerText(kPlaybackTimeNotification, FormatTime(position));
    }
}

HRESULT DShowPlay::Play()
{
    if (m_ended) {
        m_player.seek(m_seekPosition);
        m_ended = FALSE;
        m_acceptSamples = TRUE;
    }
    m_player.start();
    m_playing = TRUE;
    return 0;
}

HRESULT DShowPlay::Pause()
{
    m_player.pause();
    m_playing = FALSE;
    return 0;
}

HRESULT DShowPlay::Stop()
{
    m_player.stop();
    return 0;
}

HRESULT DShowPlay::Seek(int phase, int perMille)
{
    m_seekPosition = static_cast<LONGLONG>(perMille) * m_duration / 1000;
    m_player.seek(m_seekPosition);
    NotifyOwnerText(kPlaybackTimeNotification, FormatTime(m_seekPosition));
    if (phase == 0) m_dragging = TRUE;
    if (phase == 1) m_dragging = FALSE;
    m_reanchor = TRUE;
    if (m_ended) {
        m_player.pause();
        m_ended = FALSE;
    }
    if (phase == 0 && m_playing) {
        m_player.pause();
        s_resumeAfterDrag = true;
    }
    if (phase == 1 && s_resumeAfterDrag) {
        m_player.start();
        s_resumeAfterDrag = false;
    } else {
        m_player.pause();
    }
    return 0;
}

HRESULT DShowPlay::SetVolume(int index)
{
    m_volume = ClampVolume(index);
    const LONG stored = SetRegistryDword(L"VolumeValue", static_cast<DWORD>(m_volume));
    m_player.setVolume(m_volume);
    return HRESULT_FROM_WIN32(stored);
}
