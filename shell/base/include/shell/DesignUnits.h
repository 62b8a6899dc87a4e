#pragma once
// Design units: DIPs of 1/96 inch on a 1000 x 640 design canvas. Conversions use the
// desktop DPI, lowered when the work area is too small for the design.

#include <d2d1.h>
#include <windows.h>

namespace DesignUnits
{
constexpr float kDesignWidth = 1000.0f;
constexpr float kOpeningHeight = 630.0f; // the main window's opening size
constexpr float kScaleHeight = 640.0f;   // the UI scale and the main window's smallest size
constexpr float kFitHeight = 660.0f;     // fitting the DPI
constexpr float kLowestFittedDpi = 92.0f;

struct DpiPair
{
    float x;
    float y;
};

// What the rules read of the screen: the primary work area and the caption height, in pixels.
struct ScreenMetrics
{
    int workWidth;
    int workHeight;
    int captionHeight;
};

// Fits a DPI pair in place so that kDesignWidth x (caption + designHeight) DIPs fit the
// work area; a pair that already fits stays as it is, a lowered one is never below 92.
void FitDpi(DpiPair& dpi, const ScreenMetrics& screen, float designHeight = kFitHeight);

// The factor by which the child windows are shrunk on a small work area (1 when it fits).
float UiScaleFor(const ScreenMetrics& screen);

// The primary screen's work area and caption height, read now.
ScreenMetrics ReadScreenMetrics();
} // namespace DesignUnits

// The fitted conversions: each asks the desktop DPI again, fits it, then converts.
void FitDpiToWorkArea(float& dpiX, float& dpiY);
void GetDesktopDpi(float* dpiX, float* dpiY);
void PixelsToDips(int x, int y, int* dipX, int* dipY);
D2D1_POINT_2F PixelsToDips(float x, float y);
D2D1_POINT_2F LParamToDips(LPARAM lParam);
void DipsToPixels(int x, int y, int* pixelX, int* pixelY);
void DipsToPixels(int width, int height, UINT* pixelWidth, UINT* pixelHeight);
float DipsToPixels(float length);
float ScaleToFittedDpi(float length);
float GetUiScale();
