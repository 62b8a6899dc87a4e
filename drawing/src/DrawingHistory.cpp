/*
 * Moves operations between the layer and a redo list to give undo and redo, and tells the host
 * when either becomes available or runs out. A commit finishes the operation and pushes it on the
 * layer; Undo pops it into the redo list, and Redo sends it through the same commit path.
 * m_surfaceLock guards these steps and must be reentrant, because the notification helpers enter
 * it again.
 */
#include <drawing/DrawingHistory.h>

#include "SurfaceLock.h"

// Only queues the message, so the caller never waits for the window; a nonzero result does not
// mean it was handled.
BOOL PostEngineNotification(HWND window, UINT16 code, LPARAM value)
{
    return PostMessageW(window, WM_COMMAND, MAKEWPARAM(kEngineNotificationCommand, code), value);
}

HRESULT DrawingHistory::CommitOperation(IUnknown* operation, bool clearRedo)
{
    if (!operation) return E_INVALIDARG;
    ComPtr<IImageOperation> identity;
    ComPtr<IDrawGeometryOperation> drawing;
    if (FAILED(ComPtr<IUnknown>(operation).As(identity)) || FAILED(identity.As(drawing))) return E_INVALIDARG;

    SurfaceLock lock(m_surfaceLock);
    return CommitLocked(identity.Get(), drawing.Get(), clearRedo);
}

// The caller must hold the surface lock. Redo passes clearRedo as false to keep its remaining
// entries.
HRESULT DrawingHistory::CommitLocked(IImageOperation* identity, IDrawGeometryOperation* operation, bool clearRedo)
{
    // Finished under the surface lock: the window target is the surface's and may be
    // rebuilt by a layout pass on another thread.
    operation->Finish(m_host.GetWindowTarget());
    const HRESULT hr = m_layer.Push(identity);
    NotifyUndoAvailability();
    if (clearRedo) m_redoList.clear();
    if (m_redoList.empty()) m_host.Notify(kRedoAvailableNotification, 0);
    return hr;
}

HRESULT DrawingHistory::Undo()
{
    // The floor must be tested here, since Pop refuses only an empty list.
    SurfaceLock lock(m_surfaceLock);
    // Nothing above the floor: the history ends here, whatever the buttons show.
    if (!IsUndoAvailable()) return E_FAIL;

    ComPtr<IImageOperation> operation;
    const HRESULT hr = m_layer.Pop(operation.Out());
    if (FAILED(hr)) return hr;
    // The latest undone operation sits at the back: undoing C then B makes Redo return B first,
    // then C.
    m_redoList.push_back(operation);
    m_host.Notify(kRedoAvailableNotification, 1);
    if (!IsUndoAvailable()) m_host.Notify(kUndoAvailableNotification, 0);
    m_host.Redraw();
    return S_OK;
}

HRESULT DrawingHistory::Redo()
{
    SurfaceLock lock(m_surfaceLock);
    if (m_redoList.empty()) return E_FAIL;

    ComPtr<IImageOperation> operation = m_redoList.back();
    m_redoList.pop_back();
    if (m_redoList.empty()) m_host.Notify(kRedoAvailableNotification, 0);

    ComPtr<IDrawGeometryOperation> drawing;
    if (SUCCEEDED(operation.As(drawing))) CommitLocked(operation.Get(), drawing.Get(), false);
    m_host.Redraw();
    return S_OK;
}

void DrawingHistory::NotifyUndoAvailability()
{
    SurfaceLock lock(m_surfaceLock);
    m_host.Notify(kUndoAvailableNotification, IsUndoAvailable() ? 1 : 0);
}

void DrawingHistory::NotifyAvailability()
{
    SurfaceLock lock(m_surfaceLock);
    NotifyUndoAvailability();
    m_host.Notify(kRedoAvailableNotification, IsRedoAvailable() ? 1 : 0);
}

void DrawingHistory::ClearRedoList()
{
    SurfaceLock lock(m_surfaceLock);
    m_redoList.clear();
    m_host.Notify(kRedoAvailableNotification, 0);
}
