#pragma once
// What the screen shows, read back the way a screen grab reads it: a GDI blit from the
// screen's DC, which under this Wine matches a grab of the X server.

#include <windows.h>

#include <vector>

namespace testsupport
{
struct ScreenPicture
{
    int width = 0;
    int height = 0;
    std::vector<UINT32> pixels; // 0x00RRGGBB, top-down rows

    UINT32 At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu; }
    // The spread of the grey levels (largest minus smallest luminance, 0-255).
    int GreySpread() const;
    // How many pixels differ from `colour` by more than `tolerance` in a channel.
    size_t NotLike(UINT32 colour, int tolerance) const;
    bool operator==(const ScreenPicture& other) const { return pixels == other.pixels; }
    bool operator!=(const ScreenPicture& other) const { return pixels != other.pixels; }
};

// The screen's pixels in a rectangle of screen coordinates.
ScreenPicture GrabScreen(const RECT& screenRect);
// The screen's pixels over a window's client area; `inset` pixels left out at each edge.
ScreenPicture GrabClient(HWND window, int inset = 0);
// Whether two colours differ by at most `tolerance` in each channel.
bool Near(UINT32 a, UINT32 b, int tolerance);

// A shown, topmost pop-up window filled with `background` by GDI, with one child of the given
// client size at (20, 20) that nothing but its render target draws on (its class has no
// background brush): the kind of window every surface and control of the program has.
class ShownChild
{
public:
    ShownChild(int width, int height, COLORREF background);
    ~ShownChild();
    ShownChild(const ShownChild&) = delete;
    ShownChild& operator=(const ShownChild&) = delete;

    HWND parent = nullptr;
    HWND child = nullptr;

private:
    HBRUSH m_background = nullptr;
};
} // namespace testsupport
