/*
 * Checks how a design 1000 units wide is fitted to the screen, first with sizes passed in as plain
 * numbers, then through functions that read the desktop. The number tests run anywhere; the
 * desktop tests need a screen at 96 DPI. One of those shrinks the real work area for its duration,
 * and its two-axis conversions then all follow from a fitted 92 DPI.
 */
#include <shell/DesignUnits.h>

#include <gtest/gtest.h>

#include <cmath>

using DesignUnits::DpiPair;
using DesignUnits::ScreenMetrics;

namespace
{
// The screen is given as width, height and caption height in pixels; dpi applies to both axes.
struct FitCase
{
    float dpi;
    ScreenMetrics screen;
    float expected;
};

class FitDpiTable : public testing::TestWithParam<FitCase>
{
};
} // namespace

TEST_P(FitDpiTable, FitsTheDesignToTheWorkArea)
{
    const FitCase& c = GetParam();
    DpiPair dpi{c.dpi, c.dpi};
    DesignUnits::FitDpi(dpi, c.screen);
    EXPECT_NEAR(c.expected, dpi.x, 0.01f);
    // Exact on purpose: equal input must stay equal, or the design would be stretched along one
    // axis.
    EXPECT_EQ(dpi.x, dpi.y);
}

// The numbers fit a design of 1000 x 660 plus the caption at 96 DPI. With a caption of 23, a
// height of 680 gives 680 / 683 * 96 = 95.58, and a width of 900 gives 900 / 1000 * 96 = 86.4,
// below the floor of 92.
INSTANTIATE_TEST_SUITE_P(
    WorkAreas, FitDpiTable,
    testing::Values(FitCase{96.0f, {1920, 1040, 23}, 96.0f},                      // fits: unchanged
                    FitCase{144.0f, {1280, 680, 23}, 680.0f / 683.0f * 96.0f},    // the height decides
                    FitCase{96.0f, {800, 600, 23}, 92.0f},                        // 76.8, raised to the floor
                    FitCase{72.0f, {1920, 1080, 23}, 72.0f},                      // the floor is for fitted values only
                    FitCase{96.0f, {1280, 1024, 19}, 96.0f},                      // the test screen
                    FitCase{144.0f, {1280, 1024, 28}, 128.0f / 1000.0f * 960.0f}, // the width decides: 122.88
                    FitCase{96.0f, {900, 2000, 23}, 92.0f},                       // 86.4, raised to the floor
                    FitCase{120.0f, {1000, 683, 23}, 96.0f}));                    // both ratios 1.25: the height's rule

TEST(DesignUnits, FittedSizesConvertWithTheFittedDpi)
{
    DpiPair dpi{144.0f, 144.0f};
    DesignUnits::FitDpi(dpi, ScreenMetrics{1280, 680, 23});
    // 1000 * 680 / 683 is 995.6, and the cast cuts off the fraction.
    EXPECT_EQ(995, static_cast<int>(1000.0f * dpi.x / 96.0f));
}

TEST(DesignUnits, UiScale)
{
    EXPECT_FLOAT_EQ(1.0f, DesignUnits::UiScaleFor(ScreenMetrics{1280, 1024, 19}));
    // The height decides: (640 + 23) / 600 = 1.105. In the next line the width does, with 1000 /
    // 800 = 1.25. A screen with room to spare stays at 1.
    EXPECT_NEAR(1.105f, DesignUnits::UiScaleFor(ScreenMetrics{1024, 600, 23}), 0.001f);
    EXPECT_FLOAT_EQ(1.25f, DesignUnits::UiScaleFor(ScreenMetrics{800, 600, 19}));
    EXPECT_FLOAT_EQ(1.0f, DesignUnits::UiScaleFor(ScreenMetrics{1000, 663, 23}));
}

namespace
{
// Sets the primary work area for one test and puts the old one back afterwards.
class WorkArea
{
public:
    WorkArea(int width, int height)
    {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_saved, 0);
        RECT area{0, 0, width, height};
        // The last argument 0 keeps the change out of the user profile and sends no broadcast
        // about it.
        m_set = SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0) != FALSE;
    }
    // Runs when a failed assertion leaves the test early, too; the work area belongs to the whole
    // desktop, not to this process.
    ~WorkArea() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_saved, 0); }
    bool IsSet() const { return m_set; }

private:
    RECT m_saved{};
    bool m_set = false;
};
} // namespace

TEST(DesignUnits, ConversionsOnTheDesktop)
{
    float dpiX = 0, dpiY = 0;
    GetDesktopDpi(&dpiX, &dpiY);
    ASSERT_FLOAT_EQ(96.0f, dpiX) << "the tests expect the virtual screen at 96 DPI";
    ASSERT_FLOAT_EQ(96.0f, dpiY);

    int x = 0, y = 0;
    PixelsToDips(100, 50, &x, &y);
    EXPECT_EQ(100, x);
    EXPECT_EQ(50, y);

    // The packed words are signed: read as unsigned, -20 would become 65516. Such coordinates
    // occur left of or above the origin.
    const D2D1_POINT_2F negative = LParamToDips(MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(-7)));
    EXPECT_FLOAT_EQ(-20.0f, negative.x);
    EXPECT_FLOAT_EQ(-7.0f, negative.y);
    EXPECT_FLOAT_EQ(1.0f, GetUiScale());
    EXPECT_FLOAT_EQ(50.0f, DipsToPixels(50.0f));
}

TEST(DesignUnits, SmallWorkAreaLowersTheDpiTo92)
{
    WorkArea small(800, 600);
    ASSERT_TRUE(small.IsSet());

    int x = 0, y = 0;
    PixelsToDips(92, 46, &x, &y);
    EXPECT_EQ(96, x);
    EXPECT_EQ(48, y);

    // 1000 * 92 / 96 = 958.3 and, below, 650 * 92 / 96 = 622.9; both are cut off, not rounded.
    DipsToPixels(1000, 96, &x, &y);
    EXPECT_EQ(958, x);
    EXPECT_EQ(92, y);

    UINT width = 0, height = 0;
    DipsToPixels(1000, 650, &width, &height);
    EXPECT_EQ(958u, width);
    EXPECT_EQ(622u, height);

    const D2D1_POINT_2F point = LParamToDips(MAKELPARAM(92, 23));
    EXPECT_FLOAT_EQ(96.0f, point.x);
    EXPECT_FLOAT_EQ(24.0f, point.y);
    const D2D1_POINT_2F floats = PixelsToDips(46.0f, 9.2f);
    EXPECT_FLOAT_EQ(48.0f, floats.x);
    EXPECT_NEAR(9.6f, floats.y, 1e-4f);

    // The one-value conversion is not fitted.
    EXPECT_FLOAT_EQ(50.0f, DipsToPixels(50.0f));
    // Without the caption 800 x 660 still needs fitting: the width decides, 76.8 -> 92.
    EXPECT_FLOAT_EQ(92.0f, ScaleToFittedDpi(96.0f));
    // 1000 / 800 = 1.25, taken from the work area's width and not from the fitted 92 DPI.
    EXPECT_FLOAT_EQ(1.25f, GetUiScale());

    float fitX = 96.0f, fitY = 96.0f;
    FitDpiToWorkArea(fitX, fitY);
    EXPECT_FLOAT_EQ(92.0f, fitX);
    EXPECT_FLOAT_EQ(92.0f, fitY);
}
