#pragma once
// The settings store: named DWORD and string values under HKEY_CURRENT_USER in
// "Software\" + the product name (the localised "CFBundleName"). The key is opened, and
// made when missing, for every read or write and closed again at once. Every function
// returns the Win32 status of the platform calls (0 for success, such as 2 for a value that
// does not exist).

#include <d2d1.h>
#include <windows.h>

#include <string>

class RegistryKey;

// At most 511 characters and the terminator read back; a longer value gives ERROR_MORE_DATA.
constexpr size_t kRegistryStringLimit = 511;

// The store under one key below HKEY_CURRENT_USER.
class SettingsStore
{
public:
    explicit SettingsStore(std::wstring subkey) : m_subkey(std::move(subkey)) {}

    // Only a REG_DWORD of 4 bytes is read: any other type gives ERROR_UNSUPPORTED_TYPE,
    // another size ERROR_INVALID_DATA or ERROR_MORE_DATA. On failure *value stays as it was.
    LONG GetDword(const wchar_t* name, DWORD* value) const;
    LONG SetDword(const wchar_t* name, DWORD value) const;
    // A REG_SZ value is read as stored, a REG_EXPAND_SZ one with its environment variables
    // expanded (the expanded text within the same limit). Any other type gives
    // ERROR_UNSUPPORTED_TYPE, a byte count that is no whole number of characters
    // ERROR_INVALID_DATA. On success the text is assigned to *value; on failure *value stays
    // as it was.
    LONG GetString(const wchar_t* name, std::wstring* value) const;
    // The status is that of opening the key, or of the write when the key opened.
    LONG SetString(const wchar_t* name, const std::wstring& value) const;

    const std::wstring& Subkey() const { return m_subkey; }

private:
    LONG Open(RegistryKey& key) const;

    std::wstring m_subkey;
};

// "Software\" + the text of "CFBundleName" in the process-wide localisation tables, or of
// "Veltrix Pro" while that text is empty.
std::wstring ProgramSettingsKey();

// The program's store, under ProgramSettingsKey() at the time of each call.
LONG GetRegistryDword(const wchar_t* name, DWORD* value);
LONG SetRegistryDword(const wchar_t* name, DWORD value);
LONG GetRegistryString(const wchar_t* name, std::wstring* value);
LONG SetRegistryString(const wchar_t* name, const std::wstring& value);

// A colour as stored: alpha | red << 8 | green << 16 | blue << 24, each channel the float
// (clamped to 0..1) times 255, cut toward zero. Unpacking divides each byte by 255.
DWORD PackColor(const D2D1_COLOR_F& color);
D2D1_COLOR_F UnpackColor(DWORD packed);
