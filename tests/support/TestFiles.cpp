#include "TestFiles.h"

#include "TestHandles.h"
#include "TestLinks.h"

#include <framework/ModulePath.h>

namespace testsupport
{
std::wstring TestExePath()
{
    std::wstring path;
    GetModulePath(nullptr, path);
    return path;
}

std::wstring TestExeFolder()
{
    const std::wstring path = TestExePath();
    return path.substr(0, path.rfind(L'\\') + 1);
}

std::wstring RealTemporaryFolder()
{
    static const std::wstring folder = TemporaryFilePath(L"");
    return folder;
}

std::wstring TemporaryFilePath(const wchar_t* name)
{
    const DWORD length = GetTempPathW(0, nullptr);
    if (length == 0) return name;
    std::wstring folder(length, L'\0');
    folder.resize(GetTempPathW(length, &folder[0]));
    return folder + name;
}

bool DeleteTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A link goes as a link; what it leads to is not the test's.
                RemoveLink(path);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return RemoveDirectoryW(folder.c_str()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

TestFolder::TestFolder(const std::wstring& label)
{
    static LONG counter = 0;
    const LONG number = InterlockedIncrement(&counter);
    m_path = RealTemporaryFolder() + label + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(number) + L"\\";
    DeleteTree(Trimmed());
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TestFolder::~TestFolder()
{
    DeleteTree(Trimmed());
}

TemporaryFolderOverride::TemporaryFolderOverride(const std::wstring& folder)
    : m_tmp(Save(L"TMP")), m_temp(Save(L"TEMP"))
{
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
}

TemporaryFolderOverride::~TemporaryFolderOverride()
{
    Restore(L"TMP", m_tmp);
    Restore(L"TEMP", m_temp);
}

TemporaryFolderOverride::Saved TemporaryFolderOverride::Save(const wchar_t* name)
{
    Saved saved;
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0) return saved;
    saved.value.assign(length, L'\0');
    saved.value.resize(GetEnvironmentVariableW(name, &saved.value[0], length));
    saved.present = true;
    return saved;
}

void TemporaryFolderOverride::Restore(const wchar_t* name, const Saved& saved)
{
    SetEnvironmentVariableW(name, saved.present ? saved.value.c_str() : nullptr);
}

TemporaryFile::TemporaryFile(const wchar_t* prefix, const wchar_t* suffix)
{
    const std::wstring folder = TemporaryFilePath(L"");
    // The platform's names are MAX_PATH long at most.
    wchar_t reserved[MAX_PATH] = {};
    if (!GetTempFileNameW(folder.c_str(), prefix, 0, reserved)) return;
    m_path = reserved;
    if (*suffix) {
        DeleteFileW(reserved);
        m_path += suffix;
    }
}

TemporaryFile::~TemporaryFile()
{
    if (!m_path.empty()) DeleteFileW(m_path.c_str());
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    const UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string ReadBytes(const std::wstring& path)
{
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    if (!file) return bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace testsupport
