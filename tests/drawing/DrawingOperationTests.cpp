// Drawing operations on real Direct2D WIC-bitmap targets: shapes, handles, hit tests and
// their cursors, moves, bounds, text, pictures and the pencil's stroke.

#include <drawing/DrawingOperation.h>
#include <shell/GraphicsFactories.h>
#include <drawing/OperationGeometry.h>
#include "OperationTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

using namespace OperationTests;

// The allocation the create function makes can be made to fail.
namespace
{
// While this is true, both replacement allocators below return null for every nothrow request in
// the test program. The test that sets it must clear it again before doing anything else.
std::atomic<bool> g_failNothrowNew{false};
}
// Defining this operator replaces the library's nothrow new for the whole program, so the create
// function meets it without knowing. Ordinary throwing new is not replaced and keeps working while
// the flag is set.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_failNothrowNew) return nullptr;
    // malloc(0) may return null, which a caller of nothrow new would read as a failed allocation.
    // Asking for one byte instead keeps null for real failures and for the flag.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // The array form needs its own check. The library's default nothrow new[] goes through the
    // throwing new[], so it would never reach the replacement above and would ignore the flag.
    if (g_failNothrowNew) return nullptr;
    return std::malloc(size ? size : 1);
}

namespace
{
// Each coordinate may be off by less than 0.001. That absorbs float rounding in values such as
// 310/3, while at coordinates of a few hundred a float still resolves about 0.00003. A NaN
// coordinate makes the comparison false, so it never matches.
MATCHER_P(NearPoint, expected, "")
{
    return std::fabs(arg.x - expected.x) < 1e-3f && std::fabs(arg.y - expected.y) < 1e-3f;
}

// EXPECT is used here and in the two helpers below because the fatal ASSERT macros only work in
// functions that return void. After a failed call the test goes on with whatever the vector holds,
// so a caller that indexes the result depends on the call having succeeded.
std::vector<D2D1_POINT_2F> PointsOf(IDrawGeometryOperation* operation)
{
    std::vector<D2D1_POINT_2F> points;
    EXPECT_EQ(S_OK, operation->GetPoints(&points));
    return points;
}

// The position in the returned vector is the handle's key, the number that later decides which
// coordinates a drag changes.
std::vector<D2D1_POINT_2F> HandlesOf(IDrawGeometryOperation* operation)
{
    std::vector<D2D1_POINT_2F> points;
    EXPECT_EQ(S_OK, operation->GetSecondPoints(&points));
    return points;
}

// The vector starts empty, so this suits only the kinds that report a low and a high corner. Tests
// of kinds without bounds call GetBounds themselves with a filled vector, to see that it comes
// back untouched.
std::vector<D2D1_POINT_2F> BoundsOf(IDrawGeometryOperation* operation)
{
    std::vector<D2D1_POINT_2F> bounds;
    EXPECT_EQ(S_OK, operation->GetBounds(&bounds));
    return bounds;
}

// googletest builds a new fixture for each test, so no test sees another's pixels. Many tests
// compare with kClear without filling first and so rely on the target starting out clear.
// Coordinates must stay within 400 by 300 to be read back as pixels.
class DrawingOperationTest : public testing::Test
{
protected:
    void TearDown() override { canvas.Target()->SetTransform(D2D1::Matrix3x2F::Identity()); }

    PixelTarget canvas{400, 300};
};
} // namespace

// ---- identity -------------------------------------------------------------------------------

TEST_F(DrawingOperationTest, IdentityIsTheImageOperationAndTheOtherInterfaceIsReachable)
{
    EXPECT_EQ(E_POINTER, CreateDrawGeometryOperation(nullptr));
    ComPtr<IImageOperation> identity;
    ASSERT_EQ(S_OK, CreateDrawGeometryOperation(identity.Out()));

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, identity.As(unknown));
    // COM requires that asking any interface of an object for IUnknown gives the same pointer. The
    // object has two interfaces, each with an IUnknown base of its own, so this pins down which
    // one is the identity: the one under IImageOperation.
    EXPECT_EQ(static_cast<IUnknown*>(identity.Get()), unknown.Get());

    ComPtr<IDrawGeometryOperation> drawing;
    ASSERT_EQ(S_OK, identity.As(drawing));
    ComPtr<IUnknown> back;
    ASSERT_EQ(S_OK, drawing.As(back));
    EXPECT_EQ(unknown.Get(), back.Get()) << "every interface leads to the same identity";

    // The pointer starts as a non-null junk value. Only then does the null check below show that a
    // refused QueryInterface cleared it, and not that it was null all along.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, identity->QueryInterface(__uuidof(IWindow), &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, identity->QueryInterface(__uuidof(IDrawGeometryOperation), nullptr));
}

TEST_F(DrawingOperationTest, FailedAllocationGivesEFailAndLeavesTheOutPointer)
{
    // This is a marker address that is never dereferenced. A raw pointer holds it because a ComPtr
    // would try to release it at the end of the test.
    IImageOperation* untouched = reinterpret_cast<IImageOperation*>(0x1234);
    g_failNothrowNew = true;
    // The result is stored and the flag cleared before anything is checked, so only the create
    // call runs with failing allocations. Checking inside the flagged stretch could make the test
    // framework's own nothrow requests fail too.
    const HRESULT hr = CreateDrawGeometryOperation(&untouched);
    g_failNothrowNew = false;
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ(reinterpret_cast<IImageOperation*>(0x1234), untouched);
}

// ---- geometry arithmetic ------------------------------------------------------------------

struct ArrowCase
{
    // The name is also the suffix of the generated test name, so it must be unique within its
    // table and made of letters and digits only.
    const char* name;
    D2D1_POINT_2F tail, tip;
    float width;
    D2D1_POINT_2F outline[7]; // T, P1, P2, Q1, Q2, R1, R2
    // Expected corners of GetBounds: the extremes of the seven outline points, grown by 3 on each
    // side. For "level" the points span x 100 to 300 and y 70 to 130, which gives (97, 67) and
    // (303, 133).
    D2D1_POINT_2F low, high;
};

// The fixture supplies the render target and the parameter interface supplies the row. Deriving
// from testing::TestWithParam as well would bring in testing::Test a second time.
class ArrowOutlineTest : public DrawingOperationTest, public testing::WithParamInterface<ArrowCase>
{
};

// The same row is checked twice: first the pure arithmetic, which needs no render target, then the
// bounds of a real arrow operation built from the same tail, tip and width.
TEST_P(ArrowOutlineTest, OutlinePointsAndBounds)
{
    const ArrowCase& c = GetParam();
    const OperationGeometry::ArrowOutline outline = OperationGeometry::ComputeArrowOutline(c.tail, c.tip, c.width);
    // The order must match the outline array of ArrowCase: tip, head base, joints of shaft and
    // head, then tail, with the left point of each pair first. Swapping a pair here would fail
    // each row.
    const D2D1_POINT_2F got[7] = {outline.tip,        outline.leftBase, outline.rightBase, outline.leftJoint,
                                  outline.rightJoint, outline.leftTail, outline.rightTail};
    for (int i = 0; i < 7; ++i) EXPECT_THAT(got[i], NearPoint(c.outline[i])) << c.name << " point " << i;

    ComPtr<IDrawGeometryOperation> arrow = MakeOperation(DrawToolArrow, {c.tail, c.tip}, canvas.Target(), c.width);
    EXPECT_THAT(BoundsOf(arrow.Get()), testing::ElementsAre(NearPoint(c.low), NearPoint(c.high))) << c.name;
}

// For "slanted" the length is 50 and the direction (0.6, 0.8). The head is 15 long, so its base is
// centred on (21, 28), and 15 to each side gives (9, 37) and (33, 19); the shaft goes 5 to each
// side. "short" is 10 long where a full head needs 30, so the head shrinks in proportion: 10 to
// each side at the tail, with the joints at a third of that, 10/3, falling on the tail points.
INSTANTIATE_TEST_SUITE_P(Arrows, ArrowOutlineTest,
                         testing::Values(
                             // Head 1.5 w long and 3 w wide, shaft w wide.
                             ArrowCase{"level",
                                       P(100, 100),
                                       P(300, 100),
                                       20.0f,
                                       {P(300, 100), P(270, 130), P(270, 70), P(270, 110), P(270, 90), P(100, 110),
                                        P(100, 90)},
                                       P(97, 67),
                                       P(303, 133)},
                             ArrowCase{"slanted",
                                       P(0, 0),
                                       P(30, 40),
                                       10.0f,
                                       {P(30, 40), P(9, 37), P(33, 19), P(17, 31), P(25, 25), P(-4, 3), P(4, -3)},
                                       P(-7, -6),
                                       P(36, 43)},
                             // Shorter than its head: one triangle from the tail to the tip.
                             ArrowCase{"short",
                                       P(100, 100),
                                       P(110, 100),
                                       20.0f,
                                       {P(110, 100), P(100, 110), P(100, 90), P(100, 310.0f / 3.0f),
                                        P(100, 290.0f / 3.0f), P(100, 310.0f / 3.0f), P(100, 290.0f / 3.0f)},
                                       P(97, 87),
                                       P(113, 113)}),
                         [](const testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

TEST_F(DrawingOperationTest, ArrowPixelsShowShaftAndHeadAndAShortArrowIsOnlyAHead)
{
    ComPtr<IDrawGeometryOperation> arrow =
        MakeOperation(DrawToolArrow, {P(100, 100), P(300, 100)}, canvas.Target(), 20.0f, 0x0000FF);
    // Handles are drawn only on a selected operation. Left on, they would cover the ends of the
    // arrow and count as ink in the extent checks below.
    arrow->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(arrow.Get()));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(200, 100)) << "shaft";
    // The shaft is 20 wide around y = 100 and so covers 90 to 110: 106 is inside and 116 outside.
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(200, 106)) << "shaft, w wide";
    EXPECT_EQ(kClear, canvas.Pixel(200, 116)) << "beside the shaft";
    // The head's half width equals the distance to the tip. At x = 275 that is 25, so the head
    // reaches down to y = 125 and 122 is covered, though it is well outside the shaft.
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(275, 122)) << "head, 3 w wide";
    EXPECT_EQ(kClear, canvas.Pixel(305, 100)) << "past the tip";
    const RECT drawn = canvas.InkBounds(); // inside its bounds (97, 67) to (303, 133)
    EXPECT_GE(drawn.left, 97);
    EXPECT_GE(drawn.top, 67);
    EXPECT_LE(drawn.right, 303);
    EXPECT_LE(drawn.bottom, 133);

    // The first arrow has to go, because InkBounds measures everything on the target and not just
    // the last drawing.
    canvas.Fill(kClear);
    ComPtr<IDrawGeometryOperation> stub =
        MakeOperation(DrawToolArrow, {P(100, 100), P(110, 100)}, canvas.Target(), 20.0f, 0x0000FF);
    stub->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(stub.Get()));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(102, 100));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(101, 107)) << "the base is 20 wide at the tail";
    const RECT ink = canvas.InkBounds();
    // The triangle spans x 100 to 110 and y 90 to 110. The limits leave 2 units on each side for
    // smoothed edges. A head of full size would be 30 long and 60 wide and would break them.
    EXPECT_GE(ink.left, 98);
    EXPECT_LE(ink.right, 112);
    EXPECT_GE(ink.top, 88);
    EXPECT_LE(ink.bottom, 112);
}

TEST_F(DrawingOperationTest, ArrowOutlineFollowsAChangedStrokeWidthAtTheNextDrawing)
{
    ComPtr<IDrawGeometryOperation> arrow =
        MakeOperation(DrawToolArrow, {P(100, 100), P(300, 100)}, canvas.Target(), 20.0f);
    // Setting the width involves no render target. The test reads the bounds only after the next
    // drawing, which is the point from which the new outline is promised. At width 40 the head
    // reaches 60 to each side, so y spans 40 to 160 before the margin of 3.
    arrow->SetStrokeWidth(40.0f);
    ASSERT_EQ(S_OK, canvas.DrawOperation(arrow.Get()));
    // Head 60 long and 120 wide now.
    EXPECT_THAT(BoundsOf(arrow.Get()), testing::ElementsAre(NearPoint(P(97, 37)), NearPoint(P(303, 163))));
}

struct HandleCase
{
    const char* name;
    D2D1_POINT_2F start, end;
    // The keys run around the box from the start corner, first along x to the end point's x. Key 2
    // is (end.x, start.y), key 4 the end corner and key 6 (start.x, end.y); the odd keys are the
    // middles of the sides between them.
    D2D1_POINT_2F handles[8];
};

class HandlePointTest : public DrawingOperationTest, public testing::WithParamInterface<HandleCase>
{
};

// The order matters as much as the positions, since dragging picks the coordinates to change by
// key. A box with the right eight points in another order would resize from the wrong side.
TEST_P(HandlePointTest, EightPositionsInKeyOrder)
{
    const HandleCase& c = GetParam();
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {c.start, c.end}, canvas.Target());
    const std::vector<D2D1_POINT_2F> handles = HandlesOf(box.Get());
    ASSERT_EQ(8u, handles.size());
    for (int key = 0; key < 8; ++key) EXPECT_THAT(handles[key], NearPoint(c.handles[key])) << c.name << " key " << key;
}

INSTANTIATE_TEST_SUITE_P(Boxes, HandlePointTest,
                         testing::Values(
                             // Dragged from the bottom-right to the top-left: key 0 stays at the start corner.
                             HandleCase{"rightToLeft",
                                        P(300, 200),
                                        P(100, 50),
                                        {P(300, 200), P(200, 200), P(100, 200), P(100, 125), P(100, 50), P(200, 50),
                                         P(300, 50), P(300, 125)}},
                             // Whole units: the far corner lies short of the end point.
                             HandleCase{"fractional",
                                        P(10.5f, 20),
                                        P(0.2f, 9.4f),
                                        {P(10.5f, 20), P(5.5f, 20), P(0.5f, 20), P(0.5f, 15), P(0.5f, 10), P(5.5f, 10),
                                         P(10.5f, 10), P(10.5f, 15)}},
                             HandleCase{"oddSides",
                                        P(0, 0),
                                        P(7, 5),
                                        {P(0, 0), P(3, 0), P(7, 0), P(7, 2), P(7, 5), P(3, 5), P(0, 5), P(0, 2)}}),
                         [](const testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

// ---- hit tests, cursors and moves -----------------------------------------------------------

TEST_F(DrawingOperationTest, HandleFourOfABoxDrawnRightToLeftMovesItsLastPoint)
{
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {P(300, 200), P(100, 50)}, canvas.Target());
    // The cursor is cleared first, so that finding the handle cursor afterwards proves that this
    // hit test set it. The same step comes before the other cursor checks.
    SetCursor(nullptr);
    // The point is one unit from the end corner (100, 50), inside the square of handle 4. TRUE
    // means the button is down, so the hit also grabs the handle for the MoveBy that follows.
    ASSERT_EQ(1, box->HitTest(canvas.Target(), P(101, 51), TRUE));
    EXPECT_EQ(IconCursor(kCursorHandle), GetCursor());
    // Without this the comparison above could pass with null on both sides, if the icon were not
    // found and the cursor had stayed cleared.
    ASSERT_NE(nullptr, IconCursor(kCursorHandle)) << "the cursor icons are compiled in";

    // MoveBy carries no position of its own; it acts on what the last pressed hit test grabbed.
    // Here only the end point changes, from (100, 50) to (80, 40), and the start corner stays.
    ASSERT_EQ(S_OK, box->MoveBy(canvas.Target(), -20.0f, -10.0f));
    EXPECT_THAT(PointsOf(box.Get()), testing::ElementsAre(NearPoint(P(300, 200)), NearPoint(P(80, 40))));
    const std::vector<D2D1_POINT_2F> handles = HandlesOf(box.Get());
    EXPECT_THAT(handles[0], NearPoint(P(300, 200)));
    EXPECT_THAT(handles[4], NearPoint(P(80, 40)));

    // The geometry followed: the moved corner is part of the body now.
    SetCursor(nullptr);
    // x = 90 lies outside the old box, which began at 100, and inside the moved one, which begins
    // at 80. A hit is possible only if the shape was rebuilt after the move.
    EXPECT_EQ(1, box->HitTest(canvas.Target(), P(90, 80), FALSE));
    EXPECT_EQ(IconCursor(kCursorBodyHover), GetCursor());
}

struct HandleMoveCase
{
    int key;
    D2D1_POINT_2F start, end; // after a move by (10, 20) of a box from (100, 100) to (200, 200)
};

class HandleMoveTest : public DrawingOperationTest, public testing::WithParamInterface<HandleMoveCase>
{
};

// Each row builds a fresh box, asks it where the handle of that key is, presses exactly there and
// drags. The handle is looked up and not computed, so this test depends on the key order alone.
TEST_P(HandleMoveTest, KeyDecidesWhichCoordinatesMove)
{
    const HandleMoveCase& c = GetParam();
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolEllipse, {P(100, 100), P(200, 200)}, canvas.Target());
    const D2D1_POINT_2F handle = HandlesOf(box.Get())[c.key];
    ASSERT_EQ(1, box->HitTest(canvas.Target(), handle, TRUE));
    ASSERT_EQ(S_OK, box->MoveBy(canvas.Target(), 10.0f, 20.0f));
    EXPECT_THAT(PointsOf(box.Get()), testing::ElementsAre(NearPoint(c.start), NearPoint(c.end)));
}

// A corner changes two coordinates and a side handle one. Keys 0, 6 and 7 move start.x, keys 2, 3
// and 4 move end.x, keys 0 to 2 move start.y and keys 4 to 6 move end.y. Key 2, for example, turns
// (100, 100) and (200, 200) into (100, 120) and (210, 200).
INSTANTIATE_TEST_SUITE_P(
    Keys, HandleMoveTest,
    testing::Values(HandleMoveCase{0, P(110, 120), P(200, 200)}, HandleMoveCase{1, P(100, 120), P(200, 200)},
                    HandleMoveCase{2, P(100, 120), P(210, 200)}, HandleMoveCase{3, P(100, 100), P(210, 200)},
                    HandleMoveCase{4, P(100, 100), P(210, 220)}, HandleMoveCase{5, P(100, 100), P(200, 220)},
                    HandleMoveCase{6, P(110, 100), P(200, 220)}, HandleMoveCase{7, P(110, 100), P(200, 200)}));

TEST_F(DrawingOperationTest, LineHandleMovesThePointOfItsIndexAndTheBodyMovesEverything)
{
    ComPtr<IDrawGeometryOperation> line =
        MakeOperation(DrawToolLine, {P(100, 100), P(150, 120), P(200, 100)}, canvas.Target());
    // A line has no box keys. Its grabbed handle stands for an index into the points, here 2, so
    // the drag changes that point and leaves the other two.
    ASSERT_EQ(1, line->HitTest(canvas.Target(), P(200, 100), TRUE)) << "the handle of the last index";
    ASSERT_EQ(S_OK, line->MoveBy(canvas.Target(), 0.0f, 50.0f));
    EXPECT_THAT(PointsOf(line.Get()),
                testing::ElementsAre(NearPoint(P(100, 100)), NearPoint(P(150, 120)), NearPoint(P(200, 150))));

    SetCursor(nullptr);
    // The body runs straight from the first to the last point; the middle point (150, 120) is
    // stored but not on it. The press replaces the earlier grab of the end handle, so the next
    // move shifts all three points by (5, -5), the middle one included.
    ASSERT_EQ(1, line->HitTest(canvas.Target(), P(150, 125), TRUE)) << "on the line from (100,100) to (200,150)";
    EXPECT_EQ(IconCursor(kCursorBodyPressed), GetCursor());
    ASSERT_EQ(S_OK, line->MoveBy(canvas.Target(), 5.0f, -5.0f));
    EXPECT_THAT(PointsOf(line.Get()),
                testing::ElementsAre(NearPoint(P(105, 95)), NearPoint(P(155, 115)), NearPoint(P(205, 145))));
}

TEST_F(DrawingOperationTest, HoverOverTheBodyOnlyChangesTheCursor)
{
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {P(100, 100), P(200, 200)}, canvas.Target());
    SetCursor(nullptr);
    EXPECT_EQ(1, box->HitTest(canvas.Target(), P(150, 150), FALSE));
    EXPECT_EQ(IconCursor(kCursorBodyHover), GetCursor());
    // A hover must not leave anything grabbed, or the next mouse move would drag the shape with no
    // button down. MoveBy still reports success when it has nothing to move.
    ASSERT_EQ(S_OK, box->MoveBy(canvas.Target(), 10.0f, 10.0f));
    EXPECT_THAT(PointsOf(box.Get()), testing::ElementsAre(NearPoint(P(100, 100)), NearPoint(P(200, 200))))
        << "nothing was grabbed";

    HCURSOR before = GetCursor();
    // This is a press and not a hover, so it also shows that pressing beside the shape counts as a
    // miss. The cursor still holds the hover shape from before, which the next check compares.
    EXPECT_EQ(0, box->HitTest(canvas.Target(), P(300, 250), TRUE));
    EXPECT_EQ(before, GetCursor()) << "a miss leaves the cursor alone";
}

struct HitCase
{
    const char* name;
    DrawTool type;
    D2D1_POINT_2F start, end;
    float strokeWidth;
    D2D1_POINT_2F point;
    int expected;
};

class HitTestTable : public DrawingOperationTest, public testing::WithParamInterface<HitCase>
{
};

// Every row asks with the button up, so nothing is grabbed and the answer depends on the shape
// alone.
TEST_P(HitTestTable, Body)
{
    const HitCase& c = GetParam();
    ComPtr<IDrawGeometryOperation> operation = MakeOperation(c.type, {c.start, c.end}, canvas.Target(), c.strokeWidth);
    operation->SetScale(0.01f, canvas.Target()); // tiny handles: the body alone answers
    EXPECT_EQ(c.expected, operation->HitTest(canvas.Target(), c.point, FALSE)) << c.name;
}

// The ellipse rows start from centre (200, 150) and radii 100 and 50. At 45 degrees the outline is
// at (270.7107, 185.3553) with the normal (0.4472, 0.8944). Going 0.1 along it gives (270.7554,
// 185.4447), within the tolerance of 0.25; 0.6 gives (270.979, 185.892), beyond it. For lines and
// text frames the band reaches (10 + 10) / 2 = 10 to each side, so an offset of 9 hits and 12
// misses.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HitTestTable,
    testing::Values(
        // A line is hit within its outline stroked at width + 10 (here 20: 10 each side).
        HitCase{"lineOnIt", DrawToolLine, P(100, 100), P(300, 100), 10.0f, P(200, 100), 1},
        HitCase{"lineWithin", DrawToolLine, P(100, 100), P(300, 100), 10.0f, P(200, 109), 1},
        HitCase{"lineWithinAbove", DrawToolLine, P(100, 100), P(300, 100), 10.0f, P(200, 91.5f), 1},
        HitCase{"lineBeyond", DrawToolLine, P(100, 100), P(300, 100), 10.0f, P(200, 112), 0},
        HitCase{"linePastItsEnd", DrawToolLine, P(100, 100), P(300, 100), 10.0f, P(80, 100), 0},
        // A rectangle only inside its filled geometry, not on the outside half of its stroke.
        HitCase{"rectangleInside", DrawToolRectangle, P(100, 100), P(200, 200), 20.0f, P(150, 150), 1},
        HitCase{"rectangleNearEdge", DrawToolRectangle, P(100, 100), P(200, 200), 20.0f, P(199, 150), 1},
        HitCase{"rectangleOnOuterStroke", DrawToolRectangle, P(100, 100), P(200, 200), 20.0f, P(205, 150), 0},
        HitCase{"rectangleReversedInside", DrawToolRectangle, P(200, 200), P(100, 100), 20.0f, P(150, 150), 1},
        // The ellipse through our own arithmetic where the platform has none; tolerance 0.25.
        HitCase{"ellipseCentre", DrawToolEllipse, P(100, 100), P(300, 200), 10.0f, P(200, 150), 1},
        HitCase{"ellipseNearEnd", DrawToolEllipse, P(100, 100), P(300, 200), 10.0f, P(299, 150), 1},
        // 0.1 and 0.6 outside the outline at 45 degrees, along its normal (away from handles).
        HitCase{"ellipseWithinTolerance", DrawToolEllipse, P(100, 100), P(300, 200), 10.0f, P(270.7554f, 185.4447f), 1},
        HitCase{"ellipseBeyondTolerance", DrawToolEllipse, P(100, 100), P(300, 200), 10.0f, P(270.979f, 185.892f), 0},
        HitCase{"ellipseCornerOfBox", DrawToolEllipse, P(100, 100), P(300, 200), 10.0f, P(290, 190), 0},
        // A text box is hit on its frame only.
        HitCase{"textOnFrame", DrawToolText, P(100, 100), P(300, 200), 10.0f, P(200, 100), 1},
        HitCase{"textNearFrame", DrawToolText, P(100, 100), P(300, 200), 10.0f, P(200, 109), 1},
        HitCase{"textInside", DrawToolText, P(100, 100), P(300, 200), 10.0f, P(200, 150), 0},
        HitCase{"arrowShaft", DrawToolArrow, P(100, 100), P(300, 100), 20.0f, P(200, 105), 1},
        HitCase{"arrowBesideShaft", DrawToolArrow, P(100, 100), P(300, 100), 20.0f, P(200, 115), 0},
        HitCase{"selectionInside", DrawToolSelection, P(100, 100), P(200, 200), 10.0f, P(150, 150), 1},
        HitCase{"eraserNever", DrawToolEraser, P(100, 100), P(200, 200), 10.0f, P(100, 100), 0}),
    [](const testing::TestParamInfo<HitCase>& info) { return std::string(info.param.name); });

TEST_F(DrawingOperationTest, RectangleStrokeOutsideTheFillIsDrawnButNotHit)
{
    ComPtr<IDrawGeometryOperation> box =
        MakeOperation(DrawToolRectangle, {P(100, 100), P(200, 200)}, canvas.Target(), 20.0f, 0x0000FF, 0xFF0000);
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(box.Get()));
    // A stroke of 20 centred on the edge x = 200 covers 190 to 210. So 208 is painted though it
    // lies outside the filled shape, and 215 is past both.
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(208, 150)) << "the outline covers it";
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(150, 150)) << "filled";
    EXPECT_EQ(kClear, canvas.Pixel(215, 150));
    EXPECT_EQ(0, box->HitTest(canvas.Target(), P(208, 150), FALSE)) << "beside the handle at (200, 150)";
}

TEST_F(DrawingOperationTest, HitTestsUseTheTargetsTransform)
{
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {P(100, 100), P(200, 200)}, canvas.Target());
    ComPtr<IDrawGeometryOperation> ellipse =
        MakeOperation(DrawToolEllipse, {P(100, 100), P(300, 200)}, canvas.Target());
    box->SetScale(0.01f, canvas.Target());
    ellipse->SetScale(0.01f, canvas.Target());

    canvas.Target()->SetTransform(D2D1::Matrix3x2F::Translation(50.0f, 20.0f));
    // The box now appears from (150, 120) to (250, 220). The point (240, 210) hits only there, and
    // (120, 110) would hit only where the box was before the shift.
    EXPECT_EQ(1, box->HitTest(canvas.Target(), P(240, 210), FALSE));
    EXPECT_EQ(0, box->HitTest(canvas.Target(), P(120, 110), FALSE));

    // Scaled twice about the origin: centre (400, 300), radii 200 and 100.
    canvas.Target()->SetTransform(D2D1::Matrix3x2F::Scale(2.0f, 2.0f));
    EXPECT_EQ(1, ellipse->HitTest(canvas.Target(), P(590, 300), FALSE));
    // 0.1 and 0.4 outside the outline at 45 degrees: the tolerance counts in transformed units.
    EXPECT_EQ(1, ellipse->HitTest(canvas.Target(), P(541.4661f, 370.8001f), FALSE));
    // This row tells the two readings of the tolerance apart. At scale 2, a distance of 0.4 on the
    // target is 0.2 in the ellipse's own units, which would be within 0.25. The miss shows that
    // the distance is measured after the transform.
    EXPECT_EQ(0, ellipse->HitTest(canvas.Target(), P(541.6003f, 371.0684f), FALSE));
    EXPECT_EQ(0, ellipse->HitTest(canvas.Target(), P(290, 150), FALSE)) << "the untransformed edge";
}

// No fixture is needed, since the function is plain arithmetic on an ellipse, a point, a matrix
// and a tolerance.
TEST(EllipseContainsPoint, RotatedFlatAndSingularTransforms)
{
    using OperationGeometry::EllipseContainsPoint;
    const D2D1_ELLIPSE ellipse = D2D1::Ellipse(P(0, 0), 100.0f, 10.0f);
    const D2D1_MATRIX_3X2_F rotated = D2D1::Matrix3x2F::Rotation(90.0f);
    // A quarter turn puts the radius of 100 along y and the radius of 10 along x. So 95 up the y
    // axis is inside, and 95 along the x axis is far outside.
    EXPECT_TRUE(EllipseContainsPoint(ellipse, P(0, 95), rotated, 0.25f)) << "the long axis turned upright";
    EXPECT_FALSE(EllipseContainsPoint(ellipse, P(95, 0), rotated, 0.25f));

    // A zero radius must not lead to a division by zero. The ellipse is then the segment from (50,
    // 30) to (50, 70) and is hit only within the tolerance: 0.2 beside it counts, 1 beside it or 1
    // past its end does not.
    const D2D1_ELLIPSE flat = D2D1::Ellipse(P(50, 50), 0.0f, 20.0f);
    const D2D1_MATRIX_3X2_F identity = D2D1::Matrix3x2F::Identity();
    EXPECT_TRUE(EllipseContainsPoint(flat, P(50.2f, 60), identity, 0.25f));
    EXPECT_FALSE(EllipseContainsPoint(flat, P(51, 60), identity, 0.25f));
    EXPECT_FALSE(EllipseContainsPoint(flat, P(50, 71), identity, 0.25f));

    // The point asked about is the centre itself, which any usable transform would report as
    // inside. The scale of 0 in x makes the determinant 0, so there is no way back to the
    // ellipse's own coordinates.
    EXPECT_FALSE(EllipseContainsPoint(ellipse, P(0, 0), D2D1::Matrix3x2F::Scale(0.0f, 1.0f), 0.25f))
        << "a transform that cannot be inverted covers nothing";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a test written as "not outside" would report a hit here.
    // The expected answer for an unusable point is a miss.
    EXPECT_FALSE(EllipseContainsPoint(ellipse, P(nan, 0), identity, 0.25f));
}

// ---- drawing ----------------------------------------------------------------------------------

TEST_F(DrawingOperationTest, ShapesWithCoincidingPointsDrawNothingAndDoNotFail)
{
    for (DrawTool type : {DrawToolRectangle, DrawToolLine, DrawToolEllipse, DrawToolArrow, DrawToolText,
                          DrawToolPicture, DrawToolCreate}) {
        // White and not clear is used as the background, so the count below notices both paint and
        // clearing. All 120000 pixels must still be white.
        canvas.Fill(kOpaqueWhite);
        ComPtr<IDrawGeometryOperation> click = MakeOperation(type, {P(150, 150), P(150, 150)}, canvas.Target());
        // Format and text are set for each kind to keep the loop uniform. They matter for the text
        // box, which has something to write and must still show nothing in an empty box.
        click->SetTextFormat(MakeTextFormat(L"Calibri", 24.0f));
        click->SetText(L"W");
        EXPECT_EQ(S_OK, canvas.DrawOperation(click.Get())) << "type " << type;
        EXPECT_EQ(400 * 300, canvas.CountInBox(0, 0, 400, 300, kOpaqueWhite)) << "type " << type;
        EXPECT_EQ(0, click->HitTest(canvas.Target(), P(150, 150), TRUE)) << "no body, no handles: type " << type;
        // The drawing is repeated after Finish because a finished operation may take another path
        // through the drawing code, as the pencil's does. An empty shape must get through both.
        EXPECT_EQ(S_OK, click->Finish(canvas.Target()));
        EXPECT_EQ(S_OK, canvas.DrawOperation(click.Get())) << "finished, type " << type;
        EXPECT_EQ(400 * 300, canvas.CountInBox(0, 0, 400, 300, kOpaqueWhite)) << "type " << type;
    }
}

TEST_F(DrawingOperationTest, EraserOfWidthFiftyClearsTheHundredSquareAroundItsPoint)
{
    canvas.Fill(kOpaqueRed);
    // Unlike the shapes above, an eraser works with coinciding points: a single click already
    // clears. Its width counts to each side, so 50 around 150 covers 100 to 200.
    ComPtr<IDrawGeometryOperation> eraser =
        MakeOperation(DrawToolEraser, {P(150, 150), P(150, 150)}, canvas.Target(), 50.0f);
    ASSERT_EQ(S_OK, canvas.DrawOperation(eraser.Get()));
    EXPECT_EQ(100 * 100, canvas.CountInBox(100, 100, 200, 200, kClear));
    // The two counts belong together. The first shows that the square is fully clear, and the same
    // number over the whole canvas shows that no other pixel is. The exact match also rules out
    // half-cleared pixels along the edge.
    EXPECT_EQ(100 * 100, canvas.CountInBox(0, 0, 400, 300, kClear)) << "nothing else is cleared";
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(99, 150));
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(200, 150));
}

TEST_F(DrawingOperationTest, EraseAllAndCutClearTheirBoxWhicheverWayItWasDragged)
{
    for (DrawTool type : {DrawToolEraseAll, DrawToolCut}) {
        canvas.Fill(kOpaqueRed);
        // The start is the lower right corner, so right is less than left until the two are put in
        // order. The cleared area must still be 100 by 50 from (50, 50).
        ComPtr<IDrawGeometryOperation> clear = MakeOperation(type, {P(150, 100), P(50, 50)}, canvas.Target());
        ASSERT_EQ(S_OK, canvas.DrawOperation(clear.Get()));
        EXPECT_EQ(100 * 50, canvas.CountInBox(50, 50, 150, 100, kClear)) << "type " << type;
        EXPECT_EQ(100 * 50, canvas.CountInBox(0, 0, 400, 300, kClear)) << "type " << type;
    }
}

TEST_F(DrawingOperationTest, RectangleIsFilledAndOutlined)
{
    ComPtr<IDrawGeometryOperation> box =
        MakeOperation(DrawToolRectangle, {P(100, 100), P(200, 200)}, canvas.Target(), 10.0f, 0x0000FF, 0xFF0000);
    box->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(box.Get()));
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(150, 150));
    // The stroke of 10 is centred on x = 100 and covers 95 to 105. Both 102, inside the box, and
    // 97, outside it, are outline; 93 is past it, and 108 is already fill.
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(102, 150));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(97, 150));
    EXPECT_EQ(kClear, canvas.Pixel(93, 150));
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(108, 150));
}

TEST_F(DrawingOperationTest, HandlesAreDrawnForTheDrawingKindsOnlyAndOnlyWhileSelected)
{
    struct Case
    {
        DrawTool type;
        bool handles;
    };
    const Case cases[] = {{DrawToolArrow, true},      {DrawToolLine, true}, {DrawToolRectangle, true},
                          {DrawToolEllipse, true},    {DrawToolText, true}, {DrawToolPicture, true},
                          {DrawToolSelection, false}, {DrawToolCut, false}, {DrawToolCreate, false}};
    for (const Case& c : cases) {
        canvas.Fill(kClear);
        ComPtr<IDrawGeometryOperation> operation =
            MakeOperation(c.type, {P(100, 100), P(250, 180)}, canvas.Target(), 4.0f, 0x0000FF, 0x00FF00);
        ASSERT_EQ(S_OK, canvas.DrawOperation(operation.Get()));
        // (100, 100) is the first point, where a line or arrow has its first handle and a box its
        // key 0. Pen and fill are blue and green, so the handle colour there can only come from a
        // handle.
        EXPECT_EQ(c.handles, canvas.Pixel(100, 100) == kHandleRed) << "type " << c.type;

        canvas.Fill(kClear);
        operation->SetSelected(FALSE);
        ASSERT_EQ(S_OK, canvas.DrawOperation(operation.Get()));
        EXPECT_NE(kHandleRed, canvas.Pixel(100, 100)) << "deselected, type " << c.type;
    }
}

TEST_F(DrawingOperationTest, TextHandlesAreSmallerAndASelectedTextBoxHasAnOrangeFrame)
{
    // Scale 2: box handles have a half side of 10, text handles of 6.
    ComPtr<IDrawGeometryOperation> box =
        MakeOperation(DrawToolRectangle, {P(100, 100), P(300, 250)}, canvas.Target(), 2.0f, 0x0000FF, 0x00FF00, 2.0f);
    ASSERT_EQ(S_OK, canvas.DrawOperation(box.Get()));
    // The handle is painted over the fill: 8 units in from the corner is within the half side of
    // 10. The same pixel of the text box below is clear, because 8 is beyond 6 and a text box is
    // not filled.
    EXPECT_EQ(kHandleRed, canvas.Pixel(108, 108));

    canvas.Fill(kClear);
    ComPtr<IDrawGeometryOperation> text =
        MakeOperation(DrawToolText, {P(100, 100), P(300, 250)}, canvas.Target(), 2.0f, 0x0000FF, 0x00FF00, 2.0f);
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));
    EXPECT_EQ(kHandleRed, canvas.Pixel(104, 104));
    EXPECT_EQ(kClear, canvas.Pixel(108, 108));
    // x = 125 keeps clear of the corner handle, which ends at 106, and of the middle one, which
    // begins at 194. The frame reaches 2.5 to each side of y = 100, so the row at 101 is covered
    // too.
    EXPECT_EQ(kOutlineOrange, canvas.Pixel(125, 100)) << "frame 5 wide on the box";
    EXPECT_EQ(kOutlineOrange, canvas.Pixel(125, 101));

    canvas.Fill(kClear);
    text->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));
    EXPECT_EQ(kClear, canvas.Pixel(125, 100)) << "no frame when not selected";
}

// ---- text ---------------------------------------------------------------------------------------

namespace
{
// The ink of `text` drawn by Direct2D itself in the box with a format of `size` DIPs.
RECT ReferenceTextInk(const wchar_t* text, float size, const D2D1_RECT_F& box)
{
    // The reference uses a target of its own with the same size, so the two ink rectangles can be
    // compared directly and the reference text never lands on the canvas under test.
    PixelTarget reference(400, 300);
    ComPtr<IDWriteFactory> factory;
    EXPECT_EQ(S_OK, GetDWriteFactory(factory.Out()));
    ComPtr<IDWriteTextFormat> format;
    EXPECT_EQ(S_OK, factory->CreateTextFormat(L"Calibri", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                              DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", format.Out()));
    ComPtr<ID2D1SolidColorBrush> brush;
    reference.Target()->CreateSolidColorBrush(D2D1::ColorF(0x0000FF), brush.Out());
    reference.Target()->BeginDraw();
    reference.Target()->DrawText(text, static_cast<UINT32>(wcslen(text)), format.Get(), box, brush.Get());
    EXPECT_EQ(S_OK, reference.Target()->EndDraw());
    return reference.InkBounds();
}

// The comparison is exact. Both texts go through the same text renderer with the same font and
// box, so a difference of one pixel already means another size or position.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The expected size in DIPs is points times this value over 72. At 96 DPI, for example, 36 points
// become 48. The value is read from the factory, so the test also holds on a desktop with another
// setting.
float DesktopDpiX()
{
    ComPtr<ID2D1Factory> factory;
    EXPECT_EQ(S_OK, GetD2DFactory(factory.Out()));
    float x = 0.0f, y = 0.0f;
    factory->GetDesktopDpi(&x, &y);
    return x;
}
} // namespace

TEST_F(DrawingOperationTest, TextIsDrawnInTheInsetBoxAtDpiTimesPointsOverSeventyTwo)
{
    ComPtr<IDrawGeometryOperation> text = MakeOperation(DrawToolText, {P(0, 0), P(400, 200)}, canvas.Target());
    ASSERT_EQ(S_OK, text->SetTextFormat(MakeTextFormat(L"Calibri", 36.0f)));
    text->SetText(L"HHHH");
    text->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));

    // The box from (0, 0) to (400, 200) begins 2 units further in at the left and top and ends 4
    // units earlier at the right and bottom. The reference has to use the same rectangle, since it
    // sets where the text starts.
    const D2D1_RECT_F inset = D2D1::RectF(2.0f, 2.0f, 396.0f, 196.0f);
    const RECT drawn = canvas.InkBounds();
    ASSERT_GT(drawn.right, drawn.left) << "text was drawn";
    EXPECT_TRUE(SameRect(ReferenceTextInk(L"HHHH", DesktopDpiX() * 36.0f / 72.0f, inset), drawn));
    // This counter-check shows that the comparison can tell sizes apart. Without it, a reference
    // that ignored its size argument would pass the line above.
    EXPECT_FALSE(SameRect(ReferenceTextInk(L"HHHH", 36.0f, inset), drawn)) << "points are not DIPs";
}

TEST_F(DrawingOperationTest, TextBoxDraggedUpwardsAndLeftwardsStillShowsItsText)
{
    ComPtr<IDrawGeometryOperation> text = MakeOperation(DrawToolText, {P(400, 200), P(0, 0)}, canvas.Target());
    ASSERT_EQ(S_OK, text->SetTextFormat(MakeTextFormat(L"Calibri", 24.0f)));
    text->SetText(L"HH");
    text->SetSelected(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));
    const RECT drawn = canvas.InkBounds();
    EXPECT_GT(drawn.right, drawn.left);
    // Ink beginning near x = 2 shows that the corners were put in order before the layout. The
    // start point is at x = 400, so text placed from there would be far from this limit.
    EXPECT_LT(drawn.left, 30) << "the text starts at the box's left edge";
}

TEST_F(DrawingOperationTest, InsertCharEditsTheTextAsTyped)
{
    ComPtr<IDrawGeometryOperation> text = MakeOperation(DrawToolText, {P(0, 0), P(400, 200)}, canvas.Target());
    ASSERT_EQ(S_OK, text->SetTextFormat(MakeTextFormat(L"Calibri", 36.0f)));
    text->SetSelected(FALSE);
    text->SetText(L"");
    // The second argument follows the lParam of WM_CHAR: the low word is the repeat count and the
    // higher bits carry other key data. Backspace removes characters, while tab and escape are not
    // text and insert nothing.
    text->InsertChar(8, 1);          // backspace on an empty text
    text->InsertChar(9, 3);          // tab
    text->InsertChar(27, 1);         // escape
    text->InsertChar(L'H', 0x10000); // repeat count 0 in the low word
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));
    EXPECT_EQ(400 * 300, canvas.CountInBox(0, 0, 400, 300, kClear)) << "nothing was inserted";

    // The low word of 0x10003 is 3, so the text becomes "HHH". Two backspaces leave "H", and the
    // next character makes it "HI", which is what the reference draws.
    text->InsertChar(L'H', 0x10003); // three
    text->InsertChar(8, 2);          // leaves one
    text->InsertChar(L'I', 1);
    canvas.Fill(kClear);
    ASSERT_EQ(S_OK, canvas.DrawOperation(text.Get()));
    const D2D1_RECT_F inset = D2D1::RectF(2.0f, 2.0f, 396.0f, 196.0f);
    EXPECT_TRUE(SameRect(ReferenceTextInk(L"HI", DesktopDpiX() * 36.0f / 72.0f, inset), canvas.InkBounds()));
}

TEST_F(DrawingOperationTest, TextFormatWithUnterminatedNamesIsRefusedOrTakenSafely)
{
    ComPtr<IDrawGeometryOperation> text = MakeOperation(DrawToolText, {P(0, 0), P(400, 200)}, canvas.Target());
    TextFormatInfo garbage;
    // Every element is filled, so neither name has a terminating zero. Code that looked for the
    // end of the string would run past the array.
    for (wchar_t& c : garbage.familyName) c = L'A';
    for (wchar_t& c : garbage.localeName) c = L'B';
    garbage.fontSize = 12.0f;
    garbage.fontWeight = DWRITE_FONT_WEIGHT_NORMAL;
    garbage.fontStretch = DWRITE_FONT_STRETCH_NORMAL;
    garbage.fontStyle = DWRITE_FONT_STYLE_NORMAL;
    // The result is left unchecked on purpose, because refusing the format and accepting it are
    // both allowed. What counts is that the drawing below still succeeds.
    text->SetTextFormat(garbage);
    text->SetText(L"x");
    EXPECT_EQ(S_OK, canvas.DrawOperation(text.Get()));
}

// ---- the pencil -------------------------------------------------------------------------------

TEST_F(DrawingOperationTest, PencilStrokeShowsWhileDrawnAndOnceFinished)
{
    // The first point is given twice, so the stroke also contains a segment of zero length, which
    // must not upset the drawing. At width 10 the stroke covers y 45 to 55: 52 is on it and 70 is
    // not.
    ComPtr<IDrawGeometryOperation> pencil =
        MakeOperation(DrawToolPencil, {P(20, 50), P(20, 50), P(100, 50), P(180, 50)}, canvas.Target(), 10.0f, 0xFF0000);
    ASSERT_EQ(S_OK, canvas.DrawOperation(pencil.Get()));
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(60, 50)) << "painted segment by segment";
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(140, 52));
    EXPECT_EQ(kClear, canvas.Pixel(100, 70));

    ASSERT_EQ(S_OK, pencil->Finish(canvas.Target()));
    // The segments painted so far are wiped, so what the next drawing shows must come from the
    // finished operation alone.
    canvas.Fill(kClear);
    ASSERT_EQ(S_OK, canvas.DrawOperation(pencil.Get()));
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(60, 50)) << "drawn from its path";
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(140, 52));
    EXPECT_EQ(kClear, canvas.Pixel(100, 70));

    // A late point is not an error: the call succeeds and the point is dropped. The caller
    // therefore can't tell from the result whether a point was taken.
    ASSERT_EQ(S_OK, pencil->AddPoint(canvas.Target(), P(300, 200)));
    EXPECT_EQ(4u, PointsOf(pencil.Get()).size()) << "a finished stroke takes no more points";

    const std::vector<D2D1_POINT_2F> sentinel = {P(-1, -1)};
    // The vector goes in with one recognisable point. Getting it back shows that the call succeeds
    // without writing to it, so callers must not take S_OK as proof that bounds were filled in.
    std::vector<D2D1_POINT_2F> bounds = sentinel;
    ASSERT_EQ(S_OK, pencil->GetBounds(&bounds));
    EXPECT_THAT(bounds, testing::ElementsAre(NearPoint(P(-1, -1)))) << "a stroke has no bounds";
}

TEST_F(DrawingOperationTest, RescaledFinishedStrokeIsDrawnAtItsNewPlace)
{
    ComPtr<IDrawGeometryOperation> pencil =
        MakeOperation(DrawToolPencil, {P(20, 20), P(60, 20), P(100, 20)}, canvas.Target(), 6.0f, 0xFF0000);
    ASSERT_EQ(S_OK, pencil->Finish(canvas.Target()));
    // Finish comes first, so the stroke already has its path when its points change; a path left
    // as it was would show at the old place. Dividing by 0.5 doubles the coordinates: (60, 20)
    // becomes (120, 40).
    ASSERT_EQ(S_OK, pencil->RescalePoints(canvas.Target(), 1.0f, 0.5f, 0.5f));
    EXPECT_THAT(PointsOf(pencil.Get()),
                testing::ElementsAre(NearPoint(P(40, 40)), NearPoint(P(120, 40)), NearPoint(P(200, 40))));
    ASSERT_EQ(S_OK, canvas.DrawOperation(pencil.Get()));
    // x = 150 at y = 40 lies only on the new stroke, and (60, 20) only on the old one. Nothing was
    // drawn before, so any ink at the old place would come from this drawing.
    EXPECT_EQ(kOpaqueRed, canvas.Pixel(150, 40));
    EXPECT_EQ(kClear, canvas.Pixel(60, 20));
}

// ---- rescaling and bounds ---------------------------------------------------------------------

TEST_F(DrawingOperationTest, RescalePointsDividesByTheRatiosAndIgnoresUnusableOnes)
{
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {P(100, 100), P(200, 150)}, canvas.Target());
    // The points follow the two ratios alone: 200 / 0.5 = 400 and 150 / 0.5 = 300. The scale of 2
    // does not enter into them.
    ASSERT_EQ(S_OK, box->RescalePoints(canvas.Target(), 2.0f, 0.5f, 0.5f));
    EXPECT_THAT(PointsOf(box.Get()), testing::ElementsAre(NearPoint(P(200, 200)), NearPoint(P(400, 300))));
    EXPECT_THAT(HandlesOf(box.Get())[4], NearPoint(P(400, 300)));
    // (390, 290) lies far outside the old box, which ended at (200, 150), so only rebuilt geometry
    // can answer here.
    EXPECT_EQ(1, box->HitTest(canvas.Target(), P(390, 290), TRUE)) << "the geometry was rebuilt";

    // The first layout pass has no old size (ratio 0); a bad ratio must not scatter the drawing.
    ASSERT_EQ(S_OK, box->RescalePoints(canvas.Target(), 1.0f, 0.0f, std::numeric_limits<float>::infinity()));
    EXPECT_THAT(PointsOf(box.Get()), testing::ElementsAre(NearPoint(P(200, 200)), NearPoint(P(400, 300))));
}

TEST_F(DrawingOperationTest, BoundsOfShapesCarryHalfTheStrokeAndTheFarCornerThreeMore)
{
    struct Case
    {
        DrawTool type;
        D2D1_POINT_2F low, high;
    };
    // The points are given as the top right and bottom left corners, so they must first be sorted
    // into (100, 50) and (200, 150). Half the stroke of 20 takes the low corner to (90, 40), and
    // 10 + 3 takes the high one to (213, 163). The text box reports its sorted corners with
    // nothing added.
    const Case cases[] = {{DrawToolLine, P(90, 40), P(213, 163)},
                          {DrawToolRectangle, P(90, 40), P(213, 163)},
                          {DrawToolEllipse, P(90, 40), P(213, 163)},
                          {DrawToolText, P(100, 50), P(200, 150)}};
    for (const Case& c : cases) {
        ComPtr<IDrawGeometryOperation> operation =
            MakeOperation(c.type, {P(200, 50), P(100, 150)}, canvas.Target(), 20.0f);
        EXPECT_THAT(BoundsOf(operation.Get()), testing::ElementsAre(NearPoint(c.low), NearPoint(c.high)))
            << "type " << c.type;
    }
    ComPtr<IDrawGeometryOperation> selection =
        MakeOperation(DrawToolSelection, {P(200, 50), P(100, 150)}, canvas.Target(), 20.0f);
    // A selection reports success and leaves the vector as it was, like the finished pencil
    // stroke. An empty vector could not show the difference between cleared and untouched.
    std::vector<D2D1_POINT_2F> untouched = {P(7, 7)};
    ASSERT_EQ(S_OK, selection->GetBounds(&untouched));
    EXPECT_THAT(untouched, testing::ElementsAre(NearPoint(P(7, 7))));
}

// ---- pictures ---------------------------------------------------------------------------------

TEST_F(DrawingOperationTest, ImportedPictureIsLoadedFromItsFileAndStretchedToTheBox)
{
    // The picture is declared first and therefore destroyed last, after the operation that refers
    // to its file. Its 20 by 10 pixels have to fill a box of 200 by 100.
    TemporaryPicture picture(20, 10, 0xFF00FF00);
    ComPtr<IDrawGeometryOperation> placed = MakeOperation(DrawToolPicture, {}, canvas.Target());
    // The path is set before the points, and no LoadPictures call comes before the first drawing.
    // Adding the points and drawing must be enough to show a newly placed picture.
    ASSERT_EQ(S_OK, placed->SetFilePath(picture.Path().c_str()));
    placed->SetSelected(FALSE);
    ASSERT_EQ(S_OK, placed->AddPoint(canvas.Target(), P(50, 50)));
    ASSERT_EQ(S_OK, placed->AddPoint(canvas.Target(), P(250, 150)));
    ASSERT_EQ(S_OK, canvas.DrawOperation(placed.Get()));
    EXPECT_EQ(kOpaqueGreen, canvas.Pixel(100, 75));
    // This pixel is near the far corner of the box. Drawn at its own size, the picture would end
    // at (70, 60), so green here shows that it was stretched.
    EXPECT_EQ(kOpaqueGreen, canvas.Pixel(245, 145));
    EXPECT_EQ(kClear, canvas.Pixel(255, 155));

    std::wstring path;
    ASSERT_EQ(S_OK, placed->GetFilePath(&path));
    EXPECT_EQ(picture.Path(), path);
    std::vector<D2D1_POINT_2F> untouched = {P(7, 7)};
    ASSERT_EQ(S_OK, placed->GetBounds(&untouched));
    EXPECT_EQ(1u, untouched.size()) << "a picture has no bounds";

    // Discarded with the device resources; loaded again on request.
    ASSERT_EQ(S_OK, placed->DiscardDeviceResources());
    canvas.Fill(kClear);
    // After a discard, drawing succeeds but paints nothing, since it does not fetch the file again
    // by itself. After a lost device, the owner has to call LoadPictures before the picture shows
    // again. The path survives the discard and makes that possible.
    ASSERT_EQ(S_OK, canvas.DrawOperation(placed.Get()));
    EXPECT_EQ(kClear, canvas.Pixel(100, 75));
    ASSERT_EQ(S_OK, placed->LoadPictures(canvas.Target(), canvas.Target()));
    ASSERT_EQ(S_OK, canvas.DrawOperation(placed.Get()));
    EXPECT_EQ(kOpaqueGreen, canvas.Pixel(100, 75));
}

TEST_F(DrawingOperationTest, PictureThatCannotBeReadStillHasABodyToGrab)
{
    ComPtr<IDrawGeometryOperation> placed = MakeOperation(DrawToolPicture, {}, canvas.Target());
    // Setting the path does not check that the file exists, and adding the points succeeds as
    // well. The hit below therefore rests on the box and not on a loaded picture, so the user can
    // still select the empty place.
    ASSERT_EQ(S_OK, placed->SetFilePath(L"C:\\no such folder\\missing.png"));
    ASSERT_EQ(S_OK, placed->AddPoint(canvas.Target(), P(50, 50)));
    ASSERT_EQ(S_OK, placed->AddPoint(canvas.Target(), P(250, 150)));
    EXPECT_EQ(1, placed->HitTest(canvas.Target(), P(150, 100), TRUE));
    EXPECT_EQ(S_OK, canvas.DrawOperation(placed.Get()));
}

TEST_F(DrawingOperationTest, FilePathIsKeptOnlyByPictureKinds)
{
    ComPtr<IDrawGeometryOperation> box = MakeOperation(DrawToolRectangle, {}, canvas.Target());
    // The call succeeds although a rectangle does not keep the path, and GetFilePath then succeeds
    // without writing. The preset string below is what makes this visible.
    ASSERT_EQ(S_OK, box->SetFilePath(L"C:\\picture.png"));
    std::wstring path = L"unchanged";
    ASSERT_EQ(S_OK, box->GetFilePath(&path));
    EXPECT_EQ(L"unchanged", path);

    ComPtr<IDrawGeometryOperation> copy = MakeOperation(DrawToolCreate, {}, canvas.Target());
    ASSERT_EQ(S_OK, copy->SetFilePath(L"C:\\crop.png"));
    ASSERT_EQ(S_OK, copy->GetFilePath(&path));
    EXPECT_EQ(L"C:\\crop.png", path);
}

TEST_F(DrawingOperationTest, CopiedSelectionDrawsTheCroppedOrTheSecondPicture)
{
    ComPtr<ID2D1Bitmap> blue = SolidBitmap(canvas.Target(), kOpaqueBlue);
    ComPtr<ID2D1Bitmap> green = SolidBitmap(canvas.Target(), kOpaqueGreen);
    ASSERT_TRUE(blue && green);

    ComPtr<IDrawGeometryOperation> copy = MakeOperation(DrawToolCreate, {}, canvas.Target());
    // The operation holds two pictures at once. SetBitmap stores the cropped one, here blue, and
    // SetBitmapAndPath the second one, here green. The two colours show which of them the switch
    // selects.
    copy->SetBitmap(blue.Get());
    copy->SetBitmapAndPath(green.Get(), L"C:\\crop.png");
    copy->SetUseCroppedPicture(TRUE);
    copy->AddPoint(canvas.Target(), P(50, 50));
    copy->AddPoint(canvas.Target(), P(150, 150));
    ASSERT_EQ(S_OK, canvas.DrawOperation(copy.Get()));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(100, 100));

    copy->SetUseCroppedPicture(FALSE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(copy.Get()));
    EXPECT_EQ(kOpaqueGreen, canvas.Pixel(100, 100));

    // The cropped picture is handed out with a reference of its own.
    ComPtr<ID2D1Bitmap> out;
    // The switch is off at this point and green is being drawn, yet GetBitmap still returns the
    // blue one. It hands out the cropped picture whichever of the two is shown.
    ASSERT_EQ(S_OK, copy->GetBitmap(out.Out()));
    EXPECT_EQ(blue.Get(), out.Get());
    blue->AddRef();
    // COM offers no direct way to read a reference count. An AddRef followed by a Release leaves
    // it unchanged and returns it. The absolute number depends on who else holds the bitmap, so
    // only the difference of one after the reset is compared.
    const ULONG held = blue->Release();
    out.Reset();
    blue->AddRef();
    EXPECT_EQ(held - 1, blue->Release());
}

TEST_F(DrawingOperationTest, CopiedSelectionLoadsBothPicturesFromItsCropFile)
{
    TemporaryPicture picture(8, 8, 0xFF0000FF);
    // A Direct2D bitmap belongs to the render target that created it and can't simply be drawn on
    // another. Two targets therefore need two bitmaps, even when both come from the same file.
    PixelTarget second(400, 300);
    ComPtr<IDrawGeometryOperation> copy = MakeOperation(DrawToolCreate, {P(50, 50), P(150, 150)}, canvas.Target());
    // Only the path is given and no bitmap, so both pictures have to come from the file.
    copy->SetBitmapAndPath(nullptr, picture.Path().c_str());
    // The first target receives the cropped picture and the second target the other one. The
    // drawings below must match: switch on for the canvas, switch off for the second target.
    ASSERT_EQ(S_OK, copy->LoadPictures(canvas.Target(), second.Target()));
    copy->SetUseCroppedPicture(TRUE);
    ASSERT_EQ(S_OK, canvas.DrawOperation(copy.Get()));
    EXPECT_EQ(kOpaqueBlue, canvas.Pixel(100, 100));
    copy->SetUseCroppedPicture(FALSE);
    ASSERT_EQ(S_OK, second.DrawOperation(copy.Get()));
    EXPECT_EQ(kOpaqueBlue, second.Pixel(100, 100));
}
