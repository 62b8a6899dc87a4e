#include <framework/WindowPlacement.h>

namespace Corvane::WindowApiHelpers
{
namespace
{
// Cut toward zero, as the design-unit conversions do.
int ToPixels(float dips, float dpi)
{
    return static_cast<int>(dips * dpi / 96.0f);
}
} // namespace

float OpeningScale(const DesignUnits::ScreenMetrics& screen)
{
    const float width = static_cast<float>(screen.workWidth);
    const float height = static_cast<float>(screen.workHeight);
    if (width >= DesignUnits::kDesignWidth && height >= DesignUnits::kOpeningHeight) return 1.0f;
    const float byHeight = DesignUnits::kOpeningHeight / height;
    const float byWidth = DesignUnits::kDesignWidth / width;
    return byHeight > byWidth ? byHeight : byWidth;
}

WindowPlacement MainWindowPlacement(const DesignUnits::ScreenMetrics& screen, DesignUnits::DpiPair desktopDpi)
{
    DesignUnits::FitDpi(desktopDpi, screen);
    const float scale = OpeningScale(screen);
    const float designHeight = static_cast<float>(screen.captionHeight) + DesignUnits::kOpeningHeight;

    WindowPlacement placement{};
    placement.width = static_cast<int>(static_cast<float>(ToPixels(DesignUnits::kDesignWidth, desktopDpi.x)) / scale);
    placement.height = static_cast<int>(static_cast<float>(ToPixels(designHeight, desktopDpi.y)) / scale);
    // Centred on the work area's size, measured from the screen's origin.
    placement.x = (screen.workWidth - placement.width) / 2;
    placement.y = (screen.workHeight - placement.height) / 2;
    return placement;
}
} // namespace Corvane::WindowApiHelpers
