#pragma once
// Objects whose storage outlives every reference handed out: the process-wide singletons
// (a device enumerator, a frame callback, an endpoint notification client) and objects a
// test keeps on its stack.
//
// T names its interfaces with an InterfaceList as for SharedObject. References are counted
// (so an owner can check at its Shutdown() that every reference came back) but the last
// Release frees nothing: the object goes with its storage, after its owner has made sure no
// one holds it any more.

#include <framework/SharedObject.h>

template <class T>
class ProcessObject final : public T
{
public:
    template <class... Args>
    explicit ProcessObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return ObjectModelDetail::QueryInterfaceOf<T>(this, iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_refCount)); }

    // References handed out and not yet given back.
    LONG OutstandingReferences() const noexcept
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_refCount), 0, 0);
    }

private:
    volatile LONG m_refCount = 0;
};
