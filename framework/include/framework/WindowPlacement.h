#pragma once
// The arithmetic of the main window's opening rectangle, as pure functions of the work
// area, the caption height and the desktop DPI.

#include <shell/DesignUnits.h>

namespace Corvane::WindowApiHelpers
{
struct WindowPlacement
{
    int x;
    int y;
    int width;
    int height;
};

// 1, or the larger of 630 / work-area height and 1000 / work-area width when the work
// area is smaller than 1000 x 630 pixels.
float OpeningScale(const DesignUnits::ScreenMetrics& screen);

// 1000 x (caption + 630) DIPs converted with the desktop DPI fitted to the work area,
// divided by the opening scale, centred on the work area's size measured from the
// screen's origin.
WindowPlacement MainWindowPlacement(const DesignUnits::ScreenMetrics& screen, DesignUnits::DpiPair desktopDpi);
} // namespace Corvane::WindowApiHelpers
