#pragma once
// What the main window's command router asks of the working area. Every operation is called
// on the GUI thread.

#include <framework/InterfaceIds.h>

#include <d2d1.h>
#include <unknwn.h>

struct IWindowPreview : public IUnknown
{
    // The modal settings dialog; S_OK.
    virtual HRESULT STDMETHODCALLTYPE ShowSettingsDialog() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartRecord() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecord() = 0;
    // Live engine only.
    virtual HRESULT STDMETHODCALLTYPE SetRotation(float degrees) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetZoom(float factor) = 0;
    // All three engines; the drawing engine's result.
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F* color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    // Asks before a recording or a running interval timer is stopped: 1 when the user
    // declined, 0 to go on.
    virtual INT32 STDMETHODCALLTYPE ConfirmStopCapture(INT32 unused) = 0;
    // 0 live, 1 playback, 2 drawing; S_OK.
    virtual HRESULT STDMETHODCALLTYPE SwitchMode(INT32 mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFreeze(bool frozen) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyWindowMoved() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartCameraPreview() = 0;
};
