#pragma once
// What the device list and the capture device read of a video device.

#include <windows.h>
#include <dshow.h>

#include <string>

// Reads a string property of a device's property bag into `value`; on failure `value` keeps
// what it held.
HRESULT ReadDeviceString(IPropertyBag* bag, const wchar_t* name, std::wstring& value);
// The text in upper case.
std::wstring ToUpper(std::wstring text);
// The first pin of the filter whose pin category is PIN_CATEGORY_CAPTURE.
HRESULT FindCapturePin(IBaseFilter* filter, IPin** pin);
