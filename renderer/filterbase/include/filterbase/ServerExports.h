#pragma once
// The entry and the four exports of an in-process COM server over a factory table:
//     FILTERBASE_SERVER_EXPORTS(kFactoryTemplates, kFactoryTemplateCount)
// in exactly one source file of the library. Registration writes the table's classes (and
// the filters of those with a setup record) for the library's own file, wherever it is.

#include <filterbase/ClassFactory.h>
#include <filterbase/FilterSetup.h>
#include <filterbase/Module.h>

#include <string>

namespace filterbase
{

// (Un)registers the table for the file of the module recorded at entry.
inline HRESULT UpdateModuleRegistration(const FactoryTemplate* table, int count, bool doRegister) noexcept
{
    std::wstring path;
    const HRESULT hr = GetModulePath(ModuleHandle(), path);
    if (FAILED(hr)) return hr;
    return UpdateServerRegistration(table, count, path.c_str(), doRegister);
}

} // namespace filterbase

#define FILTERBASE_SERVER_EXPORTS(table, count)                                                                        \
    extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)                                           \
    {                                                                                                                  \
        filterbase::ModuleEntry(instance, reason, table, count);                                                       \
        return TRUE;                                                                                                   \
    }                                                                                                                  \
    STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)                                                  \
    {                                                                                                                  \
        return filterbase::GetClassObjectFromTable(table, count, clsid, iid, out);                                     \
    }                                                                                                                  \
    STDAPI DllCanUnloadNow()                                                                                           \
    {                                                                                                                  \
        return filterbase::CanUnloadModule();                                                                          \
    }                                                                                                                  \
    STDAPI DllRegisterServer()                                                                                         \
    {                                                                                                                  \
        return filterbase::UpdateModuleRegistration(table, count, true);                                               \
    }                                                                                                                  \
    STDAPI DllUnregisterServer()                                                                                       \
    {                                                                                                                  \
        return filterbase::UpdateModuleRegistration(table, count, false);                                              \
    }
