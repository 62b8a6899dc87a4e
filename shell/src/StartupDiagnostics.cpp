#include <shell/Log.h>

#include <framework/ComPtr.h>
#include <framework/Utilities.h>

#include <dxgi.h>

void LogDisplayAdapters()
{
    ComPtr<IDXGIFactory> factory;
    if (FAILED(CreateDXGIFactory(__uuidof(IDXGIFactory), factory.Out()))) return;

    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter> adapter;
        const HRESULT hr = factory->EnumAdapters(index, adapter.Out());
        if (FAILED(hr)) break; // DXGI_ERROR_NOT_FOUND: no more adapters
        DXGI_ADAPTER_DESC description{};
        if (FAILED(adapter->GetDesc(&description))) continue;

        std::string name;
        WideToAnsi(description.Description, name);
        WriteLog("Device Desc:%s", name.c_str());
        WriteLog("Device Id:%d", static_cast<int>(description.DeviceId));
        WriteLog("System memory:%d M", static_cast<int>(description.DedicatedSystemMemory >> 20));
        WriteLog("Video memory:%d M", static_cast<int>(description.DedicatedVideoMemory >> 20));
        WriteLog("Share memory:%d M", static_cast<int>(description.SharedSystemMemory >> 20));
    }
}

const char* OsVersionName(DWORD major, DWORD minor)
{
    struct Row
    {
        DWORD major;
        DWORD minor;
        const char* name;
    };
    // The names are deliberate as they stand, lower-case ones and "windows 10" for 6.2
    // included: the readers of the log match these texts.
    static const Row kNames[] = {
        {5, 0, "Windows 2000"},  {5, 1, "Windows XP"}, {5, 2, "Windows 2003"},
        {6, 0, "windows vista"}, {6, 1, "windows 7"},  {6, 2, "windows 10"},
    };
    for (const Row& row : kNames)
        if (row.major == major && row.minor == minor) return row.name;
    return "";
}

void LogOsVersion()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) version = OSVERSIONINFOW{};
    // "MinorVersion" without its colon is deliberate: the line's readers expect it so.
    WriteLog("Os name:%s;\tMajorVersion:%d;\tMinorVersion%d",
             OsVersionName(version.dwMajorVersion, version.dwMinorVersion), static_cast<int>(version.dwMajorVersion),
             static_cast<int>(version.dwMinorVersion));
}
