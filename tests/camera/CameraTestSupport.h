#pragma once
// What the camera tests share: the test camera's registration and a device-interface
// broadcast like the one Windows sends with WM_DEVICECHANGE.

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

// The index in the enumerator of the video device whose path is `path` (any case), or -1.
int FindDevice(IDeviceEnumerator* enumerator, const std::wstring& path);

} // namespace cameratest
