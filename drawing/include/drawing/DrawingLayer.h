#pragma once
// The committed drawing of a surface: the ordered list of committed operations and the
// transparent bitmap they have been rendered into, with the bound of the undo history.
//
// The history reaches back at most kUndoSteps operations from the largest number of
// operations the layer has ever held (the high-water mark): the undo floor is the mark
// minus kUndoSteps once the mark exceeds it, else 0. Undo is available exactly while the
// count is above the floor (IsUndoAvailable); every place that reports availability
// asks that one rule.
//
// Locking: Push, GetBitmap and DrawTo take the layer's lock; Resize, RedrawAll, Pop and
// SelectPictureTarget do not and are called with the surface lock held (or during a
// resize). The order is surface lock, layer lock, operation lock.

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <drawing/DrawingOperation.h>

#include <d2d1.h>
#include <windows.h>

#include <vector>

// A rendering of the committed drawing that its owner keeps on a target of its own (at its own
// scale) and that DrawingLayer::DrawKept brings up to date. The owner resets it whenever it
// replaces or draws over the target.
struct KeptLayerRendering
{
    // The layer's generation it was drawn in and the operations it holds; none drawn yet.
    UINT64 generation = 0;
    size_t drawn = 0;
    float scale = 0.0f;

    void Reset() noexcept { *this = KeptLayerRendering(); }
};

class DrawingLayer
{
public:
    static constexpr UINT kUndoSteps = 20;

    DrawingLayer() noexcept;
    ~DrawingLayer();
    DrawingLayer(const DrawingLayer&) = delete;
    DrawingLayer& operator=(const DrawingLayer&) = delete;

    // Rebuilds both targets at the new size (the layer target compatible with the window
    // side, the second compatible with the software side at its own size) and re-places
    // every operation: points divided by the ratios (old size / new size), pictures loaded
    // again when asked. E_INVALIDARG, changing nothing, when a target is missing; otherwise
    // the first failing creation, which leaves the layer without targets.
    HRESULT Resize(ID2D1RenderTarget* windowTarget, float width, float height, ID2D1RenderTarget* secondTarget,
                   float scale, float ratioX, float ratioY, bool reloadPictures);
    // Clears the layer target and draws every operation again, in order.
    HRESULT RedrawAll();
    // Draws the operation (any of its interfaces) onto the layer and appends it; moves the
    // high-water mark and the floor. Succeeds whatever the drawing returned; E_INVALIDARG
    // for something that is not an operation.
    HRESULT Push(IUnknown* operation);
    // Removes the last operation and hands it out; redraws. E_FAIL when there is none.
    HRESULT Pop(IImageOperation** operation);

    UINT GetCount() const noexcept { return static_cast<UINT>(m_operations.size()); }
    UINT GetUndoFloor() const noexcept { return m_undoFloor; }
    UINT GetHighWaterMark() const noexcept { return m_highWaterMark; }
    // The count is above the undo floor.
    bool IsUndoAvailable() const noexcept { return GetCount() > m_undoFloor; }

    // The layer bitmap with a reference; E_FAIL when there is none.
    HRESULT GetBitmap(ID2D1Bitmap** bitmap);
    // Renders every operation into the target, scaled about the origin, and hands out its
    // bitmap; the operations then draw their window-side pictures again.
    HRESULT DrawTo(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, float scale);
    // As DrawTo into a target whose kept rendering is `kept`: only the operations pushed since
    // it was drawn are drawn over it, and the whole drawing again only after any other change
    // (an undo, a resize, a redraw) or at another scale. The cost of an unchanged drawing is
    // nothing, of one more stroke that stroke, whatever the number of operations.
    HRESULT DrawKept(ID2D1BitmapRenderTarget* target, KeptLayerRendering& kept, ID2D1Bitmap** bitmap, float scale);
    // Tells every operation which of its pictures to draw into the target.
    HRESULT SelectPictureTarget(ID2D1RenderTarget* target, bool useSecond, bool useCropped);

    // The layer target (no reference added), null before the first successful resize.
    ID2D1BitmapRenderTarget* GetLayerTarget() const noexcept { return m_layerTarget.Get(); }
    const std::vector<ComPtr<IImageOperation>>& GetOperations() const noexcept { return m_operations; }

private:
    D2D1_RECT_F LayerRect() const noexcept { return D2D1::RectF(0.0f, 0.0f, m_width, m_height); }
    void DrawOperations(ID2D1RenderTarget* target, size_t from = 0) const;
    void SelectPictureTargetFrom(ID2D1RenderTarget* target, bool useSecond, bool useCropped, size_t from);

    ComPtr<ID2D1BitmapRenderTarget> m_layerTarget;
    ComPtr<ID2D1BitmapRenderTarget> m_secondTarget;
    ComPtr<ID2D1Bitmap> m_layerBitmap;
    ComPtr<ID2D1Bitmap> m_secondBitmap;
    std::vector<ComPtr<IImageOperation>> m_operations; // oldest first
    float m_width = 0.0f;
    float m_height = 0.0f;
    CriticalSection m_lock;
    float m_scale = 1.0f;
    UINT m_undoFloor = 0;
    UINT m_highWaterMark = 0;
    // Moves with every change but a push: a kept rendering of another generation is drawn
    // again whole.
    UINT64 m_generation = 1;
};
