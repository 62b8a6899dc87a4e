/*
 * Drives the real window, keyboard state, clipboard and editor on behalf of the text tests. The
 * window procedure counts erase requests in one process-wide counter, which all TestWindow objects
 * share, so a test resets it before the step it measures. The keyboard and clipboard helpers
 * change state outside the test: HeldKeys puts the key state back when destroyed, whereas the
 * clipboard keeps what was put there. Helpers that return a value report failure through EXPECT
 * and go on, while the void ones stop at the first failed ASSERT.
 */
#include "TextTestSupport.h"

#include "MessagePump.h"

#include <cstring>

namespace TextTests
{
namespace
{
int g_eraseCount = 0;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) {
        ++g_eraseCount;
        // Nonzero tells Windows the background is done, so the request is not repeated at the next
        // paint.
        return 1;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

PCWSTR RegisterTestClass()
{
    // The static's initializer runs once, so the class is registered once however many windows are
    // made.
    static const wchar_t* name = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = TestWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VeltrixTextTestWindow";
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&windowClass);
        return L"VeltrixTextTestWindow";
    }();
    return name;
}
} // namespace

TestWindow::TestWindow()
{
    m_window = CreateWindowExW(0, RegisterTestClass(), L"Text test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 640, 480,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    testsupport::PumpMessages();
}

TestWindow::~TestWindow()
{
    if (m_window) DestroyWindow(m_window);
}

int TestWindow::EraseCount()
{
    return g_eraseCount;
}
void TestWindow::ResetEraseCount()
{
    g_eraseCount = 0;
}

ComPtr<IDWriteFactory> DWrite()
{
    ComPtr<IDWriteFactory> factory;
    EXPECT_EQ(S_OK, GetDWriteFactory(factory.Out()));
    return factory;
}

ComPtr<IDWriteTextFormat> MakeFormat(float size, PCWSTR family)
{
    ComPtr<IDWriteTextFormat> format;
    EXPECT_EQ(S_OK, DWrite()->CreateTextFormat(family, nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                               DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", format.Out()));
    return format;
}

HeldKeys::HeldKeys(std::initializer_list<int> keys)
{
    GetKeyboardState(m_saved);
    BYTE state[256];
    std::memcpy(state, m_saved, sizeof(state));
    // The high bit of a key's byte means "down"; the other bits stay as saved.
    for (int key : keys) state[key] |= 0x80;
    SetKeyboardState(state);
}

HeldKeys::~HeldKeys()
{
    SetKeyboardState(m_saved);
}

void TypeText(TextEditor* editor, const std::wstring& text)
{
    // With everything selected, the first typed character replaces the old text.
    editor->SetSelection(SelectionMode::All, 0, true);
    if (text.empty()) {
        // With nothing to type, Delete has to remove the selection.
        ASSERT_EQ(S_OK, editor->OnKeyDown(VK_DELETE));
        return;
    }
    for (wchar_t c : text) {
        if (c == L'\n')
            ASSERT_EQ(S_OK, editor->OnKeyDown(VK_RETURN));
        else
            ASSERT_EQ(S_OK, editor->OnChar(c));
    }
}

std::wstring TextOf(TextEditor* editor)
{
    std::wstring text;
    EXPECT_EQ(S_OK, editor->GetText(&text));
    return text;
}

std::wstring ClipboardText(HWND owner, const std::wstring& missing)
{
    std::wstring text = missing;
    if (!OpenClipboard(owner)) return L"<cannot open>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
            // Copies up to the terminator, and has to do so before the unlock.
            text = characters;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void PutClipboardBytes(HWND owner, const void* bytes, size_t size)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(nullptr, memory);
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    // On success the system owns the memory, so it is not freed here.
    ASSERT_NE(nullptr, SetClipboardData(CF_UNICODETEXT, memory));
    CloseClipboard();
}

void EmptyTheClipboard(HWND owner)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    CloseClipboard();
}
} // namespace TextTests
