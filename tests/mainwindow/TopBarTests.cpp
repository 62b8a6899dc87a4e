// The top bar in a real child window of a stand-in for the main window, which answers the
// mode commands with 0 (accepted) or 1 (refused).

#include <mainwindow/BarTables.h>
#include <mainwindow/WindowTopBar.h>

#include <controls/Text.h>
#include <drawing/DrawDevice.h>

#include "MainWindowTestSupport.h"
#include "ModalDialogDriver.h"

using namespace MainWindowTest;

namespace
{
class TopBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MakeBar(m_bar, m_main.Window(), 0, 0, 1000, 50);
        m_buttons = ButtonsByIcon(m_bar.Hwnd());
        m_main.Commands().clear();
    }

    // The map's at() throws when no button has that icon, so a renamed icon fails the test instead
    // of yielding a null window.
    IWindow* Live() const { return m_buttons.at(L"button_livemode.png"); }
    IWindow* Playback() const { return m_buttons.at(L"button_playbackmode.png"); }
    IWindow* Drawing() const { return m_buttons.at(L"button_drawingmode.png"); }
    IWindow* About() const { return m_buttons.at(L"About.png"); }
    // The tip line: the one child that is no button.
    HWND TipLine() const
    {
        for (HWND child : DirectChildren(m_bar.Hwnd()))
            if (!ButtonIn(WindowObjectOf(child))) return child;
        return nullptr;
    }
    // The order is live, playback, drawing, so {N, S, N} means that playback is selected.
    std::vector<int> ModeStates() const { return {StateOf(Live()), StateOf(Playback()), StateOf(Drawing())}; }

    // Members are destroyed in reverse order: the bar goes before the main window it was created
    // in, and the button pointers are raw ones into that bar.
    MainWindowStandIn m_main;
    Bar<WindowTopBar> m_bar;
    std::map<std::wstring, IWindow*> m_buttons;
};

constexpr int N = ButtonStateNormal;
constexpr int S = ButtonStateSelected;

TEST_F(TopBarTest, ModeButtonsOnTheirRowsTheLiveOneSelected)
{
    ASSERT_EQ(4u, m_buttons.size());
    const std::pair<IWindow*, const LayoutEntry*> rows[] = {
        {Live(), &TopBarTable[0]}, {Playback(), &TopBarTable[1]}, {Drawing(), &TopBarTable[2]}};
    for (const auto& r : rows) {
        const LayoutEntry& row = *r.second;
        // A table row holds a position and a size while ChildRect gives edges, hence the sums for
        // right and bottom.
        EXPECT_EQ((RECT{row.x, row.y, row.x + row.width, row.y + row.height}), ChildRect(HwndOf(r.first)));
    }
    EXPECT_EQ((std::vector<int>{S, N, N}), ModeStates());
}

TEST_F(TopBarTest, ModeClicksSendTheirCommandsAndSelectOnlyAcceptedSwitches)
{
    struct Click
    {
        const wchar_t* icon;
        LRESULT answer;
    };
    struct Case
    {
        const char* name;
        std::vector<Click> clicks;
        std::vector<WORD> commands;
        std::vector<int> states; // live, playback, drawing at the end
    };
    // A click on the mode already selected sends nothing: "live again" expects no command, and
    // "playback twice" expects a single 1.
    const Case cases[] = {
        {"live again", {{L"button_livemode.png", 0}}, {}, {S, N, N}},
        {"playback accepted", {{L"button_playbackmode.png", 0}}, {1}, {N, S, N}},
        {"playback refused", {{L"button_playbackmode.png", 1}}, {1}, {S, N, N}},
        {"drawing accepted", {{L"button_drawingmode.png", 0}}, {2}, {N, N, S}},
        {"drawing refused", {{L"button_drawingmode.png", 1}}, {2}, {S, N, N}},
        {"playback twice", {{L"button_playbackmode.png", 0}, {L"button_playbackmode.png", 0}}, {1}, {N, S, N}},
        {"back to live", {{L"button_drawingmode.png", 0}, {L"button_livemode.png", 0}}, {2, 0}, {S, N, N}},
        // The live button is selected at once, whatever the answer.
        {"live refused", {{L"button_playbackmode.png", 0}, {L"button_livemode.png", 1}}, {1, 0}, {S, N, N}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar for each case starts with live selected, so no case inherits the mode the one
        // before it ended in.
        Bar<WindowTopBar> bar;
        MakeBar(bar, m_main.Window(), 0, 0, 1000, 50);
        auto buttons = ButtonsByIcon(bar.Hwnd());
        m_main.Commands().clear();
        for (const Click& click : c.clicks) {
            // The command is answered while the click is still being handled, so the answer must
            // be in place first.
            m_main.Answer(click.answer);
            // Qualified because the local struct Click hides the helper function of the same name.
            MainWindowTest::Click(buttons.at(click.icon));
        }
        std::vector<WORD> sent;
        for (const Command& command : m_main.Commands()) {
            sent.push_back(command.id);
            EXPECT_EQ(4, command.value);
        }
        EXPECT_EQ(c.commands, sent);
        const std::vector<int> states = {StateOf(buttons.at(L"button_livemode.png")),
                                         StateOf(buttons.at(L"button_playbackmode.png")),
                                         StateOf(buttons.at(L"button_drawingmode.png"))};
        EXPECT_EQ(c.states, states);
    }
    m_main.Answer(0);
}

TEST_F(TopBarTest, LiveIsSelectedDuringItsSendPlaybackOnlyAfterTheAnswer)
{
    // Live starts out selected and would send nothing when clicked, so another mode has to be
    // chosen first.
    Click(Playback());
    m_main.Commands().clear();
    Click(Live());
    ASSERT_EQ(1u, m_main.Commands().size());
    // senderState is the button's state as recorded when the command arrived, not after the click:
    // live is already selected by then, while drawing below is still normal.
    EXPECT_EQ(S, m_main.Commands()[0].senderState);
    // The command's lParam carries the button's IWindow pointer, not its window handle.
    EXPECT_EQ(reinterpret_cast<LPARAM>(Live()), m_main.Commands()[0].lParam);
    Click(Drawing());
    ASSERT_EQ(2u, m_main.Commands().size());
    EXPECT_EQ(N, m_main.Commands()[1].senderState);
}

// The top bar as it is before the first size change, which comes with the window's creation.
class TopBarBeforeItsFirstSize : public WindowTopBar
{
public:
    static HRESULT Create(IWindowMessageHandler** handler)
    {
        return SharedObject<TopBarBeforeItsFirstSize>::Create(handler);
    }
    // Does no layout, so the children stay where the bar's creation put them.
    HRESULT STDMETHODCALLTYPE OnSize(USHORT, USHORT) override { return E_NOTIMPL; }
};

TEST_F(TopBarTest, AboutButtonAndTipLineKeepToTheRightEnd)
{
    Bar<TopBarBeforeItsFirstSize> created;
    MakeBar(created, m_main.Window(), 0, 0, 1000, 50);
    auto createdButtons = ButtonsByIcon(created.Hwnd());
    HWND createdTip = nullptr;
    for (HWND child : DirectChildren(created.Hwnd()))
        if (!ButtonIn(WindowObjectOf(child))) createdTip = child;
    ASSERT_TRUE(createdTip);
    EXPECT_EQ((RECT{856, 5, 992, 45}), ChildRect(HwndOf(createdButtons.at(L"About.png"))));
    // At creation the tip line ends 50 pixels left of the About button (806 to 856); the first
    // size change narrows that gap to 10 (846 to 856).
    EXPECT_EQ((RECT{626, 5, 806, 45}), ChildRect(createdTip));

    const HWND tip = TipLine();
    ASSERT_TRUE(tip);
    EXPECT_EQ((RECT{856, 5, 992, 45}), ChildRect(HwndOf(About())));
    EXPECT_EQ((RECT{666, 5, 846, 45}), ChildRect(tip));

    struct Case
    {
        int width;
        int height;
        RECT about;
        RECT tip;
    };
    const Case cases[] = {
        {1000, 50, {856, 5, 992, 45}, {666, 5, 846, 45}},
        {1200, 60, {1056, 10, 1192, 50}, {866, 10, 1046, 50}},
        {900, 41, {756, 0, 892, 40}, {566, 0, 746, 40}},
    };
    for (const Case& c : cases) {
        SetWindowPos(m_bar.Hwnd(), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(c.about, ChildRect(HwndOf(About()))) << c.width;
        EXPECT_EQ(c.tip, ChildRect(tip)) << c.width;
    }
    // OnSize returns E_NOTIMPL even though it lays the children out, so its result says nothing
    // about whether they moved.
    EXPECT_EQ(E_NOTIMPL, m_bar.handler->OnSize(1000, 50));
    EXPECT_TRUE(m_main.Commands().empty());
}

TEST_F(TopBarTest, AboutButtonOpensTheAboutDialogOverTheMainWindowAndSendsNothing)
{
    // Selected beforehand, so that the normal state expected at the end shows that the click
    // itself reset the button.
    ButtonIn(About())->SetState(ButtonStateSelected);
    // The about dialog as the About button opens it: found from a timer inside its modal
    // loop and closed there.
    HWND aboutDialog = nullptr, aboutOwner = nullptr;
    {
        // The driver has to exist before the click, which does not return while the dialog's modal
        // loop runs.
        testsupport::ModalDialogDriver driver({[&](HWND dialog) {
            aboutDialog = dialog;
            aboutOwner = GetWindow(dialog, GW_OWNER);
            // Posted, not sent, so the script returns before the dialog handles its closing.
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        }});
        Click(About()); // returns when the dialog has ended
    }
    EXPECT_TRUE(aboutDialog);
    EXPECT_EQ(HwndOf(m_main.Window()), aboutOwner);
    EXPECT_EQ(N, StateOf(About()));
    EXPECT_TRUE(m_main.Commands().empty());
    EXPECT_EQ((std::vector<int>{S, N, N}), ModeStates());
}

TEST_F(TopBarTest, ATipShowsItsIconFromACopyOfTheRecord)
{
    const HWND tipLine = TipLine();
    ASSERT_TRUE(tipLine);
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IText> text;
    ASSERT_EQ(S_OK, WindowObjectOf(tipLine)->GetMessageHandler(handler.Out()));
    ASSERT_EQ(S_OK, handler.As(text));
    // The cast relies on the tip line's handler being a Text; DrawPicture and WaitForResources are
    // called on that class.
    Text* label = static_cast<Text*>(text.Get());
    ASSERT_TRUE(label->WaitForResources(5000));

    // Draws the label into a bitmap of the tip line's own size, 180 x 40, and counts the clearly
    // red pixels. With red in bits 16 to 23, 0xFFFF0000 counts (255, 0, 0), while white fails on
    // green and blue.
    const auto redPixels = [&] {
        WicPixelTarget pixels;
        EXPECT_EQ(S_OK, pixels.Create(180, 40));
        pixels.Target()->BeginDraw();
        label->DrawPicture(pixels.Target(), D2D1::SizeF(180.0f, 40.0f));
        EXPECT_EQ(S_OK, pixels.Target()->EndDraw());
        size_t red = 0;
        for (UINT32 p : pixels.Pixels()) red += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
        return red;
    };
    // No red before the tip arrives, so any red counted later comes from the icon.
    EXPECT_EQ(0u, redPixels());

    const std::wstring icon = testsupport::TemporaryFilePath(L"veltrix-tip-icon.png");
    ASSERT_EQ(S_OK, WritePng(icon, 16, 16, std::vector<UINT32>(256, 0xFFFF0000u)));
    {
        // The record dies at the end of this block, before the label is drawn again; a bar that
        // kept only the pointer would be reading freed memory.
        auto tip = std::make_unique<TipInfo>();
        tip->text = L"Save Image\nsnapshot.png";
        tip->imagePath = icon;
        tip->id = 217;
        Notify(m_bar.Hwnd(), 6, reinterpret_cast<LPARAM>(tip.get()));
        // The record goes at once: the bar keeps its own copy.
    }
    ASSERT_TRUE(label->WaitForResources(5000));
    PumpMessages();
    // A loose lower bound, so the test does not depend on the exact size at which the 256 pixel
    // icon is drawn.
    EXPECT_GT(redPixels(), 20u);
    Notify(m_bar.Hwnd(), 6, 0); // no record: nothing happens
    EXPECT_TRUE(m_main.Commands().empty());
    DeleteFileW(icon.c_str());
}
} // namespace
