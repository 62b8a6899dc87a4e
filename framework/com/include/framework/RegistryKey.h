#pragma once
// An open registry key, closed when its owner goes.

#include <windows.h>

#include <framework/HResult.h>

class RegistryKey
{
public:
    RegistryKey() noexcept = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    RegistryKey& operator=(RegistryKey&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_key = other.m_key;
            other.m_key = nullptr;
        }
        return *this;
    }

    // Opens or creates `path` below `parent` with `access`.
    HRESULT Create(HKEY parent, const wchar_t* path, REGSAM access = KEY_WRITE) noexcept
    {
        Close();
        return HResultFromWin32(
            RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_key, nullptr));
    }
    // Opens an existing key; fails with the registry's status when it is missing.
    HRESULT Open(HKEY parent, const wchar_t* path, REGSAM access = KEY_READ) noexcept
    {
        Close();
        return HResultFromWin32(RegOpenKeyExW(parent, path, 0, access, &m_key));
    }
    void Close() noexcept
    {
        if (m_key) RegCloseKey(m_key);
        m_key = nullptr;
    }

    HKEY Get() const noexcept { return m_key; }
    explicit operator bool() const noexcept { return m_key != nullptr; }

private:
    HKEY m_key = nullptr;
};
