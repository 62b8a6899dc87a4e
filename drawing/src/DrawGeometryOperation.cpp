/*
 * Keeps one drawn item as a list of points and a tool kind, and derives its Direct2D geometry,
 * handle squares and arrow outline from them. AddPoint collects the points and Finish ends the
 * input; afterwards HitTest records whether the body or a handle was grabbed, and MoveBy changes
 * the points accordingly and rebuilds. A pencil stroke is painted segment by segment into a bitmap
 * of its own until Finish turns it into a path. Draw makes missing brushes and styles on demand,
 * so setters and discard calls only need to drop them. The entry points that touch this state take
 * m_lock, while helpers such as BuildGeometry and DrawShape expect it to be held.
 */
#include "DrawGeometryOperation.h"

#include <framework/Lock.h>
#include <shell/GraphicsFactories.h>
#include <shell/PictureFiles.h>

#include <cmath>
#include <cwchar>

namespace
{
constexpr float kHandleHalfSide = 5.0f;     // times the scale
constexpr float kTextHandleHalfSide = 3.0f; // times the scale
constexpr float kLineHitMargin = 10.0f;     // added to the stroke width for a line's hit test
constexpr float kTextOutlineWidth = 5.0f;
constexpr UINT32 kHandleColor = 0x8B0000;  // dark red
constexpr UINT32 kOutlineColor = 0xFFA500; // orange
constexpr float kBoundsMargin = 3.0f;

const D2D1_COLOR_F kTransparent = {0.0f, 0.0f, 0.0f, 0.0f};

// The one diagnostic line of a failed geometry build.
void TraceBuildFailure(DrawTool type, HRESULT hr)
{
    wchar_t line[96];
    swprintf(line, sizeof(line) / sizeof(line[0]), L"DrawGeometryOperation: geometry of type %d failed, 0x%08lX\n",
             static_cast<int>(type), static_cast<unsigned long>(hr));
    OutputDebugStringW(line);
}

void SetIconCursor(WORD id)
{
    // A missing icon would hide the pointer: keep the current cursor then.
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id))) SetCursor(icon);
}

// Accepts any two opposite corners: (30, 40) and (10, 5) give 10, 5, 30, 40.
D2D1_RECT_F SortedRect(D2D1_POINT_2F a, D2D1_POINT_2F b)
{
    return D2D1::RectF(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y);
}

D2D1_RECT_F SquareAround(D2D1_POINT_2F centre, float halfSide)
{
    return D2D1::RectF(centre.x - halfSide, centre.y - halfSide, centre.x + halfSide, centre.y + halfSide);
}

// Clears a box of the target to transparent.
void ClearRect(ID2D1RenderTarget* target, const D2D1_RECT_F& box, D2D1_ANTIALIAS_MODE mode)
{
    // The clip confines Clear, which would otherwise wipe the whole target. Clear replaces pixels
    // instead of blending, which is what makes transparent erase. Each push needs its pop before
    // the target's EndDraw.
    target->PushAxisAlignedClip(box, mode);
    target->Clear(kTransparent);
    target->PopAxisAlignedClip();
}

// A solid stroke style whose start, end and dash caps are all `cap`.
HRESULT CreateStrokeStyle(ID2D1Factory* factory, D2D1_CAP_STYLE cap, D2D1_LINE_JOIN join, ID2D1StrokeStyle** style)
{
    return factory->CreateStrokeStyle(
        D2D1::StrokeStyleProperties(cap, cap, cap, join, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f), nullptr, 0, style);
}

// An open, hollow path through the points (a lone point gives an empty figure).
HRESULT CreateOpenPath(ID2D1Factory* factory, const D2D1_POINT_2F* points, UINT32 count,
                       ComPtr<ID2D1Geometry>* geometry)
{
    // Reads points[0] without a test, so count must be at least 1.
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    HRESULT hr = factory->CreatePathGeometry(path.Out());
    if (SUCCEEDED(hr)) hr = path->Open(sink.Out());
    if (SUCCEEDED(hr)) {
        sink->BeginFigure(points[0], D2D1_FIGURE_BEGIN_HOLLOW);
        if (count > 1) sink->AddLines(points + 1, count - 1);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        hr = sink->Close();
    }
    // Assigned only once the sink has closed without error, so a failed build leaves the caller's
    // geometry untouched.
    if (SUCCEEDED(hr)) *geometry = path;
    return hr;
}

// A rescale ratio that can divide: zero, negative or not finite leaves the axis alone.
bool UsableRatio(float ratio)
{
    return std::isfinite(ratio) && ratio > 0.0f;
}
} // namespace

HRESULT CreateDrawGeometryOperation(IImageOperation** operation)
{
    if (!operation) return E_POINTER;
    return SharedObject<DrawGeometryOperation>::Create(operation);
}

// The result is not checked here because CreateTextFormat asks for the factory again if it is
// still missing.
DrawGeometryOperation::DrawGeometryOperation() noexcept
{
    GetDWriteFactory(m_textFactory.Out());
}

DrawGeometryOperation::~DrawGeometryOperation() {}

// Wider than DrawsHandles: selection, cut and create boxes also get handle points and squares that
// can be hit, though Draw does not paint them.
bool DrawGeometryOperation::HasHandlePoints(DrawTool type) noexcept
{
    return type == DrawToolArrow || type == DrawToolLine || IsBoxType(type);
}

// For these kinds the first and last points are opposite corners of a box and eight handles resize
// it. Lines and arrows have a handle at each end instead.
bool DrawGeometryOperation::IsBoxType(DrawTool type) noexcept
{
    switch (type) {
    case DrawToolRectangle:
    case DrawToolEllipse:
    case DrawToolText:
    case DrawToolSelection:
    case DrawToolCut:
    case DrawToolCreate:
    case DrawToolPicture: return true;
    default: return false;
    }
}

bool DrawGeometryOperation::DrawsHandles(DrawTool type) noexcept
{
    switch (type) {
    case DrawToolArrow:
    case DrawToolLine:
    case DrawToolRectangle:
    case DrawToolEllipse:
    case DrawToolText:
    case DrawToolPicture: return true;
    default: return false;
    }
}

// Compares only the ends, so a drag that returns to its start has no extent however many points
// lie between. The builders of boxes, lines and arrows depend on this test to avoid degenerate
// shapes.
bool DrawGeometryOperation::HasExtent() const noexcept
{
    return m_points.size() >= 2 && !OperationGeometry::SamePoint(m_points.front(), m_points.back());
}

// The resize must come first, because the computation writes through the raw pointer. The order of
// the eight points has to match the handle keys in MoveBy, where 0 is the start corner and 4 the
// end corner.
void DrawGeometryOperation::RecomputeHandlePoints() noexcept
{
    if (m_points.empty()) return;
    m_handlePoints.resize(8);
    OperationGeometry::ComputeHandlePoints(m_points.front(), m_points.back(), m_handlePoints.data());
}

// Comes back empty when no factory could be had; callers test for that.
ComPtr<ID2D1Factory> DrawGeometryOperation::FactoryOf(ID2D1RenderTarget* target) const
{
    // Geometries need only the factory: without a target, the process-wide one serves.
    ComPtr<ID2D1Factory> factory;
    if (target)
        target->GetFactory(factory.Out());
    else
        GetD2DFactory(factory.Out());
    return factory;
}

// ---- geometry ---------------------------------------------------------------------------

HRESULT DrawGeometryOperation::BuildGeometry(ID2D1RenderTarget* target, bool final)
{
    // Rebuilds everything derived from m_points for the current kind. The caller holds m_lock. The
    // old geometry is dropped before the build, so a failed build or a shape without extent leaves
    // none behind.
    ComPtr<ID2D1Factory> factory = FactoryOf(target);
    if (!factory) {
        m_geometry.Reset();
        TraceBuildFailure(m_type, E_FAIL);
        return E_FAIL;
    }
    // While a pencil stroke is being drawn, its picture lives in m_strokeTarget and no path is
    // rebuilt for each new point. In Finish this is still true, but final asks for the path.
    const bool strokeInProgress = m_type == DrawToolPencil && !m_finished;
    if (!strokeInProgress) m_geometry.Reset();

    HRESULT hr = S_OK;
    switch (m_type) {
    case DrawToolPencil:
        // Made at the first point that arrives with a target. AddPoint paints before it builds, so
        // the first point only creates this bitmap and the second paints the first segment.
        if (!m_strokeTarget && !m_finished && target) {
            hr = target->CreateCompatibleRenderTarget(m_strokeTarget.Out());
            if (SUCCEEDED(hr)) {
                m_strokeTarget->BeginDraw();
                m_strokeTarget->Clear(kTransparent);
                hr = m_strokeTarget->EndDraw();
            }
        }
        // A finished stroke always has its path, whatever rebuilt it (a move, a rescale).
        if (SUCCEEDED(hr) && (final || m_finished)) hr = BuildPencilPath(factory.Get());
        break;

    case DrawToolLine:
        // Cleared before the extent test, so a shape that has shrunk to a point keeps no old
        // squares that could still be hit.
        m_handles.clear();
        if (HasExtent()) {
            hr = BuildLinePath(factory.Get());
            if (SUCCEEDED(hr)) hr = BuildHandles(factory.Get());
        }
        break;

    case DrawToolRectangle:
    case DrawToolText:
    case DrawToolSelection:
    case DrawToolCut:
    case DrawToolCreate:
    case DrawToolPicture:
        m_handles.clear();
        if (HasExtent()) {
            hr = BuildHandles(factory.Get());
            // A picture that cannot be read leaves the box in place: it can still be moved
            // and removed.
            if (SUCCEEDED(hr) && m_type == DrawToolPicture && !m_picturePath.empty()) LoadImportedPicture(target);
            // The text size follows the current desktop DPI.
            if (SUCCEEDED(hr) && m_type == DrawToolText) CreateTextFormat();
            if (SUCCEEDED(hr)) {
                // Ordered edges: a box dragged leftwards or upwards is the same box, and
                // hit tests of a reversed rectangle miss on some platforms.
                ComPtr<ID2D1RectangleGeometry> rectangle;
                hr = factory->CreateRectangleGeometry(SortedRect(m_points.front(), m_points.back()), rectangle.Out());
                if (SUCCEEDED(hr)) m_geometry = rectangle;
            }
        }
        break;

    case DrawToolEllipse:
        m_handles.clear();
        if (HasExtent()) {
            hr = BuildHandles(factory.Get());
            if (SUCCEEDED(hr)) {
                // Corners (10, 10) and (50, 30) give the centre (30, 20) and radii 20 and 10. The
                // absolute values give the same ellipse for a drag in the opposite direction.
                const D2D1_POINT_2F s = m_points.front();
                const D2D1_POINT_2F e = m_points.back();
                const D2D1_ELLIPSE ellipse =
                    D2D1::Ellipse(D2D1::Point2F(s.x + (e.x - s.x) / 2.0f, s.y + (e.y - s.y) / 2.0f),
                                  std::fabs(e.x - s.x) / 2.0f, std::fabs(e.y - s.y) / 2.0f);
                ComPtr<ID2D1EllipseGeometry> geometry;
                hr = factory->CreateEllipseGeometry(ellipse, geometry.Out());
                if (SUCCEEDED(hr)) m_geometry = geometry;
            }
        }
        break;

    case DrawToolArrow:
        m_handles.clear();
        if (HasExtent()) {
            hr = BuildHandles(factory.Get());
            if (SUCCEEDED(hr)) hr = BuildArrow(factory.Get());
        }
        break;

    default: // eraser, erase-all and no kind have no geometry
        break;
    }

    if (FAILED(hr)) {
        if (!strokeInProgress) m_geometry.Reset();
        TraceBuildFailure(m_type, hr);
    }
    return hr;
}

// Makes the squares and gives each the key that MoveBy later uses. For a line or arrow the key is
// an index into m_points; for a box it is a handle number from 0 to 7.
HRESULT DrawGeometryOperation::BuildHandles(ID2D1Factory* factory)
{
    m_handles.clear();
    if (!HasExtent()) return S_OK;
    if (m_type == DrawToolLine || m_type == DrawToolArrow) {
        const float half = kHandleHalfSide * m_scale;
        HRESULT hr = AddHandle(factory, 0, m_points.front(), half);
        // With five collected points, the two keys are 0 and 4.
        if (SUCCEEDED(hr)) hr = AddHandle(factory, static_cast<int>(m_points.size() - 1), m_points.back(), half);
        return hr;
    }
    if (!IsBoxType(m_type)) return S_OK;
    RecomputeHandlePoints();
    // At scale 2 the half side is 6 for text and 10 for the other boxes, so the squares are 12 and
    // 20 wide.
    const float half = (m_type == DrawToolText ? kTextHandleHalfSide : kHandleHalfSide) * m_scale;
    for (int key = 0; key < 8; ++key) {
        const HRESULT hr = AddHandle(factory, key, m_handlePoints[key], half);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Only a square that was really created is stored, so HitTest and Draw can use every entry without
// a null test.
HRESULT DrawGeometryOperation::AddHandle(ID2D1Factory* factory, int key, D2D1_POINT_2F centre, float halfSide)
{
    Handle handle = {key, nullptr};
    const HRESULT hr = factory->CreateRectangleGeometry(SquareAround(centre, halfSide), handle.square.Out());
    if (SUCCEEDED(hr)) m_handles.push_back(std::move(handle));
    return hr;
}

// Geometry, outline and width are stored together and only after the path has closed, so GetBounds
// describes the arrow that is drawn.
HRESULT DrawGeometryOperation::BuildArrow(ID2D1Factory* factory)
{
    const OperationGeometry::ArrowOutline outline =
        OperationGeometry::ComputeArrowOutline(m_points.front(), m_points.back(), m_strokeWidth);

    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    HRESULT hr = factory->CreatePathGeometry(path.Out());
    if (SUCCEEDED(hr)) hr = path->Open(sink.Out());
    if (SUCCEEDED(hr)) {
        // R1, Q1, P1, T, P2, Q2, R2. An arrow without a shaft has its tail corners and its
        // joints on the base of its head: it is drawn as that triangle alone, since some
        // platforms stroke the collinear corners as long spikes.
        const bool shaftless = OperationGeometry::ArrowIsShaftless(m_points.front(), m_points.back(), m_strokeWidth);
        // Start point, array and count belong together: the full arrow is the left tail plus six
        // corners, the bare head is the left base plus the tip and the right base. Closing the
        // figure adds the last edge.
        const D2D1_POINT_2F start = shaftless ? outline.leftBase : outline.leftTail;
        const D2D1_POINT_2F full[] = {outline.leftJoint, outline.leftBase,   outline.tip,
                                      outline.rightBase, outline.rightJoint, outline.rightTail};
        const D2D1_POINT_2F head[] = {outline.tip, outline.rightBase};
        const D2D1_POINT_2F* figure = shaftless ? head : full;
        const UINT32 count = shaftless ? 2 : 6;
        // With the winding rule, parts of the outline that overlap in the same direction stay
        // filled instead of leaving holes.
        sink->SetFillMode(D2D1_FILL_MODE_WINDING);
        sink->BeginFigure(start, D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(figure, count);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        hr = sink->Close();
    }
    if (SUCCEEDED(hr)) {
        m_geometry = path;
        m_arrowOutline = outline;
        m_hasArrowOutline = true;
        // DrawShape compares this with the current stroke width to see whether the outline is out
        // of date.
        m_arrowWidth = m_strokeWidth;
    }
    return hr;
}

// Uses every point, unlike the line, which needs only its ends.
HRESULT DrawGeometryOperation::BuildPencilPath(ID2D1Factory* factory)
{
    if (m_points.empty()) return S_OK;
    return CreateOpenPath(factory, m_points.data(), static_cast<UINT32>(m_points.size()), &m_geometry);
}

// A drag adds a point for each movement; only the first and the last define the line. The caller
// has already checked that there are two distinct ones.
HRESULT DrawGeometryOperation::BuildLinePath(ID2D1Factory* factory)
{
    const D2D1_POINT_2F ends[] = {m_points.front(), m_points.back()};
    return CreateOpenPath(factory, ends, 2, &m_geometry);
}

// Loads into the slot chosen by m_useSecondPicture. A filled slot is kept, so the rebuild at each
// move does not read the file again. Without a target there is nothing to load into, which is no
// error.
HRESULT DrawGeometryOperation::LoadImportedPicture(ID2D1RenderTarget* target)
{
    if (!target) return S_OK;
    ComPtr<ID2D1Bitmap>& picture = m_useSecondPicture ? m_secondPicture : m_firstPicture;
    if (picture) return S_OK;
    return LoadPictureFromFile(target, m_picturePath.c_str(), picture.Out());
}

// Converts the size from points to pixels of the desktop: 12 points give 96 * 12 / 72 = 16 at 96
// DPI and 24 at 144 DPI. If a step fails, the previous format stays in use.
HRESULT DrawGeometryOperation::CreateTextFormat()
{
    if (!m_textFactory) {
        const HRESULT hr = GetDWriteFactory(m_textFactory.Out());
        if (FAILED(hr)) return hr;
    }
    ComPtr<ID2D1Factory> d2d;
    HRESULT hr = GetD2DFactory(d2d.Out());
    if (FAILED(hr)) return hr;
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    d2d->GetDesktopDpi(&dpiX, &dpiY);

    ComPtr<IDWriteTextFormat> format;
    hr = m_textFactory->CreateTextFormat(m_format.familyName, nullptr, m_format.fontWeight, m_format.fontStyle,
                                         m_format.fontStretch, dpiX * m_format.fontSize / 72.0f, m_format.localeName,
                                         format.Out());
    if (SUCCEEDED(hr)) m_textFormat = format;
    return hr;
}

// ---- input --------------------------------------------------------------------------------

HRESULT DrawGeometryOperation::PaintStrokeSegment(D2D1_POINT_2F from, D2D1_POINT_2F to)
{
    // Adds just the newest segment to the stroke bitmap, so the work for each point does not grow
    // with the length of the stroke.
    if (!m_strokeTarget) return S_OK;
    HRESULT hr = S_OK;
    if (!m_strokeStyle) {
        ComPtr<ID2D1Factory> factory = FactoryOf(m_strokeTarget.Get());
        if (!factory) return E_FAIL;
        // Each segment is a separate line; the round caps close the gaps where two of them meet at
        // an angle.
        hr = CreateStrokeStyle(factory.Get(), D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, m_strokeStyle.Out());
    }
    // This brush belongs to the stroke bitmap's target and is therefore kept apart from
    // m_lineBrush, which is made on the target that Draw receives.
    if (SUCCEEDED(hr) && !m_strokeBrush) hr = m_strokeTarget->CreateSolidColorBrush(m_lineColor, m_strokeBrush.Out());
    if (FAILED(hr)) return hr;
    m_strokeTarget->BeginDraw();
    m_strokeTarget->DrawLine(from, to, m_strokeBrush.Get(), m_strokeWidth, m_strokeStyle.Get());
    return m_strokeTarget->EndDraw();
}

// Called for each pointer position while the shape is being drawn. Once the shape is finished the
// point is not added, but handles and geometry are still rebuilt.
HRESULT DrawGeometryOperation::AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point)
{
    ScopedLock lock(m_lock);
    // For the first point, previous is the point itself, so no segment is painted.
    const D2D1_POINT_2F previous = m_points.empty() ? point : m_points.back();
    if (!m_finished) m_points.push_back(point);
    if (HasHandlePoints(m_type)) RecomputeHandlePoints();

    HRESULT hr = S_OK;
    if (m_type == DrawToolPencil && !OperationGeometry::SamePoint(point, previous))
        hr = PaintStrokeSegment(previous, point);
    if (!m_points.empty() && SUCCEEDED(hr)) hr = BuildGeometry(target, false);
    return hr;
}

// What moves depends on the state left by HitTest: the whole shape, one handle, or nothing when
// neither is grabbed.
HRESULT DrawGeometryOperation::MoveBy(ID2D1RenderTarget* target, float dx, float dy)
{
    ScopedLock lock(m_lock);
    if (m_points.empty()) return S_OK;

    if (m_selectionState == kBodyGrabbed) {
        for (D2D1_POINT_2F& point : m_points) {
            point.x += dx;
            point.y += dy;
        }
    } else if (m_selectionState == kHandleGrabbed) {
        if (IsBoxType(m_type)) {
            // With a single point, front and back would be the same element and a corner drag
            // would move it twice.
            if (m_points.size() < 2) return S_OK; // no box, no handles
            D2D1_POINT_2F& s = m_points.front();
            D2D1_POINT_2F& e = m_points.back();
            // Each handle changes only the coordinates of its own edges, so the opposite side
            // stays put. With s = (10, 10) and e = (50, 40), moving handle 2 by (5, -3) sets e.x
            // to 55 and s.y to 7; the corner (10, 40) does not move. A box may turn inside out
            // this way, so its users sort the corners.
            switch (m_handleKey) {
            case 0:
                s.x += dx;
                s.y += dy;
                break;
            case 1: s.y += dy; break;
            case 2:
                e.x += dx;
                s.y += dy;
                break;
            case 3: e.x += dx; break;
            case 4:
                e.x += dx;
                e.y += dy;
                break;
            case 5: e.y += dy; break;
            case 6:
                s.x += dx;
                e.y += dy;
                break;
            case 7: s.x += dx; break;
            default: break;
            }
        } else if (m_handleKey >= 0 && static_cast<size_t>(m_handleKey) < m_points.size()) {
            // For a line or arrow the key is the index of the end point; the other end stays where
            // it is.
            m_points[m_handleKey].x += dx;
            m_points[m_handleKey].y += dy;
        }
    } else {
        return S_OK;
    }
    if (HasHandlePoints(m_type)) RecomputeHandlePoints();
    return BuildGeometry(target, false);
}

// Returns 1 for a hit on the body or a handle, otherwise 0. Besides answering, it sets the cursor
// and the grab state for MoveBy. A miss leaves the state as it was; SetSelected is what ends a
// grab.
int DrawGeometryOperation::HitTest(ID2D1RenderTarget* target, D2D1_POINT_2F point, BOOL pressed)
{
    if (!target) return 0;
    ScopedLock lock(m_lock);
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);

    bool hit = false;
    if (m_geometry && BodyContains(point, transform)) {
        hit = true;
        if (pressed) {
            m_selectionState = kBodyGrabbed;
            SetIconCursor(kCursorBodyPressed);
        } else {
            SetIconCursor(kCursorBodyHover);
        }
    }
    // Tested after the body, so where the two overlap the handle replaces the body's state and
    // cursor. Unlike the body, a handle is recorded whatever the value of pressed. The first match
    // wins.
    for (const Handle& handle : m_handles) {
        BOOL contains = FALSE;
        if (SUCCEEDED(
                handle.square->FillContainsPoint(point, transform, OperationGeometry::kHitTolerance, &contains)) &&
            contains) {
            m_selectionState = kHandleGrabbed;
            m_handleKey = handle.key;
            SetIconCursor(kCursorHandle);
            hit = true;
            break;
        }
    }
    return hit ? 1 : 0;
}

bool DrawGeometryOperation::BodyContains(const D2D1_POINT_2F& point, const D2D1_MATRIX_3X2_F& transform)
{
    BOOL contains = FALSE;
    HRESULT hr;
    if (m_type == DrawToolLine || m_type == DrawToolText) {
        // Lines and text boxes are hit near their stroke, so the inside of a text box does not
        // count. A stroke width of 4 is tested as 14, which reaches 7 to either side.
        hr = m_geometry->StrokeContainsPoint(point, m_strokeWidth + kLineHitMargin, nullptr, transform,
                                             OperationGeometry::kHitTolerance, &contains);
    } else {
        // The remaining kinds are hit anywhere inside their filled shape.
        hr = m_geometry->FillContainsPoint(point, transform, OperationGeometry::kHitTolerance, &contains);
        if (hr == E_NOTIMPL) {
            // Some platforms have no ellipse hit test: answer it from the ellipse itself.
            ComPtr<ID2D1EllipseGeometry> ellipse;
            // A geometry that is not an ellipse keeps the failure code and counts as a miss.
            if (SUCCEEDED(m_geometry.As(ellipse))) {
                D2D1_ELLIPSE shape;
                ellipse->GetEllipse(&shape);
                contains =
                    OperationGeometry::EllipseContainsPoint(shape, point, transform, OperationGeometry::kHitTolerance);
                hr = S_OK;
            }
        }
    }
    return SUCCEEDED(hr) && contains;
}

// ---- drawing ------------------------------------------------------------------------------

HRESULT DrawGeometryOperation::EnsureDrawingResources(ID2D1RenderTarget* target)
{
    // Creates only what is missing and stops at the first failure. Draw then gives up, so
    // DrawShape may use the brushes and styles without testing them. The styles come from the
    // factory, while the brushes are bound to the target.
    HRESULT hr = S_OK;
    if (!m_flatStyle || !m_roundStyle) {
        ComPtr<ID2D1Factory> factory = FactoryOf(target);
        if (!factory) return E_FAIL;
        if (!m_flatStyle)
            hr = CreateStrokeStyle(factory.Get(), D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, m_flatStyle.Out());
        if (SUCCEEDED(hr) && !m_roundStyle)
            hr = CreateStrokeStyle(factory.Get(), D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND, m_roundStyle.Out());
    }
    if (SUCCEEDED(hr) && !m_lineBrush) hr = target->CreateSolidColorBrush(m_lineColor, m_lineBrush.Out());
    if (SUCCEEDED(hr) && !m_fillBrush) hr = target->CreateSolidColorBrush(m_fillColor, m_fillBrush.Out());
    if (SUCCEEDED(hr) && !m_handleBrush)
        hr = target->CreateSolidColorBrush(D2D1::ColorF(kHandleColor, 1.0f), m_handleBrush.Out());
    if (SUCCEEDED(hr) && !m_outlineBrush)
        hr = target->CreateSolidColorBrush(D2D1::ColorF(kOutlineColor, 1.0f), m_outlineBrush.Out());
    return hr;
}

// Expects a target between BeginDraw and EndDraw. Errors of the drawing calls are not seen here;
// Direct2D reports them at EndDraw.
HRESULT DrawGeometryOperation::Draw(ID2D1RenderTarget* target, const D2D1_RECT_F&, BOOL)
{
    if (!target) return E_INVALIDARG;
    ScopedLock lock(m_lock);
    const HRESULT hr = EnsureDrawingResources(target);
    if (FAILED(hr)) return hr;
    DrawShape(target);

    // Handles go over the shape, and only for kinds that show them while the shape is selected or
    // grabbed.
    if (DrawsHandles(m_type) && !m_handles.empty() && m_selectionState != kNotSelected) {
        for (const Handle& handle : m_handles) target->FillGeometry(handle.square.Get(), m_handleBrush.Get());
    }
    return S_OK;
}

void DrawGeometryOperation::DrawShape(ID2D1RenderTarget* target)
{
    // Every shape with coinciding points has no geometry: it draws nothing.
    switch (m_type) {
    case DrawToolLine:
        if (m_geometry) target->DrawGeometry(m_geometry.Get(), m_lineBrush.Get(), m_strokeWidth, m_roundStyle.Get());
        break;

    case DrawToolRectangle:
    case DrawToolEllipse:
        if (m_geometry) {
            // Filled first, because the stroke straddles the edge and the fill would cover its
            // inner half.
            target->FillGeometry(m_geometry.Get(), m_fillBrush.Get());
            target->DrawGeometry(m_geometry.Get(), m_lineBrush.Get(), m_strokeWidth, m_flatStyle.Get());
        }
        break;

    case DrawToolArrow:
        // The stroke width is part of the arrow's outline, and SetStrokeWidth does not rebuild it,
        // so a changed width is caught here.
        if (m_strokeWidth != m_arrowWidth && HasExtent()) BuildGeometry(target, false);
        if (m_geometry) {
            // The pen only adds a thin contour that follows the scale; the arrow's thickness comes
            // from the filled outline.
            target->DrawGeometry(m_geometry.Get(), m_lineBrush.Get(), m_scale, nullptr);
            target->FillGeometry(m_geometry.Get(), m_lineBrush.Get());
        }
        break;

    case DrawToolEraser:
        // The stroke width serves as half the side: a width of 6 clears squares of 12 by 12. The
        // aliased clip clears each pixel fully or not at all, so overlapping squares leave no
        // half-transparent seams.
        for (const D2D1_POINT_2F& point : m_points)
            ClearRect(target, SquareAround(point, m_strokeWidth), D2D1_ANTIALIAS_MODE_ALIASED);
        break;

    case DrawToolEraseAll:
    case DrawToolCut: ClearBox(target); break;

    case DrawToolCreate:
        // SetBitmap and the first target of LoadPictures fill m_croppedPicture; SetBitmapAndPath
        // and the second target fill the other. A bitmap can be drawn only by a target compatible
        // with the one that made it, so the flag has to suit the target.
        DrawPicture(target, m_useCroppedPicture ? m_croppedPicture.Get() : m_copySecondPicture.Get());
        break;

    case DrawToolPicture: DrawPicture(target, m_useSecondPicture ? m_secondPicture.Get() : m_firstPicture.Get()); break;

    case DrawToolText:
        if (HasExtent()) DrawTextBox(target); // a click makes no text box
        break;

    case DrawToolPencil:
        if (!m_finished) {
            // An unfinished stroke is shown by copying its bitmap at the origin in its own size;
            // after Finish the path below takes over.
            if (m_strokeTarget) {
                ComPtr<ID2D1Bitmap> stroke;
                if (SUCCEEDED(m_strokeTarget->GetBitmap(stroke.Out()))) {
                    const D2D1_SIZE_F size = m_strokeTarget->GetSize();
                    target->DrawBitmap(stroke.Get(), D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
                }
            }
        } else if (m_geometry) {
            target->DrawGeometry(m_geometry.Get(), m_lineBrush.Get(), m_strokeWidth, m_roundStyle.Get());
        }
        break;

    default: // selection and no kind draw nothing of their own
        break;
    }
}

// Needs at least two points, which the caller ensures through HasExtent. The outline appears only
// while the box is selected or grabbed.
void DrawGeometryOperation::DrawTextBox(ID2D1RenderTarget* target)
{
    if (m_geometry && !m_handles.empty() && m_selectionState != kNotSelected)
        target->DrawGeometry(m_geometry.Get(), m_outlineBrush.Get(), kTextOutlineWidth, m_flatStyle.Get());

    const D2D1_POINT_2F s = m_points.front();
    const D2D1_POINT_2F e = m_points.back();
    // Insets the text by 2 scale units at the start point and 4 at the end point. At scale 1, a
    // box from (10, 10) to (110, 60) gives 12, 12 to 106, 56. Drawn from x = 110 to x = 10, it
    // gives 108 and 14, which are sorted below.
    const float inset = m_scale;
    float left, right, top, bottom;
    if (e.x > s.x) {
        left = s.x + 2.0f * inset;
        right = e.x - 4.0f * inset;
    } else {
        left = s.x - 2.0f * inset;
        right = e.x + 4.0f * inset;
    }
    if (e.y > s.y) {
        top = s.y + 2.0f * inset;
        bottom = e.y - 4.0f * inset;
    } else {
        top = s.y - 2.0f * inset;
        bottom = e.y + 4.0f * inset;
    }
    // A box drawn leftwards or upwards has its edges the other way round; the text goes in
    // the same box all the same.
    const D2D1_RECT_F box = SortedRect(D2D1::Point2F(left, top), D2D1::Point2F(right, bottom));
    // A box exactly 6 scale units wide ends with equal edges and has no room for text. The negated
    // comparisons also reject NaN.
    if (!(box.right > box.left) || !(box.bottom > box.top)) return;

    // DrawText without the clip option lets long text run past its layout box, so the clip cuts it
    // off.
    target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    if (m_textFormat && m_lineBrush)
        target->DrawText(m_text.c_str(), static_cast<UINT32>(m_text.size()), m_textFormat.Get(), box, m_lineBrush.Get(),
                         D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
    target->PopAxisAlignedClip();
}

// Stretches the bitmap to the box without keeping its proportions. A bitmap that has not been
// loaded draws nothing.
void DrawGeometryOperation::DrawPicture(ID2D1RenderTarget* target, ID2D1Bitmap* picture)
{
    if (!picture || m_points.empty()) return;
    // A handle drag can turn the box inside out; the picture is drawn into its sorted box, as
    // its outline and hit tests are.
    target->DrawBitmap(picture, SortedRect(m_points.front(), m_points.back()), 1.0f,
                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

// Unlike the eraser squares, the edges are antialiased, so pixels only partly covered by the box
// are partly cleared.
void DrawGeometryOperation::ClearBox(ID2D1RenderTarget* target)
{
    if (m_points.empty()) return;
    ClearRect(target, SortedRect(m_points.front(), m_points.back()), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

// ---- settings -----------------------------------------------------------------------------

HRESULT DrawGeometryOperation::DiscardBrushes()
{
    // Drops only the two brushes that depend on the colours; the next Draw makes them again.
    ScopedLock lock(m_lock);
    m_lineBrush.Reset();
    m_fillBrush.Reset();
    return S_OK;
}

// Dropping the stroke brush as well lets an unfinished pencil stroke continue in the new colour.
// Segments already painted keep the old one until Finish, after which the whole path is drawn in
// the current colour.
HRESULT DrawGeometryOperation::SetLineColor(const D2D1_COLOR_F& color)
{
    ScopedLock lock(m_lock);
    m_lineColor = color;
    m_lineBrush.Reset();
    m_strokeBrush.Reset();
    return S_OK;
}

HRESULT DrawGeometryOperation::SetFillColor(const D2D1_COLOR_F& color)
{
    ScopedLock lock(m_lock);
    m_fillColor = color;
    m_fillBrush.Reset();
    return S_OK;
}

// Rebuilds nothing: most kinds pass the width when they draw or are hit tested, and the arrow is
// rebuilt by DrawShape when it notices the difference.
HRESULT DrawGeometryOperation::SetStrokeWidth(float width)
{
    ScopedLock lock(m_lock);
    m_strokeWidth = width;
    return S_OK;
}

// Only the handle squares depend on the scale here, so the shape's geometry is left alone. Without
// a target they keep their size until the next build.
HRESULT DrawGeometryOperation::SetScale(float scale, ID2D1RenderTarget* target)
{
    ScopedLock lock(m_lock);
    m_scale = scale;
    if (!target || !HasExtent()) return S_OK;
    ComPtr<ID2D1Factory> factory = FactoryOf(target);
    return factory ? BuildHandles(factory.Get()) : E_FAIL;
}

// Divides by the ratios: (100, 50) with ratios 2 and 0.5 becomes (50, 100). An unusable ratio
// leaves its own axis unchanged while the other is still applied.
HRESULT DrawGeometryOperation::RescalePoints(ID2D1RenderTarget* target, float scale, float ratioX, float ratioY)
{
    ScopedLock lock(m_lock);
    const bool divideX = UsableRatio(ratioX);
    const bool divideY = UsableRatio(ratioY);
    for (D2D1_POINT_2F& point : m_points) {
        if (divideX) point.x /= ratioX;
        if (divideY) point.y /= ratioY;
    }
    if (HasHandlePoints(m_type)) RecomputeHandlePoints();
    // Set before the rebuild, because the handle squares are sized by it.
    m_scale = scale;
    return m_points.empty() ? S_OK : BuildGeometry(target, true);
}

// The rebuild loads the picture into the newly chosen slot if that slot is still empty.
HRESULT DrawGeometryOperation::SetUseSecondPicture(ID2D1RenderTarget* target, BOOL useSecond)
{
    ScopedLock lock(m_lock);
    m_useSecondPicture = useSecond;
    return m_points.empty() ? S_OK : BuildGeometry(target, m_finished != FALSE);
}

// Does not rebuild. Set the kind before adding points or a file path, since both are handled
// according to it.
HRESULT DrawGeometryOperation::SetType(DrawTool type)
{
    ScopedLock lock(m_lock);
    m_type = type;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetType(DrawTool* type)
{
    if (!type) return E_POINTER;
    ScopedLock lock(m_lock);
    *type = m_type;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetBitmap(ID2D1Bitmap* bitmap)
{
    ScopedLock lock(m_lock);
    m_croppedPicture = bitmap;
    return S_OK;
}

// The kind decides which path is stored, so it has to be set first. Other kinds ignore the path
// and still report success; null clears it.
HRESULT DrawGeometryOperation::SetFilePath(PCWSTR path)
{
    ScopedLock lock(m_lock);
    if (m_type == DrawToolPicture)
        m_picturePath = path ? path : L"";
    else if (m_type == DrawToolCreate)
        m_cropPath = path ? path : L"";
    return S_OK;
}

// Stores both whatever the kind is. The path lets LoadPictures read the picture again for another
// target.
HRESULT DrawGeometryOperation::SetBitmapAndPath(ID2D1Bitmap* bitmap, PCWSTR path)
{
    ScopedLock lock(m_lock);
    m_copySecondPicture = bitmap;
    m_cropPath = path ? path : L"";
    return S_OK;
}

// Reads the pictures again for new targets; either target may be null. For a create operation both
// are tried even if one fails, the first failure is returned, and a bitmap that could not be
// replaced is kept. An imported picture is read only if its slot is empty.
HRESULT DrawGeometryOperation::LoadPictures(ID2D1RenderTarget* firstTarget, ID2D1RenderTarget* secondTarget)
{
    ScopedLock lock(m_lock);
    HRESULT result = S_OK;
    if (m_type == DrawToolCreate && !m_cropPath.empty()) {
        if (secondTarget) {
            ComPtr<ID2D1Bitmap> picture;
            const HRESULT hr = LoadPictureFromFile(secondTarget, m_cropPath.c_str(), picture.Out());
            if (SUCCEEDED(hr))
                m_copySecondPicture = picture;
            else
                result = hr;
        }
        if (firstTarget) {
            ComPtr<ID2D1Bitmap> picture;
            const HRESULT hr = LoadPictureFromFile(firstTarget, m_cropPath.c_str(), picture.Out());
            if (SUCCEEDED(hr))
                m_croppedPicture = picture;
            else if (SUCCEEDED(result))
                result = hr;
        }
    } else if (m_type == DrawToolPicture && !m_picturePath.empty()) {
        ID2D1RenderTarget* target = m_useSecondPicture ? secondTarget : firstTarget;
        result = LoadImportedPicture(target);
    }
    return result;
}

// For kinds without a path the caller's string stays unchanged and the call still succeeds.
HRESULT DrawGeometryOperation::GetFilePath(std::wstring* path)
{
    if (!path) return E_POINTER;
    ScopedLock lock(m_lock);
    if (m_type == DrawToolPicture)
        *path = m_picturePath;
    else if (m_type == DrawToolCreate)
        *path = m_cropPath;
    return S_OK;
}

HRESULT DrawGeometryOperation::GetBitmap(ID2D1Bitmap** bitmap)
{
    if (!bitmap) return E_POINTER;
    ScopedLock lock(m_lock);
    return m_croppedPicture.CopyTo(bitmap);
}

// Hands out a copy, which the caller can use without the lock. With no points yet, the caller's
// vector is left as it was, not emptied.
HRESULT DrawGeometryOperation::GetPoints(std::vector<D2D1_POINT_2F>* points)
{
    if (!points) return E_POINTER;
    ScopedLock lock(m_lock);
    if (!m_points.empty()) *points = m_points;
    return S_OK;
}

// Gives the eight handle points, not a second set of input points; the vector stays unchanged if
// none have been computed.
HRESULT DrawGeometryOperation::GetSecondPoints(std::vector<D2D1_POINT_2F>* points)
{
    if (!points) return E_POINTER;
    ScopedLock lock(m_lock);
    if (!m_handlePoints.empty()) *points = m_handlePoints;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetText(PCWSTR text)
{
    ScopedLock lock(m_lock);
    m_text = text ? text : L"";
    return S_OK;
}

HRESULT DrawGeometryOperation::InsertChar(UINT character, UINT repeat)
{
    ScopedLock lock(m_lock);
    // The low word is the repeat count, as in the lParam of WM_CHAR: 0x001E0003 inserts three
    // times, and a count of 0 does nothing.
    for (UINT i = 0, count = repeat & 0xFFFF; i < count; ++i) {
        switch (character) {
        case 8: // backspace
            // Removes one UTF-16 unit; on an empty text it has no effect.
            if (!m_text.empty()) m_text.pop_back();
            break;
        case 9:  // tab
        case 27: // escape
            break;
        // Everything else is stored as it comes, including the carriage return of the Enter key.
        default: m_text.push_back(static_cast<wchar_t>(character)); break;
        }
    }
    return S_OK;
}

// Either value also ends a grab, so MoveBy does nothing until HitTest records a new one.
HRESULT DrawGeometryOperation::SetSelected(BOOL selected)
{
    ScopedLock lock(m_lock);
    m_selectionState = selected ? kSelected : kNotSelected;
    return S_OK;
}

HRESULT DrawGeometryOperation::SetUseCroppedPicture(BOOL useCropped)
{
    ScopedLock lock(m_lock);
    m_useCroppedPicture = useCropped;
    return S_OK;
}

// The structure is passed by value, so the terminators are written to a copy; a name that fills
// its array loses its last character. If no format can be made, the new settings are kept and the
// old text format stays in use.
HRESULT DrawGeometryOperation::SetTextFormat(TextFormatInfo format)
{
    // The names come from outside: keep them terminated.
    format.familyName[sizeof(format.familyName) / sizeof(format.familyName[0]) - 1] = L'\0';
    format.localeName[sizeof(format.localeName) / sizeof(format.localeName[0]) - 1] = L'\0';
    ScopedLock lock(m_lock);
    m_format = format;
    return CreateTextFormat();
}

// For a target that is lost or replaced, since its brushes and bitmaps cannot be used with
// another. Draw makes the brushes and styles again, and the pictures return with LoadPictures or
// the next BuildGeometry that has a target.
HRESULT DrawGeometryOperation::DiscardDeviceResources()
{
    ScopedLock lock(m_lock);
    m_handleBrush.Reset();
    m_outlineBrush.Reset();
    m_lineBrush.Reset();
    m_fillBrush.Reset();
    m_firstPicture.Reset();
    m_secondPicture.Reset();
    m_flatStyle.Reset();
    m_roundStyle.Reset();
    return S_OK;
}

// Ends the input. The path is built before the stroke bitmap goes, because Draw switches to it as
// soon as m_finished is set. The shape counts as finished even if the build fails, and a null
// target will do, since the shared factory can build the path.
HRESULT DrawGeometryOperation::Finish(ID2D1RenderTarget* target)
{
    ScopedLock lock(m_lock);
    HRESULT hr = S_OK;
    if (!m_points.empty()) hr = BuildGeometry(target, true);
    m_finished = TRUE;
    m_strokeTarget.Reset();
    m_strokeBrush.Reset();
    return hr;
}

// Gives two corners, top left and bottom right, that enclose the shape with its stroke. Kinds
// without bounds, or shapes without points yet, leave the vector unchanged and still succeed.
HRESULT DrawGeometryOperation::GetBounds(std::vector<D2D1_POINT_2F>* bounds)
{
    if (!bounds) return E_POINTER;
    ScopedLock lock(m_lock);
    switch (m_type) {
    case DrawToolArrow: {
        if (!m_hasArrowOutline) return S_OK;
        // The head is wider than the line between the two end points, so the box is taken over all
        // seven corners of the outline, not over m_points.
        const D2D1_POINT_2F outline[] = {m_arrowOutline.tip,       m_arrowOutline.leftBase,   m_arrowOutline.rightBase,
                                         m_arrowOutline.leftJoint, m_arrowOutline.rightJoint, m_arrowOutline.leftTail,
                                         m_arrowOutline.rightTail};
        D2D1_POINT_2F low = outline[0];
        D2D1_POINT_2F high = outline[0];
        for (const D2D1_POINT_2F& p : outline) {
            low.x = p.x < low.x ? p.x : low.x;
            low.y = p.y < low.y ? p.y : low.y;
            high.x = p.x > high.x ? p.x : high.x;
            high.y = p.y > high.y ? p.y : high.y;
        }
        bounds->assign({D2D1::Point2F(low.x - kBoundsMargin, low.y - kBoundsMargin),
                        D2D1::Point2F(high.x + kBoundsMargin, high.y + kBoundsMargin)});
        return S_OK;
    }
    case DrawToolLine:
    case DrawToolRectangle:
    case DrawToolEllipse: {
        if (m_points.empty()) return S_OK;
        const D2D1_RECT_F box = SortedRect(m_points.front(), m_points.back());
        const float half = m_strokeWidth / 2.0f;
        // Half the stroke lies outside the corners, with the margin added only right and below.
        // Corners (10, 10) and (50, 30) with a width of 4 give (8, 8) and (55, 35).
        bounds->assign({D2D1::Point2F(box.left - half, box.top - half),
                        D2D1::Point2F(box.right + half + kBoundsMargin, box.bottom + half + kBoundsMargin)});
        return S_OK;
    }
    case DrawToolText: {
        if (m_points.empty()) return S_OK;
        const D2D1_RECT_F box = SortedRect(m_points.front(), m_points.back());
        // The text is clipped inside its box, so no stroke or margin is added.
        bounds->assign({D2D1::Point2F(box.left, box.top), D2D1::Point2F(box.right, box.bottom)});
        return S_OK;
    }
    default: return S_OK;
    }
}
