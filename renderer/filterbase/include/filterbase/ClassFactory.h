#pragma once
// The class factory of a COM server built on the filter layer, serving the classes of a
// table that the module defines.

#include <filterbase/Unknown.h>

#include <windows.h>

namespace filterbase
{

struct FilterSetup;

// Creates a new object with the given outer unknown (may be null). Returns null with
// *result set on failure; a result pointer may be null.
using CreateInstanceFunction = UnknownBase*(WINAPI*)(IUnknown* outer, HRESULT* result);
// Called at module attach (TRUE) and detach (FALSE).
using InitRoutine = void(WINAPI*)(BOOL loading, const CLSID* clsid);

struct FactoryTemplate
{
    const wchar_t* name;
    const CLSID* clsid;
    CreateInstanceFunction create;
    InitRoutine init;         // may be null
    const FilterSetup* setup; // null: a COM class only, no filter registration
};

// DllGetClassObject over a table: a class factory for the entry whose class identifier
// matches, or CLASS_E_CLASSNOTAVAILABLE. Its CreateInstance with an outer unknown hands out
// only the inner unknown: asked for any other interface it returns E_NOINTERFACE and null.
HRESULT GetClassObjectFromTable(const FactoryTemplate* table, int count, REFCLSID clsid, REFIID iid,
                                void** out) noexcept;

} // namespace filterbase
