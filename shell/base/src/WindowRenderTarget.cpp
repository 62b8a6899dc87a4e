/*
 * Creates the render target of a window in one of two ways behind the same Direct2D interface: the
 * platform's own HWND target, or a DC target that draws into a memory picture which GDI copies
 * into the window. The way is chosen anew at each creation, from a forced setting if there is one,
 * else by whether the process runs under Wine. On the GDI way the wrapper must be bound to a
 * picture before it draws; creation does this first and Resize does it again. Drawing calls go
 * straight to the inner target, and the window changes only after a successful EndDraw.
 */
#include <shell/WindowRenderTarget.h>

#include <shell/PlatformDetection.h>

#include <framework/ComPtr.h>
#include <framework/HResult.h>
#include <framework/SharedObject.h>

#include <algorithm>
#include <atomic>

namespace
{
// Marks that no road is forced. Roads are stored as int in the same variable, so no
// WindowTargetRoad value may equal -1.
constexpr int kPlatformChoice = -1;
// Atomic because targets may be created on one thread while another sets the road; no other data
// depends on it, so no lock is needed.
std::atomic<int> g_forcedRoad{kPlatformChoice};

// A memory DC with a 32-bit top-down DIB section of one size selected into it: the picture
// a DC target presents into, and the source of the blit into the window.
class MemoryPicture
{
public:
    MemoryPicture() = default;
    // The destructor frees the DC and the bitmap, so a copy would free both a second time.
    MemoryPicture(const MemoryPicture&) = delete;
    MemoryPicture& operator=(const MemoryPicture&) = delete;
    ~MemoryPicture()
    {
        // GDI does not delete a bitmap that is still selected into a DC. The DC therefore gets its
        // first bitmap back and is deleted before the picture's bitmap goes.
        if (m_dc) {
            if (m_original) SelectObject(m_dc, m_original);
            DeleteDC(m_dc);
        }
        if (m_bitmap) DeleteObject(m_bitmap);
    }

    // Gives the picture a new size by replacing its bitmap; the old drawing is not carried over.
    // The members change only after the new bitmap exists, so on failure the old picture and its
    // recorded size still belong together.
    HRESULT Make(UINT32 width, UINT32 height)
    {
        // The DC is made once and kept through later size changes; only the bitmap in it is
        // exchanged.
        if (!m_dc && !(m_dc = CreateCompatibleDC(nullptr))) return FailureFromLastError();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = static_cast<LONG>(width);
        // A negative height makes the rows run from the top down: a height of 600 is passed as
        // -600, and the first row in memory is the top one. A positive height would store the
        // bottom row first.
        info.bmiHeader.biHeight = -static_cast<LONG>(height);
        info.bmiHeader.biPlanes = 1;
        // With BI_RGB, 32 bits a pixel are stored as blue, green, red and a fourth byte, the same
        // layout as the BGRA format the inner target is created with.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // Without a file mapping the system allocates the pixel memory itself and frees it when
        // the bitmap is deleted.
        const HBITMAP made = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!made) return E_OUTOFMEMORY;
        // Selecting the new bitmap first takes the old one out of the DC, which is what allows the
        // old one to be deleted two lines below.
        const HGDIOBJ previous = SelectObject(m_dc, made);
        // Only the first selection returns the DC's own bitmap. Later ones return the previous
        // picture, which is deleted next, so keeping that handle would leave the destructor a dead
        // one to select.
        if (!m_original) m_original = previous;
        if (m_bitmap) DeleteObject(m_bitmap);
        m_bitmap = made;
        // Bind compares against this size to decide whether a new picture is needed, so it must
        // describe the bitmap that is really selected.
        m_width = width;
        m_height = height;
        return S_OK;
    }

    // Null until the first successful Make, then the same handle for the object's whole life.
    HDC Dc() const noexcept { return m_dc; }
    UINT32 Width() const noexcept { return m_width; }
    UINT32 Height() const noexcept { return m_height; }

private:
    HDC m_dc = nullptr;
    HGDIOBJ m_original = nullptr;
    HBITMAP m_bitmap = nullptr;
    // Zero until the first Make. Bind asks for at least 1 by 1, so its first call never matches
    // this size and does make a picture.
    UINT32 m_width = 0;
    UINT32 m_height = 0;
};

// A window's target on the GDI road: everything is drawn by the DC target inside, which
// EndDraw presents into the memory picture; one blit then puts the picture into the window.
class GdiWindowTarget : public ID2D1HwndRenderTarget
{
public:
    using InterfaceList = Interfaces<ID2D1HwndRenderTarget, ID2D1RenderTarget, ID2D1Resource>;

    // The inner target arrives unbound, so Bind has to succeed before anything is drawn. This
    // class does not implement the IUnknown methods and cannot be created by itself; SharedObject
    // makes the instance.
    GdiWindowTarget(HWND window, ComPtr<ID2D1DCRenderTarget> inner) : m_window(window), m_inner(std::move(inner)) {}
    virtual ~GdiWindowTarget() = default;

    // Binds the inner target to a picture of `size` (at least one pixel each way: a DC
    // target cannot be bound to an empty rectangle, where an HWND target may be empty).
    HRESULT Bind(D2D1_SIZE_U size)
    {
        // Keeps the size as asked, zeros included, for GetSize and GetPixelSize. A window of 0 by
        // 0 thus reports 0 by 0 while its picture is 1 by 1.
        m_size = size;
        const UINT32 width = std::max<UINT32>(size.width, 1);
        const UINT32 height = std::max<UINT32>(size.height, 1);
        // Window messages can repeat a size; an unchanged one keeps the picture with what is drawn
        // in it. The comparison uses the raised values, so going from 0 by 0 to 1 by 1 makes
        // nothing new either.
        if (width == m_picture.Width() && height == m_picture.Height()) return S_OK;
        HRESULT hr = m_picture.Make(width, height);
        if (SUCCEEDED(hr)) {
            // The rectangle is in pixels of the memory DC and covers the whole picture. The inner
            // target draws only inside the bound rectangle, so a picture of another size needs a
            // new binding.
            const RECT bounds{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
            hr = m_inner->BindDC(m_picture.Dc(), &bounds);
        }
        return hr;
    }

    // ID2D1Resource
    void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) const override { m_inner->GetFactory(factory); }

    // ID2D1RenderTarget: drawing and resources are the inner target's.
    HRESULT STDMETHODCALLTYPE CreateBitmap(D2D1_SIZE_U size, const void* data, UINT32 pitch,
                                           const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) override
    {
        // Bitmaps, brushes and layers made through this object belong to the inner target. They
        // can therefore be handed back to the drawing methods below and passed on without any
        // translation.
        return m_inner->CreateBitmap(size, data, pitch, properties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapFromWicBitmap(IWICBitmapSource* source,
                                                        const D2D1_BITMAP_PROPERTIES* properties,
                                                        ID2D1Bitmap** bitmap) override
    {
        return m_inner->CreateBitmapFromWicBitmap(source, properties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateSharedBitmap(REFIID iid, void* data, const D2D1_BITMAP_PROPERTIES* properties,
                                                 ID2D1Bitmap** bitmap) override
    {
        return m_inner->CreateSharedBitmap(iid, data, properties, bitmap);
    }
    HRESULT STDMETHODCALLTYPE CreateBitmapBrush(ID2D1Bitmap* bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                                                const D2D1_BRUSH_PROPERTIES* brushProperties,
                                                ID2D1BitmapBrush** brush) override
    {
        return m_inner->CreateBitmapBrush(bitmap, bitmapProperties, brushProperties, brush);
    }
    HRESULT STDMETHODCALLTYPE CreateSolidColorBrush(const D2D1_COLOR_F* color, const D2D1_BRUSH_PROPERTIES* properties,
                                                    ID2D1SolidColorBrush** brush) override
    {
        return m_inner->CreateSolidColorBrush(color, properties, brush);
    }
    HRESULT STDMETHODCALLTYPE CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT count,
                                                           D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode,
                                                           ID2D1GradientStopCollection** collection) override
    {
        return m_inner->CreateGradientStopCollection(stops, count, gamma, extendMode, collection);
    }
    HRESULT STDMETHODCALLTYPE CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradient,
                                                        const D2D1_BRUSH_PROPERTIES* properties,
                                                        ID2D1GradientStopCollection* stops,
                                                        ID2D1LinearGradientBrush** brush) override
    {
        return m_inner->CreateLinearGradientBrush(gradient, properties, stops, brush);
    }
    HRESULT STDMETHODCALLTYPE CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradient,
                                                        const D2D1_BRUSH_PROPERTIES* properties,
                                                        ID2D1GradientStopCollection* stops,
                                                        ID2D1RadialGradientBrush** brush) override
    {
        return m_inner->CreateRadialGradientBrush(gradient, properties, stops, brush);
    }
    HRESULT STDMETHODCALLTYPE CreateCompatibleRenderTarget(const D2D1_SIZE_F* size, const D2D1_SIZE_U* pixelSize,
                                                           const D2D1_PIXEL_FORMAT* format,
                                                           D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                           ID2D1BitmapRenderTarget** target) override
    {
        // The caller receives the inner target's own offscreen target, not a wrapper. Its EndDraw
        // copies nothing into the window; its bitmap shows up there only once it is drawn through
        // this object.
        return m_inner->CreateCompatibleRenderTarget(size, pixelSize, format, options, target);
    }
    HRESULT STDMETHODCALLTYPE CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) override
    {
        return m_inner->CreateLayer(size, layer);
    }
    HRESULT STDMETHODCALLTYPE CreateMesh(ID2D1Mesh** mesh) override { return m_inner->CreateMesh(mesh); }
    void STDMETHODCALLTYPE DrawLine(D2D1_POINT_2F from, D2D1_POINT_2F to, ID2D1Brush* brush, FLOAT width,
                                    ID2D1StrokeStyle* style) override
    {
        m_inner->DrawLine(from, to, brush, width, style);
    }
    void STDMETHODCALLTYPE DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT width,
                                         ID2D1StrokeStyle* style) override
    {
        m_inner->DrawRectangle(rect, brush, width, style);
    }
    void STDMETHODCALLTYPE FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) override
    {
        m_inner->FillRectangle(rect, brush);
    }
    void STDMETHODCALLTYPE DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush, FLOAT width,
                                                ID2D1StrokeStyle* style) override
    {
        m_inner->DrawRoundedRectangle(rect, brush, width, style);
    }
    void STDMETHODCALLTYPE FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) override
    {
        m_inner->FillRoundedRectangle(rect, brush);
    }
    void STDMETHODCALLTYPE DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT width,
                                       ID2D1StrokeStyle* style) override
    {
        m_inner->DrawEllipse(ellipse, brush, width, style);
    }
    void STDMETHODCALLTYPE FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) override
    {
        m_inner->FillEllipse(ellipse, brush);
    }
    void STDMETHODCALLTYPE DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT width,
                                        ID2D1StrokeStyle* style) override
    {
        m_inner->DrawGeometry(geometry, brush, width, style);
    }
    void STDMETHODCALLTYPE FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacity) override
    {
        m_inner->FillGeometry(geometry, brush, opacity);
    }
    void STDMETHODCALLTYPE FillMesh(ID2D1Mesh* mesh, ID2D1Brush* brush) override { m_inner->FillMesh(mesh, brush); }
    void STDMETHODCALLTYPE FillOpacityMask(ID2D1Bitmap* mask, ID2D1Brush* brush, D2D1_OPACITY_MASK_CONTENT content,
                                           const D2D1_RECT_F* destination, const D2D1_RECT_F* source) override
    {
        m_inner->FillOpacityMask(mask, brush, content, destination, source);
    }
    void STDMETHODCALLTYPE DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                                      D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) override
    {
        m_inner->DrawBitmap(bitmap, destination, opacity, mode, source);
    }
    void STDMETHODCALLTYPE DrawText(const WCHAR* text, UINT length, IDWriteTextFormat* format,
                                    const D2D1_RECT_F* layoutRect, ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options,
                                    DWRITE_MEASURING_MODE measuring) override
    {
        m_inner->DrawText(text, length, format, layoutRect, brush, options, measuring);
    }
    void STDMETHODCALLTYPE DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                                          D2D1_DRAW_TEXT_OPTIONS options) override
    {
        m_inner->DrawTextLayout(origin, layout, brush, options);
    }
    void STDMETHODCALLTYPE DrawGlyphRun(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run, ID2D1Brush* brush,
                                        DWRITE_MEASURING_MODE measuring) override
    {
        m_inner->DrawGlyphRun(origin, run, brush, measuring);
    }
    void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override
    {
        // The transform is held by the inner target and affects drawing only. Present copies the
        // finished pixels one to one, whatever transform is set.
        m_inner->SetTransform(transform);
    }
    void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) const override
    {
        m_inner->GetTransform(transform);
    }
    void STDMETHODCALLTYPE SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) override { m_inner->SetAntialiasMode(mode); }
    D2D1_ANTIALIAS_MODE STDMETHODCALLTYPE GetAntialiasMode() const override { return m_inner->GetAntialiasMode(); }
    void STDMETHODCALLTYPE SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) override
    {
        m_inner->SetTextAntialiasMode(mode);
    }
    D2D1_TEXT_ANTIALIAS_MODE STDMETHODCALLTYPE GetTextAntialiasMode() const override
    {
        return m_inner->GetTextAntialiasMode();
    }
    void STDMETHODCALLTYPE SetTextRenderingParams(IDWriteRenderingParams* params) override
    {
        m_inner->SetTextRenderingParams(params);
    }
    void STDMETHODCALLTYPE GetTextRenderingParams(IDWriteRenderingParams** params) const override
    {
        m_inner->GetTextRenderingParams(params);
    }
    void STDMETHODCALLTYPE SetTags(D2D1_TAG tag1, D2D1_TAG tag2) override { m_inner->SetTags(tag1, tag2); }
    void STDMETHODCALLTYPE GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) const override { m_inner->GetTags(tag1, tag2); }
    void STDMETHODCALLTYPE PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) override
    {
        m_inner->PushLayer(parameters, layer);
    }
    void STDMETHODCALLTYPE PopLayer() override { m_inner->PopLayer(); }
    // Carries out the drawing queued so far but does not touch the window, which waits for
    // EndDraw.
    HRESULT STDMETHODCALLTYPE Flush(D2D1_TAG* tag1, D2D1_TAG* tag2) override { return m_inner->Flush(tag1, tag2); }
    void STDMETHODCALLTYPE SaveDrawingState(ID2D1DrawingStateBlock* block) const override
    {
        m_inner->SaveDrawingState(block);
    }
    void STDMETHODCALLTYPE RestoreDrawingState(ID2D1DrawingStateBlock* block) override
    {
        m_inner->RestoreDrawingState(block);
    }
    void STDMETHODCALLTYPE PushAxisAlignedClip(const D2D1_RECT_F* clip, D2D1_ANTIALIAS_MODE mode) override
    {
        m_inner->PushAxisAlignedClip(clip, mode);
    }
    void STDMETHODCALLTYPE PopAxisAlignedClip() override { m_inner->PopAxisAlignedClip(); }
    void STDMETHODCALLTYPE Clear(const D2D1_COLOR_F* color) override { m_inner->Clear(color); }
    // No window DC is held between here and EndDraw, since all drawing goes into the memory
    // picture.
    void STDMETHODCALLTYPE BeginDraw() override { m_inner->BeginDraw(); }
    // The inner target presents into the memory picture; the blit puts it into the window.
    HRESULT STDMETHODCALLTYPE EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) override
    {
        const HRESULT hr = m_inner->EndDraw(tag1, tag2);
        // A failed frame is not copied, so the window keeps what it showed before. The caller gets
        // the inner target's result unchanged, including the one that asks for the target to be
        // made again.
        if (SUCCEEDED(hr)) Present();
        return hr;
    }
    // The three answers returned by value are returned through a pointer, as the platform's
    // binary interface has them.
    D2D1_PIXEL_FORMAT* STDMETHODCALLTYPE GetPixelFormat(D2D1_PIXEL_FORMAT* format) const override
    {
        *format = m_inner->GetPixelFormat();
        return format;
    }
    // Changes the answer of GetSize but not that of GetPixelSize: the picture is measured in
    // pixels and needs no new binding.
    void STDMETHODCALLTYPE SetDpi(FLOAT dpiX, FLOAT dpiY) override { m_inner->SetDpi(dpiX, dpiY); }
    void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) const override { m_inner->GetDpi(dpiX, dpiY); }
    // The size asked for, as an HWND target answers (the bound picture is never empty).
    D2D1_SIZE_F* STDMETHODCALLTYPE GetSize(D2D1_SIZE_F* size) const override
    {
        FLOAT dpiX = 96.0f, dpiY = 96.0f;
        // Pixels become DIPs at the inner target's current DPI: 1200 pixels at 144 DPI give 1200 *
        // 96 / 144 = 800. The inner target's own GetSize would go by the bound picture and report
        // a nonzero size for an empty window.
        m_inner->GetDpi(&dpiX, &dpiY);
        *size = D2D1::SizeF(static_cast<FLOAT>(m_size.width) * 96.0f / dpiX,
                            static_cast<FLOAT>(m_size.height) * 96.0f / dpiY);
        return size;
    }
    D2D1_SIZE_U* STDMETHODCALLTYPE GetPixelSize(D2D1_SIZE_U* size) const override
    {
        *size = m_size;
        return size;
    }
    UINT32 STDMETHODCALLTYPE GetMaximumBitmapSize() const override { return m_inner->GetMaximumBitmapSize(); }
    BOOL STDMETHODCALLTYPE IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) const override
    {
        return m_inner->IsSupported(properties);
    }

    // ID2D1HwndRenderTarget
    D2D1_WINDOW_STATE STDMETHODCALLTYPE CheckWindowState() override { return D2D1_WINDOW_STATE_NONE; }
    // Takes the same path as creation, but leaves the inner target in place, so brushes and
    // bitmaps made earlier stay usable. A changed size starts a fresh picture and copies nothing
    // into the window, so the caller has to draw a frame afterwards.
    HRESULT STDMETHODCALLTYPE Resize(const D2D1_SIZE_U* size) override
    {
        if (!size) return E_INVALIDARG;
        return Bind(*size);
    }
    HWND STDMETHODCALLTYPE GetHwnd() const override { return m_window; }

private:
    // A cached DC of the window: taking one reuses an entry of the system's cache, so a
    // present makes nothing new.
    void Present() const noexcept
    {
        // GetDC covers the client area, so 0, 0 is its top left corner.
        const HDC window = GetDC(m_window);
        // A window that is already destroyed has no DC; the frame is dropped without an error, as
        // EndDraw reports the drawing and not the copy.
        if (!window) return;
        // Copies at the picture's size, not the window's. If the window has grown since the last
        // Resize, the new strip stays untouched; if it has shrunk, GDI clips the excess. SRCCOPY
        // replaces the pixels without blending.
        BitBlt(window, 0, 0, static_cast<int>(m_picture.Width()), static_cast<int>(m_picture.Height()),
               m_picture.Dc(), 0, 0, SRCCOPY);
        // A cached DC must go back after each use, on the thread that took it.
        ReleaseDC(m_window, window);
    }

    // Borrowed from the caller: nothing here destroys the window.
    const HWND m_window;
    // The same target for the wrapper's whole life, which keeps its resources valid over a Resize;
    // only the picture it is bound to changes.
    const ComPtr<ID2D1DCRenderTarget> m_inner;
    MemoryPicture m_picture;
    // The size last asked for, which differs from the picture's when a side is 0.
    D2D1_SIZE_U m_size{};
};

// Builds the inner target, wraps it and binds it to a first picture. The properties come by value,
// so the formats filled in below do not reach the caller. Of the window properties only the handle
// and the pixel size are used; the present options have no effect on this road.
HRESULT CreateGdiWindowTarget(ID2D1Factory* factory, D2D1_RENDER_TARGET_PROPERTIES properties,
                              const D2D1_HWND_RENDER_TARGET_PROPERTIES& hwndProperties,
                              ID2D1HwndRenderTarget** target)
{
    // A DC target takes only 32-bit BGRA; what an HWND target picks for "unknown" is spelt out.
    if (properties.pixelFormat.format == DXGI_FORMAT_UNKNOWN)
        properties.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
    // Only an unknown mode is replaced; one the caller chose goes to CreateDCRenderTarget as it
    // is, and that call decides whether to accept it.
    if (properties.pixelFormat.alphaMode == D2D1_ALPHA_MODE_UNKNOWN)
        properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_IGNORE;
    ComPtr<ID2D1DCRenderTarget> inner;
    HRESULT hr = factory->CreateDCRenderTarget(&properties, inner.Out());
    ComPtr<ID2D1HwndRenderTarget> made;
    if (SUCCEEDED(hr)) hr = SharedObject<GdiWindowTarget>::Create(made.Out(), hwndProperties.hwnd, inner);
    // The cast holds because the line above has just made an object of this very type. Binding
    // comes before the target is handed out, so a caller never receives one without a picture.
    if (SUCCEEDED(hr)) hr = static_cast<GdiWindowTarget*>(made.Get())->Bind(hwndProperties.pixelSize);
    if (SUCCEEDED(hr)) hr = made.CopyTo(target);
    return hr;
}
} // namespace

WindowTargetRoad PlatformWindowTargetRoad() noexcept
{
    return RunsUnderWine() ? WindowTargetRoad::GdiPresent : WindowTargetRoad::Platform;
}

// Null gives the choice back to the platform. The value is read during the call and the pointer is
// not kept. Targets that already exist stay on the road they were created with.
void SetWindowTargetRoad(const WindowTargetRoad* road) noexcept
{
    g_forcedRoad.store(road ? static_cast<int>(*road) : kPlatformChoice);
}

WindowTargetRoad CurrentWindowTargetRoad() noexcept
{
    // Read once into a local, so the test and the cast see the same value even if another thread
    // sets the road in between.
    const int forced = g_forcedRoad.load();
    return forced == kPlatformChoice ? PlatformWindowTargetRoad() : static_cast<WindowTargetRoad>(forced);
}

HRESULT CreateWindowRenderTarget(ID2D1Factory* factory, const D2D1_RENDER_TARGET_PROPERTIES& properties,
                                 const D2D1_HWND_RENDER_TARGET_PROPERTIES& hwndProperties,
                                 ID2D1HwndRenderTarget** target)
{
    // The result is cleared before the other arguments are checked, so a refused call leaves null
    // behind and not an old pointer.
    if (!target) return E_POINTER;
    *target = nullptr;
    // The window is checked here for both roads. On the GDI road a null handle would make GetDC
    // return the DC of the whole screen, and every frame would be copied onto the desktop.
    if (!factory || !hwndProperties.hwnd) return E_INVALIDARG;
    // Asked for every target, so a road forced between two calls applies to the second.
    if (CurrentWindowTargetRoad() == WindowTargetRoad::Platform)
        return factory->CreateHwndRenderTarget(properties, hwndProperties, target);
    return CreateGdiWindowTarget(factory, properties, hwndProperties, target);
}
