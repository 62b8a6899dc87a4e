#include "TestHandles.h"

namespace testsupport
{
ProcessRun RunProcess(const std::wstring& commandLine, DWORD milliseconds)
{
    ProcessRun run;
    std::wstring command = commandLine; // CreateProcessW may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        run.startError = GetLastError();
        return run;
    }
    run.started = true;
    const UniqueHandle thread(process.hThread);
    const UniqueHandle program(process.hProcess);
    run.ended = WaitForSingleObject(program.Get(), milliseconds) == WAIT_OBJECT_0;
    GetExitCodeProcess(program.Get(), &run.exitCode);
    return run;
}
} // namespace testsupport
