// The COM server of OvVideoRenderer.dll: one class, the renderer filter, served through
// the filter layer's class factory and registered both as a COM class and as a
// DirectShow filter.

#include "OvVideoRenderer.h"

#include <filterbase/ClassFactory.h>
#include <filterbase/FilterSetup.h>
#include <filterbase/Module.h>

#include <olectl.h>

#include <string>

namespace {

const REGPINTYPES kInputPinTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL},
};

const REGFILTERPINS kPins[] = {{
    const_cast<LPWSTR>(L"Input"),
    TRUE,        // rendered
    FALSE,       // output
    FALSE,       // zero instances allowed
    FALSE,       // many instances allowed
    &CLSID_NULL, // connects to filter
    nullptr,     // connects to pin
    1,
    kInputPinTypes,
}};

const filterbase::FilterSetup kFilterSetup = {
    &CLSID_OvVideoRenderer, kOvVideoRendererName, MERIT_DO_NOT_USE, 1, kPins,
};

const filterbase::FactoryTemplate kFactoryTemplates[] = {{
    kOvVideoRendererName,
    &CLSID_OvVideoRenderer,
    &COvVideoRenderer::CreateInstance,
    nullptr,
    &kFilterSetup,
}};

constexpr int kFactoryTemplateCount = 1;

HRESULT RegisterFilters(bool doRegister)
{
    // The module recorded at entry: this library, wherever it was installed.
    std::wstring path;
    const HRESULT hr = filterbase::GetModulePath(filterbase::ModuleHandle(), path);
    if (FAILED(hr)) return hr;
    return filterbase::UpdateServerRegistration(kFactoryTemplates, kFactoryTemplateCount, path.c_str(), doRegister);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    filterbase::ModuleEntry(instance, reason, kFactoryTemplates, kFactoryTemplateCount);
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    return filterbase::GetClassObjectFromTable(kFactoryTemplates, kFactoryTemplateCount, clsid, iid, out);
}

STDAPI DllCanUnloadNow()
{
    return filterbase::CanUnloadModule();
}

STDAPI DllRegisterServer()
{
    return RegisterFilters(true);
}

STDAPI DllUnregisterServer()
{
    return RegisterFilters(false);
}
