// The COM server of OvVideoRenderer.dll: one class, the renderer filter, served through
// the filter layer's class factory and registered both as a COM class and as a
// DirectShow filter.

#include <renderer/OvVideoRenderer.h>

#include <filterbase/ServerExports.h>

#include <olectl.h>

namespace
{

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

} // namespace

FILTERBASE_SERVER_EXPORTS(kFactoryTemplates, kFactoryTemplateCount)
