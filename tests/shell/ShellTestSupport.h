#pragma once
// Folders and files of the shell tests: each test gets a fresh folder of its own, and may
// make it the process's temporary folder, so the log and dump it writes are its own.

#include <framework/Utilities.h>

#include <windows.h>

#include <string>
#include <vector>

namespace ShellTest
{
inline std::wstring RealTemporaryFolder()
{
    static const std::wstring folder = [] {
        wchar_t buffer[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, buffer);
        return std::wstring(buffer);
    }();
    return folder;
}

// A new empty folder below the real temporary folder, deleted with its content at the end.
class TestFolder
{
public:
    explicit TestFolder(const std::wstring& label = L"veltrix-shell")
    {
        static LONG counter = 0;
        const LONG number = InterlockedIncrement(&counter);
        m_path = RealTemporaryFolder() + label + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(number) + L"\\";
        DeleteDirectoryTree(Trimmed());
        CreateDirectoryW(m_path.c_str(), nullptr);
    }
    ~TestFolder() { DeleteDirectoryTree(Trimmed()); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // With its trailing backslash.
    const std::wstring& Path() const { return m_path; }
    std::wstring Trimmed() const { return m_path.substr(0, m_path.size() - 1); }
    std::wstring operator/(const std::wstring& name) const { return m_path + name; }

private:
    std::wstring m_path;
};

// Makes a folder the temporary folder of this process (TMP and TEMP) while it lives.
class TemporaryFolderOverride
{
public:
    explicit TemporaryFolderOverride(const std::wstring& folder)
    {
        Save(L"TMP", m_tmp, m_hadTmp);
        Save(L"TEMP", m_temp, m_hadTemp);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
        SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TemporaryFolderOverride()
    {
        SetEnvironmentVariableW(L"TMP", m_hadTmp ? m_tmp.c_str() : nullptr);
        SetEnvironmentVariableW(L"TEMP", m_hadTemp ? m_temp.c_str() : nullptr);
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    static void Save(const wchar_t* name, std::wstring& value, bool& had)
    {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
        had = length > 0 && length < ARRAYSIZE(buffer);
        if (had) value = buffer;
    }

    std::wstring m_tmp, m_temp;
    bool m_hadTmp = false, m_hadTemp = false;
};

inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// An empty string for a file that cannot be read.
inline std::string ReadBytes(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

inline bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The lines of a text with CR LF line ends (each without its end); a last unterminated line
// is kept too.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
    return out;
}

inline std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string out;
    for (const wchar_t c : text) {
        const char high = static_cast<char>((c >> 8) & 0xFF), low = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
} // namespace ShellTest
