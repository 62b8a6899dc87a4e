/*
 * Answers seeking requests on a renderer by passing them to the filter connected upstream.
 * IMediaSeeking calls go through Forward with their arguments unchanged, while IMediaPosition
 * calls find the upstream interface and convert between seconds and its current time format. The
 * start time last given to SetRenderedTime is kept under its own lock and stands in for the
 * current position when upstream cannot supply one. The IDispatch methods offer no type
 * information and no late-bound calls.
 */
#include <filterbase/SeekingPassThrough.h>

#include <filterbase/BasePin.h>

#include <cmath>

namespace filterbase
{
namespace
{

constexpr double kUnitsPerSecond = 10000000.0; // REFERENCE_TIME units

// A value in the upstream pin's current time format as media time, and back.
HRESULT ToMediaTime(IMediaSeeking* seeking, LONGLONG value, LONGLONG* mediaTime) noexcept
{
    // The answer "no" is S_FALSE, itself a success code, so the test must compare with S_OK. Media
    // time needs no conversion and is passed through.
    if (seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME) == S_OK) {
        *mediaTime = value;
        return S_OK;
    }
    // A null source format stands for the format currently set on the upstream object.
    return seeking->ConvertTimeFormat(mediaTime, &TIME_FORMAT_MEDIA_TIME, value, nullptr);
}

HRESULT FromMediaTime(IMediaSeeking* seeking, LONGLONG mediaTime, LONGLONG* value) noexcept
{
    if (seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME) == S_OK) {
        *value = mediaTime;
        return S_OK;
    }
    // Here the target format is null, so the result comes back in the upstream object's current
    // format, ready for SetPositions.
    return seeking->ConvertTimeFormat(value, nullptr, mediaTime, &TIME_FORMAT_MEDIA_TIME);
}

} // namespace

void SeekingPassThrough::SetRenderedTime(REFERENCE_TIME start) noexcept
{
    ScopedLock lock(m_renderedLock);
    // The time and its flag change under one lock, so RenderedTime cannot pair a set flag with an
    // older time.
    m_renderedStart = start;
    m_hasRendered = true;
}

void SeekingPassThrough::ResetRenderedTime() noexcept
{
    ScopedLock lock(m_renderedLock);
    // From here until the next SetRenderedTime, the position getters have no fallback and return
    // the upstream error.
    m_hasRendered = false;
    m_renderedStart = 0;
}

// When nothing has been rendered the output is left untouched, so the caller must test the result
// before using it.
bool SeekingPassThrough::RenderedTime(REFERENCE_TIME* start) noexcept
{
    ScopedLock lock(m_renderedLock);
    if (m_hasRendered) *start = m_renderedStart;
    return m_hasRendered;
}

// Finds the seeking interface of the connected pin afresh on each call, so a reconnection is
// noticed. A missing connection and a peer without IMediaSeeking both give E_NOTIMPL. On success
// the smart pointer holds a reference for as long as the caller needs it.
HRESULT SeekingPassThrough::Upstream(ComPtr<IMediaSeeking>& seeking)
{
    seeking.Reset();
    ComPtr<IPin> peer;
    if (FAILED(m_pin->ConnectedTo(peer.Out())) || !peer) return E_NOTIMPL;
    return SUCCEEDED(peer.As(seeking)) && seeking ? S_OK : E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------
// IMediaSeeking

STDMETHODIMP SeekingPassThrough::GetCapabilities(DWORD* capabilities)
{
    // Pointers are not checked here or in the other methods that use Forward; a null reaches the
    // upstream call as it is.
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetCapabilities(capabilities); });
}

STDMETHODIMP SeekingPassThrough::CheckCapabilities(DWORD* capabilities)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->CheckCapabilities(capabilities); });
}

STDMETHODIMP SeekingPassThrough::IsFormatSupported(const GUID* format)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->IsFormatSupported(format); });
}

STDMETHODIMP SeekingPassThrough::QueryPreferredFormat(GUID* format)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->QueryPreferredFormat(format); });
}

STDMETHODIMP SeekingPassThrough::GetTimeFormat(GUID* format)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetTimeFormat(format); });
}

STDMETHODIMP SeekingPassThrough::IsUsingTimeFormat(const GUID* format)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->IsUsingTimeFormat(format); });
}

STDMETHODIMP SeekingPassThrough::SetTimeFormat(const GUID* format)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->SetTimeFormat(format); });
}

STDMETHODIMP SeekingPassThrough::GetDuration(LONGLONG* duration)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetDuration(duration); });
}

STDMETHODIMP SeekingPassThrough::GetStopPosition(LONGLONG* stop)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetStopPosition(stop); });
}

STDMETHODIMP SeekingPassThrough::GetCurrentPosition(LONGLONG* current)
{
    const HRESULT hr = Forward([&](IMediaSeeking* seeking) { return seeking->GetCurrentPosition(current); });
    // The rendered time is used when the upstream answer failed and there is somewhere to write
    // it. If nothing has been rendered, the upstream error is kept.
    if (SUCCEEDED(hr) || !current) return hr;
    return RenderedTime(current) ? S_OK : hr;
}

STDMETHODIMP SeekingPassThrough::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                   const GUID* sourceFormat)
{
    return Forward(
        [&](IMediaSeeking* seeking) { return seeking->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}

STDMETHODIMP SeekingPassThrough::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    return Forward(
        [&](IMediaSeeking* seeking) { return seeking->SetPositions(current, currentFlags, stop, stopFlags); });
}

STDMETHODIMP SeekingPassThrough::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetPositions(current, stop); });
}

STDMETHODIMP SeekingPassThrough::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetAvailable(earliest, latest); });
}

STDMETHODIMP SeekingPassThrough::SetRate(double rate)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->SetRate(rate); });
}

STDMETHODIMP SeekingPassThrough::GetRate(double* rate)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetRate(rate); });
}

STDMETHODIMP SeekingPassThrough::GetPreroll(LONGLONG* preroll)
{
    return Forward([&](IMediaSeeking* seeking) { return seeking->GetPreroll(preroll); });
}

// ---------------------------------------------------------------------------------------
// IDispatch

STDMETHODIMP SeekingPassThrough::GetTypeInfoCount(UINT* count)
{
    // A count of zero is how an IDispatch object says it has no type information, which agrees
    // with the E_NOTIMPL results below.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP SeekingPassThrough::GetTypeInfo(UINT index, LCID locale, ITypeInfo** info)
{
    // The output is cleared although the call fails, so the caller is not left with a stray
    // pointer.
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP SeekingPassThrough::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids)
{
    return E_NOTIMPL;
}

STDMETHODIMP SeekingPassThrough::Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
{
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------
// IMediaPosition

HRESULT SeekingPassThrough::ReadSeconds(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*read)(LONGLONG*), REFTIME* seconds)
{
    // Shared body of the IMediaPosition getters for times. The read argument selects an
    // IMediaSeeking getter with a single LONGLONG output, whose value is taken to media time and
    // then to seconds. A step runs if the one before it succeeded, so on failure the caller's
    // value is not written.
    if (!seconds) return E_POINTER;
    ComPtr<IMediaSeeking> seeking;
    LONGLONG value = 0;
    LONGLONG mediaTime = 0;
    HRESULT hr = Upstream(seeking);
    // The parentheses are needed because a call binds more tightly than the member pointer
    // operator.
    if (SUCCEEDED(hr)) hr = (seeking.Get()->*read)(&value);
    if (SUCCEEDED(hr)) hr = ToMediaTime(seeking.Get(), value, &mediaTime);
    // A media time of 25,000,000 units gives 2.5 seconds. Dividing as double keeps the fraction.
    if (SUCCEEDED(hr)) *seconds = static_cast<double>(mediaTime) / kUnitsPerSecond;
    return hr;
}

// Sets the current position or, when current is false, the stop position. Seconds become media
// time and then the upstream format: 1.5 seconds is 15,000,000 units.
HRESULT SeekingPassThrough::SetSeconds(REFTIME seconds, bool current)
{
    ComPtr<IMediaSeeking> seeking;
    LONGLONG value = 0;
    HRESULT hr = Upstream(seeking);
    // Rounding, not truncating, keeps a product that falls just below a whole unit from losing
    // that unit.
    if (SUCCEEDED(hr)) hr = FromMediaTime(seeking.Get(), std::llround(seconds * kUnitsPerSecond), &value);
    if (SUCCEEDED(hr)) {
        // The position not being set is passed as null with AM_SEEKING_NoPositioning, so upstream
        // leaves it unchanged.
        hr = current ? seeking->SetPositions(&value, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)
                     : seeking->SetPositions(nullptr, AM_SEEKING_NoPositioning, &value, AM_SEEKING_AbsolutePositioning);
    }
    return hr;
}

HRESULT SeekingPassThrough::CanSeek(DWORD capability, LONG* canSeek)
{
    if (!canSeek) return E_POINTER;
    ComPtr<IMediaSeeking> seeking;
    DWORD capabilities = 0;
    HRESULT hr = Upstream(seeking);
    if (SUCCEEDED(hr)) hr = seeking->GetCapabilities(&capabilities);
    // The capability argument is a bit mask tested against the upstream flags. The answer uses the
    // automation values, where true is -1 and not 1, and is written just when the upstream query
    // succeeded.
    if (SUCCEEDED(hr)) *canSeek = (capabilities & capability) ? OATRUE : OAFALSE;
    return hr;
}

STDMETHODIMP SeekingPassThrough::get_Duration(REFTIME* length)
{
    return ReadSeconds(&IMediaSeeking::GetDuration, length);
}

STDMETHODIMP SeekingPassThrough::put_CurrentPosition(REFTIME time)
{
    return SetSeconds(time, true);
}

STDMETHODIMP SeekingPassThrough::get_CurrentPosition(REFTIME* time)
{
    const HRESULT hr = ReadSeconds(&IMediaSeeking::GetCurrentPosition, time);
    REFERENCE_TIME start = 0;
    // An upstream success is final, and a null output or the lack of a rendered time leaves the
    // upstream error as the result. Otherwise the stored start is returned in seconds: 5,000,000
    // units become 0.5.
    if (SUCCEEDED(hr) || !time || !RenderedTime(&start)) return hr;
    *time = static_cast<double>(start) / kUnitsPerSecond;
    return S_OK;
}

STDMETHODIMP SeekingPassThrough::get_StopTime(REFTIME* time)
{
    return ReadSeconds(&IMediaSeeking::GetStopPosition, time);
}

STDMETHODIMP SeekingPassThrough::put_StopTime(REFTIME time)
{
    return SetSeconds(time, false);
}

STDMETHODIMP SeekingPassThrough::get_PrerollTime(REFTIME* time)
{
    return ReadSeconds(&IMediaSeeking::GetPreroll, time);
}

STDMETHODIMP SeekingPassThrough::put_PrerollTime(REFTIME time)
{
    // The preroll can be read through this interface but not set.
    return E_NOTIMPL;
}

STDMETHODIMP SeekingPassThrough::put_Rate(double rate)
{
    // Uses this object's own IMediaSeeking method, so both interfaces change the rate along the
    // same path.
    return SetRate(rate);
}

STDMETHODIMP SeekingPassThrough::get_Rate(double* rate)
{
    return GetRate(rate);
}

STDMETHODIMP SeekingPassThrough::CanSeekForward(LONG* canSeek)
{
    // Passes one direction flag, so a source that can seek backwards but not forwards gets a
    // different answer from each of the two methods.
    return CanSeek(AM_SEEKING_CanSeekForwards, canSeek);
}

STDMETHODIMP SeekingPassThrough::CanSeekBackward(LONG* canSeek)
{
    return CanSeek(AM_SEEKING_CanSeekBackwards, canSeek);
}

} // namespace filterbase
