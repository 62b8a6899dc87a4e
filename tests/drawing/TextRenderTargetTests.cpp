// The text render target over a real Direct2D target: glyphs, lines and fills take the
// colour and opacity of their drawing effect; read back from a WIC bitmap target.

#include "TextTestSupport.h"

#include <algorithm>

using namespace TextTests;

namespace
{
// One window serves the whole suite, while each test gets its own bitmap, factory pointer and
// render target from SetUp. A test draws between BeginDraw and EndDraw and reads m_bitmap only
// afterwards. The pixels read back are premultiplied 0xAARRGGBB, so an untouched pixel on a
// transparent bitmap is exactly 0.
class TextRenderTargetTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // COM has to be up on this thread before the first SetUp, because the WIC objects behind
        // the bitmap target are COM components.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        s_window = new TestWindow;
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        s_window = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite; outside them s_window is null.
    static HWND Window() { return s_window->Handle(); }

    void SetUp() override
    {
        // The bitmap comes first, since its target is handed to CreateTextRenderTarget below.
        // ASSERT stops the setup at the first failure, so later steps never work on a null
        // pointer.
        ASSERT_EQ(S_OK, m_bitmap.Create(240, 100));
        ASSERT_EQ(S_OK, GetD2DFactory(m_d2d.Out()));
        ASSERT_EQ(S_OK,
                  CreateTextRenderTarget(m_d2d.Get(), DWrite().Get(), m_bitmap.Target(), Window(), m_target.Out()));
    }

    // The layout box has the bitmap's size, 240 x 100. DrawLayout puts it at (4, 4), so text has
    // to stay 4 short of the right and bottom edges to be seen whole.
    ComPtr<IDWriteTextLayout> Layout(const wchar_t* text, float size)
    {
        ComPtr<IDWriteTextFormat> format;
        // The black weight gives strokes several pixels wide, so that some pixels are fully
        // covered and carry the exact colour instead of an antialiased share of it.
        EXPECT_EQ(S_OK,
                  DWrite()->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_BLACK, DWRITE_FONT_STYLE_NORMAL,
                                             DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", format.Out()));
        ComPtr<IDWriteTextLayout> layout;
        EXPECT_EQ(S_OK, DWrite()->CreateTextLayout(text, static_cast<UINT32>(wcslen(text)), format.Get(), 240.0f,
                                                   100.0f, layout.Out()));
        return layout;
    }

    // The colour is 0xAARRGGBB with straight alpha. An opaque colour reads back unchanged, but
    // 0x88FF0000 reads back as 0x88880000, because the bitmap is premultiplied.
    static ComPtr<DrawingEffect> Effect(UINT32 color)
    {
        ComPtr<DrawingEffect> effect;
        EXPECT_EQ(S_OK, DrawingEffect::Create(color, effect.Out()));
        return effect;
    }

    // Draws the layout at (4, 4) on a transparent bitmap; returns the result of the layout's drawing.
    HRESULT DrawLayout(IDWriteTextLayout* layout, IUnknown* defaultEffect = nullptr)
    {
        // EndDraw runs even when the layout's drawing fails, so the target is ready for the next
        // BeginDraw. Its result is checked apart from hr: Direct2D reports errors of the batched
        // drawing calls there, while hr is what the renderer's callbacks led to.
        m_bitmap.Target()->BeginDraw();
        m_bitmap.Target()->Clear(D2D1::ColorF(0, 0.0f));
        const HRESULT hr = m_target->DrawTextLayout(layout, 4.0f, 4.0f, defaultEffect);
        EXPECT_EQ(S_OK, m_bitmap.Target()->EndDraw());
        return hr;
    }

    // The most opaque pixel drawn.
    UINT32 MostOpaquePixel() const
    {
        // Edge pixels are only partly covered and have a lower alpha, so the maximum falls inside
        // a stroke. Among equals the first in memory order is returned; on a blank bitmap that is
        // 0.
        const std::vector<UINT32> pixels = m_bitmap.Pixels();
        return *std::max_element(pixels.begin(), pixels.end(), [](UINT32 a, UINT32 b) { return Alpha(a) < Alpha(b); });
    }
    size_t DrawnPixels() const
    {
        const std::vector<UINT32> pixels = m_bitmap.Pixels();
        // Counts faint edge pixels too, as any coverage that survives rounding leaves a nonzero
        // alpha.
        return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](UINT32 p) { return p != 0; }));
    }

    static TestWindow* s_window;
    BitmapTarget m_bitmap;
    ComPtr<ID2D1Factory> m_d2d;
    ComPtr<TextRenderTarget> m_target;
};
TestWindow* TextRenderTargetTest::s_window = nullptr;
} // namespace

TEST_F(TextRenderTargetTest, GlyphsTakeTheEffectsColourAndOpacity)
{
    ComPtr<IDWriteTextLayout> layout = Layout(L"MW", 64.0f);
    // The temporary effect is released at the end of this statement; the layout holds its own
    // reference, so the effect is still there when drawing.
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(Effect(0x88FF0000).Get(), DWRITE_TEXT_RANGE{0, 2}));
    ASSERT_EQ(S_OK, DrawLayout(layout.Get()));
    // The inside of the heavy strokes is fully covered: red at 136/255, premultiplied.
    const UINT32 p = MostOpaquePixel();
    // Full red at alpha 136 premultiplies to 255 x 136 / 255 = 136, so red and alpha agree. The
    // tolerance of 1 allows for rounding in the blend.
    EXPECT_NEAR(0x88, Alpha(p), 1);
    EXPECT_NEAR(0x88, Red(p), 1);
    EXPECT_EQ(0, Green(p));
    EXPECT_EQ(0, Blue(p));
    EXPECT_GT(DrawnPixels(), 200u);
}

TEST_F(TextRenderTargetTest, EachRangeDrawsWithItsOwnEffect)
{
    ComPtr<IDWriteTextLayout> layout = Layout(L"MM", 64.0f);
    // Both colours are opaque, so fully covered pixels can be compared exactly; blended edge
    // pixels equal neither value and are not counted below.
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(Effect(0xFF0000FF).Get(), DWRITE_TEXT_RANGE{0, 1}));
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(Effect(0xFF00FF00).Get(), DWRITE_TEXT_RANGE{1, 1}));
    ASSERT_EQ(S_OK, DrawLayout(layout.Get()));
    std::vector<DWRITE_CLUSTER_METRICS> clusters(2);
    UINT32 count = 0;
    // Room for two entries is enough, since each "M" forms a cluster of its own.
    ASSERT_EQ(S_OK, layout->GetClusterMetrics(clusters.data(), 2, &count));
    // The text starts at x = 4, so the second letter's cell begins at 4 plus the first one's
    // advance width.
    const UINT split = static_cast<UINT>(4 + clusters[0].width);
    int blue = 0;
    int green = 0;
    int misplaced = 0;
    for (UINT y = 0; y < m_bitmap.Height(); ++y)
        for (UINT x = 0; x < m_bitmap.Width(); ++x) {
            const UINT32 p = m_bitmap.Pixel(x, y);
            // The conditional yields the counter itself, not a copy, so the increment lands on
            // blue or on misplaced. A blue pixel right of the split, or a green one left of it,
            // would mean an effect ran over into the other range.
            if (p == 0xFF0000FFu) (x < split ? blue : misplaced)++;
            if (p == 0xFF00FF00u) (x >= split ? green : misplaced)++;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(green, 50);
    EXPECT_EQ(0, misplaced);
}

TEST_F(TextRenderTargetTest, TextWithoutAnEffectDrawsNothingUnlessTheContextGivesOne)
{
    ComPtr<IDWriteTextLayout> layout = Layout(L"MW", 64.0f);
    // The renderer invents no colour: nothing is drawn.
    DrawLayout(layout.Get());
    // The result of the drawing is not asserted above; what counts is that no pixel was touched.
    EXPECT_EQ(0u, DrawnPixels());
    // The drawing context's default effect serves the ranges without one.
    ASSERT_EQ(S_OK, DrawLayout(layout.Get(), Effect(0xFF00FF00).Get()));
    EXPECT_EQ(0xFF00FF00u, MostOpaquePixel());
    // Something that is not a drawing effect of ours is no effect.
    ComPtr<IDWriteTextFormat> notAnEffect;
    // IDWriteTextLayout derives from IDWriteTextFormat, so this query succeeds and gives a live
    // COM object that is no DrawingEffect.
    ASSERT_EQ(S_OK, layout.As(notAnEffect));
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(notAnEffect.Get(), DWRITE_TEXT_RANGE{0, 2}));
    DrawLayout(layout.Get());
    EXPECT_EQ(0u, DrawnPixels());
}

// Calls the renderer's callbacks directly instead of through a layout, so the code each one
// returns can be seen by itself.
TEST_F(TextRenderTargetTest, AGlyphRunWithoutAnEffectFails)
{
    ComPtr<IDWriteFontCollection> fonts;
    ASSERT_EQ(S_OK, DWrite()->GetSystemFontCollection(fonts.Out(), FALSE));
    UINT32 index = 0;
    BOOL exists = FALSE;
    ASSERT_EQ(S_OK, fonts->FindFamilyName(L"Arial", &index, &exists));
    ASSERT_TRUE(exists);
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteFont> font;
    ComPtr<IDWriteFontFace> face;
    ASSERT_EQ(S_OK, fonts->GetFontFamily(index, family.Out()));
    ASSERT_EQ(S_OK, family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BLACK, DWRITE_FONT_STRETCH_NORMAL,
                                                 DWRITE_FONT_STYLE_NORMAL, font.Out()));
    ASSERT_EQ(S_OK, font->CreateFontFace(face.Out()));
    // GetGlyphIndices takes UTF-32 code points, hence the widening from wchar_t to UINT32.
    const UINT32 codePoint = L'M';
    UINT16 glyph = 0;
    ASSERT_EQ(S_OK, face->GetGlyphIndices(&codePoint, 1, &glyph));
    // The zeroed fields have a meaning: null advances and offsets select the font's own advances
    // and no shift, and bidi level 0 is left to right. The run only borrows its pointers, so face
    // and glyph have to outlive the draws below.
    DWRITE_GLYPH_RUN run = {};
    run.fontFace = face.Get();
    run.fontEmSize = 64.0f;
    run.glyphCount = 1;
    run.glyphIndices = &glyph;

    m_bitmap.Target()->BeginDraw();
    m_bitmap.Target()->Clear(D2D1::ColorF(0, 0.0f));
    // Two ways to have no effect are tried: a context whose effect is null, and no context at all.
    // Both have to give E_FAIL.
    TextDrawingContext empty = {nullptr};
    EXPECT_EQ(E_FAIL,
              m_target->DrawGlyphRun(&empty, 10.0f, 80.0f, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, nullptr));
    EXPECT_EQ(E_FAIL,
              m_target->DrawGlyphRun(nullptr, 10.0f, 80.0f, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, nullptr));
    // 50 x 3 at (10, 80) lies inside the 240 x 100 bitmap, so a bar drawn by mistake would show up
    // in DrawnPixels.
    DWRITE_UNDERLINE underline = {};
    underline.width = 50.0f;
    underline.thickness = 3.0f;
    EXPECT_EQ(E_FAIL, m_target->DrawUnderline(&empty, 10.0f, 80.0f, &underline, nullptr));
    DWRITE_STRIKETHROUGH strikethrough = {};
    strikethrough.width = 50.0f;
    strikethrough.thickness = 3.0f;
    EXPECT_EQ(E_FAIL, m_target->DrawStrikethrough(&empty, 10.0f, 40.0f, &strikethrough, nullptr));
    // Success here shows that the refused calls left no error behind in the Direct2D target.
    ASSERT_EQ(S_OK, m_bitmap.Target()->EndDraw());
    EXPECT_EQ(0u, DrawnPixels());

    // With an effect (here the context's) the same run draws.
    m_bitmap.Target()->BeginDraw();
    // No Clear is needed, since the bitmap was just found blank. The effect stays in a local so
    // that it outlives the draw that uses it.
    ComPtr<DrawingEffect> red = Effect(0xFFFF0000);
    TextDrawingContext context = {red.Get()};
    EXPECT_EQ(S_OK,
              m_target->DrawGlyphRun(&context, 10.0f, 80.0f, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, nullptr));
    ASSERT_EQ(S_OK, m_bitmap.Target()->EndDraw());
    EXPECT_EQ(0xFFFF0000u, MostOpaquePixel());
}

TEST_F(TextRenderTargetTest, UnderlineAndStrikethroughAreFilledWithTheEffect)
{
    ComPtr<IDWriteTextLayout> layout = Layout(L"MMMM", 40.0f);
    // One underline spans both colour ranges. DirectWrite reports an underline in pieces where the
    // drawing effect changes, so each piece can take its own colour.
    ASSERT_EQ(S_OK, layout->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, 4}));
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(Effect(0xFFFF0000).Get(), DWRITE_TEXT_RANGE{0, 2}));
    ASSERT_EQ(S_OK, layout->SetDrawingEffect(Effect(0xFF0000FF).Get(), DWRITE_TEXT_RANGE{2, 2}));
    ASSERT_EQ(S_OK, DrawLayout(layout.Get()));
    DWRITE_LINE_METRICS line = {};
    UINT32 count = 0;
    // There is room for one line only: if the four letters wrapped, the call would fail and the
    // test would stop here.
    ASSERT_EQ(S_OK, layout->GetLineMetrics(&line, 1, &count));
    // Below the baseline "M" has no ink: only the underline, in each range's colour.
    size_t red = 0, blue = 0, other = 0;
    // The layout sits at y = 4, so the baseline is at 4 + line.baseline; the extra row keeps the
    // antialiased feet of the letters out of the scan.
    for (UINT y = static_cast<UINT>(4 + line.baseline + 1); y < m_bitmap.Height(); ++y)
        for (UINT x = 0; x < m_bitmap.Width(); ++x) {
            const UINT32 p = m_bitmap.Pixel(x, y);
            // Each comparison adds 0 or 1.
            red += p == 0xFFFF0000u;
            blue += p == 0xFF0000FFu;
            // Antialiased edges of red or blue stay pure red or pure blue, only weaker, so they do
            // not count here.
            other += Green(p) != 0 || (Red(p) != 0 && Blue(p) != 0); // a colour of neither effect
        }
    EXPECT_GT(red, 20u);
    EXPECT_GT(blue, 20u);
    EXPECT_EQ(0u, other);

    // Low bars have no ink above the baseline: there only the strike-through shows.
    ComPtr<IDWriteTextLayout> struck = Layout(L"____", 40.0f);
    ASSERT_EQ(S_OK, struck->SetStrikethrough(TRUE, DWRITE_TEXT_RANGE{0, 4}));
    // Straight green 0x80 at alpha 0x80 premultiplies to about 0x40, so the check below looks at
    // alpha, which keeps the full 0x80.
    ASSERT_EQ(S_OK, struck->SetDrawingEffect(Effect(0x80008000).Get(), DWRITE_TEXT_RANGE{0, 4}));
    ASSERT_EQ(S_OK, DrawLayout(struck.Get()));
    ASSERT_EQ(S_OK, struck->GetLineMetrics(&line, 1, &count));
    size_t struckPixels = 0;
    BYTE mostOpaque = 0;
    // Stops two rows above the baseline, so that the bars' antialiased upper edge cannot be taken
    // for the strike-through.
    for (UINT y = 0; y < static_cast<UINT>(4 + line.baseline - 2); ++y)
        for (UINT x = 0; x < m_bitmap.Width(); ++x) {
            const UINT32 p = m_bitmap.Pixel(x, y);
            if (p == 0) continue;
            ++struckPixels;
            mostOpaque = std::max(mostOpaque, Alpha(p));
            EXPECT_EQ(0, Red(p));
            EXPECT_EQ(0, Blue(p));
        }
    EXPECT_GT(struckPixels, 20u);
    EXPECT_NEAR(0x80, mostOpaque, 1); // green 0x80 at half opacity
}

TEST_F(TextRenderTargetTest, FillsClipsTransformsAndAntialiasingReachTheTarget)
{
    m_bitmap.Target()->BeginDraw();
    m_bitmap.Target()->Clear(D2D1::ColorF(0, 0.0f));
    // The same translation is read back twice: as a Direct2D matrix, where _31 is the x shift, and
    // as a DirectWrite matrix, where dy is the y shift.
    m_target->SetTransform(D2D1::Matrix3x2F::Translation(10.0f, 5.0f));
    D2D1_MATRIX_3X2_F transform = {};
    m_target->GetTransform(&transform);
    EXPECT_FLOAT_EQ(10.0f, transform._31);
    DWRITE_MATRIX current = {};
    ASSERT_EQ(S_OK, m_target->GetCurrentTransform(nullptr, &current));
    EXPECT_FLOAT_EQ(5.0f, current.dy);
    m_target->SetAntialiasing(false);
    EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, m_bitmap.Target()->GetAntialiasMode());
    // The clip is given in translated coordinates: (0, 0)-(20, 20) becomes (10, 5)-(30, 25) on the
    // bitmap. The fill of 100 x 100 is larger, so the clip alone decides where it ends.
    m_target->PushClipRect(D2D1::RectF(0, 0, 20, 20), D2D1_ANTIALIAS_MODE_ALIASED);
    m_target->FillRectangle(D2D1::RectF(0, 0, 100, 100), Effect(0x88FF0000).Get());
    // Direct2D wants each pushed clip popped before EndDraw, which fails otherwise.
    m_target->PopClipRect();
    m_target->FillRectangle(D2D1::RectF(50, 50, 60, 60), nullptr); // no effect: nothing
    m_target->SetAntialiasing(true);
    EXPECT_EQ(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, m_bitmap.Target()->GetAntialiasMode());
    ASSERT_EQ(S_OK, m_bitmap.Target()->EndDraw());

    EXPECT_EQ(0x88880000u, m_bitmap.Pixel(15, 10)); // red at 136/255, premultiplied
    // Column 29 and row 24 are the last ones inside the clip. (31, 26) below is outside it, yet
    // still inside the unclipped fill.
    EXPECT_EQ(0x88880000u, m_bitmap.Pixel(29, 24));
    EXPECT_EQ(0u, m_bitmap.Pixel(31, 26)); // clipped
    EXPECT_EQ(0u, m_bitmap.Pixel(5, 3));   // before the translation
    // Centre of the second rectangle, which the translation moves to (60, 55)-(70, 65). The clip
    // was already popped by then, so only the null effect keeps it blank.
    EXPECT_EQ(0u, m_bitmap.Pixel(65, 60)); // the fill without an effect

    BOOL disabled = TRUE;
    FLOAT pixelsPerDip = 0.0f;
    ASSERT_EQ(S_OK, m_target->IsPixelSnappingDisabled(nullptr, &disabled));
    ASSERT_EQ(S_OK, m_target->GetPixelsPerDip(nullptr, &pixelsPerDip));
    EXPECT_FALSE(disabled);
    EXPECT_FLOAT_EQ(1.0f, pixelsPerDip);
}

TEST_F(TextRenderTargetTest, FrameOperationsAndImagesDrawOnTheTarget)
{
    // A 4 x 2 image: left half blue, right half opaque red.
    ComPtr<IWICImagingFactory> wic;
    ASSERT_EQ(S_OK, GetWicFactory(wic.Out()));
    const UINT32 pixels[8] = {0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000,
                              0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000};
    ComPtr<IWICBitmap> image;
    // The stride is 4 pixels x 4 bytes = 16. WIC copies the pixels and does not write to them; the
    // const_cast is there because the parameter is a plain BYTE pointer.
    ASSERT_EQ(S_OK, wic->CreateBitmapFromMemory(4, 2, GUID_WICPixelFormat32bppBGRA, 16, sizeof(pixels),
                                                reinterpret_cast<BYTE*>(const_cast<UINT32*>(pixels)), image.Out()));

    // Set before BeginDraw on purpose: the shift of 50 must be gone once the frame has begun.
    m_bitmap.Target()->SetTransform(D2D1::Matrix3x2F::Translation(50.0f, 50.0f));
    ASSERT_EQ(S_OK, m_target->BeginDraw());
    D2D1_MATRIX_3X2_F transform = {};
    m_target->GetTransform(&transform);
    EXPECT_FLOAT_EQ(0.0f, transform._31); // drawing starts untransformed
    m_target->Clear(0x3300FF00);          // opaque whatever the top byte says
    // The right half of the image, twice: the second time from the bitmap kept for it.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(S_OK, m_target->DrawImage(image.Get(), D2D1::RectF(2, 0, 4, 2), D2D1::RectF(100, 20, 140, 60)));
    // Called in mid-frame: it has to succeed, and the pixels drawn before it are still expected
    // below.
    EXPECT_EQ(S_OK, m_target->Resize(10, 10));
    ASSERT_EQ(S_OK, m_target->EndDraw());

    EXPECT_EQ(0xFF00FF00u, m_bitmap.Pixel(10, 10));
    // The 2 x 2 source half is enlarged to 40 x 40 at (100, 20), and (120, 40) is its centre, far
    // from the edges. Blue here would mean the source rectangle was ignored.
    EXPECT_EQ(0xFFFF0000u, m_bitmap.Pixel(120, 40));
    EXPECT_EQ(E_INVALIDARG, m_target->DrawImage(nullptr, D2D1::RectF(), D2D1::RectF()));
}

TEST_F(TextRenderTargetTest, AnswersItsClassIdAndTheTextRendererOnly)
{
    ComPtr<RenderTarget> self;
    ComPtr<IDWriteTextRenderer> renderer;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, m_target.As(self));
    ASSERT_EQ(S_OK, m_target.As(renderer));
    ASSERT_EQ(S_OK, m_target.As(unknown));
    // The object has several base classes, so each interface pointer is compared with the cast to
    // that very base; the addresses may differ from one base to another.
    EXPECT_EQ(static_cast<RenderTarget*>(m_target.Get()), self.Get());
    EXPECT_EQ(static_cast<IDWriteTextRenderer*>(m_target.Get()), renderer.Get());
    // COM identity: a query for IUnknown has to give the same pointer every time, here the one
    // reached through the text renderer base.
    EXPECT_EQ(static_cast<IUnknown*>(renderer.Get()), unknown.Get());
    const GUID classId = {0x4327AC14, 0x3172, 0x4807, {0xBF, 0x40, 0x02, 0xC7, 0x47, 0x5A, 0x25, 0x20}};
    // The id is spelled out so that a changed uuid on the class fails here.
    EXPECT_TRUE(IsEqualGUID(classId, __uuidof(RenderTarget)));

    ComPtr<ID2D1Factory> other;
    EXPECT_EQ(E_NOINTERFACE, m_target.As(other));
    // A failed query must leave the pointer empty.
    EXPECT_FALSE(other);
    ComPtr<DrawingEffect> effect;
    EXPECT_EQ(E_NOINTERFACE, m_target.As(effect));
}

TEST_F(TextRenderTargetTest, CreationSetsTheMonitorsParametersAndInvalidatesWithoutErasing)
{
    // SetUp already created a target on this window and so invalidated it. Without validating
    // first, the update region found below could be a leftover.
    ValidateRect(Window(), nullptr);
    TestWindow::ResetEraseCount();
    BitmapTarget bitmap;
    ASSERT_EQ(S_OK, bitmap.Create(16, 16));
    ComPtr<IDWriteRenderingParams> before;
    bitmap.Target()->GetTextRenderingParams(before.Out());
    ComPtr<TextRenderTarget> target;
    ASSERT_EQ(S_OK, CreateTextRenderTarget(m_d2d.Get(), DWrite().Get(), bitmap.Target(), Window(), target.Out()));
    ComPtr<IDWriteRenderingParams> after;
    bitmap.Target()->GetTextRenderingParams(after.Out());
    EXPECT_TRUE(after);
    // A different object shows that the parameters were replaced, not merely present.
    EXPECT_NE(before.Get(), after.Get());

    RECT update = {};
    RECT client = {};
    GetClientRect(Window(), &client);
    ASSERT_TRUE(GetUpdateRect(Window(), &update, FALSE));
    EXPECT_TRUE(EqualRect(&client, &update));
    // Sends WM_PAINT at once. BeginPaint in the window procedure asks for an erase only if the
    // invalidation requested one, so a count of 0 proves that it did not.
    UpdateWindow(Window());
    EXPECT_EQ(0, TestWindow::EraseCount());

    // The same monitor again: nothing to do, nothing invalidated.
    ASSERT_FALSE(GetUpdateRect(Window(), &update, FALSE));
    EXPECT_EQ(S_OK, target->UpdateMonitor());
    EXPECT_FALSE(GetUpdateRect(Window(), &update, FALSE));
}

TEST_F(TextRenderTargetTest, CreationRefusesMissingPieces)
{
    ComPtr<TextRenderTarget> target;
    // The window is null here as well; the missing out pointer decides the code.
    EXPECT_EQ(E_POINTER, CreateTextRenderTarget(m_d2d.Get(), DWrite().Get(), m_bitmap.Target(), nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, CreateTextRenderTarget(m_d2d.Get(), DWrite().Get(), nullptr, Window(), target.Out()));
    EXPECT_FALSE(target);
}

TEST(FloorFloat, RoundsDown)
{
    // -1.2 is the telling case: a plain cast to int cuts towards zero and would give -1.
    const std::pair<float, float> cases[] = {{1.7f, 1.0f}, {-1.2f, -2.0f}, {3.0f, 3.0f}, {-0.0f, 0.0f}, {0.999f, 0.0f}};
    // EXPECT_FLOAT_EQ takes -0 and +0 as equal, so the sign of a zero result is left open.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.second, FloorFloat(c.first)) << c.first;
}

TEST(DrawingEffectObject, HoldsItsColourAndAnswersIUnknownAndItsOwnId)
{
    ComPtr<DrawingEffect> effect;
    ASSERT_EQ(S_OK, DrawingEffect::Create(0x8087CEFA, effect.Out()));
    EXPECT_EQ(0x8087CEFAu, effect->GetColor());
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, effect.As(unknown));
    // The way back from IUnknown has to reach the very same object, and null simply gives null.
    EXPECT_EQ(effect.Get(), DrawingEffect::FromUnknown(unknown.Get()));
    EXPECT_EQ(nullptr, DrawingEffect::FromUnknown(nullptr));
    ComPtr<IDWriteTextRenderer> renderer;
    EXPECT_EQ(E_NOINTERFACE, effect.As(renderer));
    EXPECT_EQ(E_POINTER, DrawingEffect::Create(0, nullptr));
}
