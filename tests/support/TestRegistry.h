#pragma once
// The real registry as the tests read and change it: keys and values below a root key,
// each call opening and closing what it needs.

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport
{
// A GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::wstring GuidText(const GUID& guid);

// True when `path` below `root` opens for reading.
bool KeyExists(HKEY root, const std::wstring& path);
// The data of value `name` (null: the key's default value) when it exists with `type`.
bool ReadValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, std::vector<BYTE>& data);
// The text of a REG_SZ value, or `missing` when there is none.
std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name,
                        const std::wstring& missing = L"<missing>");

// Creates the key when it is missing and opens it for writing; the registry's status.
HRESULT CreateKey(HKEY root, const std::wstring& path);
// Writes a value, creating its key when needed.
HRESULT WriteValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size);
HRESULT WriteString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value);
HRESULT WriteDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value);
// Deletes a value, or a key with everything below it; S_OK also when it was not there.
HRESULT DeleteValue(HKEY root, const std::wstring& path, const wchar_t* name);
HRESULT DeleteKeyTree(HKEY root, const std::wstring& path);

// A key with all its values and subkeys as they were when the object was made; Restore puts
// exactly that back (a key that was missing is deleted again).
class SavedKeyTree
{
public:
    SavedKeyTree(HKEY root, const std::wstring& path);
    HRESULT Restore() const;

private:
    struct Value
    {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    struct Node
    {
        std::wstring name;
        std::vector<Value> values;
        std::vector<Node> keys;
    };
    static void Save(HKEY key, Node& node);
    static HRESULT Write(HKEY root, const std::wstring& path, const Node& node);

    HKEY m_root;
    std::wstring m_path;
    bool m_existed = false;
    Node m_tree;
};
} // namespace testsupport
