#pragma once
// The one critical section of the program and its scoped lock. Recursive (a thread that
// holds it may take it again), never fails to initialise on the supported systems.

#include <windows.h>

class CriticalSection
{
public:
    CriticalSection() noexcept { InitializeCriticalSection(&m_section); }
    ~CriticalSection() { DeleteCriticalSection(&m_section); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Lock() noexcept { EnterCriticalSection(&m_section); }
    void Unlock() noexcept { LeaveCriticalSection(&m_section); }
    // Takes the lock only when no other thread holds it; true when taken.
    bool TryLock() noexcept { return TryEnterCriticalSection(&m_section) != FALSE; }

private:
    CRITICAL_SECTION m_section;
};

// Holds a CriticalSection for the rest of its scope.
class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection& section) noexcept : m_section(section) { m_section.Lock(); }
    ~ScopedLock() { m_section.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& m_section;
};
