#pragma once
// What the controls share: their resource threads, their window render targets, the
// tool-tip placement and the rounding of their values.

#include <framework/ComPtr.h>
#include <framework/IWindow.h>

#include <d2d1.h>
#include <windows.h>

namespace ControlSupport
{
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000C); // D2DERR_RECREATE_TARGET

// Runs routine(context) on a thread of its own that holds a reference to `owner` while it
// runs and has COM (apartment-threaded) for its life. The thread's id goes to *threadId and
// its handle to *thread (closed at once when thread is null). False when the thread cannot
// be created: no reference is kept, and the caller runs the routine itself.
bool StartResourceThread(IUnknown* owner, HRESULT (*routine)(void*), void* context, DWORD* threadId, HANDLE* thread);

// An HWND target over the window's client area (client right x client bottom pixels) at
// the desktop DPI fitted to the work area, B8G8R8A8 premultiplied. S_FALSE, and no target,
// without factory or window, or while the window has no handle.
HRESULT CreateWindowTarget(ID2D1Factory* factory, IWindow* window, D2D1_RENDER_TARGET_TYPE type,
                           D2D1_PRESENT_OPTIONS presentOptions, ID2D1HwndRenderTarget** target);

// True when the target reports its window as occluded.
bool IsOccluded(ID2D1HwndRenderTarget* target);

// Moves the tool tip next to the cursor, inside the work area of every monitor that spans
// the cursor's x: left of the right edge, and above the cursor near the bottom.
void PlaceToolTip(HWND toolTip);

// True for a WM_NOTIFY whose header code is TTN_SHOW.
bool IsToolTipShow(UINT message, LPARAM lParam);

// For a TTN_SHOW with a result to fill: places the window's tool tip (PlaceToolTip), sets
// *result to 1 and returns true. False for any other message.
bool OnToolTipShow(IWindow* window, UINT message, LPARAM lParam, LRESULT* result);

// Replaces *brush with a new solid brush of the colour on the target; E_FAIL without target
// and a failure from the target keep the brush there.
HRESULT ReplaceBrush(ID2D1RenderTarget* target, D2D1_COLOR_F color, ComPtr<ID2D1SolidColorBrush>& brush);

// Waits for the event, handling this thread's messages meanwhile; true when it was set in
// time.
bool WaitPumping(HANDLE event, DWORD milliseconds);

// The end of a draw pass. One that succeeded and drew returns hr and clears repaintAsked
// (kept by the caller under its lock: whether a repaint was asked since the last draw that
// succeeded). One that failed or drew nothing logs "EndDraw Failed" with the source name and
// line, asks the window for one repaint after the first of a run of failed draws and returns
// E_FAIL. A draw that keeps failing must not repaint itself without end; every later draw
// still tries again.
HRESULT FinishDraw(HRESULT hr, bool drawn, const char* source, int line, IWindow* window, bool& repaintAsked);

// True when the calling thread is the window's own, where a control draws. Any other thread
// (a resource thread that has finished loading, a caller on a worker) asks the window for a
// repaint instead and gets false: the platform's multi-threaded Direct2D factory does not
// serialise drawing on every system (this Wine's crashes when two threads draw at once), and
// a paint on the window's thread is what the control would do next anyway.
bool DrawsOnThisThread(IWindow* window);

// The UI scale of the design units, 1 when it is not above 0.
float UiScale();

// For x > 0 the integer part of x + 0.5, for x < 0 that of x - 0.5, 0 for 0.
int RoundHalfAwayFromZero(float x);

inline D2D1_COLOR_F Color(float r, float g, float b, float a = 1.0f)
{
    return D2D1::ColorF(r, g, b, a);
}
} // namespace ControlSupport
