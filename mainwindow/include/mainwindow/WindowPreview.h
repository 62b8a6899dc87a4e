#pragma once
// The working area: the child window that fills the main window's middle. It owns the three
// engines (live camera, playback, drawing pages), each with its own drawing surface bound to
// this window, and decides which of them is active; it keeps the settings that choose the
// camera, its format, the microphone, the recording quality, the power-line frequency, the
// folders and the text font, and it hosts the settings and interval-timer dialogs.
//
// Threads and locks:
// - GUI thread: Initialize, every window message, command and IWindowPreview operation, the
//   dialogs, Finalize. It never opens the camera itself and takes the camera lock only in
//   Finalize, which must see the camera closed, while the settings dialog uses the camera
//   list (filling its lists, a change of selection, OK), and to open a picture, whose engine closes its camera first: every other opening
//   and closing is handed to the mode worker.
// - Start-up thread (started by OnCreate, holds a reference until it ends): makes the engines
//   (the live engine may wait minutes for the system assessment), makes the live engine active
//   and opens the camera, unless the user switched to another mode meanwhile.
// - Mode worker (started on first need, stopped and joined by Finalize): opens or closes the
//   camera for the latest mode request, reopens it after the settings dialog's OK, and hands
//   device-interface broadcasts to the camera list, whose listener call (OnDeviceChanged)
//   therefore runs on the worker.
// - Audio list thread: OnAudioDeviceChange only posts kAudioChangeMessage to the window.
// - Stylus thread: OnStylusDown, OnPackets and OnStylusUp call the active engine.
// - m_cameraLock (re-entrant) guards every open and close of the camera and every use of the
//   camera list (LoadPreviewSettings, device changes, the settings dialog's lists).
//   m_stateLock guards the engine pointers, the active engine, the mode, the chosen camera's
//   path, the worker's requests and the choices the worker uses (m_choices: camera,
//   microphone, flicker; the settings dialog reads and writes every choice under it). It is held only to read or write them, never across an
//   engine or platform call: the GUI thread takes it inside its message handlers, which the
//   graphics stack may run while it holds its own lock, so a holder must never wait for
//   anything. Lock order: camera lock, then state lock.

#include <mainwindow/IWindowPreview.h>
#include <mainwindow/PreviewDialogs.h>
#include <mainwindow/PreviewEngine.h>

#include <camera/DeviceEnumerator.h>
#include <drawing/DrawDevice.h>
#include <drawing/StylusPlugin.h>
#include <engines/AudioDevices.h>
#include <framework/ComPtr.h>
#include <framework/IWindowLayout.h>
#include <framework/Lock.h>
#include <framework/WindowMessageHandler.h>

#include <d2d1.h>
#include <dwrite.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// Posted to the working window by OnAudioDeviceChange: wParam the list index, lParam the change.
constexpr UINT kAudioChangeMessage = WM_APP + 1;
// The window's request to the main window's bars that a picture be unfrozen (value 1).
constexpr UINT16 kFreezeStateNotification = 17;
// Posted by the open-file command before a picture opens (value 0): the playback bar resets.
constexpr UINT16 kPlaybackResetNotification = 12;

class WindowPreview : public IWindowLayoutChild,
                      public IInitializable,
                      public IWindowPreview,
                      public Corvane::WindowApiHelpers::WindowMessageHandler,
                      public IDeviceChangeListener,
                      public IAudioChangeListener,
                      public ISyncEventHandlerRTS,
                      public PreviewDialogHost
{
public:
    using InterfaceList = Interfaces<IWindowLayoutChild, IInitializable, IWindowPreview,
                                     WindowMessageHandler::InterfaceList, IDeviceChangeListener, IAudioChangeListener>;
    // One IUnknown for all the bases (given by the shared object), so that a WindowPreview
    // pointer can be held and asked directly.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override = 0;
    ULONG STDMETHODCALLTYPE AddRef() override = 0;
    ULONG STDMETHODCALLTYPE Release() override = 0;

    // On the program's engines and device lists.
    static HRESULT Create(IWindowMessageHandler** handler);
    // On `services`, which must outlive the object.
    static HRESULT Create(PreviewServices& services, WindowPreview** preview);

    // IWindowLayoutChild
    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override;
    // Under the camera lock: the camera and microphone lists let go of this listener, the
    // live engine's camera closed (a recording stops) and its reader callbacks let go, the
    // player stopped, every camera closed; then the mode worker stopped and joined outside the
    // lock. A later wake-up or device change opens nothing.
    HRESULT STDMETHODCALLTYPE Finalize() override;

    // IInitializable: the stored settings, the folders (made and written back when missing)
    // and the text font; the Win32 status of the "TextFont" read.
    HRESULT STDMETHODCALLTYPE Initialize() override;

    // IWindowPreview
    HRESULT STDMETHODCALLTYPE ShowSettingsDialog() override;
    // E_FAIL, with RecordingUnsupported (32, 0) posted, when the record folder cannot be made;
    // else the live engine's result. The recording flag is set only while the live engine
    // reports a running recording.
    HRESULT STDMETHODCALLTYPE StartRecord() override;
    HRESULT STDMETHODCALLTYPE StopRecord() override;
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override;
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    // Asks about a running recording or interval timer; 1 when the user declined. Otherwise
    // the interval-timer dialog is destroyed, the flag and the timer cleared, and 0.
    INT32 STDMETHODCALLTYPE ConfirmStopCapture(INT32 unused) override;
    HRESULT STDMETHODCALLTYPE SwitchMode(INT32 mode) override;
    HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) override;
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override;
    // Opens the chosen camera under the camera lock; the engine's result (S_OK without a
    // live engine or a camera list). Called on the GUI thread it only asks the mode worker
    // to do so and answers S_OK.
    HRESULT STDMETHODCALLTYPE StartCameraPreview() override;

    // WindowMessageHandler
    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonDown(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseMove(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override;
    HRESULT STDMETHODCALLTYPE OnEraseBackground() override;
    HRESULT STDMETHODCALLTYPE OnRender() override;
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnCreate() override;
    HRESULT STDMETHODCALLTYPE OnClose() override;
    // The bars' commands (the low word of wParam; the high word and lParam carry values), the
    // context menu's 32771 to 32773 and the engine notifications (144, sent on to the main
    // window). The result of getting the window; for the open-file command that of the
    // opening. The import, export and open dialogs are modal, owned by the main window; the
    // font dialog by the working window.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

    // IDeviceChangeListener: called by the camera list on the mode worker, under the camera
    // lock. A removed current camera is closed; in live mode the camera is chosen again and
    // opened; the chosen index follows the chosen camera's path through the list's changes.
    HRESULT STDMETHODCALLTYPE OnDeviceChanged(int deviceIndex, int change, IDeviceInfo* device) override;
    HRESULT STDMETHODCALLTYPE OnDeviceEvent(int event, int param1, int param2) override;

    // IAudioChangeListener: on the audio list's thread; posts the change to the window.
    HRESULT STDMETHODCALLTYPE OnAudioDeviceChange(int deviceIndex, int change) override;

    // ISyncEventHandlerRTS, on the stylus thread: the packet's point (HIMETRIC) in DIPs goes
    // to the active engine by the cursor's name and the tablet's kind. Each answers the
    // result of asking for the tablet.
    HRESULT STDMETHODCALLTYPE OnStylusDown(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                           LONG* packet, LONG** inOutPacket) override;
    HRESULT STDMETHODCALLTYPE OnPackets(IRealTimeStylus* source, const StylusInfo* stylus, ULONG packetCount,
                                        ULONG bufferLength, LONG* packets, ULONG* inOutCount,
                                        LONG** inOutPackets) override;
    HRESULT STDMETHODCALLTYPE OnStylusUp(IRealTimeStylus* source, const StylusInfo* stylus, ULONG propertiesPerPacket,
                                         LONG* packet, LONG** inOutPacket) override;

    // PreviewDialogHost (GUI thread)
    CriticalSection& CameraLock() override { return m_cameraLock; }
    CriticalSection& StateLock() override { return m_stateLock; }
    IDeviceEnumerator* DeviceEnumerator() override;
    PreviewChoices& Choices() override { return m_choices; }
    const std::vector<LanguageEntry>& Languages() override { return m_languages; }
    const std::vector<std::wstring>& FlickerNames() override { return m_flickerNames; }
    const std::vector<std::wstring>& QualityNames() override { return m_qualityNames; }
    HWND WorkingWindow() override;
    // The top-level window of the working window, which owns every modal dialog; null before
    // the working window exists.
    HWND MainWindow();
    void SetSettingsDialog(HWND dialog) override;
    IntervalTimerState& Timer() override { return m_timer; }
    // Makes sure the record folder exists and has the active engine save its picture there.
    HRESULT TakeSnapshot() override;

    // Chooses the camera and its format from "PreviewDeviceName" and "PreviewResolution";
    // the status of the last read. Takes the camera lock.
    HRESULT LoadPreviewSettings();

    // Read by the tests (GUI thread).
    INT32 Mode();
    bool RecordingFlag() const noexcept { return m_recording.load() != 0; }
    const TextFormatInfo& TextFormat() const noexcept { return m_textFormat; }
    const std::wstring& FontFace() const noexcept { return m_fontFace; }
    float FontSize() const noexcept { return m_fontSize; }
    const std::wstring& ImportExportFolder() const noexcept { return m_importExportFolder; }
    DrawTool CurrentTool() const noexcept { return m_currentTool; }
    // The record behind the open-file command's tip.
    const TipInfo& OpenFileTip() const noexcept { return m_tip; }
    // The start-up thread's handle while it may run (null when its routine ran inline).
    HANDLE StartupThread() const noexcept { return m_startupThread; }

protected:
    explicit WindowPreview(PreviewServices& services);
    virtual ~WindowPreview();

private:
    // What the mode worker is asked to do at its next wake-up.
    struct DeviceBroadcast
    {
        WPARAM event;
        std::vector<BYTE> header; // the broadcast's bytes, its size field cut to them
    };

    static DWORD WINAPI StartupThreadProc(void* parameter);
    static DWORD WINAPI ModeWorkerProc(void* parameter);
    HRESULT RunStartup();
    void RunModeWorker();
    // Starts the worker when it does not run yet (GUI thread); never after Finalize.
    void EnsureModeWorker();
    // Asks the worker to open (true) or close the camera; the latest request wins.
    void RequestCamera(bool open);
    void WakeModeWorker();
    // Stops the worker and waits for it; never on the worker itself.
    void StopModeWorker();
    // The opening itself, under the camera lock, on the calling thread.
    HRESULT OpenChosenCamera();

    HRESULT CreateRenderTarget(HWND hwnd);
    HRESULT RegisterDeviceNotifications(HWND hwnd);
    // The start-up thread opens the camera only while the live engine serves the live mode
    // (no switch to another mode came first) and Finalize has not run.
    bool LiveStillWanted();
    // Stores a new engine; true when it is to become active (its mode is the current one and
    // no engine is active), in which case it already is the active engine.
    bool PublishEngine(ComPtr<IPreviewEngine>& slot, const ComPtr<IPreviewEngine>& engine, int mode);
    // After an activation from the start-up thread: an engine that a switch replaced meanwhile
    // is made inactive again and the window repainted.
    void SettleActivation(const ComPtr<IPreviewEngine>& engine);
    bool HasStylus();

    // WM_DEVICECHANGE: the broadcast is copied and handed to the worker.
    void OnDeviceChangeMessage(WPARAM event, LPARAM lParam);
    void HandleDeviceBroadcast(const DeviceBroadcast& broadcast);
    void HandleAudioChange(int deviceIndex, int change);
    void RefreshSettingsDialog();
    // The index of the camera whose path is `path` in the camera list, or -1 (camera lock held).
    int FindVideoDevice(const std::wstring& path);

    // Pen input: the cursor name and device kind of the event, and the packet's point.
    HRESULT StylusCursor(IRealTimeStylus* source, const StylusInfo* stylus, std::wstring* name, int* kind);
    D2D1_POINT_2F StylusPointToDips(const LONG* packet);
    enum class StylusPhase
    {
        Down,
        Move,
        Up
    };
    HRESULT OnStylusEvent(StylusPhase phase, IRealTimeStylus* source, const StylusInfo* stylus, const LONG* packet);

    // Hands an engine notification on to the main window. A tip arrives as a posted copy
    // (<drawing/PostedTip.h>) that the working area takes and frees once the main window has
    // read it; a tip that is not a copy in flight goes nowhere.
    void ForwardEngineNotification(HWND main, WPARAM wParam, LPARAM lParam);

    // The commands' dialogs (GUI thread). Each changes nothing when it is cancelled.
    void ImportPicture(HWND owner);
    void ExportPicture(HWND owner);
    // The opening's result, or `cancelled` when no file was chosen.
    HRESULT OpenFile(HWND owner, HRESULT cancelled);
    void OpenTimerDialog(LPARAM point);
    // The font dialog over the working window; the result of making the DirectWrite font, or
    // `cancelled`.
    HRESULT ChooseTextFont(HWND owner, HRESULT cancelled);
    HRESULT CreateFontFromLogFont(const LOGFONTW& font, IDWriteFont** out);
    HRESULT GetFontFamilyName(IDWriteFont* font, wchar_t* name, UINT32 capacity);
    // The folder of a chosen file becomes the import/export folder, stored.
    void KeepImportExportFolder(const std::wstring& path);
    // A picture or file the user asked for that could not be written or opened: a log line
    // and a message dialog naming the file (GUI thread, no lock held). While one such message
    // is shown (an interval-timer series goes on meanwhile) further failures are logged only.
    void ReportFileFailure(const wchar_t* messageKey, const std::wstring& file, HRESULT hr);

    ComPtr<IPreviewEngine> Active();
    ComPtr<IPreviewEngine> Live();
    ComPtr<IPreviewEngine> Playback();
    ComPtr<IPreviewEngine> Drawing();

    PreviewServices& m_services;

    // Under m_stateLock.
    ComPtr<IPreviewEngine> m_drawing;
    ComPtr<IPreviewEngine> m_playback;
    ComPtr<IPreviewEngine> m_live;
    ComPtr<IPreviewEngine> m_active;
    INT32 m_mode = 0;
    bool m_finalized = false;
    std::wstring m_videoDevicePath; // the chosen camera's path (upper case), empty when unknown
    std::wstring m_audioDeviceId;   // the chosen microphone's endpoint id, empty when unknown
    bool m_cameraRequest = false;   // a request waits for the worker
    bool m_runLive = false;         // what it asks: open (true) or close
    // Both registrations (video, audio), unregistered at WM_CLOSE.
    HDEVNOTIFY m_deviceNotifications[2] = {};
    std::vector<DeviceBroadcast> m_broadcasts;
    ComPtr<IDeviceEnumerator> m_deviceEnumerator;
    HWND m_settingsDialog = nullptr;

    ComPtr<CSyncEventHandlerRTS> m_stylus;
    ComPtr<IWindow> m_layoutWindow;
    ComPtr<ID2D1Factory> m_d2dFactory;
    ComPtr<IDWriteFactory> m_dwriteFactory;
    ComPtr<ID2D1HwndRenderTarget> m_renderTarget;
    std::vector<std::wstring> m_flickerNames;
    std::vector<std::wstring> m_qualityNames;
    PreviewChoices m_choices;
    std::wstring m_importExportFolder;
    CriticalSection m_cameraLock;
    CriticalSection m_stateLock;
    TextFormatInfo m_textFormat = {};
    float m_fontSize = 48.0f;
    std::wstring m_fontFace = L"Calibri";
    UINT32 m_drawingSizes[2][2] = {{1920, 1080}, {1920, 1440}};
    IntervalTimerState m_timer;
    DrawTool m_currentTool = DrawToolNone;
    // The working window, also read by the audio and stylus threads.
    std::atomic<HWND> m_hwnd{nullptr};
    HANDLE m_startupThread = nullptr;
    DWORD m_startupThreadId = 0;
    std::atomic<int> m_recording{0};
    TipInfo m_tip;
    bool m_reportingFailure = false;
    std::vector<LanguageEntry> m_languages;
    HANDLE m_modeWorker = nullptr;
    DWORD m_modeWorkerId = 0;
    HANDLE m_modeEvent = nullptr; // auto-reset
    std::atomic<bool> m_stopWorker{false};
};
