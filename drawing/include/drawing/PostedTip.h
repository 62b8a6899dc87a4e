#pragma once
// Tips handed to the window that shows them. A sender never posts the address of a tip of its
// own, which it may rewrite on another thread or free before the message is read: it posts a
// copy made for the receiver, and the receiver takes that copy and owns it from then on.
//
// Every copy in flight is held in one process-wide table under its own lock (taken by no one
// who holds it while waiting for anything), so that:
// - a copy travels as a serial number (lParam), never as an address, so a receiver frees each
//   copy once, and a message whose lParam names no copy in flight (sent by someone else, taken
//   already, or dropped) gives nothing;
// - copies posted to a window that is gone before reading them (window destroyed, its queue
//   dropped) are freed at the next post, and a window that never reads keeps at most
//   kMostPostedTipsPerWindow of them (the oldest go first; their messages then give nothing).
//
// Any thread may post or drop; TakePostedTip is called by the thread that receives the message.

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>

// The record behind a ShowTip notification.
struct TipInfo
{
    std::wstring text;      // the localised title, a line feed, the value
    std::wstring imagePath; // full path of the tip's PNG below the program's Resources folder
    INT32 id = 0;
};

// The engine notification that shows a tip (carried under command id 144); lParam names a copy
// posted by PostEngineTip or sent by SendEngineTip, which the receiver takes with TakePostedTip.
constexpr UINT16 kShowTipNotification = 6;
constexpr std::size_t kMostPostedTipsPerWindow = 256;

// Posts WM_COMMAND, MAKEWPARAM(144, 6), with a copy of `tip` to the window; the copy is freed at
// once when the post fails. FALSE when nothing was posted.
BOOL PostEngineTip(HWND window, const TipInfo& tip);
// The same, sent (SendMessageW) and so for a window of the calling thread or one that may be
// waited for; a copy the receiver did not take is freed on return.
LRESULT SendEngineTip(HWND window, const TipInfo& tip);
// Posts WM_COMMAND, MAKEWPARAM(144, code), with a copy of `text` for the window: a notification
// whose text the sender keeps rewriting (a time, a height, a tool tip) travels as such a copy,
// a TipInfo holding only the text, which the receiver takes with TakePostedTip. FALSE when
// nothing was posted.
BOOL PostEngineText(HWND window, UINT16 code, const std::wstring& text);
// The copy a ShowTip or text notification carries, now owned by the caller; null when `value` is not a
// copy in flight.
std::unique_ptr<TipInfo> TakePostedTip(LPARAM value);
// Frees the copies in flight to the window (all windows for null); their messages give nothing.
std::size_t DropPostedTips(HWND window);
// How many copies are in flight to the window (all windows for null).
std::size_t PostedTipsInFlight(HWND window);
