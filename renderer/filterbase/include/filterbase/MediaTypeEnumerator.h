#pragma once
// IEnumMediaTypes over a pin's preferred types (BasePin::GetMediaType from position 0);
// holds the pin, and so its filter, while it lives. Each type handed out is a copy that
// belongs to the caller (DeleteMediaType). Not for use from two threads at once.

#include <windows.h>
#include <dshow.h>

namespace filterbase
{

class BasePin;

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
