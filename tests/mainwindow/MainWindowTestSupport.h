#pragma once
// Helpers of the main window's tests: a hidden parent window standing in for the main
// window (it records the commands its children send and answers what the test sets), bars
// made in real child windows of it, their buttons found by icon, and real clicks on them.

#include "FrameworkTestSupport.h"
#include "GraphicsTestSupport.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "WindowTree.h"

#include <controls/Button.h>
#include <drawing/PostedTip.h>
#include <shell/Localization.h>
#include <shell/Settings.h>
#include <framework/Utilities.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace MainWindowTest
{
using namespace FrameworkTest;
using testsupport::ChildRect;
using testsupport::DirectChildren;

// Every test runs in a single-threaded apartment with OLE started, as the program's GUI
// thread, with the program folder captured and the English tables loaded. One WIC-bitmap target is kept for the whole run:
// under this Wine, WIC targets made after the last Direct2D device went draw nothing.
class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        OleInitialize(nullptr);
        CaptureAppDirectory();
        // The program's tables in English, as start-up loads them.
        ProcessLocalization().SetResourcesFolder(GetAppDirectory() + L"Resources\\");
        LoadInfoPlist();
        LoadLanguageList();
        LoadLanguage(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        m_keepDeviceAlive.Create(4, 4);
    }

private:
    WicPixelTarget m_keepDeviceAlive;
};

// One command as the main window received it, with what could be read only during the send.
struct Command
{
    WORD id;
    WORD value;
    LPARAM lParam;
    int senderState;    // the state of the sending button at the time of the send (0: none)
    POINT point;        // lParam read as a point (the interval-timer command)
    D2D1_COLOR_F color; // lParam read as a colour (the ink and fill colour commands)
    TipInfo tip;        // lParam read as a tip (engine notification 6, valid only during the send)
    std::wstring text;  // lParam read as a text (the engines' text notifications, during the send)
};

// The engine notifications whose lParam is a text while the working area sends them on: the
// playback duration and time (7, 8), the recording time (13), the picture height (18) and the
// hover tool tip (29, 30).
inline bool IsTextNotification(WORD code)
{
    return code == 7 || code == 8 || code == 13 || code == 18 || code == 29 || code == 30;
}

class CommandRecorder : public WindowMessageHandler
{
public:
    using InterfaceList = WindowMessageHandler::InterfaceList;

    std::vector<Command> commands;
    LRESULT answer = 0;

    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override
    {
        if (message != WM_COMMAND)
            return WindowMessageHandler::OnMessageReceived(window, message, wParam, lParam, result);
        Command command{LOWORD(wParam), HIWORD(wParam), lParam, 0, POINT{}, D2D1_COLOR_F{}, TipInfo{}, {}};
        if (command.id == 41 && lParam)
            command.point = *reinterpret_cast<const POINT*>(lParam);
        else if ((command.id == 100 || command.id == 101) && lParam)
            command.color = *reinterpret_cast<const D2D1_COLOR_F*>(lParam);
        else if (command.id == 144 && command.value == kShowTipNotification && lParam)
            command.tip = *reinterpret_cast<const TipInfo*>(lParam);
        else if (command.id == 144 && IsTextNotification(command.value) && lParam)
            command.text = reinterpret_cast<const wchar_t*>(lParam);
        else if (command.id != 116 && command.id != 117 && command.id != 144) // these carry a value
            command.senderState = StateOfSender(lParam);
        commands.push_back(command);
        *result = answer;
        return S_OK;
    }

private:
    static int StateOfSender(LPARAM lParam)
    {
        auto* sender = reinterpret_cast<IWindow*>(lParam);
        ComPtr<IWindowMessageHandler> handler;
        ComPtr<IButton> button;
        ButtonState state = ButtonStateNormal;
        if (!sender || FAILED(sender->GetMessageHandler(handler.Out())) || !handler || FAILED(handler.As(button)) ||
            FAILED(button->GetState(&state)))
            return 0;
        return state;
    }
};

// The main window's stand-in: a hidden pop-up whose client area starts at the screen's
// origin.
class MainWindowStandIn
{
public:
    MainWindowStandIn()
    {
        CommandRecorder* raw = nullptr;
        SharedObject<CommandRecorder>::Create(&raw);
        m_recorder.Attach(raw);
        Factory()->CreateWindowWithStyle(0, 0, 1200, 700, m_recorder.Get(), nullptr, WS_POPUP, m_window.Out());
    }
    ~MainWindowStandIn()
    {
        const HWND hwnd = HwndOf(m_window.Get());
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
    }
    MainWindowStandIn(const MainWindowStandIn&) = delete;
    MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;

    IWindow* Window() const { return m_window.Get(); }
    std::vector<Command>& Commands() const { return m_recorder->commands; }
    void Answer(LRESULT answer) { m_recorder->answer = answer; }

private:
    ComPtr<CommandRecorder> m_recorder;
    ComPtr<IWindow> m_window;
};

// A bar of class T (made by T::Create) in a child window of the stand-in.
template <class T>
struct Bar
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindow> window;

    HWND Hwnd() const { return HwndOf(window.Get()); }
    ~Bar()
    {
        const HWND hwnd = Hwnd();
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
    }
};

template <class T>
void MakeBar(Bar<T>& bar, IWindow* parent, int x, int y, UINT width, UINT height)
{
    ASSERT_EQ(S_OK, T::Create(bar.handler.Out()));
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(x, y, width, height, bar.handler.Get(), parent, bar.window.Out()));
    PumpMessages();
}

// The object bound to a program window (the framework keeps it in the window's user data).
inline IWindow* WindowObjectOf(HWND hwnd)
{
    return reinterpret_cast<IWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// The handler of a control window as interface I; null when it has none.
template <class I>
ComPtr<I> HandlerOf(IWindow* window)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<I> result;
    if (window && SUCCEEDED(window->GetMessageHandler(handler.Out())) && handler) handler.As(result);
    return result;
}

namespace detail
{
inline LONG ReadStored(const wchar_t* name, DWORD* value)
{
    return GetRegistryDword(name, value);
}
inline LONG ReadStored(const wchar_t* name, std::wstring* value)
{
    return GetRegistryString(name, value);
}
inline void WriteStored(const std::wstring& key, const wchar_t* name, const DWORD* value)
{
    testsupport::WriteDword(HKEY_CURRENT_USER, key, name, *value);
}
inline void WriteStored(const std::wstring& key, const wchar_t* name, const wchar_t* value)
{
    testsupport::WriteString(HKEY_CURRENT_USER, key, name, value);
}
inline void WriteStored(const std::wstring& key, const wchar_t* name, const std::wstring* value)
{
    testsupport::WriteString(HKEY_CURRENT_USER, key, name, *value);
}
} // namespace detail

// A value of the program's store set (or removed, for null) for one test and put back
// afterwards: `T` is what it holds (DWORD or std::wstring), `Given` what a test sets it to
// (const DWORD*, or const wchar_t* for a string).
template <class T, class Given>
class StoredValue
{
public:
    StoredValue(const wchar_t* name, Given value) : m_name(name), m_key(ProgramSettingsKey())
    {
        m_had = detail::ReadStored(name, &m_old) == ERROR_SUCCESS;
        if (value)
            detail::WriteStored(m_key, name, value);
        else
            testsupport::DeleteValue(HKEY_CURRENT_USER, m_key, name);
    }
    ~StoredValue()
    {
        if (m_had)
            detail::WriteStored(m_key, m_name, &m_old);
        else
            testsupport::DeleteValue(HKEY_CURRENT_USER, m_key, m_name);
    }
    StoredValue(const StoredValue&) = delete;
    StoredValue& operator=(const StoredValue&) = delete;

private:
    const wchar_t* m_name;
    std::wstring m_key;
    bool m_had = false;
    T m_old{};
};

using StoredDword = StoredValue<DWORD, const DWORD*>;

inline ComPtr<IButton> ButtonIn(IWindow* window)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IButton> button;
    if (window && SUCCEEDED(window->GetMessageHandler(handler.Out())) && handler) handler.As(button);
    return button;
}

inline int StateOf(IWindow* window)
{
    ButtonState state = ButtonStateNormal;
    ComPtr<IButton> button = ButtonIn(window);
    if (!button || FAILED(button->GetState(&state))) return 0;
    return state;
}

// The file name of a button's icon ("button_undo.png"), empty for a control without one.
inline std::wstring IconNameOf(IWindow* window)
{
    std::wstring path;
    ComPtr<IButton> button = ButtonIn(window);
    if (!button || FAILED(button->GetImageFile(&path))) return std::wstring();
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The bar's buttons by the file name of their icon.
inline std::map<std::wstring, IWindow*> ButtonsByIcon(HWND bar)
{
    std::map<std::wstring, IWindow*> buttons;
    for (HWND child : DirectChildren(bar)) {
        IWindow* window = WindowObjectOf(child);
        const std::wstring icon = IconNameOf(window);
        if (!icon.empty()) buttons[icon] = window;
    }
    return buttons;
}

// A press and a release in the middle of the button, as the mouse gives them.
inline void Click(IWindow* button)
{
    const HWND hwnd = HwndOf(button);
    RECT client{};
    GetClientRect(hwnd, &client);
    const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    SendMessageW(hwnd, WM_LBUTTONUP, 0, middle);
}

// A notification as the main window passes it on to a bar.
inline void Notify(HWND bar, WORD code, LPARAM value)
{
    SendMessageW(bar, WM_COMMAND, MAKEWPARAM(144, code), value);
}
} // namespace MainWindowTest

inline std::ostream& operator<<(std::ostream& out, const POINT& p)
{
    return out << "(" << p.x << "," << p.y << ")";
}
