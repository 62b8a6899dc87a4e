// The text label in real child windows of a hidden parent: its pictures on WIC bitmaps and
// its transient texts timed by real thread timers in this thread's message loop.

#include <controls/Text.h>

#include "ControlTestSupport.h"

#include <algorithm>
#include <climits>

using namespace ControlTest;

namespace
{
using TextControl = Control<Text, IText>;

// The box around the pixels darker than the background (the text), empty when none.
RECT DarkBox(const WicPixelTarget& picture, UINT fromX = 0)
{
    RECT box{LONG_MAX, LONG_MAX, -1, -1};
    for (UINT y = 0; y < picture.Height(); ++y) {
        for (UINT x = fromX; x < picture.Width(); ++x) {
            if (Channel(picture.Pixel(x, y), 8) < 120) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
        }
    }
    return box;
}
bool IsEmpty(const RECT& box)
{
    return box.right < 0;
}

// Handles this thread's messages until `count` ticks of thread timers have been handled;
// the id of the last one goes to *timerId. False when they do not come within 10 s.
bool PumpTicks(int count, UINT_PTR* timerId = nullptr)
{
    const DWORD start = GetTickCount();
    int seen = 0;
    while (seen < count) {
        if (GetTickCount() - start > 10000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message{};
        while (seen < count && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const bool tick = message.message == WM_TIMER && !message.hwnd;
            DispatchMessageW(&message);
            if (tick) {
                ++seen;
                if (timerId) *timerId = message.wParam;
            }
        }
    }
    return true;
}

class TextTest : public testing::Test
{
protected:
    void MakeText(TextControl& made) { MakeControl(made, m_parent.Window(), RECT{0, 0, 180, 40}); }

    TestParent m_parent;
    const std::wstring m_icon = SolidPng(L"text-icon.png", 20, 20, Rgb(255, 0, 0));
};

TEST_F(TextTest, TransientTextStandsRightOfTheIconSquareAndPlainTextAtTheLeft)
{
    TextControl text;
    MakeText(text);
    // 180 x 40 at scale 1: inset 10, icon square (10, 10, 30, 30).
    ASSERT_EQ(S_OK, text.control->SetImageFile(m_icon));
    // The icon loads on a thread of its own.
    ASSERT_TRUE(text.Object()->WaitForResources(5000));
    ASSERT_EQ(S_OK, text.control->ShowTransientText(L"Saved\nC:\\Pictures", 2));
    WicPixelTarget picture = Picture(text.Object(), 180, 40);
    EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(9, 20)));
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(10, 10)));
    EXPECT_EQ(Hex(Rgb(255, 0, 0)), Hex(picture.Pixel(29, 29)));
    EXPECT_EQ(Hex(kNormalGrey), Hex(picture.Pixel(30, 20)));
    RECT box = DarkBox(picture, 31);
    ASSERT_FALSE(IsEmpty(box));
    // The layout starts at (40, 5); the glyphs a little inside it.
    EXPECT_GE(box.left, 40);
    EXPECT_LE(box.left, 43);
    EXPECT_GE(box.top, 5);
    EXPECT_LE(box.top, 9);
    EXPECT_GT(box.bottom - box.top, 18) << "two lines";

    ASSERT_EQ(S_OK, text.control->SetText(L"00:00:00"));
    picture = Picture(text.Object(), 180, 40);
    const std::vector<UINT32> pixels = picture.Pixels();
    EXPECT_EQ(0, std::count(pixels.begin(), pixels.end(), Rgb(255, 0, 0))) << "a plain text hides the icon";
    box = DarkBox(picture);
    ASSERT_FALSE(IsEmpty(box));
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.left, 8);
    EXPECT_NEAR(20.0, (box.top + box.bottom) / 2.0, 3.0) << "centred vertically";

    ASSERT_EQ(S_OK, text.control->SetText(L""));
    EXPECT_TRUE(IsEmpty(DarkBox(Picture(text.Object(), 180, 40))));
}

TEST_F(TextTest, TransientTextGoesAtTheThirdTickAndASecondOneCountsAgain)
{
    TextControl text;
    MakeText(text);
    auto shown = [&] {
        WicPixelTarget picture = Picture(text.Object(), 180, 40);
        const bool icon = picture.Pixel(20, 20) == Rgb(255, 0, 0);
        const bool words = !IsEmpty(DarkBox(picture, 31));
        EXPECT_EQ(icon, words) << "icon and text go together";
        return icon && words;
    };
    ASSERT_EQ(S_OK, text.control->SetImageFile(m_icon));
    // The icon loads on a thread of its own.
    ASSERT_TRUE(text.Object()->WaitForResources(5000));
    ASSERT_EQ(S_OK, text.control->ShowTransientText(L"Snapshot\nsaved", 2));
    EXPECT_TRUE(shown());
    UINT_PTR firstTimer = 0;
    ASSERT_TRUE(PumpTicks(2, &firstTimer));
    EXPECT_TRUE(shown()) << "after two ticks";

    // Again before the third tick: three more ticks from now.
    ASSERT_EQ(S_OK, text.control->SetImageFile(m_icon));
    // The icon loads on a thread of its own.
    ASSERT_TRUE(text.Object()->WaitForResources(5000));
    ASSERT_EQ(S_OK, text.control->ShowTransientText(L"Snapshot\nsaved", 2));
    EXPECT_FALSE(KillTimer(nullptr, firstTimer)) << "the first timer was stopped";
    UINT_PTR secondTimer = 0;
    ASSERT_TRUE(PumpTicks(2, &secondTimer));
    EXPECT_TRUE(shown()) << "two ticks after the second text";
    ASSERT_TRUE(PumpTicks(1));
    EXPECT_FALSE(shown()) << "gone at the third tick";
    EXPECT_FALSE(KillTimer(nullptr, secondTimer)) << "the timer ends with the text";
}

TEST_F(TextTest, DestroyingTheLabelStopsItsTimer)
{
    UINT_PTR timer = 0;
    {
        TextControl text;
        MakeText(text);
        ASSERT_EQ(S_OK, text.control->ShowTransientText(L"Tip", 1));
        ASSERT_TRUE(PumpTicks(1, &timer));
    }
    PumpMessages();
    EXPECT_FALSE(KillTimer(nullptr, timer)) << "no timer is left for a label that is gone";
}

TEST_F(TextTest, ColorChangesNothingAndTheFontWaitsForTheNextText)
{
    TextControl text;
    MakeText(text);
    ASSERT_EQ(S_OK, text.control->SetText(L"00:12:34"));
    const std::vector<UINT32> before = Picture(text.Object(), 180, 40).Pixels();
    EXPECT_EQ(S_OK, text.control->SetColor(D2D1::ColorF(1.0f, 0.0f, 0.0f)));
    WicPixelTarget after = Picture(text.Object(), 180, 40);
    EXPECT_TRUE(before == after.Pixels()) << "SetColor changed the picture";
    EXPECT_EQ(Hex(kNormalGrey), Hex(after.Pixel(170, 2)));

    const RECT small = DarkBox(after);
    ASSERT_EQ(S_OK, text.control->SetFont(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STRETCH_NORMAL, 22.0f, L"en-us"));
    EXPECT_TRUE(before == Picture(text.Object(), 180, 40).Pixels()) << "the font shows only with the next text";
    ASSERT_EQ(S_OK, text.control->SetText(L"00:12:34"));
    const RECT large = DarkBox(Picture(text.Object(), 180, 40));
    EXPECT_GT(large.bottom - large.top, small.bottom - small.top + 4);

    // The text colour applies from the next draw.
    ASSERT_EQ(S_OK, text.control->SetTextColor(D2D1::ColorF(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(IsEmpty(DarkBox(Picture(text.Object(), 180, 40))));
}

TEST_F(TextTest, TextGivenBeforeTheWindowShowsOnceReady)
{
    TextControl text;
    MakeControl(text, m_parent.Window(), RECT{0, 0, 180, 40}, [](IText* t) {
        EXPECT_EQ(E_FAIL, t->SetText(L"00:00:00")) << "no render target yet";
        EXPECT_EQ(E_FAIL, t->ShowTransientText(L"Tip", 1));
    });
    const RECT box = DarkBox(Picture(text.Object(), 180, 40));
    ASSERT_FALSE(IsEmpty(box));
    EXPECT_LE(box.left, 8);
}
} // namespace
