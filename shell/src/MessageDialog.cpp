#include <shell/MessageDialog.h>

#include <framework/ModalDialogScope.h>
#include <shell/Localization.h>

namespace
{

struct MessageDialogArguments
{
    const wchar_t* message;
    BOOL okOnly;
};

void InitializeDialog(HWND dialog, const MessageDialogArguments& arguments)
{
    // The message control has the id -1, which a template may store as 0xFFFF.
    HWND text = GetDlgItem(dialog, -1);
    if (!text) text = GetDlgItem(dialog, 0xFFFF);
    if (text) SetWindowTextW(text, arguments.message ? arguments.message : L"");
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (arguments.okOnly) {
        ShowWindow(cancel, SW_HIDE);
        SetDlgItemTextW(dialog, IDOK, L"OK");
    } else {
        ShowWindow(cancel, SW_SHOW);
        SetWindowTextW(cancel, GetLocalizedString(L"No").c_str());
        SetDlgItemTextW(dialog, IDOK, GetLocalizedString(L"Yes").c_str());
    }
    const POINT position = MessageDialogPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(dialog, nullptr, position.x, position.y, 0, 0,
                 SWP_ASYNCWINDOWPOS | SWP_DEFERERASE | SWP_NOOWNERZORDER | SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (lParam) InitializeDialog(dialog, *reinterpret_cast<const MessageDialogArguments*>(lParam));
        return 0; // the system sets no default focus
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, id);
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}
} // namespace

POINT MessageDialogPosition(int screenWidth, int screenHeight)
{
    return POINT{(screenWidth - 360) / 2, (screenHeight - 160) / 2};
}

INT_PTR ShowMessageDialog(HWND owner, const wchar_t* message, bool okOnly)
{
    MessageDialogArguments arguments{message, okOnly ? TRUE : FALSE};
    const ModalDialogScope modal;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMessageDialogTemplateId), owner,
                           MessageDialogProc, reinterpret_cast<LPARAM>(&arguments));
}
