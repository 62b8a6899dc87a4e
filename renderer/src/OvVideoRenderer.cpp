#include <renderer/OvVideoRenderer.h>

#include <dvdmedia.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

namespace
{

// Bytes of one 32-bit frame of `header`, or 0 when the size is no frame a LONG can hold.
LONG FrameLength(const BITMAPINFOHEADER& header) noexcept
{
    const long long width = header.biWidth;
    long long height = header.biHeight;
    if (height < 0) height = -height;
    if (width <= 0 || height == 0) return 0;
    const long long bytes = width * height * 4;
    return bytes > LONG_MAX ? 0 : static_cast<LONG>(bytes);
}

} // namespace

filterbase::UnknownBase* WINAPI COvVideoRenderer::CreateInstance(IUnknown* outer, HRESULT* result)
{
    HRESULT hr = S_OK;
    auto* filter = new (std::nothrow) COvVideoRenderer(outer, &hr);
    if (!filter) {
        if (result) *result = E_OUTOFMEMORY;
        return nullptr;
    }
    if (result) {
        *result = hr;
    } else if (FAILED(hr)) {
        // Nobody would hear of the failure: hand out nothing.
        delete filter;
        return nullptr;
    }
    return filter;
}

COvVideoRenderer::COvVideoRenderer(IUnknown* outer, HRESULT* result) noexcept
    : BaseVideoRenderer(CLSID_OvVideoRenderer, kOvVideoRendererName, outer, result)
{}

COvVideoRenderer::~COvVideoRenderer() = default;

STDMETHODIMP COvVideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IVideoRendererControl) return filterbase::GetInterface(&m_control, out);
    return BaseVideoRenderer::NonDelegatingQueryInterface(iid, out);
}

HRESULT COvVideoRenderer::CheckMediaType(const filterbase::MediaType* type)
{
    if (!type) return E_POINTER;
    if (type->majortype != MEDIATYPE_Video || type->subtype != MEDIASUBTYPE_RGB32) return E_FAIL;
    if (type->formattype != FORMAT_VideoInfo && type->formattype != FORMAT_VideoInfo2) return E_FAIL;
    return S_OK;
}

HRESULT COvVideoRenderer::SetMediaType(const filterbase::MediaType* type)
{
    filterbase::ScopedLock lock(FilterLock());
    if (!type) return E_POINTER;
    const HRESULT hr = m_connectedType.Set(*type);
    if (FAILED(hr)) return hr;

    size_t offset = 0;
    if (type->formattype == FORMAT_VideoInfo) {
        offset = offsetof(VIDEOINFOHEADER, bmiHeader);
    } else if (type->formattype == FORMAT_VideoInfo2) {
        offset = offsetof(VIDEOINFOHEADER2, bmiHeader);
    } else {
        return E_INVALIDARG;
    }
    if (type->FormatLength() < offset + sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
    BITMAPINFOHEADER header;
    std::memcpy(&header, type->Format() + offset, sizeof(header));
    if (header.biSize != sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
    m_header = header;
    m_frameLength = FrameLength(header);
    return S_OK;
}

HRESULT COvVideoRenderer::DoRenderSample(IMediaSample* sample)
{
    if (!sample) return E_POINTER;
    BYTE* pixels = nullptr;
    const HRESULT hr = sample->GetPointer(&pixels);
    if (FAILED(hr)) return hr;
    const ComPtr<ISampleGrabberCB> callback = CurrentCallback();
    if (!callback) return S_OK;
    // The receiver reads a whole frame: a sample that does not hold one never reaches it.
    const LONG length = m_frameLength;
    if (length == 0 || !pixels || sample->GetActualDataLength() < length) return S_FALSE;
    return callback->BufferCB(0.0, pixels, length);
}

HRESULT COvVideoRenderer::StartStreaming()
{
    if (m_window) ShowWindowAsync(m_window, SW_SHOW);
    return BaseVideoRenderer::StartStreaming();
}

HRESULT COvVideoRenderer::SetWindow(HWND window)
{
    if (!IsWindow(window)) return E_INVALIDARG;
    m_window = window;
    return S_OK;
}

HRESULT COvVideoRenderer::SetCallback(ISampleGrabberCB* callback)
{
    ComPtr<ISampleGrabberCB> previous;
    {
        filterbase::ScopedLock lock(m_callbackLock);
        previous = std::move(m_callback);
        m_callback = callback;
    }
    // The old callback is released outside the lock.
    return S_OK;
}

HRESULT COvVideoRenderer::GetConnectedMediaType(AM_MEDIA_TYPE* type)
{
    if (!type) return E_POINTER;
    filterbase::ScopedLock lock(FilterLock());
    filterbase::FreeMediaType(*type);
    return filterbase::CopyMediaType(type, &m_connectedType);
}

ComPtr<ISampleGrabberCB> COvVideoRenderer::CurrentCallback()
{
    filterbase::ScopedLock lock(m_callbackLock);
    return m_callback;
}

// ---------------------------------------------------------------------------------------
// The embedded control interface

STDMETHODIMP COvVideoRenderer::Control::QueryInterface(REFIID iid, void** out)
{
    return m_owner.GetOwner()->QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) COvVideoRenderer::Control::AddRef()
{
    return m_owner.GetOwner()->AddRef();
}

STDMETHODIMP_(ULONG) COvVideoRenderer::Control::Release()
{
    return m_owner.GetOwner()->Release();
}

STDMETHODIMP COvVideoRenderer::Control::SetWindow(HWND window)
{
    return m_owner.SetWindow(window);
}

STDMETHODIMP COvVideoRenderer::Control::Reserved1(LONG value)
{
    return E_NOTIMPL;
}

STDMETHODIMP COvVideoRenderer::Control::Reserved2()
{
    return S_OK;
}

STDMETHODIMP COvVideoRenderer::Control::SetCallback(ISampleGrabberCB* callback)
{
    return m_owner.SetCallback(callback);
}

STDMETHODIMP COvVideoRenderer::Control::GetConnectedMediaType(AM_MEDIA_TYPE* type)
{
    return m_owner.GetConnectedMediaType(type);
}
