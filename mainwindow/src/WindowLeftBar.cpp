/*
 * Builds a bar of buttons from a layout table and a parallel table of icons and tooltips, and
 * relays between these buttons and the parent window. A click arrives as a window pointer, is
 * matched to a slot and leaves as a command; a notification arrives as a code and a value and
 * adjusts the state of a button. The slot number ties the parts together: it indexes the layout,
 * the icon table and the button array, so these must keep one order.
 */
#include <mainwindow/WindowLeftBar.h>

#include <mainwindow/BarTables.h>

#include <shell/Localization.h>

namespace
{
struct LeftButton
{
    const wchar_t* icon;
    const wchar_t* toolTipKey;
};
// In table order, which is the order of the slots.
const LeftButton kLeftButtons[kLeftBarRowCount] = {
    {L"Resources\\button_undo.png", L"eri-n4-5K7.ibShadowedToolTip"},
    {L"Resources\\button_redo.png", L"O7Z-yE-LuM.ibShadowedToolTip"},
    {L"Resources\\button_eraseall.png", L"VTY-sj-aZm.ibShadowedToolTip"},
    {L"Resources\\button_snapshoot.png", L"Ef5-kv-RD1.ibShadowedToolTip"},
    {L"Resources\\button_import.png", L"rIj-Kg-o7C.ibShadowedToolTip"},
    {L"Resources\\button_export.png", L"3Bm-tf-ncm.ibShadowedToolTip"},
    {L"Resources\\button_freeze.png", L"MJQ-yR-YhY.ibShadowedToolTip"},
    {L"Resources\\button_selftimer.png", L"98s-Uq-BBd.ibShadowedToolTip"},
    {L"Resources\\button_fliph.png", L"4HC-M6-jHH.ibShadowedToolTip"},
    {L"Resources\\button_flipv.png", L"AM5-MI-VDN.ibShadowedToolTip"},
    {L"Resources\\button_wb.png", L"PaP-rg-Tck.ibShadowedToolTip"},
};

// Command numbers sent to the parent by OnClicked.
constexpr WORD kUndoCommand = 32;
constexpr WORD kRedoCommand = 33;
constexpr WORD kSnapshotCommand = 34;
constexpr WORD kImportCommand = 35;
constexpr WORD kExportCommand = 36;
constexpr WORD kFreezeCommand = 37;
constexpr WORD kHorizontalFlipCommand = 39;
constexpr WORD kVerticalFlipCommand = 40;
constexpr WORD kIntervalTimerCommand = 41;
constexpr WORD kWhiteBalanceCommand = 42;
constexpr WORD kEraseAllCommand = 67;

// Notification codes, read from the high word of wParam by OnNotification. They are a numbering of
// their own, apart from the commands above.
constexpr WORD kUndoAvailable = 0;
constexpr WORD kRedoAvailable = 1;
constexpr WORD kFreezeState = 17;
constexpr WORD kWhiteBalancePanelClosed = 19;
constexpr WORD kWhiteBalanceAvailable = 20;

// The distance of the interval-timer dialog's point from the button, in screen pixels.
constexpr int kTimerPointRight = 3;
// Subtracted from the button's top edge, because y grows downwards on the screen.
constexpr int kTimerPointUp = 160;
} // namespace

HRESULT WindowLeftBar::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowLeftBar>::Create(handler);
}

// Mode 0 shows the five listed buttons and any other mode hides them; the remaining slots are not
// touched. A slot without a button is skipped.
HRESULT WindowLeftBar::SetMode(INT32 mode)
{
    for (Slot slot : {kFreeze, kIntervalTimer, kVerticalFlip, kHorizontalFlip, kWhiteBalance})
        if (m_buttons[slot]) m_buttons[slot]->Show(mode == 0);
    return S_OK;
}

HRESULT WindowLeftBar::OnCreate()
{
    HRESULT hr = S_OK;
    for (UINT slot = 0; slot < kSlotCount; ++slot) {
        const LayoutEntry& row = LeftBarTable[slot];
        ComPtr<IWindowMessageHandler> button;
        hr = Button::Create(button.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(m_buttons[slot].Out(), button.Get(), BarImagePath(kLeftButtons[slot].icon),
                                 GetLocalizedString(kLeftButtons[slot].toolTipKey), static_cast<float>(row.x),
                                 static_cast<float>(row.y), static_cast<float>(row.width),
                                 static_cast<float>(row.height));
    }
    // Both start disabled and become usable when a notification brings a non-zero value.
    SetButtonState(m_buttons[kUndo].Get(), ButtonStateDisabled);
    SetButtonState(m_buttons[kRedo].Get(), ButtonStateDisabled);
    return hr;
}

HRESULT WindowLeftBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND parent = ParentHandle();
    if (!m_window) return S_OK;
    // The low word decides how lParam is read: for a notification it is a plain value, otherwise
    // the pointer of the clicked window. The test must come before the cast is used.
    if (LOWORD(wParam) == kBarNotification)
        OnNotification(HIWORD(wParam), lParam);
    else
        OnClicked(reinterpret_cast<IWindow*>(lParam), parent);
    return S_OK;
}

void WindowLeftBar::OnNotification(WORD code, LPARAM value)
{
    switch (code) {
    case kUndoAvailable: SetButtonState(m_buttons[kUndo].Get(), value ? ButtonStateNormal : ButtonStateDisabled); break;
    case kRedoAvailable: SetButtonState(m_buttons[kRedo].Get(), value ? ButtonStateNormal : ButtonStateDisabled); break;
    case kFreezeState: // non-zero: the picture is live again
        SetButtonState(m_buttons[kFreeze].Get(), value ? ButtonStateNormal : ButtonStateSelected);
        break;
    case kWhiteBalancePanelClosed:
        if (!ButtonOf(m_buttons[kWhiteBalance].Get())) break;
        if (value) {
            SetButtonState(m_buttons[kWhiteBalance].Get(), ButtonStateSelected);
        } else {
            // Cleared so that the next click computes 1 - 0 = 1. Left at 1, that click would send
            // 0 although the button looks normal.
            m_whiteBalanceFlag = 0;
            SetButtonState(m_buttons[kWhiteBalance].Get(), ButtonStateNormal);
        }
        break;
    case kWhiteBalanceAvailable:
        SetButtonState(m_buttons[kWhiteBalance].Get(), value ? ButtonStateNormal : ButtonStateDisabled);
        break;
    default: break;
    }
}

void WindowLeftBar::OnClicked(IWindow* clicked, HWND parent)
{
    if (!clicked) return;
    // Compared in this order; the first match acts.
    static const Slot kOrder[] = {kRedo,   kUndo,           kEraseAll,     kSnapshot,      kImport,      kExport,
                                  kFreeze, kHorizontalFlip, kVerticalFlip, kIntervalTimer, kWhiteBalance};
    // kSlotCount is no valid slot, so it stands for "no match" after the search.
    Slot slot = kSlotCount;
    for (Slot candidate : kOrder)
        if (m_buttons[candidate] && m_buttons[candidate].Get() == clicked) {
            slot = candidate;
            break;
        }
    if (slot == kSlotCount) return;
    ComPtr<IButton> button = ButtonOf(clicked);
    if (!button) return;

    // For buttons that keep no state: the button goes back to Normal and the command carries the
    // value 0.
    const auto plain = [&](WORD command) {
        button->SetState(ButtonStateNormal);
        SendBarCommand(parent, command, 0, clicked);
    };
    // Normal turns on (Selected), Selected turns off (Normal); other states send nothing.
    const auto toggle = [&](WORD command, WORD on, WORD off) {
        ButtonState state = ButtonStateNormal;
        if (FAILED(button->GetState(&state))) return;
        if (state == ButtonStateNormal) {
            button->SetState(ButtonStateSelected);
            SendBarCommand(parent, command, on, clicked);
        } else if (state == ButtonStateSelected) {
            button->SetState(ButtonStateNormal);
            SendBarCommand(parent, command, off, clicked);
        }
    };

    switch (slot) {
    case kRedo: plain(kRedoCommand); break;
    case kUndo: plain(kUndoCommand); break;
    case kEraseAll: plain(kEraseAllCommand); break;
    case kSnapshot: plain(kSnapshotCommand); break;
    case kImport: plain(kImportCommand); break;
    case kExport: plain(kExportCommand); break;
    // Freeze sends the button state constants themselves as its values, whereas the two flips send
    // 1 for on and 0 for off.
    case kFreeze: toggle(kFreezeCommand, ButtonStateSelected, ButtonStateNormal); break;
    case kHorizontalFlip: toggle(kHorizontalFlipCommand, 1, 0); break;
    case kVerticalFlip: toggle(kVerticalFlipCommand, 1, 0); break;
    case kIntervalTimer: {
        button->SetState(ButtonStateNormal);
        // For a button at left 10 and top 500 with width 40, the point is x = 10 + 40 + 3 = 53 and
        // y = 500 - 160 = 340.
        RECT rect{};
        UINT width = 0, height = 0;
        clicked->GetRect(&rect);
        clicked->GetSize(&width, &height);
        // Valid only during the send: the receiver copies it.
        POINT point{rect.left + static_cast<LONG>(width) + kTimerPointRight, rect.top - kTimerPointUp};
        // Here lParam carries the address of the point, where the other commands pass the clicked
        // button.
        SendBarCommand(parent, kIntervalTimerCommand, 1, reinterpret_cast<LPARAM>(&point));
        break;
    }
    case kWhiteBalance:
        // The flag, not the button state, remembers whether the last click sent 1 or 0, since the
        // button is set to Normal on each click. A panel notification with value 0 resets it.
        m_whiteBalanceFlag = 1 - m_whiteBalanceFlag;
        button->SetState(ButtonStateNormal);
        SendBarCommand(parent, kWhiteBalanceCommand, static_cast<WORD>(m_whiteBalanceFlag), clicked);
        break;
    default: break;
    }
}
