#pragma once
// Kernel handles of the tests: an owner that closes its handle, an event, and a process run
// to its end.

#include <windows.h>

#include <string>

namespace testsupport
{
// Owns one kernel handle and closes it when it goes. Both null and INVALID_HANDLE_VALUE
// (what CreateFileW gives on failure) count as no handle.
class UniqueHandle
{
public:
    explicit UniqueHandle(HANDLE handle = nullptr) noexcept : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(other.m_handle);
            other.m_handle = nullptr;
        }
        return *this;
    }

    void Reset(HANDLE handle = nullptr) noexcept
    {
        if (*this) CloseHandle(m_handle);
        m_handle = handle;
    }
    HANDLE Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle && m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// An unnamed event, reset by each wait that it ends unless it is a manual-reset one.
class TestEvent
{
public:
    explicit TestEvent(bool manualReset = false) : m_event(CreateEventW(nullptr, manualReset, FALSE, nullptr)) {}

    void Set() const { SetEvent(m_event.Get()); }
    void Reset() const { ResetEvent(m_event.Get()); }
    // True when the event was set within `milliseconds`.
    bool Wait(DWORD milliseconds) const { return WaitForSingleObject(m_event.Get(), milliseconds) == WAIT_OBJECT_0; }
    HANDLE Get() const { return m_event.Get(); }

private:
    UniqueHandle m_event;
};

// How a process run by RunProcess went.
struct ProcessRun
{
    bool started = false;
    DWORD startError = 0; // GetLastError of a start that failed
    bool ended = false;   // within the time given
    DWORD exitCode = STILL_ACTIVE;
};

// Starts `commandLine` (the program first, in quotes when its path holds spaces) with this
// process's environment and current folder, and waits up to `milliseconds` for its end. A
// process still running then is left running.
ProcessRun RunProcess(const std::wstring& commandLine, DWORD milliseconds);
// The kernel handles this process holds: GetProcessHandleCount, or where it answers 0 (this
// Wine answers 0 whatever is open) the handles GetHandleInformation finds among the values the
// platform gives out (multiples of 4 below 0x20000).
DWORD ProcessHandleCount();

} // namespace testsupport
