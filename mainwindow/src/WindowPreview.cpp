/*
 * Runs the working area: it holds a live, a playback and a drawing engine, at most one of them
 * active, and passes input, snapshots and drawing settings to them. A start-up thread creates the
 * engines and first opens the camera; later a mode worker opens and closes it on request, while
 * the window's thread handles messages and rendering. Two locks order this. The camera lock covers
 * longer work on the camera and is taken first; the state lock covers short reads and writes of
 * shared members and is taken inside it, never the other way round.
 */
#include <mainwindow/WindowPreview.h>

#include <engines/Preview.h>
#include <framework/ModalDialogScope.h>
#include <framework/HResult.h>
#include <framework/SharedObject.h>
#include <framework/Utilities.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>
#include <shell/Log.h>
#include <shell/MessageDialog.h>
#include <shell/Settings.h>
#include <shell/WindowRenderTarget.h>

#include <ks.h>
#include <ksmedia.h>
#include <dbt.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

namespace
{
// Every "%s:%d:" line of the working area names this source and the line of the call.
const char kLogSource[] = "WindowPreview";

// Posted by the start-up thread: the GUI thread renders the active engine. The start-up
// thread leaves the first render of an engine to the GUI thread, because this Wine's Direct2D
// faults when the start-up thread renders while the GUI thread draws the bars.
constexpr UINT kRenderRequestMessage = WM_APP + 3;

// Returns as soon as the message is queued, before anything is drawn. OnMessageReceived answers it
// through OnRender, which draws whichever engine is active by then, not necessarily the one active
// at the time of the call.
HRESULT RequestRender(HWND window)
{
    return PostMessageW(window, kRenderRequestMessage, 0, 0) ? S_OK : FailureFromLastError();
}

constexpr int kLiveMode = 0;
constexpr int kPlaybackMode = 1;
constexpr int kDrawingMode = 2;

const D2D1_COLOR_F kOpaqueBlack = {0.0f, 0.0f, 0.0f, 1.0f};
// Each channel is 136 / 255, about 0.53, which gives an opaque mid grey.
const D2D1_COLOR_F kDrawingBorder = {0x88 / 255.0f, 0x88 / 255.0f, 0x88 / 255.0f, 1.0f};

// The %x of the log formats takes an unsigned int, while HRESULT is a signed type.
unsigned Hex(HRESULT hr)
{
    return static_cast<unsigned>(hr);
}

// The documents folder (made when missing), a backslash and the localised product name.
std::wstring DefaultPictureFolder()
{
    wchar_t documents[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, documents);
    return std::wstring(documents) + L"\\" + GetLocalizedString(L"1Xt-HY-uBw.title");
}

// A stored folder, or the default one, made and written back. A stored folder that must take
// pictures (the snapshots') but in which none can be written (not to be made, a file, too
// long) gives way to the default for this run; the stored value stays, so that a folder on a
// drive plugged in later is used again.
std::wstring LoadFolder(const wchar_t* name, const char* createdLine, const char* readLine, int line,
                        bool takesPictures)
{
    std::wstring folder;
    if (GetRegistryString(name, &folder) != ERROR_SUCCESS || folder.empty()) {
        folder = DefaultPictureFolder();
        // The default is stored only when the directory exists, so after a failed creation the
        // value stays missing and the next run tries again.
        if (EnsureDirectory(folder.c_str())) SetRegistryString(name, folder);
        WriteLog(createdLine, kLogSource, line);
    } else if (takesPictures && !EnsureWritableFolder(folder.c_str())) {
        WriteLog("%s:%d:The stored folder cannot be used, the default one is: %s", kLogSource, line,
                 WideToMultiByte(folder.c_str(), CP_UTF8).c_str());
        folder = DefaultPictureFolder();
        EnsureDirectory(folder.c_str());
    } else {
        WriteLog(readLine, kLogSource, line);
    }
    return folder;
}

// "HorverBorderColor" as the drawing page's colour, opaque black when it is not stored.
D2D1_COLOR_F DrawingPageColour()
{
    DWORD packed = 0;
    if (GetRegistryDword(L"HorverBorderColor", &packed) != ERROR_SUCCESS) return kOpaqueBlack;
    return UnpackColor(packed);
}
} // namespace

HRESULT WindowPreview::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowPreview>::Create(handler, ProgramPreviewServices());
}

// Takes the services from the caller and hands back the concrete type; the other overload supplies
// the program's own services and hands back the message handler interface.
HRESULT WindowPreview::Create(PreviewServices& services, WindowPreview** preview)
{
    return SharedObject<WindowPreview>::Create(preview, services);
}

// The event is auto-reset and starts unsignalled: one SetEvent lets the worker make one pass, and
// several before it wakes count as one. Requests must therefore be kept in members, not counted
// through the event.
WindowPreview::WindowPreview(PreviewServices& services)
    : m_services(services), m_flickerNames{L"Disable", L"50Hz", L"60Hz"},
      m_qualityNames{GetLocalizedString(L"CUd-dd-bVb.title"), GetLocalizedString(L"PCv-Vg-Nw7.title"),
                     GetLocalizedString(L"sJO-CK-I5M.title")},
      m_languages(GetLanguageList()), m_modeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{}

WindowPreview::~WindowPreview()
{
    // Joined first, because the worker uses the engines and the event released below. The start-up
    // thread needs no such wait: it holds a reference of its own, so this destructor cannot run
    // before that thread has given it back.
    StopModeWorker();
    // The worker is gone: nothing else reaches the engines now.
    for (ComPtr<IPreviewEngine>* engine : {&m_live, &m_playback, &m_drawing}) {
        if (*engine) (*engine)->CloseCamera();
        engine->Reset();
    }
    m_active.Reset();
    // This closes only the handle and does not end the thread. The destructor may even be running
    // on that very thread, inside the Release of StartupThreadProc.
    if (m_startupThread) CloseHandle(m_startupThread);
    if (m_modeEvent) CloseHandle(m_modeEvent);
}

HRESULT WindowPreview::SetWindow(IWindow* window)
{
    ScopedLock state(m_stateLock);
    m_layoutWindow = window;
    return S_OK;
}

HRESULT WindowPreview::Finalize()
{
    {
        // Waits for an opening in progress on another thread. Once the lock is held, setting
        // m_finalized makes the later checks of the worker and of LiveStillWanted fail, so neither
        // opens the camera after it is closed here.
        ScopedLock camera(m_cameraLock);
        // These references keep the objects alive while they are called below without the state
        // lock.
        ComPtr<IPreviewEngine> live, playback, drawing;
        ComPtr<IDeviceEnumerator> enumerator;
        {
            ScopedLock state(m_stateLock);
            m_finalized = true;
            m_layoutWindow.Reset();
            live = m_live;
            playback = m_playback;
            drawing = m_drawing;
            enumerator = m_deviceEnumerator;
        }
        // The lists hold this object: without the window nothing is to be told any more.
        if (enumerator) enumerator->RemoveListener(static_cast<IDeviceChangeListener*>(this));
        m_services.RemoveAudioListener(static_cast<IAudioChangeListener*>(this));
        if (live) {
            live->CloseCamera();
            live->ReleaseReaderCallbacks();
        }
        if (playback) {
            playback->Stop();
            playback->CloseCamera();
        }
        if (drawing) drawing->CloseCamera();
    }
    // Outside the lock: the worker takes it before it looks at its requests.
    StopModeWorker();
    return S_OK;
}

HRESULT WindowPreview::Initialize()
{
    DWORD value = 0;
    // A stored choice outside its list reads as the default (0): the camera is never given a
    // power-line frequency it does not know, and the dialog always shows an entry.
    if (GetRegistryDword(L"VideoQuality", &value) == ERROR_SUCCESS && value < m_qualityNames.size())
        m_choices.quality = static_cast<int>(value);
    if (GetRegistryDword(L"VideoFlicker", &value) == ERROR_SUCCESS && value < m_flickerNames.size())
        m_choices.flicker = static_cast<int>(value);
    if (GetRegistryDword(L"LanguageID", &value) == ERROR_SUCCESS) {
        // Counts only the entries that have a title key, so the index fits a list without the
        // others. With three entries of which the second has no key, a match on the third gives
        // index 1, not 2. Without a match the language index stays as it was.
        int counted = 0;
        for (const LanguageEntry& entry : m_languages) {
            if (entry.titleKey.empty()) continue;
            // Only the low word of the stored value is compared; whatever the high word holds is
            // ignored.
            if (entry.id == LOWORD(value)) {
                m_choices.languageIndex = counted;
                break;
            }
            ++counted;
        }
        WriteLog("%s:%d:Read LanguageID is OK!", kLogSource, __LINE__);
    }

    m_services.AddAudioListener(static_cast<IAudioChangeListener*>(this));

    m_choices.recordFolder = LoadFolder(L"RecordPath", "%s:%d:Successfully create the image storage path.",
                                        "%s:%d:Successfully read the image storage path from the registry.", __LINE__,
                                        true);
    m_importExportFolder =
        LoadFolder(L"ImportAndExportPath", "%s:%d:Successfully creat the import and export storage path.",
                   "%s:%d:Successfully read the import and export storage path from the registry.", __LINE__,
                   false);

    std::wstring font;
    const LONG fontStatus = GetRegistryString(L"TextFont", &font);
    if (fontStatus == ERROR_SUCCESS && !font.empty()) {
        WriteLog("%s:%d:Successfully read the text font from registry.", kLogSource, __LINE__);
        // The last comma separates face and size, so a comma inside the face name survives.
        // "Arial,24" gives the face "Arial" and the size 24; "Arial" alone gives the size 0, as
        // does text after the comma that does not start with a number.
        const size_t comma = font.rfind(L',');
        if (comma == std::wstring::npos) {
            m_fontFace = font;
            m_fontSize = 0.0f;
        } else {
            m_fontSize = static_cast<float>(std::atoi(WideToMultiByte(font.substr(comma + 1).c_str(), CP_ACP).c_str()));
            m_fontFace = font.substr(0, comma);
        }
    }

    m_textFormat = TextFormatInfo{};
    // Copies at most one character less than the array holds. The last element stays as the reset
    // above left it, which keeps room for the terminator when a long name is cut.
    wcsncpy(m_textFormat.familyName, m_fontFace.c_str(), ARRAYSIZE(m_textFormat.familyName) - 1);
    GetSystemDefaultLocaleName(m_textFormat.localeName, ARRAYSIZE(m_textFormat.localeName));
    m_textFormat.fontSize = m_fontSize;
    m_textFormat.fontWeight = DWRITE_FONT_WEIGHT_NORMAL;
    m_textFormat.fontStretch = DWRITE_FONT_STRETCH_NORMAL;
    m_textFormat.fontStyle = DWRITE_FONT_STYLE_NORMAL;
    WriteLog("%s:%d:Successfully initialize the text font.", kLogSource, __LINE__);
    // A read that failed (a positive Win32 code) still counts as success.
    return static_cast<HRESULT>(fontStatus);
}

// Restores the stored camera and its format. A camera is looked up by its friendly name, and a
// match replaces the chosen index, so the choice follows the camera when its place in the list has
// changed. The result goes back into m_choices, where OpenChosenCamera reads it.
HRESULT WindowPreview::LoadPreviewSettings()
{
    ScopedLock camera(m_cameraLock);
    IDeviceEnumerator* enumerator = DeviceEnumerator();
    int index = 0;
    {
        ScopedLock state(m_stateLock);
        index = m_choices.videoDeviceIndex;
    }

    std::wstring name;
    const LONG nameStatus = GetRegistryString(L"PreviewDeviceName", &name);
    ComPtr<IDeviceInfo> device;
    bool byName = false;
    if (nameStatus == ERROR_SUCCESS && enumerator) {
        const int count = enumerator->GetDeviceCount(TRUE);
        // The search ends at the first match: of two cameras with the same name, the one with the
        // lower index is taken. A device that cannot be fetched is passed over.
        for (int i = 0; i < count && !byName; ++i) {
            ComPtr<IDeviceInfo> candidate;
            if (FAILED(enumerator->GetDevice(i, TRUE, candidate.Out())) || !candidate) continue;
            if (candidate->GetFriendlyName() == name) {
                device = candidate;
                index = i;
                byName = true;
            }
        }
    }
    // Without a camera of that name the one at the chosen index gets the default format:
    // it is the one that opens.
    if (!device && enumerator) enumerator->GetDevice(index, TRUE, device.Out());

    std::wstring resolution;
    const LONG resolutionStatus = GetRegistryString(L"PreviewResolution", &resolution);
    if (device) {
        // The stored resolution counts only for the camera that was found by name, and then the
        // whole description must be equal. In the other cases it is enough that the description
        // contains "1920 x 1080". When nothing matches, the current format of the device is left
        // alone.
        const bool exact = byName && resolutionStatus == ERROR_SUCCESS;
        const int formats = device->GetFormatCount();
        // Every match is made current in turn: the last one wins.
        for (int j = 0; j < formats; ++j) {
            ComPtr<IFormatInfo> format;
            if (FAILED(device->GetFormat(j, format.Out())) || !format) continue;
            const std::wstring& description = format->GetDescription();
            if (exact ? description == resolution : description.find(L"1920 x 1080") != std::wstring::npos)
                device->SetCurrentFormatIndex(j);
        }
    }

    {
        // Index and path are written under one lock, so that a reader holding it sees a pair for
        // the same device. Without a device the path becomes empty.
        ScopedLock state(m_stateLock);
        m_choices.videoDeviceIndex = index;
        m_videoDevicePath = device ? device->GetDevicePath() : std::wstring();
    }
    return static_cast<HRESULT>(resolutionStatus);
}

// The start-up thread.

HRESULT WindowPreview::OnCreate()
{
    HWND hwnd = nullptr;
    if (m_window) m_window->GetHwnd(&hwnd);
    // Stored before the thread is created, because RunStartup reads it for the render target.
    m_hwnd = hwnd;
    // The thread's own reference, given back when its routine ends.
    AddRef();
    m_startupThread = CreateThread(nullptr, 0, &WindowPreview::StartupThreadProc, this, 0, &m_startupThreadId);
    if (!m_startupThread) {
        // Without a thread the start-up runs right here on the caller's thread, which then waits
        // for all of it. The reference taken for the thread is given back here instead.
        const HRESULT hr = RunStartup();
        Release();
        return hr;
    }
    WriteLog("%s:%d:Create a thread to initialize the working window. Result: hr = %x", kLogSource, __LINE__, 0u);
    return S_OK;
}

DWORD WINAPI WindowPreview::StartupThreadProc(void* parameter)
{
    auto* self = static_cast<WindowPreview*>(parameter);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const HRESULT hr = self->RunStartup();
    // The last reference may go here: the engines are released while COM still runs.
    self->Release();
    // A successful result includes S_FALSE, for COM already initialised on this thread, and that
    // must be balanced as well. A failed call must not be.
    if (SUCCEEDED(com)) CoUninitialize();
    return static_cast<DWORD>(hr);
}

// Brings the working area up in a fixed order: device list and settings, Direct2D and the stylus,
// the three engines, device notifications and at last the camera. The live engine comes after the
// other two because its creation may take long, and drawing and playback can be used in the
// meantime. A failure in one engine does not keep the next from being tried.
HRESULT WindowPreview::RunStartup()
{
    IDeviceEnumerator* enumerator = m_services.DeviceEnumerator();
    {
        // The same lock under which Finalize removes this listener, so that adding and removing
        // cannot overlap.
        ScopedLock camera(m_cameraLock);
        {
            ScopedLock state(m_stateLock);
            m_deviceEnumerator = enumerator;
        }
        if (enumerator) enumerator->AddListener(static_cast<IDeviceChangeListener*>(this));
    }

    // Must follow the block above: it finds the cameras through m_deviceEnumerator, and without
    // one it selects no device.
    LoadPreviewSettings();

    HRESULT hr = GetD2DFactory(m_d2dFactory.Out());
    if (SUCCEEDED(hr)) hr = GetDWriteFactory(m_dwriteFactory.Out());
    if (m_d2dFactory && m_dwriteFactory) {
        if (!m_renderTarget) hr = CreateRenderTarget(m_hwnd);
        WriteLog("%s:%d:Create direct2D device resource. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    }

    ComPtr<IWindow> window;
    hr = GetWindow(window.Out());
    if (SUCCEEDED(hr) && !window) hr = E_POINTER;
    WriteLog("%s:%d:Get the current workspace window. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    HWND hwnd = nullptr;
    if (SUCCEEDED(hr)) hr = window->GetHwnd(&hwnd);
    WriteLog("%s:%d:Get a handle to the current workspace window. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    // The stylus plug-in, the engines and the device notifications are all tied to this handle, so
    // nothing further can be set up without it. E_HANDLE covers a call that succeeded but gave no
    // handle.
    if (!hwnd) return FAILED(hr) ? hr : E_HANDLE;

    CSyncEventHandlerRTS* plugin = nullptr;
    if (SUCCEEDED(CSyncEventHandlerRTS::Create(hwnd, &plugin)) && plugin) {
        plugin->SetEventHandler(this);
        {
            ScopedLock state(m_stateLock);
            // From here on HasStylus reports true, and the mouse handlers stop passing button
            // presses to the engine. The event handler is set before this, so the plug-in can
            // already deliver them.
            m_stylus.Attach(plugin);
        }
        WriteLog("%s:%d:Successfully creat the RTS object.", kLogSource, __LINE__);
    }

    // Each engine is handed over as soon as it exists; the engine of the current mode becomes
    // active on arrival unless a switch made another one active first.
    ComPtr<IPreviewEngine> drawing;
    hr = m_services.CreateDrawingEngine(hwnd, drawing.Out());
    if (drawing) {
        // The engine starts inactive; it is activated below only if PublishEngine finds that its
        // mode is the one being served.
        drawing->ResetTool(false, nullptr, false);
        drawing->SetBorderColor(kDrawingBorder);
    }
    WriteLog("%s:%d:Initialize drawing mode window. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    if (drawing && PublishEngine(m_drawing, drawing, kDrawingMode)) {
        const D2D1_COLOR_F page = DrawingPageColour();
        drawing->ResetTool(true, &page, false);
        RequestRender(hwnd);
        SettleActivation(drawing);
    }

    ComPtr<IPreviewEngine> playback;
    hr = m_services.CreatePlaybackEngine(hwnd, playback.Out());
    if (playback) playback->ResetTool(false, nullptr, false);
    WriteLog("%s:%d:Initialize playback mode window. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    if (playback && PublishEngine(m_playback, playback, kPlaybackMode)) {
        playback->ResetTool(true, &kOpaqueBlack, false);
        RequestRender(hwnd);
        SettleActivation(playback);
    }

    // This may wait minutes for the system assessment: the user may switch modes meanwhile.
    ComPtr<IPreviewEngine> live;
    hr = m_services.CreateLiveEngine(hwnd, live.Out());
    WriteLog("%s:%d:Initialize live mode window. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    if (live) {
        if (PublishEngine(m_live, live, kLiveMode)) {
            live->ResetTool(true, &kOpaqueBlack, false);
            hr = RequestRender(hwnd);
            WriteLog("%s:%d:Start direct2D render. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
            SettleActivation(live);
        } else {
            // Another mode is served: this surface stays inactive.
            live->ResetTool(false, nullptr, false);
        }
    }

    const HRESULT registered = RegisterDeviceNotifications(hwnd);
    if (FAILED(registered)) {
        WriteLog("%s:%d:Register device notification. Result: hr = %x", kLogSource, __LINE__, Hex(registered));
        return S_FALSE;
    }

    // Checked under the camera lock, under which the worker also acts on a later switch: a
    // switch either comes first and keeps the camera closed, or after and has it closed again.
    ScopedLock camera(m_cameraLock);
    if (LiveStillWanted()) {
        hr = OpenChosenCamera();
        WriteLog("%s:%d:Open camera and start previewing. Result: hr = %x", kLogSource, __LINE__, Hex(hr));
    }
    return hr;
}

// Stores the engine in its slot in every case, so that a later SwitchMode finds it. It returns
// true only when the caller has to activate the engine: its mode is current, no other engine is
// active and Finalize has not run. In mode 0, for example, the drawing engine is stored but gets
// false, and the live engine gets true when it arrives.
bool WindowPreview::PublishEngine(ComPtr<IPreviewEngine>& slot, const ComPtr<IPreviewEngine>& engine, int mode)
{
    ScopedLock state(m_stateLock);
    slot = engine;
    if (m_mode != mode || m_active || m_finalized) return false;
    m_active = engine;
    return true;
}

// Closes a gap: PublishEngine has left the lock before the caller activates the engine. A
// SwitchMode in between deactivates the engine first, and the caller's late activation would then
// leave it on beside the new one.
void WindowPreview::SettleActivation(const ComPtr<IPreviewEngine>& engine)
{
    if (Active() == engine) return;
    // A switch came between the hand-over and the engine's activation: it serves no more.
    engine->ResetTool(false, nullptr, false);
    if (const HWND hwnd = m_hwnd.load()) InvalidateRect(hwnd, nullptr, FALSE);
}

bool WindowPreview::LiveStillWanted()
{
    ScopedLock state(m_stateLock);
    // The test of m_live is needed because without any engine both pointers are null and would
    // compare equal.
    return !m_finalized && m_mode == kLiveMode && m_live && m_active == m_live;
}

HRESULT WindowPreview::CreateRenderTarget(HWND hwnd)
{
    if (!hwnd) return E_HANDLE;
    RECT client{};
    if (!GetClientRect(hwnd, &client)) return FailureFromLastError();
    float dpiX = 96.0f, dpiY = 96.0f;
    m_d2dFactory->GetDesktopDpi(&dpiX, &dpiY);
    FitDpiToWorkArea(dpiX, dpiY);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        dpiX, dpiY);
    // Both GetClientRect and the size of the render target are in pixels, so no conversion by the
    // DPI values is made here.
    const D2D1_SIZE_U size =
        D2D1::SizeU(static_cast<UINT32>(client.right - client.left), static_cast<UINT32>(client.bottom - client.top));
    return CreateWindowRenderTarget(m_d2dFactory.Get(), properties, D2D1::HwndRenderTargetProperties(hwnd, size),
                                    m_renderTarget.Out());
}

// A filter holds a single interface class, so video and audio are registered one after the other.
// If the second fails, the first handle stays in m_deviceNotifications, where OnClose finds it and
// unregisters it.
HRESULT WindowPreview::RegisterDeviceNotifications(HWND hwnd)
{
    const GUID classes[2] = {KSCATEGORY_VIDEO, KSCATEGORY_AUDIO};
    for (int i = 0; i < 2; ++i) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = classes[i];
        const HDEVNOTIFY handle = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!handle) return FailureFromLastError();
        ScopedLock state(m_stateLock);
        m_deviceNotifications[i] = handle;
    }
    return S_OK;
}

// The mode worker.

void WindowPreview::EnsureModeWorker()
{
    // Started at first need and at most once, and no more after StopModeWorker has set its flag.
    // Unlike the start-up thread, the worker holds no reference to this object; the destructor
    // waits for it instead.
    if (m_modeWorker || m_stopWorker.load()) return;
    // Not reported when it cannot start: the camera then stays as it is.
    m_modeWorker = CreateThread(nullptr, 0, &WindowPreview::ModeWorkerProc, this, 0, &m_modeWorkerId);
}

void WindowPreview::WakeModeWorker()
{
    if (m_modeEvent) SetEvent(m_modeEvent);
}

// The flag is set before the wake-up, so that the woken worker sees it. The caller must not hold
// the camera lock, which the worker needs to reach its exit check; the wait would then never end.
// A second call finds no handle and returns.
void WindowPreview::StopModeWorker()
{
    m_stopWorker = true;
    WakeModeWorker();
    if (!m_modeWorker) return;
    WaitForSingleObject(m_modeWorker, INFINITE);
    CloseHandle(m_modeWorker);
    m_modeWorker = nullptr;
}

DWORD WINAPI WindowPreview::ModeWorkerProc(void* parameter)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<WindowPreview*>(parameter)->RunModeWorker();
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

// Makes one pass for each wake-up: it takes the requests out under the state lock, then carries
// them out holding only the camera lock, so that slow camera work does not block readers of the
// shared state.
void WindowPreview::RunModeWorker()
{
    for (;;) {
        WaitForSingleObject(m_modeEvent, INFINITE);
        ScopedLock camera(m_cameraLock);
        std::vector<DeviceBroadcast> broadcasts;
        bool cameraRequest = false;
        bool runLive = false;
        ComPtr<IPreviewEngine> live;
        {
            ScopedLock state(m_stateLock);
            // Looked at under the lock under which Finalize closes the camera: a wake-up that
            // comes after it opens nothing.
            if (m_stopWorker.load() || m_finalized) return;
            // The swap empties the shared list in one step. A broadcast added after it stays there
            // for the next pass, which its own wake-up starts.
            broadcasts.swap(m_broadcasts);
            cameraRequest = m_cameraRequest;
            runLive = m_runLive;
            m_cameraRequest = false;
            live = m_live;
        }
        for (const DeviceBroadcast& broadcast : broadcasts) HandleDeviceBroadcast(broadcast);
        // Several requests before the wake-up collapse into the latest one.
        if (cameraRequest) {
            if (runLive)
                OpenChosenCamera();
            else if (live)
                live->CloseCamera();
        }
    }
}

// The order matters: the request is stored before the wake-up, since a wake-up sent first could be
// used up by a pass that finds nothing to do. An open followed at once by a close leaves m_runLive
// false, and the worker then only closes.
void WindowPreview::RequestCamera(bool open)
{
    EnsureModeWorker();
    {
        ScopedLock state(m_stateLock);
        m_cameraRequest = true;
        m_runLive = open;
    }
    WakeModeWorker();
}

HRESULT WindowPreview::StartCameraPreview()
{
    // The GUI thread never waits for a camera to open: the worker opens it.
    if (m_hwnd && GetWindowThreadProcessId(m_hwnd, nullptr) == GetCurrentThreadId()) {
        // The S_OK that follows says only that the request was placed; a failure to open does not
        // come back to this caller. On any other thread the camera is opened directly and the real
        // result is returned.
        RequestCamera(true);
        return S_OK;
    }
    return OpenChosenCamera();
}

HRESULT WindowPreview::OpenChosenCamera()
{
    // The worker and RunStartup already hold this lock when they call, so it must be one that the
    // same thread can take again.
    ScopedLock camera(m_cameraLock);
    ComPtr<IPreviewEngine> live;
    IDeviceEnumerator* enumerator = nullptr;
    int video = 0, audio = 0, flicker = 0;
    {
        ScopedLock state(m_stateLock);
        live = m_live;
        enumerator = m_deviceEnumerator.Get();
        video = m_choices.videoDeviceIndex;
        audio = m_choices.audioDeviceIndex;
        flicker = m_choices.flicker;
    }
    HRESULT hr = S_OK;
    if (enumerator && live) {
        ComPtr<IDeviceInfo> device;
        enumerator->GetDevice(video, TRUE, device.Out());
        const std::wstring audioId = m_services.AudioDeviceId(audio);
        {
            // Recorded before the camera is opened, so these values name the chosen devices even
            // when opening fails. A video device that is missing gives an empty path.
            ScopedLock state(m_stateLock);
            m_videoDevicePath = device ? device->GetDevicePath() : std::wstring();
            m_audioDeviceId = audioId;
        }
        hr = live->OpenCamera(video, audio);
    }
    // A failed opening skips the power-line setting, and its error is what the caller gets.
    if (SUCCEEDED(hr) && live) hr = live->SetPowerLineFrequency(flicker);
    return hr;
}

// Modes and the router's operations.

HRESULT WindowPreview::SwitchMode(INT32 mode)
{
    const bool known = mode == kLiveMode || mode == kPlaybackMode || mode == kDrawingMode;
    if (known) EnsureModeWorker();
    ComPtr<IPreviewEngine> previous, next;
    {
        ScopedLock state(m_stateLock);
        m_mode = mode;
        // Any other value changes no engine.
        if (!known) return S_OK;
        previous = m_active;
        // This may be null while the start-up thread is still creating the engine. m_active is
        // then null too, which lets PublishEngine make that engine active when it arrives.
        next = mode == kLiveMode ? m_live : mode == kPlaybackMode ? m_playback : m_drawing;
        m_active = next;
        // Set on each switch to a known mode, so it replaces a request not yet handled: live mode
        // asks for an open camera, the other two for a closed one.
        m_cameraRequest = true;
        m_runLive = mode == kLiveMode;
    }

    // These defaults are what the next engine receives when there was no previous one: no points,
    // no tool, an empty path and a size of 0 x 0.
    std::vector<D2D1_POINT_2F> points;
    DrawTool type = DrawToolNone;
    std::wstring path;
    UINT32 width = 0, height = 0;
    if (previous) {
        previous->GetCurrentOperation(&points, &type, &path);
        previous->GetWorkingSize(&width, &height);
        previous->ResetTool(false, nullptr, false);
    }
    // Done before the test for a missing engine: leaving live mode must close the camera even if
    // the engine of the new mode does not exist yet.
    WakeModeWorker();
    if (!next) return S_OK;
    D2D1_COLOR_F page = kOpaqueBlack;
    if (mode == kDrawingMode) page = DrawingPageColour();
    // Live mode drops the pictures of the live surface.
    next->ResetTool(true, &page, mode == kLiveMode);
    const HRESULT rendered = next->Render();
    if (mode == kLiveMode) WriteLog("m_pDsLive->Render. hr = 0x%x", Hex(rendered));
    next->RestoreOperation(points, type, m_currentTool, path, static_cast<INT32>(width), static_cast<INT32>(height));
    return S_OK;
}

INT32 WindowPreview::Mode()
{
    ScopedLock state(m_stateLock);
    return m_mode;
}

HRESULT WindowPreview::ShowSettingsDialog()
{
    // Never on top of another modal dialog, whose loop dispatched this command.
    if (ModalDialogScope::Running()) return S_FALSE;
    if (RunSettingsDialog(MainWindow(), *this) == IDOK) {
        // The camera is opened again through the worker, which reads m_choices anew, so changed
        // devices and the flicker setting take effect without blocking the window.
        RequestCamera(true);
        if (ComPtr<IPreviewEngine> active = Active()) {
            active->ClearFreeze();
            // The value 1 follows the left bar's reading of the freeze state, where non-zero means
            // that the picture is live again.
            active->NotifyOwner(kFreezeStateNotification, 1);
        }
    }
    return S_OK;
}

HRESULT WindowPreview::StartRecord()
{
    ComPtr<IPreviewEngine> live = Live();
    if (!live || !EnsureDirectory(m_choices.recordFolder.c_str())) {
        // No recording starts: the bars make the settings button usable again, as after the
        // live engine's own refusals.
        PostMessageW(WorkingWindow(), WM_COMMAND,
                     MAKEWPARAM(kEngineNotificationCommand, kRecordingUnsupportedNotification), 0);
        return E_FAIL;
    }
    const HRESULT hr = live->StartRecord(m_choices.recordFolder, m_choices.quality);
    // A refused start (no disk space, the assessment's limits) also succeeds: only a running
    // recording sets the flag.
    m_recording = live->IsRecording() ? 1 : 0;
    return hr;
}

HRESULT WindowPreview::StopRecord()
{
    if (ComPtr<IPreviewEngine> live = Live()) live->StopRecord();
    // Cleared even when there is no live engine, so that ConfirmStopCapture does not ask about a
    // recording any more.
    m_recording = 0;
    return S_OK;
}

// Rotation and zoom go to the live engine whichever mode is active; before that engine exists the
// call does nothing and succeeds.
HRESULT WindowPreview::SetRotation(float degrees)
{
    ComPtr<IPreviewEngine> live = Live();
    return live ? live->SetRotation(degrees) : S_OK;
}

HRESULT WindowPreview::SetZoom(float factor)
{
    ComPtr<IPreviewEngine> live = Live();
    return live ? live->SetZoom(factor) : S_OK;
}

// The colour goes to all engines and not just the active one, so that it still holds after a
// switch of mode. The list keeps a reference to each engine during the loop, and engines not yet
// created are skipped. SetLineColor and SetStrokeWidth work the same way.
HRESULT WindowPreview::SetFillColor(const D2D1_COLOR_F* color)
{
    HRESULT hr = S_OK;
    for (const ComPtr<IPreviewEngine>& engine : {Live(), Playback(), Drawing()})
        if (engine) hr = engine->SetFillColor(color);
    return hr;
}

HRESULT WindowPreview::SetLineColor(const D2D1_COLOR_F* color)
{
    HRESULT hr = S_OK;
    for (const ComPtr<IPreviewEngine>& engine : {Live(), Playback(), Drawing()})
        if (engine) hr = engine->SetLineColor(color);
    return hr;
}

HRESULT WindowPreview::SetStrokeWidth(float width)
{
    HRESULT hr = S_OK;
    for (const ComPtr<IPreviewEngine>& engine : {Live(), Playback(), Drawing()})
        if (engine) hr = engine->SetStrokeWidth(width);
    return hr;
}

// Returns 1 to refuse and 0 to go ahead. A running recording is asked about first, and the timer
// only when nothing is being recorded, so at most one question appears. Any answer but IDOK
// refuses and changes nothing. Going ahead closes the timer dialog if there is one and clears both
// states, even when nothing was running.
INT32 WindowPreview::ConfirmStopCapture(INT32)
{
    // A question cannot be asked on top of another modal dialog: the switch is refused.
    const bool ask = m_recording.load() == 1 || m_timer.state == 2;
    if (ask && ModalDialogScope::Running()) return 1;
    if (m_recording.load() == 1) {
        if (ShowMessageDialog(MainWindow(), GetLocalizedString(L"Will you stop recording ?").c_str(), false) != IDOK)
            return 1;
    } else if (m_timer.state == 2) {
        if (ShowMessageDialog(MainWindow(), GetLocalizedString(L"Will Stop Self Timer ?").c_str(), false) != IDOK)
            return 1;
    }
    // The timer dialog is modeless: it is destroyed, not ended.
    if (m_timer.dialog) CloseIntervalTimerDialog(*this);
    m_timer.dialog = nullptr;
    m_recording = 0;
    m_timer.state = 0;
    return 0;
}

HRESULT WindowPreview::SetFreeze(bool frozen)
{
    ComPtr<IPreviewEngine> active = Active();
    return active ? active->SetFreeze(frozen) : S_OK;
}

HRESULT WindowPreview::NotifyWindowMoved()
{
    if (ComPtr<IPreviewEngine> active = Active()) active->NotifyWindowMoved();
    return S_OK;
}

HRESULT WindowPreview::TakeSnapshot()
{
    int mode = 0;
    {
        ScopedLock state(m_stateLock);
        mode = m_mode;
    }
    ComPtr<IPreviewEngine> active = Active();
    if (!active) return S_OK;
    const std::wstring folder = m_choices.recordFolder;
    // When the folder cannot be made, the engine is not called at all. The path error then takes
    // the same way as an engine's own failure: it is reported to the user and returned.
    const HRESULT hr = EnsureDirectory(folder.c_str()) ? active->TakeSnapshot(folder, mode)
                                                       : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    if (FAILED(hr)) ReportFileFailure(L"The picture could not be saved:", folder, hr);
    return hr;
}

void WindowPreview::ReportFileFailure(const wchar_t* messageKey, const std::wstring& file, HRESULT hr)
{
    WriteLog("%s:%d:%s %s Result: hr = %x", kLogSource, __LINE__, WideToMultiByte(messageKey, CP_UTF8).c_str(),
             WideToMultiByte(file.c_str(), CP_UTF8).c_str(), Hex(hr));
    // The dialog handles messages while it is open, so another failure can arrive in the meantime.
    // The flag allows only one dialog at a time; the later failure is still logged, because the
    // log line comes before this test.
    if (m_reportingFailure) return;
    m_reportingFailure = true;
    ShowMessageDialog(WorkingWindow(), (GetLocalizedString(messageKey) + L"\n" + file).c_str(), true);
    m_reportingFailure = false;
}

// Window messages.

HRESULT WindowPreview::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case kRenderRequestMessage: *result = 0; return OnRender();
    case WM_CONTEXTMENU: {
        const D2D1_POINT_2F point = LParamToDips(lParam);
        if (ComPtr<IPreviewEngine> active = Active()) active->OnContextMenu(point.x, point.y);
        *result = 0;
        return S_OK;
    }
    case WM_KEYDOWN:
        if (ComPtr<IPreviewEngine> active = Active()) active->OnKeyDown(static_cast<UINT>(wParam));
        *result = 0;
        return S_OK;
    case WM_CHAR:
        if (ComPtr<IPreviewEngine> active = Active()) active->OnChar(wParam, lParam);
        *result = 0;
        return S_OK;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SYSKEYDOWN: *result = 0; return S_OK;
    case WM_POWERBROADCAST: {
        // For this event alone lParam points to a POWERBROADCAST_SETTING, so the test must come
        // before the cast.
        if (wParam != PBT_POWERSETTINGCHANGE) break;
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
        if (!setting || !IsEqualGUID(setting->PowerSetting, GUID_CONSOLE_DISPLAY_STATE)) {
            *result = 0;
            return S_OK;
        }
        const char* name = "UNKNOW STATE"; // as the log has always spelt it
        // Data has the length given by DataLength, so the first byte is read only when there is
        // one. A missing or unknown state keeps the default name.
        if (setting->DataLength >= 1) {
            switch (setting->Data[0]) {
            case 0: name = "Off"; break;
            case 1: name = "On"; break;
            case 2: name = "Dimmed"; break;
            default: break;
            }
        }
        WriteLog("%s:%d:DISPLAY_STATE:%s", kLogSource, __LINE__, name);
        break;
    }
    // The result TRUE is the answer by which a window grants a device-change request.
    case WM_DEVICECHANGE:
        OnDeviceChangeMessage(wParam, lParam);
        *result = TRUE;
        return S_OK;
    case kAudioChangeMessage:
        HandleAudioChange(static_cast<int>(wParam), static_cast<int>(lParam));
        *result = 0;
        return S_OK;
    default: break;
    }
    return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
}

HRESULT WindowPreview::OnLeftMouseButtonDown(D2D1_POINT_2F point)
{
    // With the stylus plug-in, presses arrive through it as the cursor "Mouse".
    if (!HasStylus())
        if (ComPtr<IPreviewEngine> active = Active()) active->OnLeftButtonDown(point.x, point.y);
    // Captured with or without the stylus, so that moves and the release still arrive here when
    // the pointer leaves the window while the button is down.
    if (m_window) m_window->SetCapture();
    return S_OK;
}

HRESULT WindowPreview::OnLeftMouseButtonUp(D2D1_POINT_2F point)
{
    if (m_window) m_window->ReleaseCapture();
    if (!HasStylus())
        if (ComPtr<IPreviewEngine> active = Active()) active->OnLeftButtonUp(point.x, point.y);
    return S_OK;
}

HRESULT WindowPreview::OnMouseMove(D2D1_POINT_2F point)
{
    // Moves reach the engine even with the stylus plug-in present, unlike button presses and
    // releases.
    if (ComPtr<IPreviewEngine> active = Active()) active->OnMouseMove(point.x, point.y);
    return S_OK;
}

HRESULT WindowPreview::OnMouseEnter(D2D1_POINT_2F point)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    if (ComPtr<IPreviewEngine> active = Active()) active->OnMouseEnter(point.x, point.y);
    return S_OK;
}

HRESULT WindowPreview::OnMouseLeave()
{
    if (ComPtr<IPreviewEngine> active = Active()) active->OnMouseLeave();
    return S_OK;
}

// Nothing is erased here; the active engine paints the area in OnRender.
HRESULT WindowPreview::OnEraseBackground()
{
    return S_OK;
}

HRESULT WindowPreview::OnRender()
{
    ComPtr<IPreviewEngine> active = Active();
    return active ? active->Render() : S_OK;
}

HRESULT WindowPreview::OnSize(USHORT, USHORT)
{
    return S_OK;
}

// Unregisters what RegisterDeviceNotifications stored. The state lock is held only to read or
// clear a handle, not across the system call. A slot that was never filled is skipped; a handle
// that cannot be unregistered is kept and turns the result into S_FALSE.
HRESULT WindowPreview::OnClose()
{
    HRESULT hr = S_OK;
    for (int i = 0; i < 2; ++i) {
        HDEVNOTIFY handle = nullptr;
        {
            ScopedLock state(m_stateLock);
            handle = m_deviceNotifications[i];
        }
        if (!handle) continue;
        if (UnregisterDeviceNotification(handle)) {
            ScopedLock state(m_stateLock);
            m_deviceNotifications[i] = nullptr;
        } else {
            hr = S_FALSE;
        }
    }
    return hr;
}

// Shared state.

HWND WindowPreview::WorkingWindow()
{
    return m_hwnd.load();
}

// Climbs from the working window to its top-level window, which serves as the parent of the
// dialogs. Before OnCreate has stored a handle the result is null.
HWND WindowPreview::MainWindow()
{
    const HWND working = WorkingWindow();
    return working ? GetAncestor(working, GA_ROOT) : nullptr;
}

// Returns a plain pointer without a reference of its own, so it is valid only as long as
// m_deviceEnumerator holds the object.
IDeviceEnumerator* WindowPreview::DeviceEnumerator()
{
    ScopedLock state(m_stateLock);
    return m_deviceEnumerator.Get();
}

void WindowPreview::SetSettingsDialog(HWND dialog)
{
    ScopedLock state(m_stateLock);
    m_settingsDialog = dialog;
}

bool WindowPreview::HasStylus()
{
    ScopedLock state(m_stateLock);
    return static_cast<bool>(m_stylus);
}

// Hands out a counted reference copied under the lock. The caller can then use the engine without
// the lock, and it stays alive even if a switch replaces m_active meanwhile. Live, Playback and
// Drawing do the same for their slots; each may return null while start-up is still running.
ComPtr<IPreviewEngine> WindowPreview::Active()
{
    ScopedLock state(m_stateLock);
    return m_active;
}

ComPtr<IPreviewEngine> WindowPreview::Live()
{
    ScopedLock state(m_stateLock);
    return m_live;
}

ComPtr<IPreviewEngine> WindowPreview::Playback()
{
    ScopedLock state(m_stateLock);
    return m_playback;
}

ComPtr<IPreviewEngine> WindowPreview::Drawing()
{
    ScopedLock state(m_stateLock);
    return m_drawing;
}
