/*
 * Walks the pins of a filter as a COM enumerator. It remembers the filter's pin version when
 * created, and Next, Skip and Clone refuse with VFW_E_ENUM_OUT_OF_SYNC once that version has
 * changed, because the stored index may then mean another pin. Reset returns to the first pin and
 * accepts the new version.
 */
#include <filterbase/PinEnumerator.h>

#include <filterbase/BaseFilter.h>
#include <filterbase/BasePin.h>
#include <filterbase/Unknown.h>

#include <new>

namespace filterbase
{

PinEnumerator* PinEnumerator::Create(BaseFilter* filter, int position) noexcept
{
    return new (std::nothrow) PinEnumerator(filter, position);
}

PinEnumerator::PinEnumerator(BaseFilter* filter, int position) noexcept
    : m_filter(filter), m_position(position), m_version(filter->GetPinVersion())
{
    m_filter->AddRef();
}

PinEnumerator::~PinEnumerator()
{
    m_filter->Release();
}

STDMETHODIMP PinEnumerator::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), out);
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PinEnumerator::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

STDMETHODIMP_(ULONG) PinEnumerator::Release()
{
    const LONG remaining = InterlockedDecrement(&m_references);
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

STDMETHODIMP PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched)
{
    if (fetched) *fetched = 0;
    if (!pins) return E_POINTER;
    // Without fetched, a caller asking for several pins could not tell how many entries are
    // filled.
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (m_filter->GetPinVersion() != m_version) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG done = 0;
    ScopedLock lock(m_filter->FilterLock());
    while (done < count && m_position < m_filter->GetPinCount()) {
        // The index moves on even when the filter returns null, so a gap is passed over and does
        // not count towards the pins returned.
        BasePin* pin = m_filter->GetPin(m_position++);
        if (!pin) continue;
        // This reference belongs to the caller, who must release it.
        pin->AddRef();
        pins[done++] = pin;
    }
    if (fetched) *fetched = done;
    return done == count ? S_OK : S_FALSE;
}

STDMETHODIMP PinEnumerator::Skip(ULONG count)
{
    if (m_filter->GetPinVersion() != m_version) return VFW_E_ENUM_OUT_OF_SYNC;
    // Past the end nothing moves.
    const int pinCount = m_filter->GetPinCount();
    // With three pins and position 1, skipping two succeeds and reaches the end. Skipping three
    // returns S_FALSE and stays at 1.
    if (count > static_cast<ULONG>(pinCount - m_position)) return S_FALSE;
    m_position += static_cast<int>(count);
    return S_OK;
}

STDMETHODIMP PinEnumerator::Reset()
{
    m_position = 0;
    m_version = m_filter->GetPinVersion();
    return S_OK;
}

STDMETHODIMP PinEnumerator::Clone(IEnumPins** clone)
{
    if (!clone) return E_POINTER;
    // A new enumerator takes the filter's current version, so cloning a stale one would pair an
    // old index with a changed pin list and hide the mismatch.
    if (m_filter->GetPinVersion() != m_version) {
        *clone = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    PinEnumerator* copy = Create(m_filter, m_position);
    *clone = copy;
    return copy ? S_OK : E_OUTOFMEMORY;
}

} // namespace filterbase
