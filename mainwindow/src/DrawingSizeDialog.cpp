#include <mainwindow/DrawingSizeDialog.h>

namespace
{
constexpr WORD kDrawingSizeCommand = 107;

HWND HandleOf(IWindow* window)
{
    HWND hwnd = nullptr;
    if (window) window->GetHwnd(&hwnd);
    return hwnd;
}
} // namespace

HRESULT DrawingSizeDialogHandler::Create(IWindowMessageHandler** handler)
{
    return SharedObject<DrawingSizeDialogHandler>::Create(handler);
}

HRESULT DrawingSizeDialogHandler::SetWindow(IWindow* window)
{
    m_layoutWindow = window;
    return S_OK;
}

HRESULT DrawingSizeDialogHandler::Finalize()
{
    m_layoutWindow.Reset();
    return S_OK;
}

HRESULT DrawingSizeDialogHandler::OnInitDialog(HWND)
{
    const HWND dialog = HandleOf(m_window.Get());
    SendDlgItemMessageW(dialog, kDrawingSizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"16:9"));
    SendDlgItemMessageW(dialog, kDrawingSizeList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"4:3"));
    SendDlgItemMessageW(dialog, kDrawingSizeList, CB_SETCURSEL, 0, 0);
    return 0;
}

HRESULT DrawingSizeDialogHandler::OnCommand(WPARAM wParam, LPARAM)
{
    const HWND dialog = HandleOf(m_window.Get());
    HWND parent = nullptr;
    if (m_window) m_window->GetParentHwnd(&parent);
    if (LOWORD(wParam) != kDrawingSizeList || HIWORD(wParam) != CBN_SELCHANGE) return 0;
    const LRESULT index = SendDlgItemMessageW(dialog, kDrawingSizeList, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return 0;
    SendMessageW(parent, WM_COMMAND, static_cast<WPARAM>(index) * 65536 + kDrawingSizeCommand,
                 reinterpret_cast<LPARAM>(m_window.Get()));
    return 0;
}
