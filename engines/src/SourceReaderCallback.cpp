#include <engines/Preview.h>

#include <new>

SourceReaderCallback::SourceReaderCallback(IReaderCallBack* owner, void* context) noexcept
    : m_owner(owner), m_context(context)
{}

HRESULT SourceReaderCallback::Create(IReaderCallBack* owner, void* context, IMFSourceReaderCallback** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    SourceReaderCallback* created = new (std::nothrow) SourceReaderCallback(owner, context);
    if (!created) return E_OUTOFMEMORY;
    *out = created;
    return S_OK;
}

void SourceReaderCallback::ReleaseOwner()
{
    ComPtr<IReaderCallBack> owner;
    {
        ScopedLock hold(m_lock);
        owner = std::move(m_owner);
    }
    // Released after the lock: the last reference runs the engine's destructor.
}

ComPtr<IReaderCallBack> SourceReaderCallback::Owner()
{
    ScopedLock hold(m_lock);
    return m_owner;
}

STDMETHODIMP SourceReaderCallback::QueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMFSourceReaderCallback))) {
        *out = static_cast<IMFSourceReaderCallback*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SourceReaderCallback::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_refCount));
}

STDMETHODIMP_(ULONG) SourceReaderCallback::Release()
{
    const LONG count = InterlockedDecrement(&m_refCount);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP SourceReaderCallback::OnReadSample(HRESULT status, DWORD streamIndex, DWORD streamFlags,
                                                LONGLONG timestamp, IMFSample* sample)
{
    const ComPtr<IReaderCallBack> owner = Owner();
    if (!owner) return S_OK;
    return owner->OnReadSample(status, streamIndex, streamFlags, timestamp, sample, m_context);
}

STDMETHODIMP SourceReaderCallback::OnFlush(DWORD streamIndex)
{
    const ComPtr<IReaderCallBack> owner = Owner();
    if (owner) owner->OnFlush(streamIndex, m_context);
    return S_OK;
}

STDMETHODIMP SourceReaderCallback::OnEvent(DWORD streamIndex, IMFMediaEvent* event)
{
    const ComPtr<IReaderCallBack> owner = Owner();
    if (!owner) return S_OK;
    return owner->OnEvent(streamIndex, event, m_context);
}
