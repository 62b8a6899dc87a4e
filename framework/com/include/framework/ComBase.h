#pragma once
// A lighter reference-counted base for the text-rendering classes: the interfaces are a
// QiList chain, optionally headed by QiListSelf, which also answers the class's own id.

#include <framework/ComPtr.h>

#include <unknwn.h>

struct QiListNil
{
protected:
    HRESULT QueryInterfaceChain(REFIID, void**) noexcept { return E_NOINTERFACE; }
};

template <class I, class Next = QiListNil>
struct QiList : public I, public Next
{
protected:
    HRESULT QueryInterfaceChain(REFIID iid, void** out) noexcept
    {
        if (IsEqualIID(iid, __uuidof(I))) {
            *out = static_cast<I*>(this);
            return S_OK;
        }
        return Next::QueryInterfaceChain(iid, out);
    }
    IUnknown* FirstInterface() noexcept { return static_cast<I*>(this); }
};

// Answers the id of class K (the object itself, as K*) before the ids of the chain.
template <class K, class Chain>
struct QiListSelf : public Chain
{
protected:
    HRESULT QueryInterfaceChain(REFIID iid, void** out) noexcept
    {
        if (IsEqualIID(iid, __uuidof(K))) {
            *out = static_cast<K*>(this);
            return S_OK;
        }
        return Chain::QueryInterfaceChain(iid, out);
    }
};

template <class L>
class ComBase : public L
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        HRESULT hr = L::QueryInterfaceChain(iid, out);
        if (hr == E_NOINTERFACE && IsEqualIID(iid, IID_IUnknown)) {
            // Every COM object answers IUnknown, with its first interface as identity.
            *out = L::FirstInterface();
            hr = S_OK;
        }
        if (SUCCEEDED(hr)) static_cast<IUnknown*>(*out)->AddRef();
        return hr;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG count = InterlockedDecrement(&m_refCount);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

protected:
    ComBase() = default;
    virtual ~ComBase() = default;

private:
    volatile LONG m_refCount = 0;
};
