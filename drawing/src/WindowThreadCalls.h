#pragma once
// Calls that must run on the thread of a window: timers without a window belong to the thread
// that sets them (and only that thread can kill them), and the system caret to the thread
// that made it. A call made on the window's own thread runs at once; from any other thread
// (the stylus thread, a streaming thread) it is queued and the window's thread runs it when
// its message loop next takes a message (a message hook on that thread, woken by a posted
// message).
//
// Threading: any thread may queue. Calls run in the order queued, one at a time, on the
// window's thread, without the queue's lock held, so a call may take the owner's locks.
// CancelWindowThreadCalls drops the owner's queued calls and waits for one of its calls that
// is running on another thread; after it returns no call of the owner runs.

#include <windows.h>

#include <functional>

// Runs `call` on the thread of `window` (at once when that is this thread or the window is
// gone); `owner` names the object the call belongs to. False when it could not be queued.
bool RunOnWindowThread(HWND window, const void* owner, std::function<void()> call);

// Drops the owner's queued calls and waits for its running one (not when that is this thread).
void CancelWindowThreadCalls(const void* owner);
