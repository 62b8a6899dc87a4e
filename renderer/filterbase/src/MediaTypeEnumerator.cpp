/*
 * Walks the media types of a pin as a COM enumerator. The position is an index handed to the pin's
 * GetMediaType, and a result other than S_OK marks the end of the list. Nothing is cached, so a
 * call sees what the pin offers at that moment, and a clone continues from the same index on the
 * same pin.
 */
#include <filterbase/MediaTypeEnumerator.h>

#include <filterbase/BasePin.h>
#include <filterbase/Unknown.h>

#include <new>

namespace filterbase
{

MediaTypeEnumerator* MediaTypeEnumerator::Create(BasePin* pin, int position) noexcept
{
    return new (std::nothrow) MediaTypeEnumerator(pin, position);
}

MediaTypeEnumerator::MediaTypeEnumerator(BasePin* pin, int position) noexcept : m_pin(pin), m_position(position)
{
    // The reference keeps the pin alive while the enumerator exists; the destructor gives it back.
    m_pin->AddRef();
}

MediaTypeEnumerator::~MediaTypeEnumerator()
{
    m_pin->Release();
}

STDMETHODIMP MediaTypeEnumerator::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), out);
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MediaTypeEnumerator::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) MediaTypeEnumerator::Release()
{
    const LONG remaining = InterlockedDecrement(&m_references);
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

STDMETHODIMP MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched)
{
    if (fetched) *fetched = 0;
    if (!types) return E_POINTER;
    // A request for several types may end early, and S_FALSE alone would not tell the caller how
    // many entries were filled.
    if (count > 1 && !fetched) return E_INVALIDARG;
    ULONG done = 0;
    while (done < count) {
        MediaType type;
        if (m_pin->GetMediaType(m_position, &type) != S_OK) break;
        // The caller receives its own task-allocated copy, because the local type is destroyed at
        // the end of this pass.
        AM_MEDIA_TYPE* copy = CreateMediaType(type);
        if (!copy) {
            while (done > 0) DeleteMediaType(types[--done]);
            return E_OUTOFMEMORY;
        }
        types[done++] = copy;
        ++m_position;
    }
    if (fetched) *fetched = done;
    // With three types and position 2, a request for four yields one and returns S_FALSE. A
    // request for zero returns S_OK.
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Skip(ULONG count)
{
    while (count > 0) {
        MediaType type;
        // Types passed before the end stay skipped, so a skip that falls short leaves the position
        // at the end.
        if (m_pin->GetMediaType(m_position, &type) != S_OK) return S_FALSE;
        ++m_position;
        --count;
    }
    return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Reset()
{
    m_position = 0;
    return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Clone(IEnumMediaTypes** clone)
{
    if (!clone) return E_POINTER;
    *clone = Create(m_pin, m_position);
    return *clone ? S_OK : E_OUTOFMEMORY;
}

} // namespace filterbase
