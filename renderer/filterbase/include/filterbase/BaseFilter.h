#pragma once
// The base of every filter of the layer: IBaseFilter with IMediaFilter and IPersist, the
// filter's state, its reference clock, its place in a graph and the graph's event sink.
// Derived filters own their pins and list them through GetPinCount and GetPin.

#include <filterbase/Sync.h>
#include <filterbase/Unknown.h>

#include <framework/ComPtr.h>

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

class BasePin;

class BaseFilter : public UnknownBase, public IBaseFilter
{
public:
    BaseFilter(const CLSID& clsid, const wchar_t* name, IUnknown* outer) noexcept;
    ~BaseFilter() override;

    FILTERBASE_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* clsid) override;

    // IMediaFilter. Stop and Pause move every connected pin to inactive or active; Run
    // pauses first when stopped, records the start time and tells the pins.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

    // The pins, in a fixed order; GetPin returns null past the end.
    virtual int GetPinCount() = 0;
    virtual BasePin* GetPin(int index) = 0;
    // Changes when the set of pins changes, so that enumerators notice.
    virtual LONG GetPinVersion() { return 1; }

    // The interface lock: state changes, connections and the clock are made under it.
    CriticalSection& FilterLock() noexcept { return m_filterLock; }
    FILTER_STATE CurrentState();
    bool IsStopped() { return CurrentState() == State_Stopped; }

    // Posts an event to the graph that the filter belongs to (S_FALSE when it has none).
    // Call it without holding the interface lock.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

protected:
    CriticalSection m_filterLock;
    FILTER_STATE m_state = State_Stopped;
    REFERENCE_TIME m_startTime = 0; // stream time 0 on the reference clock
    ComPtr<IReferenceClock> m_clock;
    // Not counted: the graph holds the filter, and leaves before it goes.
    IFilterGraph* m_graph = nullptr;
    IMediaEventSink* m_eventSink = nullptr;

private:
    const CLSID m_clsid;
    WCHAR m_name[MAX_FILTER_NAME] = {};
};

} // namespace filterbase
