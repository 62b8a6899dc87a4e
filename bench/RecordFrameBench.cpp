// The record frame path at 1920 x 1080, as the frame-writer thread runs it each pass: the
// composed frame of a drawing surface on a real window (a new camera frame before each pass,
// untimed), a media buffer, the copy of the picture into it, the sample with its times, and
// WriteSample into a writer double that keeps the last three samples as a writer's queue
// does. Two buffer roads alternate in rounds: a new Media Foundation memory buffer for every
// picture, and the recording's buffer pool (a buffer the writer let go of is reused). Then,
// with 100 committed operations and pooled buffers, the pass for each view of the table
// (turned, zoomed, flipped), composed on the processor beside the platform's drawing.
//
//   RecordFrameBench [--frames N]

#include "BenchDrawing.h"
#include "BenchSupport.h"

#include <drawing/DrawDevice.h>
#include <drawing/MediaBufferLock.h>
#include <engines/RecordBufferPool.h>
#include <framework/ComPtr.h>

#include <windows.h>
#include <mfapi.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace
{
using bench::NowMs;
using bench::Summarise;
using bench::Timing;
constexpr UINT kWidth = 1920;
constexpr UINT kHeight = 1080;
constexpr size_t kWriterQueue = 3;

std::vector<UINT32> Frame(UINT width, UINT height, UINT32 seed)
{
    std::vector<UINT32> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | ((seed + static_cast<UINT32>(i) * 2654435761u) >> 8);
    return pixels;
}

// Keeps the last few samples, as a writer's queue keeps them until its encoder took them.
class QueueingWriter final : public IMFSinkWriter
{
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMFSinkWriter))) {
            *out = static_cast<IMFSinkWriter*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // On the bench's stack: the count frees nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP AddStream(IMFMediaType*, DWORD* index) override
    {
        *index = 0;
        return S_OK;
    }
    STDMETHODIMP SetInputMediaType(DWORD, IMFMediaType*, IMFAttributes*) override { return S_OK; }
    STDMETHODIMP BeginWriting() override { return S_OK; }
    STDMETHODIMP WriteSample(DWORD, IMFSample* sample) override
    {
        m_queue.emplace_back(sample);
        if (m_queue.size() > kWriterQueue) m_queue.pop_front();
        return S_OK;
    }
    STDMETHODIMP SendStreamTick(DWORD, LONGLONG) override { return S_OK; }
    STDMETHODIMP PlaceMarker(DWORD, void*) override { return S_OK; }
    STDMETHODIMP NotifyEndOfSegment(DWORD) override { return S_OK; }
    STDMETHODIMP Flush(DWORD) override
    {
        m_queue.clear();
        return S_OK;
    }
    STDMETHODIMP Finalize() override { return Flush(0); }
    STDMETHODIMP GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*) override { return E_NOTIMPL; }

private:
    std::deque<ComPtr<IMFSample>> m_queue;
};

struct Run
{
    std::vector<double> compose;
    std::vector<double> sample;
    std::vector<double> pass;
};

// One pass of the frame writer; false when a step failed.
bool Pass(DrawDevice& surface, RecordBufferPool* pool, IMFSinkWriter* writer, LONGLONG time, Run& run)
{
    const double start = NowMs();
    UINT32 width = 0;
    UINT32 height = 0;
    const BYTE* frame = surface.GetComposedFrame(&width, &height);
    const double composed = NowMs();
    if (!frame || !width || !height) return false;
    const DWORD size = width * height * 4;
    ComPtr<IMFMediaBuffer> buffer;
    HRESULT hr = pool ? pool->Take(size, buffer.Out()) : MFCreateMemoryBuffer(size, buffer.Out());
    ComPtr<IMFSample> sample;
    if (SUCCEEDED(hr)) hr = MFCreateSample(sample.Out());
    if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
    if (SUCCEEDED(hr)) {
        MediaBufferLock lock(buffer.Get());
        BYTE* scanLine0 = nullptr;
        LONG stride = 0;
        hr = lock.LockBuffer(static_cast<LONG>(width * 4), height, &scanLine0, &stride);
        if (SUCCEEDED(hr)) {
            for (UINT32 row = 0; row < height; ++row)
                memcpy(scanLine0 + static_cast<ptrdiff_t>(row) * stride, frame + static_cast<size_t>(row) * width * 4,
                       width * 4);
            lock.UnlockBuffer();
        }
    }
    if (SUCCEEDED(hr)) hr = buffer->SetCurrentLength(size);
    if (SUCCEEDED(hr)) hr = sample->SetSampleTime(time);
    if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(333333);
    if (SUCCEEDED(hr)) hr = writer->WriteSample(0, sample.Get());
    sample.Reset();
    buffer.Reset();
    const double end = NowMs();
    run.compose.push_back(composed - start);
    run.sample.push_back(end - composed);
    run.pass.push_back(end - start);
    return SUCCEEDED(hr);
}

void Print(const char* name, const Run& run)
{
    const Timing compose = Summarise(run.compose);
    const Timing sample = Summarise(run.sample);
    const Timing pass = Summarise(run.pass);
    printf("%s: %zu passes\n", name, run.pass.size());
    printf("  GetComposedFrame               mean %7.2f ms  median %7.2f ms\n", compose.mean, compose.median);
    printf("  buffer, copy, sample, write    mean %7.2f ms  median %7.2f ms\n", sample.mean, sample.median);
    printf("  whole pass                     mean %7.2f ms  median %7.2f ms\n", pass.mean, pass.median);
}

// The pooled pass for every view of the table, the processor's composition beside the
// platform's drawing; false when a step failed.
bool MeasureViews(DrawDevice& surface, RecordBufferPool& pool, QueueingWriter& writer,
                  const std::vector<UINT32>& frameA, const std::vector<UINT32>& frameB, int count)
{
    const UINT32 length = kWidth * kHeight * 4;
    printf("Record pass per view at %ux%u with 100 committed operations, pooled buffers (%d passes each road)\n",
           kWidth, kHeight, count);
    LONGLONG time = 0;
    bool ok = true;
    // The drawing is rendered at the record scale once after the commits, untimed.
    UINT32 width = 0;
    UINT32 height = 0;
    surface.GetComposedFrame(&width, &height);
    auto measure = [&](bool platform) {
        surface.ComposeThroughPlatform(platform);
        Run run;
        writer.Flush(0);
        for (int i = 0; i < count && ok; ++i) {
            surface.DrawFrame(reinterpret_cast<const BYTE*>((i & 1 ? frameB : frameA).data()), kWidth * 4, length, 0);
            ok = Pass(surface, &pool, &writer, time, run);
            time += 333333;
        }
        return run;
    };
    for (const bench::View& view : bench::ViewTable()) {
        bench::ApplyView(surface, view);
        const Run processor = measure(false);
        const Run platform = measure(true);
        if (!ok) break;
        const Timing compose = Summarise(processor.compose);
        const Timing pass = Summarise(processor.pass);
        const Timing platformCompose = Summarise(platform.compose);
        const Timing platformPass = Summarise(platform.pass);
        char name[64];
        bench::ViewName(view, name, sizeof(name));
        printf("composed %s mean %.1f ms median %.1f ms  pass mean %.1f ms median %.1f ms  (platform's drawing: "
               "composed mean %.1f ms, pass mean %.1f ms)\n",
               name, compose.mean, compose.median, pass.mean, pass.median, platformCompose.mean, platformPass.mean);
    }
    surface.ComposeThroughPlatform(false);
    bench::ApplyView(surface, bench::View{0.0f, 1.0f, FALSE, FALSE});
    writer.Flush(0);
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    const int frames = bench::FramesArgument(argc, argv, 300, 12);
    const bench::MediaSession session;

    HWND window = bench::BenchWindow(L"record bench", kWidth, kHeight);
    bench::WindowTargetPlatform platform;
    DrawDevice surface(platform);
    if (!bench::PrepareSurface(surface, window, kWidth, kHeight, TRUE)) return 1;
    surface.SetRecordSize(kWidth, kHeight);

    const std::vector<UINT32> frameA = Frame(kWidth, kHeight, 0x123456);
    const std::vector<UINT32> frameB = Frame(kWidth, kHeight, 0x654321);
    const UINT32 length = kWidth * kHeight * 4;

    QueueingWriter writer;
    RecordBufferPool pool;
    Run fresh;
    Run pooled;
    const int rounds = 4;
    const int perRound = std::max(3, frames / rounds);
    LONGLONG time = 0;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        for (RecordBufferPool* road : {static_cast<RecordBufferPool*>(nullptr), &pool}) {
            writer.Flush(0);
            for (int i = 0; i < perRound && ok; ++i) {
                // A new camera frame before each pass (untimed), as while recording.
                surface.DrawFrame(reinterpret_cast<const BYTE*>((i & 1 ? frameB : frameA).data()), kWidth * 4, length,
                                  0);
                ok = Pass(surface, road, &writer, time, road ? pooled : fresh);
                time += 333333;
            }
        }
    }
    writer.Finalize();
    if (!ok) {
        fprintf(stderr, "a step of the pass failed\n");
        return 1;
    }
    printf("Record frame path at %ux%u: composed frame -> buffer -> sample -> writer (queue of %zu)\n", kWidth, kHeight,
           kWriterQueue);
    Print("a new memory buffer per picture", fresh);
    Print("pooled buffers", pooled);
    printf("  pool allocations: %ld for %zu pictures\n", static_cast<long>(pool.Allocations()), pooled.pass.size());

    if (!platform.windowTarget || bench::CommitOperations(surface, platform.windowTarget, 0, 100) != 100 ||
        !MeasureViews(surface, pool, writer, frameA, frameB, std::max(5, frames / 30))) {
        fprintf(stderr, "a step of the pass per view failed\n");
        return 1;
    }

    surface.SetRecordSize(0, 0);
    DestroyWindow(window);
    return 0;
}
