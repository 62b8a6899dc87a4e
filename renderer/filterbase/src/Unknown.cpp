#include <filterbase/Unknown.h>

#include <filterbase/Module.h>

namespace filterbase
{

UnknownBase::UnknownBase(IUnknown* outer) noexcept
    : m_owner(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)))
{
    AddModuleObject();
}

UnknownBase::~UnknownBase()
{
    RemoveModuleObject();
}

HRESULT STDMETHODCALLTYPE UnknownBase::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown) return GetInterface(NonDelegatingUnknown(), out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE UnknownBase::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE UnknownBase::NonDelegatingRelease()
{
    const LONG remaining = InterlockedDecrement(&m_references);
    if (remaining == 0) {
        // A reference held during destruction must not start a second one.
        m_references = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(remaining);
}

} // namespace filterbase
