#pragma once
// An output pin of the layer: agrees an allocator with the downstream input pin when the
// connection completes (its own sizes through DecideBufferSize), commits it while the
// filter is active, and delivers samples, end of stream, flushes and segments downstream
// from the filter's streaming thread, without the interface lock.

#include <filterbase/BasePin.h>

namespace filterbase
{

class BaseOutputPin : public BasePin
{
public:
    BaseOutputPin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name) noexcept;

    // IPin: an output pin takes no flushing or end of stream from upstream.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    // The allocator is committed while the filter is active.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Sets the allocator's buffer count and size for the connected type.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

    // Streaming (on the filter's streaming thread, without the interface lock).
    HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    // The downstream pin's allocator when it offers one and takes the sizes, else the
    // platform's memory allocator.
    virtual HRESULT DecideAllocator(IMemInputPin* input, IMemAllocator** allocator);

    ComPtr<IMemAllocator> m_allocator;
    ComPtr<IMemInputPin> m_input;
};

} // namespace filterbase
