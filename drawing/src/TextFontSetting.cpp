#include <drawing/TextFontSetting.h>

#include <cstdlib>

void ParseTextFontSetting(const std::wstring& value, std::wstring* family, float* size)
{
    const size_t comma = value.rfind(L',');
    int points = 0;
    if (comma == std::wstring::npos) {
        *family = value;
    } else {
        *family = value.substr(0, comma);
        // The digits are read as narrow text; anything else ends the number.
        std::string digits;
        for (wchar_t c : value.substr(comma + 1)) digits.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        points = std::atoi(digits.c_str());
    }
    // DirectWrite refuses a size of 0.
    *size = points > 0 ? static_cast<float>(points) : kDefaultTextFontSize;
}
