// The text editor against real DirectWrite layouts, the real clipboard and input method.

#include "TestHandles.h"
#include "TextTestSupport.h"

#include <imm.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace TextTests;

namespace
{
constexpr UINT32 kBlack = 0xFF000000;

// Gives each test a fresh editor on a window shared by the suite. The edited text is shared by the
// whole process and survives the editor, so tests type their own text first instead of relying on
// what SetUp passes to Create.
class TextEditorTest : public testing::Test
{
protected:
    // Runs once per suite. The drawing fixture further down inherits it, so that suite deletes and
    // makes the static window anew.
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        s_window = new TestWindow;
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        s_window = nullptr;
    }

    void SetUp() override
    {
        m_format = MakeFormat(20.0f);
        ASSERT_EQ(S_OK, TextEditor::Create(Window(), L"Text", m_format.Get(), DWrite().Get(), m_editor.Out()));
        // As the surface does: the whole text black.
        ComPtr<DrawingEffect> black;
        ASSERT_EQ(S_OK, DrawingEffect::Create(kBlack, black.Out()));
        ASSERT_EQ(S_OK, m_editor->SetTextDrawingEffect(black.Get()));
        // The corner at 10, 20 is used again by the mouse and caret tests, which add it to layout
        // coordinates. The box is wide enough to keep their short lines from wrapping.
        ASSERT_EQ(S_OK, m_editor->SetPosition(10.0f, 20.0f, 400.0f, 200.0f, true));
    }

    static HWND Window() { return s_window->Handle(); }
    TextEditor* Editor() const { return m_editor.Get(); }

    // Passing false drops any selection, so the caret and the anchor both end at the position.
    void Caret(UINT32 at) { m_editor->SetSelection(SelectionMode::AbsoluteLeading, at, false); }
    // The first call sets the anchor and the second extends from it, leaving the caret at `to`.
    // The ends may be given backwards: Select(4, 1) covers positions 1 to 3 with the caret at 1.
    void Select(UINT32 from, UINT32 to)
    {
        m_editor->SetSelection(SelectionMode::AbsoluteLeading, from, false);
        m_editor->SetSelection(SelectionMode::AbsoluteLeading, to, true);
    }
    std::wstring Text() const { return TextOf(m_editor.Get()); }
    UINT32 CaretAt() const { return m_editor->GetCaretTextPosition(); }
    UINT32 LineCount() const
    {
        DWRITE_TEXT_METRICS metrics = {};
        EXPECT_EQ(S_OK, m_editor->GetLayout()->GetMetrics(&metrics));
        return metrics.lineCount;
    }

    // The colour stays 0 here, yet text given this format is expected to stay black, because the
    // colour comes from the drawing effect and not from the format.
    TextFormatInfo ArialBold30() const
    {
        TextFormatInfo format = {};
        wcscpy(format.familyName, L"Arial");
        wcscpy(format.localeName, L"en-us");
        format.fontSize = 30.0f;
        format.fontWeight = DWRITE_FONT_WEIGHT_BOLD;
        format.fontStretch = DWRITE_FONT_STRETCH_NORMAL;
        format.fontStyle = DWRITE_FONT_STYLE_NORMAL;
        format.hasUnderline = TRUE;
        return format;
    }

    // Kept after SetUp because some tests make a second editor with the same format.
    ComPtr<IDWriteTextFormat> m_format;
    ComPtr<TextEditor> m_editor;
    static TestWindow* s_window;
};
TestWindow* TextEditorTest::s_window = nullptr;

// The drawing effect colour of a layout at a position, 0 without one.
UINT32 EffectColorAt(IDWriteTextLayout* layout, UINT32 position)
{
    ComPtr<IUnknown> effect;
    layout->GetDrawingEffect(position, effect.Out(), nullptr);
    const DrawingEffect* drawingEffect = DrawingEffect::FromUnknown(effect.Get());
    return drawingEffect ? drawingEffect->GetColor() : 0;
}

// Counts dark opaque pixels (text drawn in black) inside a rectangle.
int DarkPixels(const BitmapTarget& bitmap, UINT left, UINT top, UINT right, UINT bottom)
{
    int count = 0;
    for (UINT y = top; y < bottom; ++y)
        for (UINT x = left; x < right; ++x) {
            const UINT32 p = bitmap.Pixel(x, y);
            if (Alpha(p) > 0xC0 && Red(p) < 0x40 && Green(p) < 0x40 && Blue(p) < 0x40) ++count;
        }
    return count;
}
} // namespace

// --- Typing and keys ---------------------------------------------------------------------

TEST_F(TextEditorTest, TypingAfterResetAndANewBoxReplacesTheWholeText)
{
    TypeText(Editor(), L"Previous words");
    ASSERT_EQ(L"Previous words", Text());
    Editor()->Reset();
    DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(0u, selection.startPosition);
    // "Previous words" has 14 characters, and Reset selects them all at once, before a new box is
    // placed.
    EXPECT_EQ(14u, selection.length);
    // The user draws the next text box: the whole text stays selected, so typing replaces it.
    ASSERT_EQ(S_OK, Editor()->SetPosition(40.0f, 50.0f, 300.0f, 80.0f, false));
    selection = Editor()->GetSelectionRange();
    EXPECT_EQ(14u, selection.length);
    ASSERT_EQ(S_OK, Editor()->OnChar(L'N'));
    ASSERT_EQ(S_OK, Editor()->OnChar(L'o'));
    EXPECT_EQ(L"No", Text());
    EXPECT_EQ(2u, CaretAt());
}

TEST_F(TextEditorTest, CharacterOutsideTheBasicPlaneIsAPairAndOneBackspaceRemovesBoth)
{
    TypeText(Editor(), L"ab");
    // 0x1F600 lies 0xF600 above 0x10000. Its upper ten bits give 0xD83D and its lower ten 0xDE00,
    // so the text grows by two units and the caret goes from 2 to 4.
    ASSERT_EQ(S_OK, Editor()->OnChar(0x1F600));
    EXPECT_EQ(std::wstring(L"ab\xD83D\xDE00"), Text());
    EXPECT_EQ(4u, CaretAt());
    // This one is 0x400 above 0x10000, which splits into 1 and 0, giving 0xD801 and 0xDC00.
    ASSERT_EQ(S_OK, Editor()->OnChar(0x10400)); // the lowest of the supplementary plane's high surrogates
    EXPECT_EQ(std::wstring(L"ab\xD83D\xDE00\xD801\xDC00"), Text());

    // Two presses take away four units, one pair each; half a pair left behind would make the
    // comparison below fail.
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK));
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK));
    EXPECT_EQ(L"ab", Text());
    EXPECT_EQ(2u, CaretAt());
    // One past 0x10FFFF, the last code point, so it is refused and the text is left alone.
    EXPECT_EQ(E_INVALIDARG, Editor()->OnChar(0x110000));
    EXPECT_EQ(L"ab", Text());
}

TEST_F(TextEditorTest, EnterMakesALineBreakThatOneBackspaceRemoves)
{
    TypeText(Editor(), L"ab");
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_RETURN));
    // Enter stores two units, so the caret moves from 2 to 4 although the user pressed one key.
    EXPECT_EQ(L"ab\r\n", Text());
    EXPECT_EQ(4u, CaretAt());
    ASSERT_EQ(S_OK, Editor()->OnChar(L'c'));
    EXPECT_EQ(2u, LineCount());
    // Position 4 is between the break and 'c'. Backspace there must take both units of the break,
    // which joins the lines and puts the caret at 2.
    Caret(4);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK));
    EXPECT_EQ(L"abc", Text());
    EXPECT_EQ(2u, CaretAt());
    EXPECT_EQ(1u, LineCount());
}

TEST_F(TextEditorTest, ControlCharactersOtherThanTabAreIgnored)
{
    TypeText(Editor(), L"x");
    // Windows also sends backspace and Enter as characters, while the editor acts on them as keys.
    // Ignoring them here, with success and not an error, keeps one key press from being handled
    // twice. The list ends at 31 because 32, the space, is the first character that is typed.
    for (UINT32 c : {0u, 8u, 10u, 13u, 27u, 31u}) {
        EXPECT_EQ(S_OK, Editor()->OnChar(c)) << c;
        EXPECT_EQ(L"x", Text()) << c;
    }
    ASSERT_EQ(S_OK, Editor()->OnChar(9));
    ASSERT_EQ(S_OK, Editor()->OnChar(32));
    EXPECT_EQ(L"x\t ", Text());
}

TEST_F(TextEditorTest, TypingReplacesTheSelection)
{
    TypeText(Editor(), L"abcdef");
    // Selected backwards on purpose: "bcd" goes whichever end the caret is at, and the caret lands
    // after the new 'X', at 2.
    Select(4, 1);
    ASSERT_EQ(S_OK, Editor()->OnChar(L'X'));
    EXPECT_EQ(L"aXef", Text());
    EXPECT_EQ(2u, CaretAt());
}

TEST_F(TextEditorTest, LeftAndRightStepOverALineBreakInOneStep)
{
    // The newline becomes a two-unit break, so the positions are a 0, b 1, break 2 and 3, c 4, d
    // 5, and the end is 6.
    TypeText(Editor(), L"ab\ncd");
    Caret(4);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_LEFT));
    EXPECT_EQ(2u, CaretAt());
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_RIGHT));
    EXPECT_EQ(4u, CaretAt());
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_RIGHT));
    EXPECT_EQ(5u, CaretAt());
    {
        // The inner block limits how long Shift counts as held. Two steps left go from 5 to 4 and
        // then over the break to 2, while the anchor stays at 5, so the selection is 2 to 5.
        HeldKeys shift({VK_SHIFT});
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_LEFT));
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_LEFT));
    }
    const DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(2u, selection.startPosition);
    EXPECT_EQ(3u, selection.length);
    // At the ends nothing moves.
    Caret(0);
    // The return value tells whether anything moved, so a step beyond either end gives false.
    EXPECT_FALSE(Editor()->SetSelection(SelectionMode::Left, 1, false));
    Caret(6);
    EXPECT_FALSE(Editor()->SetSelection(SelectionMode::Right, 1, false));
}

TEST_F(TextEditorTest, DeleteRemovesTheClusterAtTheCaretAndTheCaretStays)
{
    TypeText(Editor(), L"ab\ncd");
    // The caret stays at 1 through both presses: the first takes 'b', and the second finds the
    // break in its place and takes both units.
    Caret(1);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DELETE));
    EXPECT_EQ(L"a\r\ncd", Text());
    EXPECT_EQ(1u, CaretAt());
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DELETE)); // the whole line break
    EXPECT_EQ(L"acd", Text());
    EXPECT_EQ(1u, CaretAt());
    Caret(3);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DELETE)); // at the end: nothing
    EXPECT_EQ(L"acd", Text());
    // With a selection, Delete removes just that, "ac", and not also the character after it.
    Select(0, 2);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DELETE));
    EXPECT_EQ(L"d", Text());
    EXPECT_EQ(0u, CaretAt());
}

TEST_F(TextEditorTest, HomeEndAndTheirControlForms)
{
    // The break occupies positions 3 and 4, so the second line starts at 5 and the text ends at 8.
    TypeText(Editor(), L"abc\ndef");
    struct Case
    {
        UINT32 from;
        UINT key;
        bool control;
        UINT32 expected;
    };
    // End on the first line stops at 3, before the break and not after it, since 5 would already
    // be on the next line. With Ctrl the keys go to the ends of the whole text, 0 and 8.
    const Case cases[] = {
        {6, VK_HOME, false, 5}, {6, VK_END, false, 8}, {1, VK_END, false, 3},
        {1, VK_HOME, false, 0}, {6, VK_HOME, true, 0}, {1, VK_END, true, 8},
    };
    for (const Case& c : cases) {
        Caret(c.from);
        if (c.control) {
            HeldKeys control({VK_CONTROL});
            ASSERT_EQ(S_OK, Editor()->OnKeyDown(c.key));
        } else {
            ASSERT_EQ(S_OK, Editor()->OnKeyDown(c.key));
        }
        EXPECT_EQ(c.expected, CaretAt()) << "from " << c.from << " key " << c.key << " control " << c.control;
    }
    Caret(1);
    {
        HeldKeys shift({VK_SHIFT});
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_END));
    }
    // Shift+End from 1 reaches 3, so "bc" is selected and the line break is left out.
    const DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(1u, selection.startPosition);
    EXPECT_EQ(2u, selection.length);
}

TEST_F(TextEditorTest, UpAndDownKeepTheColumn)
{
    TypeText(Editor(), L"abcd\nabcd");
    // The second line starts at 6, so column 2 is position 2 above and position 8 below.
    Caret(2);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DOWN));
    EXPECT_EQ(8u, CaretAt());
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_UP));
    EXPECT_EQ(2u, CaretAt());
    EXPECT_FALSE(Editor()->SetSelection(SelectionMode::Up, 1, false));
    Caret(9);
    EXPECT_FALSE(Editor()->SetSelection(SelectionMode::Down, 1, false));
    {
        HeldKeys shift({VK_SHIFT});
        // From 9, which is column 3, up leads to 3. The anchor stays at 9, giving a selection of
        // six units that includes the break.
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_UP));
    }
    const DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(3u, selection.startPosition);
    EXPECT_EQ(6u, selection.length);
}

TEST_F(TextEditorTest, ControlLeftAndRightMoveByWords)
{
    TypeText(Editor(), L"one two three");
    Caret(0);
    HeldKeys control({VK_CONTROL});
    // The words start at 0, 4 and 8 and the text ends at 13. The repeated last value shows that a
    // further press at the end does nothing.
    const UINT32 forward[] = {4, 8, 13, 13};
    for (UINT32 expected : forward) {
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_RIGHT));
        EXPECT_EQ(expected, CaretAt());
    }
    const UINT32 backward[] = {8, 4, 0, 0};
    for (UINT32 expected : backward) {
        ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_LEFT));
        EXPECT_EQ(expected, CaretAt());
    }
    // From inside "two" the caret goes to the start of that same word, not to the word before it.
    Caret(6);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_LEFT));
    EXPECT_EQ(4u, CaretAt());
}

TEST_F(TextEditorTest, ControlASelectsEverything)
{
    TypeText(Editor(), L"select me");
    Caret(3);
    {
        HeldKeys control({VK_CONTROL});
        ASSERT_EQ(S_OK, Editor()->OnKeyDown('A'));
    }
    const DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(0u, selection.startPosition);
    EXPECT_EQ(9u, selection.length);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown('A')); // without Ctrl: no key of the editor
    EXPECT_EQ(L"select me", Text());
}

// --- The layout builder ------------------------------------------------------------------

TEST_F(TextEditorTest, EveryEditKeepsTheWholeTextFormatAndTheDrawingEffect)
{
    // The format is set before the typing, so the typed characters can only have it if each edit
    // carries it over to the layout it produces.
    ASSERT_EQ(S_OK, Editor()->SetTextFormat(ArialBold30()));
    TypeText(Editor(), L"abc"); // inserts
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_RETURN));
    ASSERT_EQ(S_OK, Editor()->OnChar(L'd'));
    Caret(1);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_DELETE)); // a removal
    ASSERT_EQ(L"ac\r\nd", Text());

    IDWriteTextLayout* layout = Editor()->GetLayout();
    // All five units are checked, the two of the line break included, because a range that ends
    // too early would show up there or on the last character.
    for (UINT32 p = 0; p < 5; ++p) {
        wchar_t family[64] = {};
        FLOAT size = 0;
        DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
        BOOL underline = FALSE;
        ASSERT_EQ(S_OK, layout->GetFontFamilyName(p, family, 64, nullptr));
        ASSERT_EQ(S_OK, layout->GetFontSize(p, &size, nullptr));
        ASSERT_EQ(S_OK, layout->GetFontWeight(p, &weight, nullptr));
        ASSERT_EQ(S_OK, layout->GetUnderline(p, &underline, nullptr));
        EXPECT_STREQ(L"Arial", family) << p;
        EXPECT_FLOAT_EQ(30.0f, size) << p;
        EXPECT_EQ(DWRITE_FONT_WEIGHT_BOLD, weight) << p;
        EXPECT_TRUE(underline) << p;
        EXPECT_EQ(kBlack, EffectColorAt(layout, p)) << p;
    }
    // The caret format is read before the caret and carries the effect's colour.
    Caret(2);
    const TextFormatInfo& caret = Editor()->GetCaretFormat();
    EXPECT_STREQ(L"Arial", caret.familyName);
    EXPECT_FLOAT_EQ(30.0f, caret.fontSize);
    EXPECT_EQ(kBlack, caret.color);
}

TEST_F(TextEditorTest, EmptiedTextKeepsItsEffectForTheNextTyping)
{
    TypeText(Editor(), L"abc");
    // With no characters left there is no range to take the effect from, so the editor has to
    // remember it for the 'z' typed next.
    Select(0, 3);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK));
    ASSERT_EQ(L"", Text());
    ASSERT_EQ(S_OK, Editor()->OnChar(L'z'));
    EXPECT_EQ(kBlack, EffectColorAt(Editor()->GetLayout(), 0));
}

TEST_F(TextEditorTest, RemovalKeepsRangedPropertiesMovedPastTheRemovedPart)
{
    TypeText(Editor(), L"abcdef");
    // The properties are set on the layout itself, past the editor, so the next edit has to read
    // them back from there to keep them.
    ASSERT_EQ(S_OK, Editor()->GetLayout()->SetFontStyle(DWRITE_FONT_STYLE_ITALIC, DWRITE_TEXT_RANGE{4, 2}));
    ASSERT_EQ(S_OK, Editor()->GetLayout()->SetFontSize(12.0f, DWRITE_TEXT_RANGE{0, 1}));
    Caret(2);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK)); // removes 'b'
    ASSERT_EQ(L"acdef", Text());
    IDWriteTextLayout* layout = Editor()->GetLayout();
    // Italic covered 'e' and 'f' at 4 and 5. With 'b' gone they are at 3 and 4, and the range must
    // move along with them.
    const DWRITE_FONT_STYLE expected[] = {DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STYLE_ITALIC, DWRITE_FONT_STYLE_ITALIC};
    for (UINT32 p = 0; p < 5; ++p) {
        DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
        ASSERT_EQ(S_OK, layout->GetFontStyle(p, &style, nullptr));
        EXPECT_EQ(expected[p], style) << p;
        EXPECT_EQ(kBlack, EffectColorAt(layout, p)) << p;
        FLOAT size = 0;
        ASSERT_EQ(S_OK, layout->GetFontSize(p, &size, nullptr));
        EXPECT_FLOAT_EQ(p == 0 ? 12.0f : 20.0f, size) << p;
    }
}

TEST_F(TextEditorTest, CaretFormatIsReadAtTheCharacterBeforeTheCaret)
{
    TypeText(Editor(), L"ab");
    ASSERT_EQ(S_OK, Editor()->GetLayout()->SetFontSize(30.0f, DWRITE_TEXT_RANGE{1, 1}));
    struct Case
    {
        UINT32 caret;
        float size;
    };
    // At 2 the size comes from 'b' and at 1 from 'a'. At 0 no character comes before the caret, so
    // the first one is used.
    for (const Case& c : {Case{2, 30.0f}, Case{1, 20.0f}, Case{0, 20.0f}}) {
        Caret(c.caret == 2 ? 0 : 2); // move away first, so that the caret changes
        Caret(c.caret);
        EXPECT_FLOAT_EQ(c.size, Editor()->GetCaretFormat().fontSize) << c.caret;
        EXPECT_EQ(kBlack, Editor()->GetCaretFormat().color) << c.caret;
        EXPECT_STREQ(L"Calibri", Editor()->GetCaretFormat().familyName) << c.caret;
    }
}

TEST_F(TextEditorTest, AFailedFormatKeepsTheOldLayout)
{
    TypeText(Editor(), L"keep");
    IDWriteTextLayout* before = Editor()->GetLayout();
    TextFormatInfo bad = ArialBold30();
    // Far above 999, the largest weight DirectWrite accepts, so the new format cannot be applied.
    bad.fontWeight = static_cast<DWRITE_FONT_WEIGHT>(5000);
    EXPECT_TRUE(FAILED(Editor()->SetTextFormat(bad)));
    // The same pointer means the failed attempt did not replace the layout, not even with an equal
    // one.
    EXPECT_EQ(before, Editor()->GetLayout());
    EXPECT_EQ(L"keep", Text());
    // The refused format is not kept for later edits either.
    ASSERT_EQ(S_OK, Editor()->OnChar(L's'));
    EXPECT_EQ(L"keeps", Text());
    FLOAT size = 0;
    // Position 4 is the 's' typed after the failure. It has the original size 20 and not the
    // refused 30.
    ASSERT_EQ(S_OK, Editor()->GetLayout()->GetFontSize(4, &size, nullptr));
    EXPECT_FLOAT_EQ(20.0f, size);
}

TEST_F(TextEditorTest, ThePlacedBoxIsTheLayoutBoxAndContainsOnlyStrictlyInnerPoints)
{
    ASSERT_EQ(S_OK, Editor()->SetPosition(10.0f, 20.0f, 100.0f, 50.0f, true));
    EXPECT_FLOAT_EQ(100.0f, Editor()->GetLayout()->GetMaxWidth());
    EXPECT_FLOAT_EQ(50.0f, Editor()->GetLayout()->GetMaxHeight());
    struct Case
    {
        float x, y;
        BOOL inside;
    };
    // The box spans 10 to 110 across and 20 to 70 down. Points exactly on an edge, such as 10, 30
    // or 50, 70, count as outside, while 109.5, 69.5 is still inside.
    const Case cases[] = {{11, 21, TRUE},  {109.5f, 69.5f, TRUE}, {10, 30, FALSE}, {110, 30, FALSE},
                          {50, 20, FALSE}, {50, 70, FALSE},       {5, 5, FALSE},   {60, 45, TRUE}};
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, Editor()->ContainsPoint(nullptr, c.x, c.y, FALSE)) << c.x << "," << c.y;
    // A box made smaller than nothing by the surface's margins is an empty box, not a failure.
    EXPECT_EQ(S_OK, Editor()->SetPosition(10.0f, 20.0f, -4.0f, -4.0f, true));
}

TEST_F(TextEditorTest, EditorsOnTwoThreadsNeverSeeTheTextHalfChanged)
{
    // Start from empty text, so that any character other than 'q' seen by the second editor means
    // a torn read.
    TypeText(Editor(), L"");
    ComPtr<TextEditor> other;
    ASSERT_EQ(S_OK, TextEditor::Create(Window(), L"Text", m_format.Get(), DWrite().Get(), other.Out()));
    std::atomic<bool> typing{true};
    std::thread layoutPasses([&] {
        // Another surface's layout passes rebuild its layout from the same text meanwhile.
        while (typing.load()) {
            other->SetPosition(0.0f, 0.0f, 200.0f, 100.0f, true);
            std::wstring text;
            other->GetText(&text);
            // A failed assertion in here leaves only this lambda, so it ends the thread's loop
            // while the typing goes on.
            for (wchar_t c : text) ASSERT_EQ(L'q', c);
        }
    });
    for (int i = 0; i < 300; ++i) ASSERT_EQ(S_OK, Editor()->OnChar(L'q'));
    // The flag has to be cleared before the join, because the loop has no other normal end.
    typing = false;
    layoutPasses.join();
    EXPECT_EQ(std::wstring(300, L'q'), Text());
    // The second editor's layout may be from an earlier state of the text. One more pass brings it
    // up to all 300 characters before the selection is measured.
    ASSERT_EQ(S_OK, other->SetPosition(0.0f, 0.0f, 200.0f, 100.0f, true));
    other->SetSelection(SelectionMode::All, 0, true);
    EXPECT_EQ(300u, other->GetSelectionRange().length);
}

// --- Clipboard ---------------------------------------------------------------------------

TEST_F(TextEditorTest, CopyPutsExactlyTheSelectionOnTheClipboard)
{
    TypeText(Editor(), L"Hello world");
    struct Case
    {
        const char* name;
        int key;      // 0: the edit command
        int modifier; // held key
    };
    const Case cases[] = {{"command", 0, 0}, {"Ctrl+C", 'C', VK_CONTROL}, {"Ctrl+Insert", VK_INSERT, VK_CONTROL}};
    for (const Case& c : cases) {
        // Emptied in each round, so the result of the round before cannot make this one pass.
        EmptyTheClipboard(Window());
        Select(6, 9);
        if (c.key == 0) {
            ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorCopy));
        } else {
            HeldKeys held({c.modifier});
            ASSERT_EQ(S_OK, Editor()->OnKeyDown(static_cast<UINT>(c.key)));
        }
        EXPECT_EQ(L"wor", ClipboardText(Window())) << c.name;
        EXPECT_EQ(L"Hello world", Text()) << c.name;
    }
    // Nothing selected: the clipboard is left as it was.
    Caret(2);
    // Success without a selection. The clipboard still holds "wor" from the last round, which an
    // emptied clipboard or an empty string would have replaced.
    ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorCopy));
    EXPECT_EQ(L"wor", ClipboardText(Window()));
}

TEST_F(TextEditorTest, CutCopiesAndDeletesTheSelection)
{
    for (bool byKey : {false, true}) {
        // The text and the clipboard are set again for each way of cutting, since the first round
        // has already removed "Hello ".
        TypeText(Editor(), L"Hello world");
        EmptyTheClipboard(Window());
        Select(0, 6);
        if (byKey) {
            HeldKeys control({VK_CONTROL});
            ASSERT_EQ(S_OK, Editor()->OnKeyDown('X'));
        } else {
            ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorCut));
        }
        EXPECT_EQ(L"Hello ", ClipboardText(Window())) << byKey;
        EXPECT_EQ(L"world", Text()) << byKey;
        EXPECT_EQ(0u, CaretAt()) << byKey;
    }
}

TEST_F(TextEditorTest, PasteInsertsAtTheCaretAndMovesThePastedCount)
{
    struct Case
    {
        const char* name;
        int key;
        int modifier;
    };
    const Case cases[] = {{"command", 0, 0}, {"Ctrl+V", 'V', VK_CONTROL}, {"Shift+Insert", VK_INSERT, VK_SHIFT}};
    for (const Case& c : cases) {
        TypeText(Editor(), L"abcd");
        // Four units in all, X, the two halves of the pair and Y. Pasted at 1, they leave the
        // caret at 5; counting characters instead of units would give 4.
        const wchar_t pasted[] = L"X\xD83D\xDE00Y"; // with a pair: the caret lands after it all
        PutClipboardBytes(Window(), pasted, sizeof(pasted));
        Select(1, 3); // "bc" is replaced
        if (c.key == 0) {
            ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorPaste));
        } else {
            HeldKeys held({c.modifier});
            ASSERT_EQ(S_OK, Editor()->OnKeyDown(static_cast<UINT>(c.key)));
        }
        EXPECT_EQ(std::wstring(L"aX\xD83D\xDE00Yd"), Text()) << c.name;
        EXPECT_EQ(5u, CaretAt()) << c.name;
    }
}

TEST_F(TextEditorTest, PasteWithoutTextOnTheClipboardOnlyDeletesTheSelection)
{
    TypeText(Editor(), L"abcd");
    EmptyTheClipboard(Window());
    Select(1, 3);
    // The selected "bc" goes although nothing comes in, and an empty clipboard is reported as
    // success.
    ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorPaste));
    EXPECT_EQ(L"ad", Text());
    EXPECT_EQ(1u, CaretAt());
}

TEST_F(TextEditorTest, PasteOfUnterminatedDataStopsAtItsSize)
{
    TypeText(Editor(), L"ab");
    // A list of characters gets no terminating zero, unlike a string literal, so the size of the
    // block is the only limit for the reader.
    const wchar_t unterminated[] = {L'x', L'y', L'z'};
    PutClipboardBytes(Window(), unterminated, sizeof(unterminated));
    Caret(1);
    ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorPaste));
    // This clipboard may end the block with a terminator of its own; either way no more
    // than the block's own characters come in, and nothing after them.
    const std::wstring text = Text();
    EXPECT_TRUE(text == L"axyzb" || text == L"axyb") << testing::PrintToString(text);
    // The size includes 'q' and the final zero, so the block is longer than the text that may be
    // taken from it.
    const wchar_t early[] = L"p\0q";
    PutClipboardBytes(Window(), early, sizeof(early));
    TypeText(Editor(), L"ab");
    Caret(1);
    ASSERT_EQ(S_OK, Editor()->OnCommand(kTextEditorPaste));
    EXPECT_EQ(L"apb", Text()); // up to the first zero
}

TEST_F(TextEditorTest, CutKeepsTheSelectionWhenTheClipboardCannotBeHad)
{
    TypeText(Editor(), L"keep me");
    Select(0, 4);
    const testsupport::TestEvent opened(true);
    const testsupport::TestEvent release(true);
    // The events fix the order: the holder opens the clipboard and signals, and it keeps it open
    // until the cuts below have been tried. Each wait is limited to ten seconds, so a failure on
    // one side cannot block the other for good.
    std::thread holder([&] {
        // Another thread holds the clipboard open meanwhile.
        const BOOL open = OpenClipboard(nullptr);
        opened.Set();
        release.Wait(10000);
        if (open) CloseClipboard();
    });
    opened.Wait(10000);
    // The checks until the join do not stop the test, because leaving early would destroy a thread
    // that is still joinable, which ends the process.
    EXPECT_TRUE(FAILED(Editor()->OnCommand(kTextEditorCut)));
    {
        HeldKeys control({VK_CONTROL});
        EXPECT_TRUE(FAILED(Editor()->OnKeyDown('X')));
    }
    release.Set();
    holder.join();
    // Text that could not be copied must not be deleted, or the user would lose it. The selection
    // stays too, so the cut can be tried again.
    EXPECT_EQ(L"keep me", Text());
    EXPECT_EQ(4u, Editor()->GetSelectionRange().length);
}

TEST_F(TextEditorTest, PendingSelectAllCoversTextChangedByAnotherSurface)
{
    TypeText(Editor(), L"abc");
    // At this moment the selection covers three characters. The request stays pending until the
    // next box is placed.
    Editor()->Reset();
    // Meanwhile the user typed on another surface.
    ComPtr<TextEditor> other;
    ASSERT_EQ(S_OK, TextEditor::Create(Window(), L"Text", m_format.Get(), DWrite().Get(), other.Out()));
    ASSERT_EQ(S_OK, other->SetPosition(0.0f, 0.0f, 300.0f, 100.0f, true));
    // Moves the second editor's caret to the end, so the two letters are appended and the shared
    // text becomes "abcde".
    other->SetSelection(SelectionMode::Last, 0, false);
    ASSERT_EQ(S_OK, other->OnChar(L'd'));
    ASSERT_EQ(S_OK, other->OnChar(L'e'));
    ASSERT_EQ(S_OK, Editor()->SetPosition(40.0f, 50.0f, 300.0f, 80.0f, false));
    // Five and not three: the pending request is carried out against the text as it is now. With
    // the old length, typing 'Z' would leave "Zde".
    EXPECT_EQ(5u, Editor()->GetSelectionRange().length);
    ASSERT_EQ(S_OK, Editor()->OnChar(L'Z'));
    EXPECT_EQ(L"Z", Text());
}

// --- Mouse, caret and composition window -------------------------------------------------

TEST_F(TextEditorTest, PressAndMoveSelectByClusterHalves)
{
    TypeText(Editor(), L"abcd");
    // The widths are measured, not assumed, so the points below fall in the intended half of a
    // cluster whatever the font's metrics are.
    std::vector<DWRITE_CLUSTER_METRICS> clusters(4);
    UINT32 count = 0;
    ASSERT_EQ(S_OK, Editor()->GetLayout()->GetClusterMetrics(clusters.data(), 4, &count));
    const float boxLeft = 10.0f;
    const float boxTop = 20.0f;
    const float b = clusters[0].width; // leading edge of 'b'
    // A press on the trailing half of 'b' puts the caret after it.
    Editor()->OnMouseButton(WM_LBUTTONDOWN, boxLeft + b + clusters[1].width * 0.75f, boxTop + 5.0f);
    EXPECT_EQ(2u, CaretAt());
    EXPECT_EQ(0u, Editor()->GetSelectionRange().length);
    // A move while selecting extends: onto the leading half of 'd'.
    const float d = clusters[0].width + clusters[1].width + clusters[2].width;
    // A quarter into 'd' is still its leading half, so the selection ends before it, at 3, and
    // covers only 'c'.
    Editor()->OnMouseMove(boxLeft + d + clusters[3].width * 0.25f, boxTop + 5.0f);
    DWRITE_TEXT_RANGE selection = Editor()->GetSelectionRange();
    EXPECT_EQ(2u, selection.startPosition);
    EXPECT_EQ(1u, selection.length);
    // Other buttons are ignored.
    Editor()->OnMouseButton(WM_RBUTTONDOWN, boxLeft + 1.0f, boxTop + 5.0f);
    EXPECT_EQ(3u, CaretAt());
    // Shift with a press extends from the anchor.
    {
        HeldKeys shift({VK_SHIFT});
        // The anchor is still at 2 from the first press, so the selection turns round and covers
        // "ab".
        Editor()->OnMouseButton(WM_LBUTTONDOWN, boxLeft + 1.0f, boxTop + 5.0f);
    }
    selection = Editor()->GetSelectionRange();
    EXPECT_EQ(0u, selection.startPosition);
    EXPECT_EQ(2u, selection.length);
}

TEST_F(TextEditorTest, SystemCaretAndCompositionWindowFollowTheCaret)
{
    SetForegroundWindow(Window());
    // The system caret is only moved while the window has the focus, so without it the comparisons
    // below would mean nothing.
    SetFocus(Window());
    ASSERT_EQ(Window(), GetFocus());
    TypeText(Editor(), L"ab\ncd");
    Editor()->SetScale(2.0f);
    Editor()->SetOffset(30.0f, 40.0f);
    // Moving away and back makes the caret change after the scale and offset are set, so the
    // positions checked below were worked out with them.
    Caret(0);
    Caret(5); // on the second line, after 'c'

    std::vector<DWRITE_CLUSTER_METRICS> clusters(6);
    UINT32 count = 0;
    ASSERT_EQ(S_OK, Editor()->GetLayout()->GetClusterMetrics(clusters.data(), 6, &count));
    float x = -1.0f; // the width of 'c', the cluster at text position 4
    // Adds up cluster lengths to find the one at text position 4. The index cannot be taken
    // directly from the position, because a cluster may cover more than one unit, as a line break
    // can.
    for (UINT32 i = 0, position = 0; i < count; position += clusters[i++].length)
        if (position == 4) x = clusters[i].width;
    ASSERT_GT(x, 0.0f);
    std::vector<DWRITE_LINE_METRICS> lines(2);
    ASSERT_EQ(S_OK, Editor()->GetLayout()->GetLineMetrics(lines.data(), 2, &count));
    ASSERT_EQ(2u, count);
    DWORD caretWidth = 2;
    SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caretWidth, 0);
    // The caret is centred on the edge of the character, then moved by the box's left side and
    // half a unit more. With a system caret width of 2 the left side is x + 8.5 and the right side
    // x + 13.
    const float left = x - caretWidth / 2.0f + 10.0f - 0.5f;
    const float top = lines[0].height + 20.0f;
    const float bottom = top + lines[1].height;

    D2D1_RECT_F rect = {};
    ASSERT_EQ(S_OK, Editor()->GetCaretRect(&rect));
    EXPECT_NEAR(left, rect.left, 0.01f);
    EXPECT_NEAR(left + caretWidth * 2.0f + 0.5f, rect.right, 0.01f);
    EXPECT_NEAR(top, rect.top, 0.01f);
    EXPECT_NEAR(bottom, rect.bottom, 0.01f);

    POINT caret = {};
    ASSERT_TRUE(GetCaretPos(&caret));
    // The system caret is at the rectangle's corner rounded to the nearest whole number, with
    // neither the scale nor the offset applied.
    EXPECT_EQ(static_cast<LONG>(std::floor(rect.left + 0.5f)), caret.x);
    EXPECT_EQ(static_cast<LONG>(std::floor(rect.top + 0.5f)), caret.y);

    HIMC context = ImmGetContext(Window());
    ASSERT_NE(nullptr, context);
    COMPOSITIONFORM composition = {};
    ASSERT_TRUE(ImmGetCompositionWindow(context, &composition));
    ImmReleaseContext(Window(), context);
    EXPECT_EQ(static_cast<DWORD>(CFS_POINT), composition.dwStyle);
    // The composition window does use both: the offset is added first and the sum is then divided
    // by the scale. Its height comes from the caret's bottom, so it opens below the line being
    // typed.
    EXPECT_EQ(static_cast<LONG>((x + 10.0f + 30.0f) / 2.0f), composition.ptCurrentPos.x);
    EXPECT_EQ(static_cast<LONG>((rect.bottom + 40.0f) / 2.0f), composition.ptCurrentPos.y);

    // Without the focus the system caret stays where it was.
    SetFocus(nullptr);
    // The editor's own caret moves to 0 here; only the system caret has to stay.
    Caret(0);
    POINT unchanged = {};
    GetCaretPos(&unchanged);
    EXPECT_EQ(caret.x, unchanged.x);
    EXPECT_EQ(caret.y, unchanged.y);
}

TEST_F(TextEditorTest, CaretAndCompositionAreNotTouchedFromAnotherThread)
{
    SetForegroundWindow(Window());
    SetFocus(Window());
    TypeText(Editor(), L"abc");
    Caret(0);
    POINT before = {};
    GetCaretPos(&before);
    std::thread worker([&] {
        // A layout pass on a streaming thread carries out a pending select-all.
        Editor()->Reset();
        // The new box is far from the old one at 10, 20, so a caret that followed this pass would
        // be at a clearly different place.
        Editor()->SetPosition(200.0f, 150.0f, 100.0f, 50.0f, false);
    });
    worker.join();
    POINT after = {};
    GetCaretPos(&after);
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
    // The select-all itself is carried out on the other thread; only the caret and the composition
    // window are left out.
    EXPECT_EQ(3u, Editor()->GetSelectionRange().length);
}

// --- Drawing -----------------------------------------------------------------------------

class TextEditorDrawTest : public TextEditorTest
{
protected:
    void SetUp() override
    {
        // Comes first because the last step here hands the target to the editor that the base
        // creates.
        TextEditorTest::SetUp();
        ASSERT_EQ(S_OK, m_bitmap.Create(420, 240));
        ComPtr<ID2D1Factory> d2d;
        ASSERT_EQ(S_OK, GetD2DFactory(d2d.Out()));
        ASSERT_EQ(S_OK, CreateTextRenderTarget(d2d.Get(), DWrite().Get(), m_bitmap.Target(), Window(), m_target.Out()));
        Editor()->SetRenderTarget(m_target.Get());
    }

    HRESULT DrawFrame()
    {
        m_bitmap.Target()->BeginDraw();
        m_bitmap.Target()->Clear(D2D1::ColorF(0, 0.0f));
        const HRESULT drawn = Editor()->Draw();
        // Ends the frame even when drawing failed, so a later BeginDraw finds the target closed.
        // The drawing error is returned in preference to the one from EndDraw, as it came first.
        const HRESULT ended = m_bitmap.Target()->EndDraw();
        return FAILED(drawn) ? drawn : ended;
    }

    BitmapTarget m_bitmap;
    ComPtr<TextRenderTarget> m_target;
};

TEST_F(TextEditorDrawTest, DrawsPageSelectionCaretAndText)
{
    ASSERT_EQ(S_OK, Editor()->SetPosition(10.0f, 20.0f, 300.0f, 120.0f, true));
    TypeText(Editor(), L"mmmm mmmm");
    Select(0, 4);
    std::vector<DWRITE_HIT_TEST_METRICS> rects;
    ASSERT_EQ(S_OK, Editor()->GetSelectionRects(&rects));
    // The selection lies within one line, so a single rectangle covers it; the checks below rely
    // on the first.
    ASSERT_EQ(1u, rects.size());
    ASSERT_EQ(S_OK, DrawFrame());

    // The page: white at 0x88, premultiplied.
    EXPECT_EQ(0x88888888u, m_bitmap.Pixel(300, 130));
    // Outside the page nothing.
    EXPECT_EQ(0u, m_bitmap.Pixel(5, 5));
    EXPECT_EQ(0u, m_bitmap.Pixel(315, 60));
    // The selection: light sky blue at its top-left, above the glyphs' ink.
    EXPECT_EQ(0xFF87CEFAu,
              m_bitmap.Pixel(static_cast<UINT>(10 + rects[0].left + 2), static_cast<UINT>(20 + rects[0].top + 1)));
    // Text in black within the first line.
    EXPECT_GT(DarkPixels(m_bitmap, 10, 20, 310, static_cast<UINT>(20 + rects[0].height)), 20);
    // The caret in black at the selection's end (the caret is at position 4).
    D2D1_RECT_F caret = {};
    ASSERT_EQ(S_OK, Editor()->GetCaretRect(&caret));
    const UINT caretX = static_cast<UINT>(std::floor((caret.left + caret.right) / 2.0f));
    // Taken midway between the caret's sides and a little below its top, so that softened edges do
    // not affect the colour.
    EXPECT_EQ(0xFF000000u, m_bitmap.Pixel(caretX, static_cast<UINT>(caret.top + 2)));
}

TEST_F(TextEditorDrawTest, TextStillDrawsAfterInsertsAndRemovals)
{
    ASSERT_EQ(S_OK, Editor()->SetPosition(10.0f, 20.0f, 300.0f, 120.0f, true));
    TypeText(Editor(), L"mmmm");
    Caret(4);
    ASSERT_EQ(S_OK, DrawFrame());
    const int typed = DarkPixels(m_bitmap, 10, 20, 310, 60);
    EXPECT_GT(typed, 20);
    ASSERT_EQ(S_OK, Editor()->OnKeyDown(VK_BACK));
    ASSERT_EQ(S_OK, DrawFrame());
    const int removed = DarkPixels(m_bitmap, 10, 20, 310, 60);
    EXPECT_GT(removed, 10);
    // One 'm' fewer must leave less ink. Comparing with the count before avoids depending on the
    // exact glyph shapes, and the lower limit above shows that the remaining letters are still
    // drawn.
    EXPECT_LT(removed, typed);
    ASSERT_EQ(S_OK, Editor()->SetTextFormat(ArialBold30()));
    ASSERT_EQ(S_OK, Editor()->OnChar(L'm'));
    ASSERT_EQ(S_OK, DrawFrame());
    // The area reaches down to 80 instead of 60 because the line is taller at size 30. Larger bold
    // letters, again four of them, must give more ink than the three before.
    EXPECT_GT(DarkPixels(m_bitmap, 10, 20, 310, 80), removed);
}

TEST_F(TextEditorDrawTest, NothingIsDrawnWithoutARenderTarget)
{
    Editor()->SetRenderTarget(nullptr);
    // A missing target counts as success, and not even the page's background is painted.
    ASSERT_EQ(S_OK, DrawFrame());
    // Stops at the first wrong pixel, since the bitmap has 100,800 of them and each could report a
    // failure.
    for (UINT32 p : m_bitmap.Pixels()) ASSERT_EQ(0u, p);
}
