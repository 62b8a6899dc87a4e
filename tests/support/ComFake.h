#pragma once
// One base for the tests' COM fakes, on the program's object model.
//
// A fake names its interfaces with an InterfaceList, as the program's objects do, and
// implements only their methods:
//
//     class Recording : public ISampleGrabberCB
//     {
//     public:
//         using InterfaceList = Interfaces<ISampleGrabberCB>;
//         ...
//     };
//
// On the test's stack it is a StackFake<Recording>: references are counted and never free
// anything, and the test reads OutstandingReferences() before the fake goes. On the heap it
// is made with SharedObject<Recording>::Create and freed with its last reference; its count
// is read with ReferenceCount. The controlling unknown of an aggregate is an OuterUnknown.

#include <framework/ProcessObject.h>
#include <framework/SharedObject.h>

#include <unknwn.h>

namespace testsupport
{
// A fake whose storage outlives every reference handed out (a local of the test or a member
// of an object that outlives the code it is given to).
template <class T>
using StackFake = ProcessObject<T>;

// The references `object` holds now, read as its AddRef/Release pair reports them (for a
// heap fake, whose Release frees it at zero: call it only while the test holds one).
inline ULONG ReferenceCount(IUnknown* object)
{
    object->AddRef();
    return object->Release();
}

// The controlling unknown of an aggregate, for tests of an object made as the inner part
// of another: answers IUnknown itself and every other interface through the inner object's
// non-delegating unknown, so the inner interfaces' AddRef and Release land here. Counts its
// own references, starting with the one of the test that made it, and frees nothing. Not a
// StackFake: its answers are not a fixed list of interfaces.
class OuterUnknown final : public IUnknown
{
public:
    OuterUnknown() = default;
    OuterUnknown(const OuterUnknown&) = delete;
    OuterUnknown& operator=(const OuterUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (!m_inner) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return m_inner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }

    // The inner object's non-delegating unknown, not counted here; null detaches it.
    void SetInner(IUnknown* inner) { m_inner = inner; }
    // References held, the test's own included.
    LONG OutstandingReferences() const
    {
        return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_references), 0, 0);
    }

private:
    IUnknown* m_inner = nullptr;
    volatile LONG m_references = 1;
};
} // namespace testsupport
