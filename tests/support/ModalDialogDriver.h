#pragma once
// Dialogs of this thread, acted on from a thread timer that fires inside their modal loops,
// and the texts they show.
// Everything here runs on the test's own thread.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
namespace detail
{
inline BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM data)
{
    wchar_t className[64] = {};
    GetClassNameW(window, className, ARRAYSIZE(className));
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(data) = window;
        return FALSE;
    }
    return TRUE;
}
} // namespace detail

// A window's text, whole; empty for no window.
inline std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

// The first visible dialog window (class #32770) of the calling thread, or null.
inline HWND FindDialogOfThisThread()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), detail::FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Acts on the first visible dialog of this thread from a thread timer (every 50 ms), which
// fires inside the dialog's modal loop: each dialog that appears is handed to the next
// script, once; a script that pumps messages is not entered again. Once every script ran, a
// dialog still open about 10 s later fails the test and is cancelled, so that a fault cannot
// hang the run. One driver at a time, made and destroyed on the thread that shows the
// dialogs.
class ModalDialogDriver
{
public:
    using Script = std::function<void(HWND)>;

    explicit ModalDialogDriver(std::vector<Script> scripts) : m_scripts(std::move(scripts))
    {
        s_driver = this;
        m_timer = SetTimer(nullptr, 0, 50, &ModalDialogDriver::OnTimer);
    }
    ~ModalDialogDriver()
    {
        KillTimer(nullptr, m_timer);
        s_driver = nullptr;
    }
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    // Scripts that ran.
    size_t Ran() const { return m_next; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        ModalDialogDriver* self = s_driver;
        if (!self || self->m_busy) return;
        const HWND dialog = FindDialogOfThisThread();
        if (!dialog) return;
        if (self->m_next < self->m_scripts.size()) {
            if (self->m_seen.count(dialog)) return;
            self->m_seen.insert(dialog);
            self->m_busy = true;
            self->m_scripts[self->m_next++](dialog);
            self->m_busy = false;
        } else if (++self->m_ticksAfter == 200) {
            ADD_FAILURE() << "a dialog was still open after the last script";
            PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        }
    }

    static inline ModalDialogDriver* s_driver = nullptr;
    std::vector<Script> m_scripts;
    std::set<HWND> m_seen;
    size_t m_next = 0;
    bool m_busy = false;
    int m_ticksAfter = 0;
    UINT_PTR m_timer = 0;
};
} // namespace testsupport
