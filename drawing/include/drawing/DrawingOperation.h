#pragma once
// A drawing operation: one thing the user draws over the picture (a stroke, an eraser
// stroke, a line, an arrow, a box, an ellipse, a text box, a selection, a cut, an erased
// region or a placed picture). It keeps its points in working pixels, builds its Direct2D
// geometry from them, draws itself into any render target, answers hit tests, moves and
// resizes itself by its handles and rescales itself when the working size changes.
//
// An operation is held by its identity, `IImageOperation`; every use asks it for
// `IDrawGeometryOperation`. Every operation takes the object's own lock, the innermost
// lock of a drawing surface (surface, then layer, then operation), so that a stroke being
// changed on one thread is never drawn half-changed on another.

#include <drawing/DrawTool.h>
#include <framework/InterfaceIds.h>
#include <drawing/TextFormatInfo.h>

#include <d2d1.h>
#include <windows.h>

#include <string>
#include <vector>

// Icon resources the hit test sets as the cursor (compiled in from resources/cursors).
constexpr WORD kCursorBodyPressed = 261; // pressed on an operation's body
constexpr WORD kCursorBodyHover = 262;   // over an operation's body
constexpr WORD kCursorHandle = 263;      // over a handle, or moving

// The identity of a drawing operation: no operations of its own.
struct IImageOperation : public IUnknown
{
};

struct IDrawGeometryOperation : public IUnknown
{
    // Draws the operation into the target; the rectangle and the flag are not used.
    virtual HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target, const D2D1_RECT_F& bounds, BOOL flag) = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardBrushes() = 0;
    // Appends an input point (not once finished) and updates the geometry with the target.
    virtual HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F& color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F& color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    // The display scale (handles, text insets, the arrow's outline); with a target the
    // handles are made again at the new size.
    virtual HRESULT STDMETHODCALLTYPE SetScale(float scale, ID2D1RenderTarget* target) = 0;
    // Divides every point by the ratios (old size / new size), stores the scale and builds
    // the final geometry. A ratio that is zero or not finite leaves that axis as it is.
    virtual HRESULT STDMETHODCALLTYPE RescalePoints(ID2D1RenderTarget* target, float scale, float ratioX,
                                                    float ratioY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUseSecondPicture(ID2D1RenderTarget* target, BOOL useSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetType(DrawTool type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetType(DrawTool* type) = 0;
    // The cropped picture of a copied selection (DrawToolCreate).
    virtual HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap* bitmap) = 0;
    // DrawToolPicture: the picture's path; DrawToolCreate: the crop file; others: ignored.
    virtual HRESULT STDMETHODCALLTYPE SetFilePath(PCWSTR path) = 0;
    // DrawToolCreate: the picture on the second target and the crop file it came from.
    virtual HRESULT STDMETHODCALLTYPE SetBitmapAndPath(ID2D1Bitmap* bitmap, PCWSTR path) = 0;
    // Loads the pictures from their files: the first target is the window side, the second
    // the software side.
    virtual HRESULT STDMETHODCALLTYPE LoadPictures(ID2D1RenderTarget* firstTarget, ID2D1RenderTarget* secondTarget) = 0;
    // DrawToolPicture: the picture's path; DrawToolCreate: the crop file; others: unchanged.
    virtual HRESULT STDMETHODCALLTYPE GetFilePath(std::wstring* path) = 0;
    // The cropped picture (null when there is none), with a reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap** bitmap) = 0;
    // Moves the body (after a press on it) or the grabbed handle.
    virtual HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) = 0;
    // 1 when the body or a handle is under the point (in the target's transformed space),
    // else 0; sets the selection state and the cursor.
    virtual int STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, D2D1_POINT_2F point, BOOL pressed) = 0;
    // A copy of the points; the vector is left as it is when there are none.
    virtual HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>* points) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(PCWSTR text) = 0;
    // (repeat AND 0xFFFF) times: backspace removes the last character, tab and escape do
    // nothing, anything else is appended.
    virtual HRESULT STDMETHODCALLTYPE InsertChar(UINT character, UINT repeat) = 0;
    // A copy of the eight handle positions; left as it is when there are none.
    virtual HRESULT STDMETHODCALLTYPE GetSecondPoints(std::vector<D2D1_POINT_2F>* points) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelected(BOOL selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUseCroppedPicture(BOOL useCropped) = 0;
    // Stores the record and makes the text format (size: desktop DPI x points / 72).
    virtual HRESULT STDMETHODCALLTYPE SetTextFormat(TextFormatInfo format) = 0;
    // Drops the brushes, the stroke styles and an imported picture, so that they are made
    // again on the next target.
    virtual HRESULT STDMETHODCALLTYPE DiscardDeviceResources() = 0;
    // Builds the final geometry and marks the operation finished.
    virtual HRESULT STDMETHODCALLTYPE Finish(ID2D1RenderTarget* target) = 0;
    // Two points, top-left and bottom-right of the operation's extent; the vector is left
    // as it is for kinds without bounds and before there is a shape.
    virtual HRESULT STDMETHODCALLTYPE GetBounds(std::vector<D2D1_POINT_2F>* bounds) = 0;

    virtual ~IDrawGeometryOperation() = default;
};

// A new operation with one reference, handed out by its identity. E_POINTER without an out
// pointer; E_FAIL when the allocation fails (*operation is then left as it was).
HRESULT CreateDrawGeometryOperation(IImageOperation** operation);
