/*
 * Works out the geometry of drawn shapes: eight handle positions around a rectangle, the seven
 * points of an arrow, and a hit test for a transformed ellipse. Results depend on the arguments
 * alone; no state is kept between calls. The arrow outline asks ArrowIsShaftless where its head
 * begins. The hit test takes the point back through the matrix to decide whether it is inside,
 * then takes outline points forward, so that the tolerance is measured in transformed units.
 */
#include <drawing/OperationGeometry.h>

#include <cmath>

namespace OperationGeometry
{
namespace
{
// A length truncated to a whole number of units, kept inside the range of an int.
int WholeUnits(float length) noexcept
{
    if (!(length >= 0.0f)) return 0; // negative or not a number
    // 2147483520 is the largest float below 2^31, so the cast that follows cannot overflow an int.
    if (length >= 2147483520.0f) return 2147483520;
    return static_cast<int>(length);
}

D2D1_POINT_2F Transform(const D2D1_MATRIX_3X2_F& m, D2D1_POINT_2F p) noexcept
{
    return D2D1::Point2F(p.x * m._11 + p.y * m._21 + m._31, p.x * m._12 + p.y * m._22 + m._32);
}

float Distance(D2D1_POINT_2F a, D2D1_POINT_2F b) noexcept
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float DistanceToSegment(D2D1_POINT_2F p, D2D1_POINT_2F a, D2D1_POINT_2F b) noexcept
{
    const float ux = b.x - a.x;
    const float uy = b.y - a.y;
    const float lengthSquared = ux * ux + uy * uy;
    // Both ends coincide: there is no direction to project on, and the division below would be by
    // zero.
    if (lengthSquared == 0.0f) return Distance(p, a);
    // t is the place of the projection along the segment, 0 at a and 1 at b; the clamp makes a
    // point beyond an end measure to that end.
    float t = ((p.x - a.x) * ux + (p.y - a.y) * uy) / lengthSquared;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Distance(p, D2D1::Point2F(a.x + t * ux, a.y + t * uy));
}
} // namespace

void ComputeHandlePoints(D2D1_POINT_2F s, D2D1_POINT_2F e, D2D1_POINT_2F handles[8]) noexcept
{
    // Sizes are truncated, then halved as integers, so every handle lies a whole number of units
    // from s. From (0, 0) to (-7.8, 5) the full offsets are -7 and 5, the half offsets -3 and 2.
    const int width = WholeUnits(std::fabs(e.x - s.x));
    const int height = WholeUnits(std::fabs(e.y - s.y));
    const float sx = e.x >= s.x ? 1.0f : -1.0f;
    const float sy = e.y >= s.y ? 1.0f : -1.0f;
    const float fullX = sx * static_cast<float>(width);
    const float halfX = sx * static_cast<float>(width / 2);
    const float fullY = sy * static_cast<float>(height);
    const float halfY = sy * static_cast<float>(height / 2);
    // The handles go round from s, along x first: corners at even indices, edge middles at odd
    // ones.
    handles[0] = D2D1::Point2F(s.x, s.y);
    handles[1] = D2D1::Point2F(s.x + halfX, s.y);
    handles[2] = D2D1::Point2F(s.x + fullX, s.y);
    handles[3] = D2D1::Point2F(s.x + fullX, s.y + halfY);
    handles[4] = D2D1::Point2F(s.x + fullX, s.y + fullY);
    handles[5] = D2D1::Point2F(s.x + halfX, s.y + fullY);
    handles[6] = D2D1::Point2F(s.x, s.y + fullY);
    handles[7] = D2D1::Point2F(s.x, s.y + halfY);
}

bool ArrowIsShaftless(D2D1_POINT_2F tail, D2D1_POINT_2F tip, float strokeWidth) noexcept
{
    const float length = Distance(tail, tip);
    // The head is one and a half stroke widths long, so a stroke of 4 needs a length of at least
    // 6. The negated test also catches a zero or NaN length, which keeps the division in
    // ComputeArrowOutline valid.
    return strokeWidth * 3.0f / 2.0f > length || !(length > 0.0f);
}

ArrowOutline ComputeArrowOutline(D2D1_POINT_2F s, D2D1_POINT_2F e, float strokeWidth) noexcept
{
    const float length = Distance(s, e);
    const float headLength = strokeWidth * 3.0f / 2.0f;

    // Without a shaft the base stays at s and the head takes the whole length.
    D2D1_POINT_2F base = s;
    if (!ArrowIsShaftless(s, e, strokeWidth)) {
        const float k = headLength / length;
        base = D2D1::Point2F(e.x + (s.x - e.x) * k, e.y + (s.y - e.y) * k);
    }
    const D2D1_POINT_2F tip = e;

    ArrowOutline outline;
    outline.tip = tip;
    // The offset is base-to-tip turned by 90 degrees, so each side of the head is as wide as the
    // head is long. From (0, 0) to (10, 0) with stroke 4 the base is (4, 0), the head corners (4,
    // 6) and (4, -6), the joints (4, 2) and (4, -2), and the tails (0, 2) and (0, -2): a shaft 4
    // wide.
    outline.leftBase = D2D1::Point2F(base.x + (base.y - tip.y), base.y + (tip.x - base.x));
    outline.rightBase = D2D1::Point2F(base.x - (base.y - tip.y), base.y - (tip.x - base.x));
    const float ux = outline.rightBase.x - outline.leftBase.x;
    const float uy = outline.rightBase.y - outline.leftBase.y;
    outline.leftJoint = D2D1::Point2F(outline.leftBase.x + ux / 3.0f, outline.leftBase.y + uy / 3.0f);
    outline.rightJoint = D2D1::Point2F(outline.rightBase.x - ux / 3.0f, outline.rightBase.y - uy / 3.0f);
    outline.leftTail = D2D1::Point2F(s.x - ux / 6.0f, s.y - uy / 6.0f);
    outline.rightTail = D2D1::Point2F(s.x + ux / 6.0f, s.y + uy / 6.0f);
    return outline;
}

bool EllipseContainsPoint(const D2D1_ELLIPSE& ellipse, D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F& m,
                          float tolerance) noexcept
{
    const float det = m._11 * m._22 - m._12 * m._21;
    // A matrix that flattens the plane has no inverse, so nothing is hit.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;

    // The point in the ellipse's own space, relative to its centre.
    const float px = point.x - m._31;
    const float py = point.y - m._32;
    const float qx = (m._22 * px - m._21 * py) / det - ellipse.point.x;
    const float qy = (-m._12 * px + m._11 * py) / det - ellipse.point.y;

    const float rx = std::fabs(ellipse.radiusX);
    const float ry = std::fabs(ellipse.radiusY);
    const D2D1_POINT_2F centre = ellipse.point;

    if (rx > 0.0f && ry > 0.0f) {
        // f is the squared distance from the centre in units of the radii: 1 on the outline, more
        // outside.
        const float f = (qx / rx) * (qx / rx) + (qy / ry) * (qy / ry);
        if (!std::isfinite(f)) return false;
        if (f <= 1.0f) return true;
        // Outside: measure, in transformed units, to the outline point on the ray from the
        // centre, which is never nearer than the closest outline point.
        const float k = 1.0f / std::sqrt(f);
        // Scaling by k puts the point on the outline: with radii 10 and 5 and q = (20, 0), f is 4,
        // k is 0.5 and the edge lies at (10, 0) from the centre.
        const D2D1_POINT_2F edge = Transform(m, D2D1::Point2F(centre.x + qx * k, centre.y + qy * k));
        return Distance(edge, point) <= tolerance;
    }

    // A flat ellipse is the segment along its one radius (or its centre).
    const D2D1_POINT_2F a = Transform(m, D2D1::Point2F(centre.x - rx, centre.y - ry));
    const D2D1_POINT_2F b = Transform(m, D2D1::Point2F(centre.x + rx, centre.y + ry));
    return DistanceToSegment(point, a, b) <= tolerance;
}
} // namespace OperationGeometry
