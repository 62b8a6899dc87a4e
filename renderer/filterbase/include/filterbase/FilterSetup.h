#pragma once
// Registration of a COM server's classes: the class keys of an in-process server and
// the filter entries that the platform's filter mapper keeps.

#include <filterbase/ClassFactory.h>

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

// What the filter mapper records of a filter (a version-1 filter registration).
struct FilterSetup
{
    const CLSID* clsid;
    const wchar_t* name;
    DWORD merit;
    UINT pinCount;
    const REGFILTERPINS* pins;
};

// HKEY_CLASSES_ROOT\CLSID\{clsid} with `name` as default value and its InprocServer32 key
// (default value `modulePath`, "ThreadingModel" = `threadingModel`). Registry failures come
// back as HRESULT_FROM_WIN32 of their code.
HRESULT RegisterInprocServer(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath,
                             const wchar_t* threadingModel) noexcept;
// Deletes HKEY_CLASSES_ROOT\CLSID\{clsid} with everything below it.
HRESULT UnregisterInprocServer(const CLSID& clsid) noexcept;

// The filter entry in `category` (no instance name, so the class identifier names it).
HRESULT RegisterFilterSetup(IFilterMapper2* mapper, const FilterSetup& setup, const CLSID& category) noexcept;
HRESULT UnregisterFilterSetup(IFilterMapper2* mapper, const FilterSetup& setup, const CLSID& category) noexcept;

// DllRegisterServer / DllUnregisterServer over a factory table, for the server at
// `modulePath`, with the filters in the legacy DirectShow category and threading model
// "Both". Registering writes every class key before the filter entries; unregistering
// removes the filter entries first and keeps the class keys when that fails. COM is
// initialised on the calling thread for the call (and left as it was); a thread already
// in the multithreaded apartment registers there.
HRESULT UpdateServerRegistration(const FactoryTemplate* table, int count, const wchar_t* modulePath,
                                 bool doRegister) noexcept;

} // namespace filterbase
