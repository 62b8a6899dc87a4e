#pragma once
// COvVideoRenderer: a video renderer that draws nothing. It takes uncompressed 32-bit RGB
// video and hands every rendered sample's pixels to the ISampleGrabberCB that its host
// sets through IVideoRendererControl, on the streaming thread.

#include <renderer/IVideoRendererControl.h>

#include <filterbase/BaseVideoRenderer.h>
#include <filterbase/MediaType.h>
#include <filterbase/Sync.h>

#include <framework/ComPtr.h>

class COvVideoRenderer final : public filterbase::BaseVideoRenderer
{
public:
    // The class factory's creation function: null with E_OUTOFMEMORY in *result when the
    // object cannot be allocated; a construction failure also comes back in *result.
    static filterbase::UnknownBase* WINAPI CreateInstance(IUnknown* outer, HRESULT* result);

    FILTERBASE_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // S_OK for MEDIATYPE_Video / MEDIASUBTYPE_RGB32 with FORMAT_VideoInfo or
    // FORMAT_VideoInfo2; E_FAIL for anything else; E_POINTER for null.
    HRESULT CheckMediaType(const filterbase::MediaType* type) override;
    // Keeps the type (even one refused below), then takes its bitmap header: E_INVALIDARG
    // for another format type, a missing or too short format block, or a header whose
    // biSize is not 40.
    HRESULT SetMediaType(const filterbase::MediaType* type) override;
    // BufferCB(0.0, pixels, width x |height| x 4) when a callback is set. A sample shorter
    // than that (or a size that does not fit a LONG) is dropped: S_FALSE, no call.
    HRESULT DoRenderSample(IMediaSample* sample) override;
    // Shows the window first.
    HRESULT StartStreaming() override;

    // IVideoRendererControl, reached through the embedded interface.
    HRESULT SetWindow(HWND window);
    HRESULT SetCallback(ISampleGrabberCB* callback);
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type);

private:
    // The embedded IVideoRendererControl: its IUnknown calls go to the filter's owner.
    class Control final : public IVideoRendererControl
    {
    public:
        explicit Control(COvVideoRenderer& owner) noexcept : m_owner(owner) {}

        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

        STDMETHODIMP SetWindow(HWND window) override;
        STDMETHODIMP Reserved1(LONG value) override;
        STDMETHODIMP Reserved2() override;
        STDMETHODIMP SetCallback(ISampleGrabberCB* callback) override;
        STDMETHODIMP GetConnectedMediaType(AM_MEDIA_TYPE* type) override;

    private:
        COvVideoRenderer& m_owner;
    };

    COvVideoRenderer(IUnknown* outer, HRESULT* result) noexcept;
    ~COvVideoRenderer() override;

    ComPtr<ISampleGrabberCB> CurrentCallback();

    HWND m_window = nullptr;
    BITMAPINFOHEADER m_header = {};
    filterbase::MediaType m_connectedType;
    ComPtr<ISampleGrabberCB> m_callback;

    Control m_control{*this};
    // Guards only the callback pointer, never held while the callback runs.
    filterbase::CriticalSection m_callbackLock;
    // width x |height| x 4 of m_header, 0 when that is no valid frame size.
    LONG m_frameLength = 0;
};
