// A switch to live mode with a camera whose opening takes 500 ms: the GUI thread's time in
// SwitchMode against the time until the mode worker has opened the camera, from one run.
// Run under Wine with
//   scripts/with-display.sh build/wineprefix build/wine-run build/bin/ModeSwitchBench.exe

#include <mainwindow/WindowPreview.h>

#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>
#include <framework/WindowFactory.h>
#include <shell/Localization.h>

#include <cstdio>

namespace
{
// Both the sleep in OpenCamera and the printed headline take the delay from here, so the report
// matches what was simulated. Keep it well under the 10000 ms that main allows for each wait, or
// the openings are reported as missed.
constexpr DWORD kOpeningMilliseconds = 500;

// Ticks divided by ticks per second, so only the difference of two readings means anything. A
// counter of 25,000,000 at a frequency of 10,000,000 gives 2.5.
double Seconds()
{
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// An engine that does nothing, except that the live engine's opening takes its time.
class QuietEngine : public IPreviewEngine
{
public:
    using InterfaceList = Interfaces<IPreviewEngine>;
    // The event is borrowed: the engine signals it but never closes it, so main has to keep it
    // open for as long as an engine can still run OpenCamera.
    explicit QuietEngine(HANDLE opened) : m_opened(opened) {}

    void STDMETHODCALLTYPE ResetTool(bool, const D2D1_COLOR_F*, bool) override {}
    HRESULT STDMETHODCALLTYPE Render() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F) override { return S_OK; }
    // Success is returned with the three outputs untouched, so a caller reads back whatever it put
    // there before the call.
    HRESULT STDMETHODCALLTYPE GetCurrentOperation(std::vector<D2D1_POINT_2F>*, DrawTool*, std::wstring*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RestoreOperation(std::vector<D2D1_POINT_2F>, DrawTool, DrawTool, std::wstring, INT32,
                                               INT32) override
    {
        return S_OK;
    }
    // There is no result to report a failure through, so both outputs must be written; otherwise
    // the caller would go on with indeterminate sizes.
    void STDMETHODCALLTYPE GetWorkingSize(UINT32* width, UINT32* height) override { *width = *height = 0; }
    void STDMETHODCALLTYPE ClearFreeze() override {}
    HRESULT STDMETHODCALLTYPE NotifyOwner(UINT, LPARAM) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CloseCamera() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReleaseReaderCallbacks() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetRotation(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetZoom(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TakeSnapshot(const std::wstring&, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMouseMove(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnContextMenu(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnChar(WPARAM, LPARAM) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStylusDown(float, float, const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStylusMove(float, float, const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStylusUp(float, float, const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OpenCamera(int, int) override
    {
        // The sleep blocks whichever thread calls OpenCamera. On the mode worker it leaves
        // SwitchMode's own time small; on the GUI thread the whole 500 ms would show up there,
        // which is the difference this bench exists to show.
        Sleep(kOpeningMilliseconds);
        // Signalled only after the sleep, so a wait that ends on this event has covered the full
        // opening. An event keeps no count: two openings before one wait look like a single one.
        SetEvent(m_opened);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPowerLineFrequency(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetAudioDeviceIndex(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StartRecord(const std::wstring&, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return S_OK; }
    bool STDMETHODCALLTYPE IsRecording() override { return false; }
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnEditCommand(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Undo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Redo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFlipHorizontal(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFlipVertical(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowWhiteBalancePanel(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTool(DrawTool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EraseAll() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CutSelection() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateFromSelection() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetHorverBorderColor(D2D1_COLOR_F) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFrameSize(UINT32, UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetAutoFocus(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBrightness(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ZoomIn(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ZoomOut(bool) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ImportPicture(const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveImageAs(const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OpenPicture(const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetBarsVisible(bool) override { return S_OK; }
    void STDMETHODCALLTYPE SetVideoActive(bool) override {}
    HRESULT STDMETHODCALLTYPE OpenFile(const std::wstring&) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Play() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Pause() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Seek(int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVolume(int) override { return S_OK; }

private:
    HANDLE m_opened;
};

// A camera list: the opening needs one to exist.
class OneCamera : public IDeviceEnumerator
{
public:
    using InterfaceList = Interfaces<IDeviceEnumerator>;
    // The list is empty, and GetDevice agrees with that by refusing every index. The enumerator
    // object itself is there, but no device can be had from it.
    int STDMETHODCALLTYPE GetDeviceCount(BOOL) override { return 0; }
    // The output is nulled before the error is returned, as COM expects, so a caller that releases
    // its pointer after a failure does not touch a stale one.
    HRESULT STDMETHODCALLTYPE GetDevice(int, BOOL, IDeviceInfo** out) override
    {
        *out = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM, DEV_BROADCAST_HDR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener*) override { return S_OK; }
};

// All three engine kinds are the same QuietEngine on the same event, so an opening is seen
// whichever factory method supplied the engine. In main the services are declared before the
// preview and therefore destroyed after it.
class BenchServices : public PreviewServices
{
public:
    explicit BenchServices(HANDLE opened) : m_opened(opened) {}
    HRESULT CreateDrawingEngine(HWND, IPreviewEngine** engine) override { return Make(engine); }
    HRESULT CreatePlaybackEngine(HWND, IPreviewEngine** engine) override { return Make(engine); }
    HRESULT CreateLiveEngine(HWND, IPreviewEngine** engine) override { return Make(engine); }
    // Lends the address of a member, so the pointer is good only while this object lives.
    IDeviceEnumerator* DeviceEnumerator() override { return &m_cameras; }
    HRESULT AddAudioListener(IAudioChangeListener*) override { return S_OK; }
    HRESULT RemoveAudioListener(IAudioChangeListener*) override { return S_OK; }
    int AudioDeviceCount() override { return 0; }
    std::wstring AudioDeviceId(int) override { return std::wstring(); }

private:
    // Each call makes a new engine and hands it the shared event; a failed creation goes back to
    // the caller as its HRESULT.
    HRESULT Make(IPreviewEngine** engine) { return SharedObject<QuietEngine>::Create(engine, m_opened); }
    HANDLE m_opened;
    ProcessObject<OneCamera> m_cameras;
};

// Waits for the handle while still dispatching this thread's messages, so that another thread
// sending to one of its windows is not blocked by the wait. True means the handle was signalled,
// false that the time ran out. A wake-up for a message, or the end of a 10 ms slice, just starts
// another turn of the loop.
bool WaitPumping(HANDLE handle, DWORD milliseconds)
{
    // The sum may wrap, and the signed difference below allows for it. With a tick count of
    // 4294967000 and 10000 ms to wait, end becomes 9704; at tick 4704 after the wrap 5000 ms
    // remain, and at 9705 the difference is -1 and the wait gives up. This holds for timeouts
    // below 2^31 ms.
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        // The queue is emptied before each wait because MsgWaitForMultipleObjects wakes only for
        // input that arrived since the queue was last checked; a message left behind could sit
        // until the slice ends.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        // The deadline is tested before the handle, so a timeout of 0 returns false without
        // looking at it.
        if (static_cast<int>(end - GetTickCount()) <= 0) return false;
        // Taking an auto-reset event's signal: the wait's answer is the only report of it.
        if (MsgWaitForMultipleObjects(1, &handle, FALSE, 10, QS_ALLINPUT) == WAIT_OBJECT_0) return true;
    }
}
} // namespace

int main()
{
    // Makes this thread a single-threaded apartment, which has to keep pumping messages; the waits
    // below do so.
    OleInitialize(nullptr);
    // Auto-reset and initially unsignalled. Each successful wait consumes the signal, so the
    // start-up opening cannot satisfy the later wait for the measured one.
    HANDLE opened = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    BenchServices services(opened);
    ComPtr<Corvane::WindowApiHelpers::IWindowFactory> factory;
    Corvane::WindowApiHelpers::GetWindowFactory(factory.Out());
    ComPtr<IWindow> parent, window;
    ComPtr<WindowPreview> preview;
    // The order matters: the second window is given both the preview and the parent, so the
    // short-circuit chain creates them first and stops at the first failure.
    if (!factory || FAILED(factory->CreateStandardWindow(0, 0, 640, 360, nullptr, nullptr, parent.Out())) ||
        !SUCCEEDED(WindowPreview::Create(services, preview.Out())) ||
        FAILED(factory->CreateStandardWindow(0, 0, 640, 360, preview.Get(), parent.Get(), window.Out()))) {
        std::printf("setup failed\n");
        return 1;
    }
    // The start-up thread opens the camera once; the switches below start from drawing mode.
    const bool started = WaitPumping(preview->StartupThread(), 10000) && WaitPumping(opened, 10000);
    // Untimed. It leaves live mode, so that the SwitchMode(0) below is a real change of mode.
    preview->SwitchMode(2);
    // Only a warning: the run goes on and still prints its figures.
    if (!started) std::printf("the start-up thread did not open the camera\n");

    // Both figures count from this one reading, so the opening time includes the time spent inside
    // SwitchMode.
    const double start = Seconds();
    preview->SwitchMode(0);
    // Read before any pumping, so it holds the call alone and none of the messages dispatched
    // afterwards.
    const double gui = Seconds() - start;
    const bool done = WaitPumping(opened, 10000);
    // After a timeout this is roughly 10000 ms rather than an opening time, which is why the line
    // printed from it is marked as not opened.
    const double opening = Seconds() - start;

    std::printf("Mode switch to live, camera opening of %lu ms on the mode worker\n",
                static_cast<unsigned long>(kOpeningMilliseconds));
    std::printf("  GUI thread in SwitchMode: %.3f ms\n", gui * 1000.0);
    std::printf("  until the camera is open: %.1f ms%s\n", opening * 1000.0, done ? "" : " (not opened)");
    // Near 0 when the opening runs on the worker, near 1 if SwitchMode waited for it. For example,
    // 0.25 ms against 500 ms prints 0.00050.
    std::printf("  GUI time / opening time:  %.5f\n", gui / opening);

    // The preview is finalized while its windows still exist. Only the parent is then destroyed by
    // hand, since DestroyWindow takes child and owned windows with it.
    preview->Finalize();
    HWND hwnd = nullptr;
    parent->GetHwnd(&hwnd);
    DestroyWindow(hwnd);
    window.Reset();
    preview.Reset();
    // Closed after the references to the window and the preview are dropped, because the engines
    // hold the bare handle and signal it without checking.
    CloseHandle(opened);
    return 0;
}
