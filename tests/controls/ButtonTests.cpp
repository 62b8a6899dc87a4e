// Image, zoom and colour buttons in real child windows of a hidden parent; their pictures
// drawn by their own drawing code on WIC bitmaps.

#include <controls/Button.h>
#include <controls/ColorButton.h>
#include <controls/ZoomButton.h>

#include <shell/Settings.h>

#include "ControlTestSupport.h"
#include "MessagePump.h"
#include "ScreenGrab.h"

#include <commctrl.h>

#include <algorithm>

using namespace ControlTest;

namespace
{
// The initialiser registers the environment before main runs, so its set-up comes ahead of the
// first test. GoogleTest owns the object and deletes it; the pointer must not be deleted here.
testing::Environment* const g_com = testing::AddGlobalTestEnvironment(new ComEnvironment);

using ButtonControl = Control<Button, IButton>;

class ButtonTest : public testing::Test
{
protected:
    // Runs after the test body, when its local buttons are gone but m_parent still exists, so
    // messages left in the queue are handled before the parent goes.
    void TearDown() override { PumpMessages(); }

    void MakeButton(ButtonControl& made, RECT rect = RECT{10, 10, 50, 50})
    {
        MakeControl(made, m_parent.Window(), rect);
    }
    // Passes a callback on to MakeControl, for tests that must give the button a state or an icon
    // before it is ready.
    template <class Before>
    void MakeButton(ButtonControl& made, RECT rect, Before before)
    {
        MakeControl(made, m_parent.Window(), rect, before);
    }

    // GoogleTest builds a new fixture for each test, so the parent and its recorded commands are
    // not shared between tests.
    TestParent m_parent;
};

// The settings values of the two colours, put back after the test.
class SavedColorValues
{
public:
    SavedColorValues()
    {
        // Must run before the test touches the values. A value that cannot be read is marked as
        // not present, and the destructor then deletes it instead of writing a made-up one.
        for (Saved& s : m_saved) s.present = GetRegistryDword(s.name, &s.value) == ERROR_SUCCESS;
    }
    // As a destructor this also runs when a failed ASSERT leaves the test early, so the user's
    // settings are put back then too.
    ~SavedColorValues()
    {
        for (const Saved& s : m_saved) {
            if (s.present)
                SetRegistryDword(s.name, s.value);
            else
                Delete(s.name);
        }
    }
    static void Delete(const wchar_t* name)
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, ProgramSettingsKey().c_str(), name);
    }

private:
    struct Saved
    {
        const wchar_t* name;
        DWORD value;
        bool present;
    };
    Saved m_saved[2] = {{L"SelectedButtonColor", 0, false}, {L"PushInButtonColor", 0, false}};
};

TEST_F(ButtonTest, PressAndReleaseReportOneClickOnlyWhenTakenAndReleasedInside)
{
    struct Case
    {
        const char* name;
        ButtonState state;
        int upX;               // release position (pixels), the button is 40 x 40
        bool disableWhileHeld; // the bar disables the button between press and release
        size_t clicks;
        // The background right after the press. Grey for the disabled and passive buttons shows
        // that they did not take the press at all.
        UINT32 pressedBackground;
    };
    const Case cases[] = {
        {"inside", ButtonStateNormal, 20, false, 1, kPushInBlue},
        {"right edge", ButtonStateNormal, 40, false, 1, kPushInBlue},
        {"outside", ButtonStateNormal, 41, false, 0, kPushInBlue},
        {"selected", ButtonStateSelected, 20, false, 1, kPushInBlue},
        {"disabled", ButtonStateDisabled, 20, false, 0, kNormalGrey},
        {"passive", ButtonStatePassive, 20, false, 0, kNormalGrey},
        {"disabled while held", ButtonStateNormal, 20, true, 0, kPushInBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonControl button;
        MakeButton(button);
        button.control->SetState(c.state);
        // Clears what creation or SetState may have reported, so that the count below holds only
        // the commands of the mouse messages.
        m_parent.ClearCommands();

        SendMouse(button.Hwnd(), WM_LBUTTONDOWN, 20, 20);
        // Pixel (1, 1) lies near the corner, where the background shows, and so tells the drawn
        // state. It is read before the release, while the button is still held.
        EXPECT_EQ(Hex(c.pressedBackground), Hex(Picture(button.Object(), 40, 40).Pixel(1, 1)));
        if (c.disableWhileHeld) button.control->SetState(ButtonStateDisabled);
        SendMouse(button.Hwnd(), WM_LBUTTONUP, c.upX, 20);

        EXPECT_EQ(nullptr, GetCapture()) << "the capture is always released at the button-up";
        ASSERT_EQ(c.clicks, m_parent.Commands().size());
        if (c.clicks == 1) {
            // A click arrives with a first parameter of 0 and the button's IWindow pointer, not
            // its window handle, as the second.
            EXPECT_EQ(0u, m_parent.Commands()[0].first);
            EXPECT_EQ(reinterpret_cast<LPARAM>(button.window.Get()), m_parent.Commands()[0].second);
        }
    }
}

TEST_F(ButtonTest, LostCaptureCancelsThePress)
{
    ButtonControl button;
    MakeButton(button);
    SendMouse(button.Hwnd(), WM_LBUTTONDOWN, 20, 20);
    ASSERT_EQ(button.Hwnd(), GetCapture());
    EXPECT_EQ(Hex(kPushInBlue), Hex(Picture(button.Object(), 40, 40).Pixel(1, 1)));

    // Another window takes the mouse (a dialog, a drag elsewhere).
    SetCapture(HwndOf(m_parent.Window()));
    // SetCapture makes Windows send WM_CAPTURECHANGED to the window that loses the mouse at once,
    // so the button is already back to its normal background without pumping messages.
    EXPECT_EQ(Hex(kNormalGrey), Hex(Picture(button.Object(), 40, 40).Pixel(1, 1)));
    ReleaseCapture();
    // The release lies inside the button, so a click would be reported here if the press were
    // still remembered.
    SendMouse(button.Hwnd(), WM_LBUTTONUP, 20, 20);
    EXPECT_TRUE(m_parent.Commands().empty());
}

TEST_F(ButtonTest, ColorsComeFromTheSettingsAndDefaultsAreWritten)
{
    // Declared ahead of the deletions, so it saves the user's values first and restores them after
    // both buttons have been destroyed.
    SavedColorValues saved;
    SavedColorValues::Delete(L"SelectedButtonColor");
    SavedColorValues::Delete(L"PushInButtonColor");
    {
        // Creating this button is what writes the defaults. The inner block destroys it before
        // other colours are stored, so the second button starts from the new values.
        ButtonControl button;
        MakeButton(button);
        DWORD selected = 0;
        DWORD pushIn = 0;
        EXPECT_EQ(ERROR_SUCCESS, GetRegistryDword(L"SelectedButtonColor", &selected));
        EXPECT_EQ(ERROR_SUCCESS, GetRegistryDword(L"PushInButtonColor", &pushIn));
        // With alpha in the low byte, this is red 0xA4, green 0xCD, blue 0xFF; the pushed-in
        // default is red 0x30, green 0x83, blue 0xFB.
        EXPECT_EQ(0xFFCDA4FFu, selected);
        EXPECT_EQ(0xFB8330FFu, pushIn);
    }

    // Alpha in the low byte, then red, green, blue: opaque red and opaque green.
    SetRegistryDword(L"SelectedButtonColor", 0x0000FFFF);
    SetRegistryDword(L"PushInButtonColor", 0x00FF00FF);
    ButtonControl button;
    MakeButton(button);
    button.control->SetState(ButtonStateSelected);
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(Picture(button.Object(), 40, 40).Pixel(1, 1)));
    button.control->SetState(ButtonStatePushedIn);
    EXPECT_EQ(Hex(Rgb(0, 255, 0)), Hex(Picture(button.Object(), 40, 40).Pixel(1, 1)));
}

TEST_F(ButtonTest, StateAndIconGivenBeforeTheReadyEventShowAtTheFirstDraw)
{
    const std::wstring icon = SolidPng(L"button-early-24.png", 24, 24, Rgb(255, 0, 0));
    ButtonControl button;
    Button* early = nullptr;
    MakeButton(button, RECT{10, 10, 50, 50}, [&](IButton* b) {
        EXPECT_EQ(S_OK, b->SetState(ButtonStateSelected));
        EXPECT_EQ(S_OK, b->SetImageFile(icon));
        // The drawing helper needs the class, not the interface. The cast is valid because this
        // control was made as a Button.
        early = static_cast<Button*>(b);
        // Nothing is drawn before the ready event.
        HRESULT hr = E_FAIL;
        Picture(early, 40, 40, &hr);
        // S_FALSE is a success code: drawing too early is skipped, not reported as an error.
        EXPECT_EQ(S_FALSE, hr);
    });
    WicPixelTarget picture = Picture(button.Object(), 40, 40);
    // The 24 pixel icon is centred in 40, covering 8..32, so (1, 1) shows the background of the
    // early state and (20, 20) the early icon.
    EXPECT_EQ(Hex(kSelectedBlue), Hex(picture.Pixel(1, 1)));
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(20, 20)));
    std::wstring path;
    button.control->GetImageFile(&path);
    EXPECT_EQ(icon, path);

    // An icon given once the resource thread has ended is loaded by a thread of its own.
    const std::wstring later = SolidPng(L"button-later-24.png", 24, 24, Rgb(0, 0, 255));
    EXPECT_EQ(S_OK, button.control->SetImageFile(later));
    // Without this wait the picture could be drawn while the new icon is still loading. The ASSERT
    // ends the test if loading takes longer than five seconds.
    ASSERT_TRUE(button.Object()->WaitForResources(5000));
    EXPECT_EQ(Hex(Rgb(0, 0, 255)), Hex(Picture(button.Object(), 40, 40).Pixel(20, 20)));
}

// The resource thread asks for a paint when it ends, so a paint answered before the ready
// event does not leave the button blank.
class PaintCountingButton : public Button
{
public:
    using InterfaceList = Button::InterfaceList;
    // Static because SharedObject creates the instance and the test then holds only interfaces to
    // it. It is shared by all instances, so the test sets it to zero before the window exists.
    static LONG s_rendersAfterLoading;
    HRESULT STDMETHODCALLTYPE OnRender() override
    {
        // Counts a render only if loading had finished when it began; an earlier paint is still
        // passed on to Button but does not count.
        if (IsLoaded()) InterlockedIncrement(&s_rendersAfterLoading);
        return Button::OnRender();
    }
};
LONG PaintCountingButton::s_rendersAfterLoading = 0;

TEST_F(ButtonTest, PaintsAgainWhenItsResourceThreadEnds)
{
    // A shown parent: hidden windows are never painted.
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<PaintCountingButton>::Create(handler.Out()));
    ComPtr<IButton> button;
    ASSERT_EQ(S_OK, handler.As(button));
    PaintCountingButton::s_rendersAfterLoading = 0;
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 40, 40, handler.Get(), Stage(), window.Out()));
    // Declared after the window and handler pointers, so it is destroyed first: the window goes
    // while both references are still held.
    DestroyAtEnd destroy(HwndOf(window.Get()));
    // The first paint is answered at once, most likely before the ready event.
    UpdateWindow(HwndOf(window.Get()));
    // Waiting here does not itself handle the queued paint; PumpMessages below does.
    ASSERT_TRUE(static_cast<Button*>(button.Get())->WaitForResources(5000));
    PumpMessages();
    // A lower bound, not an exact count: when loading ends before the first paint, that paint is
    // counted as well.
    EXPECT_GE(PaintCountingButton::s_rendersAfterLoading, 1);
}

TEST_F(ButtonTest, IconRectangleFollowsTheIconSize)
{
    struct Case
    {
        UINT iconWidth;
        UINT iconHeight;
        int buttonWidth;
        // The right and bottom values are exclusive: 24 in 40 gives an inset of 8 and covers
        // pixels 8 to 31.
        RECT iconRect; // where the icon covers whole pixels
    };
    const Case cases[] = {
        {24, 24, 40, RECT{8, 8, 32, 32}}, // square: centred at its own size
        {16, 16, 40, RECT{12, 12, 28, 28}}, {32, 32, 40, RECT{4, 4, 36, 36}},
        {30, 20, 40, RECT{4, 4, 36, 36}},   // not square: the default inset of 4, stretched
        {48, 48, 40, RECT{0, 0, 40, 40}},   // wider than the button: inset 0, squeezed
        {24, 24, 60, RECT{18, 18, 42, 22}}, // a wide button: the inset (W - side) / 2 all round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iconWidth << "x" << c.iconHeight << " in " << c.buttonWidth);
        const std::wstring icon = SolidPng(L"button-rect.png", c.iconWidth, c.iconHeight, Rgb(255, 0, 0));
        ButtonControl button;
        // The icon is handed over before the button is ready, so the first layout already has to
        // take its size into account.
        MakeButton(button, RECT{0, 0, c.buttonWidth, 40}, [&](IButton* b) { b->SetImageFile(icon); });
        const UINT width = static_cast<UINT>(c.buttonWidth);
        WicPixelTarget picture = Picture(button.Object(), width, 40);
        const int inset = c.iconRect.top;
        const int horizontalInset = (c.buttonWidth - (c.iconRect.right - c.iconRect.left)) / 2;
        // The exact edges are checked only where background surrounds the icon. Row 20 and column
        // 20 cross the icon in each of these square cases, even in the wide button, where it
        // covers rows 18 to 21.
        if (c.iconWidth == c.iconHeight && inset > 0) {
            // A square icon covers exactly its rectangle.
            EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(c.iconRect.left - 1, 20)));
            EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(c.iconRect.left, 20)));
            EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(c.iconRect.right - 1, 20)));
            EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(c.iconRect.right, 20)));
            EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(20, c.iconRect.top - 1)));
            EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(20, c.iconRect.top)));
            (void)horizontalInset;
        } else {
            // A stretched icon: its middle is red, outside its rectangle is the background.
            EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(width / 2, 20)));
            // One pixel inside the corner, so the outermost row and column of a stretched icon are
            // left unchecked.
            EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(c.iconRect.left + 1, c.iconRect.top + 1)));
            // With an inset of 0 the column to the left would be -1, outside the picture.
            if (c.iconRect.left > 0) {
                EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(c.iconRect.left - 1, 20)));
            }
        }
    }
}

TEST_F(ButtonTest, ResizeCentresASquareIconOnTheWholePixelWidth)
{
    const std::wstring icon = SolidPng(L"button-resize.png", 24, 24, Rgb(255, 0, 0));
    ButtonControl button;
    MakeButton(button, RECT{0, 0, 40, 40}, [&](IButton* b) { b->SetImageFile(icon); });
    // 51 pixels wide: the inset is (51 - 24) / 2 cut to 13.
    SetWindowPos(button.Hwnd(), nullptr, 0, 0, 51, 40, SWP_NOMOVE | SWP_NOZORDER);
    WicPixelTarget picture = Picture(button.Object(), 51, 40);
    EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(12, 20)));
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(13, 20)));
    // Thirteen pixels on both sides leave 51 - 26 = 25, so the 24 pixel icon is stretched by one
    // and its last column is 37.
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(37, 20)));
    EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(38, 20)));
    // The same inset applies from the top: row 13 is the icon's first.
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(20, 13)));
}

TEST_F(ButtonTest, MissingOrBrokenIconFailsIsLoggedAndTheButtonDrawsWithoutIt)
{
    const std::wstring notImage = TemporaryFilePath(L"button-not-an-image.png");
    // The file exists and is named like a picture, so this case gets past opening and fails on the
    // content, unlike the missing file.
    WriteFileBytes(notImage, "not a picture");
    struct Case
    {
        std::wstring path;
        HRESULT expected;
    };
    const Case cases[] = {{TemporaryFilePath(L"button-no-such-icon.png"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                          {notImage, static_cast<HRESULT>(0x88982F50)}};
    for (const Case& c : cases) {
        ButtonControl button;
        MakeButton(button);
        // Remembers where the log ends now, so that the searches below cannot be satisfied by
        // lines from earlier cases.
        const LONGLONG logStart = LogLength();
        // The icon is loaded on a resource thread; the loading operation gives the failure.
        EXPECT_EQ(S_OK, button.control->SetImageFile(c.path));
        ASSERT_TRUE(button.Object()->WaitForResources(5000));
        // SetImageFile only starts the loading and returns S_OK even for a bad path. Calling the
        // loading operation directly brings its result back to the test.
        EXPECT_EQ(c.expected, button.control->LoadImageFromFile());
        // A missing icon is logged but does not make the drawing fail; the centre pixel below then
        // shows plain background.
        EXPECT_EQ(S_OK, button.control->DrawClientArea());
        EXPECT_NE(std::string::npos, LogText(logStart).find("Button:"));
        EXPECT_NE(std::string::npos, LogText(logStart).find(":DrawClientArea m_buttonIcon is NULL!"));
        WicPixelTarget picture = Picture(button.Object(), 40, 40);
        EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(20, 20)));
    }
}

TEST_F(ButtonTest, ToolTipStaysInsideTheWorkArea)
{
    // The work area of the primary monitor (this Wine's monitors keep the screen's work area
    // whatever SPI_SETWORKAREA says).
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT work = monitor.rcWork;
    ButtonControl button;
    MakeButton(button);
    ASSERT_EQ(S_OK, button.window->CreateToolTip(L"Snapshot"));
    const HWND tip = button.window->GetToolTipHwnd();
    ASSERT_NE(nullptr, tip);
    // A fixed size keeps the expected positions independent of the text and the font.
    SetWindowPos(tip, nullptr, 0, 0, 120, 24, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    // The expected positions are computed from the client size, which can be smaller than the
    // window if the tip has a border.
    GetClientRect(tip, &client);

    struct Case
    {
        const char* name;
        POINT cursor;
        POINT expected;
    };
    const LONG right = work.right;
    // The tip normally goes 20 pixels below the cursor. With a work area ending at 1040 and a
    // client height of 24 this is 997: from 996 the tip ends exactly at 1040, from 997 it moves
    // above, to 975.
    const LONG nearBottom = work.bottom - 20 - client.bottom + 1; // one pixel too low for below
    const Case cases[] = {
        {"free", {300, 300}, {300, 320}},
        {"right edge", {right - 10, 300}, {right - client.right, 320}},
        {"just fits below", {300, nearBottom - 1}, {300, nearBottom - 1 + 20}},
        {"bottom", {300, nearBottom}, {300, nearBottom - 22}},
        {"bottom right", {right - 30, work.bottom - 5}, {right - client.right, work.bottom - 5 - 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notification carries no position, so the cursor has to be in place before it is
        // sent.
        ASSERT_TRUE(SetCursorPos(c.cursor.x, c.cursor.y));
        NMHDR header{tip, 0, TTN_SHOW};
        // For TTN_SHOW a nonzero answer tells the tooltip control that its position has been set;
        // with zero it would use its default place.
        EXPECT_EQ(1, SendMessageW(button.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)));
        RECT placed{};
        GetWindowRect(tip, &placed);
        EXPECT_EQ(c.expected.x, placed.left);
        EXPECT_EQ(c.expected.y, placed.top);
        EXPECT_EQ(120, placed.right - placed.left) << "the size stays";
    }
}

TEST_F(ButtonTest, BorderShowsWhileThePointerIsOver)
{
    ButtonControl button;
    MakeButton(button);
    // The one-pixel border on the edge (0, 0, W, H): half of the outermost pixels where
    // strokes are smoothed, the right and bottom ones where they are not (this Wine).
    auto edge = [&] {
        WicPixelTarget picture = Picture(button.Object(), 40, 40);
        // The smaller value of the two sides is taken, so a border visible on either of them is
        // enough to bring the result down.
        return std::min(Channel(picture.Pixel(0, 20), 16), Channel(picture.Pixel(39, 20), 16));
    };
    SendMouse(button.Hwnd(), WM_MOUSEMOVE, 20, 20);
    EXPECT_LT(edge(), 200u);
    // Sent by hand, because the real pointer never entered the button and Windows would not report
    // its leaving.
    SendMessageW(button.Hwnd(), WM_MOUSELEAVE, 0, 0);
    // Exactly the value of the plain background: no trace of the border may remain.
    EXPECT_EQ(236u, edge());
}

using ZoomControl = Control<ZoomButton, IButton>;

TEST_F(ButtonTest, ZoomButtonReportsPressAndExactlyOneRelease)
{
    struct Case
    {
        const char* name;
        ButtonState state;
        bool loseCapture; // another window takes the mouse while the button is held
        int upX;
        // The first parameters of the commands in order, 0x30000 for the press and 0x20000 for its
        // end. An empty list means the press is not taken. Unlike the image button, the passive
        // state does report, and so does a release outside.
        std::vector<WPARAM> reports;
    };
    const Case cases[] = {
        {"press and release inside", ButtonStateNormal, false, 20, {0x30000, 0x20000}},
        {"release outside", ButtonStateNormal, false, 200, {0x30000, 0x20000}},
        {"lost capture", ButtonStateNormal, true, 20, {0x30000, 0x20000}},
        {"passive", ButtonStatePassive, false, 20, {0x30000, 0x20000}},
        {"disabled", ButtonStateDisabled, false, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoomControl zoom;
        MakeControl(zoom, m_parent.Window(), RECT{10, 10, 50, 50});
        zoom.control->SetState(c.state);
        m_parent.ClearCommands();
        SendMouse(zoom.Hwnd(), WM_LBUTTONDOWN, 20, 20);
        if (!c.reports.empty()) {
            ASSERT_EQ(1u, m_parent.Commands().size()) << "the press is reported at once";
            EXPECT_EQ(Hex(kPushInBlue), Hex(Picture(zoom.Object(), 40, 40).Pixel(1, 1)));
        }
        // Losing the mouse must already report the end of the press; the button-up sent afterwards
        // must not add a second one.
        if (c.loseCapture) {
            SetCapture(HwndOf(m_parent.Window()));
            ReleaseCapture();
        }
        SendMouse(zoom.Hwnd(), WM_LBUTTONUP, c.upX, 20);
        EXPECT_EQ(nullptr, GetCapture());
        std::vector<WPARAM> reports;
        for (const auto& command : m_parent.Commands()) {
            reports.push_back(command.first);
            EXPECT_EQ(reinterpret_cast<LPARAM>(zoom.window.Get()), command.second);
        }
        // Comparing whole lists checks the order and the number of reports together, so a doubled
        // release fails.
        EXPECT_EQ(c.reports, reports);
        if (!c.reports.empty()) {
            // After the release the background is normal again, for the passive state as well.
            EXPECT_EQ(Hex(kNormalGrey), Hex(Picture(zoom.Object(), 40, 40).Pixel(1, 1)));
        }
    }
}

using ColorControl = Control<ColorButton, IButton>;

TEST_F(ButtonTest, ColorButtonShowsItsSwatchOverBlackAndWhite)
{
    struct Case
    {
        const char* name;
        ButtonState state;
        D2D1_COLOR_F color;
        UINT32 margin;     // outside the frame
        UINT32 upperLeft;  // inside the swatch, near its upper-left corner
        UINT32 lowerRight; // inside the swatch, near its lower-right corner
    };
    // The swatch lies over black at its upper left and white at its lower right, which only a
    // transparent colour reveals. Half red gives 0.5 * 255 = 128 red over black; over white, red
    // stays 255 while green and blue become 128.
    const Case cases[] = {
        {"normal", ButtonStateNormal, D2D1::ColorF(0.0f, 0.5f, 0.0f), kNormalGrey, Rgb(0, 128, 0), Rgb(0, 128, 0)},
        {"selected", ButtonStateSelected, D2D1::ColorF(0.0f, 0.5f, 0.0f), kSelectedBlue, Rgb(0, 128, 0),
         Rgb(0, 128, 0)},
        {"half transparent", ButtonStateNormal, D2D1::ColorF(1.0f, 0.0f, 0.0f, 0.5f), kNormalGrey, Rgb(128, 0, 0),
         Rgb(255, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorControl button;
        MakeControl(button, m_parent.Window(), RECT{0, 0, 40, 40});
        button.control->SetState(c.state);
        button.control->SetColor(c.color);
        WicPixelTarget picture = Picture(button.Object(), 40, 40);
        // Margins of 6: the frame runs at 3, the swatch covers 6..34.
        EXPECT_TRUE(Near(picture.Pixel(1, 1), c.margin)) << Hex(picture.Pixel(1, 1));
        // Two pixels inside the swatch at its upper left corner, as (31, 31) is at the lower
        // right, where 33 is the last pixel.
        EXPECT_TRUE(Near(picture.Pixel(8, 8), c.upperLeft, 3)) << Hex(picture.Pixel(8, 8));
        EXPECT_TRUE(Near(picture.Pixel(31, 31), c.lowerRight, 3)) << Hex(picture.Pixel(31, 31));
        // The frame line at 3 covers rows 2 and 3, or only row 2 where strokes are not smoothed.
        const UINT frame = std::min(Channel(picture.Pixel(20, 2), 16), Channel(picture.Pixel(20, 3), 16));
        // A smoothed line covers half of each row and mixes with the margin: (128 + 236) / 2 + 2 =
        // 184 is the limit on normal grey. An unsmoothed line gives 128 itself and passes too.
        EXPECT_LE(frame, (128 + Channel(c.margin, 16)) / 2 + 2) << "the grey (128) frame";
        EXPECT_TRUE(Near(picture.Pixel(20, 5), c.margin, 2))
            << "between frame and swatch " << Hex(picture.Pixel(20, 5));
    }
}
// The same swatch on the screen: the button's own window target, on its child window of the
// parent shown for the case.
TEST_F(ButtonTest, ColorButtonShowsItsSwatchOnTheScreen)
{
    const HWND parent = HwndOf(m_parent.Window());
    // Shown topmost, so that ordinary windows do not cover the pixels that are read back from the
    // screen.
    SetWindowPos(parent, HWND_TOPMOST, 60, 60, 300, 200, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ColorControl button;
    MakeControl(button, m_parent.Window(), RECT{0, 0, 40, 40});
    button.control->SetState(ButtonStateNormal);
    button.control->SetColor(D2D1::ColorF(0.0f, 0.5f, 0.0f));
    InvalidateRect(button.Hwnd(), nullptr, FALSE);
    // The mask removes the top byte, leaving the three colour bytes to compare with the screen.
    const UINT32 margin = kNormalGrey & 0xFFFFFF, swatch = Rgb(0, 128, 0) & 0xFFFFFF;
    testsupport::ScreenPicture picture;
    testsupport::PumpUntil(
        [&] {
            // Grabs until the swatch appears or five seconds have passed, as painting and display
            // take their own time. The last grab stays in picture for the checks below.
            picture = testsupport::GrabClient(button.Hwnd());
            return picture.width == 40 && testsupport::Near(picture.At(20, 20), swatch, 3);
        },
        5000);
    // Stops the test when no full-size grab was made, before single pixels are read from it.
    ASSERT_EQ(40, picture.width);
    EXPECT_TRUE(testsupport::Near(picture.At(1, 1), margin, 3)) << Hex(picture.At(1, 1));
    EXPECT_TRUE(testsupport::Near(picture.At(8, 8), swatch, 3)) << Hex(picture.At(8, 8));
    EXPECT_TRUE(testsupport::Near(picture.At(31, 31), swatch, 3)) << Hex(picture.At(31, 31));
    ShowWindow(parent, SW_HIDE);
}

// A button whose render target cannot be made (this platform never refuses one).
class TargetlessButton : public Button
{
public:
    using InterfaceList = Button::InterfaceList;
    static LONG s_attempts;

protected:
    HRESULT CreateTargetResources() override
    {
        InterlockedIncrement(&s_attempts);
        // A failure at this point leaves the button without anything to draw on, while the rest of
        // it works normally.
        return E_OUTOFMEMORY;
    }
};
LONG TargetlessButton::s_attempts = 0;

TEST_F(ButtonTest, FailingDrawsDoNotRepaintWithoutEndButEachDrawTriesAgain)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<TargetlessButton>::Create(handler.Out()));
    ComPtr<IButton> button;
    ASSERT_EQ(S_OK, handler.As(button));
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 40, 40, handler.Get(), Stage(), window.Out()));
    DestroyAtEnd destroy(HwndOf(window.Get()));
    // Loading must be finished first, so that the failing draws come from the missing target and
    // not from resources that are not ready.
    ASSERT_TRUE(static_cast<Button*>(button.Get())->WaitForResources(5000));
    const HWND hwnd = HwndOf(window.Get());

    // Every paint fails. Handling what is queued must leave no repaint pending: a button that
    // invalidates itself at every failed draw keeps the message loop painting.
    auto drain = [] {
        int handled = 0;
        MSG message{};
        // Windows keeps producing WM_PAINT while a window has an invalid area, so a button that
        // invalidates itself at each failure would never let this loop run dry. The limit of 500
        // turns that into a failed check instead of a hang.
        while (handled < 500 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
            ++handled;
        }
        return handled;
    };
    EXPECT_LT(drain(), 500);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE)) << "a repaint is still pending";

    // How many paints have failed so far depends on timing, so the test counts from here.
    const LONG attempts = TargetlessButton::s_attempts;
    // The caller sees E_FAIL, not the E_OUTOFMEMORY that CreateTargetResources returned.
    EXPECT_EQ(E_FAIL, button->DrawClientArea());
    button->SetState(ButtonStateSelected);
    EXPECT_EQ(E_FAIL, button->DrawClientArea());
    // Three attempts: the two direct draws, and one made by SetState, which draws by itself.
    EXPECT_EQ(attempts + 3, TargetlessButton::s_attempts) << "each later draw tries again";
    // Drained again, because the direct draws and the state change could also have left a repaint
    // behind.
    EXPECT_LT(drain(), 500);
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE)) << "a repaint is still pending";
}
} // namespace
