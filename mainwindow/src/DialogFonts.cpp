#include <mainwindow/PreviewDialogs.h>

#include "DialogFonts.h"

#include <algorithm>

namespace
{
// The window property under which a control keeps the font it was given.
constexpr wchar_t kFittedFontProperty[] = L"VeltrixFittedFont";

void KeepFittedFont(HWND control, HFONT font)
{
    HANDLE previous = GetPropW(control, kFittedFontProperty);
    SetPropW(control, kFittedFontProperty, font);
    if (previous && previous != font) DeleteObject(previous);
}

void ReleaseFittedFont(HWND window)
{
    if (HANDLE font = RemovePropW(window, kFittedFontProperty)) DeleteObject(font);
}

BOOL CALLBACK ReleaseChildFont(HWND child, LPARAM)
{
    ReleaseFittedFont(child);
    return TRUE;
}
} // namespace

void FitControlFont(HWND control, const wchar_t* text, int points, bool setFont)
{
    if (!control) return;
    const wchar_t* shown = text ? text : L"";
    HFONT font = nullptr;
    SIZE extent{};
    bool measured = false;
    if (HDC dc = GetDC(control)) {
        const int height = MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
        font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Microsoft Sans Serif");
        if (font) {
            const HGDIOBJ previous = SelectObject(dc, font);
            measured = GetTextExtentPoint32W(dc, shown, lstrlenW(shown), &extent) != FALSE;
            SelectObject(dc, previous);
        }
        ReleaseDC(control, dc);
    }
    RECT rect{};
    GetWindowRect(control, &rect);
    const int width = rect.right - rect.left;
    if (measured && width < extent.cx && points > 1) {
        // Shrinks in proportion; each step is smaller, so the walk ends at 1 point at the latest.
        if (font) DeleteObject(font);
        FitControlFont(control, text, std::max(1, static_cast<int>(points * width / extent.cx)), true);
        return;
    }
    if (setFont && font) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        KeepFittedFont(control, font);
    } else if (font) {
        DeleteObject(font);
    }
    SetWindowTextW(control, shown);
}

void ReleaseFittedFonts(HWND dialog)
{
    EnumChildWindows(dialog, ReleaseChildFont, 0);
    ReleaseFittedFont(dialog);
}
