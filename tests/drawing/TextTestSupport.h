#pragma once
// Shared pieces of the text tests: a real top-level window, a text format of a harness
// font, an editor over them, a Direct2D target over a WIC bitmap whose pixels are read
// back, and scoped modifier keys.

#include <framework/ComPtr.h>
#include "GraphicsTestSupport.h"
#include <shell/GraphicsFactories.h>
#include <drawing/TextEditor.h>
#include <drawing/TextRenderTarget.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextTests
{
// A shown top-level window of a plain class; counts the background erasures it is asked for.
class TestWindow
{
public:
    TestWindow();
    ~TestWindow();
    HWND Handle() const { return m_window; }
    static int EraseCount();
    static void ResetEraseCount();

private:
    HWND m_window = nullptr;
};

ComPtr<IDWriteFactory> DWrite();
ComPtr<IDWriteTextFormat> MakeFormat(float size, PCWSTR family = L"Calibri");

// A Direct2D target over a WIC bitmap whose pixels are read back.
using BitmapTarget = WicPixelTarget;

// Holds modifier keys down in the thread's key state while it lives.
class HeldKeys
{
public:
    HeldKeys(std::initializer_list<int> keys);
    ~HeldKeys();

private:
    BYTE m_saved[256];
};

// Replaces the shared text through the editor: select all, then type (a '\n' is Enter).
void TypeText(TextEditor* editor, const std::wstring& text);
std::wstring TextOf(TextEditor* editor);

// The clipboard's Unicode text, or `missing` when it holds none.
std::wstring ClipboardText(HWND owner, const std::wstring& missing = L"<none>");
// Puts raw bytes on the clipboard as CF_UNICODETEXT (no terminator is added).
void PutClipboardBytes(HWND owner, const void* bytes, size_t size);
void EmptyTheClipboard(HWND owner);

inline BYTE Alpha(UINT32 argb)
{
    return static_cast<BYTE>(argb >> 24);
}
inline BYTE Red(UINT32 argb)
{
    return static_cast<BYTE>(argb >> 16);
}
inline BYTE Green(UINT32 argb)
{
    return static_cast<BYTE>(argb >> 8);
}
inline BYTE Blue(UINT32 argb)
{
    return static_cast<BYTE>(argb);
}
} // namespace TextTests
