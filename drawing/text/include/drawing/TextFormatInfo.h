#pragma once
// The font record shared by the text tool, the text editor and the text operation.
// A plain record, copied by value; zero it with `TextFormatInfo info = {};`.

#include <dwrite.h>
#include <windows.h>

struct TextFormatInfo
{
    wchar_t familyName[1024];                   // zero-terminated family name
    wchar_t localeName[LOCALE_NAME_MAX_LENGTH]; // zero-terminated locale name
    float fontSize;                             // points where the device keeps it, pixels in the editor
    DWRITE_FONT_WEIGHT fontWeight;
    DWRITE_FONT_STRETCH fontStretch;
    DWRITE_FONT_STYLE fontStyle;
    UINT32 color; // ARGB colour of the drawing effect, 0 when there is none
    BOOL hasUnderline;
    BOOL hasStrikethrough;
};
