#pragma once
// The video capture devices of the computer, their MJPG formats and frame rates, and the
// changes of that list when a camera is plugged in or out.
//
// GetDeviceEnumerator hands out the one process-wide enumerator. Devices and formats are
// reference-counted objects; strings returned by reference stay valid while the object
// that returned them lives.

#include <windows.h>
#include <dbt.h>
#include <dshow.h>

#include <string>

struct IDeviceInfo;

// One format of a camera: an MJPG media type with the camera's frame intervals.
struct IFormatInfo : public IUnknown
{
    // For example "MJPG,1920 x 1080".
    virtual const std::wstring& STDMETHODCALLTYPE GetDescription() = 0;
    // A new copy of the media type; the caller deletes it (DeleteMediaType).
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) = 0;
    // Frames per second of interval `index` (0 for an interval of 0).
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(int index, int* fps) = 0;
    virtual int STDMETHODCALLTYPE GetSelectedRateIndex() = 0;
    // Chooses interval `index` and writes it into the media type's AvgTimePerFrame.
    virtual HRESULT STDMETHODCALLTYPE SelectRate(int index) = 0;
};

// One camera. Every operation except GetMoniker and the user value reads the device's
// properties and formats once, on first need.
struct IDeviceInfo : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(IMoniker** out) = 0;
    virtual const std::wstring& STDMETHODCALLTYPE GetFriendlyName() = 0;
    // Upper case.
    virtual const std::wstring& STDMETHODCALLTYPE GetDevicePath() = 0;
    virtual int STDMETHODCALLTYPE GetWaveInId() = 0;
    virtual int STDMETHODCALLTYPE GetFormatCount() = 0;
    virtual int STDMETHODCALLTYPE GetCurrentFormatIndex() = 0;
    // A new copy of the current format's media type (the caller deletes it), or null.
    virtual AM_MEDIA_TYPE* STDMETHODCALLTYPE GetCurrentMediaType() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentFormatIndex(int index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, IFormatInfo** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUserValue(int value) = 0;
    virtual int STDMETHODCALLTYPE GetUserValue() = 0;
};

// Changes of the device list, told to the listeners of the enumerator.
constexpr int kDeviceNothingFound = 0;
constexpr int kDeviceAdded = 1;
constexpr int kDeviceRemoved = 2;

struct IDeviceChangeListener : public IUnknown
{
    // `change` is kDeviceAdded, kDeviceRemoved or kDeviceNothingFound (index 0, no device);
    // the device stays valid during the call.
    virtual HRESULT STDMETHODCALLTYPE OnDeviceChanged(int index, int change, IDeviceInfo* device) = 0;
    // Part of the interface; never called.
    virtual HRESULT STDMETHODCALLTYPE OnDeviceEvent(int event, int param1, int param2) = 0;
};

struct IDeviceEnumerator : public IUnknown
{
    // Video devices for TRUE, audio devices (always none) for FALSE.
    virtual int STDMETHODCALLTYPE GetDeviceCount(BOOL video) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(int index, BOOL video, IDeviceInfo** out) = 0;
    // A WM_DEVICECHANGE broadcast: device-interface arrivals and removals of video
    // capture devices enumerate again and tell the listeners.
    virtual HRESULT STDMETHODCALLTYPE OnDeviceChange(WPARAM event, DEV_BROADCAST_HDR* header) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddListener(IDeviceChangeListener* listener) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveListener(IDeviceChangeListener* listener) = 0;
};

__CRT_UUID_DECL(IFormatInfo, 0xBFF66DD2, 0x69D2, 0x44DE, 0x90, 0x1C, 0x0D, 0x1D, 0xE2, 0xC7, 0xFB, 0x41)
__CRT_UUID_DECL(IDeviceInfo, 0x285C36D7, 0xF9D8, 0x4171, 0xA7, 0xC8, 0x8C, 0x35, 0xB5, 0x59, 0xE0, 0xE2)
__CRT_UUID_DECL(IDeviceChangeListener, 0x294D39CA, 0xC347, 0x432F, 0x95, 0x72, 0xBF, 0x92, 0xF2, 0xCE, 0x87, 0xCC)
__CRT_UUID_DECL(IDeviceEnumerator, 0xAF712D2B, 0x64C3, 0x4202, 0x8F, 0x54, 0x8A, 0xA1, 0xD3, 0xD7, 0xAE, 0x25)

// The one process-wide enumerator, made on the first call; no reference is added.
IDeviceEnumerator* GetDeviceEnumerator();
// For the program's exit path, while COM is still initialised: releases the devices (and
// their monikers) and the listeners still added, which would otherwise go with the static
// enumerator after COM. A second call does nothing; a later use enumerates again.
void ShutdownDeviceEnumerator();
