/*
 * Builds the data and registry state that the camera tests start from. RegisterPreviewServers
 * clears leftovers before it registers anything, and a test then adds cameras such as
 * FirstCameraInstance. DevicePathOf ties the two ends together: the path stored at registration is
 * the one FindDevice later looks up in the enumerator.
 */
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace cameratest
{

DeviceBroadcast MakeBroadcast(const GUID& category, const wchar_t* name)
{
    DeviceBroadcast broadcast = {};
    // The structure's size already counts one character of dbcc_name, which covers the terminator.
    broadcast.header.dbcc_size =
        static_cast<DWORD>(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + wcslen(name) * sizeof(wchar_t));
    broadcast.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    broadcast.header.dbcc_classguid = category;
    // Copies at most 128 characters; the zeroed storage behind them ends the name.
    wcsncpy(broadcast.header.dbcc_name, name, 1 + sizeof(broadcast.nameTail) / sizeof(wchar_t) - 1);
    return broadcast;
}

std::wstring DevicePathOf(int n)
{
    return L"\\\\?\\usb#vid_1d6b&pid_010" + std::to_wstring(n) +
           L"&mi_00#7&2f0c4b1&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
}

void RegisterPreviewServers()
{
    testcamera::RemoveLeftovers();
    ASSERT_EQ(S_OK, testcamera::RegisterServer(testcamera::kTestCameraDll, true));
    ASSERT_EQ(S_OK, testcamera::RegisterServer(kRendererDll, true));
    ASSERT_EQ(S_OK, testcamera::RegisterMjpgCodec(true));
}

testcamera::CameraInstance FirstCameraInstance()
{
    testcamera::CameraInstance camera;
    camera.key = testcamera::kFirstInstance;
    camera.friendlyName = L"Veltrix Test Camera";
    camera.devicePath = DevicePathOf(1);
    return camera;
}

int FindDevice(IDeviceEnumerator* enumerator, const std::wstring& path)
{
    std::wstring wanted = path;
    // The comparison below is exact, so it relies on GetDevicePath giving upper case.
    CharUpperBuffW(&wanted[0], static_cast<DWORD>(wanted.size()));
    for (int i = 0; i < enumerator->GetDeviceCount(TRUE); ++i) {
        IDeviceInfo* device = nullptr;
        if (FAILED(enumerator->GetDevice(i, TRUE, &device))) continue;
        const bool same = device->GetDevicePath() == wanted;
        device->Release();
        if (same) return i;
    }
    return -1;
}

} // namespace cameratest
