#include <shell/Settings.h>

#include <shell/Localization.h>

#include <framework/RegistryKey.h>

namespace
{
const wchar_t kDefaultProductName[] = L"Veltrix Pro";
constexpr DWORD kStringBufferCharacters = 1024;
// The platform is offered 1024 bytes of the zeroed buffer, so the text always ends in it.
constexpr DWORD kStringBufferBytes = 1024;
static_assert(kStringBufferBytes / sizeof(wchar_t) == kRegistryStringLimit + 1, "string limit");

BYTE PackChannel(float channel)
{
    if (!(channel > 0.0f)) return 0; // also NaN
    if (channel >= 1.0f) return 255;
    // Rounded to a float before it is cut, as it is on every floating-point unit: an
    // unrounded x87 product of a byte read back (b / 255 * 255) can fall just below b.
    volatile float product = channel * 255.0f;
    return static_cast<BYTE>(static_cast<int>(product));
}
} // namespace

namespace
{
// The Win32 status that the key's HRESULT carries (0 for success).
LONG StatusOf(HRESULT hr)
{
    return SUCCEEDED(hr) ? ERROR_SUCCESS : static_cast<LONG>(HRESULT_CODE(hr));
}

// The stored text as read: the raw bytes of a REG_SZ, or of a REG_EXPAND_SZ with its
// environment variables expanded. Any other type, and a byte count that is no whole number of
// characters, is refused, so that the caller's default applies.
LONG TextOfValue(DWORD type, const wchar_t* stored, DWORD bytes, std::wstring& text)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_UNSUPPORTED_TYPE;
    if (bytes % sizeof(wchar_t) != 0) return ERROR_INVALID_DATA;
    if (type == REG_SZ) {
        text.assign(stored);
        return ERROR_SUCCESS;
    }
    wchar_t expanded[kStringBufferCharacters];
    const DWORD length = ExpandEnvironmentStringsW(stored, expanded, kRegistryStringLimit + 1);
    if (length == 0) return static_cast<LONG>(GetLastError());
    // The expanded text keeps to the limit of a stored one.
    if (length > kRegistryStringLimit + 1) return ERROR_MORE_DATA;
    text.assign(expanded);
    return ERROR_SUCCESS;
}
} // namespace

LONG SettingsStore::Open(RegistryKey& key) const
{
    return StatusOf(key.Create(HKEY_CURRENT_USER, m_subkey.c_str(), KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE));
}

LONG SettingsStore::GetDword(const wchar_t* name, DWORD* value) const
{
    RegistryKey key;
    LONG status = Open(key);
    if (status != ERROR_SUCCESS) return status;
    DWORD read = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof read;
    status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
    // Only a 4-byte REG_DWORD is a number; anything else is refused, so that the caller's
    // default applies.
    if ((status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && type != REG_DWORD) return ERROR_UNSUPPORTED_TYPE;
    if (status != ERROR_SUCCESS) return status;
    if (size != sizeof read) return ERROR_INVALID_DATA;
    if (value) *value = read;
    return status;
}

LONG SettingsStore::SetDword(const wchar_t* name, DWORD value) const
{
    RegistryKey key;
    const LONG status = Open(key);
    if (status != ERROR_SUCCESS) return status;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG SettingsStore::GetString(const wchar_t* name, std::wstring* value) const
{
    RegistryKey key;
    LONG status = Open(key);
    if (status != ERROR_SUCCESS) return status;
    wchar_t buffer[kStringBufferCharacters] = {};
    DWORD type = REG_NONE;
    DWORD size = kStringBufferBytes;
    status = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS) return status;
    buffer[kRegistryStringLimit] = L'\0';
    std::wstring text;
    status = TextOfValue(type, buffer, size, text);
    if (status == ERROR_SUCCESS && value) *value = std::move(text);
    return status;
}

LONG SettingsStore::SetString(const wchar_t* name, const std::wstring& value) const
{
    RegistryKey key;
    const LONG status = Open(key);
    if (status != ERROR_SUCCESS) return status;
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::wstring ProgramSettingsKey()
{
    // Before the tables are loaded, or with an empty name in a table, the settings still go
    // to the product's key, never into "Software" itself.
    std::wstring product = GetLocalizedString(L"CFBundleName");
    if (product.empty()) product = kDefaultProductName;
    return L"Software\\" + product;
}

LONG GetRegistryDword(const wchar_t* name, DWORD* value)
{
    return SettingsStore(ProgramSettingsKey()).GetDword(name, value);
}
LONG SetRegistryDword(const wchar_t* name, DWORD value)
{
    return SettingsStore(ProgramSettingsKey()).SetDword(name, value);
}
LONG GetRegistryString(const wchar_t* name, std::wstring* value)
{
    return SettingsStore(ProgramSettingsKey()).GetString(name, value);
}
LONG SetRegistryString(const wchar_t* name, const std::wstring& value)
{
    return SettingsStore(ProgramSettingsKey()).SetString(name, value);
}

DWORD PackColor(const D2D1_COLOR_F& color)
{
    return static_cast<DWORD>(PackChannel(color.a)) | static_cast<DWORD>(PackChannel(color.r)) << 8 |
           static_cast<DWORD>(PackChannel(color.g)) << 16 | static_cast<DWORD>(PackChannel(color.b)) << 24;
}

D2D1_COLOR_F UnpackColor(DWORD packed)
{
    const auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; };
    return D2D1_COLOR_F{channel(8), channel(16), channel(24), channel(0)};
}
