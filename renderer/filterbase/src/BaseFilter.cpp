#include <filterbase/BaseFilter.h>

#include <filterbase/BasePin.h>
#include <filterbase/PinEnumerator.h>

#include <cwchar>

namespace filterbase
{
namespace
{

void CopyName(WCHAR* target, size_t capacity, const wchar_t* source) noexcept
{
    target[0] = L'\0';
    if (source) {
        wcsncpy(target, source, capacity - 1);
        target[capacity - 1] = L'\0';
    }
}

} // namespace

BaseFilter::BaseFilter(const CLSID& clsid, const wchar_t* name, IUnknown* outer) noexcept
    : UnknownBase(outer), m_clsid(clsid)
{
    CopyName(m_name, MAX_FILTER_NAME, name);
}

BaseFilter::~BaseFilter() = default;

STDMETHODIMP BaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
        return GetInterface(static_cast<IBaseFilter*>(this), out);
    }
    return UnknownBase::NonDelegatingQueryInterface(iid, out);
}

STDMETHODIMP BaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

STDMETHODIMP BaseFilter::Stop()
{
    ScopedLock lock(m_filterLock);
    HRESULT result = S_OK;
    if (m_state != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Inactive();
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    m_state = State_Stopped;
    return result;
}

STDMETHODIMP BaseFilter::Pause()
{
    ScopedLock lock(m_filterLock);
    if (m_state == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Active();
            if (FAILED(hr)) return hr;
        }
    }
    m_state = State_Paused;
    return S_OK;
}

STDMETHODIMP BaseFilter::Run(REFERENCE_TIME start)
{
    ScopedLock lock(m_filterLock);
    if (m_state == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    m_startTime = start;
    if (m_state != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            BasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            const HRESULT hr = pin->Run(start);
            if (FAILED(hr)) return hr;
        }
    }
    m_state = State_Running;
    return S_OK;
}

STDMETHODIMP BaseFilter::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (!state) return E_POINTER;
    *state = CurrentState();
    return S_OK;
}

STDMETHODIMP BaseFilter::SetSyncSource(IReferenceClock* clock)
{
    ScopedLock lock(m_filterLock);
    m_clock = clock;
    return S_OK;
}

STDMETHODIMP BaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock) return E_POINTER;
    ScopedLock lock(m_filterLock);
    return m_clock.CopyTo(clock);
}

STDMETHODIMP BaseFilter::EnumPins(IEnumPins** pins)
{
    if (!pins) return E_POINTER;
    *pins = PinEnumerator::Create(this);
    return *pins ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP BaseFilter::FindPin(LPCWSTR id, IPin** pin)
{
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!id) return E_POINTER;
    ScopedLock lock(m_filterLock);
    for (int i = 0; i < GetPinCount(); ++i) {
        BasePin* candidate = GetPin(i);
        if (candidate && wcscmp(candidate->Name(), id) == 0) {
            *pin = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP BaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info) return E_POINTER;
    ScopedLock lock(m_filterLock);
    CopyName(info->achName, MAX_FILTER_NAME, m_name);
    info->pGraph = m_graph;
    if (m_graph) m_graph->AddRef();
    return S_OK;
}

STDMETHODIMP BaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name)
{
    ScopedLock lock(m_filterLock);
    m_graph = graph;
    m_eventSink = nullptr;
    ComPtr<IMediaEventSink> sink;
    if (graph && SUCCEEDED(ComPtr<IFilterGraph>(graph).As(sink))) {
        // Deliberately kept without a reference, like the graph itself: a counted sink would
        // hold the graph, which holds this filter, in a cycle. The graph leaves (with a null
        // graph) before it goes.
        m_eventSink = sink.Get();
    }
    if (name) CopyName(m_name, MAX_FILTER_NAME, name);
    return S_OK;
}

STDMETHODIMP BaseFilter::QueryVendorInfo(LPWSTR* info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

FILTER_STATE BaseFilter::CurrentState()
{
    ScopedLock lock(m_filterLock);
    return m_state;
}

HRESULT BaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2)
{
    IMediaEventSink* sink = nullptr;
    {
        ScopedLock lock(m_filterLock);
        sink = m_eventSink;
    }
    return sink ? sink->Notify(code, param1, param2) : S_FALSE;
}

} // namespace filterbase
