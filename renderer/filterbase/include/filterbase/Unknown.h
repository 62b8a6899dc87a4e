#pragma once
// The COM object root of the filter layer: a non-delegating IUnknown with aggregation.
// An object created inside an outer object forwards its public IUnknown calls to that
// outer unknown; on its own, the outer unknown is its non-delegating unknown.

#include <unknwn.h>

namespace filterbase
{

// Same slot layout as IUnknown, so a pointer to it can stand as the inner IUnknown.
struct INonDelegatingUnknown
{
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class UnknownBase : public INonDelegatingUnknown
{
public:
    explicit UnknownBase(IUnknown* outer) noexcept;
    virtual ~UnknownBase();
    UnknownBase(const UnknownBase&) = delete;
    UnknownBase& operator=(const UnknownBase&) = delete;

    // IUnknown only; derived classes add their interfaces and pass the rest here.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The unknown that public IUnknown calls go to: the outer object, or this object.
    IUnknown* GetOwner() const noexcept { return m_owner; }
    IUnknown* NonDelegatingUnknown() noexcept
    {
        return reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this));
    }

private:
    volatile LONG m_references = 0;
    IUnknown* const m_owner;
};

// Hands out `unknown` as the requested interface pointer, with one reference.
inline HRESULT GetInterface(IUnknown* unknown, void** out) noexcept
{
    if (!out) return E_POINTER;
    *out = unknown;
    unknown->AddRef();
    return S_OK;
}

} // namespace filterbase

// The public IUnknown of a class derived from UnknownBase: forwarded to its owner.
#define FILTERBASE_DECLARE_IUNKNOWN                                                                                    \
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override                                                       \
    {                                                                                                                  \
        return GetOwner()->QueryInterface(iid, out);                                                                   \
    }                                                                                                                  \
    STDMETHODIMP_(ULONG) AddRef() override                                                                             \
    {                                                                                                                  \
        return GetOwner()->AddRef();                                                                                   \
    }                                                                                                                  \
    STDMETHODIMP_(ULONG) Release() override                                                                            \
    {                                                                                                                  \
        return GetOwner()->Release();                                                                                  \
    }
