// The bar framework, the layout tables and the left and right bars, in real child windows of
// a stand-in for the main window.

#include <mainwindow/BarTables.h>
#include <mainwindow/WindowBar.h>
#include <mainwindow/WindowLeftBar.h>
#include <mainwindow/WindowRightBar.h>
#include <mainwindow/WindowTopBar.h>

#include <shell/DesignUnits.h>

#include "MainWindowTestSupport.h"

#include <algorithm>

using namespace MainWindowTest;

namespace
{
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new Environment);

// The row is held by reference, so an expected rectangle follows the layout table when its numbers
// change; the tables must therefore outlive the arrays below.
struct Placed
{
    const wchar_t* icon;
    const LayoutEntry& row;
};

// A row stores a position and a size, while RECT stores exclusive right and bottom edges: the row
// at (5, 320) sized 40 x 40 becomes {5, 320, 45, 360}.
RECT RectOf(const LayoutEntry& row)
{
    return RECT{row.x, row.y, row.x + row.width, row.y + row.height};
}

// The button on each row, known by its icon: some rows are labelled after another button.
const Placed kLeftPlaces[] = {
    {L"button_undo.png", LeftBarTable[0]},     {L"button_redo.png", LeftBarTable[1]},
    {L"button_eraseall.png", LeftBarTable[2]}, {L"button_snapshoot.png", LeftBarTable[3]},
    {L"button_import.png", LeftBarTable[4]},   {L"button_export.png", LeftBarTable[5]},
    {L"button_freeze.png", LeftBarTable[6]},   {L"button_selftimer.png", LeftBarTable[7]},
    {L"button_fliph.png", LeftBarTable[8]},    {L"button_flipv.png", LeftBarTable[9]},
    {L"button_wb.png", LeftBarTable[10]},
};
// The order carries meaning. The first eight entries are the tools that the radio-group test walks
// by index, and the whole list is also compared with the order in which the bar creates its
// children.
const Placed kRightPlaces[] = {
    {L"button_pencil.png", RightBarTable[0]},    {L"button_eraser.png", RightBarTable[1]},
    {L"button_line.png", RightBarTable[2]},      {L"button_arrow.png", RightBarTable[3]},
    {L"button_restangle.png", RightBarTable[4]}, {L"button_ellipse.png", RightBarTable[5]},
    {L"button_text.png", RightBarTable[6]},      {L"button_selection.png", RightBarTable[7]},
    {L"button_cut.png", RightBarTable[8]},       {L"button_create.png", RightBarTable[9]},
};

class BarTest : public testing::Test
{
protected:
    // The bars are locals of the test bodies and are gone by now, but m_main still exists, so
    // messages left in the queue are handled before the main window goes.
    void TearDown() override { PumpMessages(); }

    // Creates the bar 50 wide and 540 high, then empties the log so that commands from its
    // creation are not counted. The map holds plain pointers to the bar's buttons, so the bar has
    // to stay alive while the map is used.
    template <class T>
    std::map<std::wstring, IWindow*> Make(Bar<T>& bar, int x = 0, int y = 50)
    {
        MakeBar(bar, m_main.Window(), x, y, 50, 540);
        m_main.Commands().clear();
        return ButtonsByIcon(bar.Hwnd());
    }
    std::vector<Command>& Sent() { return m_main.Commands(); }

    MainWindowStandIn m_main;
};

TEST_F(BarTest, EveryTableRowAtNinetySixDpiAndScaleOneIsItsOwnPixelRectangle)
{
    struct Table
    {
        const char* name;
        const LayoutEntry* rows;
        unsigned count;
    };
    const Table tables[] = {
        {"top", TopBarTable, kTopBarRowCount},
        {"left", LeftBarTable, kLeftBarRowCount},
        {"right", RightBarTable, kRightBarRowCount},
        {"live", LiveBarTable, kLiveBarRowCount},
        {"playback", PlaybackBarTable, kPlaybackBarRowCount},
        {"drawing", DrawingBarTable, kDrawingBarRowCount},
        {"attribute", AttributeBarTable, kAttributeBarRowCount},
        {"full screen", FullScreenBarTable, kFullScreenBarRowCount},
    };
    ASSERT_EQ(1.0f, GetUiScale());
    for (const Table& table : tables)
        for (unsigned i = 0; i < table.count; ++i) {
            const LayoutEntry& row = table.rows[i];
            const BarControlPlace place = PlaceBarControl(row);
            EXPECT_EQ(row.x, place.x) << table.name << " " << i;
            EXPECT_EQ(row.y, place.y) << table.name << " " << i;
            EXPECT_EQ(static_cast<UINT>(row.width), place.width) << table.name << " " << i;
            EXPECT_EQ(static_cast<UINT>(row.height), place.height) << table.name << " " << i;
        }
}

TEST_F(BarTest, LeftAndRightBarsPlaceEachButtonOnItsRowByIcon)
{
    Bar<WindowLeftBar> left;
    Bar<WindowRightBar> right;
    const auto leftButtons = Make(left);
    // The x of 950 only moves the bar. ChildRect gives positions relative to the bar, so the rows
    // are compared without it.
    const auto rightButtons = Make(right, 950);
    ASSERT_EQ(11u, leftButtons.size());
    ASSERT_EQ(10u, rightButtons.size());
    for (const Placed& p : kLeftPlaces) {
        ASSERT_TRUE(leftButtons.count(p.icon)) << p.icon;
        EXPECT_EQ(RectOf(p.row), ChildRect(HwndOf(leftButtons.at(p.icon)))) << p.icon;
    }
    for (const Placed& p : kRightPlaces) {
        ASSERT_TRUE(rightButtons.count(p.icon)) << p.icon;
        EXPECT_EQ(RectOf(p.row), ChildRect(HwndOf(rightButtons.at(p.icon)))) << p.icon;
    }

    // Built in table order: the first child made is the first in the list of children.
    std::vector<std::wstring> order, expected;
    for (HWND child : DirectChildren(right.Hwnd())) order.push_back(IconNameOf(WindowObjectOf(child)));
    for (const Placed& p : kRightPlaces) expected.push_back(p.icon);
    EXPECT_EQ(expected, order);

    // Every button has a tool tip with its localised text.
    for (const Placed& p : kLeftPlaces) EXPECT_NE(nullptr, leftButtons.at(p.icon)->GetToolTipHwnd()) << p.icon;
}

TEST_F(BarTest, ControlsShrinkWithTheUiScaleOnASmallWorkArea)
{
    WorkArea small(800, 560);
    ASSERT_TRUE(small.IsSet());
    ASSERT_EQ(1.25f, GetUiScale());
    Bar<WindowLeftBar> left;
    // Both steps drop the fraction. 320 * 92 / 96 is 306.67 and gives 306, then 306 / 1.25 is
    // 244.8 and gives 244. The width goes 40, 38, 30 and is added to the finished x, so the right
    // edge is 3 + 30 = 33.
    const auto buttons = Make(left);
    // (5, 320) 40 x 40 at the fitted 92 DPI is (4, 306) 38 x 38, then divided by 1.25.
    EXPECT_EQ((RECT{3, 244, 33, 274}), ChildRect(HwndOf(buttons.at(L"button_selftimer.png"))));
}

TEST_F(BarTest, ACommandFromAnUnknownWindowAndAnUnknownNotificationChangeNothing)
{
    Bar<WindowLeftBar> left;
    Bar<WindowRightBar> right;
    Bar<WindowTopBar> top;
    const auto leftButtons = Make(left);
    const auto rightButtons = Make(right, 950);
    MakeBar(top, m_main.Window(), 0, 0, 1000, 50);
    // Make clears the log for the first two bars, but the top bar is built through MakeBar
    // directly, so commands from its creation have to be dropped here.
    Sent().clear();

    std::vector<std::pair<HWND, IWindow*>> all;
    for (HWND bar : {left.Hwnd(), right.Hwnd(), top.Hwnd()})
        for (HWND child : DirectChildren(bar)) all.emplace_back(bar, WindowObjectOf(child));
    std::vector<int> before;
    for (const auto& control : all) before.push_back(StateOf(control.second));

    for (HWND bar : {left.Hwnd(), right.Hwnd(), top.Hwnd()}) {
        // Another bar's button, the main window itself, nothing at all.
        SendMessageW(bar, WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_main.Window()));
        SendMessageW(bar, WM_COMMAND, 0, 0);
        // None of these codes is one that the tests below use on the left bar (0, 1, 17, 19, 20)
        // or on the right bar (2, 3). The bottom bar takes code 7 with a pointer to text, so it
        // could not join this loop with the values 0 and 1.
        for (WORD code : {4, 5, 7, 18, 21, 28, 143})
            for (LPARAM value : {0, 1}) Notify(bar, code, value);
    }
    SendMessageW(left.Hwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(rightButtons.at(L"button_pencil.png")));
    SendMessageW(right.Hwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(leftButtons.at(L"button_freeze.png")));

    EXPECT_TRUE(Sent().empty());
    std::vector<int> after;
    for (const auto& control : all) after.push_back(StateOf(control.second));
    EXPECT_EQ(before, after);
}

// No window is made, as the question is only which interfaces each handler answers to. SetMode is
// reached through IWindowBar, so of these three the left bar alone can be told the mode. The
// bottom and full-screen bars answer to it as well, as BottomBarTests.cpp shows.
TEST_F(BarTest, OnlyTheLeftBarIsAWindowBar)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindowBar> windowBar;
    ASSERT_EQ(S_OK, WindowLeftBar::Create(handler.Out()));
    EXPECT_EQ(S_OK, handler.As(windowBar));
    ASSERT_EQ(S_OK, WindowRightBar::Create(handler.Out()));
    EXPECT_EQ(E_NOINTERFACE, handler.As(windowBar));
    ASSERT_EQ(S_OK, WindowTopBar::Create(handler.Out()));
    EXPECT_EQ(E_NOINTERFACE, handler.As(windowBar));
}

// Left bar.

TEST_F(BarTest, LeftPlainButtonsGoBackToNormalBeforeTheirCommand)
{
    Bar<WindowLeftBar> left;
    auto buttons = Make(left);
    Notify(left.Hwnd(), 0, 1); // undo available
    Notify(left.Hwnd(), 1, 1); // redo available
    struct Case
    {
        const wchar_t* icon;
        WORD command;
    };
    const Case cases[] = {{L"button_undo.png", 32},      {L"button_redo.png", 33},   {L"button_eraseall.png", 67},
                          {L"button_snapshoot.png", 34}, {L"button_import.png", 35}, {L"button_export.png", 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command);
        IWindow* button = buttons.at(c.icon);
        // Forced to Selected so that the Normal state checked below has to come from the bar, not
        // from a button that was Normal all along.
        ButtonIn(button)->SetState(ButtonStateSelected);
        Sent().clear();
        Click(button);
        ASSERT_EQ(1u, Sent().size());
        EXPECT_EQ(c.command, Sent()[0].id);
        EXPECT_EQ(0, Sent()[0].value);
        EXPECT_EQ(reinterpret_cast<LPARAM>(button), Sent()[0].lParam);
        // senderState is stored with the logged command, so it shows the state the button had when
        // the command arrived and would reveal a reset done too late.
        EXPECT_EQ(ButtonStateNormal, Sent()[0].senderState);
    }
}

TEST_F(BarTest, LeftUndoAndRedoAreEnabledByTheirNotifications)
{
    Bar<WindowLeftBar> left;
    auto buttons = Make(left);
    IWindow* undo = buttons.at(L"button_undo.png");
    IWindow* redo = buttons.at(L"button_redo.png");
    EXPECT_EQ(ButtonStateDisabled, StateOf(undo));
    EXPECT_EQ(ButtonStateDisabled, StateOf(redo));
    Click(undo);
    Click(redo);
    EXPECT_TRUE(Sent().empty());

    struct Step
    {
        WORD code;
        LPARAM value;
        int undoState;
        int redoState;
    };
    // Code 0 drives undo and code 1 drives redo; each step checks both buttons, so one code cannot
    // disturb the other unnoticed. The value 5 shows that enabling does not depend on the value
    // being exactly 1.
    const Step steps[] = {{0, 1, ButtonStateNormal, ButtonStateDisabled},
                          {1, 5, ButtonStateNormal, ButtonStateNormal},
                          {0, 0, ButtonStateDisabled, ButtonStateNormal},
                          {1, 0, ButtonStateDisabled, ButtonStateDisabled}};
    for (const Step& s : steps) {
        Notify(left.Hwnd(), s.code, s.value);
        EXPECT_EQ(s.undoState, StateOf(undo)) << s.code << "/" << s.value;
        EXPECT_EQ(s.redoState, StateOf(redo)) << s.code << "/" << s.value;
    }
}

TEST_F(BarTest, LeftFreezeAndFlipsToggleBetweenNormalAndSelected)
{
    Bar<WindowLeftBar> left;
    auto buttons = Make(left);
    struct Case
    {
        const wchar_t* icon;
        WORD command;
        WORD on;
        WORD off;
    };
    const Case cases[] = {
        {L"button_freeze.png", 37, 4, 2}, {L"button_fliph.png", 39, 1, 0}, {L"button_flipv.png", 40, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command);
        IWindow* button = buttons.at(c.icon);
        Sent().clear();
        Click(button);
        EXPECT_EQ(ButtonStateSelected, StateOf(button));
        Click(button);
        EXPECT_EQ(ButtonStateNormal, StateOf(button));
        ASSERT_EQ(2u, Sent().size());
        EXPECT_EQ(c.command, Sent()[0].id);
        EXPECT_EQ(c.on, Sent()[0].value);
        EXPECT_EQ(c.command, Sent()[1].id);
        EXPECT_EQ(c.off, Sent()[1].value);
        EXPECT_EQ(reinterpret_cast<LPARAM>(button), Sent()[1].lParam);
    }

    // The freeze state as the working area reports it: zero frozen, non-zero live.
    IWindow* freeze = buttons.at(L"button_freeze.png");
    Notify(left.Hwnd(), 17, 0);
    EXPECT_EQ(ButtonStateSelected, StateOf(freeze));
    Notify(left.Hwnd(), 17, 1);
    EXPECT_EQ(ButtonStateNormal, StateOf(freeze));
    Sent().clear();
    Click(freeze); // freezes again
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(4, Sent()[0].value);
}

TEST_F(BarTest, LeftWhiteBalanceSendsItsFlagAndShowsThePanelStateOnlyFromNotifications)
{
    Bar<WindowLeftBar> left;
    auto buttons = Make(left);
    IWindow* balance = buttons.at(L"button_wb.png");
    // Clicks once and returns the value sent, or -1 when nothing arrived and -2 when the command
    // is not 42, so a failure shows its kind. It uses EXPECT because a fatal ASSERT returns
    // without a value and does not compile in a function that returns one.
    const auto clickValue = [&] {
        Sent().clear();
        Click(balance);
        EXPECT_EQ(1u, Sent().size());
        EXPECT_EQ(ButtonStateNormal, StateOf(balance)) << "the button stays Normal after its own click";
        return Sent().empty() ? -1 : (Sent()[0].id == 42 ? Sent()[0].value : -2);
    };
    EXPECT_EQ(1, clickValue());
    EXPECT_EQ(0, clickValue());
    EXPECT_EQ(1, clickValue());
    Notify(left.Hwnd(), 19, 1); // the panel is open
    EXPECT_EQ(ButtonStateSelected, StateOf(balance));
    Notify(left.Hwnd(), 19, 0); // the panel closed
    EXPECT_EQ(ButtonStateNormal, StateOf(balance));
    // The clicks so far sent 1, 0, 1, so a flag that merely alternates would now send 0. Getting 1
    // shows that the notifications in between also reset the flag.
    EXPECT_EQ(1, clickValue());

    Notify(left.Hwnd(), 20, 0); // not available
    EXPECT_EQ(ButtonStateDisabled, StateOf(balance));
    Sent().clear();
    Click(balance);
    EXPECT_TRUE(Sent().empty());
    Notify(left.Hwnd(), 20, 1);
    EXPECT_EQ(ButtonStateNormal, StateOf(balance));
}

TEST_F(BarTest, LeftIntervalTimerSendsAPointRightOfAndAboveTheButton)
{
    // The stand-in's client area starts at the screen's origin, so the button's screen
    // rectangle is (0, 370)-(40, 410).
    Bar<WindowLeftBar> left;
    auto buttons = Make(left, -5, 50);
    IWindow* timer = buttons.at(L"button_selftimer.png");
    RECT screen{};
    GetWindowRect(HwndOf(timer), &screen);
    ASSERT_EQ((RECT{0, 370, 40, 410}), screen);
    Click(timer);
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(41, Sent()[0].id);
    EXPECT_EQ(1, Sent()[0].value);
    // 43 is 3 past the button's right edge at 40, and the y of 210 is 160 above its top edge at
    // 370.
    EXPECT_EQ(43, Sent()[0].point.x);
    EXPECT_EQ(210, Sent()[0].point.y);
    EXPECT_EQ(ButtonStateNormal, StateOf(timer));
}

TEST_F(BarTest, LeftLiveViewButtonsAreHiddenOutsideLiveMode)
{
    Bar<WindowLeftBar> left;
    auto buttons = Make(left);
    ComPtr<IWindowBar> bar;
    ASSERT_EQ(S_OK, left.handler.As(bar));
    const std::vector<std::wstring> liveOnly = {L"button_freeze.png", L"button_selftimer.png", L"button_fliph.png",
                                                L"button_flipv.png", L"button_wb.png"};
    for (INT32 mode : {1, 0, 2, 0}) {
        EXPECT_EQ(S_OK, bar->SetMode(mode));
        for (const Placed& p : kLeftPlaces) {
            const bool live = std::find(liveOnly.begin(), liveOnly.end(), p.icon) != liveOnly.end();
            // The style bit is read rather than IsWindowVisible, which also needs every parent
            // window to be shown. The six buttons outside liveOnly must stay visible in each mode.
            EXPECT_EQ(!live || mode == 0, (GetWindowLongPtrW(HwndOf(buttons.at(p.icon)), GWL_STYLE) & WS_VISIBLE) != 0)
                << "mode " << mode << " " << p.icon;
        }
    }
}

// Right bar.

TEST_F(BarTest, RightToolsActAsARadioGroup)
{
    struct Case
    {
        const char* name;
        std::vector<const wchar_t*> clicks;
        std::vector<WORD> commands;
        const wchar_t* selected; // the one Selected tool at the end, or null
    };
    // Clicking the current tool turns it off and sends 75, so three clicks on the pencil give 64,
    // 75, 64 and leave it Selected. Moving from one tool to another sends just the new tool's
    // command: pencil then line gives 64, 68 with no 75 between.
    const Case cases[] = {
        {"first click", {L"button_eraser.png"}, {66}, L"button_eraser.png"},
        {"freehand then line", {L"button_pencil.png", L"button_line.png"}, {64, 68}, L"button_line.png"},
        {"freehand three times",
         {L"button_pencil.png", L"button_pencil.png", L"button_pencil.png"},
         {64, 75, 64},
         L"button_pencil.png"},
        {"arrow, text, text", {L"button_arrow.png", L"button_text.png", L"button_text.png"}, {65, 71, 75}, nullptr},
        {"every tool",
         {L"button_restangle.png", L"button_ellipse.png", L"button_selection.png"},
         {69, 70, 72},
         L"button_selection.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar for each case, because the current tool is kept in the bar; Make also empties
        // the log of the case before.
        Bar<WindowRightBar> right;
        auto buttons = Make(right, 950);
        for (const wchar_t* icon : c.clicks) Click(buttons.at(icon));
        std::vector<WORD> sent;
        for (const Command& command : Sent()) sent.push_back(command.id);
        EXPECT_EQ(c.commands, sent);
        // The bound of eight stops before cut and create, which are still Disabled here and would
        // fail the Normal check.
        for (size_t i = 0; i < 8; ++i) {
            const wchar_t* icon = kRightPlaces[i].icon;
            // The null test comes first, as comparing a std::wstring with a null pointer is
            // undefined.
            const bool selected = c.selected && std::wstring(icon) == c.selected;
            EXPECT_EQ(selected ? ButtonStateSelected : ButtonStateNormal, StateOf(buttons.at(icon))) << icon;
        }
    }
}

TEST_F(BarTest, RightCutAndDuplicateWaitForTheirNotificationsAndLeaveTheTool)
{
    Bar<WindowRightBar> right;
    auto buttons = Make(right, 950);
    IWindow* cut = buttons.at(L"button_cut.png");
    IWindow* duplicate = buttons.at(L"button_create.png");
    IWindow* pencil = buttons.at(L"button_pencil.png");
    EXPECT_EQ(ButtonStateDisabled, StateOf(cut));
    EXPECT_EQ(ButtonStateDisabled, StateOf(duplicate));
    Click(pencil);
    Click(cut);
    Click(duplicate);
    ASSERT_EQ(1u, Sent().size());

    Notify(right.Hwnd(), 3, 1);
    EXPECT_EQ(ButtonStateNormal, StateOf(cut));
    EXPECT_EQ(ButtonStateDisabled, StateOf(duplicate));
    Notify(right.Hwnd(), 2, 1);
    EXPECT_EQ(ButtonStateNormal, StateOf(duplicate));
    Sent().clear();
    Click(cut);
    Click(duplicate);
    Click(pencil); // still the current tool: clicked again, it turns the tool off
    // Had cut or duplicate ended the current tool, the last click would have chosen the pencil
    // afresh and sent 64, not 75.
    ASSERT_EQ(3u, Sent().size());
    EXPECT_EQ(73, Sent()[0].id);
    EXPECT_EQ(reinterpret_cast<LPARAM>(cut), Sent()[0].lParam);
    EXPECT_EQ(74, Sent()[1].id);
    EXPECT_EQ(75, Sent()[2].id);

    Notify(right.Hwnd(), 3, 0);
    Notify(right.Hwnd(), 2, 0);
    EXPECT_EQ(ButtonStateDisabled, StateOf(cut));
    EXPECT_EQ(ButtonStateDisabled, StateOf(duplicate));
}
} // namespace
