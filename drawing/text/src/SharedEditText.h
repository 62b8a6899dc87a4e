#pragma once
// The one text that every text editor of the process edits, starting as "Text".
// Its lock is a leaf: it is held only while the text is read or changed, never while
// another lock is taken, so it fits under any surface's and editor's lock.

#include <windows.h>

#include <string>

namespace SharedEditText
{
// A copy of the text. E_OUTOFMEMORY when it cannot be made.
HRESULT Read(std::wstring* text);

// Inserts `count` characters at `position` (clipped to the length) and returns the new
// text. The text is unchanged on failure.
HRESULT Insert(UINT32 position, const wchar_t* characters, UINT32 count, std::wstring* newText);

// Removes up to `length` characters at `position` (both clipped) and returns the new text.
HRESULT Remove(UINT32 position, UINT32 length, std::wstring* newText);
} // namespace SharedEditText
