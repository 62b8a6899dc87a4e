#pragma once
#include <windows.h>

struct BuiltInText
{
    const wchar_t* key;
    const wchar_t* text;
};

struct BuiltInTable
{
    const wchar_t* fileName;
    const BuiltInText* texts;
    size_t count;
};

constexpr size_t kBuiltInTableCount = 5;
// Localizable, ColorPick, MainMenu, QVSDeviceSettings, QVSIntervalTimer.
extern const BuiltInTable kBuiltInTables[kBuiltInTableCount];
