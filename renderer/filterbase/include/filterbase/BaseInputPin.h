#pragma once
// An input pin of the layer: IMemInputPin with flushing and the allocator that the upstream
// pin hands over (or the platform's memory allocator, offered when asked). Receive and the
// flushing calls come on the upstream filter's streaming thread; the pin's own state is
// guarded by the filter's interface lock.

#include <filterbase/BasePin.h>

namespace filterbase
{

class BaseInputPin : public BasePin, public IMemInputPin
{
public:
    BaseInputPin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name) noexcept;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return BasePin::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return BasePin::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return BasePin::Release(); }

    // IMemInputPin. GetAllocator offers the platform's memory allocator; Receive checks
    // the streaming state and a type carried by the sample (derived pins do the rest).
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // IPin: flushing and end of stream of an input pin.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP EndOfStream() override;

    HRESULT Inactive() override;
    HRESULT BreakConnect() override;

    // S_OK while samples may arrive: VFW_E_NOT_CONNECTED, VFW_E_WRONG_STATE when the filter
    // is stopped, S_FALSE while flushing.
    HRESULT CheckStreaming();
    // A type carried by the sample becomes the connection's type when the pin takes it
    // (VFW_E_INVALIDMEDIATYPE when it does not); S_OK when the sample carries none.
    HRESULT AcceptSampleType(IMediaSample* sample);
    bool IsFlushing();
    bool IsReadOnly() const noexcept { return m_readOnly; }

protected:
    HRESULT QueryPinInterface(REFIID iid, void** out) override;
    void SetFlushing(bool flushing);

    ComPtr<IMemAllocator> m_allocator;

private:
    bool m_readOnly = false;
    bool m_flushing = false;
};

} // namespace filterbase
