#include "WindowThreadCalls.h"

#include <framework/Lock.h>

#include <deque>
#include <map>
#include <utility>

namespace
{
struct QueuedCall
{
    DWORD thread;
    const void* owner;
    std::function<void()> call;
};

struct CallQueue
{
    CriticalSection lock;
    std::deque<QueuedCall> calls;
    std::map<DWORD, HHOOK> hooks;  // one message hook per window thread, kept
    const void* running = nullptr; // owner of the call running now
    DWORD runningThread = 0;
    HANDLE callEnded = nullptr; // set after every call
};

CallQueue& Queue()
{
    static CallQueue queue;
    return queue;
}

UINT WakeMessage()
{
    static const UINT message = RegisterWindowMessageW(L"Veltrix.DrawingSurface.WindowThreadCall");
    return message;
}

// Runs the queued calls of this thread, one at a time.
void RunQueuedCalls()
{
    CallQueue& queue = Queue();
    const DWORD thread = GetCurrentThreadId();
    for (;;) {
        QueuedCall next;
        {
            ScopedLock lock(queue.lock);
            auto found = queue.calls.begin();
            while (found != queue.calls.end() && found->thread != thread) ++found;
            if (found == queue.calls.end()) return;
            next = std::move(*found);
            queue.calls.erase(found);
            queue.running = next.owner;
            queue.runningThread = thread;
        }
        next.call();
        {
            ScopedLock lock(queue.lock);
            queue.running = nullptr;
            queue.runningThread = 0;
        }
        SetEvent(queue.callEnded);
    }
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM message)
{
    if (code == HC_ACTION && message) {
        MSG* msg = reinterpret_cast<MSG*>(message);
        if (msg->message == WakeMessage()) {
            // Taken here: the window's own procedure never sees the wake.
            if (removal == PM_REMOVE) {
                msg->message = WM_NULL;
                RunQueuedCalls();
            }
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}
} // namespace

bool RunOnWindowThread(HWND window, const void* owner, std::function<void()> call)
{
    const DWORD thread = window ? GetWindowThreadProcessId(window, nullptr) : 0;
    if (thread == 0 || thread == GetCurrentThreadId()) {
        call();
        return true;
    }
    CallQueue& queue = Queue();
    {
        ScopedLock lock(queue.lock);
        if (!queue.callEnded) queue.callEnded = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (queue.hooks.find(thread) == queue.hooks.end()) {
            HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, thread);
            if (!hook) return false;
            queue.hooks[thread] = hook;
        }
        queue.calls.push_back(QueuedCall{thread, owner, std::move(call)});
    }
    PostMessageW(window, WakeMessage(), 0, 0);
    return true;
}

void CancelWindowThreadCalls(const void* owner)
{
    CallQueue& queue = Queue();
    const DWORD thread = GetCurrentThreadId();
    for (;;) {
        {
            ScopedLock lock(queue.lock);
            for (auto it = queue.calls.begin(); it != queue.calls.end();)
                it = it->owner == owner ? queue.calls.erase(it) : it + 1;
            if (queue.running != owner || queue.runningThread == thread) return;
        }
        WaitForSingleObject(queue.callEnded, 10);
    }
}
