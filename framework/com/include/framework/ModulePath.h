#pragma once
// The full file name of a loaded module, however long.

#include <windows.h>

#include <new>
#include <string>

// The wide path of `module` (null: the process's executable). A name that fills the whole
// buffer has been cut short, so the buffer grows up to the platform's limit of 32767
// characters. The failure of the platform call, or ERROR_INSUFFICIENT_BUFFER; `path` is
// changed only on success.
inline HRESULT GetModulePath(HMODULE module, std::wstring& path) noexcept
{
    constexpr DWORD kLongestPath = 32768;
    try {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD length = GetModuleFileNameW(module, &buffer[0], size);
            if (length == 0) {
                const DWORD error = GetLastError();
                return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
            }
            if (length < size) {
                buffer.resize(length);
                path.swap(buffer);
                return S_OK;
            }
            if (size >= kLongestPath) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            buffer.assign(size * 2 > kLongestPath ? kLongestPath : size * 2, L'\0');
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
