/*
 * Counts the kernel handles open in this process, and runs a program for a bounded time, handing
 * back its outcome as one record.
 */
#include "TestHandles.h"

namespace testsupport
{
DWORD ProcessHandleCount()
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count) return count;
    DWORD flags = 0;
    for (UINT_PTR value = 4; value < 0x20000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    return count;
}

ProcessRun RunProcess(const std::wstring& commandLine, DWORD milliseconds)
{
    ProcessRun run;
    std::wstring command = commandLine; // CreateProcessW may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        // Read straight after the failed call, before another call can replace the thread's last
        // error.
        run.startError = GetLastError();
        return run;
    }
    run.started = true;
    const UniqueHandle thread(process.hThread);
    const UniqueHandle program(process.hProcess);
    run.ended = WaitForSingleObject(program.Get(), milliseconds) == WAIT_OBJECT_0;
    // After a timeout this gives STILL_ACTIVE, so `ended` tells whether the program finished.
    GetExitCodeProcess(program.Get(), &run.exitCode);
    return run;
}
} // namespace testsupport
