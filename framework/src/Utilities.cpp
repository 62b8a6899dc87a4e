#include <framework/Utilities.h>

#include <framework/ModulePath.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

namespace
{
std::mutex g_appDirectoryLock;
std::wstring g_appDirectory;

// The full path of the running executable, however long; empty when it cannot be had.
std::wstring ExecutablePath()
{
    std::wstring path;
    return SUCCEEDED(GetModulePath(nullptr, path)) ? path : std::wstring();
}

bool IsDotEntry(const wchar_t* name)
{
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Entries of a folder other than "." and "..", handed to `visit` with their find data.
template <class Visit>
bool ForEachEntry(const std::wstring& folder, Visit&& visit)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder + L"\\*.*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        if (!IsDotEntry(entry.cFileName)) visit(entry);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

// A folder entry that is a link to elsewhere (junction, symbolic link): its target is not
// part of the tree.
bool IsLinkedFolder(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Walks the tree depth first in listing order and hands every file named `name` to `take`,
// which answers whether to go on; false once a call of `take` answered no.
template <class Take>
bool FindInTree(const std::wstring& folder, const std::wstring& name, Take&& take)
{
    bool goOn = true;
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        if (!goOn) return;
        const std::wstring path = folder + L"\\" + entry.cFileName;
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!isFolder && name == entry.cFileName) goOn = take(path);
        if (isFolder && !IsLinkedFolder(entry)) goOn = FindInTree(path, name, take);
    });
    return goOn;
}
} // namespace

void CaptureAppDirectory()
{
    std::wstring folder = ExecutablePath();
    const std::optional<size_t> lastSlash = FindLastChar(folder.c_str(), L'\\');
    folder.resize(lastSlash ? *lastSlash + 1 : 0);
    std::lock_guard<std::mutex> hold(g_appDirectoryLock);
    g_appDirectory = std::move(folder);
}

std::wstring GetAppDirectory()
{
    std::lock_guard<std::mutex> hold(g_appDirectoryLock);
    return g_appDirectory;
}

std::string WideToMultiByte(const wchar_t* text, UINT codePage)
{
    if (!text || !*text) return std::string();
    const int length = static_cast<int>(std::wcslen(text));
    const int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string converted(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text, length, &converted[0], size, nullptr, nullptr);
    return converted;
}

std::wstring MultiByteToWide(const char* text, UINT codePage)
{
    if (!text || !*text) return std::wstring();
    const int length = static_cast<int>(std::strlen(text));
    const int size = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring converted(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &converted[0], size);
    return converted;
}

bool WideToAnsi(const std::wstring& text, std::string& out)
{
    out = WideToMultiByte(text.c_str(), CP_ACP);
    return !out.empty();
}

bool EnsureDirectory(const wchar_t* path)
{
    if (path && IsFolder(path)) return true;
    return CreateDirectoryChain(path);
}

bool EnsureWritableFolder(const wchar_t* path)
{
    // The picture writers' own first step is a new file of a temporary name in the folder,
    // which takes folders of at most MAX_PATH - 14 characters. Longer ones are refused here:
    // this Wine's call copies them past its buffer.
    if (!path || !*path || std::wcslen(path) > MAX_PATH - 14 || !EnsureDirectory(path)) return false;
    wchar_t probe[MAX_PATH] = {};
    if (!GetTempFileNameW(path, L"vtx", 0, probe)) return false;
    DeleteFileW(probe);
    return true;
}

bool CreateDirectoryChain(const wchar_t* path)
{
    if (!path) return false;
    std::wstring folder(path);
    // "C:\a\b\" names the folder "C:\a\b".
    while (folder.size() > 1 && folder.back() == L'\\' && folder[folder.size() - 2] != L':') folder.pop_back();

    const std::optional<size_t> lastSlash = FindLastChar(folder.c_str(), L'\\');
    // The parent of "C:\\x" is the drive "C:": nothing to make, it is there or not.
    if (!lastSlash) return folder.size() == 2 && folder[1] == L':' && IsFolder(folder + L"\\");
    if (IsFolder(folder)) return true;
    if (!CreateDirectoryChain(folder.substr(0, *lastSlash).c_str())) return false;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    // Made meanwhile by someone else: it is there all the same.
    return GetLastError() == ERROR_ALREADY_EXISTS && IsFolder(folder);
}

std::optional<size_t> FindLastChar(const wchar_t* text, wchar_t character)
{
    if (!text) return std::nullopt;
    const wchar_t* found = std::wcsrchr(text, character);
    if (!found) return std::nullopt;
    return static_cast<size_t>(found - text);
}

bool DirectoryHasEntries(const wchar_t* folder)
{
    if (!folder) return false;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((std::wstring(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool FolderExistsAnsi(const char* path)
{
    if (!path || !*path) return false;
    // Through the wide call: the narrow one stops at the classic path length. The "//*" is
    // deliberate, not a slip for "\\*": the platform reads the two slashes as one separator
    // and lists the folder just the same; the pattern is kept as it has always been.
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((MultiByteToWide(path, CP_ACP) + L"//*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool PathExists(const wchar_t* path)
{
    // A pattern is not a name.
    if (!path || !*path || std::wcspbrk(path, L"*?")) return false;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool DeleteDirectoryTree(const std::wstring& folder)
{
    // An empty path would list the root of the current drive.
    if (folder.empty()) return false;
    // A folder that is a link (a junction or a symbolic link) goes as a link: what it leads
    // to is someone else's, and stays as it is.
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(folder.c_str()) != FALSE;
        return DeleteFileW(folder.c_str()) != FALSE;
    }
    ForEachEntry(folder, [&](const WIN32_FIND_DATAW& entry) {
        const std::wstring path = folder + L"\\" + entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileW(path.c_str()); // a read-only file refuses, and keeps its folder
        else if (IsLinkedFolder(entry))
            RemoveDirectoryW(path.c_str());
        else
            DeleteDirectoryTree(path);
    });
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

bool DeleteDirectoryTree(const char* folder)
{
    if (!folder || !*folder) return false;
    return DeleteDirectoryTree(MultiByteToWide(folder, CP_ACP));
}

void FindFilesInTree(const std::wstring& folder, const std::wstring& name, std::vector<std::wstring>& found)
{
    FindInTree(folder, name, [&](const std::wstring& path) {
        found.push_back(path);
        return true;
    });
}

void FindFilesInTree(const std::string& folder, const char* name, std::vector<std::string>& found)
{
    if (!name || !*name) return;
    std::vector<std::wstring> wide;
    FindFilesInTree(MultiByteToWide(folder.c_str(), CP_ACP), MultiByteToWide(name, CP_ACP), wide);
    for (const std::wstring& path : wide) found.push_back(WideToMultiByte(path.c_str(), CP_ACP));
}

std::wstring FindFirstFileInTree(const std::wstring& folder, const std::wstring& name)
{
    std::wstring first;
    FindInTree(folder, name, [&](const std::wstring& path) {
        first = path;
        return false;
    });
    return first;
}

void FileTreeSearch::FindFilesInTree(const std::string& folder, const char* name)
{
    ::FindFilesInTree(folder, name, m_found);
}

FileTreeSearch& InfoPlistSearch()
{
    static FileTreeSearch search;
    return search;
}

FileTreeSearch& DeviceSettingsSearch()
{
    static FileTreeSearch search;
    return search;
}

int RunAndWait(const wchar_t* commandLine)
{
    if (!commandLine) return 1;
    // The platform may write into the command line it is given.
    std::wstring writable(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_SHOWNORMAL;
    startup.hStdInput = nullptr;
    startup.hStdOutput = nullptr;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 1;
}

bool IsVersion8OrLater(DWORD major, DWORD minor)
{
    return major > 6 || (major == 6 && minor > 1);
}

bool IsWindows8OrLater()
{
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
    return IsVersion8OrLater(version.dwMajorVersion, version.dwMinorVersion);
}

namespace
{
struct SubtypeName
{
    GUID id;
    const wchar_t* name;
};

constexpr GUID MediaSubtype(unsigned long first)
{
    return GUID{first, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

const SubtypeName kSubtypeNameTable[] = {
    {MediaSubtype(0x47504A4D), L"MJPG"},
    {MediaSubtype(0x16), L"RGB32"},
    {MediaSubtype(0x14), L"RGB24"},
    {MediaSubtype(0x32595559), L"YUY2"},
    {MediaSubtype(0x3231564E), L"NV12"},
    {MediaSubtype(0x55), L"MP3"},
    {MediaSubtype(0x50), L"MPEG"},
    {MediaSubtype(0x01), L"PCM"},
    {MediaSubtype(0x161), L"WMAudioV8"},
    {MediaSubtype(0x03), L"IEEE_FLOAT"},
    {GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, L""},
};
} // namespace

std::wstring GuidToName(const GUID& id)
{
    for (const SubtypeName& row : kSubtypeNameTable) {
        if (IsEqualGUID(row.id, id)) return row.name;
    }
    wchar_t text[128];
    const int length = std::swprintf(text, 128, L"{%8lx-%4hx-%4hx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx}", id.Data1,
                                     id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                                     id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

int FormatToBuffer64(wchar_t (&buffer)[64], const wchar_t* format, ...)
{
    buffer[0] = L'\0';
    if (!format) return -1;
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vswprintf(buffer, 64, format, arguments);
    va_end(arguments);
    buffer[63] = L'\0';
    // Some runtimes answer the length the whole text needed: cut all the same.
    return length < 0 || length >= 64 ? -1 : length;
}
