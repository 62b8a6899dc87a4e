// Tool state: colours, stroke width, the selected tool, erase-all, the text font, the page and
// border colours, and the hand-over of the operation in progress between surfaces.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include "DrawDeviceInternal.h"
#include "WindowThreadCalls.h"

#include <framework/Lock.h>
#include <shell/GraphicsFactories.h>
#include <shell/PictureFiles.h>
#include <shell/Settings.h>

namespace
{
bool SamePoint(const D2D1_POINT_2F& a, const D2D1_POINT_2F& b)
{
    return a.x == b.x && a.y == b.y;
}

bool Degenerate(const D2D1_RECT_F& rect)
{
    return rect.left == rect.right && rect.top == rect.bottom;
}
} // namespace

HRESULT DrawDevice::SetFillColor(const D2D1_COLOR_F* color)
{
    if (!color) return E_POINTER;
    SurfaceLock lock(m_lock);
    m_fillColor = *color;
    SetRegistryDword(L"FillColor", PackColor(m_fillColor));
    if (m_pCurrentOperation) {
        m_pCurrentOperation->SetFillColor(m_fillColor);
        Redraw();
    }
    return S_OK;
}

HRESULT DrawDevice::SetLineColor(const D2D1_COLOR_F* color)
{
    if (!color) return E_POINTER;
    SurfaceLock lock(m_lock);
    m_lineColor = *color;
    SetRegistryDword(L"LineColor", PackColor(m_lineColor));
    if (m_pCurrentOperation) {
        m_pCurrentOperation->SetLineColor(m_lineColor);
        Redraw();
    }
    return S_OK;
}

HRESULT DrawDevice::SetStrokeWidth(float width)
{
    SurfaceLock lock(m_lock);
    m_strokeWidth = width;
    SetRegistryDword(L"StrokeWidth", width > 0.0f ? static_cast<DWORD>(width) : 0);
    if (m_pCurrentOperation) {
        m_pCurrentOperation->SetStrokeWidth(m_strokeWidth);
        Redraw();
    }
    return S_OK;
}

void DrawDevice::LetGoTextCaret()
{
    // The editor's caret belongs to the window's thread; input methods and screen readers
    // follow it, so it goes with the text box.
    HWND window = m_hwnd;
    if (!window) return;
    RunOnWindowThread(window, this, [window] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == window) DestroyCaret();
    });
}

HRESULT DrawDevice::SetTool(DrawTool tool)
{
    SurfaceLock lock(m_lock);
    m_operationState = 0;

    if (m_tool == DrawToolText && m_pTextEditor && m_pCurrentOperation) {
        std::wstring text;
        m_pTextEditor->GetText(&text);
        m_pCurrentOperation->SetText(text.c_str());
        m_pTextEditor->Reset();
        LetGoTextCaret();
        Redraw();
    }

    // The points outlive a committed stroke: only an operation still in progress is finished.
    if (tool != DrawToolCut && m_pCurrentOperation && !m_points.empty() &&
        !SamePoint(m_points.front(), m_points.back())) {
        m_pCurrentOperation->SetSelected(FALSE);
        Redraw();
        DrawTool type = DrawToolNone;
        m_pCurrentOperation->GetType(&type);
        if (type != DrawToolSelection) CommitOperation(m_pCurrentOperation.Get(), true);
    }

    if (tool != DrawToolCut && tool != DrawToolCreate && tool != DrawToolPicture) {
        m_previousTool = tool;
        m_operationState = 0;
        m_pCurrentOperation.Reset();
        Notify(kCutAvailableNotification, 0);
        Notify(kCreateAvailableNotification, 0);
    }

    if (tool == DrawToolText && !m_pTextEditor) {
        EnsureTextEditor();
        Redraw();
    }
    m_tool = tool;
    return S_OK;
}

HRESULT DrawDevice::EraseAll()
{
    SurfaceLock lock(m_lock);
    if (!m_pHwndCRT) return S_OK;
    const D2D1_SIZE_F size = m_pHwndCRT->GetSize();

    ComPtr<IImageOperation> identity;
    HRESULT hr = CreateDrawGeometryOperation(identity.Out());
    ComPtr<IDrawGeometryOperation> operation;
    if (SUCCEEDED(hr)) hr = identity.As(operation);
    if (FAILED(hr)) return hr;
    operation->SetType(DrawToolEraseAll);
    operation->SetScale(m_scale, nullptr);

    D2D1_POINT_2F first = D2D1::Point2F(0.0f, 0.0f);
    D2D1_POINT_2F last = D2D1::Point2F(size.width, size.height);
    if (m_operationTool == DrawToolSelection && m_operationState != 0 && !m_points.empty() &&
        !Degenerate(m_selectionRect)) {
        first = m_points.front();
        last = m_points.back();
    }
    operation->AddPoint(m_pHwndCRT.Get(), first);
    operation->AddPoint(m_pHwndCRT.Get(), last);
    CommitOperation(operation.Get(), true);

    m_history.NotifyUndoAvailability();
    m_history.ClearRedoList();
    Redraw();
    return hr;
}

HRESULT DrawDevice::SetTextFormat(TextFormatInfo format)
{
    SurfaceLock lock(m_lock);
    m_textFormat = format;
    if (m_pTextEditor) m_pTextEditor->SetTextFormat(TextFormatInPixels());
    if (m_pCurrentOperation) {
        m_pCurrentOperation->SetTextFormat(m_textFormat);
        Redraw();
    }
    return S_OK;
}

HRESULT DrawDevice::SetBorderColor(D2D1_COLOR_F color)
{
    SurfaceLock lock(m_lock);
    m_borderColor = color;
    return S_OK;
}

HRESULT DrawDevice::SetHorverBorderColor(D2D1_COLOR_F color)
{
    SurfaceLock lock(m_lock);
    m_pageColor = color;
    if (m_pPageBrush) m_pPageBrush->SetColor(m_pageColor);
    SetRegistryDword(L"HorverBorderColor", PackColor(m_pageColor));
    return Redraw();
}

HRESULT DrawDevice::GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type, std::wstring* path)
{
    SurfaceLock lock(m_lock);
    if (m_pCurrentOperation) {
        if (points) m_pCurrentOperation->GetPoints(points);
        if (type) m_pCurrentOperation->GetType(type);
        if (path) m_pCurrentOperation->GetFilePath(path);
    }
    return S_OK;
}

HRESULT DrawDevice::RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool, std::wstring path,
                                     INT32 sourceWidth, INT32 sourceHeight)
{
    HRESULT copied = S_OK;
    SurfaceLock lock(m_lock);
    const float sx = m_workingWidth && sourceWidth > 0 ? static_cast<float>(sourceWidth) / m_workingWidth : 1.0f;
    const float sy = m_workingHeight && sourceHeight > 0 ? static_cast<float>(sourceHeight) / m_workingHeight : 1.0f;
    m_tool = tool;
    m_previousTool = tool;
    if (type == DrawToolNone || points.empty()) return S_OK;

    // The description's points in this surface's working pixels.
    std::vector<D2D1_POINT_2F> scaled;
    scaled.reserve(points.size());
    for (const D2D1_POINT_2F& point : points) scaled.push_back(D2D1::Point2F(point.x / sx, point.y / sy));

    m_pCurrentOperation.Reset();
    ComPtr<IImageOperation> identity;
    HRESULT hr = CreateDrawGeometryOperation(identity.Out());
    if (SUCCEEDED(hr)) hr = identity.As(m_pCurrentOperation);
    if (FAILED(hr)) return hr;
    SetSurfaceIconCursor(type == DrawToolPencil   ? kCursorPencilTool
                         : type == DrawToolEraser ? kCursorEraserTool
                                                  : kCursorHandle);

    IDrawGeometryOperation* operation = m_pCurrentOperation.Get();
    if (type != DrawToolCut) {
        operation->SetType(type);
        operation->SetLineColor(m_lineColor);
        operation->SetFillColor(m_fillColor);
        operation->SetScale(m_scale, nullptr);
        operation->SetStrokeWidth(m_strokeWidth);
        operation->SetTextFormat(m_textFormat);
        if (m_pHwndCRT)
            for (const D2D1_POINT_2F& point : scaled) operation->AddPoint(m_pHwndCRT.Get(), point);
        operation->GetSecondPoints(&m_secondPoints);
        operation->GetPoints(&m_points);
    }

    const D2D1_POINT_2F first = scaled.front();
    const D2D1_POINT_2F last = scaled.back();
    if (type == DrawToolText && m_pTextEditor) {
        m_pTextEditor->SetTextFormat(TextFormatInPixels());
        const float left = first.x < last.x ? first.x : last.x;
        const float top = first.y < last.y ? first.y : last.y;
        const float width =
            static_cast<float>(static_cast<INT32>(last.x > first.x ? last.x - first.x : first.x - last.x));
        const float height =
            static_cast<float>(static_cast<INT32>(last.y > first.y ? last.y - first.y : first.y - last.y));
        m_pTextEditor->SetPosition(left, top, width, height, false);
    }

    if (type == DrawToolCreate || type == DrawToolPicture) {
        operation->SetFilePath(path.c_str());
        if (m_pHwndCRT && m_pWicCRT) operation->LoadPictures(m_pHwndCRT.Get(), m_pWicCRT.Get());
        if (type == DrawToolCreate) {
            if (m_pHwndCRT) LoadPictureFromFile(m_pHwndCRT.Get(), path.c_str(), m_pSelectionBitmap.Out());
            if (m_pWicCRT) LoadPictureFromFile(m_pWicCRT.Get(), path.c_str(), m_pSelectionWicBitmap.Out());
            operation->SetBitmap(m_pSelectionBitmap.Get());
            operation->SetUseCroppedPicture(TRUE);
        }
    }

    if (type == DrawToolSelection || type == DrawToolCreate)
        m_selectionRect = D2D1::RectF(last.x, last.y, first.x, first.y);

    if (type == DrawToolSelection && scaled.size() >= 2) {
        m_selectionPoints = scaled;
        if (!Degenerate(m_selectionRect) && m_pHwndCRT) copied = CopySelectionBitmaps();
        m_cutCount = 0;
    }

    m_operationState = 2;
    m_operationTool = m_tool;
    Resize(TRUE);
    return copied;
}
