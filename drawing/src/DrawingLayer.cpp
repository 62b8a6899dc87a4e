/*
 * Keeps the committed operations in drawing order, together with a transparent bitmap they are
 * painted into. Push paints just the new operation over the existing content, while Resize and Pop
 * clear the bitmap and repaint the whole list. DrawTo and DrawKept render the list into a caller's
 * target, switching the operations to their second pictures for that time and back afterwards. A
 * generation counter, raised by each full redraw, tells DrawKept whether its earlier output can be
 * extended.
 */
#include <drawing/DrawingLayer.h>

#include <framework/Lock.h>

namespace
{
const D2D1_COLOR_F kTransparent = {0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

DrawingLayer::DrawingLayer() noexcept {}

DrawingLayer::~DrawingLayer() {}

// Call between BeginDraw and EndDraw. Later operations paint over earlier ones, and a start index
// equal to the list size draws nothing.
void DrawingLayer::DrawOperations(ID2D1RenderTarget* target, size_t from) const
{
    const D2D1_RECT_F rect = LayerRect();
    for (size_t i = from; i < m_operations.size(); ++i) {
        ComPtr<IDrawGeometryOperation> operation;
        if (SUCCEEDED(m_operations[i].As(operation))) operation->Draw(target, rect, FALSE);
    }
}

HRESULT DrawingLayer::Resize(ID2D1RenderTarget* windowTarget, float width, float height,
                             ID2D1RenderTarget* secondTarget, float scale, float ratioX, float ratioY,
                             bool reloadPictures)
{
    if (!windowTarget || !secondTarget) return E_INVALIDARG;
    m_width = width;
    m_height = height;

    // The old targets belong to the old size: whatever fails below is left missing.
    m_layerTarget.Reset();
    m_secondTarget.Reset();
    m_layerBitmap.Reset();
    m_secondBitmap.Reset();

    // The layer target gets an explicit size; the second one, created without a size, takes that
    // of its parent.
    HRESULT hr = windowTarget->CreateCompatibleRenderTarget(D2D1::SizeF(width, height), m_layerTarget.Out());
    if (SUCCEEDED(hr)) {
        m_layerTarget->BeginDraw();
        m_layerTarget->Clear(kTransparent);
        m_layerTarget->EndDraw();
        hr = secondTarget->CreateCompatibleRenderTarget(m_secondTarget.Out());
    }
    if (SUCCEEDED(hr)) {
        hr = m_layerTarget->GetBitmap(m_layerBitmap.Out());
        const HRESULT second = m_secondTarget->GetBitmap(m_secondBitmap.Out());
        if (SUCCEEDED(hr)) hr = second;
    }

    for (const ComPtr<IImageOperation>& entry : m_operations) {
        ComPtr<IDrawGeometryOperation> operation;
        if (FAILED(entry.As(operation))) continue;
        // Pictures are reloaded only when both targets exist, and the old device resources go
        // first because they belong to the previous targets.
        if (reloadPictures && m_layerTarget && m_secondTarget) {
            operation->DiscardDeviceResources();
            operation->LoadPictures(m_layerTarget.Get(), m_secondTarget.Get());
        }
        // Re-placed even without a layer target: the ratios are those of this size change
        // only, so skipping them would leave the drawing misplaced after the next resize.
        operation->RescalePoints(m_layerTarget.Get(), scale, ratioX, ratioY);
    }

    m_scale = scale;
    // Runs after a failure too, so the generation still changes. The returned hr reports the
    // creation of targets and bitmaps, not this redraw.
    RedrawAll();
    return hr;
}

HRESULT DrawingLayer::RedrawAll()
{
    // Every change but a push ends here (a resize, a pop, an operation changed in place).
    ++m_generation;
    if (!m_layerTarget) return S_OK;
    m_layerTarget->BeginDraw();
    m_layerTarget->Clear(kTransparent);
    DrawOperations(m_layerTarget.Get());
    const HRESULT hr = m_layerTarget->EndDraw();
    if (SUCCEEDED(hr)) m_layerTarget->GetBitmap(m_layerBitmap.Out());
    return hr;
}

// Leaves m_generation alone, which lets DrawKept add the new operation to what it has already
// drawn.
HRESULT DrawingLayer::Push(IUnknown* operation)
{
    if (!operation) return E_INVALIDARG;
    ComPtr<IImageOperation> identity;
    ComPtr<IDrawGeometryOperation> drawing;
    if (FAILED(ComPtr<IUnknown>(operation).As(identity)) || FAILED(identity.As(drawing))) return E_INVALIDARG;

    ScopedLock lock(m_lock);
    if (m_layerTarget) {
        m_layerTarget->BeginDraw();
        drawing->Draw(m_layerTarget.Get(), LayerRect(), FALSE);
        m_layerTarget->EndDraw(); // the list is what counts: a failed draw returns at the next redraw
    }
    m_operations.push_back(identity);
    const UINT count = GetCount();
    // The floor follows the highest count reached, not the current one: a mark of kUndoSteps + 5
    // puts it at 5, and it stays there when operations are popped. Pushing again below the mark
    // does not move it.
    if (count > m_highWaterMark) {
        m_highWaterMark = count;
        if (m_highWaterMark > kUndoSteps) m_undoFloor = m_highWaterMark - kUndoSteps;
    }
    return S_OK;
}

// Ownership of the reference passes to the caller, who must release it. The undo floor is not
// checked here.
HRESULT DrawingLayer::Pop(IImageOperation** operation)
{
    if (!operation) return E_POINTER;
    if (m_operations.empty()) return E_FAIL;
    *operation = m_operations.back().Detach();
    // Detach left this entry null, so it has to be removed before RedrawAll walks the list.
    m_operations.pop_back();
    RedrawAll();
    return S_OK;
}

HRESULT DrawingLayer::GetBitmap(ID2D1Bitmap** bitmap)
{
    if (!bitmap) return E_POINTER;
    ScopedLock lock(m_lock);
    if (!m_layerBitmap) return E_FAIL;
    return m_layerBitmap.CopyTo(bitmap);
}

HRESULT DrawingLayer::DrawTo(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, float scale)
{
    if (!target) return E_INVALIDARG;
    if (!bitmap) return E_POINTER;
    ScopedLock lock(m_lock);
    // The operations hold resources for one target at a time, so they are switched before drawing
    // starts.
    SelectPictureTarget(target, true, false);

    target->BeginDraw();
    target->Clear(kTransparent);
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);
    // The target's own transform applies first and the scale second: with a shift of 10 and a
    // scale of 2, x = 5 lands at 30. The reverse order would give 20.
    target->SetTransform(transform * D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(0.0f, 0.0f)));
    DrawOperations(target);
    target->SetTransform(transform);
    HRESULT hr = target->EndDraw();
    if (SUCCEEDED(hr)) hr = target->GetBitmap(bitmap);

    // Done even when drawing failed; otherwise the next draw on the layer would still use the
    // second pictures and resources of the other target.
    if (m_layerTarget) SelectPictureTarget(m_layerTarget.Get(), false, true);
    return hr;
}

// The caller must pass the same target with its content untouched for as long as it passes the
// same kept record, since an append builds on what is already there.
HRESULT DrawingLayer::DrawKept(ID2D1BitmapRenderTarget* target, KeptLayerRendering& kept, ID2D1Bitmap** bitmap,
                               float scale)
{
    if (!target) return E_INVALIDARG;
    if (!bitmap) return E_POINTER;
    ScopedLock lock(m_lock);
    // With 5 operations drawn before and 7 in the list now, only indexes 5 and 6 are drawn. A
    // changed generation or scale makes the old pixels useless, so everything is drawn again from
    // 0.
    const bool append = kept.generation == m_generation && kept.scale == scale && kept.drawn <= m_operations.size();
    const size_t from = append ? kept.drawn : 0;
    // Only the operations drawn here change their target; the others keep their resources.
    SelectPictureTargetFrom(target, true, false, from);

    target->BeginDraw();
    if (!append) target->Clear(kTransparent);
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);
    target->SetTransform(transform * D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(0.0f, 0.0f)));
    DrawOperations(target, from);
    target->SetTransform(transform);
    HRESULT hr = target->EndDraw();
    if (SUCCEEDED(hr)) hr = target->GetBitmap(bitmap);
    if (SUCCEEDED(hr)) {
        kept.generation = m_generation;
        kept.drawn = m_operations.size();
        kept.scale = scale;
    } else {
        // After a failure the target's content is uncertain, so the record must not allow an
        // append.
        kept.Reset();
    }

    // Only operations from this index on were switched, so only those need switching back.
    if (m_layerTarget) SelectPictureTargetFrom(m_layerTarget.Get(), false, true, from);
    return hr;
}

HRESULT DrawingLayer::SelectPictureTarget(ID2D1RenderTarget* target, bool useSecond, bool useCropped)
{
    SelectPictureTargetFrom(target, useSecond, useCropped, 0);
    return S_OK;
}

void DrawingLayer::SelectPictureTargetFrom(ID2D1RenderTarget* target, bool useSecond, bool useCropped, size_t from)
{
    for (size_t i = from; i < m_operations.size(); ++i) {
        ComPtr<IDrawGeometryOperation> operation;
        if (FAILED(m_operations[i].As(operation))) continue;
        operation->DiscardDeviceResources();
        operation->SetUseSecondPicture(target, useSecond ? TRUE : FALSE);
        // Stays DrawToolNone if GetType fails, and the cropped choice is passed on only for
        // DrawToolCreate.
        DrawTool type = DrawToolNone;
        if (SUCCEEDED(operation->GetType(&type)) && type == DrawToolCreate)
            operation->SetUseCroppedPicture(useCropped ? TRUE : FALSE);
    }
}
