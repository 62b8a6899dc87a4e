#include <shell/QuenvarApplication.h>

#include <shell/DesignUnits.h>
#include <shell/Localization.h>
#include <shell/Log.h>
#include <framework/WindowMessageHandler.h>
#include "ChildDoubles.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <regex>

using namespace ShellTest;

namespace
{
const wchar_t kTestProductKey[] = L"Software\\Veltrix Pro Startup Tests";
// As MFStartup answers a version it does not support.
constexpr HRESULT kInjectedFailure = static_cast<HRESULT>(0xC00D36E3);

// What start-up asked of the platform.
struct PlatformCalls
{
    HRESULT mediaFoundationResult = S_OK;
    int mediaFoundation = 0;
    int power = 0;
    int session = 0;
    HWND powerWindow = nullptr;
    HWND sessionWindow = nullptr;
};
PlatformCalls g_calls;

HRESULT FakeMediaFoundation()
{
    ++g_calls.mediaFoundation;
    return g_calls.mediaFoundationResult;
}
HPOWERNOTIFY FakePower(HWND window)
{
    ++g_calls.power;
    g_calls.powerWindow = window;
    return reinterpret_cast<HPOWERNOTIFY>(0x1234);
}
BOOL FakeSession(HWND window)
{
    ++g_calls.session;
    g_calls.sessionWindow = window;
    return TRUE;
}

// The children as plain framework windows: the bars' controls (with their tool tips and
// resource threads) are tested on their own.
class PlainChild : public Corvane::WindowApiHelpers::WindowMessageHandler
{
public:
    using InterfaceList = WindowMessageHandler::InterfaceList;
};
HRESULT PlainChildHandler(UINT, IWindowMessageHandler** handler)
{
    return SharedObject<PlainChild>::Create(handler);
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, ARRAYSIZE(name));
    return name;
}

BOOL CALLBACK CountProgramWindow(HWND window, LPARAM data)
{
    if (ClassOf(window) == L"CorvaneWindowClass") ++*reinterpret_cast<int*>(data);
    return TRUE;
}

int CountProgramWindowsOfThisThread()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountProgramWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

BOOL CALLBACK FindToolTip(HWND window, LPARAM data)
{
    if (ClassOf(window) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(data) = window;
    return TRUE;
}

BOOL CALLBACK CloseTopLevelProgramWindow(HWND window, LPARAM)
{
    if (ClassOf(window) == L"CorvaneWindowClass" && !GetParent(window)) PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void CALLBACK CloseProgramWindows(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), CloseTopLevelProgramWindow, 0);
}

// The seven children for a client area of W x H at 96 DPI, in the order of creation.
std::vector<Box> LaidOut(int W, int H)
{
    return {{0, 0, W, 50},        {0, H - 50, W - 350, 50},  {W - 350, H - 50, 350, 50},
            {0, 50, 50, H - 100}, {W - 50, 50, 50, H - 100}, {W - 110, 60, 50, 50},
            {0, 0, W, H}};
}

void ExpectLaidOut(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    const std::vector<HWND> children = DirectChildren(main);
    ASSERT_EQ(7u, children.size());
    const std::vector<Box> expected = LaidOut(client.right, client.bottom);
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(expected[i], BoxOf(children[i])) << "child " << i;
}

// A display-state power-setting record of one byte of data.
struct DisplayStateRecord
{
    POWERBROADCAST_SETTING setting;
    BYTE more[3];
};
DisplayStateRecord DisplayState(BYTE state, const GUID& which = kConsoleDisplayStateSetting, DWORD length = 4)
{
    DisplayStateRecord record{};
    record.setting.PowerSetting = which;
    record.setting.DataLength = length;
    record.setting.Data[0] = state;
    return record;
}

// The application with its bars hidden, as the command router leaves it.
class ApplicationWithHiddenBars : public QuenvarApplication
{
public:
    using QuenvarApplication::QuenvarApplication;
    void HideBars() { m_barsShown = 0; }
};

class StartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = PlatformCalls{};
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestProductKey);
        CreateDirectoryW((m_resources / L"en.lproj").c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(m_resources / L"en.lproj\\InfoPlist.strings",
                               "\"CFBundleName\" = \"Veltrix Pro Startup Tests\";\n"));
        ASSERT_TRUE(CopyFileW((TestExeFolder() + L"Resources\\AppIcon.ico").c_str(),
                              (m_resources / L"AppIcon.ico").c_str(), FALSE));
    }
    void TearDown() override
    {
        Close();
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestProductKey);
    }

    StartupEnvironment Environment() const
    {
        return StartupEnvironment{m_resources.Path(), FakeMediaFoundation, FakePower, FakeSession, PlainChildHandler};
    }

    HRESULT Start()
    {
        const HRESULT hr = SharedObject<QuenvarApplication>::Create(m_application.Out(), Environment());
        if (SUCCEEDED(hr)) {
            ComPtr<IWindow> main;
            m_application->GetMainWindow(main.Out());
            if (main) main->GetHwnd(&m_main);
        }
        return hr;
    }

    // Destroys the main window and runs the loop until the quit message it posts.
    void Close()
    {
        if (!m_application) return;
        if (IsWindow(m_main)) DestroyWindow(m_main);
        m_application->RunMessageLoop();
        m_application.Reset();
        m_main = nullptr;
    }

    TestFolder m_temporary{L"veltrix-startup-tmp"};
    TemporaryFolderOverride m_temporaryOverride{m_temporary.Path()};
    TestFolder m_resources{L"veltrix-startup-res"};
    ComPtr<IWindowApplication> m_application;
    HWND m_main = nullptr;
};

TEST_F(StartupTest, MainWindowWithTitleIconAndSevenLaidOutChildren)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    ASSERT_TRUE(IsWindow(m_main));
    EXPECT_TRUE(IsWindowVisible(m_main));
    EXPECT_EQ(1, g_calls.mediaFoundation);

    wchar_t title[64] = {};
    GetWindowTextW(m_main, title, ARRAYSIZE(title));
    EXPECT_STREQ(L"Veltrix Pro", title);
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageW(m_main, WM_GETICON, ICON_BIG, 0)));
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(SendMessageW(m_main, WM_GETICON, ICON_SMALL, 0)));

    ExpectLaidOut(m_main);
    const std::vector<HWND> children = DirectChildren(m_main);
    ASSERT_EQ(7u, children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(L"CorvaneWindowClass", ClassOf(children[i])) << i;
        EXPECT_EQ(static_cast<LONG_PTR>(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
                  GetWindowLongPtrW(children[i], GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE))
            << i;
        EXPECT_EQ(i != kFullScreenRow, IsWindowVisible(children[i]) != FALSE) << i;
    }

    // The working area's tool tip, with an empty text.
    HWND toolTip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindToolTip, reinterpret_cast<LPARAM>(&toolTip));
    ASSERT_TRUE(toolTip);
    ASSERT_EQ(1, SendMessageW(toolTip, TTM_GETTOOLCOUNT, 0, 0));
    wchar_t toolText[80] = L"not read";
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.lpszText = toolText;
    ASSERT_TRUE(SendMessageW(toolTip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(children[kPreviewRow], tool.hwnd);
    EXPECT_STREQ(L"", toolText);

    EXPECT_EQ(1, g_calls.power);
    EXPECT_EQ(1, g_calls.session);
    EXPECT_EQ(m_main, g_calls.powerWindow);
    EXPECT_EQ(m_main, g_calls.sessionWindow);
}

TEST_F(StartupTest, ResizeLaysOutAgainAndTheSmallestSizeIsBounded)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    ASSERT_TRUE(SetWindowPos(m_main, nullptr, 20, 20, 1150, 760, SWP_NOZORDER | SWP_NOACTIVATE));
    PumpMessages();
    RECT client{};
    GetClientRect(m_main, &client);
    EXPECT_GT(client.right, 1100);
    ExpectLaidOut(m_main);

    int minWidth = 0, minHeight = 0;
    DipsToPixels(1000, GetSystemMetrics(SM_CYCAPTION) + 640, &minWidth, &minHeight);
    const float scale = GetUiScale();
    MINMAXINFO info{};
    SendMessageW(m_main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(static_cast<LONG>(static_cast<float>(minWidth) / scale), info.ptMinTrackSize.x);
    EXPECT_EQ(static_cast<LONG>(static_cast<float>(minHeight) / scale), info.ptMinTrackSize.y);

    SetWindowPos(m_main, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    PumpMessages();
    RECT window{};
    GetWindowRect(m_main, &window);
    EXPECT_EQ(info.ptMinTrackSize.x, window.right - window.left);
    EXPECT_EQ(info.ptMinTrackSize.y, window.bottom - window.top);
    ExpectLaidOut(m_main);
}

TEST_F(StartupTest, DisplayStateAfterOffLaysOutAgain)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    const HWND top = DirectChildren(m_main)[kTopBarRow];
    const auto moveTopBarAway = [top] { SetWindowPos(top, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER); };
    const auto send = [this](BYTE state) {
        DisplayStateRecord record = DisplayState(state);
        SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&record));
    };

    moveTopBarAway();
    send(1); // On after On
    EXPECT_EQ(300, BoxOf(top).x);
    send(0); // Off after On
    EXPECT_EQ(300, BoxOf(top).x);
    send(2); // Dimmed after Off
    EXPECT_EQ(0, BoxOf(top).x);
    ExpectLaidOut(m_main);
    moveTopBarAway();
    send(9); // an unknown state after Dimmed
    EXPECT_EQ(300, BoxOf(top).x);

    const std::vector<std::string> expected = {
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:278:DISPLAY_STATE:On",
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:278:DISPLAY_STATE:Off",
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:278:DISPLAY_STATE:Dimmed",
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:281:DISPLAY_STATE:UNKNOW STATE",
    };
    EXPECT_EQ(expected, LogBodies(m_temporary));
}

TEST_F(StartupTest, PowerMessagesWithoutADisplayStateRecordAreOnlyLogged)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    const HWND top = DirectChildren(m_main)[kTopBarRow];
    DisplayStateRecord off = DisplayState(0);
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&off));
    SetWindowPos(top, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // A resume carries no record: its lParam is not a pointer and must not be read.
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 1);
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0);
    DisplayStateRecord otherSetting = DisplayState(1, GUID_NULL);
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&otherSetting));
    DisplayStateRecord noData = DisplayState(1, kConsoleDisplayStateSetting, 0);
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&noData));
    EXPECT_EQ(300, BoxOf(top).x); // still off: nothing was taken as a state

    const std::vector<std::string> expected = {
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:278:DISPLAY_STATE:Off",
        "QuenvarApplication:269:DISPLAY_STATE:18",    "QuenvarApplication:269:DISPLAY_STATE:32787",
        "QuenvarApplication:269:DISPLAY_STATE:32787", "QuenvarApplication:269:DISPLAY_STATE:32787",
    };
    EXPECT_EQ(expected, LogBodies(m_temporary));
}

TEST_F(StartupTest, ResizeWithHiddenBarsKeepsThemOutsideUntilTheDisplayComesBack)
{
    ComPtr<IWindowApplication> application;
    ApplicationWithHiddenBars* object = nullptr;
    {
        ComPtr<IWindowApplication> created;
        ASSERT_HRESULT_SUCCEEDED(SharedObject<ApplicationWithHiddenBars>::Create(created.Out(), Environment()));
        object = static_cast<ApplicationWithHiddenBars*>(created.Get());
        m_application = created;
    }
    ComPtr<IWindow> main;
    m_application->GetMainWindow(main.Out());
    main->GetHwnd(&m_main);
    object->HideBars();

    ASSERT_TRUE(SetWindowPos(m_main, nullptr, 30, 30, 1120, 740, SWP_NOZORDER | SWP_NOACTIVATE));
    PumpMessages();
    RECT client{};
    GetClientRect(m_main, &client);
    const int W = client.right, H = client.bottom;
    const std::vector<HWND> children = DirectChildren(m_main);
    ASSERT_EQ(7u, children.size());
    const std::vector<Box> outside = {
        {0, -50, W, 50},      {0, H, W - 350, 50},   {W - 350, H, 350, 50}, {-50, 50, 50, H - 100},
        {W, 50, 50, H - 100}, {W - 110, 60, 50, 50}, {0, 0, W, H}};
    for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(outside[i], BoxOf(children[i])) << "child " << i;

    // A display coming back from off lays everything out at the edges again.
    DisplayStateRecord off = DisplayState(0), on = DisplayState(1);
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&off));
    SendMessageW(m_main, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&on));
    ExpectLaidOut(m_main);
}

TEST_F(StartupTest, SessionUnlockLaysOutAgainOtherChangesAreLogged)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    const HWND left = DirectChildren(m_main)[kLeftBarRow];
    SetWindowPos(left, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SendMessageW(m_main, WM_WTSSESSION_CHANGE, 7, 0); // lock
    EXPECT_EQ(200, BoxOf(left).x);
    SendMessageW(m_main, WM_WTSSESSION_CHANGE, 8, 0); // unlock
    ExpectLaidOut(m_main);
    const std::vector<std::string> expected = {"QuenvarApplication:294:DISPLAY_STATE:7",
                                               "QuenvarApplication:294:DISPLAY_STATE:8"};
    EXPECT_EQ(expected, LogBodies(m_temporary));
}

TEST_F(StartupTest, DestroyDeletesTheTemporaryFolderAndEndsTheLoop)
{
    ASSERT_HRESULT_SUCCEEDED(Start());
    const std::wstring software = m_temporary / L"QuenvarSoftware";
    ASSERT_TRUE(CreateDirectoryW(software.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((software + L"\\cut").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(software + L"\\cut\\selection.png", "png"));
    ASSERT_TRUE(WriteBytes(software + L"\\copy.png", "png"));
    ASSERT_TRUE(WriteBytes(m_temporary / L"other.txt", "stays"));

    PostMessageW(m_main, WM_CLOSE, 0, 0);
    m_application->RunMessageLoop(); // returns at the quit message that the destroy posts
    EXPECT_FALSE(IsWindow(m_main));
    EXPECT_FALSE(FileExists(software));
    EXPECT_TRUE(FileExists(m_temporary / L"other.txt"));
    m_application.Reset();
}

TEST_F(StartupTest, LanguageFromTheSettingsChoosesTheTitle)
{
    CreateDirectoryW((m_resources / L"de.lproj").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(m_resources / L"en.lproj\\QVSDeviceSettings.strings",
                           "\"e4u-Ot-phP.title\" = \"(System Default)\";\n\"w5b-Rt-zuZ.title\" = \"English\";\n"
                           "\"de1-Ab-cde.title\" = \"Deutsch\";\n"));
    ASSERT_TRUE(WriteBytes(m_resources / L"Language.ini", "[w5b-Rt-zuZ]\r\nLandID=1033\r\nLandFolder=en.lproj\r\n"
                                                          "[de1-Ab-cde]\r\nLandID=1031\r\nLandFolder=de.lproj\r\n"));
    ASSERT_TRUE(
        WriteBytes(m_resources / L"de.lproj\\MainMenu.strings", "\"1Xt-HY-uBw.title\" = \"Veltrix Pro (de)\";\n"));
    // The high word of the stored value is not part of the language.
    const DWORD german = 0xABCD0000u | 1031;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, kTestProductKey, L"LanguageID", REG_DWORD, &german, 4));

    ASSERT_HRESULT_SUCCEEDED(Start());
    wchar_t title[64] = {};
    GetWindowTextW(m_main, title, ARRAYSIZE(title));
    EXPECT_STREQ(L"Veltrix Pro (de)", title);
    EXPECT_EQ(L"de.lproj", ProcessLocalization().LanguageFolder());
    Close();

    // Without the value: the system's default language, which has no entry here.
    RegDeleteTreeW(HKEY_CURRENT_USER, kTestProductKey);
    ASSERT_HRESULT_SUCCEEDED(Start());
    GetWindowTextW(m_main, title, ARRAYSIZE(title));
    EXPECT_EQ(GetSystemDefaultLangID() == 1031 ? std::wstring(L"Veltrix Pro (de)") : std::wstring(L"Veltrix Pro"),
              std::wstring(title));
}

TEST_F(StartupTest, MissingIconDoesNotStopStartUp)
{
    ASSERT_TRUE(DeleteFileW((m_resources / L"AppIcon.ico").c_str()));
    ASSERT_HRESULT_SUCCEEDED(Start());
    EXPECT_EQ(nullptr, reinterpret_cast<HICON>(SendMessageW(m_main, WM_GETICON, ICON_BIG, 0)));
    EXPECT_EQ(7u, DirectChildren(m_main).size());
}

TEST_F(StartupTest, MediaFoundationFailureEndsTheChainWithoutAWindow)
{
    g_calls.mediaFoundationResult = kInjectedFailure;
    const int windowsBefore = CountProgramWindowsOfThisThread();
    EXPECT_EQ(kInjectedFailure, Start());
    EXPECT_FALSE(m_application);
    EXPECT_EQ(windowsBefore, CountProgramWindowsOfThisThread());
    EXPECT_EQ(1, g_calls.mediaFoundation);
    EXPECT_EQ(0, g_calls.power);
    EXPECT_EQ(0, g_calls.session);
}

TEST_F(StartupTest, FailedChildEndsStartUpWithEveryMadeChildFinalisedAndGone)
{
    struct Case
    {
        const char* what;
        UINT failingRow;
        bool refuseCreate;
        HRESULT result;
    };
    // A window whose creation is refused sets no error: the factory reports E_FAIL.
    const Case cases[] = {
        {"no bottom bar object", kBottomBarRow, false, kFactoryFailure},
        {"no left bar object", kLeftBarRow, false, kFactoryFailure},
        {"the working area's window refused", kPreviewRow, true, E_FAIL},
    };
    for (const Case& c : cases) {
        DoubleLog() = ChildDoubleLog{};
        DoubleLog().failingRow = c.failingRow;
        DoubleLog().refuseCreate = c.refuseCreate;
        g_calls = PlatformCalls{};
        const int windowsBefore = CountProgramWindowsOfThisThread();
        StartupEnvironment environment = Environment();
        environment.createChildHandler = MakeChildDouble;
        ComPtr<IWindowApplication> application;
        EXPECT_EQ(c.result, SharedObject<QuenvarApplication>::Create(application.Out(), environment)) << c.what;
        EXPECT_FALSE(application) << c.what;

        // Every child object that was made has been finalised once, and it, its window and
        // the main window are gone with the application.
        for (UINT row = 0; row < kChildWindowCount; ++row) {
            const bool made = row < c.failingRow || (row == c.failingRow && c.refuseCreate);
            EXPECT_EQ(made ? 1 : 0, DoubleLog().finalized[row]) << c.what << ": " << ChildName(row);
        }
        EXPECT_EQ(0, DoubleLog().alive) << c.what;
        EXPECT_EQ(windowsBefore, CountProgramWindowsOfThisThread()) << c.what;
        EXPECT_EQ(0, g_calls.power) << c.what;
        PumpMessages(); // the destroy's quit message
    }
}

TEST_F(StartupTest, ProgramWithoutMediaFoundationStillLogsTheSystemAndReturnsZero)
{
    g_calls.mediaFoundationResult = E_FAIL;
    EXPECT_EQ(0, RunProgram(Environment()));
    EXPECT_EQ(0, g_calls.power);
    const std::vector<std::string> bodies = LogBodies(m_temporary);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(0u, (bodies.size() - 1) % 5);
    for (size_t i = 0; i + 1 < bodies.size(); i += 5) {
        EXPECT_EQ(0u, bodies[i].find("Device Desc:")) << bodies[i];
        EXPECT_EQ(0u, bodies[i + 1].find("Device Id:")) << bodies[i + 1];
        EXPECT_EQ(0u, bodies[i + 2].find("System memory:")) << bodies[i + 2];
        EXPECT_EQ(0u, bodies[i + 3].find("Video memory:")) << bodies[i + 3];
        EXPECT_EQ(0u, bodies[i + 4].find("Share memory:")) << bodies[i + 4];
    }
    EXPECT_EQ(0u, bodies.back().find("Os name:")) << bodies.back();
}

TEST_F(StartupTest, ProgramRunsItsLoopUntilTheMainWindowCloses)
{
    // Closes the program's main window from inside its message loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseProgramWindows);
    EXPECT_EQ(0, RunProgram(Environment()));
    KillTimer(nullptr, timer);
    EXPECT_EQ(1, g_calls.power);
    EXPECT_EQ(0, CountProgramWindowsOfThisThread());
    const std::vector<std::string> bodies = LogBodies(m_temporary);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(0u, bodies.back().find("Os name:")) << bodies.back();
}
} // namespace
