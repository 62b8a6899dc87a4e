#pragma once
// IEnumPins over a filter's pins (BaseFilter::GetPin in order); holds the filter while it
// lives. A change of the filter's pin version puts the enumerator out of step until Reset
// (VFW_E_ENUM_OUT_OF_SYNC). Skip past the end moves nothing and returns S_FALSE. Not for
// use from two threads at once.

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

class BaseFilter;

class PinEnumerator final : public IEnumPins
{
public:
    // Returns null when out of memory.
    static PinEnumerator* Create(BaseFilter* filter, int position = 0) noexcept;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** clone) override;

private:
    PinEnumerator(BaseFilter* filter, int position) noexcept;
    ~PinEnumerator();

    volatile LONG m_references = 1;
    BaseFilter* const m_filter;
    int m_position;
    LONG m_version;
};

} // namespace filterbase
