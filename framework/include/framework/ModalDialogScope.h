#pragma once
// The modal dialogs the program is running.
//
// A modal dialog's loop goes on dispatching the messages posted to the thread, commands of
// the main window among them, and a command that opens a dialog would open it on top of the
// one running: every dialog of the program is owned by the main window (which disables the
// bars while it is up), and a command that would open one is refused while one runs.
//
// Threading: the dialogs run on the GUI thread; the count is atomic only so that any thread
// may ask.

#include <atomic>

class ModalDialogScope
{
public:
    // Made just before the dialog's call, destroyed when it has returned.
    ModalDialogScope() noexcept { ++s_running; }
    ~ModalDialogScope() { --s_running; }
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;

    // Whether a modal dialog of the program is up now.
    static bool Running() noexcept { return s_running.load() > 0; }

private:
    static inline std::atomic<int> s_running{0};
};
