#pragma once
// The about dialog (dialog template 103 of the program's module): the product's icon, its
// name with the version and, below them, a page of information, "Resources\About.html",
// shown by the system's web browser control hosted in the dialog. Its size comes from
// "Resources\AboutProfile.ini" in DIPs. GUI thread only (a single-threaded apartment).

#include <windows.h>

#include <string>
#include <vector>

constexpr WORD kAboutDialogTemplateId = 103;
constexpr WORD kAboutIconId = 109;
constexpr int kAboutVersionControlId = 1025;
constexpr int kAboutBrowserControlId = 1027;
// The size in DIPs when the ini has none, or one that is not a positive number.
constexpr int kAboutDefaultSize = 500;

// Runs the dialog modally over the owner with the parameter as its initial parameter; the
// dialog's end value (the lParam of its closing message), -1 when it could not be made.
INT_PTR ShowAboutDialog(HWND owner, LPARAM parameter);

// The dialog's procedure: WM_INITDIALOG lays it out and opens the page (TRUE); id 1 (Enter)
// and WM_CLOSE end it with their lParam; everything else FALSE (Escape does not close it).
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The "ProductVersion" text of the file's version information in its first translation;
// empty when the file has no version information or the value is missing.
std::wstring GetProductVersion(const std::wstring& path);

// The group icon's entries in order, each made into an icon of its own size, up to the first
// entry 128 pixels wide or the first whose image cannot be loaded: the last icon made (null
// when none), every earlier one destroyed. The caller owns the result. `madeIcons`, when
// given, receives every icon made, in order.
HICON LoadGroupIcon(HMODULE module, UINT id, std::vector<HICON>* madeIcons = nullptr);

// The dialog's size in DIPs from the ini file's section "AboutLayoutData" ("AboutDialogWidth"
// and "AboutDialogHeight"): kAboutDefaultSize for a missing value and for one that is not a
// positive decimal number.
SIZE ReadAboutDialogSize(const std::wstring& iniPath);

// The folder of "About.html" and "AboutProfile.ini", with its trailing backslash: the
// program's Resources folder unless set; an empty text sets it back. For tests.
void SetAboutResourcesFolder(const std::wstring& folder);
std::wstring AboutResourcesFolder();
