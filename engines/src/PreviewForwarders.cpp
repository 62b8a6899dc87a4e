// The drawing, view and picture commands an engine passes on to its surface.

#include <engines/Preview.h>

HRESULT CPreview::SetRotation(float degrees)
{
    return m_drawDevice.SetRotation(degrees);
}

HRESULT CPreview::SetZoom(float factor)
{
    return m_drawDevice.SetZoom(factor);
}

HRESULT CPreview::SetFlipHorizontal(bool flip)
{
    return m_drawDevice.SetFlipHorizontal(flip ? TRUE : FALSE);
}

HRESULT CPreview::SetFlipVertical(bool flip)
{
    return m_drawDevice.SetFlipVertical(flip ? TRUE : FALSE);
}

HRESULT CPreview::SetFreeze(bool frozen)
{
    return m_drawDevice.SetFreeze(frozen);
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

HRESULT CPreview::NotifyWindowMoved()
{
    // The surface needs nothing when the window moves.
    return 0;
}
