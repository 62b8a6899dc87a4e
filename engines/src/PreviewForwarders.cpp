// The drawing, view and picture commands an engine passes on to its surface.

#include <engines/Preview.h>

#include <utility>

HRESULT CPreview::SetRotation(float degrees)
{
    return m_drawDevice.SetRotation(degrees);
}

HRESULT CPreview::SetZoom(float factor)
{
    return m_drawDevice.SetZoom(factor);
}

HRESULT CPreview::ZoomOut(bool pressed)
{
    if (m_cameraZoom && SUCCEEDED(CameraZoomOrFallBack(1, pressed))) return S_OK;
    return m_drawDevice.ZoomOutRepeat(pressed);
}

HRESULT CPreview::ZoomIn(bool pressed)
{
    if (m_cameraZoom && SUCCEEDED(CameraZoomOrFallBack(0, pressed))) return S_OK;
    return m_drawDevice.ZoomInRepeat(pressed);
}

HRESULT CPreview::SetFillColor(const D2D1_COLOR_F* color)
{
    return m_drawDevice.SetFillColor(color);
}

HRESULT CPreview::SetLineColor(const D2D1_COLOR_F* color)
{
    return m_drawDevice.SetLineColor(color);
}

HRESULT CPreview::SetStrokeWidth(float width)
{
    return m_drawDevice.SetStrokeWidth(width);
}

HRESULT CPreview::SetFlipHorizontal(bool flip)
{
    return m_drawDevice.SetFlipHorizontal(flip ? TRUE : FALSE);
}

HRESULT CPreview::SetFlipVertical(bool flip)
{
    return m_drawDevice.SetFlipVertical(flip ? TRUE : FALSE);
}

HRESULT CPreview::ShowWhiteBalancePanel(bool show)
{
    return m_drawDevice.ShowWhiteBalancePanel(show ? TRUE : FALSE);
}

HRESULT CPreview::TakeSnapshot(const std::wstring& folder, int mode)
{
    return m_drawDevice.TakeSnapshot(folder, mode);
}

HRESULT CPreview::OpenPicture(const std::wstring& path)
{
    // The picture replaces the camera: the engine's own close, so the live engine stops its
    // graph before the picture is loaded.
    CloseCamera();
    return m_drawDevice.OpenPicture(path);
}

HRESULT CPreview::ImportPicture(const std::wstring& path)
{
    return m_drawDevice.ImportPicture(path);
}

HRESULT CPreview::SaveImageAs(const std::wstring& path)
{
    return m_drawDevice.SaveImageAs(path);
}

HRESULT CPreview::SetFreeze(bool frozen)
{
    return m_drawDevice.SetFreeze(frozen);
}

HRESULT CPreview::OnStylusDown(float x, float y, const std::wstring& kind)
{
    return m_drawDevice.OnStylusDown(x, y, kind);
}

HRESULT CPreview::OnStylusMove(float x, float y, const std::wstring& kind)
{
    return m_drawDevice.OnStylusMove(x, y, kind);
}

HRESULT CPreview::OnStylusUp(float x, float y, const std::wstring& kind)
{
    return m_drawDevice.OnStylusUp(x, y, kind);
}

HRESULT CPreview::OnMouseEnter(float x, float y)
{
    return m_drawDevice.OnMouseEnter(x, y);
}

HRESULT CPreview::OnMouseLeave()
{
    return m_drawDevice.OnMouseLeave();
}

HRESULT CPreview::OnChar(WPARAM character, LPARAM keyData)
{
    return m_drawDevice.OnChar(static_cast<UINT>(character), keyData);
}

HRESULT CPreview::OnKeyDown(UINT key)
{
    return m_drawDevice.OnKeyDown(key);
}

HRESULT CPreview::CreateFromSelection()
{
    return m_drawDevice.CreateFromSelection();
}

HRESULT CPreview::CutSelection()
{
    return m_drawDevice.CutSelection();
}

HRESULT CPreview::GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type, std::wstring* path)
{
    return m_drawDevice.GetCurrentOperation(points, type, path);
}

HRESULT CPreview::RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool, std::wstring path,
                                   INT32 sourceWidth, INT32 sourceHeight)
{
    return m_drawDevice.RestoreOperation(std::move(points), type, tool, std::move(path), sourceWidth, sourceHeight);
}

HRESULT CPreview::SetTextFormat(TextFormatInfo format)
{
    return m_drawDevice.SetTextFormat(std::move(format));
}

HRESULT CPreview::SetHorverBorderColor(D2D1_COLOR_F color)
{
    return m_drawDevice.SetHorverBorderColor(color);
}

HRESULT CPreview::SetBorderColor(D2D1_COLOR_F color)
{
    return m_drawDevice.SetBorderColor(color);
}

HRESULT CPreview::OnLeftButtonDown(float x, float y)
{
    m_drawDevice.OnLeftButtonDown(x, y);
    return 0;
}

HRESULT CPreview::OnLeftButtonUp(float x, float y)
{
    m_drawDevice.OnLeftButtonUp(x, y);
    return 0;
}

HRESULT CPreview::OnMouseMove(float x, float y)
{
    m_drawDevice.OnMouseMove(x, y);
    return 0;
}

HRESULT CPreview::OnContextMenu(float x, float y)
{
    m_drawDevice.OnContextMenu(x, y);
    return 0;
}

HRESULT CPreview::OnEditCommand(UINT command)
{
    m_drawDevice.OnEditCommand(command);
    return 0;
}

HRESULT CPreview::Undo()
{
    m_drawDevice.Undo();
    return 0;
}

HRESULT CPreview::Redo()
{
    m_drawDevice.Redo();
    return 0;
}

HRESULT CPreview::EraseAll()
{
    m_drawDevice.EraseAll();
    return 0;
}

HRESULT CPreview::SetTool(DrawTool tool)
{
    m_drawDevice.SetTool(tool);
    return 0;
}

HRESULT CPreview::NotifyWindowMoved()
{
    // The surface needs nothing when the window moves.
    return 0;
}
