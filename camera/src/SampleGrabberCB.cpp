#include "SampleGrabberCB.h"

#include <camera/VideoFormat.h>

namespace
{

void CreateSystemClock(ComPtr<IReferenceClock>& clock)
{
    CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock, clock.Out());
}

} // namespace

CSampleGrabberCB::CSampleGrabberCB() noexcept : m_format{MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0, 0}
{
    CreateSystemClock(m_clock);
}

CSampleGrabberCB::~CSampleGrabberCB()
{
    if (m_owner || m_clock) {
        OutputDebugStringA(" *** CSampleGrabberCB destroyed before its Shutdown \n");
        // Released now, they would go after COM.
        static_cast<void>(m_owner.Detach());
        static_cast<void>(m_clock.Detach());
    }
}

STDMETHODIMP CSampleGrabberCB::BufferCB(double time, BYTE* buffer, long length)
{
    ComPtr<IOrvelCamCallback> owner;
    ComPtr<IReferenceClock> clock;
    GUID majorType;
    GUID subtype;
    {
        ScopedLock hold(m_lock);
        if (!m_clock) CreateSystemClock(m_clock);
        owner = m_owner;
        clock = m_clock;
        majorType = m_format.majorType;
        subtype = m_format.subtype;
    }
    LONGLONG stamp = static_cast<LONGLONG>(time);
    if (clock) {
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(clock->GetTime(&now))) stamp = now;
    }
    if (!buffer) return E_POINTER;
    if (!owner) return S_OK;
    return owner->OnSample(buffer, length, majorType, subtype, static_cast<double>(stamp));
}

HRESULT CSampleGrabberCB::SetMediaType(const AM_MEDIA_TYPE& type)
{
    Format format = {type.majortype, type.subtype, 0, 0};
    if (IsEqualGUID(type.majortype, MEDIATYPE_Video)) {
        if (const BITMAPINFOHEADER* header = VideoBitmapHeader(type)) {
            format.width = header->biWidth;
            format.height = header->biHeight;
        }
    }
    ScopedLock hold(m_lock);
    m_format = format;
    return S_OK;
}

HRESULT CSampleGrabberCB::SetOwnerCallback(IOrvelCamCallback* callback)
{
    if (!callback) return E_POINTER;
    ComPtr<IOrvelCamCallback> previous;
    ScopedLock hold(m_lock);
    if (!m_clock) CreateSystemClock(m_clock);
    // Released after the lock: the last reference may run the engine's destructor.
    previous = std::move(m_owner);
    m_owner = callback;
    return S_OK;
}

void CSampleGrabberCB::Shutdown()
{
    ComPtr<IOrvelCamCallback> owner;
    ComPtr<IReferenceClock> clock;
    {
        ScopedLock hold(m_lock);
        owner = std::move(m_owner);
        clock = std::move(m_clock);
    }
}

CSampleGrabberCB::Format CSampleGrabberCB::GrabberFormat() const
{
    ScopedLock hold(m_lock);
    return m_format;
}
