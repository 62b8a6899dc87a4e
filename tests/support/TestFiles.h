#pragma once
// Files and folders of the tests: the test executable's own folder, fresh folders and files
// in the temporary folder, and whole files read and written.

#include <windows.h>

#include <string>

namespace testsupport
{
// The full path of this test executable, however long.
std::wstring TestExePath();
// The folder of this test executable (the build's bin folder, with the program, the
// renderer and the fixtures beside it), with its trailing backslash.
std::wstring TestExeFolder();

// The temporary folder as the process found it at its first call, before any test replaced
// it, with its trailing backslash.
std::wstring RealTemporaryFolder();
// `name` in the temporary folder as it is now.
std::wstring TemporaryFilePath(const wchar_t* name);

// Deletes a folder with everything below it (a link below it goes as a link, never followed);
// true when it is gone (or was never there).
bool DeleteTree(const std::wstring& folder);

// A new empty folder below the real temporary folder, deleted with its content at the end.
// The name holds the label, the process id and a counter, so tests running at once in
// other processes never share one.
class TestFolder
{
public:
    explicit TestFolder(const std::wstring& label = L"veltrix-test");
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // With its trailing backslash.
    const std::wstring& Path() const { return m_path; }
    // Without it.
    std::wstring Trimmed() const { return m_path.substr(0, m_path.size() - 1); }
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

// Makes a folder the temporary folder of this process (TMP and TEMP) while it lives.
class TemporaryFolderOverride
{
public:
    explicit TemporaryFolderOverride(const std::wstring& folder);
    ~TemporaryFolderOverride();
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    struct Saved
    {
        bool present = false;
        std::wstring value;
    };
    static Saved Save(const wchar_t* name);
    static void Restore(const wchar_t* name, const Saved& saved);

    Saved m_tmp, m_temp;
};

// A file name of the temporary folder that no other file has, made with the platform's
// unique names (`prefix`, up to three characters, then a number) and ending in `suffix`;
// whatever file has that name at the end is deleted.
class TemporaryFile
{
public:
    explicit TemporaryFile(const wchar_t* prefix, const wchar_t* suffix = L"");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Empty when no name could be had.
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Writes the bytes as the whole file, replacing one that is there; false on any failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file, also while another handle writes or holds it; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);
} // namespace testsupport
