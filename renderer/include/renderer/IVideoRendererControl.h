#pragma once
// The binary contract between the program and OvVideoRenderer.dll: the renderer filter's
// class identifier and its control interface. The program creates the filter with
// CoCreateInstance(CLSID_OvVideoRenderer) and receives each 32-bit RGB frame through the
// ISampleGrabberCB it sets here.

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

// {256B05FF-DA12-4D02-8539-388D27536339}
inline constexpr CLSID CLSID_OvVideoRenderer = {
    0x256b05ff, 0xda12, 0x4d02, {0x85, 0x39, 0x38, 0x8d, 0x27, 0x53, 0x63, 0x39}};

// {47AA207E-5625-4266-965A-CC2E38339119}
inline constexpr IID IID_IVideoRendererControl = {
    0x47aa207e, 0x5625, 0x4266, {0x96, 0x5a, 0xcc, 0x2e, 0x38, 0x33, 0x91, 0x19}};

// The name the filter registers under.
inline constexpr const wchar_t* kOvVideoRendererName = L"ORVL Video Render For Veltrix Pro";

#if defined(_MSC_VER)
struct __declspec(uuid("47AA207E-5625-4266-965A-CC2E38339119")) IVideoRendererControl;
#endif

// The slots keep this order: the program and the library are built apart.
struct IVideoRendererControl : public IUnknown
{
    // E_INVALIDARG unless `window` is a window (the previous one stays); S_OK otherwise.
    // The window is shown when the filter starts streaming.
    virtual HRESULT STDMETHODCALLTYPE SetWindow(HWND window) = 0;
    // Reserved: does nothing and returns E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE Reserved1(LONG value) = 0;
    // Reserved: returns S_OK.
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    // Where every rendered frame goes (BufferCB with the frame's pixels and its length);
    // null switches delivery off. The old callback is released, the new one kept. Set it
    // before the graph runs.
    virtual HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB* callback) = 0;
    // Deep copy of the connected type into *type; the format block comes from
    // CoTaskMemAlloc and belongs to the caller. Any format block *type held is freed
    // first, so pass a zeroed structure.
    virtual HRESULT STDMETHODCALLTYPE GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
};

#if defined(__CRT_UUID_DECL)
__CRT_UUID_DECL(IVideoRendererControl, 0x47aa207e, 0x5625, 0x4266, 0x96, 0x5a, 0xcc, 0x2e, 0x38, 0x33, 0x91, 0x19)
#endif
