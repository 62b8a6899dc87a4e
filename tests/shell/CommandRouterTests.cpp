// The main window's command router, in the real main window with its seven real child
// windows, whose handlers are doubles that record what the router asks of them.
#include <shell/QuenvarApplication.h>

#include "ChildDoubles.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace ShellTest;

namespace
{
// Its last part equals the CFBundleName that SetUp writes, so change the two together. SetUp and
// TearDown both delete this key with its subkeys.
const wchar_t kTestProductKey[] = L"Software\\Veltrix Pro Router Tests";

// This and the next two functions do no work, so bringing up the window in a test neither starts
// Media Foundation nor registers for power or session messages through them.
HRESULT StartMediaFoundation()
{
    return S_OK;
}
HPOWERNOTIFY RegisterDisplayState(HWND)
{
    // A null handle is also what a failed registration gives, so the tests run on a start-up that
    // goes on without one.
    return nullptr;
}
BOOL RegisterSessions(HWND)
{
    return TRUE;
}

// Callback for EnumThreadWindows; data points to the HWND to fill. It returns TRUE even after a
// match, so with several tool tips the last one enumerated wins, and with none the caller's null
// stays.
BOOL CALLBACK FindToolTip(HWND window, LPARAM data)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, ARRAYSIZE(name));
    if (lstrcmpW(name, TOOLTIPS_CLASSW) == 0) *reinterpret_cast<HWND*>(data) = window;
    return TRUE;
}

// SetUp prepares a fresh log, key and resource folder, but the application comes up only when the
// test calls Start. In between, a test can set the fields of DoubleLog that the child factory
// reads while the window is being created.
class CommandRouterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log is one static object for the whole process, so the events, counts and settings
        // of the previous test would otherwise carry over.
        DoubleLog() = ChildDoubleLog{};
        // A run that was cut short never reached its TearDown and can have left values here.
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestProductKey);
        CreateDirectoryW((m_resources / L"en.lproj").c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(m_resources / L"en.lproj\\InfoPlist.strings",
                               "\"CFBundleName\" = \"Veltrix Pro Router Tests\";\n"));
    }
    void TearDown() override
    {
        if (m_application) {
            if (IsWindow(m_main)) DestroyWindow(m_main);
            // The loop also takes the quit message out of the thread's queue. Left there, it would
            // end a message loop of the next test in this process.
            m_application->RunMessageLoop(); // until the quit message of the destroy
            m_application.Reset();
        }
        // Comes after the application is released: a double still alive at this point has a
        // reference that was not given back.
        EXPECT_EQ(0, DoubleLog().alive);
        RegDeleteTreeW(HKEY_CURRENT_USER, kTestProductKey);
    }

    // Brings up the main window with the doubles as children and notes its client size. A failed
    // assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // as well.
    void Start()
    {
        const StartupEnvironment environment{m_resources.Path(), StartMediaFoundation, RegisterDisplayState,
                                             RegisterSessions, MakeChildDouble};
        ASSERT_HRESULT_SUCCEEDED(SharedObject<QuenvarApplication>::Create(m_application.Out(), environment));
        ComPtr<IWindow> main;
        m_application->GetMainWindow(main.Out());
        ASSERT_TRUE(main);
        main->GetHwnd(&m_main);
        // The tests index this list by row, such as m_children[kPreviewRow], so its order must be
        // that of the factory's rows.
        m_children = DirectChildren(m_main);
        ASSERT_EQ(7u, m_children.size());
        RECT client{};
        GetClientRect(m_main, &client);
        W = client.right;
        H = client.bottom;
        // Drops whatever the children logged during start-up, so that a test compares only the
        // effects of its own commands.
        DoubleLog().events.clear();
    }

    // The id goes in the low word and the value in the high word: Send(97, 1) passes wParam
    // 0x10061. SendMessageW returns after the window has handled the command, so sent effects are
    // in the log by then and posted ones are not.
    LRESULT Send(WORD id, WORD value, LPARAM lParam = 0)
    {
        return SendMessageW(m_main, WM_COMMAND, MAKEWPARAM(id, value), lParam);
    }
    // Empties the log as it reads it, so two calls in a row split the events into what came before
    // and after the first.
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(DoubleLog().events);
        return events;
    }
    std::vector<Box> Boxes() const
    {
        std::vector<Box> boxes;
        for (HWND child : m_children) boxes.push_back(BoxOf(ChildRect(child)));
        return boxes;
    }
    // The text of the working area's tool.
    std::wstring ToolTipText() const
    {
        HWND toolTip = nullptr;
        // The tool tip is searched among the thread's top-level windows, because it is not one of
        // the main window's child windows.
        EnumThreadWindows(GetCurrentThreadId(), FindToolTip, reinterpret_cast<LPARAM>(&toolTip));
        if (!toolTip) return L"(no tool tip)";
        wchar_t text[80] = L"(not read)";
        TTTOOLINFOW tool{};
        // The control uses cbSize to tell which version of the structure it is given, so it must
        // be set before the message.
        tool.cbSize = sizeof tool;
        tool.lpszText = text;
        // Index 0 asks for the first tool only. Each failure gives its own bracketed text, which
        // then shows up in the failed comparison.
        if (!SendMessageW(toolTip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) return L"(no tool)";
        if (tool.hwnd != m_children[kPreviewRow]) return L"(another window's tool)";
        return text;
    }

    // The order of these members matters: the override is built from the path of the folder above
    // it, and destruction runs in reverse, so the override ends before that folder does.
    TestFolder m_temporary{L"veltrix-router-tmp"};
    TemporaryFolderOverride m_temporaryOverride{m_temporary.Path()};
    TestFolder m_resources{L"veltrix-router-res"};
    ComPtr<IWindowApplication> m_application;
    HWND m_main = nullptr;
    std::vector<HWND> m_children;
    int W = 0, H = 0;
};

using Events = std::vector<std::string>;

// The lParam of a colour command is the address of such a colour. The parts are exact binary
// fractions, so the log prints them without rounding, as in "0.25 0.5 0.75 1".
const D2D1_COLOR_F kInk{0.25f, 0.5f, 0.75f, 1.0f};
const D2D1_COLOR_F kFill{1.0f, 0.0f, 0.5f, 0.25f};

// One command with its expected effects, split by whether they happen inside the send or only once
// messages are pumped.
struct RouteCase
{
    const char* what;
    WORD id;
    WORD value;
    LPARAM lParam;
    INT32 confirmAnswer; // the working area's answer when asked to stop a capture
    LRESULT answer;      // of the WM_COMMAND
    Events sent;         // what happened before the send returned
    Events posted;       // what happened later, in the message loop
};

// Runs all cases in one window, one after the other, so each case has to leave the log empty for
// the next.
TEST_F(CommandRouterTest, EachCommandOfTheTableTakesItsRoute)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const LPARAM ink = reinterpret_cast<LPARAM>(&kInk), fill = reinterpret_cast<LPARAM>(&kFill);
    // The order is part of the expectation: the working area is asked first, then the left and
    // bottom bars change, and the working area switches last. An answer of 0 accepts; with 1
    // nothing follows the question and the WM_COMMAND itself returns 1.
    const Events toPlayback = {"ConfirmStopCapture", "left.SetMode(1)", "bottom.SetMode(1)", "SwitchMode(1)"};
    const Events toDrawing = {"ConfirmStopCapture", "left.SetMode(2)", "bottom.SetMode(2)", "SwitchMode(2)"};
    // Live mode runs with a refusing answer of 1 and still goes through, which shows that the
    // question is not asked. The lParam 0x5150 is logged in decimal, as 20816.
    const std::vector<RouteCase> cases = {
        // The mode switches: the bars follow only an accepted one, and live mode never asks.
        {"live mode", 0, 0, 0, 1, 0, {"left.SetMode(0)", "bottom.SetMode(0)", "SwitchMode(0)"}, {}},
        {"playback accepted", 1, 0, 0, 0, 0, toPlayback, {}},
        {"playback refused", 1, 0, 0, 1, 1, {"ConfirmStopCapture"}, {}},
        {"drawing accepted", 2, 0, 0, 0, 0, toDrawing, {}},
        {"drawing refused", 2, 0, 0, 1, 1, {"ConfirmStopCapture"}, {}},
        // The direct calls and their conversions.
        {"freeze on", 37, 4, 0, 0, 0, {"SetFreeze(true)"}, {}},
        {"freeze off", 37, 2, 0, 0, 0, {"SetFreeze(false)"}, {}},
        {"freeze, another state", 37, 1, 0, 0, 0, {}, {}},
        {"settings", 96, 0, 0, 0, 0, {"ShowSettingsDialog"}, {}},
        {"record start", 97, 1, 0, 0, 0, {"StartRecord"}, {}},
        {"record stop", 97, 0, 0, 0, 0, {"StopRecord"}, {}},
        {"record, another value", 97, 2, 0, 0, 0, {}, {}},
        {"rotation slider at 0", 98, 0, 0, 0, 0, {"SetRotation(-180)"}, {}},   // 0 - 180
        {"rotation slider at 200", 98, 200, 0, 0, 0, {"SetRotation(20)"}, {}}, // 200 - 180
        {"rotation slider at 360", 98, 360, 0, 0, 0, {"SetRotation(180)"}, {}},
        {"zoom slider at 150", 99, 150, 0, 0, 0, {"SetZoom(1.5)"}, {}}, // 150 / 100
        {"zoom slider at 7", 99, 7, 0, 0, 0, {"SetZoom(0.07)"}, {}},
        {"ink colour", 100, 0, ink, 0, 0, {"SetLineColor(0.25 0.5 0.75 1)"}, {}},
        {"fill colour", 101, 0, fill, 0, 0, {"SetFillColor(1 0 0.5 0.25)"}, {}},
        {"stroke width", 103, 12, 0, 0, 0, {"SetStrokeWidth(12)"}, {}},
        // To the working-area window: sent unchanged, the fonts without their high word, the
        // snapshot posted.
        {"undo", 32, 0, 11, 0, 0, {"area 32/0 11"}, {}},
        {"redo", 33, 0, 0, 0, 0, {"area 33/0 0"}, {}},
        {"import", 35, 0, 0, 0, 0, {"area 35/0 0"}, {}},
        {"export", 36, 0, 0, 0, 0, {"area 36/0 0"}, {}},
        {"horizontal flip", 39, 1, 0, 0, 0, {"area 39/1 0"}, {}},
        {"vertical flip", 40, 0, 0, 0, 0, {"area 40/0 0"}, {}},
        {"interval timer", 41, 1, 0x5150, 0, 0, {"area 41/1 20816"}, {}},
        {"white-balance panel", 42, 1, 0, 0, 0, {"area 42/1 0"}, {}},
        {"first drawing tool", 64, 0, 0, 0, 0, {"area 64/0 0"}, {}},
        {"last drawing tool", 75, 0, 0, 0, 0, {"area 75/0 0"}, {}},
        {"white page", 104, 0, 0, 0, 0, {"area 104/0 0"}, {}},
        {"drawing size", 107, 3, 0, 0, 0, {"area 107/3 0"}, {}},
        {"play", 108, 0, 0, 0, 0, {"area 108/0 0"}, {}},
        {"pause", 109, 0, 0, 0, 0, {"area 109/0 0"}, {}},
        {"auto focus", 112, 0, 0, 0, 0, {"area 112/0 0"}, {}},
        {"volume", 117, 80, 0, 0, 0, {"area 117/80 0"}, {}},
        {"fonts", 102, 9, 77, 0, 0, {"area 102/0 77"}, {}},
        {"snapshot", 34, 0, 5, 0, 0, {}, {"area 34/0 5"}},
        // Outside the table.
        {"3", 3, 1, 0, 0, 0, {}, {}},
        {"31", 31, 0, 0, 0, 0, {}, {}},
        {"38", 38, 0, 0, 0, 0, {}, {}},
        {"43", 43, 0, 0, 0, 0, {}, {}},
        {"63", 63, 0, 0, 0, 0, {}, {}},
        {"76", 76, 0, 0, 0, 0, {}, {}},
        {"110", 110, 0, 0, 0, 0, {}, {}},
        {"111", 111, 0, 0, 0, 0, {}, {}},
        {"118", 118, 0, 0, 0, 0, {}, {}},
        {"145", 145, 0, 0, 0, 0, {}, {}},
    };
    for (const RouteCase& c : cases) {
        DoubleLog().confirmAnswer = c.confirmAnswer;
        EXPECT_EQ(c.answer, Send(c.id, c.value, c.lParam)) << c.what;
        EXPECT_EQ(c.sent, TakeEvents()) << c.what;
        // Pumping after each case, not only after the snapshot, also shows that the other commands
        // leave nothing behind in the queue.
        PumpMessages();
        EXPECT_EQ(c.posted, TakeEvents()) << c.what;
    }
}

TEST_F(CommandRouterTest, WithoutTheWorkingAreasInterfaceOnlyItsWindowIsReached)
{
    // Must come before Start, because the factory reads it when it makes the working area's
    // handler.
    DoubleLog().areaWithoutPreview = true;
    ASSERT_NO_FATAL_FAILURE(Start());
    // The mode switches and the direct calls do nothing, not even on the bars.
    for (const WORD id : {0, 1, 2, 37, 96, 97, 98, 99, 100, 101, 103}) {
        // The value 4 is the one that turns freeze on for command 37, so at least there the
        // silence cannot come from an ignored value.
        EXPECT_EQ(0, Send(id, 4)) << id;
        EXPECT_EQ(Events{}, TakeEvents()) << id;
    }
    Send(32, 0);
    Send(34, 0);
    // Both commands have been sent, but only 32 has arrived: 34 is posted and shows up after the
    // pump below.
    EXPECT_EQ(Events{"area 32/0 0"}, TakeEvents());
    PumpMessages();
    EXPECT_EQ(Events{"area 34/0 0"}, TakeEvents());
}

// One command and the layout it must leave. Where the working area stood on receiving the command
// tells whether it was informed before or after the move.
struct LayoutStep
{
    const char* what;
    WORD id;
    WORD value;
    LPARAM lParam;
    Box areaWhenTold; // where the working area was when it received the command (none: it did not)
    bool barsShown;   // the bars at the edges, or else outside
    bool areaInset;   // the working area between the bars, or else over the client area
    bool barsUnmoved; // the bars stay where the step before left them
};

// The steps form one sequence in one window: each starts from the layout the step before left, so
// moving or removing a row changes what the later ones must expect.
TEST_F(CommandRouterTest, BarsShowAndHideEachWithItsOwnPlaceOfTheWorkingArea)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // At 96 DPI: bars 50 thick, the bottom-right bar 350 wide.
    const std::vector<Box> edges = {{0, 0, W, 50},        {0, H - 50, W - 350, 50},  {W - 350, H - 50, 350, 50},
                                    {0, 50, 50, H - 100}, {W - 50, 50, 50, H - 100}, {W - 110, 60, 50, 50}};
    // Each edge bar is shifted by its own thickness to just beyond its edge, the left one from x =
    // 0 to x = -50. The full-screen bar, last in both lists, has the same place in both.
    const std::vector<Box> outside = {{0, -50, W, 50},        {0, H, W - 350, 50},  {W - 350, H, 350, 50},
                                      {-50, 50, 50, H - 100}, {W, 50, 50, H - 100}, {W - 110, 60, 50, 50}};
    // With a client area of 1000 x 650 the inset area would be 900 x 550 at (50, 50).
    const Box full{0, 0, W, H}, inset{50, 50, W - 100, H - 100};
    // What BoxOf makes of the marker rectangle set before each step: left and top -1, width and
    // height -2 - (-1) = -1. No real place of the working area looks like this.
    const Box none{-1, -1, -1, -1};

    // An unknown value moves nothing, but the two commands differ: 16 with 2 still reaches the
    // working area, while 28 does not reach it with any value.
    const std::vector<LayoutStep> steps = {
        // Command 16 tells the working area before it moves.
        {"16 hides", 16, 0, 0, full, false, false, false},
        {"28 shows the bars only", 144, 28, 1, none, true, false, false},
        {"28 hides the bars only", 144, 28, 0, none, false, false, false},
        {"28 with another value", 144, 28, 2, none, false, false, false},
        {"16 shows", 16, 1, 0, full, true, true, false},
        // Command 5 tells it after it moved; hiding moves no bar.
        {"5 hides", 5, 0, 0, full, true, false, true},
        {"5 shows", 5, 1, 0, inset, true, true, false},
        {"16 with another value", 16, 2, 0, inset, true, true, false},
        {"16 hides from the inset area", 16, 0, 0, inset, false, false, false},
        {"28 shows, the area stays", 144, 28, 1, none, true, false, false},
        {"16 hides again", 16, 0, 0, full, false, false, false},
        {"5 hides, the bars stay outside", 5, 0, 0, full, false, false, true},
        {"5 shows from outside", 5, 1, 0, inset, true, true, false},
    };
    for (const LayoutStep& step : steps) {
        const std::vector<Box> before = Boxes();
        // Without this reset, a step whose command does not reach the working area would show the
        // rectangle of an earlier step.
        DoubleLog().areaAtLastCommand = RECT{-1, -1, -2, -2};
        EXPECT_EQ(0, Send(step.id, step.value, step.lParam)) << step.what;
        EXPECT_EQ(step.areaWhenTold, BoxOf(DoubleLog().areaAtLastCommand)) << step.what;
        TakeEvents();
        const std::vector<Box> after = Boxes();
        // The working area is the last row, so stopping before it covers exactly the bars.
        for (UINT row = 0; row < kPreviewRow; ++row) {
            const Box expected = step.barsUnmoved ? before[row] : (step.barsShown ? edges : outside)[row];
            EXPECT_EQ(expected, after[row]) << step.what << ": " << ChildName(row);
        }
        EXPECT_EQ(step.areaInset ? inset : full, after[kPreviewRow]) << step.what;
    }

    // The last show decides the next resize: at the edges. After a hide the bars stay
    // outside, the size read from the bigger client area.
    ASSERT_TRUE(SetWindowPos(m_main, nullptr, 0, 0, W + 200, H + 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    PumpMessages();
    RECT client{};
    GetClientRect(m_main, &client);
    // Read back instead of computed: SetWindowPos takes the size of the whole window, frame
    // included, while W and H are client sizes.
    const int W2 = client.right, H2 = client.bottom;
    EXPECT_EQ((Box{0, 50, 50, H2 - 100}), Boxes()[kLeftBarRow]);
    // The resize lays the working area over the whole client area, although the last step had left
    // it inset between the bars.
    EXPECT_EQ((Box{0, 0, W2, H2}), Boxes()[kPreviewRow]);
    // Hides the bars alone, so the next resize has to keep them outside.
    Send(144, 28, 0);
    ASSERT_TRUE(SetWindowPos(m_main, nullptr, 0, 0, W + 100, H + 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    PumpMessages();
    GetClientRect(m_main, &client);
    // The place is still outside, but the height comes from the new client area.
    EXPECT_EQ((Box{-50, 50, 50, client.bottom - 100}), Boxes()[kLeftBarRow]);
    EXPECT_EQ((Box{0, -50, client.right, 50}), Boxes()[kTopBarRow]);
}

// A notification is command 144 with its code in the high word. The bar gets id, code and lParam
// unchanged, and the whole log is compared, so a second receiver would fail the test too.
TEST_F(CommandRouterTest, NotificationsReachTheBarThatShowsThem)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Route
    {
        std::vector<WORD> codes;
        const char* bar; // null: none
    };
    // Codes 28, 29 and 30 are left out here because they act on the layout and the tool tip, which
    // have tests of their own.
    const std::vector<Route> routes = {
        {{0, 1, 17, 19, 20}, "left"},
        {{2, 3}, "right"},
        {{4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 32}, "bottom"},
        {{6}, "top"},
        {{5, 21, 22, 23, 24, 25, 26, 27, 31, 33, 34, 40, 144, 0xFFFF}, nullptr},
    };
    for (const Route& route : routes)
        for (const WORD code : route.codes) {
            // Gives each code an lParam of its own, so a mixed-up value shows: code 17 sends 273
            // and expects "left 144/17 273".
            const LPARAM value = 0x100 + code;
            EXPECT_EQ(0, Send(144, code, value)) << code;
            const Events expected =
                route.bar
                    ? Events{std::string(route.bar) + " 144/" + std::to_string(code) + " " + std::to_string(value)}
                    : Events{};
            EXPECT_EQ(expected, TakeEvents()) << code;
        }
}

TEST_F(CommandRouterTest, ToolTipNotificationsShowACopyOfTheSendersText)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Step
    {
        WORD code;
        const wchar_t* text; // the sender's, null for a null lParam
        const wchar_t* shown;
    };
    // The null text comes right after "Pen", so the step passes only if a null lParam clears the
    // text shown before.
    const Step steps[] = {{29, L"Hover text", L"Hover text"}, {30, L"", L""}, {29, L"Pen", L"Pen"}, {29, nullptr, L""}};
    for (const Step& step : steps) {
        std::wstring sender = step.text ? step.text : L"";
        Send(144, step.code, step.text ? reinterpret_cast<LPARAM>(sender.c_str()) : 0);
        // Assigning the same length overwrites the characters in place. A tool tip that had kept
        // the sender's pointer would now show "xxx" instead of "Pen".
        sender.assign(sender.size(), L'x'); // the sender's record changes once the send is over
        EXPECT_EQ(std::wstring(step.shown), ToolTipText()) << step.code;
        EXPECT_EQ(Events{}, TakeEvents()) << step.code;
    }
}
} // namespace
