#pragma once
// The "TextFont" setting: a family name, a comma and a size in points. The drawing surface
// and the working area both read it through here, so that they agree on the fallback size.

#include <string>

// The size used when the setting carries none (or one that is not a positive number).
constexpr float kDefaultTextFontSize = 48.0f;

// Cuts the text at its last comma: the family is the part before it (the whole text without
// a comma), the size the whole number after it, or kDefaultTextFontSize.
void ParseTextFontSetting(const std::wstring& value, std::wstring* family, float* size);
