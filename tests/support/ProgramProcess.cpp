#include "ProgramProcess.h"

#include "TestFiles.h"

#include <regex>

namespace testsupport
{
namespace
{
struct Search
{
    DWORD processId;
    HWND window;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM data)
{
    Search& search = *reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (owner == search.processId && lstrcmpW(className, L"CorvaneWindowClass") == 0 && IsWindowVisible(window)) {
        search.window = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace

std::wstring EnvironmentWithTemporaryFolder(const std::wstring& folder)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += lstrlenW(entry) + 1) {
        if (_wcsnicmp(entry, L"TMP=", 4) == 0 || _wcsnicmp(entry, L"TEMP=", 5) == 0) continue;
        block += entry;
        block.push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    for (const wchar_t* name : {L"TMP=", L"TEMP="}) {
        block += name + folder;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

HWND FindMainWindowOf(DWORD processId)
{
    Search search{processId, nullptr};
    EnumWindows(FindProgramWindow, reinterpret_cast<LPARAM>(&search));
    return search.window;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LogBodies(const std::wstring& folder)
{
    std::vector<std::string> bodies;
    const std::regex line(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] (.*)$)");
    for (const std::string& text : SplitLines(ReadBytes(folder + L"QuenvarSoftLog.txt"))) {
        std::smatch match;
        bodies.push_back(std::regex_match(text, match, line) ? match[1].str() : "unformatted: " + text);
    }
    return bodies;
}

ProgramProcess::~ProgramProcess()
{
    if (m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.Get(), 1);
        WaitForSingleObject(m_process.Get(), 5000);
    }
}

bool ProgramProcess::Start(const std::wstring& temporaryFolder, const std::wstring& currentFolder)
{
    const std::wstring program = TestExeFolder() + L"Veltrix Pro.exe";
    std::wstring commandLine = L"\"" + program + L"\""; // CreateProcessW may write to it
    std::wstring environment = EnvironmentWithTemporaryFolder(temporaryFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        &environment[0], currentFolder.c_str(), &startup, &process)) {
        m_startError = GetLastError();
        return false;
    }
    CloseHandle(process.hThread);
    m_process.Reset(process.hProcess);
    m_id = process.dwProcessId;
    return true;
}

HWND ProgramProcess::WaitForMainWindow(DWORD milliseconds)
{
    if (!m_process) return nullptr;
    WaitForInputIdle(m_process.Get(), milliseconds);
    const DWORD begin = GetTickCount();
    for (;;) {
        if (const HWND main = FindMainWindowOf(m_id)) return main;
        if (GetTickCount() - begin >= milliseconds) return nullptr;
        if (WaitForSingleObject(m_process.Get(), 100) == WAIT_OBJECT_0) return nullptr;
    }
}

bool ProgramProcess::WaitForEnd(DWORD milliseconds, DWORD* exitCode)
{
    if (!m_process || WaitForSingleObject(m_process.Get(), milliseconds) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(m_process.Get(), exitCode);
    return true;
}
} // namespace testsupport
