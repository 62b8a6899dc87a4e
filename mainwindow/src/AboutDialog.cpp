/*
 * Shows a modal About box with an icon, a version line and an HTML page, and supplies the helpers
 * that find, measure and load those parts. ShowAboutDialog runs the box, and AboutDialogProc
 * creates its state at WM_INITDIALOG, keeps it in DWLP_USER and tears it down at WM_DESTROY. In
 * between, InitializeAboutDialog lays the parts out from top to bottom, each placed by the heights
 * of those above it. The size file and the page come from one resources folder, so
 * SetAboutResourcesFolder has to run before the box opens to affect it.
 */
#include <mainwindow/AboutDialog.h>

#include <mainwindow/WebBrowser.h>

#include <framework/ModalDialogScope.h>
#include <shell/DesignUnits.h>
#include <shell/Localization.h>
#include <framework/ComPtr.h>
#include <framework/Utilities.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Empty means the default folder. File names are appended to it directly, so a folder set here
// must end in a backslash.
std::wstring g_resourcesFolder;

// What the dialog owns while it is open; in DWLP_USER.
struct AboutDialogState
{
    ComPtr<WebBrowser> browser;
    HICON icon = nullptr;
    bool oleStarted = false;
};

#pragma pack(push, 2)
// One image in an icon group resource, read straight from the resource bytes. The packing keeps it
// at 14 bytes; default alignment would pad it to 16, and every entry after the first would be
// misread.
struct GroupIconEntry
{
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
struct GroupIconHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// A result as long as the buffer means the path was cut, so the buffer doubles (260, 520, 1040
// characters) until the path fits with room to spare. Empty when the system gives no path.
std::wstring ModulePathOf(HMODULE module)
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// A missing file or key reads as 500. Parsing stops at the first character that is not a digit, so
// "640px" gives 640, while "abc" gives 0 and so the default size.
int ReadSizeValue(const std::wstring& iniPath, const wchar_t* key)
{
    wchar_t text[512] = {};
    GetPrivateProfileStringW(L"AboutLayoutData", key, L"500", text, 511, iniPath.c_str());
    const int value = std::atoi(WideToMultiByte(text, CP_ACP).c_str());
    // Zero, a negative value or no number at all would make a dialog too small to see.
    return value > 0 ? value : kAboutDefaultSize;
}

RECT WindowRectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The child's rectangle in the dialog's client coordinates.
RECT ChildRectIn(HWND dialog, HWND child)
{
    RECT rect = WindowRectOf(child);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// For a parent client area of 1000 by 800 and a dialog of 400 by 300, the corner is (300, 250) in
// the client area, then turned into screen coordinates. Without a parent the dialog stays where it
// is.
void CentreOverParent(HWND dialog)
{
    const HWND parent = GetParent(dialog);
    RECT client{};
    if (!parent || !GetClientRect(parent, &client)) return;
    const RECT own = WindowRectOf(dialog);
    POINT place{(client.right - (own.right - own.left)) / 2, (client.bottom - (own.bottom - own.top)) / 2};
    ClientToScreen(parent, &place);
    SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0,
                 SWP_ASYNCWINDOWPOS | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog is centred first because the resizing below grows or shrinks it around its current
// centre.
void InitializeAboutDialog(HWND dialog, AboutDialogState& state)
{
    const HMODULE program = GetModuleHandleW(nullptr);
    CentreOverParent(dialog);
    SetWindowTextW(dialog, GetLocalizedString(L"5kV-Vb-QxS.title").c_str());
    const std::wstring line =
        GetLocalizedString(L"1Xt-HY-uBw.title") + L" Ver:" + GetProductVersion(ModulePathOf(program));
    SetDlgItemTextW(dialog, kAboutVersionControlId, line.c_str());

    // The size: DIPs from the ini, in pixels, at most the work area.
    const SIZE wanted = ReadAboutDialogSize(AboutResourcesFolder() + L"AboutProfile.ini");
    UINT pixelWidth = 0, pixelHeight = 0;
    DipsToPixels(static_cast<int>(wanted.cx), static_cast<int>(wanted.cy), &pixelWidth, &pixelHeight);
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int width = std::min(static_cast<int>(pixelWidth), static_cast<int>(workArea.right - workArea.left));
    const int height = std::min(static_cast<int>(pixelHeight), static_cast<int>(workArea.bottom - workArea.top));
    const RECT current = WindowRectOf(dialog);
    // Half of the growth goes to each side: a dialog at 300 that widens from 400 to 600 moves to
    // 200, and its centre stays at 500.
    const int left = current.left - (width - (current.right - current.left)) / 2;
    const int top = current.top - (height - (current.bottom - current.top)) / 2;
    MoveWindow(dialog, left, top, width, height, TRUE);

    // The icon, centred near the top.
    HWND iconControl = GetDlgItem(dialog, -1);
    // The same 16-bit id can appear as -1 or, without sign extension, as 65535, so the second form
    // is tried when the first finds nothing.
    if (!iconControl) iconControl = GetDlgItem(dialog, 0xFFFF);
    int iconHeight = 0;
    if (iconControl) {
        state.icon = LoadGroupIcon(program, kAboutIconId);
        if (state.icon) SendMessageW(iconControl, STM_SETICON, reinterpret_cast<WPARAM>(state.icon), 0);
        // Measured after the icon is set, since a static control may resize itself to its icon.
        const RECT iconRect = ChildRectIn(dialog, iconControl);
        const int iconWidth = iconRect.right - iconRect.left;
        iconHeight = iconRect.bottom - iconRect.top;
        SetWindowPos(iconControl, nullptr, width / 2 - iconWidth / 2, 10, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The version line below it.
    int versionHeight = 0;
    if (HWND version = GetDlgItem(dialog, kAboutVersionControlId)) {
        const RECT versionRect = ChildRectIn(dialog, version);
        const int versionWidth = versionRect.right - versionRect.left;
        versionHeight = versionRect.bottom - versionRect.top;
        // The 20 is the 10 above the icon plus a gap of 10: an icon 128 high puts the line at 148.
        // Without an icon control the line sits at 20.
        SetWindowPos(version, nullptr, width / 2 - versionWidth / 2, iconHeight + 20, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The page below both.
    const HWND host = GetDlgItem(dialog, kAboutBrowserControlId);
    if (!host) return;
    // The result is not looked at here; the test of state.browser below decides whether a page is
    // loaded, and the dialog opens either way.
    WebBrowser::Create(host, state.browser.Out());
    const int browserWidth = static_cast<int>(static_cast<float>(width) - ScaleToFittedDpi(40.0f));
    const int browserHeight =
        static_cast<int>(static_cast<float>(height - versionHeight - iconHeight) - ScaleToFittedDpi(60.0f) -
                         static_cast<float>(GetSystemMetrics(SM_CYCAPTION)));
    SetWindowPos(host, nullptr, width / 2 - browserWidth / 2, iconHeight + versionHeight + 30, browserWidth,
                 browserHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (state.browser) {
        state.browser->SetRect(RECT{0, 0, browserWidth, browserHeight});
        state.browser->Navigate(AboutResourcesFolder() + L"About.html");
    }
}
} // namespace

void SetAboutResourcesFolder(const std::wstring& folder)
{
    g_resourcesFolder = folder;
}

std::wstring AboutResourcesFolder()
{
    return g_resourcesFolder.empty() ? GetAppDirectory() + L"Resources\\" : g_resourcesFolder;
}

SIZE ReadAboutDialogSize(const std::wstring& iniPath)
{
    return SIZE{ReadSizeValue(iniPath, L"AboutDialogWidth"), ReadSizeValue(iniPath, L"AboutDialogHeight")};
}

// Uses the first language and code page pair of the version resource: 0x0409 and 0x04b0 lead to
// the key 040904b0. Each failure gives an empty string, which leaves the dialog's line ending
// after "Ver:".
std::wstring GetProductVersion(const std::wstring& path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) return std::wstring();
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();

    const WORD* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(const_cast<WORD**>(&translation)), &length) ||
        !translation || length < 2 * sizeof(WORD))
        return std::wstring();
    wchar_t query[64] = {};
    swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], L"ProductVersion");
    const wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(const_cast<wchar_t**>(&value)), &length) ||
        !value || length == 0)
        return std::wstring();
    // The value points into the local block, so it is copied out before the block goes.
    return std::wstring(value);
}

// Makes the images in group order and returns the last one made, stopping after one 128 wide;
// widths 32, 48, 128 give the third. The caller destroys the returned icon. The handles in
// madeIcons include those already destroyed here, so they must not be used as live icons.
HICON LoadGroupIcon(HMODULE module, UINT id, std::vector<HICON>* madeIcons)
{
    const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    const HGLOBAL groupData = group ? LoadResource(module, group) : nullptr;
    const auto* header = groupData ? static_cast<const GroupIconHeader*>(LockResource(groupData)) : nullptr;
    if (!header || SizeofResource(module, group) < sizeof(GroupIconHeader)) return nullptr;
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(header + 1);
    // Limits the loop to entries that really fit: a 48-byte resource holds (48 - 6) / 14 = 3,
    // whatever the header's count says. The size check above keeps this subtraction from wrapping
    // around.
    const DWORD available = (SizeofResource(module, group) - sizeof(GroupIconHeader)) / sizeof(GroupIconEntry);

    HICON icon = nullptr;
    for (DWORD i = 0; i < header->count && i < available; ++i) {
        const GroupIconEntry& entry = entries[i];
        const HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)); // RT_ICON
        const HGLOBAL imageData = image ? LoadResource(module, image) : nullptr;
        auto* bits = imageData ? static_cast<BYTE*>(LockResource(imageData)) : nullptr;
        HICON made = bits ? CreateIconFromResourceEx(bits, entry.bytesInResource, TRUE, 0x30000, entry.width,
                                                     entry.height, LR_DEFAULTCOLOR)
                          : nullptr;
        // An image that cannot be made ends the search, and the icon made before it, if there is
        // one, is still returned.
        if (!made) break;
        if (madeIcons) madeIcons->push_back(made);
        if (icon) DestroyIcon(icon); // only the last one is handed out
        icon = made;
        if (entry.width == 128) break;
    }
    return icon;
}

// The result is the lParam of the message that closed the dialog, which for a click on OK is the
// button's window handle, or -1 when the dialog could not be created. The scope object lasts until
// the dialog has closed.
INT_PTR ShowAboutDialog(HWND owner, LPARAM parameter)
{
    const ModalDialogScope modal;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutDialogTemplateId), owner, AboutDialogProc,
                           parameter);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // When the allocation fails the dialog still opens, with its template's layout and texts,
        // and WM_DESTROY finds no state to free.
        auto* state = new (std::nothrow) AboutDialogState;
        if (state) {
            // OLE must be up before the browser control is made. Only a successful start is
            // recorded, because each one needs exactly one OleUninitialize on this thread.
            state->oleStarted = SUCCEEDED(OleInitialize(nullptr));
            SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
            InitializeAboutDialog(dialog, *state);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, lParam);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE: EndDialog(dialog, lParam); return TRUE;
    case WM_DESTROY: {
        // The host and the control go with the dialog.
        auto* state = reinterpret_cast<AboutDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // Cleared first, so that a message arriving during the teardown cannot reach state that is
        // being freed.
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        if (state) {
            if (state->browser) state->browser->Close();
            // Released by hand before OleUninitialize; left to the delete below, the reference
            // would go only after OLE had shut down.
            state->browser.Reset();
            if (state->icon) {
                // The control lets go of the icon before it is destroyed, so it never draws a dead
                // handle.
                SendDlgItemMessageW(dialog, -1, STM_SETICON, 0, 0);
                DestroyIcon(state->icon);
            }
            if (state->oleStarted) OleUninitialize();
            delete state;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}
