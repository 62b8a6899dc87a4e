#pragma once
// The controls' lock: the program's critical section behind virtual lock and unlock, and its
// scoped lock. Everything else uses CriticalSection and ScopedLock from Lock.h.

#include <framework/Lock.h>

class CCritSec
{
public:
    CCritSec() noexcept = default;
    virtual ~CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    virtual void Lock() { m_section.Lock(); }
    virtual void Unlock() { m_section.Unlock(); }

private:
    CriticalSection m_section;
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
