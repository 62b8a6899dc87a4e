/*
 * Converts between pixels and DIPs with a desktop DPI that may be lowered to suit a small work
 * area. FitDpi and UiScaleFor are pure arithmetic on the metrics passed in, while
 * ReadScreenMetrics supplies the live ones. Most conversions go through a RememberedDpi of their
 * own, which asks Direct2D again at each call and falls back on its last pair.
 */
#include <shell/DesignUnits.h>

#include <framework/ComPtr.h>
#include <shell/GraphicsFactories.h>

#include <atomic>

namespace DesignUnits
{
void FitDpi(DpiPair& dpi, const ScreenMetrics& screen, float designHeight)
{
    const float width = static_cast<float>(screen.workWidth);
    const float height = static_cast<float>(screen.workHeight);
    const float designDown = static_cast<float>(screen.captionHeight) + designHeight;

    const float neededAcross = kDesignWidth * dpi.x / 96.0f;
    const float neededDown = designDown * dpi.y / 96.0f;
    // A pair that fits returns here, before the lower limit is applied, so it may itself be below
    // 92.
    if (width >= neededAcross && height >= neededDown) return;

    const float ratioWidth = neededAcross / width;
    const float ratioHeight = neededDown / height;
    // The tighter direction decides. At 144 DPI on a 1200 x 900 work area with a caption of 24,
    // the design needs 1500 x 1026; the width is exceeded by more (1.25 against 1.14), so both
    // values become 1200 / 1000 * 96 = 115.2.
    const float fitted = ratioHeight < ratioWidth ? width / kDesignWidth * 96.0f : height / designDown * 96.0f;
    dpi.x = fitted;
    dpi.y = fitted;
    // At this limit the design may still be larger than the work area.
    if (dpi.x < kLowestFittedDpi || dpi.y < kLowestFittedDpi) {
        dpi.x = kLowestFittedDpi;
        dpi.y = kLowestFittedDpi;
    }
}

float UiScaleFor(const ScreenMetrics& screen)
{
    const float designDown = static_cast<float>(screen.captionHeight) + kScaleHeight;
    if (screen.workWidth >= kDesignWidth && screen.workHeight >= designDown) return 1.0f;
    // The result is how many times the design exceeds the work area, so it is above 1 on a small
    // screen: 800 x 600 with a caption of 24 gives 1.25 across and about 1.11 down, and 1.25 is
    // returned.
    const float byWidth = kDesignWidth / static_cast<float>(screen.workWidth);
    const float byHeight = designDown / static_cast<float>(screen.workHeight);
    return byWidth > byHeight ? byWidth : byHeight;
}

ScreenMetrics ReadScreenMetrics()
{
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return ScreenMetrics{work.right - work.left, work.bottom - work.top, GetSystemMetrics(SM_CYCAPTION)};
}
} // namespace DesignUnits

namespace
{
using DesignUnits::DpiPair;

// The DPI pair that one conversion function keeps for the whole process.
class RememberedDpi
{
public:
    // Refreshes the pair from the desktop (keeping the last values when the Direct2D
    // factory cannot be had) and, when asked, fits it to the work area.
    DpiPair Refresh(bool fit)
    {
        // The stored pair is loaded first so that it stands when the factory fails; before any
        // success that is 96. Callers get this local copy, not the shared values, which another
        // thread may be replacing.
        DpiPair dpi{m_x.load(std::memory_order_relaxed), m_y.load(std::memory_order_relaxed)};
        ComPtr<ID2D1Factory> factory;
        if (SUCCEEDED(GetD2DFactory(factory.Out()))) factory->GetDesktopDpi(&dpi.x, &dpi.y);
        if (fit) DesignUnits::FitDpi(dpi, DesignUnits::ReadScreenMetrics());
        m_x.store(dpi.x, std::memory_order_relaxed);
        m_y.store(dpi.y, std::memory_order_relaxed);
        return dpi;
    }

private:
    std::atomic<float> m_x{96.0f};
    std::atomic<float> m_y{96.0f};
};

RememberedDpi g_desktopDpi;
RememberedDpi g_pixelsToDipsInt;
RememberedDpi g_pixelsToDipsFloat;
RememberedDpi g_lParamToDips;
RememberedDpi g_dipsToPixelsPosition;
RememberedDpi g_dipsToPixelsSize;
RememberedDpi g_dipsToPixelsLength;
} // namespace

void FitDpiToWorkArea(float& dpiX, float& dpiY)
{
    DpiPair dpi{dpiX, dpiY};
    DesignUnits::FitDpi(dpi, DesignUnits::ReadScreenMetrics());
    dpiX = dpi.x;
    dpiY = dpi.y;
}

void GetDesktopDpi(float* dpiX, float* dpiY)
{
    const DpiPair dpi = g_desktopDpi.Refresh(false);
    *dpiX = dpi.x;
    *dpiY = dpi.y;
}

void PixelsToDips(int x, int y, int* dipX, int* dipY)
{
    const DpiPair dpi = g_pixelsToDipsInt.Refresh(true);
    *dipX = static_cast<int>(static_cast<float>(x) * 96.0f / dpi.x);
    *dipY = static_cast<int>(static_cast<float>(y) * 96.0f / dpi.y);
}

D2D1_POINT_2F PixelsToDips(float x, float y)
{
    const DpiPair dpi = g_pixelsToDipsFloat.Refresh(true);
    return D2D1::Point2F(x * 96.0f / dpi.x, y * 96.0f / dpi.y);
}

D2D1_POINT_2F LParamToDips(LPARAM lParam)
{
    const DpiPair dpi = g_lParamToDips.Refresh(true);
    // The casts to short keep the sign, since client coordinates can be negative, as when the
    // mouse is captured left of the window: 0xFFFB reads as -5, not 65531.
    const float x = static_cast<float>(static_cast<short>(LOWORD(lParam)));
    const float y = static_cast<float>(static_cast<short>(HIWORD(lParam)));
    return D2D1::Point2F(x * 96.0f / dpi.x, y * 96.0f / dpi.y);
}

void DipsToPixels(int x, int y, int* pixelX, int* pixelY)
{
    // The results are cut toward zero, not rounded: at 120 DPI, 101 becomes 126.25 and then 126.
    const DpiPair dpi = g_dipsToPixelsPosition.Refresh(true);
    *pixelX = static_cast<int>(static_cast<float>(x) * dpi.x / 96.0f);
    *pixelY = static_cast<int>(static_cast<float>(y) * dpi.y / 96.0f);
}

void DipsToPixels(int width, int height, UINT* pixelWidth, UINT* pixelHeight)
{
    const DpiPair dpi = g_dipsToPixelsSize.Refresh(true);
    *pixelWidth = static_cast<UINT>(static_cast<int>(static_cast<float>(width) * dpi.x / 96.0f));
    *pixelHeight = static_cast<UINT>(static_cast<int>(static_cast<float>(height) * dpi.y / 96.0f));
}

float DipsToPixels(float length)
{
    // Uses the desktop DPI as reported, without fitting, unlike the position and size overloads.
    const DpiPair dpi = g_dipsToPixelsLength.Refresh(false);
    return length * dpi.x / 96.0f;
}

float ScaleToFittedDpi(float length)
{
    DpiPair dpi{96.0f, 96.0f};
    ComPtr<ID2D1Factory> factory;
    if (SUCCEEDED(GetD2DFactory(factory.Out()))) factory->GetDesktopDpi(&dpi.x, &dpi.y);
    DesignUnits::ScreenMetrics screen = DesignUnits::ReadScreenMetrics();
    // Without the caption the design needs only 660 DIPs of height, so the fitted DPI can come out
    // higher here than in the other conversions.
    screen.captionHeight = 0;
    DesignUnits::FitDpi(dpi, screen);
    return length * dpi.x / 96.0f;
}

float GetUiScale()
{
    return DesignUnits::UiScaleFor(DesignUnits::ReadScreenMetrics());
}
