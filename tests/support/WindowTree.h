#pragma once
// A window's children and their places, read with plain window calls: they serve for the
// windows of this process and for those of a program started by a test alike.

#include <windows.h>

#include <vector>

namespace testsupport
{
// The children of a window, in the order of creation.
inline std::vector<HWND> DirectChildren(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// A child's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}
} // namespace testsupport
