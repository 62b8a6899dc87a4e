/*
 * Reads, writes and deletes registry keys and values by root and path, and keeps a copy of a whole
 * key tree in memory that can be written back. Writes of values go through WriteValue, which
 * creates the key first, and deletes count a missing target as success, so callers need not check
 * what is there. SavedKeyTree builds on the same functions: its constructor copies the tree
 * recursively, and Restore deletes the present tree before writing the copy. Nothing is put back
 * until Restore is called.
 */
#include "TestRegistry.h"

#include <framework/HResult.h>
#include <framework/RegistryKey.h>

#include <objbase.h>

namespace testsupport
{
namespace
{
// Success also for a key or value that is not there.
HRESULT GoneOrFailure(LONG status)
{
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HResultFromWin32(status);
}
} // namespace

std::wstring GuidText(const GUID& guid)
{
    // The text form takes 38 characters and a terminator, so 40 is enough.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

bool KeyExists(HKEY root, const std::wstring& path)
{
    RegistryKey key;
    return SUCCEEDED(key.Open(root, path.c_str()));
}

bool ReadValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, std::vector<BYTE>& data)
{
    RegistryKey key;
    if (FAILED(key.Open(root, path.c_str()))) return false;
    DWORD found = 0;
    DWORD size = 0;
    // Asks for type and size only; a missing value or another type returns here with `data`
    // untouched.
    LONG status = RegQueryValueExW(key.Get(), name, nullptr, &found, nullptr, &size);
    if (status != ERROR_SUCCESS || found != type) return false;
    data.resize(size);
    // A value that grew since the first call fails here with ERROR_MORE_DATA; one that shrank is
    // cut to its new size below.
    status = RegQueryValueExW(key.Get(), name, nullptr, &found, data.data(), &size);
    data.resize(size);
    return status == ERROR_SUCCESS && found == type;
}

std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& missing)
{
    std::vector<BYTE> data;
    if (!ReadValue(root, path, name, REG_SZ, data)) return missing;
    // The stored terminator may be missing: stop at the data's end.
    const auto* text = reinterpret_cast<const wchar_t*>(data.data());
    // The division drops an odd last byte: 7 bytes give 3 characters.
    std::wstring value(text, data.size() / sizeof(wchar_t));
    const size_t end = value.find(L'\0');
    if (end != std::wstring::npos) value.resize(end);
    return value;
}

HRESULT CreateKey(HKEY root, const std::wstring& path)
{
    RegistryKey key;
    return key.Create(root, path.c_str());
}

HRESULT WriteValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    RegistryKey key;
    HRESULT hr = key.Create(root, path.c_str());
    if (SUCCEEDED(hr)) {
        hr = HResultFromWin32(RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size));
    }
    return hr;
}

HRESULT WriteString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and includes the terminator: "ab" is stored as 6 bytes.
    return WriteValue(root, path, name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

HRESULT WriteDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value)
{
    return WriteValue(root, path, name, REG_DWORD, &value, sizeof(value));
}

HRESULT DeleteValue(HKEY root, const std::wstring& path, const wchar_t* name)
{
    RegistryKey key;
    const HRESULT hr = key.Open(root, path.c_str(), KEY_SET_VALUE);
    // Without the key there is no value either, so this is success.
    if (hr == HResultFromWin32(ERROR_FILE_NOT_FOUND)) return S_OK;
    if (FAILED(hr)) return hr;
    return GoneOrFailure(RegDeleteValueW(key.Get(), name));
}

HRESULT DeleteKeyTree(HKEY root, const std::wstring& path)
{
    return GoneOrFailure(RegDeleteTreeW(root, path.c_str()));
}

SavedKeyTree::SavedKeyTree(HKEY root, const std::wstring& path) : m_root(root), m_path(path)
{
    RegistryKey key;
    m_existed = SUCCEEDED(key.Open(root, path.c_str()));
    if (m_existed) Save(key.Get(), m_tree);
}

// Copies the key's values, then calls itself for each subkey it can open, filling the child node
// before adding it to its parent.
void SavedKeyTree::Save(HKEY key, Node& node)
{
    DWORD valueCount = 0, longestName = 0, longestData = 0, keyCount = 0, longestKey = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &keyCount, &longestKey, nullptr, &valueCount, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0; i < valueCount; ++i) {
        // The longest name is counted without its terminator, but the call needs room for it: a
        // longest name of 4 needs 5. On return `nameLength` leaves the terminator out again.
        std::wstring name(longestName + 1, L'\0');
        DWORD nameLength = longestName + 1;
        Value value{std::wstring(), 0, std::vector<BYTE>(longestData)};
        DWORD size = longestData;
        if (RegEnumValueW(key, i, &name[0], &nameLength, nullptr, &value.type, value.data.data(), &size) !=
            ERROR_SUCCESS)
            continue;
        value.name = name.substr(0, nameLength);
        value.data.resize(size);
        node.values.push_back(std::move(value));
    }
    for (DWORD i = 0; i < keyCount; ++i) {
        std::wstring name(longestKey + 1, L'\0');
        DWORD nameLength = longestKey + 1;
        if (RegEnumKeyExW(key, i, &name[0], &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        Node child;
        child.name = name.substr(0, nameLength);
        RegistryKey sub;
        if (SUCCEEDED(sub.Open(key, child.name.c_str()))) Save(sub.Get(), child);
        node.keys.push_back(std::move(child));
    }
}

HRESULT SavedKeyTree::Write(HKEY root, const std::wstring& path, const Node& node)
{
    // Created before any value, so a key that held nothing comes back too.
    HRESULT hr = CreateKey(root, path);
    for (const Value& value : node.values) {
        // After the first failure the remaining steps are skipped and that status is returned.
        if (SUCCEEDED(hr))
            hr = WriteValue(root, path, value.name.c_str(), value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size()));
    }
    for (const Node& key : node.keys) {
        if (SUCCEEDED(hr)) hr = Write(root, path + L"\\" + key.name, key);
    }
    return hr;
}

HRESULT SavedKeyTree::Restore() const
{
    // Deleting first removes values and subkeys added since the copy was made, which writing alone
    // would leave. If it fails, nothing is written.
    HRESULT hr = DeleteKeyTree(m_root, m_path);
    if (SUCCEEDED(hr) && m_existed) hr = Write(m_root, m_path, m_tree);
    return hr;
}
} // namespace testsupport
