#pragma once
// Pins of the filter layer. A pin lives inside its filter and counts its references on
// the filter. BasePin carries the connection protocol of IPin; BaseInputPin adds
// IMemInputPin with flushing and the allocator handed over by the upstream pin;
// BaseOutputPin agrees an allocator with the downstream pin and delivers through it.

#include <filterbase/MediaType.h>
#include <filterbase/Sync.h>

#include <framework/ComPtr.h>

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

class BaseFilter;

class BasePin : public IPin
{
public:
    // `lock` is the filter's interface lock; `name` is also the pin's id.
    BasePin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name, PIN_DIRECTION direction) noexcept;
    virtual ~BasePin();
    BasePin(const BasePin&) = delete;
    BasePin& operator=(const BasePin&) = delete;

    // IUnknown: the pin's own identity, its references counted on the filter.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IPin
    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // S_OK when the pin takes `type`; any other result refuses it.
    virtual HRESULT CheckMediaType(const MediaType* type) = 0;
    // The pin's preferred types, from position 0; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, MediaType* type);
    // Keeps `type` as the connection's type (called while connecting, and for a type change).
    virtual HRESULT SetMediaType(const MediaType* type);
    // Connection steps: a check of the peer, the completion and the break.
    virtual HRESULT CheckConnect(IPin* peer);
    virtual HRESULT CompleteConnect(IPin* peer);
    virtual HRESULT BreakConnect();
    // State changes of the filter, for a connected pin, under the interface lock.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    bool IsConnected();
    const wchar_t* Name() const noexcept { return m_name; }
    PIN_DIRECTION Direction() const noexcept { return m_direction; }
    BaseFilter* Filter() const noexcept { return m_filter; }
    // The connection's type; valid while connected.
    const MediaType& ConnectionType() const noexcept { return m_type; }
    REFERENCE_TIME SegmentStart() const noexcept { return m_segmentStart; }
    REFERENCE_TIME SegmentStop() const noexcept { return m_segmentStop; }
    double SegmentRate() const noexcept { return m_segmentRate; }

protected:
    // Extra interfaces of a derived pin (IUnknown and IPin are answered already).
    virtual HRESULT QueryPinInterface(REFIID iid, void** out);

    BaseFilter* const m_filter;
    CriticalSection* const m_lock;
    ComPtr<IPin> m_connected;
    MediaType m_type;

private:
    HRESULT AgreeMediaType(IPin* receiver, const AM_MEDIA_TYPE* pattern);
    HRESULT TryTypes(IPin* receiver, IEnumMediaTypes* types, const AM_MEDIA_TYPE* pattern);
    HRESULT AttemptConnection(IPin* receiver, const MediaType& type);
    void DropConnection();

    WCHAR m_name[MAX_PIN_NAME] = {};
    const PIN_DIRECTION m_direction;
    REFERENCE_TIME m_segmentStart = 0;
    REFERENCE_TIME m_segmentStop = MAXLONGLONG;
    double m_segmentRate = 1.0;
};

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

// IEnumMediaTypes over a pin's preferred types; holds the pin while it lives.
class MediaTypeEnumerator final : public IEnumMediaTypes
{
public:
    // Returns null when out of memory.
    static MediaTypeEnumerator* Create(BasePin* pin, int position = 0) noexcept;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** clone) override;

private:
    MediaTypeEnumerator(BasePin* pin, int position) noexcept;
    ~MediaTypeEnumerator();

    volatile LONG m_references = 1;
    BasePin* const m_pin;
    int m_position;
};

} // namespace filterbase
