#pragma once
// Small helpers the whole program relies on: the program folder, text conversions, folder
// tests, creation, deletion and search, running a program and waiting for it, the system
// version, names of media identifiers and formatting into a small buffer.
//
// Paths are not limited to the classic 260 characters: a path the platform refuses as too
// long fails like any other path.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Stores the executable's folder, up to and including its last backslash.
void CaptureAppDirectory();
// The stored program folder (with its trailing backslash), empty before CaptureAppDirectory.
std::wstring GetAppDirectory();

// All characters of the text (without its terminator) in the code page; null gives "".
std::string WideToMultiByte(const wchar_t* text, UINT codePage);
std::wstring MultiByteToWide(const char* text, UINT codePage);
// In the ANSI code page; true when the conversion wrote characters.
bool WideToAnsi(const std::wstring& text, std::string& out);

// True when the path is a folder, else makes it with its missing parents.
bool EnsureDirectory(const wchar_t* path);
// True when the folder is there (made with its missing parents when it is not) and a new
// file can be made in it, as every picture writer makes one first; false for a null or empty
// path. The probe file is deleted again.
bool EnsureWritableFolder(const wchar_t* path);
// False for a null path or one without a backslash (a drive such as "C:" is the parent of
// its top folders: true when its root is there); true when the path is already a folder;
// otherwise makes the parent (the path up to its last backslash) the same way, then the
// folder, and tells whether that worked.
bool CreateDirectoryChain(const wchar_t* path);

// Position of the last occurrence of the character.
std::optional<size_t> FindLastChar(const wchar_t* text, wchar_t character);

// True when "<folder>\*" matches anything (an existing folder always has its "." entry).
bool DirectoryHasEntries(const wchar_t* folder);
// True when the narrow path names an existing folder.
bool FolderExistsAnsi(const char* path);
// True when a file or folder of that name exists.
bool PathExists(const wchar_t* path);

// Folder trees. The wide functions are the implementation; the narrow ones take and give
// paths in the ANSI code page. A linked folder (junction, symbolic link) in a tree is an
// entry of it, but its target is not part of the tree: it is neither searched nor emptied.

// Deletes the folder with everything below it, bottom-up; true when the folder itself was
// removed. A file that cannot be deleted (held open, or read-only: its flag is left alone)
// stays, and the result is false. An empty or null path is no folder: false.
bool DeleteDirectoryTree(const std::wstring& folder);
bool DeleteDirectoryTree(const char* folder);

// Appends to `found`, in the order of discovery (depth first, in listing order), the full
// path of every file below the folder whose name equals `name` exactly (case-sensitive). A
// folder of that name is searched, not listed.
void FindFilesInTree(const std::wstring& folder, const std::wstring& name, std::vector<std::wstring>& found);
void FindFilesInTree(const std::string& folder, const char* name, std::vector<std::string>& found);
// The first path that FindFilesInTree would append (the search stops there), or an empty
// string when there is none.
std::wstring FindFirstFileInTree(const std::wstring& folder, const std::wstring& name);

// A search that keeps what it found for the life of the process; callers use the first path.
class FileTreeSearch
{
public:
    void FindFilesInTree(const std::string& folder, const char* name);
    const std::vector<std::string>& Found() const { return m_found; }

private:
    std::vector<std::string> m_found;
};
// The searches for "InfoPlist.strings" and for "QVSDeviceSettings.strings".
FileTreeSearch& InfoPlistSearch();
FileTreeSearch& DeviceSettingsSearch();

// Starts the command line (no inherited handles, window shown normally, no standard
// handles) and waits without a time limit for the program to end. Always 1, also when
// the program cannot be started.
int RunAndWait(const wchar_t* commandLine);

// True on a system newer than 6.1.
bool IsWindows8OrLater();
bool IsVersion8OrLater(DWORD major, DWORD minor);

// The name of a media subtype of the table ("MJPG", "PCM", ...; "" for GUID_NULL), else
// the identifier as "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", padded with spaces.
std::wstring GuidToName(const GUID& id);

// Formats into a buffer of 64 characters, always terminated; the number of characters
// written, or -1 when the text was cut to fit.
int FormatToBuffer64(wchar_t (&buffer)[64], const wchar_t* format, ...);
