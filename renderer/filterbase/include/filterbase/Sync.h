#pragma once
// Locks and events of the filter layer: the program's critical section with its scoped
// lock, and a Win32 event owned by value.

#include <windows.h>

#include <framework/Lock.h>

#include <atomic>

namespace filterbase
{

// The filter layer locks with the program's one critical section.
using ::CriticalSection;
using ::ScopedLock;

// An unnamed event; IsValid() tells whether the platform could create it. A manual-reset
// event remembers what this process last did to it, so IsSet() asks no kernel call (a frame
// path tests its state once a sample); its handle is for waiting only. An auto-reset event,
// which a wait or another party (a clock's advise) changes, is asked each time.
class Event
{
public:
    explicit Event(bool manualReset) noexcept
        : m_handle(CreateEventW(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr)), m_manualReset(manualReset)
    {}
    ~Event()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const noexcept { return m_handle != nullptr; }
    HANDLE Handle() const noexcept { return m_handle; }
    void Set() noexcept
    {
        SetEvent(m_handle);
        m_set.store(true, std::memory_order_release);
    }
    void Reset() noexcept
    {
        ResetEvent(m_handle);
        m_set.store(false, std::memory_order_release);
    }
    // True when the event was signalled within `milliseconds`.
    bool Wait(DWORD milliseconds = INFINITE) const noexcept
    {
        return WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0;
    }
    bool IsSet() const noexcept { return m_manualReset ? m_set.load(std::memory_order_acquire) : Wait(0); }

private:
    HANDLE m_handle;
    const bool m_manualReset;
    std::atomic<bool> m_set{false};
};

} // namespace filterbase
