// The linear layout over real child windows of a hidden parent.

#include <controls/LinearLayout.h>

#include "ControlTestSupport.h"

using namespace ControlTest;

namespace
{
// The position of a child in its parent's client area.
POINT PositionOf(IWindow* child)
{
    // GetWindowRect answers in screen coordinates, so the corner is converted through the client
    // area of the child's parent, which makes it comparable with the origin given to the layout.
    RECT rect{};
    GetWindowRect(HwndOf(child), &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(GetParent(HwndOf(child)), &corner);
    return corner;
}

TEST(LinearLayoutTest, PlacesChildrenInARowOrAColumnFromTheOriginWithTheGap)
{
    struct Case
    {
        const char* name;
        float originX, originY;
        BYTE vertical;
        float gap;
        std::vector<POINT> expected; // children of 30 x 20, 50 x 25 and 10 x 10 pixels
    };
    // The origin and the gap each lose their fraction toward zero before they are added. In the
    // first row 10.7 becomes 10 and 4.9 becomes 4, so the children stand at 10, 10 + 30 + 4 = 44
    // and 44 + 50 + 4 = 98. In the last column -1.2 becomes -1 and -0.9 becomes 0, giving -1, 19
    // and 44; rounding down would give other places.
    const Case cases[] = {
        {"row", 10.7f, 5.2f, 0, 4.9f, {{10, 5}, {44, 5}, {98, 5}}},
        {"column", 0.5f, 3.9f, 1, 2.0f, {{0, 3}, {0, 25}, {0, 52}}},
        {"row overlapping", 20.0f, 0.0f, 0, -2.5f, {{20, 0}, {48, 0}, {96, 0}}},
        {"column from a negative origin", -3.7f, -1.2f, 1, -0.9f, {{-3, -1}, {-3, 19}, {-3, 44}}},
    };
    TestParent parent;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<ILinearLayout> layout;
        ASSERT_EQ(S_OK, LinearLayout::Create(layout.Out()));
        ComPtr<IWindowLayout> windows;
        ASSERT_EQ(S_OK, layout.As(windows));
        ASSERT_EQ(S_OK, windows->SetMainWindow(parent.Window()));
        std::vector<ComPtr<IWindow>> children;
        for (SIZE size : {SIZE{30, 20}, SIZE{50, 25}, SIZE{10, 10}}) {
            ComPtr<IWindow> child;
            // Created at 300, 300, away from the expected places, so a layout that moves nothing
            // fails.
            ASSERT_EQ(S_OK,
                      Factory()->CreateWindowWithoutHandler(300, 300, static_cast<UINT>(size.cx),
                                                            static_cast<UINT>(size.cy), parent.Window(), child.Out()));
            // Goes in as 0 for each child, yet the expected places follow the order of insertion.
            UINT index = 0;
            ASSERT_EQ(S_OK, windows->InsertChildWindow(child.Get(), &index));
            children.push_back(child);
        }
        layout->SetOrigin(c.originX, c.originY);
        layout->SetVertical(c.vertical);
        layout->SetGap(c.gap);
        EXPECT_EQ(S_OK, windows->UpdateLayout());
        for (size_t i = 0; i < children.size(); ++i) {
            const POINT at = PositionOf(children[i].Get());
            EXPECT_EQ(c.expected[i].x, at.x) << "child " << i;
            EXPECT_EQ(c.expected[i].y, at.y) << "child " << i;
            UINT width = 0;
            children[i]->GetSize(&width, nullptr);
            EXPECT_EQ(i == 0 ? 30u : i == 1 ? 50u : 10u, width) << "children are not resized";
        }
        // The parent outlives the case, so the children are destroyed here instead of piling up
        // under it until the test ends.
        for (const ComPtr<IWindow>& child : children) DestroyWindow(HwndOf(child.Get()));
    }
}

TEST(LinearLayoutTest, ShowChildrenShowsAndHidesEveryChildAndIsHarmlessWhenEmpty)
{
    ComPtr<ILinearLayout> layout;
    ASSERT_EQ(S_OK, LinearLayout::Create(layout.Out()));
    EXPECT_EQ(S_OK, layout->ShowChildren(0));
    EXPECT_EQ(S_OK, layout->ShowChildren(1));
    ComPtr<IWindowLayout> windows;
    ASSERT_EQ(S_OK, layout.As(windows));
    // Unlike ShowChildren above, the layout step needs a main window and reports its absence as an
    // error.
    EXPECT_EQ(E_POINTER, windows->UpdateLayout()) << "no main window";
    // COM identity: asking for IUnknown must give the same pointer as the layout's own conversion
    // to IUnknown, or callers could not compare objects.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, layout->QueryInterface(IID_IUnknown, identity.Out()));
    EXPECT_EQ(static_cast<IUnknown*>(layout.Get()), identity.Get());

    TestParent parent;
    windows->SetMainWindow(parent.Window());
    EXPECT_EQ(S_OK, windows->UpdateLayout()) << "no children: the client rectangle's result";
    std::vector<ComPtr<IWindow>> children(2);
    for (ComPtr<IWindow>& child : children) {
        ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(0, 0, 10, 10, parent.Window(), child.Out()));
        UINT index = 0;
        windows->InsertChildWindow(child.Get(), &index);
    }
    for (BYTE show : {BYTE{0}, BYTE{1}, BYTE{0}}) {
        EXPECT_EQ(S_OK, layout->ShowChildren(show));
        for (const ComPtr<IWindow>& child : children) {
            // The style bit is read because IsWindowVisible also asks the ancestors: the parent is
            // never shown, so it would answer false for a shown child too.
            const bool visible = (GetWindowLongW(HwndOf(child.Get()), GWL_STYLE) & WS_VISIBLE) != 0;
            EXPECT_EQ(show != 0, visible);
        }
    }
}
} // namespace
