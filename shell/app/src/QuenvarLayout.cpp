/*
 * Computes where the main window's child windows go and moves them there, for a full layout or for
 * showing and hiding bars. Measure first collects the client size and the sizes the bars report,
 * and everything later is arithmetic on those numbers. PlaceChildWindows positions all the
 * children, and UpdateLayout calls it with the window's current client area. ToggleBars moves just
 * the bars, the working area or both. Children are found by row index, so the array order must
 * match the row constants.
 */
#include <shell/QuenvarApplication.h>

namespace
{
// Where one child goes: a position in the main window's client area and a size, or no size
// when the child keeps its own.
struct ChildPlace
{
    int x;
    int y;
    int width;
    int height;
    bool keepsSize;
};

// Differences such as H - 2 * hT go negative in a small window; a height of 60 with a top bar of
// 40 gives -20, which becomes 0 here instead of wrapping to a huge UINT.
UINT Length(int value)
{
    return static_cast<UINT>(value > 0 ? value : 0);
}

// The client area's width and height, and the bars' sizes as they report them: the top and
// bottom bars' heights, the bottom-right bar's width and height, the left and right bars'
// widths.
struct Measures
{
    int width;
    int height;
    int top;
    int bottom;
    int bottomRightWidth;
    int bottomRightHeight;
    int left;
    int right;
};

// E_POINTER when a child is missing; otherwise what the bars' GetSize calls return.
HRESULT Measure(IWindow* const (&children)[kChildWindowCount], const RECT& client, Measures* measures)
{
    // All the children are checked before the first call, so a missing one is reported before
    // anything has been measured or moved.
    for (IWindow* child : children)
        if (!child) return E_POINTER;

    UINT topHeight = 0, bottomHeight = 0, bottomRightWidth = 0, bottomRightHeight = 0, leftWidth = 0, rightWidth = 0;
    HRESULT hr = children[kTopBarRow]->GetSize(nullptr, &topHeight);
    if (SUCCEEDED(hr)) hr = children[kBottomBarRow]->GetSize(nullptr, &bottomHeight);
    if (SUCCEEDED(hr)) hr = children[kBottomRightBarRow]->GetSize(&bottomRightWidth, &bottomRightHeight);
    if (SUCCEEDED(hr)) hr = children[kLeftBarRow]->GetSize(&leftWidth, nullptr);
    if (SUCCEEDED(hr)) hr = children[kRightBarRow]->GetSize(&rightWidth, nullptr);
    // The measures are written only once all five calls have succeeded, so a failure leaves the
    // caller's struct as it was.
    if (SUCCEEDED(hr)) {
        measures->width = client.right - client.left;
        measures->height = client.bottom - client.top;
        measures->top = static_cast<int>(topHeight);
        measures->bottom = static_cast<int>(bottomHeight);
        measures->bottomRightWidth = static_cast<int>(bottomRightWidth);
        measures->bottomRightHeight = static_cast<int>(bottomRightHeight);
        measures->left = static_cast<int>(leftWidth);
        measures->right = static_cast<int>(rightWidth);
    }
    return hr;
}
} // namespace

HRESULT PlaceChildWindows(IWindow* const (&children)[kChildWindowCount], const RECT& client, BarPlacement placement)
{
    Measures measures{};
    HRESULT hr = Measure(children, client, &measures);
    if (FAILED(hr)) return hr;
    // The names bind by position to the fields of Measures, all of them int. Reordering the fields
    // would swap values here and in ToggleBars without a compile error.
    const auto [W, H, hT, hB, wBR, hBR, wL, wR] = measures;

    ChildPlace places[kChildWindowCount] = {};
    if (placement == BarPlacement::AtTheEdges) {
        // The edge layout takes both bottom bars' height from hT and the right bar's width from
        // wL. With H = 640 and hT = 40 the bottom row starts at 600, and the side bars run from 40
        // for 560 pixels.
        places[kTopBarRow] = {0, 0, W, hT, false};
        places[kBottomBarRow] = {0, H - hT, W - wBR, hT, false};
        places[kBottomRightBarRow] = {W - wBR, H - hT, wBR, hT, false};
        places[kLeftBarRow] = {0, hT, wL, H - 2 * hT, false};
        places[kRightBarRow] = {W - wL, hT, wL, H - 2 * hT, false};
    } else {
        // Here the bars lie just outside the client area: the top bar ends at y = 0, the left bar
        // ends at x = 0, and the others start at H or W.
        places[kTopBarRow] = {0, -hT, W, hT, false};
        places[kBottomBarRow] = {0, H, W - wBR, hB, false};
        places[kBottomRightBarRow] = {W - wBR, H, 0, 0, true};
        places[kLeftBarRow] = {-wL, hT, wL, H - hT - hB, false};
        places[kRightBarRow] = {W, hT, wR, H - hT - hBR, false};
    }
    // These two rows are the same for both placements. With W = 1000, wL = 60 and hT = 40, the
    // first goes to (870, 50) and keeps its own size.
    places[kFullScreenRow] = {W - 2 * wL - 10, hT + 10, 0, 0, true};
    places[kPreviewRow] = {0, 0, W, H, false};

    // The first failure ends the loop and is returned; children already placed stay at their new
    // positions.
    for (UINT row = 0; row < kChildWindowCount && SUCCEEDED(hr); ++row) {
        const ChildPlace& place = places[row];
        hr = children[row]->SetPosition(place.x, place.y);
        if (SUCCEEDED(hr) && !place.keepsSize) hr = children[row]->SetSize(Length(place.width), Length(place.height));
    }
    return hr;
}

HRESULT QuenvarLayout::UpdateLayout()
{
    if (!m_mainWindow) return E_POINTER;
    RECT client{};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (FAILED(hr)) return hr;
    // The rows are indexed without further checks below, so a list that is still too short is
    // refused here.
    if (m_children.size() < kChildWindowCount) return E_UNEXPECTED;
    IWindow* children[kChildWindowCount] = {};
    for (UINT row = 0; row < kChildWindowCount; ++row) children[row] = m_children[row].Get();
    return PlaceChildWindows(children, client, BarPlacement::AtTheEdges);
}

HRESULT ToggleBars(IWindow* const (&children)[kChildWindowCount], const RECT& client, BarToggle toggle, bool shown)
{
    Measures measures{};
    HRESULT hr = Measure(children, client, &measures);
    if (FAILED(hr)) return hr;
    const auto [W, H, hT, hB, wBR, hBR, wL, wR] = measures;

    // Hiding with command 5 leaves the bars where they are.
    const bool barsMove = shown || toggle != BarToggle::WorkingArea;
    if (barsMove) {
        // The loop below indexes this array by row, so the entries must stay in the order of the
        // row constants. Only positions change; each bar keeps its size and is aligned by its own
        // reported width or height.
        const POINT places[] = {
            shown ? POINT{0, 0} : POINT{0, -hT},                 // top bar
            shown ? POINT{0, H - hB} : POINT{0, H},              // bottom bar
            shown ? POINT{W - wBR, H - hBR} : POINT{W - wBR, H}, // bottom-right bar
            shown ? POINT{0, hT} : POINT{-wL, hT},               // left bar
            shown ? POINT{W - wR, hT} : POINT{W, hT},            // right bar
        };
        for (UINT row = kTopBarRow; row <= kRightBarRow && SUCCEEDED(hr); ++row)
            hr = children[row]->SetPosition(places[row].x, places[row].y);
    }
    // With the bars shown, the area is inset by wL at both sides and hT at top and bottom: a 1000
    // x 640 client with wL = 60 and hT = 40 gives 880 x 560 at (60, 40). Hidden, it fills the
    // client area.
    if (SUCCEEDED(hr) && toggle != BarToggle::BarsOnly) {
        IWindow* area = children[kPreviewRow];
        hr = shown ? area->SetPosition(wL, hT) : area->SetPosition(0, 0);
        if (SUCCEEDED(hr))
            hr = shown ? area->SetSize(Length(W - 2 * wL), Length(H - 2 * hT)) : area->SetSize(Length(W), Length(H));
    }
    return hr;
}
