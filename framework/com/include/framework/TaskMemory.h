#pragma once
// A block of COM task memory (CoTaskMemAlloc) owned by one holder and freed when it goes.

#include <objbase.h>

template <class T>
class TaskMemory
{
public:
    TaskMemory() noexcept = default;
    explicit TaskMemory(T* block) noexcept : m_block(block) {}
    ~TaskMemory() { Reset(); }
    TaskMemory(const TaskMemory&) = delete;
    TaskMemory& operator=(const TaskMemory&) = delete;
    TaskMemory(TaskMemory&& other) noexcept : m_block(other.Detach()) {}
    TaskMemory& operator=(TaskMemory&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_block = other.Detach();
        }
        return *this;
    }

    void Reset() noexcept
    {
        if (m_block) CoTaskMemFree(m_block);
        m_block = nullptr;
    }
    // For an out parameter: whatever was held is freed first.
    T** Out() noexcept
    {
        Reset();
        return &m_block;
    }
    // Hands the block to the caller, who frees it.
    T* Detach() noexcept
    {
        T* block = m_block;
        m_block = nullptr;
        return block;
    }
    T* Get() const noexcept { return m_block; }
    explicit operator bool() const noexcept { return m_block != nullptr; }

private:
    T* m_block = nullptr;
};
