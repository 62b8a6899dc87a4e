#pragma once
// The program itself, "Veltrix Pro.exe" beside the test executable, started as a user would
// start it: from another current folder, with a temporary folder (TMP and TEMP) of the test's
// own, in which it writes its log.

#include "TestHandles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport
{
// This process's environment with TMP and TEMP replaced by `folder`, as a block for
// CreateProcessW with CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentWithTemporaryFolder(const std::wstring& folder);

// The visible top-level window of the window framework's class that belongs to the process;
// null when it has none.
HWND FindMainWindowOf(DWORD processId);

// The lines of a text with CR LF line ends (each without its end); a last unterminated line
// is kept too.
std::vector<std::string> SplitLines(const std::string& text);

// The bodies of the lines of the log "QuenvarSoftLog.txt" in `folder` (with its trailing
// backslash): the text after the time stamp; a line without the stamp is kept as
// "unformatted: " and the line.
std::vector<std::string> LogBodies(const std::wstring& folder);

// One run of the program. A program still running when the object goes is ended, so that a
// failed test leaves no process behind.
class ProgramProcess
{
public:
    ProgramProcess() = default;
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // Starts the program with `temporaryFolder` as its TMP and TEMP and `currentFolder` as its
    // current folder; false, with GetLastError's code in StartError(), when it did not start.
    bool Start(const std::wstring& temporaryFolder, const std::wstring& currentFolder);
    // Waits until the program waits for input in its message loop (start-up has run), then
    // for its main window, up to `milliseconds` each; null when the program ended first or
    // no window came.
    HWND WaitForMainWindow(DWORD milliseconds);
    // True when the program ended within `milliseconds`; its exit code is then in *exitCode.
    bool WaitForEnd(DWORD milliseconds, DWORD* exitCode);

    DWORD Id() const { return m_id; }
    DWORD StartError() const { return m_startError; }

private:
    UniqueHandle m_process;
    DWORD m_id = 0;
    DWORD m_startError = 0;
};
} // namespace testsupport
