// Drawing input on a real window and real Direct2D: the notifications of a shape drag and its
// commit, the pencil's point limit with the mouse and the pen, the pen's own eraser, the
// selection's bitmaps, the text menu's refusal outside a text box and the tool cursors.

#include "OperationTestSupport.h"
#include "SurfaceTestSupport.h"

#include <shell/Localization.h>

#include <gtest/gtest.h>

using namespace SurfaceTests;
using Peer = DrawDeviceTestPeer;

namespace
{
// Pixels as 0xAARRGGBB, the form WindowPixel is compared with. In the eraser test green is
// expected where the red fill has been cleared.
constexpr UINT32 kGreen = 0xFF00FF00;
constexpr UINT32 kRed = 0xFFFF0000;

class InputFixture : public WindowSurfaceFixture
{
protected:
    // Coordinates are window DIPs. The gesture has a single move, and the release repeats its
    // point. A shape drawn this way is still in progress on return, so a test that needs it as a
    // layer must press outside it or change the tool.
    void Drag(float x0, float y0, float x1, float y1)
    {
        surface.OnLeftButtonDown(x0, y0);
        surface.OnMouseMove(x1, y1);
        surface.OnLeftButtonUp(x1, y1);
    }
};

using DrawDeviceInputTest = InputFixture;
} // namespace

TEST_F(DrawDeviceInputTest, RectangleDragPostsItsNotificationsAndCommitsAtTheNextPressOutside)
{
    surface.SetTool(DrawToolRectangle);
    EXPECT_EQ("3:0 2:0", Codes(Take(), {0, 1, 2, 3}));
    Drag(100.0f, 100.0f, 200.0f, 150.0f);
    EXPECT_EQ("3:1 2:1 0:1 1:0", Codes(Take(), {0, 1, 2, 3})) << "the shape in progress can be undone";
    EXPECT_EQ(0u, Peer::LayerCount(surface)) << "kept in progress, selected";
    ASSERT_NE(nullptr, Peer::Operation(surface));

    // The point lies outside the 100..200 x 100..150 rectangle, so the press itself commits it.
    // The notifications and the layer count are read before the release to show that the commit
    // does not wait for it.
    surface.OnLeftButtonDown(400.0f, 400.0f);
    EXPECT_EQ("0:1 1:0 3:0 2:0", Codes(Take(), {0, 1, 2, 3}));
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    surface.OnLeftButtonUp(400.0f, 400.0f);

    // A click without a drag leaves two equal points; the next press drops it uncommitted.
    surface.OnLeftButtonDown(600.0f, 100.0f);
    surface.OnLeftButtonUp(600.0f, 100.0f);
    EXPECT_EQ(1u, Peer::LayerCount(surface));
}

TEST_F(DrawDeviceInputTest, PressLeftOfTheLetterboxStartsAtThePictureEdge)
{
    surface.SetFrameSize(1440, 1080); // 720 x 540 in the middle of 960 x 540
    ASSERT_TRUE(WaitForLayoutIdle());
    surface.SetTool(DrawToolLine);
    // The picture starts at (960 - 720) / 2 = 120 DIPs, so x = 20 is 100 DIPs to its left. The
    // stored point must be held at 0 rather than become negative.
    surface.OnLeftButtonDown(20.0f, 100.0f);
    std::vector<D2D1_POINT_2F> points;
    surface.GetCurrentOperation(&points, nullptr, nullptr);
    ASSERT_FALSE(points.empty());
    EXPECT_FLOAT_EQ(0.0f, points.front().x);
    surface.OnLeftButtonUp(20.0f, 100.0f);
}

TEST_F(DrawDeviceInputTest, PencilStrokePastTheLimitCommitsOnceAndSurvivesFurtherMoves)
{
    // Inactive: nothing is presented, so ten thousand moves stay quick.
    surface.ResetTool(false, nullptr, false);
    surface.SetTool(DrawToolPencil);
    surface.OnLeftButtonDown(10.0f, 10.0f);
    // x stays within 10..409 and y alternates between 10 and 11, so no two successive points are
    // equal. The limit is reached inside the loop: the stroke is committed there, and the
    // remaining moves must not begin another.
    for (int i = 1; i <= 10100; ++i) surface.OnMouseMove(10.0f + (i % 400), 10.0f + (i % 2));
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    EXPECT_EQ(nullptr, Peer::Operation(surface));
    // No operation is left at this point, so the release has nothing to finish and must still
    // succeed.
    EXPECT_EQ(S_OK, surface.OnLeftButtonUp(20.0f, 20.0f));
    EXPECT_EQ(1u, Peer::LayerCount(surface)) << "committed once";

    // The pen without a tool: the same limit, and a lift after it commits nothing more.
    surface.SetTool(DrawToolNone);
    surface.OnStylusDown(10.0f, 10.0f, L"Pen");
    for (int i = 1; i <= 10100; ++i) surface.OnStylusMove(10.0f + (i % 400), 10.0f + (i % 2), L"Pen");
    EXPECT_EQ(2u, Peer::LayerCount(surface));
    EXPECT_EQ(S_OK, surface.OnStylusUp(20.0f, 20.0f, L"Pen"));
    EXPECT_EQ(2u, Peer::LayerCount(surface));
}

TEST_F(DrawDeviceInputTest, PenEraserWithoutAToolClearsSquaresOfStrokeWidthFifty)
{
    // Set before the drag, so that the rectangle is filled with opaque red for the eraser to cut
    // into.
    Peer::SetFillColour(surface, D2D1::ColorF(0xFF0000));
    Peer::SetOverlayVisible(surface, false);
    surface.SetTool(DrawToolRectangle);
    Drag(50.0f, 50.0f, 400.0f, 300.0f);
    // Leaving the tool commits the rectangle that the drag left in progress, which gives the one
    // layer checked next.
    surface.SetTool(DrawToolNone);
    ASSERT_EQ(1u, Peer::LayerCount(surface));

    surface.OnStylusDown(200.0f, 150.0f, L"Eraser");
    ASSERT_NE(nullptr, Peer::Operation(surface));
    DrawTool type = DrawToolNone;
    Peer::Operation(surface)->GetType(&type);
    EXPECT_EQ(DrawToolEraser, type);
    // One DIP of movement is enough for a stroke. With 25 DIPs on either side of the pen it clears
    // about 175..226 x 125..175.
    surface.OnStylusMove(201.0f, 150.0f, L"Eraser");
    surface.OnStylusUp(201.0f, 150.0f, L"Eraser");
    ASSERT_EQ(2u, Peer::LayerCount(surface));
    EXPECT_EQ(0, Peer::OperationState(surface)) << "the pen's own stroke leaves the gesture state alone";

    ASSERT_EQ(S_OK, surface.Redraw());
    // 100 x 100 working pixels: 50 x 50 DIPs around the pen.
    EXPECT_EQ(kGreen, platform.WindowPixel(200, 150));
    EXPECT_EQ(kGreen, platform.WindowPixel(200, 170));
    // This point tells a square tip from a round one. It is 19 DIPs from the press in both
    // directions, about 26.9 away, so a circle of radius 25 would leave it red. The two red points
    // below lie outside the square: 185 is under its bottom edge at 175, and 160 is left of its
    // side at 175.
    EXPECT_EQ(kGreen, platform.WindowPixel(181, 131));
    EXPECT_EQ(kRed, platform.WindowPixel(200, 185));
    EXPECT_EQ(kRed, platform.WindowPixel(160, 150));

    // With a tool selected the pen is the mouse.
    surface.SetTool(DrawToolLine);
    surface.OnStylusDown(100.0f, 400.0f, L"Pen");
    // The same pen call that left the state at 0 without a tool now sets it as a mouse press does.
    EXPECT_EQ(2, Peer::OperationState(surface));
    surface.OnStylusUp(100.0f, 400.0f, L"Pen");
}

TEST_F(DrawDeviceInputTest, SelectionGivesBitmapsOfItsBox)
{
    surface.SetTool(DrawToolSelection);
    // Drops the notifications of the tool change, so that the check below sees just those of the
    // drag.
    Take();
    Drag(100.0f, 100.0f, 120.0f, 110.0f); // 40 x 20 working pixels
    EXPECT_EQ("3:1 2:1", Codes(Take(), {2, 3}));
    ASSERT_NE(nullptr, Peer::SelectionBitmap(surface));
    ASSERT_NE(nullptr, Peer::SelectionDrawingBitmap(surface));
    EXPECT_EQ(40u, Peer::SelectionBitmap(surface)->GetPixelSize().width);
    EXPECT_EQ(20u, Peer::SelectionBitmap(surface)->GetPixelSize().height);
    EXPECT_EQ(40u, Peer::SelectionDrawingBitmap(surface)->GetPixelSize().width);
    EXPECT_EQ(20u, Peer::SelectionDrawingBitmap(surface)->GetPixelSize().height);

    // A selection whose corners coincide makes none.
    DrawDevice other(platform);
    // A second surface starts without selection bitmaps, so the ones made above cannot hide a
    // wrong result here.
    ASSERT_EQ(S_OK, other.CreateDeviceResources(window.Handle()));
    other.SetFrameSize(1920, 1080);
    other.SetTool(DrawToolSelection);
    other.OnLeftButtonDown(100.0f, 100.0f);
    other.OnLeftButtonUp(100.0f, 100.0f);
    EXPECT_EQ(nullptr, Peer::SelectionBitmap(other));
    EXPECT_EQ(nullptr, Peer::SelectionDrawingBitmap(other));
    // Lets layout passes finish before `other` is destroyed at the end of the scope.
    ASSERT_TRUE(WaitForLayoutIdle());
}

TEST_F(DrawDeviceInputTest, ATextBoxDrawnRightToLeftKeepsItsEditorBoxThroughAForcedLayoutPass)
{
    surface.SetTool(DrawToolText);
    struct Drawn
    {
        const char* name;
        float x0, y0, x1, y1; // DIPs: the box spans 400..800 x 300..600 working pixels
    };
    const Drawn drags[] = {
        {"left to right, downwards", 200.0f, 150.0f, 400.0f, 300.0f},
        {"right to left, upwards", 400.0f, 300.0f, 200.0f, 150.0f},
        {"right to left, downwards", 400.0f, 150.0f, 200.0f, 300.0f},
    };
    for (const Drawn& drag : drags) {
        SCOPED_TRACE(drag.name);
        Drag(drag.x0, drag.y0, drag.x1, drag.y1);
        // Fetched anew for each drag, then kept across the layout pass: the same editor must still
        // hold the right box afterwards.
        TextEditor* editor = Peer::Editor(surface);
        ASSERT_NE(nullptr, editor);
        // ContainsPoint is asked in working pixels. (600, 450) is the centre of the box, while
        // (300, 450), used below, is 100 pixels left of it. A box kept with its left and right
        // edges swapped would not contain the centre.
        EXPECT_TRUE(editor->ContainsPoint(nullptr, 600.0f, 450.0f, FALSE)) << "after the drag";
        surface.Resize(TRUE);
        ASSERT_TRUE(WaitForLayoutIdle());
        EXPECT_TRUE(editor->ContainsPoint(nullptr, 600.0f, 450.0f, FALSE)) << "after the layout pass";
        EXPECT_FALSE(editor->ContainsPoint(nullptr, 300.0f, 450.0f, FALSE));
        // The next press outside ends this text box.
        surface.OnLeftButtonDown(900.0f, 500.0f);
        surface.OnLeftButtonUp(900.0f, 500.0f);
    }
}

TEST_F(DrawDeviceInputTest, TextMenuOnlyOverATextBox)
{
    POINT screen = {300, 300};
    // OnContextMenu takes screen coordinates, so the client point is converted first. It falls in
    // the middle of the rectangle drawn below, which makes the second refusal depend on the kind
    // of operation and not on a miss.
    ClientToScreen(window.Handle(), &screen);
    EXPECT_FALSE(surface.OnContextMenu(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    surface.SetTool(DrawToolRectangle);
    Drag(250.0f, 250.0f, 350.0f, 350.0f);
    EXPECT_FALSE(surface.OnContextMenu(static_cast<float>(screen.x), static_cast<float>(screen.y)))
        << "a shape is no text box";
}

TEST_F(DrawDeviceInputTest, EnteringShowsTheToolCursor)
{
    const struct
    {
        DrawTool tool;
        WORD icon;
    } cases[] = {{DrawToolPencil, 255},    {DrawToolArrow, 251},   {DrawToolEraser, 253}, {DrawToolLine, 254},
                 {DrawToolRectangle, 257}, {DrawToolEllipse, 252}, {DrawToolText, 258},   {DrawToolSelection, 256}};
    for (const auto& c : cases) {
        surface.SetTool(c.tool);
        surface.OnMouseEnter(0.0f, 0.0f);
        const HCURSOR icon = OperationTests::IconCursor(c.icon);
        // Checked before the comparison because GetCursor can return null too, and two nulls would
        // pass as equal.
        ASSERT_NE(nullptr, icon) << c.icon << " is compiled in";
        EXPECT_EQ(icon, GetCursor()) << c.icon;
    }
    surface.SetTool(DrawToolNone);
    surface.OnMouseEnter(0.0f, 0.0f);
    // The system arrow is a shared cursor: loading it again gives the same handle, so handles can
    // be compared.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), GetCursor());
    surface.OnMouseLeave();
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), GetCursor());
}
