// The live frame path as it stands: the test push source feeds untimed 1920 x 1080 RGB32
// samples through a DirectShow filter graph of the platform into COvVideoRenderer (made in
// process), as fast as the graph takes them, and the frame callback touches each frame as
// a consumer would. Two runs: the callback copies every frame into one preallocated buffer,
// then the callback only returns (the renderer's own overhead).
//
//   FramePathBench [--frames N]
//
// Per frame it reports the time from the source's Deliver reaching the renderer's input pin
// (stamped by a pass-through pin in front of it) to the callback's return, split into the
// renderer's part and the callback's; and the whole cycle from one callback's return to the
// next, which also holds the source's GetDeliveryBuffer and pattern fill (the fill is timed
// alone too, since it bounds the frame rate).

#include <renderer/OvVideoRenderer.h>
#include "BenchSupport.h"
#include "TestPushSource.h"

#include <filterbase/DirectShowIds.h>
#include <framework/ComPtr.h>
#include <renderer/IVideoRendererControl.h>

#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using testfilters::PushSourceOptions;
using testfilters::TestPushSource;

namespace
{

constexpr LONG kWidth = 1920;
constexpr LONG kHeight = 1080;
constexpr LONG kFrameBytes = kWidth * kHeight * 4;
constexpr long kCompletionTimeoutMs = 120000;

double TicksPerMicrosecond()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
}

LONGLONG Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

using Summary = bench::Timing;
using bench::Summarise;

// The consumer: stamps every call's entry and return into arrays sized up front, and copies
// the frame into one preallocated buffer when asked to. Lives on the stack of the run; its
// reference count never deletes it.
class ConsumerCallback final : public ISampleGrabberCB
{
public:
    ConsumerCallback(int frames, bool copy)
        : m_copy(copy), m_entry(frames), m_return(frames), m_frame(copy ? kFrameBytes : 0)
    {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
            *out = static_cast<ISampleGrabberCB*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }

    STDMETHODIMP SampleCB(double, IMediaSample*) override { return E_NOTIMPL; }
    STDMETHODIMP BufferCB(double, BYTE* buffer, LONG length) override
    {
        const LONGLONG entry = Now();
        if (m_copy && buffer && length > 0) {
            std::memcpy(m_frame.data(), buffer, std::min<size_t>(static_cast<size_t>(length), m_frame.size()));
        }
        if (m_count < m_entry.size()) {
            m_entry[m_count] = entry;
            m_return[m_count] = Now();
            ++m_count;
        }
        return S_OK;
    }

    size_t Count() const { return m_count; }
    const std::vector<LONGLONG>& Entries() const { return m_entry; }
    const std::vector<LONGLONG>& Returns() const { return m_return; }
    // The copied frame's first pixel, read so the copy cannot be thought dead.
    std::uint32_t FirstPixel() const
    {
        std::uint32_t pixel = 0;
        if (m_frame.size() >= sizeof(pixel)) std::memcpy(&pixel, m_frame.data(), sizeof(pixel));
        return pixel;
    }

private:
    volatile LONG m_references = 0;
    const bool m_copy;
    size_t m_count = 0; // written only on the renderer's streaming thread
    std::vector<LONGLONG> m_entry;
    std::vector<LONGLONG> m_return;
    std::vector<BYTE> m_frame;
};

// Stands in front of the renderer's input pin so that the source's Deliver call is stamped
// when it reaches the pin; everything else is handed straight to the renderer's pin. The
// source connects to this pin, the renderer's pin sees the source's pin as its peer.
class StampingPin final : public IPin, public IMemInputPin
{
public:
    StampingPin(IPin* pin, int frames) : m_pin(pin), m_delivered(frames) { m_pin.As(m_input); }

    bool IsReady() const { return m_pin && m_input; }
    const std::vector<LONGLONG>& Delivered() const { return m_delivered; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IPin) {
            *out = static_cast<IPin*>(this);
        } else if (iid == IID_IMemInputPin) {
            *out = static_cast<IMemInputPin*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }

    // IPin
    STDMETHODIMP Connect(IPin* pin, const AM_MEDIA_TYPE* type) override { return m_pin->Connect(pin, type); }
    STDMETHODIMP ReceiveConnection(IPin* pin, const AM_MEDIA_TYPE* type) override
    {
        return m_pin->ReceiveConnection(pin, type);
    }
    STDMETHODIMP Disconnect() override { return m_pin->Disconnect(); }
    STDMETHODIMP ConnectedTo(IPin** pin) override { return m_pin->ConnectedTo(pin); }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override { return m_pin->ConnectionMediaType(type); }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override { return m_pin->QueryPinInfo(info); }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override { return m_pin->QueryDirection(direction); }
    STDMETHODIMP QueryId(LPWSTR* id) override { return m_pin->QueryId(id); }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override { return m_pin->QueryAccept(type); }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override { return m_pin->EnumMediaTypes(types); }
    STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override
    {
        return m_pin->QueryInternalConnections(pins, count);
    }
    STDMETHODIMP EndOfStream() override { return m_pin->EndOfStream(); }
    STDMETHODIMP BeginFlush() override { return m_pin->BeginFlush(); }
    STDMETHODIMP EndFlush() override { return m_pin->EndFlush(); }
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        return m_pin->NewSegment(start, stop, rate);
    }

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override { return m_input->GetAllocator(allocator); }
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override
    {
        return m_input->NotifyAllocator(allocator, readOnly);
    }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override
    {
        return m_input->GetAllocatorRequirements(properties);
    }
    STDMETHODIMP ReceiveCanBlock() override { return m_input->ReceiveCanBlock(); }
    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        if (m_count < m_delivered.size()) m_delivered[m_count++] = Now();
        return m_input->Receive(sample);
    }
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override
    {
        return m_input->ReceiveMultiple(samples, count, processed);
    }

private:
    volatile LONG m_references = 0;
    ComPtr<IPin> m_pin;
    ComPtr<IMemInputPin> m_input;
    size_t m_count = 0; // written only on the source's streaming thread
    std::vector<LONGLONG> m_delivered;
};

struct RunResult
{
    bool ok = false;
    int frames = 0;
    double framesPerSecond = 0.0;
    Summary cycle;    // callback return -> next callback return, microseconds
    Summary latency;  // the source's Deliver reaching the renderer's pin -> callback return
    Summary callback; // inside the callback
    Summary renderer; // latency less the time inside the callback
};

void Fail(const char* step, HRESULT hr)
{
    std::fprintf(stderr, "FramePathBench: %s failed: 0x%08lx\n", step, static_cast<unsigned long>(hr));
}

HRESULT CreateRenderer(ComPtr<IBaseFilter>& filter)
{
    HRESULT hr = E_FAIL;
    filterbase::UnknownBase* object = COvVideoRenderer::CreateInstance(nullptr, &hr);
    if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // The new object has no reference yet: the query takes the first one.
    return object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.Out());
}

RunResult RunGraph(int frames, bool copy, double ticksPerMicrosecond)
{
    RunResult result;
    ConsumerCallback consumer(frames, copy); // both outlive the graph that calls them
    std::unique_ptr<StampingPin> stamping;
    {
        ComPtr<IGraphBuilder> graph;
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.Out());
        if (FAILED(hr)) return Fail("creating the filter graph", hr), result;
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEvent> events;
        hr = graph.As(control);
        if (SUCCEEDED(hr)) hr = graph.As(events);
        if (FAILED(hr)) return Fail("querying the graph's control", hr), result;

        PushSourceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.frameCount = frames;
        options.firstStart = PushSourceOptions::kUntimed;
        TestPushSource* source = nullptr;
        hr = TestPushSource::Create(options, &source);
        if (FAILED(hr)) return Fail("creating the push source", hr), result;
        ComPtr<IBaseFilter> sourceFilter;
        sourceFilter.Attach(source);

        ComPtr<IBaseFilter> renderer;
        ComPtr<IVideoRendererControl> rendererControl;
        ComPtr<IPin> rendererPin;
        hr = CreateRenderer(renderer);
        if (SUCCEEDED(hr)) hr = renderer.As(rendererControl);
        if (SUCCEEDED(hr)) hr = renderer->FindPin(L"Input", rendererPin.Out());
        if (SUCCEEDED(hr)) {
            stamping = std::make_unique<StampingPin>(rendererPin.Get(), frames);
            if (!stamping->IsReady()) hr = E_NOINTERFACE;
        }
        if (SUCCEEDED(hr)) hr = rendererControl->SetCallback(&consumer);
        if (SUCCEEDED(hr)) hr = graph->AddFilter(sourceFilter.Get(), L"Source");
        if (SUCCEEDED(hr)) hr = graph->AddFilter(renderer.Get(), L"Ov VideoRender");
        if (SUCCEEDED(hr)) hr = graph->ConnectDirect(source->OutputPin(), stamping.get(), nullptr);
        if (FAILED(hr)) return Fail("building source -> renderer", hr), result;

        hr = control->Run();
        if (FAILED(hr)) return Fail("running the graph", hr), result;
        long code = 0;
        hr = events->WaitForCompletion(kCompletionTimeoutMs, &code);
        control->Stop();
        if (hr != S_OK || code != EC_COMPLETE) {
            Fail("waiting for the end of the stream", FAILED(hr) ? hr : E_FAIL);
            return result;
        }
        if (source->LastDeliveryResult() != S_OK) {
            return Fail("delivering", source->LastDeliveryResult()), result;
        }
        rendererControl->SetCallback(nullptr);
    }

    const size_t count = consumer.Count();
    const auto& entries = consumer.Entries();
    const auto& returns = consumer.Returns();
    const auto& delivered = stamping->Delivered();
    if (count != static_cast<size_t>(frames)) {
        std::fprintf(stderr, "FramePathBench: %u of %d frames reached the callback\n", static_cast<unsigned>(count),
                     frames);
        return result;
    }
    std::vector<double> cycle;
    std::vector<double> inside;
    std::vector<double> latency;
    std::vector<double> renderer;
    cycle.reserve(count);
    inside.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const double in = static_cast<double>(returns[n] - entries[n]) / ticksPerMicrosecond;
        const double whole = static_cast<double>(returns[n] - delivered[n]) / ticksPerMicrosecond;
        inside.push_back(in);
        latency.push_back(whole);
        renderer.push_back(whole - in);
        if (n > 0) cycle.push_back(static_cast<double>(returns[n] - returns[n - 1]) / ticksPerMicrosecond);
    }
    result.ok = true;
    result.frames = static_cast<int>(count);
    result.framesPerSecond = static_cast<double>(count - 1) * 1e6 /
                             (static_cast<double>(returns[count - 1] - returns[0]) / ticksPerMicrosecond);
    result.cycle = Summarise(cycle);
    result.callback = Summarise(inside);
    result.latency = Summarise(latency);
    result.renderer = Summarise(renderer);
    if (copy) std::printf("  (first copied pixel 0x%08x)\n", consumer.FirstPixel());
    return result;
}

// The push source's pattern fill of one frame, timed alone on a buffer of the same size.
Summary TimeSourceFill(int frames, double ticksPerMicrosecond)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    std::vector<double> times;
    times.reserve(frames);
    for (int n = 0; n < frames; ++n) {
        const LONGLONG begin = Now();
        const LONG count = static_cast<LONG>(pixels.size());
        for (LONG i = 0; i < count; ++i) pixels[i] = TestPushSource::PixelValue(n, i % kWidth, i / kWidth);
        times.push_back(static_cast<double>(Now() - begin) / ticksPerMicrosecond);
    }
    volatile std::uint32_t sink = pixels[pixels.size() / 2];
    (void)sink;
    return Summarise(times);
}

void Print(const char* name, const RunResult& run)
{
    std::printf("%s: %d frames, %.1f frames/s\n", name, run.frames, run.framesPerSecond);
    std::printf("  delivery -> callback return  mean %9.1f us  median %9.1f us\n", run.latency.mean,
                run.latency.median);
    std::printf("    renderer                   mean %9.1f us  median %9.1f us\n", run.renderer.mean,
                run.renderer.median);
    std::printf("    inside the callback        mean %9.1f us  median %9.1f us\n", run.callback.mean,
                run.callback.median);
    std::printf("  whole cycle (incl. source)   mean %9.1f us  median %9.1f us\n", run.cycle.mean, run.cycle.median);
}

} // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: FramePathBench [--frames N]\n");
            return 2;
        }
    }
    if (frames < 2 || frames > 100000) {
        std::fprintf(stderr, "FramePathBench: --frames must be 2..100000\n");
        return 2;
    }

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) return Fail("CoInitializeEx", com), 1;
    const double ticksPerMicrosecond = TicksPerMicrosecond();

    std::printf("Frame path: push source -> COvVideoRenderer, untimed %ldx%ld RGB32\n", kWidth, kHeight);
    const Summary fill = TimeSourceFill(std::min(frames, 60), ticksPerMicrosecond);
    std::printf("source pattern fill alone: mean %.1f us  median %.1f us per frame\n", fill.mean, fill.median);

    const RunResult withCopy = RunGraph(frames, true, ticksPerMicrosecond);
    const RunResult withoutCopy = withCopy.ok ? RunGraph(frames, false, ticksPerMicrosecond) : RunResult{};
    int status = 1;
    if (withCopy.ok && withoutCopy.ok) {
        Print("callback copies the frame", withCopy);
        Print("callback returns at once (renderer overhead)", withoutCopy);
        status = 0;
    }
    CoUninitialize();
    return status;
}
