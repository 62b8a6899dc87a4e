/*
 * Helpers that read a video device: a string from its property bag, the upper-case form of a text,
 * and the capture pin of its filter.
 */
#include "DeviceProperties.h"

#include <framework/ComPtr.h>
#include <framework/Variant.h>

HRESULT ReadDeviceString(IPropertyBag* bag, const wchar_t* name, std::wstring& value)
{
    UniqueVariant variant;
    VARIANT* slot = variant.Out();
    // The type asked for.
    slot->vt = VT_BSTR;
    HRESULT hr = bag->Read(name, slot, nullptr);
    if (SUCCEEDED(hr)) {
        if (const wchar_t* text = variant.Text()) {
            // The length comes from the BSTR itself, so an empty string is a success that empties
            // `value`.
            value.assign(text, SysStringLen(variant.Get().bstrVal));
        } else {
            hr = E_FAIL;
        }
    }
    return hr;
}

std::wstring ToUpper(std::wstring text)
{
    // Converts in place by length, without relying on a terminator.
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

HRESULT FindCapturePin(IBaseFilter* filter, IPin** pin)
{
    *pin = nullptr;
    ComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr)) return hr;
    ComPtr<IPin> candidate;
    while (pins->Next(1, candidate.Out(), nullptr) == S_OK) {
        ComPtr<IKsPropertySet> properties;
        // A pin without a property set cannot state its category, so it is passed over rather than
        // ending the search.
        if (FAILED(candidate.As(properties))) continue;
        GUID category = GUID_NULL;
        DWORD returned = 0;
        // The category counts only if a whole GUID was returned. The match is detached, which
        // hands its reference to the caller.
        if (SUCCEEDED(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, sizeof(category),
                                      &returned)) &&
            returned == sizeof(category) && IsEqualGUID(category, PIN_CATEGORY_CAPTURE)) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}
