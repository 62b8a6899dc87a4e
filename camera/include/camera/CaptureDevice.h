#pragma once
// The open camera: its preview graph, ending in the OvVideoRenderer filter (or, when that
// filter cannot be created, the platform's Sample Grabber and a Null Renderer), hands every
// frame on the streaming thread to the owner's IOrvelCamCallback.
//
// The flat functions return 32-bit integers: OpenCaptureDevices 0 or the failing
// (negative) HRESULT, the camera-control getters 0 or -1, CloseCaptureDevices 0.

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksproxy.h>
#include <mmreg.h>

// Frames and their format, from the camera to the live engine.
struct IOrvelCamCallback : public IUnknown
{
    // The connected format before the graph runs; a failure keeps the graph from running.
    virtual HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID subtype, const VIDEOINFOHEADER* format) = 0;
    // Part of the interface; never called.
    virtual HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX* format) = 0;
    // One frame; the buffer is valid only during the call. The result goes back to the
    // filter that delivered the frame.
    virtual HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, GUID majorType, GUID subtype,
                                               double time) = 0;
};

__CRT_UUID_DECL(IOrvelCamCallback, 0x7C0C701E, 0xE48F, 0x46F2, 0x8B, 0x1C, 0xC1, 0xF5, 0x0C, 0x28, 0x81, 0x66)

// Opens video device `videoIndex` of the device enumerator in its current format and
// starts its preview; COM is initialised on the calling thread.
int OpenCaptureDevices(int videoIndex, int audioIndex, IOrvelCamCallback* callback);
// Stops and releases the preview graph; no frame arrives after it returns.
int CloseCaptureDevices();
// For the program's exit path, while COM is still initialised: closes the device and
// releases the engine's callback and the clock, which would otherwise go with the static
// device after COM. A second call does nothing.
void ShutdownCaptureDevices();

// Interfaces of the open camera's capture filter, with a reference for the caller.
int GetCameraControl(IAMCameraControl** control);
int GetCameraVideoProcAmp(IAMVideoProcAmp** procAmp);
int GetCameraKsControl(IKsControl** control);
