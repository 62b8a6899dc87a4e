#pragma once
// Committing, undo and redo of a drawing surface: moves operations between the surface's
// drawing layer and its redo list, and reports Undo and Redo availability to the window.
//
// The surface owns the layer, the history and its (recursive) surface lock; the history
// takes that lock, with the drawing lock inside it, around every step, before the layer's lock
// and the operations' own.

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <drawing/DrawingLayer.h>
#include <drawing/DrawingOperation.h>

#include <d2d1.h>
#include <windows.h>

#include <vector>

// The engine notifications that report availability, carried under command id 144.
constexpr WORD kEngineNotificationCommand = 144;
constexpr UINT16 kUndoAvailableNotification = 0; // value 1 available, 0 not
constexpr UINT16 kRedoAvailableNotification = 1; // value 1 available, 0 not

// Posts an engine notification to the window: WM_COMMAND, MAKEWPARAM(144, code), value.
BOOL PostEngineNotification(HWND window, UINT16 code, LPARAM value);

// What the history needs of its surface.
class DrawingSurfaceHost
{
public:
    // Reports an engine notification to the surface's window (never waits).
    virtual void Notify(UINT16 code, LPARAM value) = 0;
    // Composes the picture again after the drawing changed.
    virtual HRESULT Redraw() = 0;
    // The window-side render target operations are finished with (no reference added;
    // asked with the surface lock held). May be null before the surface has one.
    virtual ID2D1RenderTarget* GetWindowTarget() = 0;

protected:
    ~DrawingSurfaceHost() = default;
};

class DrawingHistory
{
public:
    DrawingHistory(CriticalSection& surfaceLock, DrawingLayer& layer, DrawingSurfaceHost& host) noexcept
        : m_surfaceLock(surfaceLock), m_layer(layer), m_host(host)
    {}
    DrawingHistory(const DrawingHistory&) = delete;
    DrawingHistory& operator=(const DrawingHistory&) = delete;

    // Finishes a complete operation (any of its interfaces), pushes it onto the layer and
    // reports availability; a tool's commit empties the redo list. E_INVALIDARG for a
    // missing operation or something that is not one.
    HRESULT CommitOperation(IUnknown* operation, bool clearRedo);
    // Moves the last operation to the redo list and redraws. E_FAIL, posting nothing, when
    // undo is not available (an empty layer, or the count at the undo floor).
    HRESULT Undo();
    // Commits the last undone operation again and redraws. E_FAIL, posting nothing, when
    // the redo list is empty.
    HRESULT Redo();

    // The one rule for UndoAvailable: the layer's count is above its undo floor.
    bool IsUndoAvailable() const noexcept { return m_layer.IsUndoAvailable(); }
    bool IsRedoAvailable() const noexcept { return !m_redoList.empty(); }
    // Posts UndoAvailable with the rule's value.
    void NotifyUndoAvailability();
    // Posts both availabilities as they stand.
    void NotifyAvailability();
    // Empties the redo list and posts RedoAvailable 0 (a new drawing begins).
    void ClearRedoList();

    // The undone operations, the most recently undone last (read under the surface lock).
    const std::vector<ComPtr<IImageOperation>>& GetRedoList() const noexcept { return m_redoList; }

private:
    HRESULT CommitLocked(IImageOperation* identity, IDrawGeometryOperation* operation, bool clearRedo);

    CriticalSection& m_surfaceLock;
    DrawingLayer& m_layer;
    DrawingSurfaceHost& m_host;
    std::vector<ComPtr<IImageOperation>> m_redoList;
};
