/*
 * Tells Wine from Windows by an export only Wine's ntdll has, asked once.
 */
#include <shell/PlatformDetection.h>

#include <windows.h>

bool RunsUnderWine() noexcept
{
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}
