#pragma once
// The event-generator half of a Media Foundation source or stream of our own: the four
// IMFMediaEventGenerator operations answered from the object's event queue. Once the queue
// is shut down it answers MF_E_SHUTDOWN itself. The derived class names its interfaces and is
// made by SharedObject<T>::Create.

#include <framework/ComPtr.h>

#include <mfidl.h>
#include <mfobjects.h>

template <class Interface>
class QueuedEventGenerator : public Interface
{
public:
    STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override { return m_events->GetEvent(flags, event); }
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override
    {
        return m_events->BeginGetEvent(callback, state);
    }
    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override
    {
        return m_events->EndGetEvent(result, event);
    }
    STDMETHODIMP QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) override
    {
        return m_events->QueueEventParamVar(type, extended, status, value);
    }

protected:
    explicit QueuedEventGenerator(IMFMediaEventQueue* events) noexcept : m_events(events) {}
    ~QueuedEventGenerator() = default;

    ComPtr<IMFMediaEventQueue> m_events;
};
