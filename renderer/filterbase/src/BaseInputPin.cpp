#include <filterbase/BaseInputPin.h>

#include <filterbase/BaseFilter.h>
#include <filterbase/Unknown.h>

namespace filterbase
{

BaseInputPin::BaseInputPin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name) noexcept
    : BasePin(filter, lock, name, PINDIR_INPUT)
{}

HRESULT BaseInputPin::QueryPinInterface(REFIID iid, void** out)
{
    if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), out);
    return BasePin::QueryPinInterface(iid, out);
}

STDMETHODIMP BaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    ScopedLock lock(*m_lock);
    if (!m_allocator) {
        const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                            m_allocator.Out());
        if (FAILED(hr)) return hr;
    }
    return m_allocator.CopyTo(allocator);
}

STDMETHODIMP BaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator) return E_POINTER;
    ScopedLock lock(*m_lock);
    m_allocator = allocator;
    m_readOnly = readOnly != FALSE;
    return S_OK;
}

STDMETHODIMP BaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties)
{
    return E_NOTIMPL;
}

STDMETHODIMP BaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample) return E_POINTER;
    ScopedLock lock(*m_lock);
    const HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    return AcceptSampleType(sample);
}

STDMETHODIMP BaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (!samples || !processed) return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < count) {
        hr = Receive(samples[*processed]);
        if (hr != S_OK) break;
        ++*processed;
    }
    return hr;
}

STDMETHODIMP BaseInputPin::ReceiveCanBlock()
{
    return S_OK;
}

STDMETHODIMP BaseInputPin::BeginFlush()
{
    SetFlushing(true);
    return S_OK;
}

STDMETHODIMP BaseInputPin::EndFlush()
{
    SetFlushing(false);
    return S_OK;
}

STDMETHODIMP BaseInputPin::EndOfStream()
{
    ScopedLock lock(*m_lock);
    return CheckStreaming();
}

HRESULT BaseInputPin::Inactive()
{
    m_flushing = false;
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

HRESULT BaseInputPin::BreakConnect()
{
    m_allocator.Reset();
    m_readOnly = false;
    return S_OK;
}

HRESULT BaseInputPin::CheckStreaming()
{
    ScopedLock lock(*m_lock);
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    if (m_filter->IsStopped()) return VFW_E_WRONG_STATE;
    return m_flushing ? S_FALSE : S_OK;
}

HRESULT BaseInputPin::AcceptSampleType(IMediaSample* sample)
{
    AM_MEDIA_TYPE* carried = nullptr;
    HRESULT hr = sample->GetMediaType(&carried);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || !carried) return S_OK;
    MediaType type;
    hr = type.Set(*carried);
    DeleteMediaType(carried);
    if (FAILED(hr)) return hr;
    ScopedLock lock(*m_lock);
    if (CheckMediaType(&type) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    return SetMediaType(&type);
}

bool BaseInputPin::IsFlushing()
{
    ScopedLock lock(*m_lock);
    return m_flushing;
}

void BaseInputPin::SetFlushing(bool flushing)
{
    ScopedLock lock(*m_lock);
    m_flushing = flushing;
}

} // namespace filterbase
