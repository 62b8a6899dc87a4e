// Drawing input: mouse, pen, keys, characters and the text menu turned into operations of
// the selected tool; cursors; the selection's bitmaps.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include "DrawDeviceInternal.h"

#include <framework/Lock.h>
#include <shell/Localization.h>

namespace
{
// The comparison is exact, with no tolerance. It is applied to the first and last points of an
// operation: StartOperation enters the same point twice, so a press that never moved compares
// equal and counts as having no extent.
bool SamePoint(const D2D1_POINT_2F& a, const D2D1_POINT_2F& b)
{
    return a.x == b.x && a.y == b.y;
}

// A null operation gives DrawToolNone, so callers can compare the result without testing the
// pointer first.
DrawTool TypeOf(IDrawGeometryOperation* operation)
{
    DrawTool type = DrawToolNone;
    if (operation) operation->GetType(&type);
    return type;
}

// A null instance handle selects one of the system's predefined cursors. These are shared, so
// nothing has to be destroyed afterwards.
void SetSystemCursor(LPCWSTR id)
{
    SetCursor(LoadCursorW(nullptr, id));
}
} // namespace

// Works in window coordinates, before any scaling. With a box from 100 to 740, an x of 50 becomes
// 100 and an x of 900 becomes 740. The left and top tests come last, so they win if the box is
// empty.
D2D1_POINT_2F DrawDevice::ClampToFrameBox(float x, float y) const
{
    const float left = static_cast<float>(m_destRect.left);
    const float top = static_cast<float>(m_destRect.top);
    const float right = static_cast<float>(m_destRect.right);
    const float bottom = static_cast<float>(m_destRect.bottom);
    if (x >= right) x = right;
    if (x <= left) x = left;
    if (y >= bottom) y = bottom;
    if (y <= top) y = top;
    return D2D1::Point2F(x, y);
}

// Moves the origin to the corner of the frame box, then scales. With a box left of 100 and an
// input scale of 2, a window x of 150 becomes 100. Nothing is clamped here: handlers that need a
// point inside the frame call ClampToFrameBox first.
D2D1_POINT_2F DrawDevice::WorkingPoint(D2D1_POINT_2F position) const
{
    return D2D1::Point2F((position.x - m_destRect.left) * m_inputScale, (position.y - m_destRect.top) * m_inputScale);
}

// Tools without a case here, such as DrawToolNone, DrawToolCut and DrawToolCreate, get the plain
// arrow.
void DrawDevice::SetToolCursor(DrawTool tool) const
{
    switch (tool) {
    case DrawToolPencil: SetSurfaceIconCursor(kCursorPencilTool); break;
    case DrawToolArrow: SetSurfaceIconCursor(kCursorArrowTool); break;
    case DrawToolEraser: SetSurfaceIconCursor(kCursorEraserTool); break;
    case DrawToolLine: SetSurfaceIconCursor(kCursorLineTool); break;
    case DrawToolRectangle: SetSurfaceIconCursor(kCursorRectangleTool); break;
    case DrawToolEllipse: SetSurfaceIconCursor(kCursorEllipseTool); break;
    case DrawToolText: SetSurfaceIconCursor(kCursorTextTool); break;
    case DrawToolSelection: SetSurfaceIconCursor(kCursorSelectionTool); break;
    default: SetSystemCursor(IDC_ARROW); break;
    }
}

// Drops the operation in progress without committing it, so a caller that wants to keep it must
// commit it beforehand. The colours, scale and text format are taken from the device's settings at
// this moment; the width is passed in because the pen's eraser uses one of its own.
HRESULT DrawDevice::StartOperation(DrawTool type, float strokeWidth, D2D1_POINT_2F point)
{
    m_pCurrentOperation.Reset();
    ComPtr<IImageOperation> identity;
    HRESULT hr = CreateDrawGeometryOperation(identity.Out());
    if (SUCCEEDED(hr)) hr = identity.As(m_pCurrentOperation);
    if (FAILED(hr)) return hr;
    IDrawGeometryOperation* operation = m_pCurrentOperation.Get();
    operation->SetType(type);
    operation->SetLineColor(m_lineColor);
    operation->SetFillColor(m_fillColor);
    operation->SetScale(m_scale, nullptr);
    operation->SetStrokeWidth(strokeWidth);
    operation->SetTextFormat(m_textFormat);
    // A new operation starts with two equal points.
    if (m_pHwndCRT) {
        // Points are entered only while the overlay target exists. Without it the operation still
        // starts and S_OK is returned.
        operation->AddPoint(m_pHwndCRT.Get(), point);
        operation->AddPoint(m_pHwndCRT.Get(), point);
    }
    // WindowPass places the selection outline and its handles from this list, so it is fetched
    // again after each change of the operation's points.
    operation->GetSecondPoints(&m_secondPoints);
    return S_OK;
}

// Counts the points in m_points, not those in the operation, so the caller has to refresh that
// list with GetPoints first. Exactly kPencilPointLimit points are still allowed; one more ends the
// stroke. Later moves then find no current operation and add nothing.
void DrawDevice::ApplyPencilLimit()
{
    // The stroke is committed at once; the rest of the gesture draws nothing.
    if (!m_pCurrentOperation || TypeOf(m_pCurrentOperation.Get()) != DrawToolPencil ||
        m_points.size() <= kPencilPointLimit)
        return;
    CommitOperation(m_pCurrentOperation.Get(), true);
    m_pCurrentOperation.Reset();
}

// First settles what the press means for the operation in progress, then perhaps starts a new one.
// The m_operationState chosen here steers the moves and the release: 1 moves the operation that
// was hit, 2 extends a new one, 3 passes the mouse to the text editor, 0 means nothing is in
// progress.
HRESULT DrawDevice::OnLeftButtonDown(float x, float y)
{
    SurfaceLock lock(m_lock);
    // A second press before the release is ignored, so a gesture under way is not restarted;
    // OnLeftButtonUp clears the flag.
    if (m_mouseDown) return S_OK;
    HRESULT result = S_OK;
    const D2D1_POINT_2F clamped = ClampToFrameBox(x, y);
    const D2D1_POINT_2F p = WorkingPoint(clamped);
    // Scaled, but still measured from the window's origin and not from the frame box as p is.
    // WindowPass divides by m_scale alone to place the pointer marker, so the two kinds of point
    // must not be mixed.
    m_prevPoint = m_lastPoint = D2D1::Point2F(clamped.x * m_inputScale, clamped.y * m_inputScale);

    if (m_pCurrentOperation && m_pHwndCRT) {
        // The operation is asked before the text editor: where both claim the point, the press
        // moves the operation instead of placing the caret.
        if (m_pCurrentOperation->HitTest(m_pHwndCRT.Get(), p, TRUE)) {
            m_operationState = 1;
        } else if (m_operationTool == DrawToolText && m_pTextEditor &&
                   m_pTextEditor->ContainsPoint(nullptr, p.x, p.y, FALSE)) {
            m_operationState = 3;
            m_pTextEditor->OnMouseButton(WM_LBUTTONDOWN, p.x, p.y);
        } else {
            // Let go of the operation in progress.
            m_pCurrentOperation->SetSelected(FALSE);
            // Fetched before the operation is released, because the extent test below reads its
            // first and last points.
            m_pCurrentOperation->GetPoints(&m_points);
            if (m_operationTool == DrawToolText && m_pTextEditor) {
                std::wstring text;
                m_pTextEditor->GetText(&text);
                // The operation takes over the typed text before the editor is reset and before
                // the commit below, so what is committed carries the text.
                m_pCurrentOperation->SetText(text.c_str());
                m_pTextEditor->Reset();
                LetGoTextCaret();
            }
            // State 0 also opens the way to the start of a new operation further down: one press
            // outside a shape both settles the old shape and begins the next.
            m_operationState = 0;
            // The operation's own type is read here because m_tool may have changed since it was
            // drawn. A picture is committed regardless of extent; a selection drawn as such is
            // not. A rectangle from (10, 10) to (10, 10) is dropped, one to (60, 40) goes into the
            // drawing when the selected tool is neither pencil nor eraser.
            const DrawTool type = TypeOf(m_pCurrentOperation.Get());
            const bool extent = !m_points.empty() && !SamePoint(m_points.front(), m_points.back());
            if (m_operationTool == DrawToolPicture ||
                (m_tool != DrawToolPencil && m_tool != DrawToolEraser && type != DrawToolSelection && extent))
                CommitOperation(m_pCurrentOperation.Get(), true);
            // Committed or not, it is no longer in progress: a later tool change must not
            // commit it again.
            m_pCurrentOperation.Reset();
            // Withdraws the offer to cut or create that OnLeftButtonUp makes for a shape with an
            // extent.
            Notify(kCutAvailableNotification, 0);
            Notify(kCreateAvailableNotification, 0);
            SetSurfaceIconCursor(kCursorHandle);
        }
    }
    // The base from which OnMouseMove measures how far to move the operation.
    m_downPoint = p;

    // A hit above has set state 1 or 3, so no new operation starts over it. The cut and create
    // tools draw nothing, nor does a press while m_toolbarHot or m_overTrack is set.
    if (m_tool != DrawToolNone && m_tool != DrawToolCut && m_tool != DrawToolCreate && !m_toolbarHot && !m_overTrack &&
        m_operationState == 0) {
        SetSurfaceIconCursor(m_tool == DrawToolPencil   ? kCursorPencilTool
                             : m_tool == DrawToolEraser ? kCursorEraserTool
                                                        : kCursorHandle);
        result = StartOperation(m_tool, m_strokeWidth, p);
        if (SUCCEEDED(result)) {
            if (m_pTextEditor) m_pTextEditor->SetTextFormat(TextFormatInPixels());
            m_operationState = 2;
            if (m_tool == DrawToolSelection) {
                // An empty rectangle at the press point: WindowPass draws no outline until a move
                // makes its sides differ.
                m_selectionRect = D2D1::RectF(p.x, p.y, p.x, p.y);
                m_cutCount = 0;
            }
            // Remembers the tool this operation was started with. The text handling and the
            // release go by it, since m_tool can change while the operation is still in progress.
            m_operationTool = m_tool;
        }
    }

    // Gets the raw position, as the panel is not bound to the frame box. S_FALSE leaves the result
    // of the drawing part in place.
    const HRESULT panel = PanelPress(x, y);
    if (panel != S_FALSE) result = panel;
    BarsButtonPress(x, y);
    // Redraw takes the surface lock again on this thread, so that lock has to allow nested entry.
    Redraw();
    // Set even when no operation could be started, so that the release still runs its panel and
    // button parts.
    m_mouseDown = TRUE;
    return result;
}

// With the button down, the state set by the press decides where the move goes. With it up, only
// the cursor, the pointer marker and the hover effects follow.
HRESULT DrawDevice::OnMouseMove(float x, float y)
{
    {
        SurfaceLock lock(m_lock);
        const D2D1_POINT_2F clamped = ClampToFrameBox(x, y);
        m_lastPoint = D2D1::Point2F(clamped.x * m_inputScale, clamped.y * m_inputScale);
        const D2D1_POINT_2F p = WorkingPoint(clamped);
        if (m_mouseDown) {
            if (m_operationState == 2 && m_pCurrentOperation) {
                if (m_pHwndCRT) m_pCurrentOperation->AddPoint(m_pHwndCRT.Get(), p);
                m_pCurrentOperation->GetSecondPoints(&m_secondPoints);
                // ApplyPencilLimit on the next line counts this list, so it has to be fresh.
                m_pCurrentOperation->GetPoints(&m_points);
                ApplyPencilLimit();
                if (m_tool == DrawToolSelection) {
                    // Only the corner under the pointer follows. Dragging from (200, 150) to (120,
                    // 90) leaves left at 200 and right at 120, so the rectangle may be reversed.
                    m_selectionRect.right = p.x;
                    m_selectionRect.bottom = p.y;
                }
            } else if (m_operationState == 1 && m_pCurrentOperation) {
                m_pCurrentOperation->MoveBy(m_pHwndCRT.Get(), p.x - m_downPoint.x, p.y - m_downPoint.y);
                m_pCurrentOperation->GetPoints(&m_points);
                m_pCurrentOperation->GetSecondPoints(&m_secondPoints);
                // Each move is measured from the previous one. From 100 to 110 and then 125 the
                // operation moves by 10 and 15, 25 in all; with the base left at 100 it would move
                // by 10 and 25.
                m_downPoint = p;
            } else if (m_operationState == 3 && m_pTextEditor) {
                m_pTextEditor->OnMouseMove(p.x, p.y);
            }
            PlaceTextEditorInBox();
            PanelDrag(x, y);
            BarsButtonDrag(x, y);
            Redraw();
        } else {
            // These two tools have a marker that WindowPass draws at m_lastPoint, so it must be
            // redrawn to follow the pointer even when no button is down.
            if (m_tool == DrawToolPencil || m_tool == DrawToolEraser) Redraw();
            if (m_operationTool == DrawToolText && m_pTextEditor &&
                m_pTextEditor->ContainsPoint(nullptr, p.x, p.y, FALSE))
                SetSystemCursor(IDC_IBEAM);
            else
                UpdateCursor(p);
            PanelHover(x, y);
            BarsButtonHover(x, y);
        }
    }
    // Runs after each move, pressed or not, once the scope above has let go of the surface lock.
    RestartOverlayFade();
    return S_OK;
}

// Pencil and eraser strokes are committed here at once. Other shapes stay in progress with their
// state kept, so they can still be moved until a later press outside settles them. The position is
// not clamped and adds no point; it serves the buttons and the cursor.
HRESULT DrawDevice::OnLeftButtonUp(float x, float y)
{
    // Windows can send WM_CAPTURECHANGED to the window from within this call, so it comes before
    // this method takes the lock.
    ReleaseCapture();
    SurfaceLock lock(m_lock);
    const D2D1_POINT_2F p = WorkingPoint(D2D1::Point2F(x, y));
    if (m_mouseDown) {
        const INT32 state = m_operationState;
        const bool stroke = m_operationTool == DrawToolPencil || m_operationTool == DrawToolEraser;
        if (state != 0 && m_pCurrentOperation) {
            m_pCurrentOperation->GetPoints(&m_points);
            // Kept apart from m_points because CropSelection takes its corners from this copy.
            m_pCurrentOperation->GetPoints(&m_selectionPoints);
            m_pCurrentOperation->GetSecondPoints(&m_secondPoints);
            if ((m_tool == DrawToolRectangle || m_tool == DrawToolEllipse || m_tool == DrawToolSelection) &&
                !m_points.empty() && !SamePoint(m_points.front(), m_points.back())) {
                Notify(kCutAvailableNotification, 1);
                Notify(kCreateAvailableNotification, 1);
            }
            if (TypeOf(m_pCurrentOperation.Get()) == DrawToolSelection &&
                (m_selectionRect.left != m_selectionRect.right || m_selectionRect.top != m_selectionRect.bottom))
                CopySelectionBitmaps();
        }
        // A stroke that reached the point limit is already committed and gone.
        if (stroke && m_pCurrentOperation) {
            CommitOperation(m_pCurrentOperation.Get(), true);
            m_pCurrentOperation.Reset();
        }
        if (state == 2) {
            // A shape just drawn can be undone, though it is not yet in the drawing.
            if (ShapeInProgress())
                Notify(kUndoAvailableNotification, 1);
            else
                m_history.NotifyUndoAvailability();
            // Only a newly drawn operation ends the redo list; moving one (state 1) or working in
            // the text editor (state 3) leaves it alone.
            m_history.ClearRedoList();
        }
        if (m_operationState == 0 || stroke) {
            m_pCurrentOperation.Reset();
            m_operationState = 0;
        }
        m_mouseDown = FALSE;
        PanelRelease();
        BarsButtonRelease(x, y);
        Redraw();
    }
    if (m_operationTool == DrawToolText && m_pTextEditor && m_pTextEditor->ContainsPoint(nullptr, p.x, p.y, FALSE))
        SetSystemCursor(IDC_IBEAM);
    else
        UpdateCursor(p);
    return S_OK;
}

// Makes two copies of the same area: one from the window's overlay picture, one from the committed
// drawing alone. The result returned is that of the second.
HRESULT DrawDevice::CopySelectionBitmaps()
{
    CropSelection(m_pHwndCRT.Get(), m_pSelectionBitmap.Out(), nullptr);
    return CopySelectionDrawing(m_pSelectionWicBitmap.Out());
}

// Without an operation in progress the cursor is left as it is. The point is in working
// coordinates, as WorkingPoint gives them.
void DrawDevice::UpdateCursor(D2D1_POINT_2F point)
{
    SurfaceLock lock(m_lock);
    // A hit leaves the cursor the hit test chose.
    if (m_pCurrentOperation && m_pHwndCRT && !m_pCurrentOperation->HitTest(m_pHwndCRT.Get(), point, FALSE))
        SetToolCursor(m_previousTool);
}

HRESULT DrawDevice::OnMouseEnter(float, float)
{
    SurfaceLock lock(m_lock);
    // WindowPass draws the marker of the pencil and the eraser only while this is set.
    m_hover = TRUE;
    SetToolCursor(m_previousTool);
    return Redraw();
}

HRESULT DrawDevice::OnMouseLeave()
{
    SurfaceLock lock(m_lock);
    SetSystemCursor(IDC_ARROW);
    m_hover = FALSE;
    return Redraw();
}

// Takes screen pixels and shows the menu only over the text being edited. FALSE means that no menu
// was shown; TRUE is returned even when the user picks nothing.
BOOL DrawDevice::OnContextMenu(float x, float y)
{
    HWND owner = nullptr;
    {
        SurfaceLock lock(m_lock);
        POINT client = {static_cast<LONG>(x), static_cast<LONG>(y)};
        if (m_hwnd) ScreenToClient(m_hwnd, &client);
        float dpiX = 96.0f;
        float dpiY = 96.0f;
        if (m_pHwndRT) m_pHwndRT->GetDpi(&dpiX, &dpiY);
        // From client pixels to DIPs, the unit of the frame box: at 144 dpi a client x of 300
        // becomes 200.
        const D2D1_POINT_2F clamped = ClampToFrameBox(client.x * 96.0f / dpiX, client.y * 96.0f / dpiY);
        m_prevPoint = m_lastPoint = D2D1::Point2F(clamped.x * m_inputScale, clamped.y * m_inputScale);
        const D2D1_POINT_2F p = WorkingPoint(clamped);
        if (m_operationTool != DrawToolText || !m_pHwndCRT || !m_pTextEditor ||
            !m_pTextEditor->ContainsPoint(nullptr, p.x, p.y, FALSE))
            return FALSE;
        // Copied under the lock, because the menu needs the window after the lock is gone.
        owner = m_hwnd;
    }
    // The menu's modal loop runs without the surface lock: frames and timers go on meanwhile.
    HMENU menu = CreatePopupMenu();
    if (!menu) return FALSE;
    const struct
    {
        UINT id;
        const wchar_t* key;
    } items[] = {{kTextEditorCopy, L"lqW-xM-9jm.title"},
                 {kTextEditorPaste, L"zlr-uF-yTw.title"},
                 {kTextEditorCut, L"LVH-vr-clz.title"}};
    for (const auto& item : items) AppendMenuW(menu, MF_STRING, item.id, GetLocalizedString(item.key).c_str());
    // Uses the original screen position. Without TPM_RETURNCMD the choice is not returned here but
    // reaches the owner window as WM_COMMAND.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, static_cast<int>(x), static_cast<int>(y), 0, owner, nullptr);
    DestroyMenu(menu);
    return TRUE;
}

HRESULT DrawDevice::OnEditCommand(UINT command)
{
    SurfaceLock lock(m_lock);
    if (!m_pTextEditor) return S_OK;
    const HRESULT hr = m_pTextEditor->OnCommand(command);
    Redraw();
    return hr;
}

HRESULT DrawDevice::OnChar(UINT character, LPARAM)
{
    SurfaceLock lock(m_lock);
    HRESULT hr = S_OK;
    if (m_pTextEditor && m_operationTool == DrawToolText) hr = m_pTextEditor->OnChar(character);
    Redraw();
    return hr;
}

HRESULT DrawDevice::OnKeyDown(UINT key)
{
    SurfaceLock lock(m_lock);
    HRESULT hr = S_OK;
    if (m_pTextEditor && m_operationTool == DrawToolText) hr = m_pTextEditor->OnKeyDown(key);
    // The arrow keys go to the panel as well, even when the text editor has just received them.
    if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) PanelKey(key);
    return hr;
}

// With no tool selected the pen has a road of its own through StartOperation, OnStylusMove and
// OnStylusUp; with a tool it acts as the left button. Kinds other than "Eraser" and "Pen" start
// nothing on the pen's own road.
HRESULT DrawDevice::OnStylusDown(float x, float y, const std::wstring& kind)
{
    SurfaceLock lock(m_lock);
    if (m_stylusDown) return S_OK;
    const D2D1_POINT_2F clamped = ClampToFrameBox(x, y);
    m_prevPoint = m_lastPoint = D2D1::Point2F(clamped.x * m_inputScale, clamped.y * m_inputScale);
    const D2D1_POINT_2F p = WorkingPoint(clamped);
    HRESULT hr = S_OK;
    if (m_tool == DrawToolNone) {
        // The pen draws by itself: its eraser end erases in squares of 100 x 100.
        if (kind == L"Eraser")
            hr = StartOperation(DrawToolEraser, 50.0f, p);
        else if (kind == L"Pen")
            hr = StartOperation(DrawToolPencil, m_strokeWidth, p);
    } else {
        hr = OnLeftButtonDown(x, y);
    }
    Redraw();
    m_stylusDown = TRUE;
    return hr;
}

HRESULT DrawDevice::OnStylusMove(float x, float y, const std::wstring&)
{
    {
        SurfaceLock lock(m_lock);
        const D2D1_POINT_2F clamped = ClampToFrameBox(x, y);
        m_lastPoint = D2D1::Point2F(clamped.x * m_inputScale, clamped.y * m_inputScale);
        const D2D1_POINT_2F p = WorkingPoint(clamped);
        // With a tool selected no point is added here: the operation then grows through
        // OnMouseMove.
        if (m_stylusDown && m_tool == DrawToolNone && m_pCurrentOperation) {
            if (m_pHwndCRT) m_pCurrentOperation->AddPoint(m_pHwndCRT.Get(), p);
            m_pCurrentOperation->GetSecondPoints(&m_secondPoints);
            m_pCurrentOperation->GetPoints(&m_points);
            ApplyPencilLimit();
            Redraw();
        }
    }
    // Passed to the window's thread: this runs on the stylus thread.
    RestartOverlayFade();
    return S_OK;
}

HRESULT DrawDevice::OnStylusUp(float x, float y, const std::wstring&)
{
    SurfaceLock lock(m_lock);
    HRESULT hr = S_OK;
    if (m_stylusDown) {
        if (m_tool != DrawToolNone) {
            // The counterpart of the press that OnStylusDown passed on; it also clears
            // m_mouseDown, without which the next press would be ignored.
            hr = OnLeftButtonUp(x, y);
        } else {
            // A stroke that reached the point limit is already committed and gone.
            if (m_pCurrentOperation) {
                hr = CommitOperation(m_pCurrentOperation.Get(), true);
                m_pCurrentOperation.Reset();
            }
            Redraw();
        }
    }
    m_stylusDown = FALSE;
    return hr;
}

// Copies the area between the first and last selection points out of the source, or out of the
// target's own bitmap when no source is given. S_OK is returned even when nothing was copied, so
// the caller must test the bitmap for null; a bitmap handed out belongs to the caller.
HRESULT DrawDevice::CropSelection(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, ID2D1Bitmap* source)
{
    if (!bitmap) return S_OK;
    *bitmap = nullptr;
    SurfaceLock lock(m_lock);
    if (!target) return S_OK;
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    if (m_pHwndRT) m_pHwndRT->GetDpi(&dpiX, &dpiY);

    D2D1_POINT_2F first = D2D1::Point2F(0.0f, 0.0f);
    D2D1_POINT_2F last = first;
    if (!m_selectionPoints.empty()) {
        first = m_selectionPoints.front();
        last = m_selectionPoints.back();
    }
    if (!source) {
        // The points are in DIPs while the copy rectangle counts pixels: at 144 dpi a coordinate
        // of 100 becomes 150. With a source given, the points are used directly as its pixels.
        first = D2D1::Point2F(first.x * dpiX / 96.0f, first.y * dpiY / 96.0f);
        last = D2D1::Point2F(last.x * dpiX / 96.0f, last.y * dpiY / 96.0f);
    }
    if (first.x == last.x && first.y == last.y) return S_OK;

    const UINT32 width = static_cast<UINT32>(last.x > first.x ? last.x - first.x : first.x - last.x);
    const UINT32 height = static_cast<UINT32>(last.y > first.y ? last.y - first.y : first.y - last.y);
    // A selection can be dragged in any direction, but the copy rectangle needs ordered edges.
    // From (200, 150) to (120, 90) it becomes 120, 90, 200, 150.
    const float x0 = first.x < last.x ? first.x : last.x;
    const float x1 = first.x < last.x ? last.x : first.x;
    const float y0 = first.y < last.y ? first.y : last.y;
    const float y1 = first.y < last.y ? last.y : first.y;
    const D2D1_RECT_U rect =
        D2D1::RectU(static_cast<UINT32>(x0), static_cast<UINT32>(y0), static_cast<UINT32>(x1), static_cast<UINT32>(y1));

    ComPtr<ID2D1Bitmap> copy;
    HRESULT hr = target->CreateBitmap(
        D2D1::SizeU(width, height), nullptr, 0,
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
                               dpiY),
        copy.Out());
    // The target's own picture through its bitmap: CopyFromRenderTarget is not available on
    // every platform.
    ComPtr<ID2D1Bitmap> from(source);
    if (SUCCEEDED(hr) && !from) hr = target->GetBitmap(from.Out());
    const D2D1_POINT_2U origin = D2D1::Point2U(0, 0);
    if (SUCCEEDED(hr)) hr = copy->CopyFromBitmap(&origin, from.Get(), &rect);
    // Detach passes the reference on without releasing it. After a failure the output keeps the
    // null set at the start.
    if (SUCCEEDED(hr)) *bitmap = copy.Detach();
    return S_OK;
}

// Renders the committed drawing at scale 1, without the selection still in progress, and cuts the
// selected area out of it. The output is written only while a selection is the current operation.
HRESULT DrawDevice::CopySelectionDrawing(ID2D1Bitmap** bitmap)
{
    SurfaceLock lock(m_lock);
    HRESULT hr = S_OK;
    ComPtr<ID2D1Bitmap> rendered;
    if (m_pWicCRT) hr = DrawLayerLocked(m_pWicCRT.Get(), rendered.Out(), 1.0f);
    if (m_pCurrentOperation && TypeOf(m_pCurrentOperation.Get()) == DrawToolSelection) {
        m_pCurrentOperation->GetPoints(&m_selectionPoints);
        hr = CropSelection(m_pWicCRT.Get(), bitmap, rendered.Get());
    }
    return hr;
}
