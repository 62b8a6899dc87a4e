#pragma once
// The drawing surface of one engine: turns the current picture (a camera frame, a played
// frame, an opened picture or an empty page) and the user's drawing into one composed image
// on the working window, and composes frames of the record size for the recorder.
//
// Coordinates: window pixels (the client area), DIPs of the window target (pixels x 96 / DPI)
// and working pixels (the working bitmap, m_workingWidth x m_workingHeight, in which every
// drawing operation keeps its points). The working bitmap is shown letterboxed in the window
// at m_scale working pixels per DIP.
//
// Threading:
// - m_lock is the recursive surface lock. The layout pass, frame intake with its frame pass,
//   Redraw, the read-back, commits, undo and redo and ResetTool hold it for their whole run;
//   the view setters store single values without it. Each step takes it as a SurfaceLock,
//   which also holds the process-wide drawing lock (ScopedDrawing) inside it. Lock order: the
//   surface lock, the drawing lock, then the drawing layer's, then an operation's own.
// - DrawFrame runs on a streaming or decode thread, GetComposedFrame on the recorder's
//   frame-writer thread, the rest on the GUI thread; a layout pass also runs on the resize
//   thread and, after a failed present, on the thread of that present.
// - One pass counter and one re-run flag serve every surface of the process: a layout pass
//   asked for while another runs (on any surface, or further up the same call) only sets the
//   flag, and the running pass ends by starting one forced re-run, on its own surface, on a
//   short-lived thread. A surface waits for its pending re-runs before it is destroyed.

#include <drawing/BilinearResize.h>
#include <drawing/RecordComposer.h>
#include <drawing/DrawTool.h>
#include <drawing/DrawingHistory.h>
#include <drawing/DrawingLayer.h>
#include <drawing/DrawingOperation.h>
#include <drawing/PostedTip.h>
#include <drawing/SurfacePlatform.h>
#include <drawing/TextEditor.h>
#include <drawing/TextFormatInfo.h>
#include <drawing/TextRenderTarget.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>

#include <d2d1.h>
#include <dshow.h>
#include <dwrite.h>
#include <wincodec.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The media subtypes a surface accepts: RGB32, RGB24, YUY2, NV12.
extern const GUID FormatConversionTable[4];

// Engine notification codes a surface posts (carried under kEngineNotificationCommand).
constexpr UINT16 kCreateAvailableNotification = 2;
constexpr UINT16 kCutAvailableNotification = 3;
constexpr UINT16 kWhiteBalancePanelClosedNotification = 19;
constexpr UINT16 kBarsToggledNotification = 28;
constexpr UINT16 kShowHoverToolTipNotification = 29;
constexpr UINT16 kHideHoverToolTipNotification = 30;

// Icon resources of the tool cursors (compiled in from resources/cursors).
constexpr WORD kCursorArrowTool = 251;
constexpr WORD kCursorEllipseTool = 252;
constexpr WORD kCursorEraserTool = 253;
constexpr WORD kCursorLineTool = 254;
constexpr WORD kCursorPencilTool = 255;
constexpr WORD kCursorSelectionTool = 256;
constexpr WORD kCursorRectangleTool = 257;
constexpr WORD kCursorTextTool = 258;

// Tip ids of the view settings and the white-balance panel.
constexpr INT32 kFlipHorizontalTip = 196;
constexpr INT32 kFlipVerticalTip = 197;
constexpr INT32 kFreezeTip = 199;
// Frames a drawing stays unchanged before frame passes blend it on the processor: its read-back
// costs more than the platform's blend of a few frames, so a drawing still being drawn on is
// not read back after every stroke.
constexpr UINT32 kFramesBeforeProcessorBlend = 10;
constexpr INT32 kRotateTip = 233;
constexpr INT32 kZoomInTip = 239;
constexpr INT32 kZoomOutTip = 240;
constexpr INT32 kWhiteBalanceTip = 274;

// A pencil stroke holding more points than this is committed at once.
constexpr size_t kPencilPointLimit = 10000;

class DrawDevice
{
public:
    DrawDevice();
    // A surface whose platform calls go to `platform` (which must outlive it).
    explicit DrawDevice(SurfacePlatform& platform);
    virtual ~DrawDevice();
    DrawDevice(const DrawDevice&) = delete;
    DrawDevice& operator=(const DrawDevice&) = delete;

    // Life cycle and resources.
    HRESULT CreateDeviceResources(HWND hwnd);
    void ReleaseDeviceObjects();
    HRESULT ReleaseRenderTargets();
    // E_FAIL without a window target; else a layout pass and S_OK. The arguments are not read.
    HRESULT UpdateLayout(UINT32 unused1, UINT32 unused2);
    // The layout pass.
    void Resize(BOOL force);
    // Lowers the working size one rung and asks the window target again for the client size.
    HRESULT FallbackWorkingSize(UINT32 clientWidth, UINT32 clientHeight);
    HRESULT SetFrameSize(UINT32 width, UINT32 height);
    void SetVideoActive(BOOL active);

    // The source rectangle fitted into the destination, centred (MulDiv arithmetic).
    static RECT ComputeLetterbox(const RECT& source, const RECT& destination);
    // One rung of the fallback ladder: the working size after `width` x `height`.
    static void FallbackRung(UINT32 width, UINT32 height, UINT32* newWidth, UINT32* newHeight);
    // No layout pass is running or waiting to run on any surface.
    static bool IsLayoutIdle();

    // Frame intake. The engine declares the source orientation and the subtype before the
    // first frame; every frame is 32-bit BGRX, `stride` gives only the row order (> 0: the
    // first row in memory is the top), `length` the bytes the caller hands in.
    HRESULT SetMirror(BOOL horizontal, BOOL vertical);
    HRESULT SelectConverter(const GUID& subtype);
    // E_INVALIDARG, keeping the last frame, when `length` is less than width x height x 4.
    HRESULT DrawFrame(const BYTE* pixels, LONG stride, UINT32 length, UINT32 reserved);

    // Composition and presentation.
    HRESULT Redraw();
    HRESULT RenderDrawingInto(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap);
    HRESULT DrawLayerLocked(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, float scale);
    HRESULT DrawHandle(ID2D1RenderTarget* target, float x, float y);
    // Holds the record size (the targets are made at once) until SetRecordSize(0, 0), which the
    // recorder calls at its stop; meanwhile layout passes leave it alone. Without a held size
    // the record size follows the frame size.
    HRESULT SetRecordSize(UINT32 width, UINT32 height);
    // Composes one frame of the record size in force and returns the surface's buffer of
    // width x height x 4 bytes (reused by the next call; copy it before calling again).
    BYTE* GetComposedFrame(UINT32* width, UINT32* height);
    // Composes through the platform's drawing on the record target instead of on the
    // processor: the reference road that tests and benchmarks compare with.
    void ComposeThroughPlatform(bool platform);
    // Frame passes draw the drawing over the frame on the platform instead of blending it into
    // the frame on the processor: the reference road that tests and benchmarks compare with.
    void BlendOverlayOnPlatform(bool platform);
    BOOL Notify(UINT16 code, LPARAM value);

    // Committing, undo and redo. Undo first commits a shape, line, arrow, text box, placed
    // picture or copy still in progress (not while the button is down), so that it is the one
    // taken away, and redo brings it back.
    HRESULT CommitOperation(IUnknown* operation, bool clearRedo);
    HRESULT Undo();
    HRESULT Redo();

    // Picture files: snapshots, exports, opened and imported pictures, copies and cuts of the
    // selection. GUI thread; each holds the surface lock for its whole run. Every writer goes
    // through one chain: the container follows the path's lower-cased extension (BMP for an
    // unknown one or none), the encoder picks its pixel format, and the file is written under
    // a temporary name in the same folder that replaces the path only when all went well.
    // Mode: 0 live, 1 playback, 2 drawing. Writes "<folder>\<local time>.jpg", or the same name
    // with "-2", "-3", ... when that file exists, and posts ShowTip with the name written.
    HRESULT TakeSnapshot(const std::wstring& folder, INT32 mode);
    // The selection's drawing, else the operation in progress (E_FAIL without extent), else
    // the whole drawing, on transparency.
    HRESULT SaveImageAs(const std::wstring& path);
    // The selection's drawing (the temporary picture of a copy or cut); E_FAIL without one.
    HRESULT SaveBitmapToFile(const std::wstring& path);
    // A bitmap of |x1 - x0| x |y1 - y0| working pixels holding the part of the box, sorted and
    // clipped to the working area, in which only the operation in progress is drawn (with its
    // picture, without its handles); E_FAIL without one to draw.
    HRESULT RenderOperationBox(ID2D1Bitmap** bitmap, float x0, float y0, float x1, float y1);
    // The picture file becomes the current picture; nothing changes when it cannot be read.
    HRESULT OpenPicture(const std::wstring& path);
    // The picture file becomes a movable picture operation (with the picture tool selected);
    // a picture that cannot be read changes nothing but the tool, which goes back.
    HRESULT ImportPicture(const std::wstring& path);
    HRESULT CreateFromSelection();
    HRESULT CutSelection();
    // The last tip the surface showed (any thread: a copy read under the tip's lock).
    TipInfo GetTip() const;

private:
    friend struct DrawDevicePicturesTestPeer;
    using LocalTimeSource = void(WINAPI*)(LPSYSTEMTIME);

    HRESULT CreateCanvas(UINT32 width, UINT32 height, float dpiX, float dpiY, ComPtr<IWICBitmap>& bitmap,
                         ComPtr<ID2D1RenderTarget>& target);
    HRESULT WriteImage(const std::wstring& path, IWICBitmap* source, bool setSize, bool snapshotQuality,
                       bool replaceExisting);
    // The snapshot's canvas of the frame size, kept from one snapshot to the next, and the
    // committed drawing at the frame scale on a target compatible with it, brought up to
    // date: a snapshot's cost does not grow with the strokes of the lesson.
    HRESULT SnapshotCanvas(ComPtr<IWICBitmap>& bitmap, ComPtr<ID2D1RenderTarget>& canvas, ComPtr<ID2D1Bitmap>& layer);
    HRESULT WriteSelectionPicture(std::wstring* path);
    ComPtr<IDrawGeometryOperation> NewOperation(DrawTool type);
    void AddMovedPoints(IDrawGeometryOperation* operation, bool moved);
    // The operation in progress made again on a software-side target: its kind, points, text
    // and picture, without handles; null when there is none, or it is a selection or a stroke
    // (a stroke is committed when the button goes up).
    ComPtr<IDrawGeometryOperation> CopyOfOperationInProgress(ID2D1RenderTarget* target);
    // Draws that copy into a target between its BeginDraw and EndDraw, scaled from working
    // pixels about the origin; S_FALSE when there is nothing in progress to draw.
    HRESULT DrawOperationInProgress(ID2D1RenderTarget* target, float scale);
    void WindowDpi(float* dpiX, float* dpiY) const;

    // The clock that names snapshots and temporary pictures.
    LocalTimeSource m_localTime = GetLocalTime;

public:
    // Activation by the working window: an active surface takes frames and posts the
    // availability of undo and redo.
    void ResetTool(bool active, const D2D1_COLOR_F* pageColor, bool dropPictures);

    // Tool state (GUI thread; each holds the surface lock for its whole run). The colours and
    // the stroke width are saved in the settings store; the operation in progress takes them.
    HRESULT SetFillColor(const D2D1_COLOR_F* color);
    HRESULT SetLineColor(const D2D1_COLOR_F* color);
    HRESULT SetStrokeWidth(float width);
    // Finishes the operation in progress (commits it unless it is a selection, or the tool is
    // cut) and selects the tool; cut, create and an imported picture act once and keep the
    // drawing tool.
    HRESULT SetTool(DrawTool tool);
    // Commits an erase-all over the selection in progress, else over the whole working area.
    // Without the window-side target (before the first layout pass) there is nothing to erase:
    // S_OK, nothing committed.
    HRESULT EraseAll();
    HRESULT SetTextFormat(TextFormatInfo format);
    // The colour cleared around the frame box.
    HRESULT SetBorderColor(D2D1_COLOR_F color);
    // The page colour; saved as "HorverBorderColor"; redraws.
    HRESULT SetHorverBorderColor(D2D1_COLOR_F color);
    // The operation in progress (points in working pixels, kind and picture path); the out
    // arguments are left as they are without one.
    HRESULT GetCurrentOperation(std::vector<D2D1_POINT_2F>* points, DrawTool* type, std::wstring* path);
    // Makes an operation in progress from another surface's description; its points are in
    // working pixels of a surface sourceWidth x sourceHeight and are scaled to this one's.
    HRESULT RestoreOperation(std::vector<D2D1_POINT_2F> points, DrawTool type, DrawTool tool, std::wstring path,
                             INT32 sourceWidth, INT32 sourceHeight);

    // View settings (stored without the lock). The flips, the rotation and the zoom redraw at
    // once; freeze, the flips and the rotation post a ShowTip; the zoom repeats post one at
    // every tick.
    HRESULT SetFreeze(bool frozen);
    // Lets the picture run again without the freeze tip and without a redraw (a camera
    // opened afresh).
    void ClearFreezeQuietly() noexcept { m_frozen = FALSE; }
    HRESULT SetFlipHorizontal(BOOL flip);
    HRESULT SetFlipVertical(BOOL flip);
    HRESULT SetRotation(float degrees);
    // Takes 1.0 to 4.0, keeps the zoom otherwise; redraws in both cases.
    HRESULT SetZoom(float zoom);
    // Starts (pressed) or stops the 30 ms zoom repeat of that direction. The repeat goes down
    // to 1.0 and up to 8.0.
    HRESULT ZoomOutRepeat(bool pressed);
    HRESULT ZoomInRepeat(bool pressed);
    // Shows the on-video bars button and restarts its fade (hidden on the 76th 50 ms tick).
    void RestartOverlayFade();
    // Timers: set without a window on the working window's thread (a call from another thread
    // is passed to it), so they fire in that thread's message loop; each procedure finds its
    // surface through a process-wide map from timer id to surface and does nothing for an id
    // that maps to none. A killed timer leaves its map and its id is forgotten; a destroyed
    // surface's timers are killed and leave the maps.
    static void CALLBACK ZoomOutTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    static void CALLBACK ZoomInTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    static void CALLBACK TipFadeTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    // The white-balance panel over the live picture; it talks to the open camera's video
    // processing amplifier (white balance, property 7).
    HRESULT ShowWhiteBalancePanel(BOOL show);
    // Layout, camera range and value, hit geometries, colours (also run by every layout pass
    // while the panel is shown).
    HRESULT LayoutWhiteBalancePanel();
    // Reads value and flags again and places the thumb.
    HRESULT ReadWhiteBalance();
    // Whether a point (window DIPs) lies in the track, checkbox or panel hit area.
    BOOL HitWhiteBalanceTrack(float x, float y);
    BOOL HitWhiteBalanceCheckbox(float x, float y);
    BOOL HitWhiteBalancePanel(float x, float y);
    // Stores whether the main window's bars are shown (the panel's layout follows) and hides
    // the panel without a notification or a redraw.
    HRESULT SetBarsVisible(BOOL visible);

    // Input, positions in DIPs of the working window. The mouse, key and menu handlers run on
    // the GUI thread; the pen handlers on the stylus thread (and the mouse handlers with them
    // while a pen acts as the mouse). Each holds the surface lock while it works.
    HRESULT OnLeftButtonDown(float x, float y);
    HRESULT OnMouseMove(float x, float y);
    HRESULT OnLeftButtonUp(float x, float y);
    HRESULT OnMouseEnter(float x, float y);
    HRESULT OnMouseLeave();
    // The cursor for a working point.
    void UpdateCursor(D2D1_POINT_2F point);
    // (x, y) in screen pixels; 1 when the text menu was shown (the surface lock is let go
    // before its modal loop), else 0.
    BOOL OnContextMenu(float x, float y);
    // 32771 copy, 32772 paste, 32773 cut, from the text menu.
    HRESULT OnEditCommand(UINT command);
    HRESULT OnChar(UINT character, LPARAM keyData);
    HRESULT OnKeyDown(UINT key);
    // The pointer kind is "Pen" or "Eraser".
    HRESULT OnStylusDown(float x, float y, const std::wstring& kind);
    HRESULT OnStylusMove(float x, float y, const std::wstring& kind);
    HRESULT OnStylusUp(float x, float y, const std::wstring& kind);
    // Copies the selection's box into a new bitmap on the target: from `source`, or, without
    // one, from the target's own bitmap (working pixels scaled to its DPI). Always S_OK; a
    // failed creation leaves *bitmap empty.
    HRESULT CropSelection(ID2D1BitmapRenderTarget* target, ID2D1Bitmap** bitmap, ID2D1Bitmap* source);
    // The selection's box of the drawing alone (rendered on the software side).
    HRESULT CopySelectionDrawing(ID2D1Bitmap** bitmap);

    UINT32 GetWorkingWidth() const noexcept { return m_workingWidth; }
    UINT32 GetWorkingHeight() const noexcept { return m_workingHeight; }

private:
    friend struct DrawDeviceTestPeer;

    // The surface as its history sees it.
    class HistoryHost final : public DrawingSurfaceHost
    {
    public:
        explicit HistoryHost(DrawDevice& surface) noexcept : m_surface(surface) {}
        void Notify(UINT16 code, LPARAM value) override { m_surface.Notify(code, value); }
        HRESULT Redraw() override { return m_surface.Redraw(); }
        ID2D1RenderTarget* GetWindowTarget() override { return m_surface.m_pHwndRT.Get(); }

    private:
        DrawDevice& m_surface;
    };

    // A layout pass to run again on its own thread, forced or plain as the requests it folds.
    struct RerunRequest
    {
        DrawDevice* surface;
        bool forced;
    };
    static DWORD WINAPI ResizeThreadProc(LPVOID request);
    void LayoutPass(bool force);
    void UpdateScales(UINT32 clientWidth, UINT32 clientHeight, float dpiX);
    void LayoutTextEditor(UINT32 clientWidth, UINT32 clientHeight);
    // Puts the text editor inside the text box being drawn, its corners sorted.
    void PlaceTextEditorInBox();
    TextFormatInfo TextFormatInPixels() const;

    HRESULT UploadFrame(const BYTE* pixels, LONG stride);
    HRESULT UploadBitmap(ComPtr<ID2D1Bitmap>& bitmap, UINT32 width, UINT32 height, const BYTE* firstRow, INT32 pitch);
    HRESULT WindowPass(bool framePass);
    D2D1_MATRIX_3X2_F ViewTransform(D2D1_POINT_2F centre, bool live) const;
    void HandlePresentResult(HRESULT hr);
    void ReleaseWindowResources();
    HRESULT DrawResource(ID2D1RenderTarget* target, ID2D1Resource* resource);
    void MadeResource(ID2D1RenderTarget* target, ID2D1Resource* resource);
    HRESULT EnsureRecordTargets();
    HRESULT BuildRecordTargets();
    HRESULT RenderRecordLayer();
    // The picture of the record size, composed on the processor into `out` (width x 4 bytes a
    // row, top-down): the kept frame through the view, the committed drawing over it.
    HRESULT ComposeOnProcessor(BYTE* out, UINT32 width, UINT32 height);
    // A frame pass may blend the committed drawing into the frame on the processor: there is a
    // drawing and nothing in progress, and the frame, the kept frame and the record size agree.
    bool FramePassBlendsOnProcessor();
    // The frame just kept with the drawing blended in, uploaded for the frame pass to draw.
    HRESULT UploadComposedFrame();
    // Uploads the kept frame into the frame bitmap when the frame passes left it behind.
    HRESULT CatchUpFrameBitmap();
    void LayerChanged() noexcept { ++m_layerVersion; }
    // The operation in progress is a shape with an extent (not a selection, not a stroke).
    bool ShapeInProgress() const;
    // Commits that shape when the button is up (see Undo); true when it did.
    bool CommitShapeInProgress();

    // The white-balance panel's part of the passes and of the input.
    void DrawWhiteBalancePanel(ID2D1RenderTarget* target);
    void ReleaseWhiteBalancePanelResources();
    void PlaceThumbFor(LONG value);
    LONG ValueForThumb(float x) const;
    bool PanelAcceptsInput() const;
    void PanelHover(float x, float y);
    HRESULT PanelPress(float x, float y);
    HRESULT PanelDrag(float x, float y);
    HRESULT PanelRelease();
    HRESULT PanelKey(UINT key);
    void PostWhiteBalanceTip(bool mode);

    // Tips, the bars button and the timers.
    void PostTip(const wchar_t* title, const std::wstring& value, const wchar_t* image, INT32 id);
    // Posts a copy of the tip to the window (the receiver takes it) and keeps it as the last
    // tip; the stylus thread's white-balance tips and the GUI thread's others both come here.
    void ShowTip(const TipInfo& tip);
    void ZoomTick(bool in);
    void FadeTick();
    void StartZoomRepeat(bool in, bool pressed);
    void KillSurfaceTimers();
    bool InBarsButton(float x, float y) const;
    void BarsButtonHover(float x, float y);
    void BarsButtonPress(float x, float y);
    void BarsButtonDrag(float x, float y);
    void BarsButtonRelease(float x, float y);
    void SetClearAlpha(float alpha);

    // Tools and input.
    HRESULT EnsureTextEditor();
    void LetGoTextCaret();
    D2D1_POINT_2F ClampToFrameBox(float x, float y) const;
    D2D1_POINT_2F WorkingPoint(D2D1_POINT_2F clamped) const;
    HRESULT StartOperation(DrawTool type, float strokeWidth, D2D1_POINT_2F point);
    void ApplyPencilLimit();
    void SetToolCursor(DrawTool tool) const;
    HRESULT CopySelectionBitmaps();

    SurfacePlatform& m_platform;

    UINT32 m_workingWidth = 1920;
    UINT32 m_workingHeight = 1080;
    UINT32 m_frameWidth = 1920;
    UINT32 m_frameHeight = 1080;
    UINT32 m_recordWidth = 0;
    UINT32 m_recordHeight = 0;
    BOOL m_frozen = FALSE;
    HWND m_hwnd = nullptr;
    UINT32 m_lastFrameWidth = 0;
    UINT32 m_lastFrameHeight = 0;
    UINT32 m_lastWorkingWidth = 0;
    UINT32 m_lastWorkingHeight = 0;
    UINT32 m_baseWorkingWidth = 1920;
    UINT32 m_baseWorkingHeight = 1080;
    RECT m_destRect = {};
    std::unique_ptr<BYTE[]> m_composedBuffer;
    UINT32 m_composedBufferSize = 0;
    std::unique_ptr<BYTE[]> m_shrinkBuffer;
    UINT32 m_shrinkBufferSize = 0;
    std::unique_ptr<BYTE[]> m_frameBuffer;
    UINT32 m_frameBufferSize = 0;
    BOOL m_mouseDown = FALSE;
    BOOL m_stylusDown = FALSE;
    BOOL m_videoActive = FALSE;
    BOOL m_hover = FALSE;
    INT32 m_cutCount = 0;
    ComPtr<ID2D1Layer> m_pLayer;
    ComPtr<ID2D1Factory> m_pD2DFactory;
    ComPtr<ID2D1RenderTarget> m_pHwndRT; // an HWND target (a stand-in under test)
    ComPtr<ID2D1SolidColorBrush> m_pWhiteBrush;
    ComPtr<ID2D1SolidColorBrush> m_pPageBrush;
    ComPtr<ID2D1SolidColorBrush> m_pClearBrush;
    ComPtr<ID2D1StrokeStyle> m_pDashStyle;
    ComPtr<ID2D1Bitmap> m_pFrameBitmap;
    ComPtr<ID2D1Bitmap> m_pShownBitmap;
    ComPtr<ID2D1Bitmap> m_pDrawingBitmap;
    ComPtr<IWICBitmap> m_pWicBitmap;
    ComPtr<IWICBitmap> m_pRecordWicBitmap;
    ComPtr<IWICImagingFactory> m_pWICFactory;
    ComPtr<ID2D1Bitmap> m_pImportBitmap;
    ComPtr<ID2D1Bitmap> m_pSelectionBitmap;
    ComPtr<ID2D1Bitmap> m_pSelectionWicBitmap;
    ComPtr<ID2D1Bitmap> m_pFrozenBitmap;
    ComPtr<ID2D1Bitmap> m_pPictureWicBitmap;
    ComPtr<ID2D1Bitmap> m_pPictureBitmap;
    ComPtr<ID2D1Bitmap> m_pToolbarBitmap;
    ComPtr<ID2D1RenderTarget> m_pWicDRT;
    ComPtr<ID2D1RenderTarget> m_pRecordRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pRecordCRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pHwndCRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pWicCRT;
    BOOL m_overlayBarsShown = TRUE;
    BOOL m_barsVisible = FALSE;
    BOOL m_toolbarHot = FALSE;
    std::wstring m_hoverToolTip;
    float m_scale = 1.0f;
    float m_inputScale = 1.0f;
    float m_rescaleX = 1.0f;
    float m_rescaleY = 1.0f;
    float m_frameScale = 1.0f;
    float m_recordScale = 1.0f;
    D2D1_POINT_2F m_lastPoint = {};
    D2D1_POINT_2F m_prevPoint = {};
    D2D1_POINT_2F m_downPoint = {};
    D2D1_RECT_F m_selectionRect = {};
    std::vector<D2D1_POINT_2F> m_points;
    std::vector<D2D1_POINT_2F> m_secondPoints;
    std::vector<D2D1_POINT_2F> m_selectionPoints;
    D2D1_COLOR_F m_lineColor = {0.0f, 0.0f, 1.0f, 1.0f};
    D2D1_COLOR_F m_fillColor = {1.0f, 0xB6 / 255.0f, 0xC1 / 255.0f, 1.0f};
    D2D1_COLOR_F m_borderColor = {0.0f, 0.0f, 0.0f, 1.0f};
    D2D1_COLOR_F m_pageColor = {0.0f, 0.0f, 0.0f, 1.0f};
    ComPtr<IDWriteFactory> m_pDWriteFactory;
    ComPtr<IDWriteTextFormat> m_pLabelFormat;
    ComPtr<IDrawGeometryOperation> m_pCurrentOperation;
    DrawTool m_tool = DrawToolNone;
    DrawTool m_previousTool = DrawToolNone;
    DrawTool m_operationTool = DrawToolNone;
    CriticalSection m_lock;
    INT32 m_operationState = 0;
    DrawingLayer m_drawingLayer;
    BOOL m_flipHorizontal = FALSE;
    BOOL m_flipVertical = FALSE;
    BOOL m_mirrorHorizontal = FALSE;
    BOOL m_mirrorVertical = FALSE;
    float m_rotation = 0.0f;
    float m_zoom = 1.0f;
    // The source mirror the picture on show came with.
    BOOL m_shownMirrorHorizontal = FALSE;
    BOOL m_shownMirrorVertical = FALSE;
    BOOL m_whiteBalancePanelShown = FALSE;
    float m_strokeWidth = 15.0f;
    float m_fontSize = 48.0f;
    std::wstring m_fontFamily = L"Calibri";
    bool m_active = false;
    TextFormatInfo m_textFormat = {};
    INT32 m_overlayFadeTicks = 0;
    UINT_PTR m_overlayFadeTimer = 0;
    UINT_PTR m_zoomOutTimer = 0;
    UINT_PTR m_zoomInTimer = 0;
    bool m_overlayVisible = true;
    // The last tip this surface showed, under m_tipLock; what it posts is a copy.
    mutable CriticalSection m_tipLock;
    TipInfo m_tip;

    // The white-balance panel.
    ComPtr<ID2D1Bitmap> m_pSliderBackground;
    ComPtr<ID2D1Bitmap> m_pCheckedBitmap;
    ComPtr<ID2D1Bitmap> m_pUncheckedBitmap;
    ComPtr<ID2D1SolidColorBrush> m_pTrackBrush;
    ComPtr<ID2D1SolidColorBrush> m_pTrackFillBrush;
    ComPtr<ID2D1SolidColorBrush> m_pTitleBrush;
    ComPtr<ID2D1SolidColorBrush> m_pAutoLabelBrush;
    ComPtr<ID2D1RectangleGeometry> m_pTrackGeometry;
    ComPtr<ID2D1RectangleGeometry> m_pCheckboxGeometry;
    ComPtr<ID2D1RectangleGeometry> m_pPanelGeometry;
    D2D1_RECT_F m_panelRect = {};
    D2D1_RECT_F m_trackRect = {};
    D2D1_RECT_F m_checkboxRect = {};
    D2D1_RECT_F m_titleRect = {};
    D2D1_RECT_F m_autoLabelRect = {};
    D2D1_POINT_2F m_trackStart = {};
    D2D1_POINT_2F m_trackEnd = {};
    D2D1_POINT_2F m_thumb = {};
    float m_trackLength = 220.0f;
    ComPtr<IAMVideoProcAmp> m_pVideoProcAmp;
    LONG m_wbMin = 0;
    LONG m_wbMax = 0;
    LONG m_wbStep = 0;
    LONG m_wbDefault = 0;
    LONG m_wbCapsFlags = 0;
    LONG m_wbValue = 0;
    LONG m_wbFlags = 0;
    BOOL m_wbReadable = FALSE;
    BOOL m_wbAuto = FALSE;
    BOOL m_overTrack = FALSE;
    BOOL m_overPanel = FALSE;
    BOOL m_overCheckbox = FALSE;
    BOOL m_stepLeft = FALSE;
    BOOL m_stepRight = FALSE;
    LONGLONG m_panelShownAt = 0;
    INT32 m_wbReadTick = -1;
    INT32 m_frameStride = 0;
    ComPtr<TextEditor> m_pTextEditor;
    ComPtr<TextRenderTarget> m_pTextRenderTarget;
    std::wstring m_importPath;

    // The undo history over m_drawingLayer; its redo list is the surface's.
    HistoryHost m_historyHost{*this};
    DrawingHistory m_history{m_lock, m_drawingLayer, m_historyHost};

    // The kept frame's own size and row pitch (the frame size may change before a read-back).
    UINT32 m_keptWidth = 0;
    UINT32 m_keptHeight = 0;
    INT32 m_keptStride = 0;
    // The pixels of the frame on show when freeze was switched on (empty without one), by
    // their own size and row pitch: a snapshot while frozen takes them.
    std::vector<BYTE> m_frozenFrame;
    UINT32 m_frozenWidth = 0;
    UINT32 m_frozenHeight = 0;
    INT32 m_frozenStride = 0;
    // The device refused a bitmap of the frame size: frames are shrunk to the working size.
    bool m_frameShrunk = false;
    BilinearResizer m_resizer;
    // A run of refused frames has been logged.
    bool m_refusingFrames = false;
    // A present failed and the targets were rebuilt; no second rebuild until one succeeds.
    bool m_rebuiltForFailure = false;
    ComPtr<ID2D1SolidColorBrush> m_pHandleBrush;
    // The last overlay rendered holds something (committed or in progress) to draw.
    bool m_overlayHasContent = false;
    // The record side: a held size, the size the targets were made at, the frame bitmap and
    // the layer rendered at the record scale (again only when the layer changed).
    bool m_recordSizeHeld = false;
    UINT32 m_recordTargetWidth = 0;
    UINT32 m_recordTargetHeight = 0;
    ComPtr<ID2D1Bitmap> m_pRecordFrameBitmap;
    ComPtr<ID2D1Bitmap> m_pRecordLayerBitmap;
    UINT64 m_layerVersion = 1;
    UINT64 m_recordLayerVersion = 0;
    // The record layer holds an operation in progress over the committed drawing.
    bool m_recordedOperation = false;
    // The recorded picture is composed on the processor: the drawing read back at the record
    // size once per change, then per frame the kept frame copied (an unzoomed, unturned view)
    // or resampled through the view, and the blend.
    RecordComposer m_recordComposer;
    std::vector<BYTE> m_recordLayerPixels;
    UINT64 m_recordLayerPixelsVersion = 0;
    KeptLayerRendering m_recordLayerKept;
    // The snapshot's canvas and its drawing (SnapshotCanvas).
    ComPtr<IWICBitmap> m_pSnapshotWicBitmap;
    ComPtr<ID2D1RenderTarget> m_pSnapshotRT;
    ComPtr<ID2D1BitmapRenderTarget> m_pSnapshotLayerCRT;
    KeptLayerRendering m_snapshotLayerKept;
    UINT32 m_snapshotWidth = 0;
    UINT32 m_snapshotHeight = 0;
    bool m_recordThroughPlatform = false; // the reference road (ComposeThroughPlatform)
    // Frame passes with a drawing over the live picture blend it into the frame on the
    // processor and draw that one bitmap: drawn on the platform, the window-size overlay costs
    // a blend of its own per frame, several milliseconds on a software GL. The frame bitmap is
    // then not uploaded; a pass that draws the frame itself catches it up first.
    ComPtr<ID2D1Bitmap> m_pComposedFrameBitmap;
    std::vector<BYTE> m_windowComposed;
    bool m_frameBitmapBehind = false;
    bool m_overlayOnPlatform = false; // the reference road (BlendOverlayOnPlatform)
    UINT64 m_blendLayerVersion = 0;   // the drawing's version the frame passes last saw
    UINT32 m_framesWithLayer = 0;     // frames since that version came
    std::atomic<int> m_pendingReruns{0};
};
