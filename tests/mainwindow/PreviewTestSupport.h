#pragma once
// The working area's tests over engines of their own: engines that record every call, and the
// services that make them and stand in for the camera and microphone lists.

#include <mainwindow/PreviewEngine.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/SharedObject.h>

#include "MessagePump.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace PreviewFakes
{
using testsupport::PumpUntil;

// Upper limit in milliseconds for the waits on log entries and on the lock probe, so that a stuck
// thread ends a wait instead of hanging the test run.
constexpr DWORD kWatchdog = 10000;

// Calls of every engine, in the order they arrived, from whichever thread.
class CallLog
{
public:
    void Add(const std::string& call)
    {
        // Engines may be called from several threads, so each access to the vector takes the lock.
        ScopedLock hold(m_lock);
        m_calls.push_back(call);
    }
    // Returns a copy made under the lock. Matching and Count walk that copy, so they never iterate
    // a vector that another thread is growing.
    std::vector<std::string> Calls()
    {
        ScopedLock hold(m_lock);
        return m_calls;
    }
    // The calls whose text contains one of the parts.
    std::vector<std::string> Matching(std::initializer_list<const char*> parts)
    {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            for (const char* part : parts)
                if (call.find(part) != std::string::npos) {
                    found.push_back(call);
                    // Stops at the first part that fits, so a call containing two of the parts is
                    // still listed once and the result keeps the order of arrival.
                    break;
                }
        return found;
    }
    // Compares the whole text, engine name included: "live.Play" is counted, while "Play" alone
    // matches nothing an engine records. Use Matching for partial text.
    size_t Count(const std::string& call)
    {
        const std::vector<std::string> calls = Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // Succeeds once the call has been logged at least the given number of times since the last
    // Clear; further calls do no harm. An entry from before the action under test also satisfies
    // it, so clear the log first when waiting for a repeat. The lock is taken afresh for each
    // check and is free in between, so engines on other threads can go on adding entries.
    bool WaitFor(const std::string& call, size_t times = 1)
    {
        return PumpUntil([&] { return Count(call) >= times; }, kWatchdog);
    }
    void Clear()
    {
        ScopedLock hold(m_lock);
        m_calls.clear();
    }

private:
    CriticalSection m_lock;
    std::vector<std::string> m_calls;
};

// Writes the four channels with %g, which drops trailing zeros and rounds to six significant
// digits: 1, 0.5, 0, 1 becomes "1 0.5 0 1", and a float 0.2 reads "0.2". A null pointer becomes
// "none", so a test can tell a missing colour from a transparent black, "0 0 0 0".
inline std::string Colour(const D2D1_COLOR_F* colour)
{
    if (!colour) return "none";
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %g %g", colour->r, colour->g, colour->b, colour->a);
    return text;
}

// Formats like Colour but with a comma: 10 and 20.5 give "10,20.5". SetRotation and SetZoom borrow
// it for a single number by passing 0 as the second, so a rotation by 90 is logged as
// "SetRotation(90,0)".
inline std::string Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g", x, y);
    return text;
}

// Converts each wide character to one char without any encoding step, so only ASCII text comes
// through unchanged. Paths and stylus kinds that a test compares should stay within ASCII.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// An engine that records every call as "<name>.<call>"; the live engine's recording answers,
// the playback engine's opening and the picture's opening are set by the test.
class FakeEngine : public IPreviewEngine
{
public:
    using InterfaceList = Interfaces<IPreviewEngine>;

    // The log is kept by reference and must outlive the engine, including references to the engine
    // held outside the service object.
    FakeEngine(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}

    HRESULT startRecordResult = S_OK;
    // What IsRecording answers. StartRecord and StopRecord leave it alone, so a test that needs a
    // running recording sets it itself.
    bool recordingRuns = false;
    // How long OpenCamera sleeps before it is logged; 0 means no delay.
    DWORD openMilliseconds = 0;
    HRESULT openFileResult = S_OK;
    HRESULT openPictureResult = S_OK;
    // What TakeSnapshot and SaveImageAs answer.
    HRESULT pictureWriteResult = S_OK;
    // Every text format handed over (GUI thread).
    std::vector<TextFormatInfo> formats;
    // When set, OpenPicture notes whether this lock was held by its caller.
    CriticalSection* cameraLock = nullptr;
    // Result of the latest OpenPicture made while cameraLock was set; each such call overwrites
    // it.
    bool pictureOpenedUnderLock = false;

    void STDMETHODCALLTYPE ResetTool(bool active, const D2D1_COLOR_F* page, bool drop) override
    {
        // Flags are logged as 1 or 0, here and in the other calls: active, no page colour and no
        // drop give "ResetTool(1,none,0)".
        Record("ResetTool(" + std::to_string(active) + "," + Colour(page) + "," + std::to_string(drop) + ")");
    }
    HRESULT STDMETHODCALLTYPE Render() override { return Record("Render"); }
    HRESULT STDMETHODCALLTYPE SetBorderColor(D2D1_COLOR_F colour) override
    {
        return Record("SetBorderColor(" + Colour(&colour) + ")");
    }
    // Succeeds without writing to the output pointers, so the caller keeps whatever it had put
    // there.
    HRESULT STDMETHODCALLTYPE GetCurrentOperation(std::vector<D2D1_POINT_2F>*, DrawTool*, std::wstring*) override
    {
        return Record("GetCurrentOperation");
    }
    HRESULT STDMETHODCALLTYPE RestoreOperation(std::vector<D2D1_POINT_2F>, DrawTool type, DrawTool tool, std::wstring,
                                               INT32 width, INT32 height) override
    {
        // Tools are logged by their numeric value. The points and the text are left out of the
        // entry.
        return Record("RestoreOperation(" + std::to_string(type) + "," + std::to_string(tool) + "," +
                      std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    // Answers a fixed size and leaves no log entry. Both pointers must be valid.
    void STDMETHODCALLTYPE GetWorkingSize(UINT32* width, UINT32* height) override
    {
        *width = 1920;
        *height = 1080;
    }
    void STDMETHODCALLTYPE ClearFreeze() override { Record("ClearFreeze"); }
    HRESULT STDMETHODCALLTYPE NotifyOwner(UINT code, LPARAM value) override
    {
        return Record("NotifyOwner(" + std::to_string(code) + "," + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE CloseCamera() override { return Record("CloseCamera"); }
    HRESULT STDMETHODCALLTYPE ReleaseReaderCallbacks() override { return Record("ReleaseReaderCallbacks"); }
    HRESULT STDMETHODCALLTYPE SetRotation(float degrees) override
    {
        return Record("SetRotation(" + Point(degrees, 0) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetZoom(float factor) override { return Record("SetZoom(" + Point(factor, 0) + ")"); }
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* colour) override
    {
        return Record("SetFillColor(" + Colour(colour) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* colour) override
    {
        return Record("SetLineColor(" + Colour(colour) + ")");
    }
    // The entry carries the name alone, so a test can see that a width was set but not which one.
    // Several other calls, such as SetFreeze and OnKeyDown, also leave their arguments out.
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override { return Record("SetStrokeWidth"); }
    HRESULT STDMETHODCALLTYPE SetFreeze(bool) override { return Record("SetFreeze"); }
    HRESULT STDMETHODCALLTYPE NotifyWindowMoved() override { return Record("NotifyWindowMoved"); }
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) override
    {
        // The log entry has no details of the format, so the value is kept here, in call order,
        // for the test to inspect.
        formats.push_back(format);
        return Record("SetTextFormat");
    }
    HRESULT STDMETHODCALLTYPE TakeSnapshot(const std::wstring&, int mode) override
    {
        // Logged before the configured answer is returned, so a call that is made to fail still
        // appears in the log. The other calls with a settable result do the same.
        Record("TakeSnapshot(" + std::to_string(mode) + ")");
        return pictureWriteResult;
    }
    HRESULT STDMETHODCALLTYPE OnLeftButtonDown(float x, float y) override
    {
        return Record("OnLeftButtonDown(" + Point(x, y) + ")");
    }
    HRESULT STDMETHODCALLTYPE OnLeftButtonUp(float x, float y) override
    {
        return Record("OnLeftButtonUp(" + Point(x, y) + ")");
    }
    // Pointer moves, enters and leaves are answered but not logged, so they add no entries between
    // the calls a test compares.
    HRESULT STDMETHODCALLTYPE OnMouseMove(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMouseEnter(float, float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnContextMenu(float, float) override { return Record("OnContextMenu"); }
    HRESULT STDMETHODCALLTYPE OnKeyDown(UINT) override { return Record("OnKeyDown"); }
    HRESULT STDMETHODCALLTYPE OnChar(WPARAM, LPARAM) override { return Record("OnChar"); }
    HRESULT STDMETHODCALLTYPE OnStylusDown(float x, float y, const std::wstring& kind) override
    {
        return Record("OnStylusDown(" + Point(x, y) + "," + Narrow(kind) + ")");
    }
    HRESULT STDMETHODCALLTYPE OnStylusMove(float x, float y, const std::wstring& kind) override
    {
        return Record("OnStylusMove(" + Point(x, y) + "," + Narrow(kind) + ")");
    }
    HRESULT STDMETHODCALLTYPE OnStylusUp(float x, float y, const std::wstring& kind) override
    {
        return Record("OnStylusUp(" + Point(x, y) + "," + Narrow(kind) + ")");
    }
    HRESULT STDMETHODCALLTYPE OpenCamera(int video, int audio) override
    {
        // The sleep comes first, so the log entry marks the end of a slow opening, and waiting for
        // it waits out the delay too.
        if (openMilliseconds) Sleep(openMilliseconds);
        return Record("OpenCamera(" + std::to_string(video) + "," + std::to_string(audio) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetPowerLineFrequency(int value) override
    {
        return Record("SetPowerLineFrequency(" + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetAudioDeviceIndex(int index) override
    {
        return Record("SetAudioDeviceIndex(" + std::to_string(index) + ")");
    }
    HRESULT STDMETHODCALLTYPE StartRecord(const std::wstring&, int quality) override
    {
        Record("StartRecord(" + std::to_string(quality) + ")");
        return startRecordResult;
    }
    HRESULT STDMETHODCALLTYPE StopRecord() override { return Record("StopRecord"); }
    bool STDMETHODCALLTYPE IsRecording() override { return recordingRuns; }
    HRESULT STDMETHODCALLTYPE Stop() override { return Record("Stop"); }

    HRESULT STDMETHODCALLTYPE OnEditCommand(UINT command) override
    {
        return Record("OnEditCommand(" + std::to_string(command) + ")");
    }
    HRESULT STDMETHODCALLTYPE Undo() override { return Record("Undo"); }
    HRESULT STDMETHODCALLTYPE Redo() override { return Record("Redo"); }
    HRESULT STDMETHODCALLTYPE SetFlipHorizontal(bool flip) override
    {
        return Record("SetFlipHorizontal(" + std::to_string(flip) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetFlipVertical(bool flip) override
    {
        return Record("SetFlipVertical(" + std::to_string(flip) + ")");
    }
    HRESULT STDMETHODCALLTYPE ShowWhiteBalancePanel(bool show) override
    {
        return Record("ShowWhiteBalancePanel(" + std::to_string(show) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetTool(DrawTool tool) override
    {
        return Record("SetTool(" + std::to_string(tool) + ")");
    }
    HRESULT STDMETHODCALLTYPE EraseAll() override { return Record("EraseAll"); }
    HRESULT STDMETHODCALLTYPE CutSelection() override { return Record("CutSelection"); }
    HRESULT STDMETHODCALLTYPE CreateFromSelection() override { return Record("CreateFromSelection"); }
    HRESULT STDMETHODCALLTYPE SetHorverBorderColor(D2D1_COLOR_F colour) override
    {
        return Record("SetHorverBorderColor(" + Colour(&colour) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetFrameSize(UINT32 width, UINT32 height) override
    {
        return Record("SetFrameSize(" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetAutoFocus(bool on) override
    {
        return Record("SetAutoFocus(" + std::to_string(on) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetBrightness(int position) override
    {
        return Record("SetBrightness(" + std::to_string(position) + ")");
    }
    HRESULT STDMETHODCALLTYPE ZoomIn(bool pressed) override
    {
        return Record("ZoomIn(" + std::to_string(pressed) + ")");
    }
    HRESULT STDMETHODCALLTYPE ZoomOut(bool pressed) override
    {
        return Record("ZoomOut(" + std::to_string(pressed) + ")");
    }
    HRESULT STDMETHODCALLTYPE ImportPicture(const std::wstring& path) override
    {
        return Record("ImportPicture(" + Narrow(path) + ")");
    }
    HRESULT STDMETHODCALLTYPE SaveImageAs(const std::wstring& path) override
    {
        Record("SaveImageAs(" + Narrow(path) + ")");
        return pictureWriteResult;
    }
    HRESULT STDMETHODCALLTYPE OpenPicture(const std::wstring& path) override
    {
        // Probed while the caller is still inside this call, since the caller may give up the lock
        // as soon as it returns.
        if (cameraLock) pictureOpenedUnderLock = HeldByAnotherThread(*cameraLock);
        Record("OpenPicture(" + Narrow(path) + ")");
        return openPictureResult;
    }
    HRESULT STDMETHODCALLTYPE SetBarsVisible(bool visible) override
    {
        return Record("SetBarsVisible(" + std::to_string(visible) + ")");
    }
    void STDMETHODCALLTYPE SetVideoActive(bool active) override
    {
        Record("SetVideoActive(" + std::to_string(active) + ")");
    }
    HRESULT STDMETHODCALLTYPE OpenFile(const std::wstring& path) override
    {
        Record("OpenFile(" + Narrow(path) + ")");
        return openFileResult;
    }
    HRESULT STDMETHODCALLTYPE Play() override { return Record("Play"); }
    HRESULT STDMETHODCALLTYPE Pause() override { return Record("Pause"); }
    HRESULT STDMETHODCALLTYPE Seek(int phase, int perMille) override
    {
        return Record("Seek(" + std::to_string(phase) + "," + std::to_string(perMille) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetVolume(int index) override
    {
        return Record("SetVolume(" + std::to_string(index) + ")");
    }

private:
    // Whether the lock is held by a thread other than a probe thread started now.
    static bool HeldByAnotherThread(CriticalSection& lock)
    {
        const HANDLE probe = CreateThread(nullptr, 0, &FakeEngine::TryLock, &lock, 0, nullptr);
        // Starts as "free", so if the probe thread can't be created the answer is "not held".
        DWORD free = 1;
        if (probe) {
            WaitForSingleObject(probe, kWatchdog);
            GetExitCodeThread(probe, &free);
            CloseHandle(probe);
        }
        return free == 0;
    }
    // The thread's exit code is the answer: 0 when the lock was taken, 1 when it was free.
    static DWORD WINAPI TryLock(void* lock)
    {
        auto* section = static_cast<CriticalSection*>(lock);
        if (!section->TryLock()) return 0;
        // The lock has to be released before the thread ends, as a critical section left owned by
        // a finished thread would block everyone else.
        section->Unlock();
        return 1;
    }

    // Returns S_OK so that an engine method can log and succeed in one return statement.
    HRESULT Record(const std::string& call)
    {
        m_log.Add(m_name + "." + call);
        return S_OK;
    }

    std::string m_name;
    CallLog& m_log;
};

// The engines and lists the working area gets. The live engine's creation may be held back
// until the test lets it go, as a long system assessment does.
class FakeServices : public PreviewServices
{
public:
    FakeServices()
    {
        // Manual-reset and initially unset: once the first live engine creation begins it stays
        // set, until a test resets it.
        liveStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Manual-reset and initially set, so the live engine is created at once by default. To
        // hold it back, a test resets this event before the creation starts, waits for
        // liveStarted, and sets it again to let the creation go on.
        liveGate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
    ~FakeServices()
    {
        CloseHandle(liveStarted);
        CloseHandle(liveGate);
    }

    HRESULT CreateDrawingEngine(HWND, IPreviewEngine** engine) override { return Make("drawing", drawing, engine); }
    HRESULT CreatePlaybackEngine(HWND, IPreviewEngine** engine) override { return Make("playback", playback, engine); }
    HRESULT CreateLiveEngine(HWND, IPreviewEngine** engine) override
    {
        // Signalled before the wait, so a test that sees it knows the creation has begun and, with
        // the gate closed, that no engine has been made yet.
        SetEvent(liveStarted);
        // Ends after 30 seconds even if the gate is never opened, and the engine is then made all
        // the same.
        WaitForSingleObject(liveGate, 30000);
        return Make("live", live, engine);
    }
    IDeviceEnumerator* DeviceEnumerator() override { return enumerator; }
    HRESULT AddAudioListener(IAudioChangeListener* listener) override
    {
        // Holds one listener as a plain pointer without taking a reference; a second registration
        // replaces the first.
        audioListener = listener;
        return S_OK;
    }
    HRESULT RemoveAudioListener(IAudioChangeListener*) override
    {
        // Clears the slot whichever listener is passed in.
        audioListener = nullptr;
        return S_OK;
    }
    int AudioDeviceCount() override { return static_cast<int>(microphones.size()); }
    std::wstring AudioDeviceId(int index) override
    {
        // The range is checked before the cast, because -1 would turn into a huge index. With two
        // microphones, 0 and 1 give their ids and anything else gives an empty string.
        return index >= 0 && index < AudioDeviceCount() ? microphones[static_cast<size_t>(index)] : std::wstring();
    }

    // Declared ahead of the engine pointers: members are destroyed in reverse order, so the log is
    // still there when these references are dropped.
    CallLog log;
    IDeviceEnumerator* enumerator = nullptr;
    ComPtr<FakeEngine> drawing, playback, live;
    std::vector<std::wstring> microphones;
    IAudioChangeListener* audioListener = nullptr;
    HANDLE liveStarted = nullptr;
    HANDLE liveGate = nullptr; // manual-reset, set unless a test holds the live engine back
    // Copied into an engine when it is made, so it must be set before the creation; changing it
    // later does not affect an existing engine.
    DWORD liveOpenMilliseconds = 0;

private:
    HRESULT Make(const char* name, ComPtr<FakeEngine>& slot, IPreviewEngine** engine)
    {
        FakeEngine* made = nullptr;
        HRESULT hr = SharedObject<FakeEngine>::Create(&made, std::string(name), log);
        // On failure neither the slot nor the caller's pointer is touched.
        if (FAILED(hr)) return hr;
        made->openMilliseconds = liveOpenMilliseconds;
        // The slot takes over the reference that came from Create, and the AddRef below adds a
        // second for the caller. The engine therefore stays readable for the test after the
        // working area releases its own. Making another engine of the same kind replaces the one
        // in the slot.
        slot.Attach(made);
        *engine = made;
        made->AddRef();
        return S_OK;
    }
};

} // namespace PreviewFakes
