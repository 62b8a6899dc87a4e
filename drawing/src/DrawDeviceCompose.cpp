// Composition and presentation: the window passes, their recovery, and the composed frame of
// the recorder.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include <framework/Lock.h>
#include <shell/Log.h>

#include <cmath>
#include <new>

namespace
{
const char kLogSource[] = "DrawDevice";
const D2D1_COLOR_F kTransparent = {0.0f, 0.0f, 0.0f, 0.0f};
const D2D1_COLOR_F kOpaqueWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr UINT kMinimumSelectionPoints = 5;
constexpr float kCoverTolerance = 1e-3f;                                   // DIPs
constexpr HRESULT kRecreateTarget = static_cast<HRESULT>(0x8899000C);      // the device was lost
constexpr HRESULT kWrongResourceDomain = static_cast<HRESULT>(0x88990015); // a resource of another device
} // namespace

BOOL DrawDevice::Notify(UINT16 code, LPARAM value)
{
    return PostEngineNotification(m_hwnd, code, value);
}

void DrawDevice::MadeResource(ID2D1RenderTarget* target, ID2D1Resource* resource)
{
    if (target && resource) m_platform.ResourceMade(target, resource);
}

HRESULT DrawDevice::DrawResource(ID2D1RenderTarget* target, ID2D1Resource* resource)
{
    return m_platform.CheckResource(target, resource);
}

D2D1_MATRIX_3X2_F DrawDevice::ViewTransform(D2D1_POINT_2F centre, bool live) const
{
    // The user's view (flips, zoom, rotation) applies at once, also to a frozen picture or one
    // that no frame follows; the source mirror belongs to the frame it came with, so a pass
    // without a new frame keeps the one that frame was shown with.
    const bool flipH = m_flipHorizontal;
    const bool flipV = m_flipVertical;
    const bool mirrorH = live ? m_mirrorHorizontal : m_shownMirrorHorizontal;
    const bool mirrorV = live ? m_mirrorVertical : m_shownMirrorVertical;
    const float zoom = m_zoom;
    const float rotation = m_rotation;
    // A point passes the factors from left to right.
    return D2D1::Matrix3x2F::Scale(flipH ? -1.0f : 1.0f, flipV ? -1.0f : 1.0f, centre) *
           D2D1::Matrix3x2F::Scale(mirrorH ? -1.0f : 1.0f, mirrorV ? -1.0f : 1.0f, centre) *
           D2D1::Matrix3x2F::Scale(zoom, zoom, centre) * D2D1::Matrix3x2F::Rotation(rotation, centre);
}

HRESULT DrawDevice::Redraw()
{
    SurfaceLock lock(m_lock);
    if (!m_active) return S_OK;
    if (m_frozen && m_pFrozenBitmap) m_pShownBitmap = m_pFrozenBitmap;
    if (!m_pHwndRT) return S_OK;
    return WindowPass(false);
}

HRESULT DrawDevice::WindowPass(bool framePass)
{
    // Held here: a recovery inside this pass replaces the member.
    const ComPtr<ID2D1RenderTarget> target = m_pHwndRT;
    HRESULT resources = S_OK;
    auto use = [&](ID2D1Resource* resource) {
        const HRESULT hr = DrawResource(target.Get(), resource);
        if (FAILED(hr) && SUCCEEDED(resources)) resources = hr;
    };

    target->BeginDraw();
    // The frame box; where it fills the whole target the border colour would not show.
    const D2D1_SIZE_F size = target->GetSize();
    const float left = std::fabs((size.width - m_workingWidth / m_scale) * 0.5f);
    const float top = std::fabs((size.height - m_workingHeight / m_scale) * 0.5f);
    const D2D1_RECT_F box = D2D1::RectF(left, top, size.width - left, size.height - top);
    if (left > kCoverTolerance || top > kCoverTolerance) target->Clear(m_borderColor);

    if (!framePass && m_pHwndCRT) {
        ComPtr<ID2D1Bitmap> overlay;
        const HRESULT hr = RenderDrawingInto(m_pHwndCRT.Get(), overlay.Out());
        if (FAILED(hr)) {
            target->EndDraw();
            // A lost device shows here first when the overlay is drawn before the present.
            if (hr == kRecreateTarget) HandlePresentResult(hr);
            return hr;
        }
        if (overlay != m_pDrawingBitmap) {
            m_pDrawingBitmap = overlay;
            MadeResource(target.Get(), m_pDrawingBitmap.Get());
        }
        // The operation in progress may have changed: the record side draws it again.
        if (m_pCurrentOperation || m_recordedOperation) LayerChanged();
        // An empty overlay is not drawn: every frame would blend a transparent bitmap.
        m_overlayHasContent = m_drawingLayer.GetCount() > 0 || m_pCurrentOperation || m_operationTool == DrawToolText;
    }

    // A pass that draws the frame itself has it uploaded first.
    if (!framePass) CatchUpFrameBitmap();
    // The frame with the drawing blended in on the processor, through the view and over the
    // page already: drawn as it is, and the overlay is not drawn again.
    const bool composed = framePass && m_frameBitmapBehind && m_pComposedFrameBitmap;
    ID2D1Bitmap* picture = composed ? m_pComposedFrameBitmap.Get()
                           : framePass ? m_pFrameBitmap.Get()
                                       : m_pShownBitmap.Get();
    // An opened picture is seen through the same view as a frame, as snapshots take it.
    ID2D1Bitmap* opened = !framePass && !m_videoActive ? m_pPictureBitmap.Get() : nullptr;
    const float zoom = composed ? 1.0f : m_zoom;
    const float rotation = composed ? 0.0f : m_rotation;
    // An opaque frame that is neither turned nor shrunk covers the whole box.
    const bool covered = picture && rotation == 0.0f && zoom >= 1.0f;
    if (m_pPageBrush && !covered) {
        use(m_pPageBrush.Get());
        target->FillRectangle(box, m_pPageBrush.Get());
    }

    D2D1_MATRIX_3X2_F initial;
    target->GetTransform(&initial);
    const D2D1_MATRIX_3X2_F view =
        composed ? initial : initial * ViewTransform(D2D1::Point2F(size.width * 0.5f, size.height * 0.5f), framePass);
    if (framePass) {
        m_shownMirrorHorizontal = m_mirrorHorizontal;
        m_shownMirrorVertical = m_mirrorVertical;
    }
    // Flips and mirrors about the centre keep the frame inside its box: only a zoom or a
    // rotation needs the clip layer.
    const bool clip = m_pLayer && (zoom != 1.0f || rotation != 0.0f);
    if (clip) {
        use(m_pLayer.Get());
        target->PushLayer(D2D1::LayerParameters(box, nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, D2D1::IdentityMatrix(),
                                                1.0f, nullptr, D2D1_LAYER_OPTIONS_NONE),
                          m_pLayer.Get());
    }
    target->SetTransform(view);
    if (picture) {
        use(picture);
        target->DrawBitmap(picture, box, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    if (opened) {
        use(opened);
        target->DrawBitmap(opened, box, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    target->SetTransform(initial);
    if (clip) target->PopLayer();

    if (framePass) {
        m_pShownBitmap = m_pFrameBitmap;
        // Not frozen: a later freeze keeps the frame shown then, never this one.
        m_pFrozenBitmap.Reset();
    }
    if (m_pDrawingBitmap && m_overlayHasContent && !composed) {
        use(m_pDrawingBitmap.Get());
        target->DrawBitmap(m_pDrawingBitmap.Get(), box, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }

    // The pointer marker of the pencil and the eraser.
    if (m_hover && m_pWhiteBrush && (m_tool == DrawToolPencil || m_tool == DrawToolEraser)) {
        use(m_pWhiteBrush.Get());
        const D2D1_POINT_2F centre = D2D1::Point2F(m_lastPoint.x / m_scale, m_lastPoint.y / m_scale);
        if (m_tool == DrawToolPencil) {
            const float radius = m_strokeWidth / 2.0f / m_scale;
            m_pWhiteBrush->SetColor(m_lineColor);
            target->DrawEllipse(D2D1::Ellipse(centre, radius, radius), m_pWhiteBrush.Get(), 1.0f);
            m_pWhiteBrush->SetColor(kOpaqueWhite);
        } else {
            const float half = m_strokeWidth / m_scale;
            target->FillRectangle(D2D1::RectF(centre.x - half, centre.y - half, centre.x + half, centre.y + half),
                                  m_pWhiteBrush.Get());
        }
    }

    // The selection outline and its handles.
    const bool selectionShown =
        m_selectionRect.left != m_selectionRect.right || m_selectionRect.top != m_selectionRect.bottom;
    if (m_operationTool == DrawToolSelection && m_operationState != 0 && selectionShown &&
        m_secondPoints.size() >= kMinimumSelectionPoints && m_pWhiteBrush) {
        use(m_pWhiteBrush.Get());
        auto toWindow = [&](D2D1_POINT_2F point) {
            return D2D1::Point2F(point.x / m_scale + m_destRect.left, point.y / m_scale + m_destRect.top);
        };
        const D2D1_POINT_2F first = toWindow(m_secondPoints[0]);
        const D2D1_POINT_2F fifth = toWindow(m_secondPoints[4]);
        target->DrawRectangle(D2D1::RectF(first.x, first.y, fifth.x, fifth.y), m_pWhiteBrush.Get(), 2.0f,
                              m_pDashStyle.Get());
        for (const D2D1_POINT_2F& point : m_secondPoints) DrawHandle(target.Get(), point.x, point.y);
        if (m_pHandleBrush) use(m_pHandleBrush.Get());
    }

    if (m_whiteBalancePanelShown) DrawWhiteBalancePanel(target.Get());

    // The on-video bars button.
    if (m_overlayVisible) {
        const D2D1_RECT_F button = D2D1::RectF(size.width - 110.0f, 60.0f, size.width - 60.0f, 110.0f);
        if (m_pClearBrush) {
            use(m_pClearBrush.Get());
            target->FillRectangle(button, m_pClearBrush.Get());
        }
        if (m_pToolbarBitmap) {
            use(m_pToolbarBitmap.Get());
            target->DrawBitmap(m_pToolbarBitmap.Get(), button, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        }
    }

    HRESULT hr = m_platform.EndDraw(target.Get());
    if (SUCCEEDED(hr)) hr = resources;
    HandlePresentResult(hr);
    return hr;
}

void DrawDevice::HandlePresentResult(HRESULT hr)
{
    if (SUCCEEDED(hr)) {
        m_rebuiltForFailure = false;
        return;
    }
    // One rebuild per run of failures: a rebuild that fails again (or an error that lasts)
    // waits for a present that succeeds instead of rebuilding without end.
    if (m_rebuiltForFailure) return;
    m_rebuiltForFailure = true;
    if (hr == kRecreateTarget || hr == kWrongResourceDomain)
        WriteLog("%s:%d:EndDraw Result = %x", kLogSource, __LINE__, static_cast<unsigned>(hr));
    if (hr != kWrongResourceDomain) {
        ReleaseWindowResources();
        if (m_hwnd) CreateDeviceResources(m_hwnd);
    }
    Resize(TRUE);
}

HRESULT DrawDevice::RenderDrawingInto(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap)
{
    if (!target || !bitmap) return E_POINTER;
    SurfaceLock lock(m_lock);
    target->BeginDraw();
    target->Clear(kTransparent);
    ComPtr<ID2D1Bitmap> layer;
    if (SUCCEEDED(m_drawingLayer.GetBitmap(layer.Out())) && layer) {
        const D2D1_SIZE_F size = layer->GetSize();
        target->DrawBitmap(layer.Get(), D2D1::RectF(0.0f, 0.0f, size.width, size.height), 1.0f,
                           D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    }
    if (m_pCurrentOperation)
        m_pCurrentOperation->Draw(
            target, D2D1::RectF(0.0f, 0.0f, static_cast<float>(m_workingWidth), static_cast<float>(m_workingHeight)),
            FALSE);
    if (m_operationTool == DrawToolText && m_pTextEditor && m_pTextRenderTarget) m_pTextEditor->Draw();
    HRESULT hr = m_platform.EndDraw(target);
    if (SUCCEEDED(hr)) hr = target->GetBitmap(bitmap);
    return hr;
}

HRESULT DrawDevice::DrawLayerLocked(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, float scale)
{
    SurfaceLock lock(m_lock);
    return m_drawingLayer.DrawTo(target, bitmap, scale);
}

HRESULT DrawDevice::DrawHandle(ID2D1RenderTarget* target, float x, float y)
{
    const float cx = x / m_scale + m_destRect.left;
    const float cy = y / m_scale + m_destRect.top;
    const D2D1_RECT_F square = D2D1::RectF(cx - 5.0f, cy - 5.0f, cx + 5.0f, cy + 5.0f);
    const D2D1_COLOR_F darkRed = D2D1::ColorF(0x8B0000, 1.0f);
    if (target == m_pHwndRT.Get()) {
        // Kept for the window target: a selection is drawn on every frame.
        if (!m_pHandleBrush && SUCCEEDED(target->CreateSolidColorBrush(darkRed, m_pHandleBrush.Out())))
            MadeResource(target, m_pHandleBrush.Get());
        if (m_pHandleBrush) target->FillRectangle(square, m_pHandleBrush.Get());
    } else {
        ComPtr<ID2D1SolidColorBrush> brush;
        if (SUCCEEDED(target->CreateSolidColorBrush(darkRed, brush.Out()))) target->FillRectangle(square, brush.Get());
    }
    return S_OK;
}

HRESULT DrawDevice::SetRecordSize(UINT32 width, UINT32 height)
{
    SurfaceLock lock(m_lock);
    if (width == 0 || height == 0) {
        // The recorder lets the size go: the next recording starts from the frame size.
        m_recordSizeHeld = false;
        m_recordWidth = m_frameWidth;
        m_recordHeight = m_frameHeight;
        return S_OK;
    }
    m_recordSizeHeld = true;
    m_recordWidth = width;
    m_recordHeight = height;
    return BuildRecordTargets();
}

HRESULT DrawDevice::BuildRecordTargets()
{
    m_pRecordFrameBitmap.Reset();
    m_pRecordLayerBitmap.Reset();
    m_pRecordCRT.Reset();
    m_pRecordRT.Reset();
    m_pRecordWicBitmap.Reset();
    m_recordLayerKept.Reset();
    m_recordTargetWidth = 0;
    m_recordTargetHeight = 0;
    const UINT32 width = m_recordWidth;
    const UINT32 height = m_recordHeight;
    if (m_workingWidth && m_workingHeight) {
        const float byWidth = static_cast<float>(width) / m_workingWidth;
        const float byHeight = static_cast<float>(height) / m_workingHeight;
        m_recordScale = byHeight < byWidth ? byHeight : byWidth;
    } else {
        m_recordScale = 1.0f;
    }
    if (!width || !height) return S_OK;
    if (!m_pWICFactory || !m_pD2DFactory) return E_POINTER;

    HRESULT hr = m_pWICFactory->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                             m_pRecordWicBitmap.Out());
    if (SUCCEEDED(hr))
        hr = m_pD2DFactory->CreateWicBitmapRenderTarget(
            m_pRecordWicBitmap.Get(),
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                         D2D1::PixelFormat(DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_UNKNOWN)),
            m_pRecordRT.Out());
    if (SUCCEEDED(hr)) hr = m_pRecordRT->CreateCompatibleRenderTarget(m_pRecordCRT.Out());
    if (SUCCEEDED(hr)) {
        m_recordTargetWidth = width;
        m_recordTargetHeight = height;
    }
    return hr;
}

HRESULT DrawDevice::EnsureRecordTargets()
{
    if (m_pRecordRT && m_recordTargetWidth == m_recordWidth && m_recordTargetHeight == m_recordHeight) {
        if (m_workingWidth && m_workingHeight) {
            const float byWidth = static_cast<float>(m_recordWidth) / m_workingWidth;
            const float byHeight = static_cast<float>(m_recordHeight) / m_workingHeight;
            const float scale = byHeight < byWidth ? byHeight : byWidth;
            if (scale != m_recordScale) {
                m_recordScale = scale;
                m_pRecordLayerBitmap.Reset();
            }
        }
        return S_OK;
    }
    return BuildRecordTargets();
}

// The committed drawing at the record scale, brought up to date only when it changed: a new
// stroke is drawn over the kept rendering, so no frame's cost grows with the strokes.
HRESULT DrawDevice::RenderRecordLayer()
{
    if (!m_pRecordCRT || (m_pRecordLayerBitmap && m_recordLayerVersion == m_layerVersion)) return S_OK;
    HRESULT hr =
        m_drawingLayer.DrawKept(m_pRecordCRT.Get(), m_recordLayerKept, m_pRecordLayerBitmap.Out(), m_recordScale);
    // Over it the shape still in progress, as the screen shows it (its bitmap is the target's).
    // That draws over the kept rendering, which is therefore drawn whole the next time.
    m_recordedOperation = false;
    if (SUCCEEDED(hr) && m_pCurrentOperation) {
        m_recordLayerKept.Reset();
        m_pRecordCRT->BeginDraw();
        m_recordedOperation = DrawOperationInProgress(m_pRecordCRT.Get(), m_recordScale) != S_FALSE;
        hr = m_pRecordCRT->EndDraw();
    }
    if (SUCCEEDED(hr)) m_recordLayerVersion = m_layerVersion;
    return hr;
}

HRESULT DrawDevice::ComposeOnProcessor(BYTE* out, UINT32 width, UINT32 height)
{
    const size_t size = static_cast<size_t>(width) * height * 4;
    if (m_recordLayerPixelsVersion != m_layerVersion || m_recordLayerPixels.size() != size) {
        HRESULT hr = RenderRecordLayer();
        try {
            m_recordLayerPixels.resize(size);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // The drawing alone on the record target, read back once.
        if (SUCCEEDED(hr)) {
            m_pRecordRT->BeginDraw();
            m_pRecordRT->SetTransform(D2D1::Matrix3x2F::Identity());
            m_pRecordRT->Clear(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f));
            if (m_pRecordLayerBitmap)
                m_pRecordRT->DrawBitmap(m_pRecordLayerBitmap.Get(),
                                        D2D1::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)),
                                        1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            hr = m_pRecordRT->EndDraw();
        }
        if (SUCCEEDED(hr) && m_pRecordWicBitmap) {
            const WICRect rect = {0, 0, static_cast<INT>(width), static_cast<INT>(height)};
            hr = m_pRecordWicBitmap->CopyPixels(&rect, width * 4, static_cast<UINT>(size), m_recordLayerPixels.data());
        }
        if (FAILED(hr)) return hr;
        m_recordLayerPixelsVersion = m_layerVersion;
    }

    const BYTE* firstRow = nullptr;
    if (m_frameBuffer && m_keptWidth && m_keptHeight)
        firstRow = m_keptStride < 0 ? m_frameBuffer.get() + static_cast<size_t>(m_keptHeight - 1) * m_keptWidth * 4
                                    : m_frameBuffer.get();
    const auto channel = [](float value) {
        return static_cast<uint32_t>((value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value) * 255.0f + 0.5f);
    };
    const uint32_t page = channel(m_pageColor.r) << 16 | channel(m_pageColor.g) << 8 | channel(m_pageColor.b);
    const bool mirrorX = m_flipHorizontal != m_mirrorHorizontal;
    const bool mirrorY = m_flipVertical != m_mirrorVertical;
    bool composed;
    if (m_zoom == 1.0f && m_rotation == 0.0f) {
        composed = m_recordComposer.Compose(firstRow, static_cast<int>(m_keptWidth), static_cast<int>(m_keptHeight),
                                            m_keptStride, mirrorX, mirrorY, page, m_recordLayerPixels.data(),
                                            out, static_cast<int>(width), static_cast<int>(height));
    } else {
        // Resampled through the view as ViewTransform draws it on the platform's road.
        ViewGeometry view;
        view.mirrorX = mirrorX;
        view.mirrorY = mirrorY;
        view.rotation = m_rotation;
        view.zoom = m_zoom;
        composed = m_recordComposer.ComposeView(
            firstRow, static_cast<int>(m_keptWidth), static_cast<int>(m_keptHeight), m_keptStride, view, page,
            m_recordLayerPixels.data(), out, static_cast<int>(width), static_cast<int>(height));
    }
    return composed ? S_OK : E_FAIL;
}

void DrawDevice::ComposeThroughPlatform(bool platform)
{
    SurfaceLock lock(m_lock);
    m_recordThroughPlatform = platform;
}

void DrawDevice::BlendOverlayOnPlatform(bool platform)
{
    SurfaceLock lock(m_lock);
    m_overlayOnPlatform = platform;
}

bool DrawDevice::FramePassBlendsOnProcessor()
{
    if (m_blendLayerVersion != m_layerVersion) {
        m_blendLayerVersion = m_layerVersion;
        m_framesWithLayer = 0;
    } else if (m_framesWithLayer < kFramesBeforeProcessorBlend) {
        ++m_framesWithLayer;
    }
    // A drawing that changed a moment ago waits, unless its read-back is at hand (a recording
    // reads it back anyway).
    if (m_framesWithLayer < kFramesBeforeProcessorBlend && m_recordLayerPixelsVersion != m_layerVersion)
        return false;
    if (m_overlayOnPlatform || !m_overlayHasContent || !m_pDrawingBitmap || m_pCurrentOperation ||
        m_operationTool == DrawToolText || m_frameShrunk || !m_frameBuffer)
        return false;
    if (m_keptWidth != m_frameWidth || m_keptHeight != m_frameHeight || m_recordWidth != m_frameWidth ||
        m_recordHeight != m_frameHeight)
        return false;
    return SUCCEEDED(EnsureRecordTargets()) && m_pRecordRT;
}

HRESULT DrawDevice::UploadComposedFrame()
{
    const size_t size = static_cast<size_t>(m_frameWidth) * m_frameHeight * 4;
    if (m_windowComposed.size() != size) {
        try {
            m_windowComposed.resize(size);
        } catch (const std::bad_alloc&) {
            m_windowComposed.clear();
            return E_OUTOFMEMORY;
        }
    }
    HRESULT hr = ComposeOnProcessor(m_windowComposed.data(), m_frameWidth, m_frameHeight);
    if (SUCCEEDED(hr))
        hr = UploadBitmap(m_pComposedFrameBitmap, m_frameWidth, m_frameHeight, m_windowComposed.data(),
                          static_cast<INT32>(m_frameWidth * 4));
    return hr;
}

HRESULT DrawDevice::CatchUpFrameBitmap()
{
    if (!m_frameBitmapBehind) return S_OK;
    m_frameBitmapBehind = false;
    if (!m_frameBuffer || m_keptWidth != m_frameWidth || m_keptHeight != m_frameHeight) return S_OK;
    return UploadFrame(m_frameBuffer.get(), m_keptStride);
}

BYTE* DrawDevice::GetComposedFrame(UINT32* width, UINT32* height)
{
    SurfaceLock lock(m_lock);
    // The composed frame always has the record size in force.
    HRESULT hr = EnsureRecordTargets();
    const UINT32 recordWidth = m_recordWidth;
    const UINT32 recordHeight = m_recordHeight;
    if (width) *width = recordWidth;
    if (height) *height = recordHeight;

    const UINT32 size = recordWidth * recordHeight * 4;
    if (!m_composedBuffer || m_composedBufferSize != size) {
        m_composedBuffer.reset(size ? new (std::nothrow) BYTE[size]() : nullptr);
        m_composedBufferSize = m_composedBuffer ? size : 0;
    }
    if (!m_composedBuffer || !m_pRecordRT) return m_composedBuffer.get();
    // Composed on the processor (a copy where the view only mirrors, a resampling through a
    // zoomed or turned view) and blended with the drawing: the platform's drawing of a whole
    // record-size picture and its read-back cost many times the frame interval.
    if (SUCCEEDED(hr) && !m_recordThroughPlatform &&
        SUCCEEDED(ComposeOnProcessor(m_composedBuffer.get(), recordWidth, recordHeight)))
        return m_composedBuffer.get();

    // The kept frame, by its own size and row order.
    if (SUCCEEDED(hr) && m_frameBuffer && m_keptWidth && m_keptHeight) {
        const BYTE* firstRow = m_keptStride < 0
                                   ? m_frameBuffer.get() + static_cast<size_t>(m_keptHeight - 1) * m_keptWidth * 4
                                   : m_frameBuffer.get();
        D2D1_SIZE_U bitmapSize = {};
        if (m_pRecordFrameBitmap) bitmapSize = m_pRecordFrameBitmap->GetPixelSize();
        if (m_pRecordFrameBitmap && bitmapSize.width == m_keptWidth && bitmapSize.height == m_keptHeight) {
            hr = m_pRecordFrameBitmap->CopyFromMemory(nullptr, firstRow, static_cast<UINT32>(m_keptStride));
        } else {
            hr = m_pRecordRT->CreateBitmap(
                D2D1::SizeU(m_keptWidth, m_keptHeight), firstRow, static_cast<UINT32>(m_keptStride),
                D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                       96.0f, 96.0f),
                m_pRecordFrameBitmap.Out());
        }
    }
    if (SUCCEEDED(hr)) hr = RenderRecordLayer();
    if (SUCCEEDED(hr)) {
        const D2D1_RECT_F whole =
            D2D1::RectF(0.0f, 0.0f, static_cast<float>(recordWidth), static_cast<float>(recordHeight));
        m_pRecordRT->BeginDraw();
        m_pRecordRT->Clear(m_pageColor);
        D2D1_MATRIX_3X2_F initial;
        m_pRecordRT->GetTransform(&initial);
        m_pRecordRT->SetTransform(initial *
                                  ViewTransform(D2D1::Point2F(recordWidth * 0.5f, recordHeight * 0.5f), true));
        if (m_pRecordFrameBitmap && m_frameBuffer)
            m_pRecordRT->DrawBitmap(m_pRecordFrameBitmap.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        m_pRecordRT->SetTransform(initial);
        if (m_pRecordLayerBitmap)
            m_pRecordRT->DrawBitmap(m_pRecordLayerBitmap.Get(), whole, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        hr = m_pRecordRT->EndDraw();
    }
    if (m_pRecordWicBitmap) {
        const WICRect rect = {0, 0, static_cast<INT>(recordWidth), static_cast<INT>(recordHeight)};
        m_pRecordWicBitmap->CopyPixels(&rect, recordWidth * 4, size, m_composedBuffer.get());
    }
    return m_composedBuffer.get();
}
