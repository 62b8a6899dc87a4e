#pragma once
// The engine behind the working area. Three engines live for the whole run, each with its own
// drawing surface bound to the same working window: a plain CPreview serves drawing mode,
// DShowPreview (<engines/DShowPreview.h>) the live camera, and the playback engine recorded
// files. An engine forwards the user's drawing commands to its surface, tells its owner window
// of events by posting engine notifications, and is the IReaderCallBack through which a Media
// Foundation source reader delivers samples (the live engine's microphone).
//
// Threading:
// - NotifyOwner may be called from any thread: it only posts. A tip travels as a copy made for
//   the owner window (<drawing/PostedTip.h>), never as the address of an engine's member; tips
//   that are sent (SendMessageW) are sent from the GUI thread only.
// - The reference count is interlocked. The two reader callbacks hold a reference to their
//   engine until ReleaseReaderCallbacks, which also cuts a reader still holding a callback off
//   from the engine, so that the engine can go.
// - CloseCamera of the base holds m_critsec; the forwarders run on the GUI thread.

#include <drawing/DrawDevice.h>
#include <drawing/DrawingHistory.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>

#include <windows.h>
#include <d2d1.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <string>

// Engine notification codes, carried as WM_COMMAND with MAKEWPARAM(144, code) (the surface's
// own codes are in <drawing/DrawDevice.h>, kShowTipNotification, 6, in <drawing/PostedTip.h>).
constexpr UINT16 kBrightnessPositionNotification = 4;    // brightness as 0..1000 of the range
constexpr UINT16 kPlaybackDurationNotification = 7;      // a posted "%02d:%02d:%02d" text
constexpr UINT16 kPlaybackTimeNotification = 8;          // a posted "%02d:%02d:%02d" text
constexpr UINT16 kPlaybackPositionNotification = 9;      // per mille of the duration
constexpr UINT16 kPlaybackOpenedNotification = 10;       // 0
constexpr UINT16 kPlaybackEndedNotification = 11;        // 0
constexpr UINT16 kRecordingTimeNotification = 13;        // a posted "%02d:%02d:%02d" text
constexpr UINT16 kRecordingStartedNotification = 14;     // 1
constexpr UINT16 kRecordingStoppedNotification = 15;     // 1
constexpr UINT16 kCameraStateNotification = 16;          // 1 opened; 0 failed or closed
constexpr UINT16 kVideoHeightNotification = 18;          // a posted "%dp" text
constexpr UINT16 kRecordingUnsupportedNotification = 32; // 0

// The tips of the engines: id, title key, image below the program folder.
struct EngineTip
{
    INT32 id;
    const wchar_t* titleKey;
    const wchar_t* image;
};
extern const EngineTip kStartPreviewTip;   // 211 "Start Preview", posted
extern const EngineTip kBrightnessTip;     // 229 "Brightness", sent
extern const EngineTip kStartRecordingTip; // 211 "Start Recording", sent
extern const EngineTip kStopRecordingTip;  // 210 "Stop Recording", sent
extern const EngineTip kCameraZoomInTip;         // 239 "Zoom", posted
extern const EngineTip kCameraZoomOutTip;        // 240 "Zoom", posted

// Samples, flushes and events of a source reader, with the context of the callback that
// delivered them.
struct IReaderCallBack : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                   LONGLONG timestamp, IMFSample* sample, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFlush(DWORD streamIndex, void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnEvent(DWORD streamIndex, IMFMediaEvent* event, void* context) = 0;
};

__CRT_UUID_DECL(IReaderCallBack, 0x115EADE5, 0x32B1, 0x48D7, 0x8B, 0xC9, 0xCD, 0xF7, 0x08, 0x99, 0x9D, 0xBB)

// The source reader's callback of an engine: forwards every call, with its context, to its
// owner. Called on Media Foundation's work-queue thread.
class SourceReaderCallback final : public IMFSourceReaderCallback
{
public:
    // E_POINTER for a null out pointer, E_OUTOFMEMORY; the owner is referenced.
    static HRESULT Create(IReaderCallBack* owner, void* context, IMFSourceReaderCallback** out);

    // Gives the owner back: later calls reach no one and answer S_OK. A call running meanwhile
    // keeps its own reference to the owner until it returns.
    void ReleaseOwner();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                              IMFSample* sample) override;
    STDMETHODIMP OnFlush(DWORD streamIndex) override;
    STDMETHODIMP OnEvent(DWORD streamIndex, IMFMediaEvent* event) override;

private:
    SourceReaderCallback(IReaderCallBack* owner, void* context) noexcept;
    ~SourceReaderCallback() = default;
    ComPtr<IReaderCallBack> Owner();

    volatile LONG m_refCount = 1;
    CriticalSection m_lock;
    ComPtr<IReaderCallBack> m_owner;
    void* const m_context;
};

// The nine camera models whose zoom buttons drive the camera, as "VID_xxxx&PID_xxxx".
extern const wchar_t* const ExtensionZoomModels[9];

class CPreview : public IReaderCallBack
{
public:
    // E_POINTER for a null out pointer, E_OUTOFMEMORY; else the result of Initialize, with the
    // engine in *out holding one reference for the caller (and one for each reader callback).
    static HRESULT CreateInstance(HWND videoWindow, HWND ownerWindow, CPreview** out);

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IReaderCallBack: the base engine has no reader; S_OK.
    STDMETHODIMP OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags, LONGLONG timestamp,
                              IMFSample* sample, void* context) override;
    STDMETHODIMP OnFlush(DWORD streamIndex, void* context) override;
    STDMETHODIMP OnEvent(DWORD streamIndex, IMFMediaEvent* event, void* context) override;

    // The base: video off on the surface and the camera zoom flag cleared (under m_critsec),
    // then RecordingStopped (15, 1); S_OK.
    virtual HRESULT CloseCamera();
    // The base engine has no camera: S_OK, no effect.
    virtual HRESULT SetBrightness(int position);
    virtual HRESULT SetAutoFocus(bool on);
    // Runs the base CloseCamera, then releases the members.
    virtual ~CPreview();
    virtual HRESULT ExtensionUnitControl(GUID propertySet, ULONG control, ULONG node, void* data, ULONG size, bool get);

    // Posts WM_COMMAND, MAKEWPARAM(144, code), value to the owner window when there is one; 0.
    HRESULT NotifyOwner(UINT code, LPARAM value);
    // Posts a text notification: the owner receives a copy of its own (PostEngineText).
    void NotifyOwnerText(UINT16 code, const std::wstring& text);
    // A layout pass of the surface, then its Redraw's result.
    HRESULT Render();
    HRESULT SetFrameSize(UINT width, UINT height);
    // Marks the engine active or not, and hands the same to the surface.
    void ResetTool(bool active, const D2D1_COLOR_F* pageColour, bool dropPictures);
    // Drops both reader callbacks and cuts them off from the engine (a reader that still holds
    // one reaches the engine no more); 0.
    HRESULT ReleaseReaderCallbacks();

    // Camera zoom through the extension unit of some camera models.
    // Sets the zoom flag to whether the path (any case) holds a listed model's USB ids; the
    // answer. A null path answers false and clears the flag.
    bool DetectCameraZoom(const wchar_t* devicePath);
    // The models DetectCameraZoom looks for, in place of ExtensionZoomModels: `count` upper-case
    // "VID_xxxx&PID_xxxx" texts, which must outlive the engine. For tests, whose cameras carry
    // ids of their own; called before the first OpenCamera.
    void SetCameraZoomModels(const wchar_t* const* models, size_t count);
    // direction 0 zoom in, 1 zoom out: the tip, then the command word and the pressed flag.
    HRESULT CameraZoom(int direction, bool pressed);
    // ZoomIn and ZoomOut go to the digital zoom of the surface when the camera's zoom fails,
    // and stay there (the flag is cleared) until DetectCameraZoom decides again.
    // The zoom buttons drive the camera's own zoom.
    bool UsesCameraZoom() const noexcept { return m_cameraZoom; }

    // Forwarders to the surface (GUI thread; the stylus handlers on the stylus thread). Each
    // makes one call of the surface's namesake and returns its result, except where noted.
    HRESULT SetRotation(float degrees);
    HRESULT SetZoom(float factor);
    // CameraZoom (1 out, 0 in) when the camera zooms by itself, else the surface's zoom repeat.
    HRESULT ZoomOut(bool pressed);
    HRESULT ZoomIn(bool pressed);
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    HRESULT SetFlipHorizontal(bool flip);
    HRESULT SetFlipVertical(bool flip);
    HRESULT ShowWhiteBalancePanel(bool show);
    // Mode: 0 live, 1 playback, 2 drawing.
    HRESULT TakeSnapshot(const std::wstring& folder, int mode);
    // The engine's own CloseCamera first, then the surface's OpenPicture (its result).
    HRESULT OpenPicture(const std::wstring& path);
    HRESULT ImportPicture(const std::wstring& path);
    HRESULT SaveImageAs(const std::wstring& path);
    HRESULT SetFreeze(bool frozen);
    HRESULT OnStylusDown(float x, float y, const std::wstring& kind);
    HRESULT OnStylusMove(float x, float y, const std::wstring& kind);
    HRESULT OnStylusUp(float x, float y, const std::wstring& kind);
    HRESULT OnMouseEnter(float x, float y);
    HRESULT OnMouseLeave();
    HRESULT OnChar(WPARAM character, LPARAM keyData);
    HRESULT OnKeyDown(UINT key);
    HRESULT CreateFromSelection();
    HRESULT CutSelection();
    HRESULT GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type, std::wstring* path);
    HRESULT RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool, std::wstring path,
                             INT32 sourceWidth, INT32 sourceHeight);
    HRESULT SetTextFormat(TextFormatInfo format);
    HRESULT SetHorverBorderColor(D2D1_COLOR_F color);
    HRESULT SetBorderColor(D2D1_COLOR_F color);
    // These answer 0 whatever the surface answered.
    HRESULT OnLeftButtonDown(float x, float y);
    HRESULT OnLeftButtonUp(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    HRESULT OnContextMenu(float x, float y);
    HRESULT OnEditCommand(UINT command);
    HRESULT Undo();
    HRESULT Redo();
    HRESULT EraseAll();
    HRESULT SetTool(DrawTool tool);
    HRESULT NotifyWindowMoved();

    // The engine's surface (for the working area's frame pass and the tests).
    DrawDevice& Surface() noexcept { return m_drawDevice; }
    bool IsActive() const noexcept { return m_active; }

protected:
    CPreview(HWND videoWindow, HWND ownerWindow) noexcept;
    CPreview(const CPreview&) = delete;
    CPreview& operator=(const CPreview&) = delete;

    // The two reader callbacks, then the surface's device resources.
    HRESULT Initialize();
    // The steps of every create function over a constructed (or null) engine.
    template <class Engine>
    static HRESULT FinishCreate(Engine* engine, Engine** out);

    // A source reader over `source` delivering to `callback`, converters disabled.
    HRESULT OpenAudioSource(IMFMediaSource* source, IMFSourceReader** reader, IMFSourceReaderCallback* callback);

    // The tip's localised title, a line feed and `value`, with its image.
    TipInfo MakeTip(const EngineTip& tip, const std::wstring& value) const;
    // Posts code 6 with a copy of the tip, made for the owner window (any thread).
    void PostTip(const TipInfo& tip);
    // Sends code 6 with a copy of the tip to the owner window (GUI thread only).
    void SendTip(const TipInfo& tip);

    // The base CloseCamera, also run by the destructor.
    HRESULT CloseCameraBase();

    DrawDevice m_drawDevice;
    volatile LONG m_refCount = 1;
    CriticalSection m_critsec;
    CriticalSection m_critsecRecord;
    INT32 m_lastRecordSecond = 0;
    HWND m_hwndVideo = nullptr;
    HWND m_hwndOwner = nullptr;
    // Guards m_pAudioReader: it is replaced and used under this lock.
    CriticalSection m_critsecAudio;
    ComPtr<IMFSourceReader> m_pAudioReader;
    ComPtr<IMFSourceReaderCallback> m_pVideoCallback;
    ComPtr<IMFSourceReaderCallback> m_pAudioCallback;
    ComPtr<IMFSinkWriter> m_pWriter;
    DWORD m_videoStreamIndex = 0;
    DWORD m_audioStreamIndex = 0;
    BOOL m_firstAudioSample = TRUE;
    LONGLONG m_audioBaseTime = 0;
    std::wstring m_recordLabel;
    bool m_active = true;
    bool m_cameraZoom = false;
    const wchar_t* const* m_zoomModels = ExtensionZoomModels;
    size_t m_zoomModelCount = 9;
    LONG m_brightnessMin = 0, m_brightnessMax = 0, m_brightnessStep = 0, m_brightnessDefault = 0, m_brightnessCaps = 0,
         m_brightnessValue = 0, m_brightnessFlags = 0;
    LONG m_focusMin = 0, m_focusMax = 0, m_focusStep = 0, m_focusDefault = 0, m_focusCaps = 0, m_focusValue = 0,
         m_focusFlags = 0;

private:
    // CameraZoom; on its failure the zoom flag is cleared (logged) and the failure returned.
    HRESULT CameraZoomOrFallBack(int direction, bool pressed);

    // The context of the video callback: a non-null pointer to 1.
    INT32 m_videoContext = 1;
};

template <class Engine>
HRESULT CPreview::FinishCreate(Engine* engine, Engine** out)
{
    if (!engine) return E_OUTOFMEMORY;
    const HRESULT hr = engine->Initialize();
    if (SUCCEEDED(hr)) {
        *out = engine;
        engine->AddRef();
    } else {
        // The callbacks would keep a failed engine alive.
        engine->ReleaseReaderCallbacks();
    }
    engine->Release();
    return hr;
}

// The extension unit of those models: property set, node, controls and command words.
extern const GUID kZoomExtensionUnit;
constexpr ULONG kZoomExtensionNode = 2;
constexpr ULONG kZoomCommandControl = 19;
constexpr ULONG kZoomPressedControl = 20;
constexpr UINT32 kZoomInCommand = 0x010000A1;
constexpr UINT32 kZoomOutCommand = 0x010000A2;
