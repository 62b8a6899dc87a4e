// Picture files of the surface: snapshots and exports through one writer, opened and
// imported pictures, and the copies and cuts of a selection with their temporary pictures.
#include <drawing/DrawDevice.h>
#include "SurfaceLock.h"

#include <framework/HResult.h>
#include <framework/Lock.h>
#include <framework/Utilities.h>
#include <framework/Variant.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>
#include <shell/Log.h>
#include <shell/PictureFiles.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace
{
// Clear colour of the exports. A snapshot starts from m_pageColor instead, so its background is
// not left transparent.
const D2D1_COLOR_F kTransparent = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr INT32 kSnapshotTipId = 217;
// In device-independent pixels; AddMovedPoints converts it to pixels before adding it to the
// points.
constexpr float kCopyOffsetDips = 20.0f;
// Further snapshots of the same second: "-2" up to this suffix, then the writer gives up.
constexpr int kLastSnapshotSuffix = 999;

// Both pointers refer to static data, so an entry owns nothing and is never freed.
struct ContainerEntry
{
    const wchar_t* extension;
    const GUID* container;
};

// Extensions are written with their dot and in lower case, because ContainerForPath lower-cases
// the path's ending and then compares exactly. An entry in capitals would never match.
const ContainerEntry kContainers[] = {
    {L".jpg", &GUID_ContainerFormatJpeg},  {L".jpeg", &GUID_ContainerFormatJpeg}, {L".jpe", &GUID_ContainerFormatJpeg},
    {L".jfif", &GUID_ContainerFormatJpeg}, {L".tif", &GUID_ContainerFormatTiff},  {L".tiff", &GUID_ContainerFormatTiff},
    {L".gif", &GUID_ContainerFormatGif},   {L".png", &GUID_ContainerFormatPng},   {L".wmp", &GUID_ContainerFormatWmp},
    {L".bmp", &GUID_ContainerFormatBmp},
};

// The container the path's extension (from its last dot, lower-cased) names; BMP otherwise.
const GUID& ContainerForPath(const std::wstring& path)
{
    // The dot is searched for in the whole path, folders included. "C:\a.b\Photo.JPG" gives ".jpg"
    // and so JPEG; "C:\a.b\photo" gives ".b\photo", which matches no entry and ends as BMP.
    const size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos) return GUID_ContainerFormatBmp;
    std::wstring extension = path.substr(dot);
    for (wchar_t& character : extension) character = static_cast<wchar_t>(std::towlower(character));
    for (const ContainerEntry& entry : kContainers)
        if (extension == entry.extension) return *entry.container;
    return GUID_ContainerFormatBmp;
}

// The file name without its folder.
std::wstring FileNameOf(const std::wstring& path)
{
    // Both kinds of slash count as separators. "C:/pics\a.jpg" gives "a.jpg", and a path that ends
    // in a slash gives an empty name.
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A new empty file beside `path`, under which the writer writes before it replaces `path`.
HRESULT CreatePartialFile(const std::wstring& path, std::wstring* partial)
{
    const size_t slash = path.find_last_of(L"\\/");
    // The partial file goes into the folder of the final file, so that the closing move stays on
    // one volume. MoveFileExW, without the flag that allows copying, cannot move a file to another
    // volume.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
    wchar_t name[MAX_PATH] = {};
    // With 0 as its number, GetTempFileNameW picks an unused name and also creates the empty file.
    // From here on a file exists that has to be moved or deleted.
    if (!GetTempFileNameW(folder.c_str(), L"vtx", 0, name)) return FailureFromLastError();
    *partial = name;
    return S_OK;
}

// The snapshot name of the local time, without its extension.
std::wstring SnapshotStem(const SYSTEMTIME& time)
{
    // Month, day and time have fixed widths, so sorting the names also sorts the pictures by time:
    // 14:07:09 ends the name with "140709".
    wchar_t name[64];
    swprintf(name, sizeof(name) / sizeof(name[0]), L"%d-%02d-%02d-%02d%02d%02d", time.wYear, time.wMonth, time.wDay,
             time.wHour, time.wMinute, time.wSecond);
    return name;
}

D2D1_POINT_2F Moved(D2D1_POINT_2F point, float offset)
{
    return D2D1::Point2F(point.x + offset, point.y + offset);
}

// Tells which finished operations CreateFromSelection and CutSelection handle as a whole, without
// a selection box around them.
bool IsShapeOrPicture(DrawTool tool)
{
    return tool == DrawToolRectangle || tool == DrawToolEllipse || tool == DrawToolPicture;
}
} // namespace

// Without a window target both values stay 96, at which one Direct2D unit is exactly one pixel.
void DrawDevice::WindowDpi(float* dpiX, float* dpiY) const
{
    *dpiX = 96.0f;
    *dpiY = 96.0f;
    if (m_pHwndRT) m_pHwndRT->GetDpi(dpiX, dpiY);
}

// Makes a WIC bitmap and a software render target that draws into it, so what is drawn can be
// encoded to a file afterwards. The size is in pixels. If only the target fails, `bitmap` is
// already set, so callers must go by the result and not by the pointer.
HRESULT DrawDevice::CreateCanvas(UINT32 width, UINT32 height, float dpiX, float dpiY, ComPtr<IWICBitmap>& bitmap,
                                 ComPtr<ID2D1RenderTarget>& target)
{
    // The surface's own factories are preferred; others are fetched only for this call and are not
    // stored in the members.
    ComPtr<IWICImagingFactory> wic = m_pWICFactory;
    HRESULT hr = wic ? S_OK : GetWicFactory(wic.Out());
    ComPtr<ID2D1Factory> factory = m_pD2DFactory;
    if (SUCCEEDED(hr) && !factory) hr = GetD2DFactory(factory.Out());
    if (SUCCEEDED(hr))
        hr = wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, bitmap.Out());
    // The target's format must agree with the bitmap's: 32bppPBGRA is BGRA with premultiplied
    // alpha, which is what the pixel format here says. Changing one of them alone makes the
    // creation fail.
    if (SUCCEEDED(hr))
        hr = factory->CreateWicBitmapRenderTarget(
            bitmap.Get(),
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                         D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
                                         dpiX, dpiY, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT),
            target.Out());
    return hr;
}

// Encodes into a partial file and moves it to `path` only after every step has succeeded, so a
// failed write leaves an existing file at `path` as it was. Each step runs only while `hr` is a
// success; the first failure skips the rest and is returned.
HRESULT DrawDevice::WriteImage(const std::wstring& path, IWICBitmap* source, bool setSize, bool snapshotQuality,
                               bool replaceExisting)
{
    if (!source) return E_POINTER;
    const GUID& container = ContainerForPath(path);
    ComPtr<IWICImagingFactory> wic = m_pWICFactory;
    HRESULT hr = wic ? S_OK : GetWicFactory(wic.Out());
    std::wstring partial;
    if (SUCCEEDED(hr)) hr = CreatePartialFile(path, &partial);
    {
        ComPtr<IWICStream> stream;
        ComPtr<IWICBitmapEncoder> encoder;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> options;
        if (SUCCEEDED(hr)) hr = wic->CreateStream(stream.Out());
        if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(partial.c_str(), GENERIC_WRITE);
        if (SUCCEEDED(hr)) hr = wic->CreateEncoder(container, nullptr, encoder.Out());
        if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
        // The option bag is requested only for snapshots. Otherwise `options` stays null and the
        // frame is initialized with the encoder's defaults.
        if (SUCCEEDED(hr))
            hr = snapshotQuality ? encoder->CreateNewFrame(frame.Out(), options.Out())
                                 : encoder->CreateNewFrame(frame.Out(), nullptr);
        // ImageQuality is an option of the JPEG encoder, hence the check of the container. It is a
        // float from 0 to 1, so 75 percent is written as 0.75, and it must be set before the
        // frame's Initialize reads the bag.
        if (SUCCEEDED(hr) && snapshotQuality && options && IsEqualGUID(container, GUID_ContainerFormatJpeg)) {
            PROPBAG2 option = {};
            option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
            UniqueVariant quality;
            VARIANT* value = quality.Out();
            value->vt = VT_R4;
            value->fltVal = 75.0f / 100.0f;
            hr = options->Write(1, &option, value);
        }
        if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
        // Without SetSize the frame takes its size from the source in WriteSource.
        if (SUCCEEDED(hr) && setSize) {
            UINT width = 0;
            UINT height = 0;
            hr = source->GetSize(&width, &height);
            if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
        }
        // SetPixelFormat reads and writes this variable: the encoder replaces "don't care" with
        // the format it will store, which may differ from the source's.
        WICPixelFormatGUID format = GUID_WICPixelFormatDontCare;
        if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
        if (SUCCEEDED(hr)) hr = frame->WriteSource(source, nullptr);
        // The frame has to be committed before the encoder; the encoder's commit then finishes the
        // file.
        if (SUCCEEDED(hr)) hr = frame->Commit();
        if (SUCCEEDED(hr)) hr = encoder->Commit();
        // The stream closes the file here, before it is moved.
    }
    // With flags of 0 the move fails if `path` exists. That is the last guard for a snapshot's
    // name, because it is checked at the very moment of the move.
    if (SUCCEEDED(hr) && !MoveFileExW(partial.c_str(), path.c_str(), replaceExisting ? MOVEFILE_REPLACE_EXISTING : 0))
        hr = FailureFromLastError();
    // `partial` is empty until the file has been created, so an early failure does not try to
    // delete a nameless file.
    if (FAILED(hr) && !partial.empty()) DeleteFileW(partial.c_str());
    return hr;
}

// Hands out a canvas that is kept between snapshots, together with the drawing layer rendered at
// the frame's scale. Since the canvas is reused, it still holds the previous snapshot, and the
// caller must clear it before drawing.
HRESULT DrawDevice::SnapshotCanvas(ComPtr<IWICBitmap>& bitmap, ComPtr<ID2D1RenderTarget>& canvas,
                                   ComPtr<ID2D1Bitmap>& layer)
{
    HRESULT hr = S_OK;
    // The layer target is made last, so its presence means the other two exist as well. A changed
    // frame size discards all of them, because bitmaps and targets cannot be resized.
    if (!m_pSnapshotLayerCRT || m_snapshotWidth != m_frameWidth || m_snapshotHeight != m_frameHeight) {
        m_pSnapshotLayerCRT.Reset();
        m_pSnapshotRT.Reset();
        m_pSnapshotWicBitmap.Reset();
        // The kept layer belongs to the layer target just released, so it must not be used with
        // the new one.
        m_snapshotLayerKept.Reset();
        m_snapshotWidth = 0;
        m_snapshotHeight = 0;
        hr = CreateCanvas(m_frameWidth, m_frameHeight, 96.0f, 96.0f, m_pSnapshotWicBitmap, m_pSnapshotRT);
        if (SUCCEEDED(hr)) hr = m_pSnapshotRT->CreateCompatibleRenderTarget(m_pSnapshotLayerCRT.Out());
        // Nothing half-made stays behind, and the stored size is still 0 x 0, so the next snapshot
        // starts over.
        if (FAILED(hr)) {
            m_pSnapshotLayerCRT.Reset();
            m_pSnapshotRT.Reset();
            m_pSnapshotWicBitmap.Reset();
            return hr;
        }
        m_snapshotWidth = m_frameWidth;
        m_snapshotHeight = m_frameHeight;
    }
    hr = m_drawingLayer.DrawKept(m_pSnapshotLayerCRT.Get(), m_snapshotLayerKept, layer.Out(), m_frameScale);
    if (SUCCEEDED(hr)) {
        bitmap = m_pSnapshotWicBitmap;
        canvas = m_pSnapshotRT;
    }
    return hr;
}

// Puts the frame or picture, the drawing layer and the unfinished shape together on the snapshot
// canvas and writes them as a JPEG named after the local time. The lock is held throughout, so all
// three come from the same state of the surface.
HRESULT DrawDevice::TakeSnapshot(const std::wstring& folder, INT32 mode)
{
    SurfaceLock lock(m_lock);
    // With no frame and no picture there is nothing to take, and the call succeeds without a file.
    // Mode 2 goes on regardless and can give just the page colour with the drawing on it.
    if (!m_pFrameBitmap && !m_pPictureBitmap && mode != 2) return S_OK;

    SYSTEMTIME now = {};
    m_localTime(&now);
    const std::wstring stem = folder + L"\\" + SnapshotStem(now);
    std::wstring path = stem + L".jpg";
    // Tries the plain name, then "-2", "-3" and so on. If "-999" is taken too, `suffix` has
    // reached 1000 and the loop gives up, so one second allows at most 999 snapshots.
    for (int suffix = 2; PathExists(path.c_str()); ++suffix) {
        if (suffix > kLastSnapshotSuffix) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        path = stem + L"-" + std::to_wstring(suffix) + L".jpg";
    }

    // While frozen the frame on the screen, else the kept frame, each by its own size and row
    // order (the frame size may have changed since), else the opened picture. Frames are
    // opaque: their fourth byte is padding.
    HRESULT hr = S_OK;
    ComPtr<ID2D1Bitmap> source;
    // All five values below must come from the same side. Pixels of the frozen frame read with the
    // kept frame's size or stride would run past the buffer or shear the picture.
    const bool frozen = m_frozen && !m_frozenFrame.empty();
    const BYTE* pixels = frozen ? m_frozenFrame.data() : m_frameBuffer.get();
    const UINT32 width = frozen ? m_frozenWidth : m_keptWidth;
    const UINT32 height = frozen ? m_frozenHeight : m_keptHeight;
    const INT32 stride = frozen ? m_frozenStride : m_keptStride;
    if (m_pWicDRT && pixels && width && height) {
        // A negative stride means the rows are stored bottom-up, so the top row is the last one in
        // memory. For 640 x 480 it starts at 479 * 640 * 4 = 1,226,240 bytes. The formula counts
        // on rows of 4 bytes per pixel without padding.
        const BYTE* firstRow = stride < 0 ? pixels + static_cast<size_t>(height - 1) * width * 4 : pixels;
        hr = m_pWicDRT->CreateBitmap(
            D2D1::SizeU(width, height), firstRow, static_cast<UINT32>(stride),
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE), 96.0f, 96.0f),
            source.Out());
    } else {
        // May be null when no picture is open; the drawing of the source is then skipped below.
        source = m_pPictureWicBitmap;
    }

    ComPtr<IWICBitmap> canvasBitmap;
    ComPtr<ID2D1RenderTarget> canvas;
    ComPtr<ID2D1Bitmap> layer;
    if (SUCCEEDED(hr)) hr = SnapshotCanvas(canvasBitmap, canvas, layer);
    if (SUCCEEDED(hr)) {
        canvas->BeginDraw();
        canvas->Clear(m_pageColor);
        D2D1_MATRIX_3X2_F initial;
        canvas->GetTransform(&initial);
        // The view's transform is built around the middle of the frame and applies to the source
        // alone. In a Direct2D product the left matrix acts first.
        canvas->SetTransform(initial * ViewTransform(D2D1::Point2F(m_frameWidth / 2.0f, m_frameHeight / 2.0f), true));
        if (source) canvas->DrawBitmap(source.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        // The layer was already rendered at the frame's scale, so it is drawn with the starting
        // transform; the view's transform must not act on it.
        canvas->SetTransform(initial);
        if (layer) canvas->DrawBitmap(layer.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        // What the screen shows over the layer: the shape still in progress, without handles.
        DrawOperationInProgress(canvas.Get(), m_frameScale);
        // Drawing calls report no errors themselves; EndDraw returns the first one since
        // BeginDraw.
        hr = canvas->EndDraw();
    }
    // Never over another file: a name taken meanwhile fails the write.
    if (SUCCEEDED(hr)) hr = WriteImage(path, canvasBitmap.Get(), true, true, false);
    if (SUCCEEDED(hr)) {
        TipInfo tip;
        tip.text = GetLocalizedString(L"Save Image") + L"\n" + FileNameOf(path);
        tip.imagePath = GetAppDirectory() + L"Resources\\button_snapshoot.png";
        tip.id = kSnapshotTipId;
        ShowTip(tip);
    }
    return hr;
}

// Exports one of three things: the selected box, the whole drawing, or the box of the operation in
// progress. The background is transparent, and neither the camera frame nor an opened picture is
// drawn here. An existing file is replaced.
HRESULT DrawDevice::SaveImageAs(const std::wstring& path)
{
    SurfaceLock lock(m_lock);
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    WindowDpi(&dpiX, &dpiY);
    const D2D1_POINT_2F first = m_points.empty() ? D2D1::Point2F() : m_points.front();
    const D2D1_POINT_2F last = m_points.empty() ? D2D1::Point2F() : m_points.back();
    // Equal left and right together with equal top and bottom is how an empty selection is
    // recognised.
    const bool selectionShown =
        m_selectionRect.left != m_selectionRect.right || m_selectionRect.top != m_selectionRect.bottom;

    HRESULT hr = S_OK;
    ComPtr<IWICBitmap> canvasBitmap;
    ComPtr<ID2D1RenderTarget> canvas;
    bool setSize = true;
    if (m_operationTool == DrawToolSelection && m_operationState != 0 && selectionShown) {
        // The selection's box of the drawing alone.
        if (!m_pSelectionWicBitmap) return E_FAIL;
        // The points may lie in any order, hence the absolute value, and fractions are cut off: x
        // from 110.9 to 10.2 gives 100.7 and so 100 pixels.
        const UINT32 width = static_cast<UINT32>(std::fabs(last.x - first.x));
        const UINT32 height = static_cast<UINT32>(std::fabs(last.y - first.y));
        hr = CreateCanvas(width, height, dpiX, dpiY, canvasBitmap, canvas);
        if (SUCCEEDED(hr)) {
            canvas->BeginDraw();
            canvas->Clear(kTransparent);
            canvas->DrawBitmap(m_pSelectionWicBitmap.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            hr = canvas->EndDraw();
        }
    } else if (m_operationTool == DrawToolSelection || m_operationState == 0 ||
               (first.x == last.x && first.y == last.y)) {
        // The whole drawing at the working size.
        ComPtr<ID2D1BitmapRenderTarget> layerTarget;
        ComPtr<ID2D1Bitmap> layer;
        // A DPI of 0 stands for Direct2D's default of 96, so one unit is one pixel and a scale of
        // 1.0 fills the working size exactly.
        hr = CreateCanvas(m_workingWidth, m_workingHeight, 0.0f, 0.0f, canvasBitmap, canvas);
        if (SUCCEEDED(hr)) hr = canvas->CreateCompatibleRenderTarget(layerTarget.Out());
        if (SUCCEEDED(hr)) hr = DrawLayerLocked(layerTarget.Get(), layer.Out(), 1.0f);
        if (SUCCEEDED(hr)) {
            canvas->BeginDraw();
            canvas->Clear(kTransparent);
            canvas->DrawBitmap(layer.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            DrawOperationInProgress(canvas.Get(), 1.0f);
            hr = canvas->EndDraw();
        }
    } else {
        // The operation in progress, in the box of its own first and last point.
        std::vector<D2D1_POINT_2F> points;
        // The operation's own points are used here rather than m_points. With fewer than two, both
        // corners stay at the origin, the box has no area and the export fails below.
        if (m_pCurrentOperation) m_pCurrentOperation->GetPoints(&points);
        const D2D1_POINT_2F p = points.size() > 1 ? points.front() : D2D1::Point2F();
        const D2D1_POINT_2F q = points.size() > 1 ? points.back() : D2D1::Point2F();
        const UINT32 width = static_cast<UINT32>(std::fabs(q.x - p.x));
        const UINT32 height = static_cast<UINT32>(std::fabs(q.y - p.y));
        // A box less than one pixel wide or high cannot be made into a bitmap.
        if (width == 0 || height == 0) return E_FAIL;
        ComPtr<ID2D1Bitmap> box;
        hr = CreateCanvas(width, height, dpiX, dpiY, canvasBitmap, canvas);
        if (SUCCEEDED(hr)) hr = RenderOperationBox(box.Out(), p.x, p.y, q.x, q.y);
        if (SUCCEEDED(hr)) {
            canvas->BeginDraw();
            canvas->Clear(kTransparent);
            canvas->DrawBitmap(box.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
            hr = canvas->EndDraw();
        }
        setSize = false;
    }
    if (SUCCEEDED(hr)) hr = WriteImage(path, canvasBitmap.Get(), setSize, false, true);
    return hr;
}

// Writes the selection's bitmap to a file, as the first case of SaveImageAs does, but fails
// instead of falling back to another content when no selection is shown. WriteSelectionPicture
// relies on it, so m_operationTool and m_points must still describe the selection at that time.
HRESULT DrawDevice::SaveBitmapToFile(const std::wstring& path)
{
    SurfaceLock lock(m_lock);
    const bool selectionShown =
        m_selectionRect.left != m_selectionRect.right || m_selectionRect.top != m_selectionRect.bottom;
    if (m_operationTool != DrawToolSelection || !selectionShown || !m_pSelectionWicBitmap || m_points.empty())
        return E_FAIL;
    float dpiX = 96.0f;
    float dpiY = 96.0f;
    WindowDpi(&dpiX, &dpiY);
    const D2D1_POINT_2F first = m_points.front();
    const D2D1_POINT_2F last = m_points.back();
    const UINT32 width = static_cast<UINT32>(std::fabs(last.x - first.x));
    const UINT32 height = static_cast<UINT32>(std::fabs(last.y - first.y));
    ComPtr<IWICBitmap> canvasBitmap;
    ComPtr<ID2D1RenderTarget> canvas;
    HRESULT hr = CreateCanvas(width, height, dpiX, dpiY, canvasBitmap, canvas);
    if (SUCCEEDED(hr)) {
        canvas->BeginDraw();
        canvas->Clear(kTransparent);
        canvas->DrawBitmap(m_pSelectionWicBitmap.Get(), nullptr, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
        hr = canvas->EndDraw();
    }
    if (SUCCEEDED(hr)) hr = WriteImage(path, canvasBitmap.Get(), true, false, true);
    return hr;
}

// Draws the operation in progress on the software working target and copies its box into a new
// bitmap. On success the caller owns the reference in `bitmap`; on failure `bitmap` is not
// written.
HRESULT DrawDevice::RenderOperationBox(ID2D1Bitmap** bitmap, float x0, float y0, float x1, float y1)
{
    if (!bitmap) return E_POINTER;
    // SaveImageAs already holds this lock when it calls, so the lock has to allow being taken
    // again by the same thread.
    SurfaceLock lock(m_lock);
    if (!m_pWicCRT) return E_FAIL;

    // The operation drawn again on the software side without its handles, with its own points
    // and its picture.
    m_pWicCRT->BeginDraw();
    m_pWicCRT->Clear(kTransparent);
    if (DrawOperationInProgress(m_pWicCRT.Get(), 1.0f) == S_FALSE) {
        // BeginDraw needs its EndDraw on this path too, or the next drawing on the shared target
        // would fail.
        m_pWicCRT->EndDraw();
        return E_FAIL;
    }
    HRESULT hr = m_pWicCRT->EndDraw();

    float dpiX = 96.0f;
    float dpiY = 96.0f;
    WindowDpi(&dpiX, &dpiY);
    const UINT32 width = static_cast<UINT32>(std::fabs(x1 - x0));
    const UINT32 height = static_cast<UINT32>(std::fabs(y1 - y0));
    ComPtr<ID2D1Bitmap> box;
    ComPtr<ID2D1Bitmap> drawn;
    if (SUCCEEDED(hr))
        hr = m_pWicCRT->CreateBitmap(
            D2D1::SizeU(width, height),
            D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), dpiX,
                                   dpiY),
            box.Out());
    // The target's own bitmap, copied from: copying from the target itself is not supported
    // everywhere.
    if (SUCCEEDED(hr)) hr = m_pWicCRT->GetBitmap(drawn.Out());
    if (SUCCEEDED(hr)) {
        // The box with its corners in order, clipped to the working area; what lies outside
        // it stays transparent in the bitmap, which keeps the box's full size.
        const INT32 left = static_cast<INT32>(std::min(x0, x1));
        // The working bitmap bounds the copy. A box from x -20 to 80 has width 100: sourceLeft
        // becomes 0, sourceRight 80, and the pixels land at x = 0 - (-20) = 20 in the result.
        const INT32 top = static_cast<INT32>(std::min(y0, y1));
        const D2D1_SIZE_U working = drawn->GetPixelSize();
        const INT32 sourceLeft = std::max<INT32>(left, 0);
        const INT32 sourceTop = std::max<INT32>(top, 0);
        const INT32 sourceRight = std::min<INT32>(left + static_cast<INT32>(width), static_cast<INT32>(working.width));
        const INT32 sourceBottom =
            std::min<INT32>(top + static_cast<INT32>(height), static_cast<INT32>(working.height));
        // A box wholly outside the working area leaves an empty rectangle; nothing is copied and
        // the call still succeeds.
        if (sourceRight > sourceLeft && sourceBottom > sourceTop) {
            const D2D1_POINT_2U destination =
                D2D1::Point2U(static_cast<UINT32>(sourceLeft - left), static_cast<UINT32>(sourceTop - top));
            const D2D1_RECT_U source = D2D1::RectU(static_cast<UINT32>(sourceLeft), static_cast<UINT32>(sourceTop),
                                                   static_cast<UINT32>(sourceRight), static_cast<UINT32>(sourceBottom));
            hr = box->CopyFromBitmap(&destination, drawn.Get(), &source);
        }
    }
    if (SUCCEEDED(hr)) *bitmap = box.Detach();
    return hr;
}

// Makes a picture file the surface's background in place of the frames. Decoding and the upload to
// the window's target come first, so if either fails the surface keeps what it showed.
HRESULT DrawDevice::OpenPicture(const std::wstring& path)
{
    SurfaceLock lock(m_lock);
    if (!m_pHwndCRT) return E_POINTER;
    // Decoded once, to a size both targets take, whatever size the file states.
    UINT longestSide = PictureLongestSide(m_pHwndCRT.Get());
    // The picture is uploaded to two targets with limits of their own; the smaller limit makes one
    // decoded bitmap fit both.
    if (m_pWicDRT) longestSide = std::min(longestSide, PictureLongestSide(m_pWicDRT.Get()));
    ComPtr<IWICBitmap> decoded;
    ComPtr<ID2D1Bitmap> picture;
    HRESULT hr = DecodePictureFile(path.c_str(), longestSide, decoded.Out());
    if (SUCCEEDED(hr)) hr = m_pHwndCRT->CreateBitmapFromWicBitmap(decoded.Get(), nullptr, picture.Out());
    if (FAILED(hr)) return hr;

    m_pPictureBitmap = picture;
    MadeResource(m_pHwndRT.Get(), m_pPictureBitmap.Get());
    const D2D1_SIZE_U size = picture->GetPixelSize();
    // The decoded size becomes the frame size, which may be smaller than the size in the file. It
    // is set before Resize so that Resize finds the new values.
    m_frameWidth = size.width;
    m_frameHeight = size.height;
    Resize(FALSE);

    // Direct2D bitmaps belong to the target that made them, so the software side needs its own
    // upload of the same decoded picture. If that fails, the window still shows the picture and
    // the error is returned.
    m_pPictureWicBitmap.Reset();
    hr =
        m_pWicDRT ? m_pWicDRT->CreateBitmapFromWicBitmap(decoded.Get(), nullptr, m_pPictureWicBitmap.Out()) : E_POINTER;
    // The working area shows the picture, and snapshots take it.
    m_frameBuffer.reset();
    // With the buffer gone, TakeSnapshot finds no kept pixels and falls through to
    // m_pPictureWicBitmap, unless a frozen frame is held.
    m_frameBufferSize = 0;
    // Its rows are top-down: the source mirror of the frames before it does not apply.
    m_mirrorHorizontal = m_mirrorVertical = FALSE;
    m_shownMirrorHorizontal = m_shownMirrorVertical = FALSE;
    return hr;
}

// Loads a picture file and, if the picture tool is still chosen, places it centred as the new
// operation in progress. It is not committed to the history here, so it can still be moved, copied
// or dropped.
HRESULT DrawDevice::ImportPicture(const std::wstring& path)
{
    SurfaceLock lock(m_lock);
    ComPtr<ID2D1Bitmap> picture;
    // Placed by the size its file states; the bitmap may be decoded smaller.
    D2D1_SIZE_U pixels = {};
    const HRESULT hr =
        m_pHwndCRT ? LoadPictureFromFile(m_pHwndCRT.Get(), path.c_str(), picture.Out(), &pixels) : E_POINTER;
    if (FAILED(hr)) {
        // The import command selected the picture tool: a later press must not start an
        // empty picture.
        if (m_tool == DrawToolPicture) m_tool = m_previousTool;
        return hr;
    }
    // Stored even if the tool has changed and nothing is placed below. CreateFromSelection falls
    // back to this path when it finds no picture operation to ask.
    m_importPath = path;
    m_pImportBitmap = picture;
    MadeResource(m_pHwndRT.Get(), m_pImportBitmap.Get());

    // Scaled by the working width over 1920, made smaller to fit, never larger; centred.
    // Sizes stay at least one pixel, so that a tiny picture still has a box.
    const D2D1_SIZE_F area = m_pHwndCRT->GetSize();
    // A working width that is not known yet counts as 1920, which makes the scale 1.
    const double working = m_workingWidth ? m_workingWidth : 1920.0;
    // For a 3840 x 2160 picture and a working width of 960 this gives 1920 x 1080. In an area of
    // 800 x 600 the width is the tighter side (800/1920 is less than 600/1080), so the fit below
    // gives 800 x 450, placed from (0, 75) to (800, 525).
    double w = std::max(1.0, std::floor(pixels.width * working / 1920.0));
    double h = std::max(1.0, std::floor(pixels.height * working / 1920.0));
    // The fit is applied as a ratio of whole sizes, so that a picture made to fit by its width
    // is exactly as wide as the area.
    const bool byWidth = area.width / w <= area.height / h;
    const double numerator = byWidth ? area.width : area.height;
    const double denominator = byWidth ? w : h;
    // Only a ratio below 1 is applied, so a picture that already fits keeps its size.
    if (numerator < denominator) {
        w = std::max(1.0, std::floor(w * numerator / denominator));
        h = std::max(1.0, std::floor(h * numerator / denominator));
    }
    const D2D1_POINT_2F p =
        D2D1::Point2F(static_cast<float>((area.width - w) / 2.0), static_cast<float>((area.height - h) / 2.0));
    const D2D1_POINT_2F q = D2D1::Point2F(p.x + static_cast<float>(w), p.y + static_cast<float>(h));

    if (m_tool != DrawToolPicture) return S_OK;
    if (m_pCurrentOperation) m_pCurrentOperation->SetSelected(FALSE);
    ComPtr<IDrawGeometryOperation> operation = NewOperation(DrawToolPicture);
    if (!operation) return E_FAIL;
    operation->SetUseCroppedPicture(TRUE);
    operation->SetFilePath(path.c_str());
    operation->AddPoint(m_pHwndCRT.Get(), p);
    operation->AddPoint(m_pHwndCRT.Get(), q);
    m_pCurrentOperation = operation;
    m_points.clear();
    m_secondPoints.clear();
    // The surface's points are read back from the operation instead of being set from p and q, so
    // they match what the operation holds.
    operation->GetPoints(&m_points);
    operation->GetSecondPoints(&m_secondPoints);
    m_history.ClearRedoList();
    if (m_history.IsUndoAvailable()) Notify(kUndoAvailableNotification, 1);
    Notify(kCutAvailableNotification, 1);
    Notify(kCreateAvailableNotification, 1);
    m_operationTool = DrawToolPicture;
    m_tool = m_previousTool;
    m_operationState = m_pImportBitmap ? 2 : 0;
    Redraw();
    return S_OK;
}

// Makes an operation with the surface's present colours, scale and stroke width; a copy therefore
// gets these and not those of its original. The result is null if creation or the interface query
// fails, and callers have to check it.
ComPtr<IDrawGeometryOperation> DrawDevice::NewOperation(DrawTool type)
{
    ComPtr<IImageOperation> identity;
    ComPtr<IDrawGeometryOperation> operation;
    if (FAILED(CreateDrawGeometryOperation(identity.Out())) || FAILED(identity.As(operation))) return operation;
    operation->SetType(type);
    operation->SetLineColor(m_lineColor);
    operation->SetFillColor(m_fillColor);
    operation->SetScale(m_scale, nullptr);
    operation->SetStrokeWidth(m_strokeWidth);
    return operation;
}

// Rebuilds the current operation for another render target, since the bitmaps it uses on the
// window's target cannot be drawn elsewhere. The original stays untouched. A null result means
// there is nothing to draw: no operation, no points, or a type that is left out.
ComPtr<IDrawGeometryOperation> DrawDevice::CopyOfOperationInProgress(ID2D1RenderTarget* target)
{
    ComPtr<IDrawGeometryOperation> copy;
    if (!m_pCurrentOperation || !target) return copy;
    DrawTool type = DrawToolNone;
    std::vector<D2D1_POINT_2F> points;
    // A stroke is in progress only while the button is down, and is committed when it goes up.
    if (FAILED(m_pCurrentOperation->GetType(&type)) || type == DrawToolNone || type == DrawToolSelection ||
        type == DrawToolPencil || type == DrawToolEraser)
        return copy;
    m_pCurrentOperation->GetPoints(&points);
    if (points.empty()) return copy;
    copy = NewOperation(type);
    if (!copy) return copy;
    copy->SetTextFormat(m_textFormat);
    copy->SetSelected(FALSE);
    if (type == DrawToolText) {
        // The text as the editor on the screen holds it.
        std::wstring text;
        // Only the editor holds what has been typed so far, so the text is read from there;
        // without an editor the copy is left without text.
        if (m_operationTool == DrawToolText && m_pTextEditor && SUCCEEDED(m_pTextEditor->GetText(&text)))
            copy->SetText(text.c_str());
    }
    // The picture of a placed picture or of a copy, loaded on this side from its file; a copy
    // without a file takes the selection's drawing it was made from.
    std::wstring file;
    m_pCurrentOperation->GetFilePath(&file);
    if (type == DrawToolPicture) {
        copy->SetFilePath(file.c_str());
        copy->SetUseSecondPicture(target, TRUE);
    } else if (type == DrawToolCreate) {
        copy->SetUseCroppedPicture(FALSE);
        copy->SetBitmapAndPath(file.empty() ? m_pSelectionWicBitmap.Get() : nullptr, file.c_str());
        if (!file.empty()) copy->LoadPictures(nullptr, target);
    }
    // The first and last point are enough, because the freehand types have been sorted out above
    // and the rest are defined by two corners.
    copy->AddPoint(target, points.front());
    copy->AddPoint(target, points.back());
    copy->Finish(target);
    return copy;
}

// Draws a throwaway copy of the operation in progress, scaled from working pixels to the target's
// size. S_FALSE means nothing was drawn. It passes SUCCEEDED, so a caller to whom this matters
// must compare with it, as RenderOperationBox does.
HRESULT DrawDevice::DrawOperationInProgress(ID2D1RenderTarget* target, float scale)
{
    ComPtr<IDrawGeometryOperation> copy = CopyOfOperationInProgress(target);
    if (!copy) return S_FALSE;
    D2D1_MATRIX_3X2_F initial;
    target->GetTransform(&initial);
    // The scale acts first and the target's own transform after it: at 0.5 the working point (200,
    // 100) lands on (100, 50) before the old transform applies.
    target->SetTransform(D2D1::Matrix3x2F::Scale(scale, scale, D2D1::Point2F(0.0f, 0.0f)) * initial);
    const HRESULT hr = copy->Draw(
        target, D2D1::RectF(0.0f, 0.0f, static_cast<float>(m_workingWidth), static_cast<float>(m_workingHeight)), FALSE);
    target->SetTransform(initial);
    return hr;
}

// Gives an operation the first and last of the surface's points, shifted if `moved` is set.
// m_points itself does not change. Without a window target or points the operation gets none.
void DrawDevice::AddMovedPoints(IDrawGeometryOperation* operation, bool moved)
{
    if (!m_pHwndCRT || m_points.empty()) return;
    const float offset = moved ? DipsToPixels(kCopyOffsetDips) : 0.0f;
    operation->AddPoint(m_pHwndCRT.Get(), Moved(m_points.front(), offset));
    operation->AddPoint(m_pHwndCRT.Get(), Moved(m_points.back(), offset));
}

// Saves the selection as a PNG in a temporary folder, from which a copy can load its picture again
// for another target. `path` is filled in before the save, so it is meaningful only if the result
// is a success.
HRESULT DrawDevice::WriteSelectionPicture(std::wstring* path)
{
    std::wstring folder = GetTemporaryFolder();
    if (folder.empty()) return E_FAIL;
    // Appended without a separator, so this relies on the temporary folder's path ending in a
    // backslash.
    folder += L"QuenvarSoftware";
    EnsureDirectory(folder.c_str());
    SYSTEMTIME now = {};
    m_localTime(&now);
    wchar_t name[64];
    // Milliseconds keep pictures made in quick succession apart. Two within the same millisecond
    // would share a name, and the later would replace the earlier.
    swprintf(name, sizeof(name) / sizeof(name[0]), L"\\%d-%02d-%02d-%02d%02d%02d%03d.png", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    *path = folder + name;
    return SaveBitmapToFile(*path);
}

// Carries out the copy command: m_tool holds the command, m_operationTool what it acts on. The
// copy becomes the operation in progress, a little beside its origin, and the previous tool
// returns, so the command runs once.
HRESULT DrawDevice::CreateFromSelection()
{
    SurfaceLock lock(m_lock);
    if (m_tool == DrawToolCreate && m_operationTool == DrawToolSelection) {
        // A nonzero count sends a later CutSelection to its second branch, which drops the
        // operation without clearing the box in the drawing.
        m_cutCount = 1;
        ComPtr<IDrawGeometryOperation> copy = NewOperation(DrawToolCreate);
        if (!copy) return E_FAIL;
        copy->SetUseCroppedPicture(TRUE);
        copy->SetBitmap(m_pSelectionBitmap.Get());
        m_pCurrentOperation = copy;
        // Without a temporary picture the copy keeps its bitmaps but cannot load them again.
        std::wstring path;
        const HRESULT written = WriteSelectionPicture(&path);
        // An empty path marks a copy without a file. CopyOfOperationInProgress then uses the
        // selection's software bitmap in place of loading one.
        copy->SetBitmapAndPath(m_pSelectionWicBitmap.Get(), SUCCEEDED(written) ? path.c_str() : L"");
        AddMovedPoints(copy.Get(), true);
        copy->GetSecondPoints(&m_secondPoints);
        m_history.ClearRedoList();
        if (m_history.IsUndoAvailable()) Notify(kUndoAvailableNotification, 1);
        m_tool = m_previousTool;
        m_operationState = m_pSelectionBitmap ? 2 : 0;
        Redraw();
        return S_OK;
    }
    if (m_tool == DrawToolCreate && IsShapeOrPicture(m_operationTool)) {
        // A picture copies its own file: it may have come from another surface.
        std::wstring file = m_importPath;
        if (m_pCurrentOperation) {
            // m_importPath names the last imported picture, which need not be the one being
            // copied, so a picture operation's own path takes precedence.
            DrawTool type = DrawToolNone;
            if (SUCCEEDED(m_pCurrentOperation->GetType(&type)) && type == DrawToolPicture)
                m_pCurrentOperation->GetFilePath(&file);
            m_pCurrentOperation->SetSelected(FALSE);
        }
        ComPtr<IDrawGeometryOperation> copy = NewOperation(m_operationTool);
        if (!copy) return E_FAIL;
        copy->SetFilePath(file.c_str());
        m_pCurrentOperation = copy;
        AddMovedPoints(copy.Get(), true);
        copy->GetSecondPoints(&m_secondPoints);
        m_tool = m_previousTool;
        m_history.ClearRedoList();
        if (m_history.IsUndoAvailable()) Notify(kUndoAvailableNotification, 1);
        Redraw();
        return S_OK;
    }
    // No matching operation: the command does nothing except give the previous tool back, and
    // still succeeds.
    m_tool = m_previousTool;
    return S_OK;
}

// The first cut of a selection commits an operation that clears the box and leaves the cut-out
// part in progress as a movable copy. A further cut, or a cut of a shape or picture, just drops
// the operation in progress.
HRESULT DrawDevice::CutSelection()
{
    SurfaceLock lock(m_lock);
    if (m_tool == DrawToolCut && m_operationTool == DrawToolSelection) {
        DrawTool inProgress = DrawToolNone;
        if (m_pCurrentOperation) m_pCurrentOperation->GetType(&inProgress);
        // Both conditions are needed: the count tells whether this selection was cut or copied
        // before, the type whether a copy is in progress now.
        if (m_cutCount == 0 && inProgress != DrawToolCreate) {
            const bool placed = m_pHwndCRT && !m_points.empty();
            // The cut clears the selected box of the drawing at once.
            ComPtr<IDrawGeometryOperation> cut = NewOperation(DrawToolCut);
            if (!cut) return E_FAIL;
            if (placed) cut->SetBitmap(m_pSelectionBitmap.Get());
            // Not moved, because the cleared box has to cover exactly the place the selection came
            // from.
            AddMovedPoints(cut.Get(), false);
            cut->GetSecondPoints(&m_secondPoints);
            CommitOperation(cut.Get(), true);

            // The cut-out part, movable, beside its old place.
            ComPtr<IDrawGeometryOperation> copy = NewOperation(DrawToolCreate);
            if (!copy) return E_FAIL;
            copy->SetUseCroppedPicture(TRUE);
            m_pCurrentOperation = copy;
            if (placed) {
                copy->SetBitmap(m_pSelectionBitmap.Get());
                std::wstring path;
                // The file is written from the selection's own bitmap and not from the drawing, so
                // it does not depend on the box still being drawn after the commit above.
                const HRESULT written = WriteSelectionPicture(&path);
                copy->SetBitmapAndPath(m_pSelectionWicBitmap.Get(), SUCCEEDED(written) ? path.c_str() : L"");
                AddMovedPoints(copy.Get(), true);
            }
            copy->GetSecondPoints(&m_secondPoints);
            m_tool = m_previousTool;
            m_operationState = m_pSelectionBitmap ? 2 : 0;
            m_history.ClearRedoList();
            Redraw();
            // Makes the next cut take the branch below, so the same box is not cleared and
            // committed twice.
            ++m_cutCount;
            return S_OK;
        }
        // Cut already, or a copy is in progress: only the operation goes.
        m_pCurrentOperation.Reset();
        m_tool = m_previousTool;
        // State 0 means no operation is in progress; SaveImageAs then exports the whole drawing
        // again.
        m_operationState = 0;
        Notify(kCutAvailableNotification, 0);
        Notify(kCreateAvailableNotification, 0);
        m_history.ClearRedoList();
        Redraw();
        return S_OK;
    }
    if (m_tool == DrawToolCut && IsShapeOrPicture(m_operationTool)) {
        // Dropped, never committed.
        m_pCurrentOperation.Reset();
        m_tool = m_previousTool;
        m_history.ClearRedoList();
        Notify(kCutAvailableNotification, 0);
        Notify(kCreateAvailableNotification, 0);
        Redraw();
        return S_OK;
    }
    m_tool = m_previousTool;
    return S_OK;
}
