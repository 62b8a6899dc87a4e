#pragma once
// The base of a renderer filter: one input pin "Input" whose samples are rendered on the
// delivering thread. A timed sample waits on the reference clock for its start time
// while the filter runs; an untimed one (or one without a clock) is rendered at once.
// While paused a sample waits until the filter runs, stops or is flushed; a sample whose
// wait a stop or a flush ends is dropped, and its Receive still succeeds. A type carried
// by a sample changes the type.
//
// A change to paused or running is complete once a sample is held or has arrived, the end
// of the stream is in, or the pin is unconnected (nothing is to come): until then Pause and
// Run return S_FALSE and GetState VFW_S_STATE_INTERMEDIATE. EC_COMPLETE is posted on each
// run that follows the end of the stream (and on each run while unconnected), once per run.
// IMediaSeeking and IMediaPosition pass to the upstream pin (SeekingPassThrough); when it
// cannot tell the current position, the start time of the last timed sample rendered
// answers, from its rendering until the next stop or the end of a flush.
//
// Locks, in the order they are taken: the streaming lock (held by Receive, EndOfStream
// and EndFlush for their whole call), then the interface lock (state, clock, pending
// sample), then the seeking's lock of the rendered time (held for nothing else). No wait
// happens under the interface lock, and no event goes to the graph under it.

#include <filterbase/BaseFilter.h>
#include <filterbase/BaseInputPin.h>
#include <filterbase/SeekingPassThrough.h>
#include <filterbase/Sync.h>

namespace filterbase
{

class BaseRenderer;

class RendererInputPin final : public BaseInputPin
{
public:
    RendererInputPin(BaseRenderer* renderer, CriticalSection* lock, const wchar_t* name) noexcept;

    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    HRESULT CheckMediaType(const MediaType* type) override;
    HRESULT SetMediaType(const MediaType* type) override;
    HRESULT CheckConnect(IPin* peer) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;

private:
    friend class BaseRenderer;
    BaseRenderer* const m_renderer;
};

class BaseRenderer : public BaseFilter, public IAMFilterMiscFlags
{
public:
    static constexpr const wchar_t* kInputPinName = L"Input";

    // A failure to create the renderer's events is reported through *result (E_OUTOFMEMORY).
    BaseRenderer(const CLSID& clsid, const wchar_t* name, IUnknown* outer, HRESULT* result) noexcept;
    ~BaseRenderer() override;

    FILTERBASE_DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IMediaFilter. Pause and Run: S_FALSE while the change is not complete.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    // Waits up to `milliseconds` for the change to complete: VFW_S_STATE_INTERMEDIATE (with
    // the state changed to) when it has not.
    STDMETHODIMP GetState(DWORD milliseconds, FILTER_STATE* state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;

    // IAMFilterMiscFlags: the graph counts this filter among its renderers.
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override { return 1; }
    BasePin* GetPin(int index) override;
    RendererInputPin* InputPin() noexcept { return &m_inputPin; }

    // The renderer's own part.
    virtual HRESULT CheckMediaType(const MediaType* type) = 0;
    virtual HRESULT SetMediaType(const MediaType* type);
    // S_OK when the sample was rendered; anything else counts it as dropped. The result
    // does not stop the stream.
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    virtual HRESULT CheckConnect(IPin* peer);
    virtual HRESULT CompleteConnect(IPin* peer);
    virtual HRESULT BreakConnect();
    // Entering and leaving the running state, under the interface lock.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // The sample that completes a pause; nothing is rendered for it by default (it is
    // rendered when the filter runs).
    virtual void OnReceiveFirstSample(IMediaSample* sample);

    // Streaming calls of the input pin.
    HRESULT Receive(IMediaSample* sample);
    HRESULT EndOfStream();
    HRESULT BeginFlush();
    HRESULT EndFlush();

    LONG FramesRendered() const noexcept;
    LONG FramesDropped() const noexcept;

private:
    HRESULT PrepareReceive(IMediaSample* sample, bool* timed, REFERENCE_TIME* start);
    // S_OK when the sample is due, S_FALSE when a stop or a flush ended the wait, another
    // failure when the wait failed.
    HRESULT WaitForRenderTime(bool timed, REFERENCE_TIME start);
    // DoRenderSample; a timed sample rendered becomes the current position of the seeking.
    void Render(IMediaSample* sample, bool timed, REFERENCE_TIME start);
    void CancelAdvise();
    // At a change to paused (under the interface lock): complete at once when nothing is to
    // come or `sampleHeld`, else once a sample or the end of stream arrives.
    void BeginTransition(bool sampleHeld);
    HRESULT TransitionResult() const noexcept { return m_transitionComplete.IsSet() ? S_OK : S_FALSE; }
    bool TakeCompletion();
    void NotifyComplete();

    RendererInputPin m_inputPin;
    SeekingPassThrough m_seeking;
    CriticalSection m_streamLock;
    Event m_abort{true};              // set while stopped or flushing: a waiting sample leaves
    Event m_wake{false};              // the state changed: a waiting sample looks again
    Event m_clockEvent{false};        // the reference clock's advise
    Event m_transitionComplete{true}; // the last change to paused or running is complete
    DWORD_PTR m_adviseCookie = 0;
    bool m_adviseSet = false;
    bool m_sampleWaiting = false;
    bool m_endOfStream = false;
    bool m_completeSent = false; // in this run
    volatile LONG m_rendered = 0;
    volatile LONG m_dropped = 0;
};

} // namespace filterbase
