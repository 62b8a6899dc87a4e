#pragma once
// The base of every pin of the layer: the connection protocol of IPin. A pin lives inside
// its filter and counts its references on the filter. Connecting, disconnecting and the
// state calls (Active, Inactive, Run) happen under the filter's interface lock, which the
// pin is given; a derived pin supplies the types it takes and the steps of a connection.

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

} // namespace filterbase
