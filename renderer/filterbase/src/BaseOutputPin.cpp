#include <filterbase/BaseOutputPin.h>

namespace filterbase
{

BaseOutputPin::BaseOutputPin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name) noexcept
    : BasePin(filter, lock, name, PINDIR_OUTPUT)
{}

HRESULT BaseOutputPin::CheckConnect(IPin* peer)
{
    const HRESULT hr = BasePin::CheckConnect(peer);
    if (FAILED(hr)) return hr;
    const ComPtr<IPin> receiver(peer);
    return SUCCEEDED(receiver.As(m_input)) ? S_OK : VFW_E_NO_TRANSPORT;
}

HRESULT BaseOutputPin::CompleteConnect(IPin* peer)
{
    if (!m_input) return E_UNEXPECTED;
    return DecideAllocator(m_input.Get(), m_allocator.Out());
}

HRESULT BaseOutputPin::BreakConnect()
{
    if (m_allocator) m_allocator->Decommit();
    m_allocator.Reset();
    m_input.Reset();
    return S_OK;
}

HRESULT BaseOutputPin::Active()
{
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT BaseOutputPin::Inactive()
{
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

HRESULT BaseOutputPin::DecideAllocator(IMemInputPin* input, IMemAllocator** allocator)
{
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES required = {};
    if (FAILED(input->GetAllocatorRequirements(&required))) required = ALLOCATOR_PROPERTIES{};

    ComPtr<IMemAllocator> offered;
    HRESULT hr = input->GetAllocator(offered.Out());
    if (SUCCEEDED(hr) && offered) {
        ALLOCATOR_PROPERTIES request = required;
        hr = DecideBufferSize(offered.Get(), &request);
        if (SUCCEEDED(hr)) hr = input->NotifyAllocator(offered.Get(), FALSE);
        if (SUCCEEDED(hr)) {
            *allocator = offered.Detach();
            return S_OK;
        }
    }

    ComPtr<IMemAllocator> own;
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, own.Out());
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES request = required;
    hr = DecideBufferSize(own.Get(), &request);
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(own.Get(), FALSE);
    if (FAILED(hr)) return hr;
    *allocator = own.Detach();
    return S_OK;
}

HRESULT BaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                         DWORD flags)
{
    if (!sample) return E_POINTER;
    *sample = nullptr;
    if (!m_allocator) return VFW_E_NO_ALLOCATOR;
    return m_allocator->GetBuffer(sample, start, stop, flags);
}

HRESULT BaseOutputPin::Deliver(IMediaSample* sample)
{
    if (!m_input) return VFW_E_NOT_CONNECTED;
    return m_input->Receive(sample);
}

HRESULT BaseOutputPin::DeliverEndOfStream()
{
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    return m_connected->EndOfStream();
}

HRESULT BaseOutputPin::DeliverBeginFlush()
{
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    return m_connected->BeginFlush();
}

HRESULT BaseOutputPin::DeliverEndFlush()
{
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    return m_connected->EndFlush();
}

HRESULT BaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    return m_connected->NewSegment(start, stop, rate);
}

} // namespace filterbase
