#pragma once
// The one capture device of the process and its frame callback object.

#include <camera/CaptureDevice.h>
#include "CaptureGraphBuilder.h"
#include <camera/DeviceEnumerator.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <renderer/IVideoRendererControl.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <memory>
#include <string>

// Receives the frames of the renderer filter or the Sample Grabber. It lives exactly as
// long as its owner: references are not counted.
class CSampleGrabberCB final : public ISampleGrabberCB
{
public:
    CSampleGrabberCB() noexcept;
    ~CSampleGrabberCB();
    CSampleGrabberCB(const CSampleGrabberCB&) = delete;
    CSampleGrabberCB& operator=(const CSampleGrabberCB&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override { return 0; }
    // On the streaming thread: the frame, stamped with the system clock's time.
    STDMETHODIMP BufferCB(double time, BYTE* buffer, long length) override;

    // Records the major type and subtype, and for video the size of the bitmap header
    // (0 x 0 when the format block holds none).
    HRESULT SetMediaType(const AM_MEDIA_TYPE& type);
    HRESULT SetOwnerCallback(IOrvelCamCallback* callback);

    struct Format
    {
        GUID majorType;
        GUID subtype;
        LONG width;
        LONG height;
    };
    const Format& GrabberFormat() const noexcept { return m_format; }

private:
    Format m_format;
    ComPtr<IOrvelCamCallback> m_owner;
    ComPtr<IReferenceClock> m_clock;
};

class CCpatureDevice
{
public:
    CCpatureDevice() noexcept;
    ~CCpatureDevice();
    CCpatureDevice(const CCpatureDevice&) = delete;
    CCpatureDevice& operator=(const CCpatureDevice&) = delete;

    HRESULT OpenDevices(IDeviceInfo* video, IDeviceInfo* audio, IOrvelCamCallback* callback);
    HRESULT SwitchDevice(IMoniker* video, IMoniker* audio);
    int CloseDevice();

    // The capture filter while one exists, with a reference.
    ComPtr<IBaseFilter> CaptureFilter();

private:
    BOOL InitCapFilters();
    BOOL BuildPreviewGraph();
    BOOL BuildRendererSink();
    BOOL BuildGrabberSink();
    BOOL StartPreview();
    BOOL StopPreview();
    void DismantleGraph();
    void StripDownstreamFilters(IBaseFilter* filter);
    void ReleaseCaptureObjects();
    void SetCaptureFilter(ComPtr<IBaseFilter> filter);
    void ApplyFormat();
    HRESULT ConnectedMediaType(AM_MEDIA_TYPE& type);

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
    CSampleGrabberCB m_VidGrabberCB;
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
