#pragma once
// Owning pointer to a COM interface: one reference per held pointer.

#include <unknwn.h>

#include <utility>

// The out-parameter slot of a ComPtr: converts to T** for a typed out parameter and to
// void** for the (riid, ppv) pair of creation and query calls.
template <class T>
class ComPtrOut
{
public:
    explicit ComPtrOut(T** slot) noexcept : m_slot(slot) {}
    operator T**() const noexcept { return m_slot; }
    operator void**() const noexcept { return reinterpret_cast<void**>(m_slot); }

private:
    T** m_slot;
};

template <class T>
class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    ComPtr(T* p) noexcept : m_ptr(p) { AddRefHeld(); }
    ComPtr(const ComPtr& other) noexcept : m_ptr(other.m_ptr) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U>
    ComPtr(const ComPtr<U>& other) noexcept : m_ptr(other.Get())
    {
        AddRefHeld();
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept
    {
        Assign(other.m_ptr);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept
    {
        Assign(p);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
        }
        return *this;
    }

    // Releases a held pointer early; the ComPtr is empty afterwards.
    void Reset() noexcept
    {
        T* p = m_ptr;
        m_ptr = nullptr;
        if (p) p->Release();
    }

    // The one way to pass a ComPtr as a COM out parameter: whatever was held is released
    // first. See ComPtrOut.
    ComPtrOut<T> Out() noexcept
    {
        Reset();
        return ComPtrOut<T>(&m_ptr);
    }

    HRESULT CopyTo(T** out) const noexcept
    {
        *out = m_ptr;
        if (m_ptr) m_ptr->AddRef();
        return S_OK;
    }

    // Hands the reference to the caller; the ComPtr is empty afterwards.
    T* Detach() noexcept
    {
        T* p = m_ptr;
        m_ptr = nullptr;
        return p;
    }

    // Takes over a reference the caller already owns.
    void Attach(T* p) noexcept
    {
        Reset();
        m_ptr = p;
    }

    T* Get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    bool operator!() const noexcept { return m_ptr == nullptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    // QueryInterface of the held pointer for the interface of `out`.
    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept
    {
        if (!m_ptr) {
            out.Reset();
            return E_POINTER;
        }
        return m_ptr->QueryInterface(__uuidof(U), out.Out());
    }

private:
    void AddRefHeld() noexcept
    {
        if (m_ptr) m_ptr->AddRef();
    }
    void Assign(T* p) noexcept
    {
        if (p) p->AddRef();
        T* old = m_ptr;
        m_ptr = p;
        if (old) old->Release();
    }

    T* m_ptr = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept
{
    return a.Get() == b.Get();
}
template <class T, class U>
bool operator!=(const ComPtr<T>& a, const ComPtr<U>& b) noexcept
{
    return a.Get() != b.Get();
}

// Releases *pp when it is set and clears it.
template <class T>
void SafeRelease(T** pp) noexcept
{
    if (pp && *pp) {
        (*pp)->Release();
        *pp = nullptr;
    }
}
