#pragma once
// IMediaSeeking and IMediaPosition of a filter with one input pin, passed to the upstream
// filter: every call goes to the IMediaSeeking of the output pin that the input pin is
// connected to. Without one (the pin unconnected, or its peer does not seek) the calls
// answer E_NOTIMPL. IMediaPosition speaks REFTIME seconds over the same seeking calls,
// converting from and to the upstream pin's time format; its IDispatch part offers no type
// information (E_NOTIMPL).
//
// The current position is the one exception: when the upstream pin cannot answer it, the
// start time (100 ns units) of the last sample the renderer rendered answers instead, as
// the renderer reports it through SetRenderedTime; before any, and after ResetRenderedTime,
// the upstream failure stands.
//
// The object is embedded in its filter: its IUnknown calls go to the filter's owner. The
// upstream pin is called without any lock of the filter held (a seek there flushes the
// stream through this filter), from whichever thread calls. The rendered time has a lock of
// its own, taken last and held for no other call.

#include <windows.h>
#include <dshow.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>

namespace filterbase
{

class BasePin;

class SeekingPassThrough final : public IMediaSeeking, public IMediaPosition
{
public:
    // `owner` is the filter's outer unknown; `pin` is its input pin.
    SeekingPassThrough(IUnknown* owner, BasePin* pin) noexcept : m_owner(owner), m_pin(pin) {}
    SeekingPassThrough(const SeekingPassThrough&) = delete;
    SeekingPassThrough& operator=(const SeekingPassThrough&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return m_owner->QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

    // The start time of the sample just rendered (the streaming thread), and its end at a
    // stop or a flush.
    void SetRenderedTime(REFERENCE_TIME start) noexcept;
    void ResetRenderedTime() noexcept;

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* format) override;
    STDMETHODIMP QueryPreferredFormat(GUID* format) override;
    STDMETHODIMP GetTimeFormat(GUID* format) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
    STDMETHODIMP SetTimeFormat(const GUID* format) override;
    STDMETHODIMP GetDuration(LONGLONG* duration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
    STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    STDMETHODIMP SetRate(double rate) override;
    STDMETHODIMP GetRate(double* rate) override;
    STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override;

    // IMediaPosition. Preroll cannot be set through seeking: put_PrerollTime is E_NOTIMPL.
    STDMETHODIMP get_Duration(REFTIME* length) override;
    STDMETHODIMP put_CurrentPosition(REFTIME time) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* time) override;
    STDMETHODIMP get_StopTime(REFTIME* time) override;
    STDMETHODIMP put_StopTime(REFTIME time) override;
    STDMETHODIMP get_PrerollTime(REFTIME* time) override;
    STDMETHODIMP put_PrerollTime(REFTIME time) override;
    STDMETHODIMP put_Rate(double rate) override;
    STDMETHODIMP get_Rate(double* rate) override;
    STDMETHODIMP CanSeekForward(LONG* canSeek) override;
    STDMETHODIMP CanSeekBackward(LONG* canSeek) override;

private:
    // The connected output pin's IMediaSeeking, or E_NOTIMPL.
    HRESULT Upstream(ComPtr<IMediaSeeking>& seeking);
    // `call` on the upstream IMediaSeeking, or E_NOTIMPL without one.
    template <class Call>
    HRESULT Forward(Call call)
    {
        ComPtr<IMediaSeeking> seeking;
        HRESULT hr = Upstream(seeking);
        if (SUCCEEDED(hr)) hr = call(seeking.Get());
        return hr;
    }
    // A value read through `read` (in the upstream time format) in seconds.
    HRESULT ReadSeconds(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*read)(LONGLONG*), REFTIME* seconds);
    // Moves the current or the stop position to `seconds`.
    HRESULT SetSeconds(REFTIME seconds, bool current);
    HRESULT CanSeek(DWORD capability, LONG* canSeek);

    // The rendered time, when there is one.
    bool RenderedTime(REFERENCE_TIME* start) noexcept;

    IUnknown* const m_owner;
    BasePin* const m_pin;
    CriticalSection m_renderedLock;
    bool m_hasRendered = false;         // under m_renderedLock
    REFERENCE_TIME m_renderedStart = 0; // under m_renderedLock
};

} // namespace filterbase
