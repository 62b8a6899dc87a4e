// The bottom bar with its drawing-size list, and the full-screen bar, in real child windows
// of a stand-in for the main window.

#include <mainwindow/DrawingSizeDialog.h>
#include <mainwindow/WindowBottomBar.h>
#include <mainwindow/WindowFullScreen.h>

#include <controls/Slider.h>
#include <controls/Text.h>
#include <shell/Settings.h>

#include "MainWindowTestSupport.h"

using namespace MainWindowTest;

namespace
{
constexpr int D = ButtonStateDisabled;
constexpr int N = ButtonStateNormal;

int SliderValueOf(IWindow* window)
{
    int value = -1;
    // -1 remains when the window has no slider handler, and no test expects that value, so a wrong
    // window shows up as a mismatch.
    if (ComPtr<ISlider> slider = HandlerOf<ISlider>(window)) slider->GetValue(&value);
    return value;
}

class BottomBarTest : public testing::Test
{
protected:
    // GoogleTest skips the test body when an ASSERT fails in here. A Build called from a test body
    // has no such guard: its ASSERT leaves Build alone and the test goes on.
    void SetUp() override { Build(); }
    void TearDown() override { WaitForLabels(); }

    // The labels' resource threads finish before the bar goes.
    void WaitForLabels()
    {
        for (IWindow* window : m_texts)
            if (ComPtr<IText> text = HandlerOf<IText>(window)) static_cast<Text*>(text.Get())->WaitForResources(5000);
        for (IWindow* window : m_sliders)
            if (ComPtr<ISlider> slider = HandlerOf<ISlider>(window))
                static_cast<Slider*>(slider.Get())->WaitForResources(5000);
        PumpMessages();
    }

    void Build()
    {
        // The wait uses the old bar's pointers and so has to come before the reset. The reset is a
        // step of its own because make_unique would otherwise create the new Bar while the old one
        // still exists.
        WaitForLabels();
        m_bar.reset();
        m_bar = std::make_unique<Bar<WindowBottomBar>>();
        // The create function answers the status of reading "VolumeValue": 0, or 2 when missing.
        const HRESULT created = WindowBottomBar::Create(m_bar->handler.Out());
        ASSERT_TRUE(created == S_OK || created == ERROR_FILE_NOT_FOUND) << created;
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 590, 650, 50, m_bar->handler.Get(), m_main.Window(),
                                                        m_bar->window.Out()));
        PumpMessages();
        m_buttons = ButtonsByIcon(m_bar->Hwnd());
        m_sliders.clear();
        m_texts.clear();
        m_dialog = nullptr;
        // The windows are told apart by the interfaces of their handlers, and each list keeps the
        // order of the children. The accessors from Brightness() to TotalTime() pick by index and
        // depend on that order.
        for (HWND child : DirectChildren(m_bar->Hwnd())) {
            IWindow* window = WindowObjectOf(child);
            if (HandlerOf<ISlider>(window)) m_sliders.push_back(window);
            if (HandlerOf<IText>(window)) m_texts.push_back(window);
            if (GetDlgItem(child, kDrawingSizeList)) m_dialog = child;
        }
        Sent().clear();
    }

    // The key is the icon the button had when Build ran. The map is not refreshed when the picture
    // changes, so a play button that now shows button_playstop.png is still found under
    // button_playstart.png. An unknown icon throws.
    IWindow* Button(const wchar_t* icon) const { return m_buttons.at(icon); }
    IWindow* Settings() const { return Button(L"button_settings.png"); }
    // A pointer pinned by a test wins over the map. Build does not clear it, so a test that builds
    // again has to set it to null or pin the new button.
    IWindow* Record() const { return m_recordButton ? m_recordButton : Button(L"button_recordstart.png"); }
    IWindow* Play() const { return m_playButton ? m_playButton : Button(L"button_playstart.png"); }
    IWindow* Brightness() const { return m_sliders.at(0); }
    IWindow* Rotation() const { return m_sliders.at(1); }
    IWindow* Position() const { return m_sliders.at(2); }
    IWindow* Volume() const { return m_sliders.at(3); }
    IWindow* RecordTime() const { return m_texts.at(0); }
    IWindow* PlayingTime() const { return m_texts.at(1); }
    IWindow* TotalTime() const { return m_texts.at(2); }
    HWND BarHwnd() const { return m_bar->Hwnd(); }
    std::vector<Command>& Sent() { return m_main.Commands(); }

    static bool Visible(IWindow* window) { return IsWindowVisible(HwndOf(window)) != FALSE; }
    // The visible children of the bar (the bar itself is shown by the test).
    std::vector<HWND> VisibleChildren() const
    {
        std::vector<HWND> visible;
        // Reads the child's own style bit, so the answer does not depend on the bar or the main
        // window being shown, unlike Visible() above.
        for (HWND child : DirectChildren(m_bar->Hwnd()))
            if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) visible.push_back(child);
        return visible;
    }
    std::vector<HWND> Hwnds(std::initializer_list<IWindow*> windows) const
    {
        std::vector<HWND> hwnds;
        for (IWindow* window : windows) hwnds.push_back(HwndOf(window));
        std::vector<HWND> ordered;
        // The handles are put in child order, whatever order the caller used, so the result can be
        // compared directly with VisibleChildren().
        for (HWND child : DirectChildren(m_bar->Hwnd()))
            if (std::find(hwnds.begin(), hwnds.end(), child) != hwnds.end()) ordered.push_back(child);
        return ordered;
    }
    std::vector<HWND> LiveRow() const
    {
        return Hwnds({Settings(), Record(), Button(L"button_autofocus.png"), Button(L"button_zoom_out.png"),
                      Button(L"button_zoom_in.png"), Brightness(), Rotation()});
    }
    std::vector<HWND> PlaybackRow() const { return Hwnds({Play(), PlayingTime(), Position(), TotalTime(), Volume()}); }
    std::vector<HWND> DrawingRow() const
    {
        std::vector<HWND> row =
            Hwnds({Button(L"tip_aspectratio.png"), Button(L"button_pagewhite.png"), Button(L"button_pageblack.png")});
        // The dialog is kept as a handle and not as an IWindow, so it is inserted by hand. It goes
        // second because it has to match its place among the children; the row is not sorted
        // afterwards.
        row.insert(row.begin() + 1, m_dialog);
        return row;
    }
    std::vector<HWND> Join(std::vector<HWND> a, const std::vector<HWND>& b) const
    {
        a.insert(a.end(), b.begin(), b.end());
        // Two rows put end to end need not be in child order, so the union is sorted as in Hwnds;
        // a handle present in both appears once.
        std::vector<HWND> ordered;
        for (HWND child : DirectChildren(m_bar->Hwnd()))
            if (std::find(a.begin(), a.end(), child) != a.end()) ordered.push_back(child);
        return ordered;
    }
    HRESULT SetMode(int mode)
    {
        ComPtr<IWindowBar> bar;
        EXPECT_EQ(S_OK, m_bar->handler.As(bar));
        return bar ? bar->SetMode(mode) : E_NOINTERFACE;
    }
    // Sends the control's message to the bar as the control would.
    void FromControl(IWindow* control, WORD low, WORD high)
    {
        SendMessageW(BarHwnd(), WM_COMMAND, MAKEWPARAM(low, high), reinterpret_cast<LPARAM>(control));
    }

    MainWindowStandIn m_main;
    std::unique_ptr<Bar<WindowBottomBar>> m_bar;
    std::map<std::wstring, IWindow*> m_buttons;
    std::vector<IWindow*> m_sliders;
    std::vector<IWindow*> m_texts;
    HWND m_dialog = nullptr;
    IWindow* m_recordButton = nullptr;
    IWindow* m_playButton = nullptr;
};

TEST_F(BottomBarTest, StartsWithTheLiveRowTheRecordButtonDisabledAndTheSlidersSetUp)
{
    ASSERT_EQ(4u, m_sliders.size());
    ASSERT_EQ(3u, m_texts.size());
    ASSERT_TRUE(m_dialog);
    EXPECT_EQ(LiveRow(), VisibleChildren());
    EXPECT_EQ(D, StateOf(Record()));
    EXPECT_EQ(N, StateOf(Settings()));
    EXPECT_EQ(ButtonStatePassive, StateOf(Button(L"tip_aspectratio.png")));
    EXPECT_EQ(180, SliderValueOf(Rotation()));
    EXPECT_EQ(0, SliderValueOf(Position()));
    // Every icon path is the program folder's.
    std::wstring path;
    ButtonIn(Record())->GetImageFile(&path);
    EXPECT_EQ(GetAppDirectory() + L"Resources\\button_recordstart.png", path);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BottomBarTest, AMissingVolumeStartsTheVolumeSliderAtFiftyAndAStoredOneAtItsValue)
{
    {
        // Has to be in place before Build, since creating the bar reads the value; the bar from
        // SetUp was made with whatever was stored then.
        StoredDword missing(L"VolumeValue", nullptr);
        Build();
        EXPECT_EQ(50, SliderValueOf(Volume()));
        DWORD left = 0;
        EXPECT_NE(ERROR_SUCCESS, GetRegistryDword(L"VolumeValue", &left)); // never written
    }
    const DWORD stored = 73;
    StoredDword set(L"VolumeValue", &stored);
    Build();
    EXPECT_EQ(73, SliderValueOf(Volume()));
}

TEST_F(BottomBarTest, EachModeShowsItsRowAndPlaybackShowsOnlyTheOpenButtonUntilADuration)
{
    IWindow* open = Button(L"button_openfile.png");
    struct Step
    {
        const char* name;
        int mode; // -1: notification 7 with a duration text; -2: notification 12
        std::vector<HWND> visible;
        bool pauseSent; // 109 with 0, 0
    };
    const std::vector<HWND> openOnly = Hwnds({open});
    // A pause is due when playback mode is left, even after the reset has hidden the group, and
    // not on entry or on a repeated mode. Once a duration has arrived, the group comes back on
    // each return to playback until notification 12.
    const Step steps[] = {
        {"live again: nothing", 0, LiveRow(), false},
        {"playback before a file", 1, openOnly, false},
        {"playback again: nothing", 1, openOnly, false},
        {"a duration shows the playback group", -1, Join(openOnly, PlaybackRow()), false},
        {"live hides all of playback", 0, LiveRow(), true},
        {"live again does not pause again", 0, LiveRow(), false},
        {"playback keeps the file's controls", 1, Join(openOnly, PlaybackRow()), false},
        {"drawing", 2, DrawingRow(), true},
        {"drawing again: nothing", 2, DrawingRow(), false},
        {"playback", 1, Join(openOnly, PlaybackRow()), false},
        {"the reset hides the group", -2, openOnly, false},
        {"back to live", 0, LiveRow(), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Sent().clear();
        if (step.mode >= 0) {
            EXPECT_EQ(S_OK, SetMode(step.mode));
        } else if (step.mode == -1) {
            const std::wstring total = L"00:01:40";
            Notify(BarHwnd(), 7, reinterpret_cast<LPARAM>(total.c_str()));
        } else {
            Notify(BarHwnd(), 12, 0);
        }
        EXPECT_EQ(step.visible, VisibleChildren());
        // Counts the pause alone, because notification 7 also makes the bar send its volume, which
        // would upset a plain count.
        const auto pauses = std::count_if(Sent().begin(), Sent().end(), [](const Command& c) {
            return c.id == 109 && c.value == 0 && c.lParam == 0;
        });
        EXPECT_EQ(step.pauseSent ? 1 : 0, pauses);
        EXPECT_EQ(L"button_playstart.png", IconNameOf(Play()));
    }
}

TEST_F(BottomBarTest, ClicksAndSliderMessagesBecomeCommandsSentOrPosted)
{
    struct Case
    {
        const char* name;
        IWindow* control;
        WORD low, high; // the control's message
        WORD command, value;
        LPARAM lParam; // 1: the control's window
        bool posted;
    };
    IWindow* const zoomOut = Button(L"button_zoom_out.png");
    IWindow* const zoomIn = Button(L"button_zoom_in.png");
    // A marker for the control's own pointer. It must differ from the plain lParam values in the
    // table, which are 250, 500, 999 and 35.
    const LPARAM self = 1;
    // The low word of a slider message is the action and the high word the position. Rotation
    // passes on the position as the value, so (1, 270) becomes 98 with 270 and the control in
    // lParam. The position slider passes on both, so (0, 250) becomes 116 with value 0 and lParam
    // 250. Zoom buttons pass on their high word, 3 for a press and 2 for a release.
    const Case cases[] = {
        {"settings", Settings(), 0, 0, 96, 0, self, false},
        {"open", Button(L"button_openfile.png"), 0, 0, 106, 0, self, false},
        {"auto focus", Button(L"button_autofocus.png"), 0, 0, 112, 0, self, false},
        {"white board", Button(L"button_pagewhite.png"), 0, 0, 104, 0, self, false},
        {"black board", Button(L"button_pageblack.png"), 0, 0, 105, 0, self, false},
        {"zoom out press", zoomOut, 0, 3, 114, 3, self, false},
        {"zoom out release", zoomOut, 0, 2, 114, 2, self, false},
        {"zoom in press", zoomIn, 0, 3, 115, 3, self, true},
        {"zoom in release", zoomIn, 0, 2, 115, 2, self, true},
        {"brightness move", Brightness(), 2, 640, 113, 640, self, true},
        {"rotation press", Rotation(), 0, 90, 98, 90, self, true},
        {"rotation release", Rotation(), 1, 270, 98, 270, self, true},
        {"position press", Position(), 0, 250, 116, 0, 250, false},
        {"position move", Position(), 2, 500, 116, 2, 500, false},
        {"position release", Position(), 1, 999, 116, 1, 999, false},
        {"volume move", Volume(), 2, 35, 117, 2, 35, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IButton> button = ButtonIn(c.control);
        // Selected beforehand, so a Normal senderState must come from the bar. Sliders have no
        // IButton and are skipped.
        if (button) button->SetState(ButtonStateSelected);
        Sent().clear();
        FromControl(c.control, c.low, c.high);
        // A sent command is logged before SendMessage returns; a posted one waits in the queue
        // until PumpMessages. After the pump both kinds must have arrived exactly once.
        EXPECT_EQ(c.posted ? 0u : 1u, Sent().size());
        PumpMessages();
        ASSERT_EQ(1u, Sent().size());
        const Command& sent = Sent()[0];
        EXPECT_EQ(c.command, sent.id);
        EXPECT_EQ(c.value, sent.value);
        EXPECT_EQ(c.lParam == self ? reinterpret_cast<LPARAM>(c.control) : c.lParam, sent.lParam);
        // Plain buttons are Normal before their command; zoom buttons keep their state.
        if (button && c.command != 114 && c.command != 115) EXPECT_EQ(N, sent.senderState);
    }
}

TEST_F(BottomBarTest, PlayClicksToggleTheIconAndNotificationsFollowThePlayer)
{
    m_playButton = Play();
    const std::wstring total = L"00:02:00";
    Notify(BarHwnd(), 7, reinterpret_cast<LPARAM>(total.c_str()));
    ASSERT_EQ(1u, Sent().size()); // the volume again
    EXPECT_EQ(117, Sent()[0].id);
    // A volume command from the slider itself carries the slider's action here, such as 2 for a
    // move; this repeat carries 144.
    EXPECT_EQ(144, Sent()[0].value);
    // Read from the slider, because the start volume depends on what the registry holds when the
    // test runs.
    EXPECT_EQ(SliderValueOf(Volume()), Sent()[0].lParam);
    Sent().clear();

    Click(Play());
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(108, Sent()[0].id);
    EXPECT_EQ(L"button_playstop.png", IconNameOf(Play()));
    Click(Play());
    ASSERT_EQ(2u, Sent().size());
    EXPECT_EQ(109, Sent()[1].id);
    EXPECT_EQ(L"button_playstart.png", IconNameOf(Play()));

    Notify(BarHwnd(), 10, 0);
    EXPECT_EQ(L"button_playstop.png", IconNameOf(Play()));
    Notify(BarHwnd(), 9, 420);
    EXPECT_EQ(420, SliderValueOf(Position()));
    Notify(BarHwnd(), 4, 333);
    EXPECT_EQ(333, SliderValueOf(Brightness()));
    Notify(BarHwnd(), 11, 0);
    EXPECT_EQ(L"button_playstart.png", IconNameOf(Play()));
    EXPECT_EQ(0, SliderValueOf(Position()));
    EXPECT_EQ(N, StateOf(Play()));
    EXPECT_EQ(2u, Sent().size());
}

TEST_F(BottomBarTest, TimeNotificationsChangeTheTextsDrawn)
{
    struct Case
    {
        const char* name;
        WORD code;
        IWindow* label;
    };
    Notify(BarHwnd(), 14, 0); // shows the recording time
    const Case cases[] = {
        {"playing time", 8, PlayingTime()}, {"total time", 7, TotalTime()}, {"recording time", 13, RecordTime()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ComPtr is a temporary and gives up its reference at the end of this statement; label
        // relies on the bar, which lives through the loop, to keep the object alive.
        Text* label = static_cast<Text*>(HandlerOf<IText>(c.label).Get());
        ASSERT_TRUE(label->WaitForResources(5000));
        const auto picture = [&] {
            // The label loads on a thread, so the queue is emptied and the label waited for before
            // drawing; otherwise an outdated picture could be compared.
            PumpMessages();
            label->WaitForResources(5000);
            WicPixelTarget pixels;
            EXPECT_EQ(S_OK, pixels.Create(80, 40));
            pixels.Target()->BeginDraw();
            label->DrawPicture(pixels.Target(), D2D1::SizeF(80.0f, 40.0f));
            EXPECT_EQ(S_OK, pixels.Target()->EndDraw());
            return pixels.Pixels();
        };
        // Taken before a text is sent and later compared with the picture of 00:00:00, so it also
        // fixes what the label shows at the start.
        const auto zero = picture();
        {
            auto text = std::make_unique<std::wstring>(L"01:23:45");
            Notify(BarHwnd(), c.code, reinterpret_cast<LPARAM>(text->c_str()));
        } // the sender's text is gone: the label keeps its copy
        EXPECT_NE(zero, picture());
        const std::wstring back = L"00:00:00";
        Notify(BarHwnd(), c.code, reinterpret_cast<LPARAM>(back.c_str()));
        EXPECT_EQ(zero, picture());
    }
}

TEST_F(BottomBarTest, RecordingClicksAndNotificationsSetTheButtons)
{
    struct Case
    {
        const char* name;
        WORD end; // the notification after the click that starts a recording
        LPARAM value;
        int settings; // the settings button's state afterwards
    };
    // A start is undone by 32 with value 0 or by 15, and both free the settings button again; 32
    // with value 1 leaves it Disabled.
    const Case cases[] = {
        {"refused start", 32, 0, N},
        {"other code 32", 32, 1, D},
        {"stopped", 15, 0, N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        m_recordButton = Button(L"button_recordstart.png");
        Click(Record()); // Disabled: nothing happens
        EXPECT_TRUE(Sent().empty());
        Notify(BarHwnd(), 16, 1);
        EXPECT_EQ(N, StateOf(Record()));
        Click(Record());
        ASSERT_EQ(1u, Sent().size());
        EXPECT_EQ(97, Sent()[0].id);
        EXPECT_EQ(1, Sent()[0].value);
        EXPECT_EQ(D, StateOf(Settings()));
        EXPECT_EQ(L"button_recordstart.png", IconNameOf(Record())); // only 14 and 15 change it
        Notify(BarHwnd(), c.end, c.value);
        EXPECT_EQ(c.settings, StateOf(Settings()));
        EXPECT_EQ(L"button_recordstart.png", IconNameOf(Record()));
        EXPECT_FALSE(Visible(RecordTime()));
        // The button goes with its bar at the next Build, and Record() would still prefer this
        // pointer.
        m_recordButton = nullptr;
    }

    // A recording that starts and stops.
    Build();
    m_recordButton = Button(L"button_recordstart.png");
    Notify(BarHwnd(), 16, 1);
    Click(Record());
    // Notification 14 marks the recording as running: the icon changes and the time appears here,
    // not at the click. The next click then asks to stop, sending 97 with 0 in place of 1.
    Notify(BarHwnd(), 14, 0);
    EXPECT_EQ(L"button_recordstop.png", IconNameOf(Record()));
    EXPECT_TRUE(IsWindowVisible(HwndOf(RecordTime())) ||
                (GetWindowLongW(HwndOf(RecordTime()), GWL_STYLE) & WS_VISIBLE));
    Sent().clear();
    Click(Record());
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(97, Sent()[0].id);
    EXPECT_EQ(0, Sent()[0].value);
    EXPECT_EQ(N, StateOf(Settings()));
    Notify(BarHwnd(), 15, 0);
    EXPECT_EQ(L"button_recordstart.png", IconNameOf(Record()));
    EXPECT_FALSE(GetWindowLongW(HwndOf(RecordTime()), GWL_STYLE) & WS_VISIBLE);
    Notify(BarHwnd(), 16, 0);
    EXPECT_EQ(D, StateOf(Record()));
}

// The drawing-size list.

TEST_F(BottomBarTest, TheDrawingSizeListSendsOnlyItsSelectionChanges)
{
    ASSERT_TRUE(m_dialog);
    const HWND list = GetDlgItem(m_dialog, kDrawingSizeList);
    EXPECT_EQ(2, SendMessageW(list, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(0, SendMessageW(list, CB_GETCURSEL, 0, 0));
    wchar_t shown[16] = {};
    GetWindowTextW(list, shown, 16);
    EXPECT_STREQ(L"16:9", shown);
    EXPECT_TRUE(Sent().empty()); // nothing at start

    // The list's own notification as the combo box gives it when the user picks an entry.
    const auto choose = [&](int index) {
        // CB_SETCURSEL raises no CBN_SELCHANGE when a program sends it, so the notification has to
        // be sent by hand, and to the dialog, which is the list's parent.
        SendMessageW(list, CB_SETCURSEL, index, 0);
        SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(kDrawingSizeList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    struct Case
    {
        int index;
        WORD value;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        Sent().clear();
        choose(c.index);
        ASSERT_EQ(1u, Sent().size()) << c.index;
        EXPECT_EQ(107, Sent()[0].id);
        EXPECT_EQ(c.value, Sent()[0].value);
        EXPECT_EQ(reinterpret_cast<LPARAM>(WindowObjectOf(m_dialog)), Sent()[0].lParam);
    }

    // Typing into the edit field.
    Sent().clear();
    HWND edit = FindWindowExW(list, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(edit);
    for (wchar_t ch : std::wstring(L"4:3x")) SendMessageW(edit, WM_CHAR, ch, 1);
    PumpMessages();
    EXPECT_TRUE(Sent().empty());
    // A selection change with no selection sends nothing either.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // With -1 the list has no selection and CB_GETCURSEL answers CB_ERR, which must not go out as
    // a value.
    SendMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(kDrawingSizeList, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BottomBarTest, TheDrawingSizeListSitsOnItsRowWithItsFont)
{
    ASSERT_TRUE(m_dialog);
    // 50, 12 at 120 x 40 (96 DPI, scale 1); the list sized 120 x 4 * 40 for its drop-down part.
    EXPECT_EQ((RECT{50, 12, 170, 52}), ChildRect(m_dialog));
    const HWND list = GetDlgItem(m_dialog, kDrawingSizeList);
    COMBOBOXINFO info{sizeof(info)};
    ASSERT_TRUE(GetComboBoxInfo(list, &info));
    RECT dropped{};
    SendMessageW(list, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // What the platform makes of a combo box of that style and font sized 120 x 160 (Windows
    // gives a dropped rectangle 160 high, this Wine 160 less the selection field's height).
    const HWND reference = CreateWindowExW(0, L"ComboBox", L"", GetWindowLongW(list, GWL_STYLE) & ~WS_VISIBLE, 0, 0,
                                           120, 40, BarHwnd(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(reference);
    // The font comes before the size, because the height of the selection field follows from the
    // font and the dropped rectangle may depend on it.
    SendMessageW(reference, WM_SETFONT, SendMessageW(list, WM_GETFONT, 0, 0), FALSE);
    // For a combo box with a drop-down list, the height set here includes the list: 4 * 40 = 160.
    SetWindowPos(reference, nullptr, 0, 0, 120, 160, SWP_NOMOVE | SWP_NOZORDER);
    RECT expected{};
    SendMessageW(reference, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&expected));
    DestroyWindow(reference);
    EXPECT_EQ(120, dropped.right - dropped.left);
    EXPECT_EQ(expected.bottom - expected.top, dropped.bottom - dropped.top);
    EXPECT_GT(dropped.bottom - dropped.top, 100); // not the 40 of the dialog's row
    LOGFONTW font{};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), sizeof(font), &font));
    EXPECT_EQ(238, font.lfCharSet);
    // A negative lfHeight asks for a character height, here 13 pixels, rather than a cell height.
    EXPECT_EQ(-13, font.lfHeight);
}

// The full-screen bar.

TEST(FullScreenBarTest, ClicksAlternateHideAndShowFromStart)
{
    MainWindowStandIn main;
    Bar<WindowFullScreen> bar;
    MakeBar(bar, main.Window(), 840, 160, 50, 50);
    const auto buttons = ButtonsByIcon(bar.Hwnd());
    ASSERT_EQ(1u, buttons.size());
    IWindow* button = buttons.at(L"button_toolbar.png");
    EXPECT_EQ((RECT{0, 0, 50, 50}), ChildRect(HwndOf(button)));
    ComPtr<IWindowBar> windowBar;
    ASSERT_EQ(S_OK, bar.handler.As(windowBar));
    main.Commands().clear();

    const WORD expected[] = {0, 1, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        // Two clicks have been made, so the next value due is 0. A mode change, notification or
        // foreign command that flipped the state would turn it into 1, and one that sent something
        // would break the size check below.
        if (i == 2) { // what else happens in between changes nothing
            EXPECT_EQ(S_OK, windowBar->SetMode(2));
            Notify(bar.Hwnd(), 28, 1);
            SendMessageW(bar.Hwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(main.Window()));
        }
        Click(button);
        ASSERT_EQ(i + 1, main.Commands().size());
        EXPECT_EQ(16, main.Commands()[i].id);
        EXPECT_EQ(expected[i], main.Commands()[i].value) << i;
        EXPECT_EQ(reinterpret_cast<LPARAM>(button), main.Commands()[i].lParam);
    }
}
} // namespace
