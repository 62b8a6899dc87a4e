#include <shell/Settings.h>

#include <shell/Localization.h>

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

LONG SettingsStore::Open(HKEY* key) const
{
    return RegCreateKeyExW(HKEY_CURRENT_USER, m_subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key, nullptr);
}

LONG SettingsStore::GetDword(const wchar_t* name, DWORD* value) const
{
    HKEY key = nullptr;
    LONG status = Open(&key);
    if (status != ERROR_SUCCESS) return status;
    DWORD read = 0;
    DWORD size = sizeof read;
    status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && value) *value = read;
    return status;
}

LONG SettingsStore::SetDword(const wchar_t* name, DWORD value) const
{
    HKEY key = nullptr;
    LONG status = Open(&key);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return status;
}

LONG SettingsStore::GetString(const wchar_t* name, std::wstring* value) const
{
    HKEY key = nullptr;
    LONG status = Open(&key);
    if (status != ERROR_SUCCESS) return status;
    wchar_t buffer[kStringBufferCharacters] = {};
    DWORD size = kStringBufferBytes;
    status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && value) {
        buffer[kRegistryStringLimit] = L'\0';
        value->assign(buffer);
    }
    return status;
}

LONG SettingsStore::SetString(const wchar_t* name, const std::wstring& value) const
{
    HKEY key = nullptr;
    const LONG status = Open(&key);
    if (status != ERROR_SUCCESS) return status;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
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
