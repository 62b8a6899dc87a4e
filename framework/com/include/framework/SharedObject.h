#pragma once
// Reference counting, interface lookup and two-phase creation for the program's objects.
//
// A class names its interfaces, in order, with
//     using InterfaceList = Interfaces<IFirst, ISecond, Base::InterfaceList>;
// where a nested Interfaces<...> (a base class's list) is walked in place. Every entry
// also answers IUnknown, so QueryInterface for IUnknown gives the first entry: the
// object's identity. Objects are made only by SharedObject<T>::Create.

#include <framework/ComPtr.h>
#include <framework/InterfaceIds.h>

#include <new>
#include <type_traits>
#include <utility>

template <class... I>
struct Interfaces
{
};

namespace ObjectModelDetail
{
template <class T>
struct IsInterfaceList : std::false_type
{
};
template <class... I>
struct IsInterfaceList<Interfaces<I...>> : std::true_type
{
};

template <class Self, class List>
struct InterfaceWalker;

template <class Self>
struct InterfaceWalker<Self, Interfaces<>>
{
    static bool Find(Self*, REFIID, void**) noexcept { return false; }
};

template <class Self, class First, class... Rest>
struct InterfaceWalker<Self, Interfaces<First, Rest...>>
{
    static bool Find(Self* self, REFIID iid, void** out) noexcept
    {
        if constexpr (IsInterfaceList<First>::value) {
            if (InterfaceWalker<Self, First>::Find(self, iid, out)) return true;
        } else {
            if (IsEqualIID(iid, __uuidof(First)) || IsEqualIID(iid, IID_IUnknown)) {
                *out = static_cast<First*>(self);
                return true;
            }
        }
        return InterfaceWalker<Self, Interfaces<Rest...>>::Find(self, iid, out);
    }
};

// QueryInterface over T's interface list: E_POINTER for a null out pointer, E_NOINTERFACE
// with *out null for an interface T does not name.
template <class T>
HRESULT QueryInterfaceOf(T* self, REFIID iid, void** out) noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!InterfaceWalker<T, typename T::InterfaceList>::Find(self, iid, out)) return E_NOINTERFACE;
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}
} // namespace ObjectModelDetail

template <class T>
class SharedObject final : public T
{
public:
    template <class... Args>
    explicit SharedObject(Args&&... args) : T(std::forward<Args>(args)...)
    {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return ObjectModelDetail::QueryInterfaceOf<T>(this, iid, out);
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    // Makes an object, runs its second phase when it has one, and hands out interface I.
    // A failed allocation gives E_FAIL and leaves *out untouched; a failed Initialize is
    // returned unchanged with the object destroyed and *out null.
    template <class I, class... Args>
    static HRESULT Create(I** out, Args&&... args)
    {
        SharedObject* object = new (std::nothrow) SharedObject(std::forward<Args>(args)...);
        if (!object) return E_FAIL;
        ComPtr<I> held(static_cast<I*>(object));
        return InitializeAndReturn(held, out);
    }
    template <class I, class... Args>
    static HRESULT Create(ComPtrOut<I> out, Args&&... args)
    {
        return Create(static_cast<I**>(out), std::forward<Args>(args)...);
    }

private:
    template <class I>
    static HRESULT InitializeAndReturn(const ComPtr<I>& held, I** out)
    {
        *out = nullptr;
        HRESULT hr = S_OK;
        ComPtr<IInitializable> initializable;
        if (SUCCEEDED(held.As(initializable))) {
            hr = initializable->Initialize();
        }
        if (SUCCEEDED(hr)) held.CopyTo(out);
        return hr;
    }

    volatile LONG m_refCount = 0;
};
