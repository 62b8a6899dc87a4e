#pragma once
// The arithmetic behind the drawing operations' shapes: handle positions, the arrow's
// outline and the ellipse hit test used where the platform has none.

#include <d2d1.h>

namespace OperationGeometry
{
constexpr float kHitTolerance = 0.25f; // flattening tolerance of every hit test

inline bool SamePoint(D2D1_POINT_2F a, D2D1_POINT_2F b) noexcept
{
    return a.x == b.x && a.y == b.y;
}

// The eight handle positions around the box of start S and end E, in key order 0 to 7:
// S, top middle, top far corner, far side middle, far corner, bottom middle, bottom near
// corner, near side middle ("top" being S's row). The box's width and height are truncated
// to whole units and halved in whole units, so the far corner may lie up to one unit short
// of E.
void ComputeHandlePoints(D2D1_POINT_2F start, D2D1_POINT_2F end, D2D1_POINT_2F handles[8]) noexcept;

// The filled outline of an arrow from tail S to tip E for a stroke width w: a head 1.5 w long
// and 3 w wide, an isosceles right-angled triangle, on a shaft w wide. An arrow shorter than
// the head is a single triangle from the tail to the tip.
struct ArrowOutline
{
    D2D1_POINT_2F tip;
    D2D1_POINT_2F leftBase; // base corners of the head
    D2D1_POINT_2F rightBase;
    D2D1_POINT_2F leftJoint; // where the shaft meets the head
    D2D1_POINT_2F rightJoint;
    D2D1_POINT_2F leftTail; // corners of the tail
    D2D1_POINT_2F rightTail;
};
// S and E must differ.
ArrowOutline ComputeArrowOutline(D2D1_POINT_2F tail, D2D1_POINT_2F tip, float strokeWidth) noexcept;
// The arrow is shorter than its head (1.5 w): its outline is the head's triangle alone.
bool ArrowIsShaftless(D2D1_POINT_2F tail, D2D1_POINT_2F tip, float strokeWidth) noexcept;

// Whether the ellipse, carried by the world transform, covers the point, counting points
// within the tolerance (in transformed units) of its outline as inside. A transform that
// cannot be inverted covers nothing.
bool EllipseContainsPoint(const D2D1_ELLIPSE& ellipse, D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F& transform,
                          float tolerance) noexcept;
} // namespace OperationGeometry
