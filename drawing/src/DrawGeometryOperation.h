/*
 * Declares the object that holds one drawing operation: its points, colours, text and paths as
 * plain state, next to the Direct2D resources used to draw them. DrawingHistory calls Finish and
 * then hands the operation to DrawingLayer, which draws it, rescales its points when the layer is
 * resized and switches it between render targets. Before such a switch the layer has the device
 * resources discarded, so the remaining state must be enough to draw again. The private build,
 * paint and draw helpers share these members and run under m_lock.
 */
#pragma once
// The one class behind every drawing operation; the kind decides what it draws.

#include <framework/ComPtr.h>
#include <drawing/DrawingOperation.h>
#include <drawing/OperationGeometry.h>
#include <framework/SharedObject.h>
#include <framework/Lock.h>

#include <d2d1.h>
#include <dwrite.h>
#include <windows.h>

#include <string>
#include <vector>

class DrawGeometryOperation : public IDrawGeometryOperation, public IImageOperation
{
public:
    // The identity first: IUnknown gives the IImageOperation part.
    using InterfaceList = Interfaces<IImageOperation, IDrawGeometryOperation>;

    DrawGeometryOperation() noexcept;
    ~DrawGeometryOperation() override;
    // Sharing is by reference count; a copy would be a second identity holding the same Direct2D
    // resources under a different lock.
    DrawGeometryOperation(const DrawGeometryOperation&) = delete;
    DrawGeometryOperation& operator=(const DrawGeometryOperation&) = delete;

    // IDrawGeometryOperation
    HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target, const D2D1_RECT_F& bounds, BOOL flag) override;
    HRESULT STDMETHODCALLTYPE DiscardBrushes() override;
    HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F& color) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F& color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE SetScale(float scale, ID2D1RenderTarget* target) override;
    // target may be null: DrawingLayer::Resize passes its layer target even when creating it
    // failed. The points must still be moved then, because the ratios describe only that one size
    // change.
    HRESULT STDMETHODCALLTYPE RescalePoints(ID2D1RenderTarget* target, float scale, float ratioX,
                                            float ratioY) override;
    // The layer passes TRUE while it renders into a caller's target in DrawTo or DrawKept, and
    // FALSE when it returns to its own target.
    HRESULT STDMETHODCALLTYPE SetUseSecondPicture(ID2D1RenderTarget* target, BOOL useSecond) override;
    HRESULT STDMETHODCALLTYPE SetType(DrawTool type) override;
    HRESULT STDMETHODCALLTYPE GetType(DrawTool* type) override;
    HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap* bitmap) override;
    HRESULT STDMETHODCALLTYPE SetFilePath(PCWSTR path) override;
    HRESULT STDMETHODCALLTYPE SetBitmapAndPath(ID2D1Bitmap* bitmap, PCWSTR path) override;
    HRESULT STDMETHODCALLTYPE LoadPictures(ID2D1RenderTarget* firstTarget, ID2D1RenderTarget* secondTarget) override;
    // A std::wstring or std::vector passed through these interfaces requires caller and object to
    // share one C++ runtime and library layout.
    HRESULT STDMETHODCALLTYPE GetFilePath(std::wstring* path) override;
    HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap** bitmap) override;
    HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) override;
    int STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, D2D1_POINT_2F point, BOOL pressed) override;
    HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetText(PCWSTR text) override;
    HRESULT STDMETHODCALLTYPE InsertChar(UINT character, UINT repeat) override;
    HRESULT STDMETHODCALLTYPE GetSecondPoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetSelected(BOOL selected) override;
    // DrawingLayer sends this only to operations whose type is DrawToolCreate.
    HRESULT STDMETHODCALLTYPE SetUseCroppedPicture(BOOL useCropped) override;
    HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) override;
    // Direct2D brushes and bitmaps are tied to the resource domain of a render target, so the
    // layer calls this before giving the operation another target.
    HRESULT STDMETHODCALLTYPE DiscardDeviceResources() override;
    // Must tolerate repeated calls: DrawingHistory runs it at the first commit and again whenever
    // Redo commits the same operation.
    HRESULT STDMETHODCALLTYPE Finish(ID2D1RenderTarget* target) override;
    HRESULT STDMETHODCALLTYPE GetBounds(std::vector<D2D1_POINT_2F>* bounds) override;

private:
    // Selection states.
    enum : int
    {
        kNotSelected = 0,
        kBodyGrabbed = 1,
        kHandleGrabbed = 2,
        kSelected = 3,
    };

    struct Handle
    {
        int key;
        ComPtr<ID2D1RectangleGeometry> square;
    };

    static bool HasHandlePoints(DrawTool type) noexcept;
    static bool IsBoxType(DrawTool type) noexcept;
    static bool DrawsHandles(DrawTool type) noexcept;

    bool HasExtent() const noexcept;
    void RecomputeHandlePoints() noexcept;
    // Geometries and stroke styles work only with targets of the factory that made them, so the
    // factory has to come from the target in use.
    ComPtr<ID2D1Factory> FactoryOf(ID2D1RenderTarget* target) const;

    // All of these run under m_lock.
    HRESULT BuildGeometry(ID2D1RenderTarget* target, bool final);
    HRESULT BuildHandles(ID2D1Factory* factory);
    HRESULT AddHandle(ID2D1Factory* factory, int key, D2D1_POINT_2F centre, float halfSide);
    HRESULT BuildArrow(ID2D1Factory* factory);
    HRESULT BuildPencilPath(ID2D1Factory* factory);
    HRESULT BuildLinePath(ID2D1Factory* factory);
    HRESULT LoadImportedPicture(ID2D1RenderTarget* target);
    HRESULT CreateTextFormat();
    HRESULT PaintStrokeSegment(D2D1_POINT_2F from, D2D1_POINT_2F to);
    HRESULT EnsureDrawingResources(ID2D1RenderTarget* target);
    void DrawShape(ID2D1RenderTarget* target);
    void DrawTextBox(ID2D1RenderTarget* target);
    void DrawPicture(ID2D1RenderTarget* target, ID2D1Bitmap* picture);
    void ClearBox(ID2D1RenderTarget* target);
    bool BodyContains(const D2D1_POINT_2F& point, const D2D1_MATRIX_3X2_F& transform);

    // Stroke styles and geometries are device-independent: they stay usable when the target is
    // replaced, while the brushes below do not.
    ComPtr<ID2D1StrokeStyle> m_flatStyle;
    ComPtr<ID2D1StrokeStyle> m_roundStyle;
    ComPtr<ID2D1Geometry> m_geometry;
    ComPtr<ID2D1SolidColorBrush> m_lineBrush;
    ComPtr<ID2D1SolidColorBrush> m_fillBrush;
    ComPtr<IDWriteFactory> m_textFactory;
    DrawTool m_type = DrawToolNone;

    // The pencil's stroke, painted segment by segment while it is drawn.
    ComPtr<ID2D1BitmapRenderTarget> m_strokeTarget;
    ComPtr<ID2D1SolidColorBrush> m_strokeBrush;
    ComPtr<ID2D1StrokeStyle> m_strokeStyle;

    // Colours are kept as values apart from the brushes, so a brush can be recreated for a new
    // target. The default is opaque black.
    D2D1_COLOR_F m_lineColor = {0.0f, 0.0f, 0.0f, 1.0f};
    D2D1_COLOR_F m_fillColor = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_strokeWidth = 1.0f;
    float m_scale = 1.0f;
    float m_arrowWidth = 1.0f; // the stroke width of the arrow's last outline
    ComPtr<ID2D1SolidColorBrush> m_handleBrush;
    ComPtr<ID2D1SolidColorBrush> m_outlineBrush;

    // A copied selection (DrawToolCreate): window-side crop and software-side picture.
    ComPtr<ID2D1Bitmap> m_croppedPicture;
    ComPtr<ID2D1Bitmap> m_copySecondPicture;
    // An imported picture (DrawToolPicture): window side and software side.
    ComPtr<ID2D1Bitmap> m_firstPicture;
    ComPtr<ID2D1Bitmap> m_secondPicture;

    std::vector<D2D1_POINT_2F> m_points;
    std::vector<D2D1_POINT_2F> m_handlePoints; // empty, or the eight handle positions
    std::vector<Handle> m_handles;             // ascending keys
    // A new operation starts out selected, not in the zero state.
    int m_selectionState = kSelected;
    int m_handleKey = 0;
    CriticalSection m_lock;

    std::wstring m_text;
    std::wstring m_picturePath;
    std::wstring m_cropPath;
    ComPtr<IDWriteTextFormat> m_textFormat;
    TextFormatInfo m_format = {};

    bool m_hasArrowOutline = false;
    BOOL m_useSecondPicture = FALSE;
    BOOL m_useCroppedPicture = FALSE;
    BOOL m_finished = FALSE;
    OperationGeometry::ArrowOutline m_arrowOutline = {};
};
