#pragma once
// Locks and events of the filter layer: the program's critical section with its scoped
// lock, and a Win32 event owned by value.

#include <windows.h>

#include <framework/Lock.h>

namespace filterbase
{

// The filter layer locks with the program's one critical section.
using ::CriticalSection;
using ::ScopedLock;

// An unnamed event; IsValid() tells whether the platform could create it.
class Event
{
public:
    explicit Event(bool manualReset) noexcept
        : m_handle(CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr))
    {}
    ~Event()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const noexcept { return m_handle != nullptr; }
    HANDLE Handle() const noexcept { return m_handle; }
    void Set() noexcept { SetEvent(m_handle); }
    void Reset() noexcept { ResetEvent(m_handle); }
    // True when the event was signalled within `milliseconds`.
    bool Wait(DWORD milliseconds = INFINITE) const noexcept
    {
        return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0;
    }
    bool IsSet() const noexcept { return Wait(0); }

private:
    HANDLE m_handle;
};

} // namespace filterbase
