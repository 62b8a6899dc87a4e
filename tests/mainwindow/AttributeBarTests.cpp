// The attribute bar with the platform's real colour dialog (the program's template 178 and
// the bar's hook), in real child windows of a stand-in for the main window. The dialog is
// driven from a thread timer that fires inside its modal loop.

#include <mainwindow/WindowBottomRBar.h>

#include <controls/ColorButton.h>
#include <controls/Slider.h>

#include "MainWindowTestSupport.h"
#include "ModalDialogDriver.h"

#include <commctrl.h>

#include <array>
#include <cmath>
#include <functional>

using namespace MainWindowTest;

namespace
{
constexpr WORD kInk = 100;
constexpr WORD kFill = 101;
constexpr int kRedField = 706;
constexpr int kGreenField = 707;
constexpr int kBlueField = 708;
constexpr int kOpacityField = 740;
constexpr int kOpacityTrackBar = 1015;
constexpr int kCustomColors = 721;
constexpr int kAddToCustomColors = 712;

void Press(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Replaces the field's text as typing over a selection of all of it does (one change).
void Type(HWND dialog, int id, const wchar_t* text)
{
    const HWND field = GetDlgItem(dialog, id);
    SendMessageW(field, EM_SETSEL, 0, -1);
    SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

using testsupport::TextOf;

std::wstring FieldText(HWND dialog, int id)
{
    return TextOf(GetDlgItem(dialog, id));
}

int TrackBarPosition(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_GETPOS, 0, 0));
}

// A press and a release of the left button at a point of the dialog's client area.
void ClickDialog(HWND dialog, POINT point)
{
    SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    SendMessageW(dialog, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

// A point of the dialog outside every colour area: above the basic colours' label.
constexpr POINT kNeutralPoint{1, 1};

// The middle of the first custom-colour cell (the area of control 721 holds 8 x 2 cells).
POINT FirstCustomCell(HWND dialog)
{
    RECT area{};
    const HWND cells = GetDlgItem(dialog, kCustomColors);
    GetWindowRect(cells, &area);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&area), 2);
    return POINT{area.left + (area.right - area.left) / 16, area.top + (area.bottom - area.top) / 4};
}

// A colour as the bytes of its channels (each float times 255, rounded), r, g, b, a.
using Bytes = std::array<int, 4>;
Bytes BytesOf(const D2D1_COLOR_F& color)
{
    const auto byte = [](float channel) { return static_cast<int>(std::lround(channel * 255.0f)); };
    return Bytes{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

class AttributeBarTest : public testing::Test
{
protected:
    void SetUp() override { Build(); }
    void TearDown() override { WaitForControls(); }

    void WaitForControls()
    {
        if (m_width) static_cast<Slider*>(HandlerOf<ISlider>(m_width).Get())->WaitForResources(5000);
        for (IWindow* window : {m_ink, m_fill, m_font})
            if (ComPtr<IButton> button = ButtonIn(window)) static_cast<Button*>(button.Get())->WaitForResources(5000);
        PumpMessages();
    }

    // A new bar, which reads the store as it is now.
    void Build()
    {
        WaitForControls();
        m_bar.reset();
        m_bar = std::make_unique<Bar<WindowBottomRBar>>();
        // The create function answers the status of reading "LineColor": 0, or 2 when missing.
        const HRESULT created = WindowBottomRBar::Create(m_bar->handler.Out());
        ASSERT_TRUE(created == S_OK || created == ERROR_FILE_NOT_FOUND) << created;
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(650, 590, 350, 50, m_bar->handler.Get(), m_main.Window(),
                                                        m_bar->window.Out()));
        PumpMessages();
        m_width = m_ink = m_fill = m_font = nullptr;
        for (HWND child : DirectChildren(m_bar->Hwnd())) {
            IWindow* window = WindowObjectOf(child);
            const LONG left = ChildRect(child).left;
            if (HandlerOf<ISlider>(window)) m_width = window;
            if (left == 166) m_ink = window;
            if (left == 229) m_fill = window;
            if (IconNameOf(window) == L"button_font.png") m_font = window;
        }
        ASSERT_TRUE(m_width && m_ink && m_fill && m_font);
        Sent().clear();
    }

    std::vector<Command>& Sent() { return m_main.Commands(); }
    HWND BarHwnd() const { return m_bar->Hwnd(); }

    // The colours sent with `command`, in order.
    std::vector<Bytes> ColorsSent(WORD command)
    {
        std::vector<Bytes> colors;
        for (const Command& sent : Sent())
            if (sent.id == command) colors.push_back(BytesOf(sent.color));
        return colors;
    }

    // Opens the dialog of the colour button with a real click and runs `script` in it; the
    // script ends by pressing OK or Cancel.
    void OpenDialog(IWindow* button, std::function<void(HWND)> script)
    {
        testsupport::ModalDialogDriver driver({std::move(script)});
        Click(button);
        EXPECT_EQ(1u, driver.Ran()) << "no colour dialog showed";
    }

    // The colour in the middle of a colour button's swatch, as the button draws it.
    static UINT32 SwatchMiddle(IWindow* window)
    {
        auto* button = static_cast<ColorButton*>(static_cast<Button*>(ButtonIn(window).Get()));
        button->WaitForResources(5000);
        WicPixelTarget picture;
        EXPECT_EQ(S_OK, picture.Create(50, 40));
        picture.Target()->BeginDraw();
        button->DrawPicture(picture.Target(), D2D1::SizeF(50.0f, 40.0f));
        EXPECT_EQ(S_OK, picture.Target()->EndDraw());
        return picture.Pixel(25, 20) & 0xFFFFFF;
    }

    MainWindowStandIn m_main;
    std::unique_ptr<Bar<WindowBottomRBar>> m_bar;
    IWindow* m_width = nullptr;
    IWindow* m_ink = nullptr;
    IWindow* m_fill = nullptr;
    IWindow* m_font = nullptr;
};

TEST_F(AttributeBarTest, StoredValuesAreReadBackAndNeverWritten)
{
    // What the dialog opens on: its red, green and blue fields and its opacity, cut toward
    // zero.
    struct Fields
    {
        const wchar_t* red;
        const wchar_t* green;
        const wchar_t* blue;
        int opacity;
    };
    struct Case
    {
        const char* name;
        const wchar_t* value;
        const DWORD* stored; // null: missing
        WORD command;        // the colour that value gives; 0 for the stroke width
        D2D1_COLOR_F color;  // R, G, B, A read back
        int strokeWidth;
        Fields fields;
    };
    const DWORD opaqueBlue = 0xFF0000FF;  // A 0xFF, R 0, G 0, B 0xFF
    const DWORD greenish = 0x80FF0000;    // A 0, R 0, G 0xFF, B 0x80
    const DWORD translucent = 0x7F3366CC; // A 0xCC, R 0x66, G 0x33, B 0x7F
    const DWORD seven = 7;
    const Case cases[] = {
        {"line colour missing: opaque blue",
         L"LineColor",
         nullptr,
         kInk,
         {0.0f, 0.0f, 1.0f, 1.0f},
         15,
         {L"0", L"0", L"255", 255}},
        {"line colour opaque blue",
         L"LineColor",
         &opaqueBlue,
         kInk,
         {0.0f, 0.0f, 1.0f, 1.0f},
         15,
         {L"0", L"0", L"255", 255}},
        // 0x80 / 255 = 0.5019608
        {"line colour 0x80FF0000",
         L"LineColor",
         &greenish,
         kInk,
         {0.0f, 1.0f, 0.5019608f, 0.0f},
         15,
         {L"0", L"255", L"128", 0}},
        // 255, 182, 193 opaque
        {"fill colour missing: pink",
         L"FillColor",
         nullptr,
         kFill,
         {1.0f, 0.7137255f, 0.7568628f, 1.0f},
         15,
         {L"255", L"182", L"193", 255}},
        // 0x66 / 255 = 0.4, 0x33 / 255 = 0.2, 0x7F / 255 = 0.4980392, 0xCC / 255 = 0.8
        {"fill colour translucent",
         L"FillColor",
         &translucent,
         kFill,
         {0.4f, 0.2f, 0.4980392f, 0.8f},
         15,
         {L"102", L"51", L"127", 204}},
        {"stroke width missing", L"StrokeWidth", nullptr, 0, {}, 15, {}},
        {"stroke width 7", L"StrokeWidth", &seven, 0, {}, 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredDword stored(c.value, c.stored);
        Build();
        int width = 0;
        HandlerOf<ISlider>(m_width)->GetValue(&width);
        EXPECT_EQ(c.strokeWidth, width);
        if (c.command == 0) continue;

        // A cancelled dialog sends the colour the bar holds.
        std::wstring red, green, blue;
        int track = -1;
        OpenDialog(c.command == kInk ? m_ink : m_fill, [&](HWND dialog) {
            red = FieldText(dialog, kRedField);
            green = FieldText(dialog, kGreenField);
            blue = FieldText(dialog, kBlueField);
            track = TrackBarPosition(dialog);
            Press(dialog, IDCANCEL);
        });
        ASSERT_EQ(1u, Sent().size());
        EXPECT_EQ(c.command, Sent()[0].id);
        EXPECT_EQ(0, Sent()[0].value);
        EXPECT_FLOAT_EQ(c.color.r, Sent()[0].color.r);
        EXPECT_FLOAT_EQ(c.color.g, Sent()[0].color.g);
        EXPECT_FLOAT_EQ(c.color.b, Sent()[0].color.b);
        EXPECT_FLOAT_EQ(c.color.a, Sent()[0].color.a);
        // The dialog opened on the colour.
        EXPECT_EQ(c.fields.red, red);
        EXPECT_EQ(c.fields.green, green);
        EXPECT_EQ(c.fields.blue, blue);
        EXPECT_EQ(c.fields.opacity, track);
        // Never written: the value is as the test left it.
        DWORD now = 0;
        const LONG status = GetRegistryDword(c.value, &now);
        EXPECT_EQ(c.stored != nullptr, status == ERROR_SUCCESS);
        if (c.stored) EXPECT_EQ(*c.stored, now);
    }
}

TEST_F(AttributeBarTest, TheDialogOpensCentredOverTheMainWindowWithItsTextsAndTheOpacity)
{
    struct Text
    {
        int id; // 0: the caption
        const wchar_t* text;
    };
    // The English texts replace the template's ("&Basic colors:", "|S&olid", "&Help" ...).
    const Text texts[] = {
        {0, L"Color"},
        {65534, L"Basic colors:"},
        {65535, L"Custom colors:"},
        {729, L"Opacity:"},
        {719, L"Define Custom Colors >>"},
        {IDOK, L"OK"},
        {IDCANCEL, L"Cancel"},
        {1038, L"Help"},
        {730, L"Color left"},
        {731, L"Color right"},
        {723, L"Hue:"},
        {724, L"Sat:"},
        {725, L"Lum:"},
        {726, L"Red:"},
        {727, L"Green:"},
        {728, L"Blue:"},
        {712, L"Add to Custom Colors"},
    };
    RECT placed{};
    std::vector<std::wstring> shown;
    int minimum = -1, maximum = -1, track = -1;
    std::wstring opacity;
    OpenDialog(m_ink, [&](HWND dialog) {
        GetWindowRect(dialog, &placed);
        for (const Text& t : texts) shown.push_back(TextOf(t.id ? GetDlgItem(dialog, t.id) : dialog));
        minimum = static_cast<int>(SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_GETRANGEMIN, 0, 0));
        maximum = static_cast<int>(SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_GETRANGEMAX, 0, 0));
        track = TrackBarPosition(dialog);
        opacity = FieldText(dialog, kOpacityField);
        Press(dialog, IDCANCEL);
    });
    // The stand-in's client area is 1200 x 700 at the screen's origin.
    const LONG width = placed.right - placed.left, height = placed.bottom - placed.top;
    EXPECT_EQ((1200 - width) / 2, placed.left);
    EXPECT_EQ((700 - height) / 2, placed.top);
    ASSERT_EQ(ARRAYSIZE(texts), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(texts[i].text, shown[i]) << texts[i].id;
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(255, maximum);
    EXPECT_EQ(255, track); // opaque blue
    EXPECT_EQ(L"255", opacity);
}

TEST_F(AttributeBarTest, TypedChannelsAreSentAtTheNextClickAndOkKeepsTheColour)
{
    struct Step
    {
        const char* name;
        int field;
        const wchar_t* typed;
        Bytes sent; // at the press and at the release that follow
    };
    // The ink colour starts opaque blue: 0, 0, 255, 255.
    const Step steps[] = {
        {"red", kRedField, L"200", {200, 0, 255, 255}},
        {"green", kGreenField, L"100", {200, 100, 255, 255}},
        {"blue", kBlueField, L"50", {200, 100, 50, 255}},
    };
    std::vector<size_t> sentAfterTyping;
    std::vector<std::vector<Bytes>> sentAfterClick;
    OpenDialog(m_ink, [&](HWND dialog) {
        for (const Step& step : steps) {
            Sent().clear();
            Type(dialog, step.field, step.typed);
            sentAfterTyping.push_back(Sent().size());
            ClickDialog(dialog, kNeutralPoint);
            sentAfterClick.push_back(ColorsSent(kInk));
        }
        Sent().clear();
        Press(dialog, IDOK);
    });
    ASSERT_EQ(ARRAYSIZE(steps), sentAfterClick.size());
    for (size_t i = 0; i < ARRAYSIZE(steps); ++i) {
        SCOPED_TRACE(steps[i].name);
        EXPECT_EQ(0u, sentAfterTyping[i]); // typing alone sends nothing
        EXPECT_EQ((std::vector<Bytes>{steps[i].sent, steps[i].sent}), sentAfterClick[i]);
    }
    // OK sends the final colour once more, and the button and the next dialog show it.
    EXPECT_EQ((std::vector<Bytes>{{200, 100, 50, 255}}), ColorsSent(kInk));
    EXPECT_EQ(0xC86432u, SwatchMiddle(m_ink)); // 200, 100, 50
    Sent().clear();
    std::wstring red;
    OpenDialog(m_ink, [&](HWND dialog) {
        red = FieldText(dialog, kRedField);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(L"200", red);
    EXPECT_EQ((std::vector<Bytes>{{200, 100, 50, 255}}), ColorsSent(kInk));
}

TEST_F(AttributeBarTest, CancelAfterMovingTheOpacitySendsTheOldColour)
{
    // The keyboard moves the track bar to its start; its end of tracking (code 8) reports it.
    std::vector<Bytes> live;
    std::wstring field;
    OpenDialog(m_ink, [&](HWND dialog) {
        const HWND track = GetDlgItem(dialog, kOpacityTrackBar);
        SendMessageW(track, WM_KEYDOWN, VK_HOME, 0);
        SendMessageW(track, WM_KEYUP, VK_HOME, 0);
        live = ColorsSent(kInk);
        field = FieldText(dialog, kOpacityField);
        Sent().clear();
        Press(dialog, IDCANCEL);
    });
    ASSERT_FALSE(live.empty());
    EXPECT_EQ((Bytes{0, 0, 255, 0}), live.back()); // shown transparent while open
    EXPECT_EQ(L"0", field);
    EXPECT_EQ((std::vector<Bytes>{{0, 0, 255, 255}}), ColorsSent(kInk)); // taken back
    EXPECT_EQ(0xFFu, SwatchMiddle(m_ink));                               // opaque blue again
}

TEST_F(AttributeBarTest, TypedOpacityMovesTheTrackBarAndChangesTheColourAsTheTrackBarDoes)
{
    const DWORD stored = 0xFF000040; // blue with A 0x40: opacity 64
    StoredDword line(L"LineColor", &stored);
    Build();

    struct Step
    {
        const char* name;
        std::function<void(HWND)> act;
        const wchar_t* field; // the opacity field afterwards
        int track;            // the track bar's position afterwards; -1: any inside 1..254
        int alphaSent;        // at the click that follows; -1: the track bar's position
    };
    const auto type = [](const wchar_t* text) { return [text](HWND dialog) { Type(dialog, kOpacityField, text); }; };
    const auto key = [](WPARAM vk) {
        return [vk](HWND dialog) {
            const HWND track = GetDlgItem(dialog, kOpacityTrackBar);
            SendMessageW(track, WM_KEYDOWN, vk, 0);
            SendMessageW(track, WM_KEYUP, vk, 0);
        };
    };
    // A drag of the thumb to the middle of the channel: thumb-track reports, then the
    // thumb position and the end of tracking at the release.
    const auto drag = [](HWND dialog) {
        const HWND track = GetDlgItem(dialog, kOpacityTrackBar);
        RECT thumb{}, channel{};
        SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        SendMessageW(track, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        const int y = (thumb.top + thumb.bottom) / 2;
        const int middle = (channel.left + channel.right) / 2;
        SendMessageW(track, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((thumb.left + thumb.right) / 2, y));
        SendMessageW(track, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(middle, y));
        SendMessageW(track, WM_LBUTTONUP, 0, MAKELPARAM(middle, y));
    };
    const Step steps[] = {
        {"typed 300 shows 255, moves the track bar and makes the colour opaque", type(L"300"), L"255", 255, 255},
        {"typed 20 moves the track bar back and the colour with it", type(L"20"), L"20", 20, 20},
        {"an emptied field keeps the opacity and the track bar", type(L""), L"", 20, 20},
        {"the End key reports the end of tracking: 255", key(VK_END), L"255", 255, 255},
        {"the Home key: 0", key(VK_HOME), L"0", 0, 0},
        {"a drag of the thumb", drag, nullptr, -1, -1},
    };
    std::vector<std::wstring> fields;
    std::vector<int> tracks;
    std::vector<std::vector<Bytes>> clicks;
    int opened = -1;
    OpenDialog(m_ink, [&](HWND dialog) {
        opened = TrackBarPosition(dialog);
        for (const Step& step : steps) {
            step.act(dialog);
            fields.push_back(FieldText(dialog, kOpacityField));
            tracks.push_back(TrackBarPosition(dialog));
            Sent().clear();
            ClickDialog(dialog, kNeutralPoint);
            clicks.push_back(ColorsSent(kInk));
        }
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(64, opened);
    ASSERT_EQ(ARRAYSIZE(steps), clicks.size());
    for (size_t i = 0; i < ARRAYSIZE(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        if (step.track >= 0) {
            EXPECT_EQ(step.track, tracks[i]);
        } else {
            EXPECT_GT(tracks[i], 0);
            EXPECT_LT(tracks[i], 255);
        }
        EXPECT_EQ(step.field ? std::wstring(step.field) : std::to_wstring(tracks[i]), fields[i]);
        const int alpha = step.alphaSent >= 0 ? step.alphaSent : tracks[i];
        EXPECT_EQ((std::vector<Bytes>{{0, 0, 255, alpha}, {0, 0, 255, alpha}}), clicks[i]);
    }
}

TEST_F(AttributeBarTest, ATypedOpacityIsTheColoursOpacityAfterOk)
{
    // The ink colour starts opaque blue; 100 typed, then OK without touching the track bar.
    OpenDialog(m_ink, [&](HWND dialog) {
        Type(dialog, kOpacityField, L"100");
        Sent().clear();
        Press(dialog, IDOK);
    });
    EXPECT_EQ((std::vector<Bytes>{{0, 0, 255, 100}}), ColorsSent(kInk));
    std::wstring field;
    int track = -1;
    Sent().clear();
    OpenDialog(m_ink, [&](HWND dialog) {
        field = FieldText(dialog, kOpacityField);
        track = TrackBarPosition(dialog);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(L"100", field);
    EXPECT_EQ(100, track);
    EXPECT_EQ((std::vector<Bytes>{{0, 0, 255, 100}}), ColorsSent(kInk)); // a cancel keeps it
}

TEST_F(AttributeBarTest, InkAndFillDialogsKeepSeparateCustomColours)
{
    // The first custom colour as each dialog gives it back when its cell is clicked.
    const auto firstCustom = [&](IWindow* button, WORD command, const wchar_t* red) {
        Sent().clear();
        Bytes picked{-1, -1, -1, -1};
        OpenDialog(button, [&](HWND dialog) {
            if (red) {
                Type(dialog, kRedField, red);
                Type(dialog, kGreenField, L"20");
                Type(dialog, kBlueField, L"30");
                SendMessageW(GetDlgItem(dialog, kAddToCustomColors), BM_CLICK, 0, 0);
            }
            Sent().clear();
            ClickDialog(dialog, FirstCustomCell(dialog));
            const std::vector<Bytes> sent = ColorsSent(command);
            if (!sent.empty()) picked = sent.back();
            Press(dialog, IDCANCEL);
        });
        return picked;
    };
    struct Step
    {
        const char* name;
        bool newBar;
        bool ink;
        const wchar_t* red; // added as red, 20, 30 before the cell is clicked; null: nothing added
        Bytes picked;
    };
    const Step steps[] = {
        {"ink adds 10, 20, 30", false, true, L"10", {10, 20, 30, 255}},
        {"fill still has black", false, false, nullptr, {0, 0, 0, 255}},
        {"fill adds 90, 20, 30", false, false, L"90", {90, 20, 30, 255}},
        {"ink keeps its own", false, true, nullptr, {10, 20, 30, 255}},
        {"a new bar keeps them for the run", true, true, nullptr, {10, 20, 30, 255}},
        {"and the fill's", false, false, nullptr, {90, 20, 30, 255}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.newBar) Build();
        EXPECT_EQ(step.picked, firstCustom(step.ink ? m_ink : m_fill, step.ink ? kInk : kFill, step.red));
    }
}

TEST_F(AttributeBarTest, WidthMovesArePostedAndTheFontButtonSendsItsCommand)
{
    struct Case
    {
        const char* name;
        IWindow* control;
        WORD low, high; // the control's message
        WORD command, value;
        bool posted;
    };
    const Case cases[] = {
        {"width press", m_width, 0, 5, 103, 5, true},
        {"width move", m_width, 2, 30, 103, 30, true},
        {"width release", m_width, 1, 50, 103, 50, true},
        {"font click", m_font, 0, 0, 102, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IWindow* control = c.control;
        if (ComPtr<IButton> button = ButtonIn(control)) button->SetState(ButtonStateSelected);
        Sent().clear();
        SendMessageW(BarHwnd(), WM_COMMAND, MAKEWPARAM(c.low, c.high), reinterpret_cast<LPARAM>(control));
        EXPECT_EQ(c.posted ? 0u : 1u, Sent().size());
        PumpMessages();
        ASSERT_EQ(1u, Sent().size());
        EXPECT_EQ(c.command, Sent()[0].id);
        EXPECT_EQ(c.value, Sent()[0].value);
        EXPECT_EQ(reinterpret_cast<LPARAM>(control), Sent()[0].lParam);
        if (!c.posted) EXPECT_EQ(ButtonStateNormal, Sent()[0].senderState);
    }

    // A real click on the font button; notifications and unknown senders change nothing.
    Sent().clear();
    Click(m_font);
    ASSERT_EQ(1u, Sent().size());
    EXPECT_EQ(102, Sent()[0].id);
    Sent().clear();
    Notify(BarHwnd(), 14, 0);
    SendMessageW(BarHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_main.Window()));
    PumpMessages();
    EXPECT_TRUE(Sent().empty());
}
} // namespace
