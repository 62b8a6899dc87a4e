// The slider in real child windows of a hidden parent: values from presses, drags and
// releases as its parent receives them, thumb positions from its pictures on WIC bitmaps.

#include <controls/Slider.h>

#include "ControlTestSupport.h"

#include <commctrl.h>

#include <cmath>

using namespace ControlTest;

namespace
{
using SliderControl = Control<Slider, ISlider>;

// One command as the parent received it. The phase is 0 for a press, 2 for a move during a drag
// and 1 for the release that ends it.
struct Report
{
    WORD phase;
    int value;
};

class SliderTest : public testing::Test
{
protected:
    // A slider of width x 40 pixels with the range (and an icon of iconWidth x 14 when not 0).
    void MakeSlider(SliderControl& made, int width, int minimum, int maximum, UINT iconWidth = 0)
    {
        // The icon has to be on disk before the control is given its path. Calls share one file
        // name, so a later slider with an icon overwrites the picture of an earlier one.
        std::wstring icon;
        if (iconWidth) icon = SolidPng(L"slider-icon.png", iconWidth, 14, Rgb(0, 160, 0));
        MakeControl(made, m_parent.Window(), RECT{0, 0, width, 40}, [&](ISlider* s) {
            s->SetMinimum(minimum);
            s->SetMaximum(maximum);
            if (!icon.empty()) s->SetImageFile(icon);
        });
        // Drops whatever arrived while the slider was being made, so that the counts in the tests
        // begin with their own mouse messages.
        m_parent.ClearCommands();
    }

    std::vector<Report> Reports(const SliderControl& slider) const
    {
        // Decodes what the parent has recorded since the last clearing and leaves the record in
        // place, so it can be called repeatedly. The sender is checked too: the LPARAM must be the
        // IWindow pointer of this slider.
        std::vector<Report> reports;
        for (const auto& command : m_parent.Commands()) {
            EXPECT_EQ(reinterpret_cast<LPARAM>(slider.window.Get()), command.second);
            // The cast to short restores the sign that HIWORD loses: 0xFFFB becomes -5 and not
            // 65531.
            reports.push_back(Report{LOWORD(command.first), static_cast<short>(HIWORD(command.first))});
        }
        return reports;
    }

    // The centre of the white thumb on the row through it.
    static float ThumbCentre(const WicPixelTarget& picture, UINT row)
    {
        // Takes the first and last nearly white pixel of the row and the middle between their
        // outer edges. The + 1 counts the full width of the last pixel: 92 to 107 gives (92 + 107
        // + 1) / 2 = 100. Without a white pixel the result is -1, which no expected position comes
        // near.
        int first = -1;
        int last = -1;
        for (UINT x = 0; x < picture.Width(); ++x) {
            const UINT32 p = picture.Pixel(x, row);
            if (Channel(p, 16) >= 250 && Channel(p, 8) >= 250 && Channel(p, 0) >= 250) {
                if (first < 0) first = static_cast<int>(x);
                last = static_cast<int>(x);
            }
        }
        return first < 0 ? -1.0f : (static_cast<float>(first) + static_cast<float>(last) + 1.0f) / 2.0f;
    }

    // As a fixture member it outlives the sliders, which are locals of the test bodies, so their
    // windows are destroyed before their parent.
    TestParent m_parent;
};

TEST_F(SliderTest, ValuePlacesTheThumbAndAPressThereReportsTheValue)
{
    struct Case
    {
        int width;
        int minimum, maximum;
        UINT iconWidth; // L = icon width + t
        int value;
    };
    // Where a unit is narrower than a pixel, the value must fall on a whole pixel, or the press
    // could not report it back. With 0.168 pixels per unit, 500 lies exactly 84 pixels into the
    // span, while 501 would share that pixel and come back as 500.
    const Case cases[] = {
        {200, 0, 1000, 0, 500}, // t = 8: span 16..184, u = 0.168, thumb at 100
        {200, 0, 1000, 0, 0},   {200, 0, 1000, 0, 1000}, {140, -50, 50, 0, -20},
        {140, -50, 50, 13, 30}, {300, 1, 50, 0, 26},     {140, 0, 360, 12, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.minimum << ".." << c.maximum << ", icon "
                                        << c.iconWidth << ", value " << c.value);
        SliderControl slider;
        MakeSlider(slider, c.width, c.minimum, c.maximum, c.iconWidth);
        ASSERT_EQ(S_OK, slider.control->SetValue(c.value));
        // The same geometry computed independently of the control: 8 pixels beside the icon, then
        // 16 at each end of the span. For 140 wide, -50..50, icon 13 and value 30, left is 21, the
        // unit (140 - 21 - 32) / 100 = 0.87, and the thumb stands at floor(80 * 0.87 + 0.5) + 21 +
        // 16 = 107. A press there gives (107 - 37) / 0.87 = 80.5, which must come back as 80 - 50
        // = 30.
        const float left = c.iconWidth ? static_cast<float>(c.iconWidth) + 8.0f : 0.0f;
        const float unit = (static_cast<float>(c.width) - left - 32.0f) / static_cast<float>(c.maximum - c.minimum);
        const float expected = std::floor(static_cast<float>(c.value - c.minimum) * unit + 0.5f) + left + 16.0f;
        WicPixelTarget picture = Picture(slider.Object(), static_cast<UINT>(c.width), 40);
        EXPECT_NEAR(expected, ThumbCentre(picture, 20), 1.0f);
        if (c.iconWidth) {
            EXPECT_EQ(Hex(Rgb(0, 160, 0)), Hex(picture.Pixel(9, 9))) << "the icon at (t, t)";
        }

        // A press on the thumb's pixel reports the value back.
        SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, static_cast<int>(expected), 20);
        // SendMessageW returns after the slider has handled the message, so the reports can be
        // read without pumping messages.
        SendMouse(slider.Hwnd(), WM_LBUTTONUP, static_cast<int>(expected), 20);
        const std::vector<Report> reports = Reports(slider);
        ASSERT_EQ(2u, reports.size());
        EXPECT_EQ(0, reports[0].phase);
        EXPECT_EQ(c.value, reports[0].value);
        EXPECT_EQ(1, reports[1].phase);
        EXPECT_EQ(c.value, reports[1].value);
        int value = 0;
        slider.control->GetValue(&value);
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(nullptr, GetCapture());
    }
}

// Another window takes the mouse in the middle of a drag: the drag ends with a release of the
// value the thumb had, and neither hovering nor a later release reports anything more.
TEST_F(SliderTest, LosingTheMouseEndsTheDragWithARelease)
{
    SliderControl slider;
    MakeSlider(slider, 200, 0, 1000); // t = 8: span 16..184, u = 0.168
    SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 100, 20);
    SendMouse(slider.Hwnd(), WM_MOUSEMOVE, 142, 20);
    ASSERT_EQ(slider.Hwnd(), GetCapture());
    const HWND other = HwndOf(m_parent.Window());
    // Windows sends WM_CAPTURECHANGED to the window that loses the mouse before SetCapture
    // returns, so the slider learns of the loss here.
    SetCapture(other);
    // Sent straight to the slider, these messages reach it despite the lost capture, so it has to
    // ignore them by its own state.
    SendMouse(slider.Hwnd(), WM_MOUSEMOVE, 60, 20);
    SendMouse(slider.Hwnd(), WM_MOUSEMOVE, 170, 20);
    SendMouse(slider.Hwnd(), WM_LBUTTONUP, 170, 20);
    // ReleaseCapture frees the mouse whichever window of the thread holds it. A slider that called
    // it on this late release would take the mouse from the other window.
    EXPECT_EQ(other, GetCapture());
    ReleaseCapture();

    const std::vector<Report> reports = Reports(slider);
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ(0, reports[0].phase);
    EXPECT_EQ(500, reports[0].value); // (100 - 16) / 0.168
    EXPECT_EQ(2, reports[1].phase);
    EXPECT_EQ(750, reports[1].value); // (142 - 16) / 0.168
    EXPECT_EQ(1, reports[2].phase);
    EXPECT_EQ(750, reports[2].value);
    int value = 0;
    slider.control->GetValue(&value);
    EXPECT_EQ(750, value);
}

// A release that no accepted press began (the press was elsewhere) reports nothing and leaves
// the thumb where it was.
TEST_F(SliderTest, AReleaseWithoutAPressLeavesTheThumbAndReportsNothing)
{
    SliderControl slider;
    MakeSlider(slider, 200, 0, 1000);
    ASSERT_EQ(S_OK, slider.control->SetValue(500)); // thumb at 16 + 500 * 0.168 = 100
    const float before = ThumbCentre(Picture(slider.Object(), 200, 40), 20);
    EXPECT_NEAR(100.0f, before, 1.0f);
    // Places left and right of the thumb, so a release that moved it in either direction would
    // show.
    for (int x : {40, 142, 170}) SendMouse(slider.Hwnd(), WM_LBUTTONUP, x, 20);
    EXPECT_TRUE(Reports(slider).empty());
    // Exact equality is meant: an unchanged slider draws the same pixels again.
    EXPECT_EQ(before, ThumbCentre(Picture(slider.Object(), 200, 40), 20));
    int value = 0;
    slider.control->GetValue(&value);
    EXPECT_EQ(500, value);
    // The next press and release still take the new place.
    SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 142, 20);
    SendMouse(slider.Hwnd(), WM_LBUTTONUP, 142, 20);
    ASSERT_EQ(2u, Reports(slider).size());
    EXPECT_EQ(750, Reports(slider)[1].value);
}

TEST_F(SliderTest, BothEndsAreReportedWhateverTheWidthAndIcon)
{
    struct Case
    {
        int width;
        int minimum, maximum;
        UINT iconWidth;
    };
    // 0..1000 on 140 with an icon 12 to 14 wide: the right end computes above 1000 unrounded.
    const Case cases[] = {{140, 0, 1000, 12}, {140, 0, 1000, 13}, {140, 0, 1000, 14}, {140, 0, 1000, 0},
                          {200, 0, 1000, 0},  {137, -50, 50, 13}, {300, 1, 50, 24},   {143, 0, 360, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.minimum << ".." << c.maximum << ", icon "
                                        << c.iconWidth);
        SliderControl slider;
        MakeSlider(slider, c.width, c.minimum, c.maximum, c.iconWidth);
        const int left = c.iconWidth ? static_cast<int>(c.iconWidth) + 8 : 0;
        // Pressed just inside the press band at each end, dragged past the other end.
        SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, c.width - 9, 20);
        SendMouse(slider.Hwnd(), WM_MOUSEMOVE, left + 9, 20);
        // A place outside the window, as a captured mouse delivers it. Having been at the minimum
        // just before, the slider must compute the maximum anew.
        SendMouse(slider.Hwnd(), WM_MOUSEMOVE, c.width + 40, 20);
        SendMouse(slider.Hwnd(), WM_LBUTTONUP, c.width + 40, 20);
        const std::vector<Report> reports = Reports(slider);
        ASSERT_EQ(4u, reports.size());
        EXPECT_EQ(c.maximum, reports[0].value);
        EXPECT_EQ(c.minimum, reports[1].value);
        EXPECT_EQ(2, reports[1].phase);
        EXPECT_EQ(c.maximum, reports[2].value);
        EXPECT_EQ(1, reports[3].phase);
        EXPECT_EQ(c.maximum, reports[3].value);
    }
}

TEST_F(SliderTest, PressesOnTheBandEdgesAreIgnored)
{
    // 140 wide, no icon, t = 8: presses are taken strictly between 8 and 132.
    struct Case
    {
        int x;
        bool taken;
    };
    // Both limits are exclusive, so each is tested with its neighbour: 8 and 132 are refused, 9
    // and 131 taken.
    for (const Case c : {Case{8, false}, Case{9, true}, Case{131, true}, Case{132, false}, Case{0, false}}) {
        SCOPED_TRACE(c.x);
        SliderControl slider;
        MakeSlider(slider, 140, -50, 50);
        SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, c.x, 20);
        SendMouse(slider.Hwnd(), WM_LBUTTONUP, c.x, 20);
        // A refused press leaves no report for its release either, hence 0 and not 1.
        EXPECT_EQ(c.taken ? 2u : 0u, Reports(slider).size());
        EXPECT_EQ(nullptr, GetCapture());
    }
}

TEST_F(SliderTest, NegativeValuesArriveAsSigned16BitNumbers)
{
    SliderControl slider;
    MakeSlider(slider, 140, -50, 50);
    // u = 108 / 100: pixel 65 is 45.4 units from the left end, the value -5 rounded.
    SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 65, 20);
    ASSERT_EQ(1u, m_parent.Commands().size());
    // Pixel 65 gives (65 - 16) / 1.08 - 50 = -4.6, rounded to -5, which is 0xFFFB in the high word
    // above phase 0. The whole WPARAM is compared, so a sign carried into the upper half of a
    // 64-bit value would fail.
    EXPECT_EQ(static_cast<WPARAM>(0xFFFB0000), m_parent.Commands()[0].first);
    SendMouse(slider.Hwnd(), WM_LBUTTONUP, 65, 20);
}

TEST_F(SliderTest, StepModeSnapsNearStepsAndRunsFreelyBetween)
{
    // 0..360 in 5 steps (every 90) on 392 pixels: one unit per pixel from x = 16.
    struct Move
    {
        int x;
        int value;
    };
    SliderControl slider;
    MakeSlider(slider, 392, 0, 360);
    // Five steps include both ends, so there are four distances: 360 / 4 = 90.
    slider.control->SetSteps(1, 5);
    SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 16, 30);
    // The order matters, because the result depends on where the drag was before. Here k is (x -
    // 16) / 90: pixel 173 gives 157 / 90 = 1.74 both times, but reports 157 when reached from free
    // running and 180 when reached from a snapped step. Pixel 388 lies past the end at 376 and is
    // limited to 360.
    const Move moves[] = {
        {96, 90},   // k = 0.89: snaps to the next step
        {151, 135}, // k = 1.5: runs freely
        {173, 157}, // k = 1.74, coming from the middle: still free
        {181, 180}, // k = 1.83: snaps
        {173, 180}, // k = 1.74 again, not between steps now: snaps up
        {388, 360},
    };
    for (const Move& m : moves) SendMouse(slider.Hwnd(), WM_MOUSEMOVE, m.x, 30);
    SendMouse(slider.Hwnd(), WM_LBUTTONUP, 388, 30);
    const std::vector<Report> reports = Reports(slider);
    // The press, six moves and the release, so move i is found at index i + 1.
    ASSERT_EQ(8u, reports.size());
    EXPECT_EQ(0, reports[0].value);
    for (size_t i = 0; i < std::size(moves); ++i) {
        EXPECT_EQ(2, reports[i + 1].phase);
        EXPECT_EQ(moves[i].value, reports[i + 1].value) << "move to " << moves[i].x;
    }
    EXPECT_EQ(360, reports[7].value);
}

TEST_F(SliderTest, StepDistanceIsFractionalSoTheLastStepIsTheMaximum)
{
    // 0..1000 in 7 steps: a step every 166.67, not 166.
    SliderControl slider;
    MakeSlider(slider, 200, 0, 1000);
    // Seven steps leave six distances of 1000 / 6. The press at 100 computes to 500, exactly the
    // third step, and the last step is 1000; with a distance cut to 166 they would be 498 and 996.
    slider.control->SetSteps(1, 7);
    SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 100, 30);
    SendMouse(slider.Hwnd(), WM_MOUSEMOVE, 190, 30);
    SendMouse(slider.Hwnd(), WM_LBUTTONUP, 190, 30);
    const std::vector<Report> reports = Reports(slider);
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ(500, reports[0].value);
    EXPECT_EQ(1000, reports[1].value);
    EXPECT_EQ(1000, reports[2].value);
}

TEST_F(SliderTest, RangesWithoutAUnitReportNothing)
{
    struct Case
    {
        const char* name;
        int minimum, maximum;
        BYTE snap;
        int steps;
    };
    // In these cases a divisor is zero or negative: the range is 5 - 5 = 0 or 0 - 10 = -10, or the
    // number of step distances is 1 - 1 = 0 or 0 - 1 = -1. The slider must still accept the value
    // and draw its thumb.
    const Case cases[] = {{"empty range", 5, 5, 0, 2},
                          {"reversed range", 10, 0, 0, 2},
                          {"one step", 0, 100, 1, 1},
                          {"no steps", 0, 100, 1, 0},
                          {"empty range in steps", 7, 7, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderControl slider;
        MakeSlider(slider, 200, c.minimum, c.maximum);
        slider.control->SetSteps(c.snap, c.steps);
        EXPECT_EQ(S_OK, slider.control->SetValue(c.minimum));
        // Step mode draws the track at three quarters of the height, so the thumb is looked for on
        // row 30 instead of row 20.
        EXPECT_NEAR(16.0f, ThumbCentre(Picture(slider.Object(), 200, 40), c.snap ? 30 : 20), 1.0f)
            << "the thumb at the left end";
        // Pixel 100 is well inside the press band, so the silence comes from the range and not
        // from the place.
        SendMouse(slider.Hwnd(), WM_LBUTTONDOWN, 100, 20);
        SendMouse(slider.Hwnd(), WM_MOUSEMOVE, 150, 20);
        SendMouse(slider.Hwnd(), WM_LBUTTONUP, 150, 20);
        EXPECT_TRUE(m_parent.Commands().empty());
    }
}

TEST_F(SliderTest, WithoutWindowOrTargetNothingIsTouched)
{
    // Made without the Control helper, which would give it a window. The handler is called
    // directly, as no window exists to deliver messages.
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, Slider::Create(handler.Out()));
    ComPtr<ISlider> slider;
    ASSERT_EQ(S_OK, handler.As(slider));
    EXPECT_EQ(S_OK, slider->SetValue(7));
    EXPECT_EQ(S_OK, slider->SetText(L"Brightness"));
    EXPECT_EQ(S_OK, handler->OnLeftMouseButtonDown(D2D1::Point2F(50, 20)));
    EXPECT_EQ(S_OK, handler->OnMouseMove(D2D1::Point2F(60, 20)));
    EXPECT_EQ(S_OK, handler->OnLeftMouseButtonUp(D2D1::Point2F(60, 20)));
    EXPECT_EQ(S_OK, handler->OnRender());
    int value = 0;
    slider->GetValue(&value);
    // The press and the move have left the value that was set before them.
    EXPECT_EQ(7, value);
}

TEST_F(SliderTest, ValueAndCaptionGivenBeforeTheWindowShowOnceReady)
{
    SliderControl slider;
    // MakeSlider sets no value, so the control is made directly here. The lambda runs before the
    // window exists, and the slider has to keep the value until it can place the thumb.
    MakeControl(slider, m_parent.Window(), RECT{0, 0, 200, 40}, [](ISlider* s) {
        s->SetMinimum(0);
        s->SetMaximum(1000);
        s->SetValue(500);
    });
    WicPixelTarget picture = Picture(slider.Object(), 200, 40);
    EXPECT_NEAR(100.0f, ThumbCentre(picture, 20), 1.0f);
    EXPECT_EQ(Hex(Rgb(30, 144, 255)), Hex(picture.Pixel(40, 20))) << "blue left of the thumb";
    EXPECT_TRUE(Near(picture.Pixel(150, 20), Rgb(178, 178, 178), 1))
        << "grey right of it " << Hex(picture.Pixel(150, 20));

    // A caption moves the track and the thumb down to 3H / 4 and is centred at the top.
    ASSERT_EQ(S_OK, slider.control->SetText(L"Brightness"));
    picture = Picture(slider.Object(), 200, 40);
    EXPECT_NEAR(100.0f, ThumbCentre(picture, 30), 1.0f);
    int first = -1;
    int last = -1;
    // Looks for the caption by its dark pixels, those with green below 100, and keeps the
    // outermost columns. Rows 3 to 19 lie above the track, which is now on row 30.
    for (UINT y = 3; y < 20; ++y) {
        for (UINT x = 0; x < 200; ++x) {
            if (Channel(picture.Pixel(x, y), 8) < 100) {
                if (first < 0 || static_cast<int>(x) < first) first = static_cast<int>(x);
                if (static_cast<int>(x) > last) last = static_cast<int>(x);
            }
        }
    }
    ASSERT_GE(first, 0) << "the caption is drawn";
    // The tolerance is wider than for the thumb because the ink of the first and last letters does
    // not fill their advance widths evenly.
    EXPECT_NEAR(100.0f, (first + last + 1) / 2.0f, 3.0f) << "centred";
}

TEST_F(SliderTest, ToolTipShowIsAnsweredWithItsPlacement)
{
    SliderControl slider;
    MakeSlider(slider, 140, -50, 50);
    ASSERT_EQ(S_OK, slider.window->CreateToolTip(L"Brightness"));
    const HWND tip = slider.window->GetToolTipHwnd();
    // Gives the tip a known size without moving or activating it, so that the position read below
    // is the slider's doing.
    SetWindowPos(tip, nullptr, 0, 0, 100, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The placement follows the real mouse pointer, so the test cannot go on when the pointer
    // cannot be moved.
    ASSERT_TRUE(SetCursorPos(400, 300));
    NMHDR header{tip, 0, TTN_SHOW};
    // For TTN_SHOW a nonzero answer tells the tooltip that its owner has placed it; with 0 it
    // would go to its default place. The tip is expected at the pointer's x and 20 pixels below
    // it: 300 + 20 = 320.
    EXPECT_EQ(1, SendMessageW(slider.Hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)));
    RECT placed{};
    GetWindowRect(tip, &placed);
    EXPECT_EQ(400, placed.left);
    EXPECT_EQ(320, placed.top);
}
} // namespace
