#pragma once
// Helpers of the renderer tests: a recording frame callback, the renderer library loaded
// as the program's COM would load it, and COM for the test thread.

#include <renderer/IVideoRendererControl.h>

#include <framework/ComPtr.h>

#include "ComFake.h"
#include "ComScope.h"
#include "MessagePump.h"

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace renderertest
{

using testsupport::ComScope;

struct RecordedFrame
{
    double sampleTime = -1.0;
    LONG length = 0;
    std::vector<std::uint8_t> bytes;
    LONGLONG arrivalTicks = 0; // QueryPerformanceCounter at the call
};

// ISampleGrabberCB that keeps a copy of every buffer it is handed.
class FrameRecording : public ISampleGrabberCB
{
public:
    using InterfaceList = Interfaces<ISampleGrabberCB>;

    STDMETHODIMP SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
    STDMETHODIMP BufferCB(double sampleTime, BYTE* buffer, LONG length) override
    {
        RecordedFrame frame;
        frame.sampleTime = sampleTime;
        frame.length = length;
        m_lastBuffer = buffer;
        if (buffer && length > 0) frame.bytes.assign(buffer, buffer + length);
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        frame.arrivalTicks = now.QuadPart;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.push_back(std::move(frame));
        }
        return m_result;
    }

    void SetResult(HRESULT result) { m_result = result; }
    const BYTE* LastBuffer() const { return m_lastBuffer; }
    std::vector<RecordedFrame> Frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }

private:
    HRESULT m_result = S_OK;
    const BYTE* m_lastBuffer = nullptr;
    mutable std::mutex m_mutex;
    std::vector<RecordedFrame> m_frames;
};
// On the test's stack: its references are counted (OutstandingReferences) and free nothing.
using FrameRecorder = testsupport::StackFake<FrameRecording>;

// True when `frame` holds frame `index` of a width x rows picture in the test source's
// pattern, in memory order.
inline bool HoldsPattern(const RecordedFrame& frame, int index, LONG width, LONG rows,
                         std::uint32_t (*pixel)(int, int, int))
{
    if (frame.bytes.size() != static_cast<size_t>(width) * rows * 4) return false;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(frame.bytes.data());
    for (LONG y = 0; y < rows; ++y) {
        for (LONG x = 0; x < width; ++x) {
            if (pixels[y * width + x] != pixel(index, x, y)) return false;
        }
    }
    return true;
}

// A child window under a hidden top-level window, standing for the program's preview
// window: showing it sets WS_VISIBLE without mapping anything on the display (mapping and
// unmapping a top-level window costs seconds on a display without a window manager).
class PreviewWindow
{
public:
    PreviewWindow()
        : m_parent(
              CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr)),
          m_window(m_parent ? CreateWindowExW(0, L"STATIC", L"preview", WS_CHILD, 0, 0, 100, 100, m_parent, nullptr,
                                              nullptr, nullptr)
                            : nullptr)
    {}
    ~PreviewWindow()
    {
        if (m_parent) DestroyWindow(m_parent);
    }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    bool IsCreated() const { return m_window != nullptr; }
    HWND Handle() const { return m_window; }
    bool IsShown() const { return (GetWindowLongW(m_window, GWL_STYLE) & WS_VISIBLE) != 0; }
    // Showing may be posted to the window's thread (this one): pump until it happened.
    bool WaitUntilShown() const
    {
        return testsupport::PumpUntil([this] { return IsShown(); }, 1000);
    }

private:
    HWND m_parent;
    HWND m_window;
};

// OvVideoRenderer.dll from the test's folder, loaded once for the process and never
// unloaded (objects of it may outlive any one test).
class RendererLibrary
{
public:
    static RendererLibrary& Instance()
    {
        static RendererLibrary library;
        return library;
    }

    bool IsLoaded() const { return m_module && m_getClassObject && m_canUnloadNow && m_register && m_unregister; }
    HMODULE Module() const { return m_module; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const { return m_getClassObject(clsid, iid, out); }
    HRESULT CanUnloadNow() const { return m_canUnloadNow(); }
    HRESULT Register() const { return m_register(); }
    HRESULT Unregister() const { return m_unregister(); }

    HRESULT CreateFilter(IBaseFilter** filter) const
    {
        ComPtr<IClassFactory> factory;
        HRESULT hr = GetClassObject(CLSID_OvVideoRenderer, IID_IClassFactory, factory.Out());
        if (FAILED(hr)) return hr;
        return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    }

private:
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using ServerFn = HRESULT(STDAPICALLTYPE*)();

    RendererLibrary() : m_module(LoadLibraryW(L"OvVideoRenderer.dll"))
    {
        if (!m_module) return;
        m_getClassObject = reinterpret_cast<GetClassObjectFn>(Export("DllGetClassObject"));
        m_canUnloadNow = reinterpret_cast<ServerFn>(Export("DllCanUnloadNow"));
        m_register = reinterpret_cast<ServerFn>(Export("DllRegisterServer"));
        m_unregister = reinterpret_cast<ServerFn>(Export("DllUnregisterServer"));
    }

    void* Export(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(m_module, name)); }

    HMODULE m_module;
    GetClassObjectFn m_getClassObject = nullptr;
    ServerFn m_canUnloadNow = nullptr;
    ServerFn m_register = nullptr;
    ServerFn m_unregister = nullptr;
};

} // namespace renderertest
