/*
 * Serves a DLL's class objects from a table of FactoryTemplate entries. GetClassObjectFromTable
 * finds the entry for a class identifier and wraps it in a ClassFactory, whose CreateInstance
 * calls the entry's create function and queries the new object for the wanted interface. The
 * factory holds a reference to the table entry, not a copy, so the table must outlive it.
 */
#include <filterbase/ClassFactory.h>

#include <filterbase/Module.h>

#include <new>

namespace filterbase
{
namespace
{

// One factory object per DllGetClassObject call; it keeps the module loaded while it lives.
class ClassFactory final : public IClassFactory
{
public:
    explicit ClassFactory(const FactoryTemplate& entry) noexcept : m_entry(entry) { AddModuleObject(); }
    ~ClassFactory() { RemoveModuleObject(); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            return GetInterface(static_cast<IClassFactory*>(this), out);
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        const LONG remaining = InterlockedDecrement(&m_references);
        if (remaining == 0) delete this;
        return static_cast<ULONG>(remaining);
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // An aggregated object hands its outer object only the inner unknown.
        if (outer && iid != IID_IUnknown) return E_NOINTERFACE;

        HRESULT hr = S_OK;
        UnknownBase* object = m_entry.create(outer, &hr);
        // A null object with a success code becomes E_OUTOFMEMORY, so success is not reported
        // without an object.
        if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete object;
            return hr;
        }
        // This reference brackets the query. The non-delegating calls count on the object itself,
        // not on an outer object, and a successful query leaves the caller holding its own
        // reference.
        object->NonDelegatingAddRef();
        hr = object->NonDelegatingQueryInterface(iid, out);
        object->NonDelegatingRelease();
        return hr;
    }

    STDMETHODIMP LockServer(BOOL lock) override
    {
        LockModule(lock != FALSE);
        return S_OK;
    }

private:
    volatile LONG m_references = 0;
    const FactoryTemplate& m_entry;
};

} // namespace

HRESULT GetClassObjectFromTable(const FactoryTemplate* table, int count, REFCLSID clsid, REFIID iid,
                                void** out) noexcept
{
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    for (int i = 0; i < count; ++i) {
        // The null test comes before the identifier is dereferenced. The first entry that matches
        // and can create objects wins.
        if (!table[i].clsid || *table[i].clsid != clsid || !table[i].create) continue;
        auto* factory = new (std::nothrow) ClassFactory(table[i]);
        if (!factory) return E_OUTOFMEMORY;
        // The count starts at zero: this makes it one, a successful query two, and the release
        // below leaves the caller's one. After a failed query the release reaches zero and deletes
        // the factory.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(iid, out);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace filterbase
