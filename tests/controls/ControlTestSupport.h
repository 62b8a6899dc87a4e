#pragma once
// Helpers of the control tests: a hidden parent window that records the commands of its
// children, controls made in real child windows, pictures of controls on WIC bitmaps, icon
// files and the log.

#include "FrameworkTestSupport.h"
#include "GraphicsTestSupport.h"
#include "TestFiles.h"

#include <shell/Log.h>

#include <gtest/gtest.h>

#include <string>

namespace ControlTest
{
using testsupport::TemporaryFilePath;
using namespace FrameworkTest;

// Every control test runs in a single-threaded apartment, as the program's GUI thread.
// Under this Wine, once the last Direct2D device of the process is gone, WIC-bitmap targets
// made afterwards draw nothing (EndDraw succeeds, the pixels stay zero); one target kept for
// the whole run keeps a device alive, as the program always has one.
class ComEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_keepDeviceAlive.Create(4, 4);
    }

private:
    WicPixelTarget m_keepDeviceAlive;
};

// A top-level window that is never shown, whose handler records what its children send.
class TestParent
{
public:
    TestParent()
    {
        m_handler = MakeHandler();
        Factory()->CreateWindowWithStyle(0, 0, 600, 400, m_handler.Get(), nullptr, WS_OVERLAPPEDWINDOW, m_window.Out());
    }
    ~TestParent()
    {
        const HWND hwnd = HwndOf(m_window.Get());
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
    }
    TestParent(const TestParent&) = delete;
    TestParent& operator=(const TestParent&) = delete;

    IWindow* Window() const { return m_window.Get(); }
    RecordingHandler& Handler() const { return *m_handler.Get(); }
    const std::vector<std::pair<WPARAM, LPARAM>>& Commands() const { return m_handler->commands; }
    void ClearCommands() { m_handler->commands.clear(); }

private:
    ComPtr<RecordingHandler> m_handler;
    ComPtr<IWindow> m_window;
};

// A control of class T (made by T::Create) in a child window of the parent. `before` runs
// on the control's interface I before its window exists.
template <class T, class I>
struct Control
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<I> control;
    ComPtr<IWindow> window;

    T* Object() const { return static_cast<T*>(control.Get()); }
    HWND Hwnd() const { return HwndOf(window.Get()); }
    ~Control()
    {
        const HWND hwnd = Hwnd();
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    }
};

template <class T, class I, class Before>
void MakeControl(Control<T, I>& made, IWindow* parent, RECT rect, Before before)
{
    ASSERT_EQ(S_OK, T::Create(made.handler.Out()));
    ASSERT_EQ(S_OK, made.handler.As(made.control));
    before(made.control.Get());
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(rect.left, rect.top, static_cast<UINT>(rect.right - rect.left),
                                                    static_cast<UINT>(rect.bottom - rect.top), made.handler.Get(),
                                                    parent, made.window.Out()));
    ASSERT_TRUE(made.Object()->WaitForResources(5000)) << "the resource thread did not finish within 5 s";
    PumpMessages();
}

template <class T, class I>
void MakeControl(Control<T, I>& made, IWindow* parent, RECT rect)
{
    MakeControl(made, parent, rect, [](I*) {});
}

// The picture of a control drawn by its drawing code on a WIC bitmap of width x height.
template <class T>
WicPixelTarget Picture(T* control, UINT width, UINT height, HRESULT* result = nullptr)
{
    WicPixelTarget pixels;
    EXPECT_EQ(S_OK, pixels.Create(width, height));
    ID2D1RenderTarget* target = pixels.Target();
    target->BeginDraw();
    target->Clear(D2D1::ColorF(1.0f, 0.0f, 1.0f)); // magenta: nothing drawn
    const HRESULT hr = control->DrawPicture(target, D2D1::SizeF(static_cast<float>(width), static_cast<float>(height)));
    EXPECT_EQ(S_OK, target->EndDraw());
    if (result) *result = hr;
    return pixels;
}

constexpr UINT32 Rgb(UINT r, UINT g, UINT b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}
constexpr UINT32 kNormalGrey = Rgb(236, 236, 236);
constexpr UINT32 kPushInBlue = Rgb(48, 131, 251);
constexpr UINT32 kSelectedBlue = Rgb(164, 205, 255);
constexpr UINT32 kMagenta = Rgb(255, 0, 255);

inline UINT Channel(UINT32 pixel, int shift)
{
    return (pixel >> shift) & 0xFFu;
}

// True when every channel is within the tolerance of the expected pixel.
inline bool Near(UINT32 pixel, UINT32 expected, UINT tolerance = 2)
{
    for (int shift : {0, 8, 16, 24}) {
        const int a = static_cast<int>(Channel(pixel, shift));
        const int b = static_cast<int>(Channel(expected, shift));
        if (a - b > static_cast<int>(tolerance) || b - a > static_cast<int>(tolerance)) return false;
    }
    return true;
}

inline std::string Hex(UINT32 pixel)
{
    char text[16];
    snprintf(text, sizeof text, "%08X", pixel);
    return text;
}

// A PNG of one colour in the temporary folder; its path.
inline std::wstring SolidPng(const wchar_t* name, UINT width, UINT height, UINT32 color)
{
    const std::wstring path = TemporaryFilePath(name);
    EXPECT_EQ(S_OK, WritePng(path, width, height, std::vector<UINT32>(static_cast<size_t>(width) * height, color)));
    return path;
}

// The bytes of a file from the offset on (empty when it cannot be read).
inline std::string ReadFileBytes(const std::wstring& path, LONGLONG from = 0)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    LARGE_INTEGER offset{};
    offset.QuadPart = from;
    SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

inline void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// The log's text from the given length on, and its length now.
inline std::string LogText(LONGLONG from = 0)
{
    return ReadFileBytes(GetTemporaryFilePath(L"QuenvarSoftLog.txt"), from);
}
inline LONGLONG LogLength()
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(GetTemporaryFilePath(L"QuenvarSoftLog.txt").c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Sends a mouse message with a client position in pixels.
inline void SendMouse(HWND hwnd, UINT message, int x, int y)
{
    SendMessageW(hwnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                 MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}
} // namespace ControlTest
