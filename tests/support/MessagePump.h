#pragma once
// This thread's message queue, handled while a test waits for what its windows do.

#include <windows.h>

#include <functional>

namespace testsupport
{
// Handles what is waiting in this thread's queue, sent and posted; a quit message is taken
// out of the way.
void PumpMessages();

// Handles this thread's messages until `done` holds, looking again whenever a message
// arrives and at least every 10 ms, for up to `milliseconds`; whether it held.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds);
} // namespace testsupport
