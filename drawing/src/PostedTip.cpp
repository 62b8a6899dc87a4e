#include <drawing/PostedTip.h>

#include <drawing/DrawingHistory.h>
#include <framework/Lock.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {
// A copy travels as its serial number, not its address: a message left over from a dropped
// copy never takes a later copy that the heap put at the same address.
struct InFlight
{
    HWND window;
    LPARAM serial;
    TipInfo* tip;
};

// Constructed on first use and never destroyed: a post may come from a thread that outlives
// the static destructors' turn. The copies hold only strings.
struct InFlightTable
{
    CriticalSection lock;
    std::vector<InFlight> entries; // oldest first
    ULONG lastSerial = 0;
};

InFlightTable& Table()
{
    static InFlightTable* const table = new InFlightTable;
    return *table;
}

// Takes the copies of windows that are gone, and the oldest beyond the window's limit, out of
// the table; the caller frees them after letting the lock go. Table lock held.
void TakeStale(std::vector<InFlight>& entries, HWND window, std::vector<TipInfo*>& stale)
{
    std::size_t forWindow = 0;
    for (const InFlight& entry : entries)
        if (entry.window == window) ++forWindow;
    auto kept = entries.begin();
    for (InFlight& entry : entries) {
        bool drop = !IsWindow(entry.window);
        if (!drop && entry.window == window && forWindow >= kMostPostedTipsPerWindow) {
            drop = true;
            --forWindow;
        }
        if (drop)
            stale.push_back(entry.tip);
        else
            *kept++ = entry;
    }
    entries.erase(kept, entries.end());
}

// Registers a copy of `tip` for the window: the serial number it travels as, 0 when out of
// memory.
LPARAM Register(HWND window, const TipInfo& tip)
{
    std::unique_ptr<TipInfo> copy(new (std::nothrow) TipInfo(tip));
    if (!copy) return 0;
    std::vector<TipInfo*> stale;
    LPARAM serial = 0;
    InFlightTable& table = Table();
    {
        ScopedLock lock(table.lock);
        TakeStale(table.entries, window, stale);
        if (++table.lastSerial == 0) ++table.lastSerial; // 0 is no copy
        try {
            table.entries.push_back({window, static_cast<LPARAM>(table.lastSerial), copy.get()});
            serial = static_cast<LPARAM>(table.lastSerial);
            copy.release();
        } catch (const std::bad_alloc&) {
        }
    }
    for (TipInfo* old : stale) delete old;
    return serial;
}

// Posts the notification with a copy of `tip`; the copy is freed at once when the post fails.
BOOL PostCopy(HWND window, UINT16 code, const TipInfo& tip)
{
    if (!window) return FALSE;
    const LPARAM serial = Register(window, tip);
    if (!serial) return FALSE;
    if (PostEngineNotification(window, code, serial)) return TRUE;
    // Not posted: nobody will take it.
    TakePostedTip(serial);
    return FALSE;
}
} // namespace

BOOL PostEngineTip(HWND window, const TipInfo& tip)
{
    return PostCopy(window, kShowTipNotification, tip);
}

BOOL PostEngineText(HWND window, UINT16 code, const std::wstring& text)
{
    TipInfo copy;
    copy.text = text;
    return PostCopy(window, code, copy);
}

LRESULT SendEngineTip(HWND window, const TipInfo& tip)
{
    if (!window) return 0;
    const LPARAM serial = Register(window, tip);
    if (!serial) return 0;
    const LRESULT result =
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kEngineNotificationCommand, kShowTipNotification), serial);
    TakePostedTip(serial); // freed here when the receiver did not take it
    return result;
}

std::unique_ptr<TipInfo> TakePostedTip(LPARAM value)
{
    if (!value) return nullptr;
    InFlightTable& table = Table();
    ScopedLock lock(table.lock);
    const auto found = std::find_if(table.entries.begin(), table.entries.end(), [value](const InFlight& entry) {
        return entry.serial == value;
    });
    if (found == table.entries.end()) return nullptr;
    std::unique_ptr<TipInfo> taken(found->tip);
    table.entries.erase(found);
    return taken;
}

std::size_t DropPostedTips(HWND window)
{
    std::vector<TipInfo*> dropped;
    InFlightTable& table = Table();
    {
        ScopedLock lock(table.lock);
        auto kept = table.entries.begin();
        for (InFlight& entry : table.entries) {
            if (!window || entry.window == window)
                dropped.push_back(entry.tip);
            else
                *kept++ = entry;
        }
        table.entries.erase(kept, table.entries.end());
    }
    for (TipInfo* tip : dropped) delete tip;
    return dropped.size();
}

std::size_t PostedTipsInFlight(HWND window)
{
    InFlightTable& table = Table();
    ScopedLock lock(table.lock);
    return static_cast<std::size_t>(std::count_if(table.entries.begin(), table.entries.end(), [window](const InFlight& e) {
        return !window || e.window == window;
    }));
}
