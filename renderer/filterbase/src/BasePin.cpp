#include <filterbase/BasePin.h>

#include <filterbase/BaseFilter.h>
#include <filterbase/MediaTypeEnumerator.h>
#include <filterbase/Unknown.h>

#include <cstring>
#include <cwchar>

namespace filterbase
{
namespace
{

void CopyPinName(WCHAR* target, const wchar_t* source) noexcept
{
    target[0] = L'\0';
    if (source) {
        wcsncpy(target, source, MAX_PIN_NAME - 1);
        target[MAX_PIN_NAME - 1] = L'\0';
    }
}

} // namespace

BasePin::BasePin(BaseFilter* filter, CriticalSection* lock, const wchar_t* name, PIN_DIRECTION direction) noexcept
    : m_filter(filter), m_lock(lock), m_direction(direction)
{
    CopyPinName(m_name, name);
}

BasePin::~BasePin() = default;

STDMETHODIMP BasePin::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), out);
    return QueryPinInterface(iid, out);
}

STDMETHODIMP_(ULONG) BasePin::AddRef()
{
    return m_filter->AddRef();
}

STDMETHODIMP_(ULONG) BasePin::Release()
{
    return m_filter->Release();
}

HRESULT BasePin::QueryPinInterface(REFIID iid, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP BasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type)
{
    if (!receiver) return E_POINTER;
    ScopedLock lock(*m_lock);
    if (m_connected) return VFW_E_ALREADY_CONNECTED;
    if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
    return AgreeMediaType(receiver, type);
}

HRESULT BasePin::AgreeMediaType(IPin* receiver, const AM_MEDIA_TYPE* pattern)
{
    if (pattern && !IsPartiallySpecified(*pattern)) {
        MediaType type;
        const HRESULT hr = type.Set(*pattern);
        if (FAILED(hr)) return hr;
        return AttemptConnection(receiver, type);
    }
    // The receiver's preferred types first, then this pin's own.
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    IPin* sources[] = {receiver, this};
    for (IPin* source : sources) {
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(source->EnumMediaTypes(types.Out())) || !types) continue;
        const HRESULT hr = TryTypes(receiver, types.Get(), pattern);
        if (hr == S_OK) return S_OK;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES) result = hr;
    }
    return result;
}

HRESULT BasePin::TryTypes(IPin* receiver, IEnumMediaTypes* types, const AM_MEDIA_TYPE* pattern)
{
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* offered = nullptr;
        ULONG fetched = 0;
        if (types->Next(1, &offered, &fetched) != S_OK || fetched != 1 || !offered) break;
        MediaType type;
        const HRESULT copied = type.Set(*offered);
        DeleteMediaType(offered);
        if (FAILED(copied)) return copied;
        if (pattern && !type.Matches(*pattern)) continue;
        const HRESULT hr = AttemptConnection(receiver, type);
        if (hr == S_OK) return S_OK;
        if (hr != VFW_E_TYPE_NOT_ACCEPTED) result = hr;
    }
    return result;
}

HRESULT BasePin::AttemptConnection(IPin* receiver, const MediaType& type)
{
    HRESULT hr = CheckConnect(receiver);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    if (CheckMediaType(&type) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_connected = receiver;
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) {
        hr = receiver->ReceiveConnection(this, &type);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(receiver);
            if (SUCCEEDED(hr)) return S_OK;
            receiver->Disconnect();
        }
    }
    DropConnection();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    if (!connector || !type) return E_POINTER;
    ScopedLock lock(*m_lock);
    if (m_connected) return VFW_E_ALREADY_CONNECTED;
    if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
    MediaType offered;
    HRESULT hr = offered.Set(*type);
    if (FAILED(hr)) return hr;
    hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    if (CheckMediaType(&offered) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_connected = connector;
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
    if (SUCCEEDED(hr)) return S_OK;
    DropConnection();
    return hr;
}

void BasePin::DropConnection()
{
    BreakConnect();
    m_connected.Reset();
    m_type.Clear();
}

STDMETHODIMP BasePin::Disconnect()
{
    ScopedLock lock(*m_lock);
    if (!m_filter->IsStopped()) return VFW_E_NOT_STOPPED;
    if (!m_connected) return S_FALSE;
    DropConnection();
    return S_OK;
}

STDMETHODIMP BasePin::ConnectedTo(IPin** pin)
{
    if (!pin) return E_POINTER;
    ScopedLock lock(*m_lock);
    *pin = nullptr;
    if (!m_connected) return VFW_E_NOT_CONNECTED;
    return m_connected.CopyTo(pin);
}

STDMETHODIMP BasePin::ConnectionMediaType(AM_MEDIA_TYPE* type)
{
    if (!type) return E_POINTER;
    ScopedLock lock(*m_lock);
    if (!m_connected) {
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &m_type);
}

STDMETHODIMP BasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info) return E_POINTER;
    info->pFilter = m_filter;
    m_filter->AddRef();
    CopyPinName(info->achName, m_name);
    info->dir = m_direction;
    return S_OK;
}

STDMETHODIMP BasePin::QueryDirection(PIN_DIRECTION* direction)
{
    if (!direction) return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

STDMETHODIMP BasePin::QueryId(LPWSTR* id)
{
    if (!id) return E_POINTER;
    const size_t bytes = (wcslen(m_name) + 1) * sizeof(WCHAR);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    std::memcpy(*id, m_name, bytes);
    return S_OK;
}

STDMETHODIMP BasePin::QueryAccept(const AM_MEDIA_TYPE* type)
{
    if (!type) return E_POINTER;
    MediaType offered;
    if (FAILED(offered.Set(*type))) return S_FALSE;
    return CheckMediaType(&offered) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP BasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    if (!types) return E_POINTER;
    *types = MediaTypeEnumerator::Create(this);
    return *types ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP BasePin::QueryInternalConnections(IPin** pins, ULONG* count)
{
    return E_NOTIMPL;
}

STDMETHODIMP BasePin::EndOfStream()
{
    return E_UNEXPECTED;
}

STDMETHODIMP BasePin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP BasePin::EndFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP BasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    ScopedLock lock(*m_lock);
    m_segmentStart = start;
    m_segmentStop = stop;
    m_segmentRate = rate;
    return S_OK;
}

HRESULT BasePin::GetMediaType(int position, MediaType* type)
{
    return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT BasePin::SetMediaType(const MediaType* type)
{
    if (!type) return E_POINTER;
    return m_type.Set(*type);
}

HRESULT BasePin::CheckConnect(IPin* peer)
{
    PIN_DIRECTION direction;
    const HRESULT hr = peer->QueryDirection(&direction);
    if (FAILED(hr)) return hr;
    return direction == m_direction ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT BasePin::CompleteConnect(IPin* peer)
{
    return S_OK;
}

HRESULT BasePin::BreakConnect()
{
    return S_OK;
}

HRESULT BasePin::Active()
{
    return S_OK;
}

HRESULT BasePin::Inactive()
{
    return S_OK;
}

HRESULT BasePin::Run(REFERENCE_TIME start)
{
    return S_OK;
}

bool BasePin::IsConnected()
{
    ScopedLock lock(*m_lock);
    return static_cast<bool>(m_connected);
}

} // namespace filterbase
