#pragma once
// A platform critical section with virtual lock and unlock, and its scoped lock.

#include <windows.h>

class CCritSec
{
public:
    CCritSec() noexcept { InitializeCriticalSection(&m_section); }
    virtual ~CCritSec() { DeleteCriticalSection(&m_section); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    virtual void Lock() { EnterCriticalSection(&m_section); }
    virtual void Unlock() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class ScopedCritSecLock
{
public:
    explicit ScopedCritSecLock(CCritSec* lock) noexcept : m_lock(lock) { m_lock->Lock(); }
    ~ScopedCritSecLock() { m_lock->Unlock(); }
    ScopedCritSecLock(const ScopedCritSecLock&) = delete;
    ScopedCritSecLock& operator=(const ScopedCritSecLock&) = delete;

private:
    CCritSec* m_lock;
};

// Scoped hold of a plain platform critical section, for the classes that keep one.
class ScopedCriticalSection
{
public:
    explicit ScopedCriticalSection(CRITICAL_SECTION& section) noexcept : m_section(section)
    {
        EnterCriticalSection(&m_section);
    }
    ~ScopedCriticalSection() { LeaveCriticalSection(&m_section); }
    ScopedCriticalSection(const ScopedCriticalSection&) = delete;
    ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

private:
    CRITICAL_SECTION& m_section;
};
