#include "MessagePump.h"

namespace testsupport
{
void PumpMessages()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds)
{
    const DWORD begin = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done()) return true;
        const DWORD spent = GetTickCount() - begin;
        if (spent >= milliseconds) return false;
        const DWORD left = milliseconds - spent;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 10 ? left : 10, QS_ALLINPUT);
    }
}
} // namespace testsupport
