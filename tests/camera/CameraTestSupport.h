#pragma once
// What the camera tests share: the test camera's registration and a device-interface
// broadcast like the one Windows sends with WM_DEVICECHANGE. Called on the test thread.

#include "TestCamera.h"
#include "TestCameraRegistry.h"

#include <camera/DeviceEnumerator.h>

#include <windows.h>
#include <dbt.h>

#include <string>

namespace cameratest
{

// A device-interface broadcast of `category` (KSCATEGORY_VIDEO for cameras).
struct DeviceBroadcast
{
    DEV_BROADCAST_DEVICEINTERFACE_W header;
    wchar_t nameTail[128];
};
DeviceBroadcast MakeBroadcast(const GUID& category, const wchar_t* name);

// The device path the tests register for instance `n` (lower case, as Windows gives it).
std::wstring DevicePathOf(int n);

// The renderer filter's server, which the preview graph uses when it is registered.
constexpr const wchar_t* kRendererDll = L"OvVideoRenderer.dll";

// Removes what a run cut short left (testcamera::RemoveLeftovers), then registers the servers
// a live preview needs: the test camera, the renderer and the test MJPG codec. Fails the test at the first that does not register; call it under
// ASSERT_NO_FATAL_FAILURE.
void RegisterPreviewServers();

// The first test camera as the tests register it: kFirstInstance, "Veltrix Test Camera",
// at DevicePathOf(1).
testcamera::CameraInstance FirstCameraInstance();

// The index in the enumerator of the video device whose path is `path` (any case), or -1.
int FindDevice(IDeviceEnumerator* enumerator, const std::wstring& path);

} // namespace cameratest
