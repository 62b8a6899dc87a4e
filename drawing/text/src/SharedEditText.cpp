/*
 * Holds one string for the whole process and gives out copies of it, so no caller ever gets a
 * reference into the guarded text. Each operation takes the lock, works on the string and copies
 * the result out before the lock is released. Exceptions are turned into an HRESULT at this
 * boundary.
 */
#include "SharedEditText.h"

#include <framework/Lock.h>

#include <new>
#include <stdexcept>

namespace
{
class GuardedText
{
public:
    GuardedText() = default;
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    CriticalSection& Lock() noexcept { return m_lock; }
    std::wstring& Text() noexcept { return m_text; }

private:
    CriticalSection m_lock;
    std::wstring m_text = L"Text";
};

// Made at program start, destroyed at exit.
GuardedText g_sharedText;

// Works only inside a catch block: it rethrows the exception being handled to sort it by type, and
// with none in flight the bare throw would end the process.
HRESULT FromException() noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
} // namespace

namespace SharedEditText
{
HRESULT Read(std::wstring* text)
{
    if (!text) return E_POINTER;
    try {
        ScopedLock hold(g_sharedText.Lock());
        *text = g_sharedText.Text();
    } catch (...) {
        return FromException();
    }
    return S_OK;
}

HRESULT Insert(UINT32 position, const wchar_t* characters, UINT32 count, std::wstring* newText)
{
    if (!newText || (!characters && count > 0)) return E_POINTER;
    try {
        ScopedLock hold(g_sharedText.Lock());
        std::wstring& text = g_sharedText.Text();
        const size_t at = position < text.size() ? position : text.size();
        // Copy first, so that a failure leaves the shared text as it was.
        std::wstring changed = text;
        changed.insert(at, characters, count);
        *newText = changed;
        // The swap cannot throw, so the shared text changes only after both allocations have
        // succeeded.
        text.swap(changed);
    } catch (...) {
        return FromException();
    }
    return S_OK;
}

HRESULT Remove(UINT32 position, UINT32 length, std::wstring* newText)
{
    if (!newText) return E_POINTER;
    try {
        ScopedLock hold(g_sharedText.Lock());
        std::wstring& text = g_sharedText.Text();
        // A position at or past the end removes nothing, and the caller still gets the current
        // text.
        if (position < text.size()) {
            // Room is reserved before the erase, so that the copy below need not allocate and
            // cannot fail once characters are gone.
            newText->reserve(text.size());
            text.erase(position, length);
        }
        *newText = text;
    } catch (...) {
        return FromException();
    }
    return S_OK;
}
} // namespace SharedEditText
