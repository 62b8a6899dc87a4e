/*
 * Helpers that let the controls load on a thread of their own, open a Direct2D target over a
 * window, place a tool tip and close a draw pass. No state is kept between calls: the caller
 * passes in the owner, the brush or the repaint flag and guards it itself. A control's draw starts
 * with DrawsOnThisThread, which turns a call from a foreign thread into a repaint request, and
 * ends in FinishDraw, which decides whether a failure asks for another paint. Tool-tip messages
 * run from OnToolTipShow through IsToolTipShow to PlaceToolTip.
 */
#include "ControlSupport.h"

#include <framework/ComPtr.h>
#include <shell/DesignUnits.h>
#include <shell/Log.h>
#include <shell/WindowRenderTarget.h>

#include <commctrl.h>

#include <cmath>
#include <new>

namespace ControlSupport
{
namespace
{
// Lives on the heap because StartResourceThread may return before the thread reads it; once the
// thread exists, the thread deletes it.
struct ThreadStart
{
    IUnknown* owner;
    HRESULT (*routine)(void*);
    void* context;
};

DWORD WINAPI ResourceThreadEntry(void* parameter)
{
    ThreadStart* start = static_cast<ThreadStart*>(parameter);
    // The image loaders need COM on the calling thread; an apartment of the thread's own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    start->routine(start->context);
    // S_FALSE (COM was already initialised here) also needs its CoUninitialize, while a failed
    // call must not be balanced.
    if (SUCCEEDED(com)) CoUninitialize();
    // The owner is copied out because start is deleted first. Its release comes last: it may
    // destroy the object that the routine worked on.
    IUnknown* owner = start->owner;
    delete start;
    owner->Release();
    return 0;
}

struct ToolTipPlacement
{
    HWND toolTip;
    POINT cursor;
};

// Returns TRUE on every path, so that the enumeration goes on to the remaining monitors.
BOOL CALLBACK ToolTipMonitorEnumProc(HMONITOR monitor, HDC, RECT*, LPARAM data)
{
    const ToolTipPlacement* placement = reinterpret_cast<const ToolTipPlacement*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& work = info.rcWork;
    const POINT cursor = placement->cursor;
    if (cursor.x < work.left || cursor.x > work.right) return TRUE;

    RECT client{};
    ::GetClientRect(placement->toolTip, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    int x = cursor.x;
    // With a work area ending at 1920, a tip 200 wide and the cursor at 1800, x becomes 1720.
    if (x + width > work.right) x = work.right - width;
    int y = 0;
    // Where DipsToPixels changes nothing, the work area ends at 1040 and the tip is 30 high, a
    // cursor at 1000 gives 1030 > 1020 and the tip goes up to 978; a cursor at 900 puts it at 920.
    if (static_cast<float>(cursor.y + height) > static_cast<float>(work.bottom) - DipsToPixels(20.0f))
        y = static_cast<int>(static_cast<float>(cursor.y) - DipsToPixels(22.0f));
    else
        y = static_cast<int>(static_cast<float>(cursor.y) + DipsToPixels(20.0f));
    SetWindowPos(placement->toolTip, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}
} // namespace

bool StartResourceThread(IUnknown* owner, HRESULT (*routine)(void*), void* context, DWORD* threadId, HANDLE* thread)
{
    ThreadStart* start = new (std::nothrow) ThreadStart{owner, routine, context};
    if (!start) return false;
    // Taken before the thread exists, since the thread may finish and release it before
    // CreateThread returns.
    owner->AddRef();
    DWORD id = 0;
    const HANDLE handle = CreateThread(nullptr, 0, ResourceThreadEntry, start, 0, &id);
    if (!handle) {
        owner->Release();
        delete start;
        return false;
    }
    if (threadId) *threadId = id;
    if (thread)
        *thread = handle;
    else
        CloseHandle(handle);
    return true;
}

HRESULT CreateWindowTarget(ID2D1Factory* factory, IWindow* window, D2D1_RENDER_TARGET_TYPE type,
                           D2D1_PRESENT_OPTIONS presentOptions, ID2D1HwndRenderTarget** target)
{
    HWND hwnd = nullptr;
    // S_FALSE passes SUCCEEDED, so a caller must test for it before it uses the target.
    if (!factory || !window || FAILED(window->GetHwnd(&hwnd)) || !hwnd) return S_FALSE;
    RECT client{};
    const HRESULT hr = window->GetClientRect(&client);
    if (FAILED(hr)) return hr;

    float dpiX = 0.0f;
    float dpiY = 0.0f;
    factory->GetDesktopDpi(&dpiX, &dpiY);
    if (dpiX == 0.0f || dpiY == 0.0f) {
        dpiX = 96.0f;
        dpiY = 96.0f;
    }
    FitDpiToWorkArea(dpiX, dpiY);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        type, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX, dpiY);
    const D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProperties = D2D1::HwndRenderTargetProperties(
        hwnd, D2D1::SizeU(static_cast<UINT32>(client.right), static_cast<UINT32>(client.bottom)), presentOptions);
    return CreateWindowRenderTarget(factory, properties, hwndProperties, target);
}

bool IsOccluded(ID2D1HwndRenderTarget* target)
{
    return target && (target->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED) != 0;
}

void PlaceToolTip(HWND toolTip)
{
    if (!toolTip) return;
    ToolTipPlacement placement{toolTip, {}};
    if (!GetCursorPos(&placement.cursor)) return;
    EnumDisplayMonitors(nullptr, nullptr, ToolTipMonitorEnumProc, reinterpret_cast<LPARAM>(&placement));
}

bool IsToolTipShow(UINT message, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam) return false;
    return reinterpret_cast<const NMHDR*>(lParam)->code == TTN_SHOW;
}

bool OnToolTipShow(IWindow* window, UINT message, LPARAM lParam, LRESULT* result)
{
    if (!IsToolTipShow(message, lParam) || !result) return false;
    if (window) PlaceToolTip(window->GetToolTipHwnd());
    *result = 1;
    return true;
}

HRESULT ReplaceBrush(ID2D1RenderTarget* target, D2D1_COLOR_F color, ComPtr<ID2D1SolidColorBrush>& brush)
{
    if (!target) return E_FAIL;
    ComPtr<ID2D1SolidColorBrush> made;
    // Made in a local first, so that a failure leaves the caller's brush untouched.
    const HRESULT hr = target->CreateSolidColorBrush(color, made.Out());
    if (SUCCEEDED(hr)) brush = made;
    return hr;
}

bool WaitPumping(HANDLE event, DWORD milliseconds)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. Each round waits only for what is left, so a stream of messages does not extend the
    // time.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        const DWORD wait = MsgWaitForMultipleObjects(1, &event, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) return true;
        // Time ran out or the wait failed; the event's own state gives the answer.
        if (wait != WAIT_OBJECT_0 + 1) return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Posted again, because the loop that owns this thread must still see the quit.
                // The wait then ends early with the event's current state.
                PostQuitMessage(static_cast<int>(message.wParam));
                return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

bool DrawsOnThisThread(IWindow* window)
{
    HWND hwnd = nullptr;
    // Without a window handle there is no other thread to hand the drawing to.
    if (!window || FAILED(window->GetHwnd(&hwnd)) || !hwnd) return true;
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) return true;
    window->InvalidateRect(nullptr, false);
    return false;
}

HRESULT FinishDraw(HRESULT hr, bool drawn, const char* source, int line, IWindow* window, bool& repaintAsked)
{
    if (SUCCEEDED(hr) && drawn) {
        repaintAsked = false;
        return hr;
    }
    WriteLog("%s:%d:EndDraw Failed hr = %x", source, line, static_cast<unsigned>(hr));
    // In a run of three failures the first one invalidates and sets the flag, and the next two
    // only log; a success clears it for the next run.
    if (!repaintAsked && window) window->InvalidateRect(nullptr, false);
    repaintAsked = true;
    return E_FAIL;
}

float UiScale()
{
    const float scale = GetUiScale();
    // Callers divide their sizes by this, so zero must not get through.
    return scale > 0.0f ? scale : 1.0f;
}

int RoundHalfAwayFromZero(float x)
{
    // In double precision: 0.49999997f + 0.5f would round up to 1 in single precision.
    const double value = x;
    // 2.5 gives 3 and -2.5 gives -3, as the cast cuts towards zero. The argument must fit an int.
    if (value > 0.0) return static_cast<int>(value + 0.5);
    if (value < 0.0) return static_cast<int>(value - 0.5);
    return 0;
}
} // namespace ControlSupport
