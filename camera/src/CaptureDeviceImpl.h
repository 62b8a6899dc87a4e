#pragma once
// The one capture device of the process.

#include <camera/CaptureDevice.h>
#include "CaptureGraphBuilder.h"
#include "SampleGrabberCB.h"
#include <camera/DeviceEnumerator.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/ProcessObject.h>
#include <renderer/IVideoRendererControl.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <memory>
#include <string>

// Makes the filter graph of a preview, with a reference for the caller.
using FilterGraphFactory = HRESULT (*)(IGraphBuilder** graph);

// The platform's filter graph (CLSID_FilterGraph).
HRESULT CreatePlatformFilterGraph(IGraphBuilder** graph);

// Every operation takes the device's lock; frames arrive on the graph's streaming threads
// through the frame callback.
class CCpatureDevice
{
public:
    // `createGraph` makes each new graph; null for the platform's.
    explicit CCpatureDevice(FilterGraphFactory createGraph = nullptr) noexcept;
    // Only checks that Shutdown let go of everything: what is still held is left unreleased.
    ~CCpatureDevice();
    CCpatureDevice(const CCpatureDevice&) = delete;
    CCpatureDevice& operator=(const CCpatureDevice&) = delete;

    HRESULT OpenDevices(IDeviceInfo* video, IDeviceInfo* audio, IOrvelCamCallback* callback);
    HRESULT SwitchDevice(IMoniker* video, IMoniker* audio);
    int CloseDevice();
    // Closes the device and releases the engine's callback, the frame callback's clock and
    // the requested format, while COM is initialised. A second call does nothing; opening
    // again afterwards starts afresh.
    void Shutdown();

    // The capture filter while one exists, with a reference.
    ComPtr<IBaseFilter> CaptureFilter();

private:
    BOOL InitCapFilters();
    BOOL FailInit(const char* text, HRESULT hr = S_OK);
    BOOL BuildPreviewGraph();
    BOOL BuildRendererSink();
    BOOL BuildGrabberSink();
    BOOL StartPreview();
    BOOL StopPreview();
    void TearDownGraph();
    void DetachFrameCallback();
    void DismantleGraph();
    void ReleaseCaptureObjects();
    void SetCaptureFilter(ComPtr<IBaseFilter> filter);
    void ApplyFormat();
    HRESULT ConnectedMediaType(AM_MEDIA_TYPE& type);
    bool HoldsObjects() const noexcept;

    const FilterGraphFactory m_createGraph;
    BOOL m_wantPreview = FALSE;
    ComPtr<IMoniker> m_videoMoniker;
    BOOL m_previewing = FALSE;
    BOOL m_previewGraphBuilt = FALSE;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IBaseFilter> m_captureFilter;
    ComPtr<IAMStreamConfig> m_streamConfig;
    ComPtr<IAMStreamControl> m_streamControl;
    std::unique_ptr<ISampleCaptureGraphBuilder> m_builder;
    std::wstring m_friendlyName;
    ComPtr<IBaseFilter> m_rendererFilter;
    ComPtr<IVideoRendererControl> m_rendererControl;
    ComPtr<IBaseFilter> m_grabberFilter;
    ComPtr<ISampleGrabber> m_grabber;
    ProcessObject<CSampleGrabberCB> m_VidGrabberCB;
    AM_MEDIA_TYPE* m_requestedType = nullptr;
    ComPtr<IOrvelCamCallback> m_owner;
    CriticalSection m_lock;
    // Guards only the capture filter pointer for the camera-control getters, which must not
    // wait for a graph being built.
    CriticalSection m_filterPointerLock;
};

// The capture device of the process, made on first use.
CCpatureDevice& GetCaptureDevice();

// " *** <method> <text>[ <hr as signed decimal>] \n", the line written to the debugger for
// a failure; the HRESULT goes after texts that end in "Error=", "Error = " or "Error:".
// Returns the number of characters written (the line is cut to the buffer).
int FormatCaptureFailure(char* buffer, size_t size, const char* method, const char* text, HRESULT hr);
