#include <filterbase/BaseRenderer.h>

namespace filterbase
{

// ---------------------------------------------------------------------------------------
// RendererInputPin

RendererInputPin::RendererInputPin(BaseRenderer* renderer, CriticalSection* lock, const wchar_t* name) noexcept
    : BaseInputPin(renderer, lock, name), m_renderer(renderer)
{}

STDMETHODIMP RendererInputPin::Receive(IMediaSample* sample)
{
    return m_renderer->Receive(sample);
}

STDMETHODIMP RendererInputPin::EndOfStream()
{
    return m_renderer->EndOfStream();
}

STDMETHODIMP RendererInputPin::BeginFlush()
{
    return m_renderer->BeginFlush();
}

STDMETHODIMP RendererInputPin::EndFlush()
{
    return m_renderer->EndFlush();
}

HRESULT RendererInputPin::CheckMediaType(const MediaType* type)
{
    return m_renderer->CheckMediaType(type);
}

HRESULT RendererInputPin::SetMediaType(const MediaType* type)
{
    const HRESULT hr = m_renderer->SetMediaType(type);
    if (FAILED(hr)) return hr;
    return BaseInputPin::SetMediaType(type);
}

HRESULT RendererInputPin::CheckConnect(IPin* peer)
{
    const HRESULT hr = BaseInputPin::CheckConnect(peer);
    if (FAILED(hr)) return hr;
    return m_renderer->CheckConnect(peer);
}

HRESULT RendererInputPin::CompleteConnect(IPin* peer)
{
    const HRESULT hr = BaseInputPin::CompleteConnect(peer);
    if (FAILED(hr)) return hr;
    return m_renderer->CompleteConnect(peer);
}

HRESULT RendererInputPin::BreakConnect()
{
    m_renderer->BreakConnect();
    return BaseInputPin::BreakConnect();
}

// ---------------------------------------------------------------------------------------
// BaseRenderer

BaseRenderer::BaseRenderer(const CLSID& clsid, const wchar_t* name, IUnknown* outer, HRESULT* result) noexcept
    : BaseFilter(clsid, name, outer), m_inputPin(this, &m_filterLock, kInputPinName), m_seeking(GetOwner(), &m_inputPin)
{
    if (result &&
        (!m_abort.IsValid() || !m_wake.IsValid() || !m_clockEvent.IsValid() || !m_transitionComplete.IsValid())) {
        *result = E_OUTOFMEMORY;
    }
}

BaseRenderer::~BaseRenderer()
{
    ScopedLock lock(m_filterLock);
    CancelAdvise();
}

STDMETHODIMP BaseRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out) return E_POINTER;
    if (iid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), out);
    if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), out);
    if (iid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(&m_seeking), out);
    return BaseFilter::NonDelegatingQueryInterface(iid, out);
}

BasePin* BaseRenderer::GetPin(int index)
{
    return index == 0 ? &m_inputPin : nullptr;
}

STDMETHODIMP_(ULONG) BaseRenderer::GetMiscFlags()
{
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

STDMETHODIMP BaseRenderer::Stop()
{
    ScopedLock lock(m_filterLock);
    if (m_state == State_Stopped) return S_OK;
    const bool wasRunning = m_state == State_Running;
    m_abort.Set();
    CancelAdvise();
    const HRESULT hr = BaseFilter::Stop();
    m_endOfStream = false;
    m_completeSent = false;
    m_transitionComplete.Reset();
    m_seeking.ResetRenderedTime();
    if (wasRunning) StopStreaming();
    return hr;
}

STDMETHODIMP BaseRenderer::Pause()
{
    ScopedLock lock(m_filterLock);
    if (m_state == State_Paused) return TransitionResult();
    if (m_state == State_Running) {
        CancelAdvise();
        m_state = State_Paused;
        StopStreaming();
        // The next run completes the stream again.
        m_completeSent = false;
        // A sample waiting in Receive is held until the filter runs.
        BeginTransition(m_sampleWaiting);
        m_wake.Set();
        return TransitionResult();
    }
    m_endOfStream = false;
    m_completeSent = false;
    BeginTransition(false);
    const HRESULT hr = BaseFilter::Pause();
    if (FAILED(hr)) return hr;
    m_abort.Reset();
    return TransitionResult();
}

STDMETHODIMP BaseRenderer::Run(REFERENCE_TIME start)
{
    bool complete = false;
    HRESULT result = S_OK;
    {
        ScopedLock lock(m_filterLock);
        if (m_state == State_Running) return TransitionResult();
        HRESULT hr = S_OK;
        if (m_state == State_Stopped) {
            hr = Pause();
            if (FAILED(hr)) return hr;
        }
        hr = StartStreaming();
        if (FAILED(hr)) return hr;
        hr = BaseFilter::Run(start);
        if (FAILED(hr)) {
            StopStreaming();
            return hr;
        }
        m_wake.Set();
        // Nothing more will be rendered: an unconnected pin, or end of stream already in.
        if (!m_inputPin.IsConnected() || (m_endOfStream && !m_sampleWaiting)) complete = TakeCompletion();
        result = TransitionResult();
    }
    if (complete) NotifyComplete();
    return result;
}

STDMETHODIMP BaseRenderer::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (!state) return E_POINTER;
    {
        ScopedLock lock(m_filterLock);
        *state = m_state;
        if (m_state == State_Stopped) return S_OK;
    }
    m_transitionComplete.Wait(milliseconds);
    ScopedLock lock(m_filterLock);
    *state = m_state;
    return m_state != State_Stopped && !m_transitionComplete.IsSet() ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

STDMETHODIMP BaseRenderer::SetSyncSource(IReferenceClock* clock)
{
    ScopedLock lock(m_filterLock);
    CancelAdvise();
    const HRESULT hr = BaseFilter::SetSyncSource(clock);
    m_wake.Set();
    return hr;
}

HRESULT BaseRenderer::SetMediaType(const MediaType* type)
{
    return S_OK;
}

HRESULT BaseRenderer::CheckConnect(IPin* peer)
{
    return S_OK;
}

HRESULT BaseRenderer::CompleteConnect(IPin* peer)
{
    return S_OK;
}

HRESULT BaseRenderer::BreakConnect()
{
    return S_OK;
}

HRESULT BaseRenderer::StartStreaming()
{
    return S_OK;
}

HRESULT BaseRenderer::StopStreaming()
{
    return S_OK;
}

void BaseRenderer::OnReceiveFirstSample(IMediaSample* sample) {}

HRESULT BaseRenderer::Receive(IMediaSample* sample)
{
    if (!sample) return E_POINTER;
    ScopedLock stream(m_streamLock);
    bool timed = false;
    REFERENCE_TIME start = 0;
    HRESULT hr = PrepareReceive(sample, &timed, &start);
    if (hr != S_OK) return hr;
    hr = WaitForRenderTime(timed, start);
    if (hr == S_OK) Render(sample, timed, start);
    ScopedLock lock(m_filterLock);
    m_sampleWaiting = false;
    // A sample dropped because a stop or a flush ended its wait was still taken: a failure
    // or S_FALSE here would tell the source to stop delivering.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT BaseRenderer::PrepareReceive(IMediaSample* sample, bool* timed, REFERENCE_TIME* start)
{
    ScopedLock lock(m_filterLock);
    HRESULT hr = m_inputPin.CheckStreaming();
    if (hr != S_OK) return hr;
    if (m_endOfStream) return VFW_E_SAMPLE_REJECTED_EOS;
    hr = m_inputPin.AcceptSampleType(sample);
    if (FAILED(hr)) return hr;

    REFERENCE_TIME stop = 0;
    *timed = SUCCEEDED(sample->GetTime(start, &stop));
    m_sampleWaiting = true;
    if (!m_transitionComplete.IsSet()) {
        if (m_state == State_Paused) OnReceiveFirstSample(sample);
        m_transitionComplete.Set();
    }
    return S_OK;
}

HRESULT BaseRenderer::WaitForRenderTime(bool timed, REFERENCE_TIME start)
{
    const HANDLE events[] = {m_abort.Handle(), m_wake.Handle(), m_clockEvent.Handle()};
    for (;;) {
        {
            ScopedLock lock(m_filterLock);
            if (m_state == State_Stopped || m_inputPin.IsFlushing()) return S_FALSE;
            if (m_state == State_Running) {
                if (!timed || !m_clock) return S_OK;
                if (!m_adviseSet) {
                    m_clockEvent.Reset();
                    DWORD_PTR cookie = 0;
                    const HRESULT hr = m_clock->AdviseTime(m_startTime, start,
                                                           reinterpret_cast<HEVENT>(m_clockEvent.Handle()), &cookie);
                    // A clock that cannot wait does not hold the sample back.
                    if (FAILED(hr)) return S_OK;
                    m_adviseCookie = cookie;
                    m_adviseSet = true;
                }
            }
        }
        const DWORD woken = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (woken == WAIT_FAILED) return E_UNEXPECTED;
        if (woken == WAIT_OBJECT_0 + 2) {
            ScopedLock lock(m_filterLock);
            // A signal of an advise cancelled meanwhile does not count.
            if (m_adviseSet && m_state == State_Running) {
                m_adviseSet = false;
                m_adviseCookie = 0;
                return S_OK;
            }
        }
    }
}

void BaseRenderer::Render(IMediaSample* sample, bool timed, REFERENCE_TIME start)
{
    if (DoRenderSample(sample) == S_OK) {
        InterlockedIncrement(&m_rendered);
        if (timed) m_seeking.SetRenderedTime(start);
    } else {
        InterlockedIncrement(&m_dropped);
    }
}

HRESULT BaseRenderer::EndOfStream()
{
    ScopedLock stream(m_streamLock);
    bool complete = false;
    {
        ScopedLock lock(m_filterLock);
        const HRESULT hr = m_inputPin.CheckStreaming();
        if (hr != S_OK) return hr;
        if (m_endOfStream) return S_OK;
        m_endOfStream = true;
        m_transitionComplete.Set();
        if (m_state == State_Running && !m_sampleWaiting) complete = TakeCompletion();
    }
    if (complete) NotifyComplete();
    return S_OK;
}

HRESULT BaseRenderer::BeginFlush()
{
    ScopedLock lock(m_filterLock);
    m_inputPin.SetFlushing(true);
    m_abort.Set();
    CancelAdvise();
    m_endOfStream = false;
    m_completeSent = false;
    return S_OK;
}

HRESULT BaseRenderer::EndFlush()
{
    // The flushed sample has left Receive once the streaming lock is ours.
    ScopedLock stream(m_streamLock);
    ScopedLock lock(m_filterLock);
    m_inputPin.SetFlushing(false);
    // What was rendered before the flush is no position of the stream that follows.
    m_seeking.ResetRenderedTime();
    if (m_state != State_Stopped) m_abort.Reset();
    if (m_state == State_Paused) m_transitionComplete.Reset();
    return S_OK;
}

LONG BaseRenderer::FramesRendered() const noexcept
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_rendered), 0, 0);
}

LONG BaseRenderer::FramesDropped() const noexcept
{
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_dropped), 0, 0);
}

void BaseRenderer::CancelAdvise()
{
    if (m_adviseSet && m_clock) m_clock->Unadvise(m_adviseCookie);
    m_adviseSet = false;
    m_adviseCookie = 0;
}

void BaseRenderer::BeginTransition(bool sampleHeld)
{
    if (!m_inputPin.IsConnected() || m_endOfStream || sampleHeld) {
        m_transitionComplete.Set();
    } else {
        m_transitionComplete.Reset();
    }
}

bool BaseRenderer::TakeCompletion()
{
    if (m_completeSent) return false;
    m_completeSent = true;
    return true;
}

void BaseRenderer::NotifyComplete()
{
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
}

} // namespace filterbase
