#include "ScreenGrab.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace testsupport
{
namespace
{
int Luminance(UINT32 pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return (r * 299 + g * 587 + b * 114) / 1000;
}
} // namespace

bool Near(UINT32 a, UINT32 b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

int ScreenPicture::GreySpread() const
{
    if (pixels.empty()) return 0;
    int low = 255, high = 0;
    for (const UINT32 pixel : pixels) {
        const int grey = Luminance(pixel);
        low = std::min(low, grey);
        high = std::max(high, grey);
    }
    return high - low;
}

size_t ScreenPicture::NotLike(UINT32 colour, int tolerance) const
{
    return static_cast<size_t>(
        std::count_if(pixels.begin(), pixels.end(), [&](UINT32 pixel) { return !Near(pixel, colour, tolerance); }));
}

ScreenPicture GrabScreen(const RECT& rect)
{
    ScreenPicture picture;
    picture.width = std::max<LONG>(rect.right - rect.left, 0);
    picture.height = std::max<LONG>(rect.bottom - rect.top, 0);
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    if (picture.pixels.empty()) return picture;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(UINT32));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

ScreenPicture GrabClient(HWND window, int inset)
{
    RECT client{};
    GetClientRect(window, &client);
    InflateRect(&client, -inset, -inset);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    return GrabScreen(client);
}
ShownChild::ShownChild(int width, int height, COLORREF background)
{
    static const bool registered = [] {
        WNDCLASSW parentClass{};
        parentClass.lpfnWndProc = DefWindowProcW;
        parentClass.hInstance = GetModuleHandleW(nullptr);
        parentClass.lpszClassName = L"VeltrixShownParent";
        WNDCLASSW childClass = parentClass;
        childClass.lpszClassName = L"VeltrixShownChild";
        return RegisterClassW(&parentClass) != 0 && RegisterClassW(&childClass) != 0;
    }();
    if (!registered) return;
    m_background = CreateSolidBrush(background);
    parent = CreateWindowExW(WS_EX_TOPMOST, L"VeltrixShownParent", L"", WS_POPUP, 40, 40, width + 40, height + 40,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetClassLongPtrW(parent, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(m_background));
    child = CreateWindowExW(0, L"VeltrixShownChild", L"", WS_CHILD | WS_VISIBLE, 20, 20, width, height, parent,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    UpdateWindow(parent);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

ShownChild::~ShownChild()
{
    if (parent) DestroyWindow(parent);
    if (m_background) DeleteObject(m_background);
}
} // namespace testsupport
