#pragma once
// The HRESULT conventions of the program.

#include <windows.h>

// A Win32 error code as an HRESULT of the Win32 facility: a positive code c becomes
// 0x80070000 | (c & 0xFFFF); zero and negative values pass unchanged.
constexpr HRESULT HResultFromWin32(long code) noexcept
{
    return code <= 0 ? static_cast<HRESULT>(code)
                     : static_cast<HRESULT>((static_cast<unsigned long>(code) & 0x0000FFFFu) | 0x80070000u);
}

// The calling thread's last Win32 error as an HRESULT (S_OK when no error was set).
inline HRESULT HResultFromLastError() noexcept
{
    return HResultFromWin32(static_cast<long>(GetLastError()));
}

// For a call that is known to have failed: its last error as an HRESULT, or `fallback`
// when the call set no error, so that a failure is never reported as success.
inline HRESULT FailureFromLastError(HRESULT fallback = E_FAIL) noexcept
{
    const HRESULT hr = HResultFromLastError();
    return FAILED(hr) ? hr : fallback;
}
