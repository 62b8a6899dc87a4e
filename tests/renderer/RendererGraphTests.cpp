// OvVideoRenderer.dll in a real DirectShow graph: the test push source feeds it through the
// platform's filter graph, memory allocator and clock, and every frame that reaches the
// callback is compared with what the source sent.

#include "RendererTestSupport.h"
#include "TestPushSource.h"

#include <filterbase/DirectShowIds.h>
#include <filterbase/MediaType.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using renderertest::ComScope;
using renderertest::FrameRecorder;
using renderertest::HoldsPattern;
using renderertest::RecordedFrame;
using renderertest::RendererLibrary;
using testfilters::PushSourceOptions;
using testfilters::TestPushSource;

namespace
{

// In milliseconds. It bounds one wait, or one whole polling loop in RunToCompletion and
// TakeCompletions, so a test that chains several waits can take a multiple of it before it fails.
constexpr DWORD kCompletionTimeout = 10000;

// Source -> renderer in a filter graph of the platform, with the recorder as callback.
class RendererGraph
{
public:
    // A step that fails is recorded without ending the test, because gtest's fatal assertions
    // cannot be used in a constructor. The pointers it should have filled stay null, so a test has
    // to assert IsBuilt() before it calls anything else.
    explicit RendererGraph(const PushSourceOptions& options, bool withCallback = true)
    {
        EXPECT_HRESULT_SUCCEEDED(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, m_graph.Out()));
        if (!m_graph) return;
        m_graph.As(m_control);
        m_graph.As(m_events);

        TestPushSource* source = nullptr;
        EXPECT_HRESULT_SUCCEEDED(TestPushSource::Create(options, &source));
        m_source = source;
        m_sourceFilter.Attach(source);

        EXPECT_HRESULT_SUCCEEDED(RendererLibrary::Instance().CreateFilter(m_renderer.Out()));
        if (!m_renderer || !m_source) return;
        m_renderer.As(m_rendererControl);
        // The pin is looked up by its identifier. If the lookup fails, m_rendererPin stays null
        // and IsBuilt() reports it.
        m_renderer->FindPin(L"Input", m_rendererPin.Out());
        if (withCallback) {
            EXPECT_EQ(m_rendererControl->SetCallback(&m_recorder), S_OK);
        }

        // Both filters must belong to the graph before Connect(): ConnectDirect joins pins of
        // filters the graph already holds. Joining the graph also gives the renderer the event
        // sink through which its EC_COMPLETE travels.
        EXPECT_EQ(m_graph->AddFilter(m_sourceFilter.Get(), L"Source"), S_OK);
        EXPECT_EQ(m_graph->AddFilter(m_renderer.Get(), L"Ov VideoRender"), S_OK);
    }

    ~RendererGraph()
    {
        // Filters moved by a test on their own are stopped in the graph's order first: the
        // renderer lets go of a sample it holds, then the source's thread can end.
        if (m_renderer) m_renderer->Stop();
        if (m_sourceFilter) m_sourceFilter->Stop();
        if (m_control) m_control->Stop();
        // The pin and control interfaces go before the filter they were taken from, and the graph
        // goes last. Once m_sourceFilter is reset, m_source must not be used any more.
        m_rendererPin.Reset();
        m_rendererControl.Reset();
        m_renderer.Reset();
        m_sourceFilter.Reset();
        m_events.Reset();
        m_control.Reset();
        m_graph.Reset();
    }

    // m_renderer needs no test of its own: its control interface and its pin are fetched from it,
    // so they can be set only when it exists.
    bool IsBuilt() const { return m_graph && m_control && m_events && m_source && m_rendererControl && m_rendererPin; }

    // ConnectDirect puts no other filter between the two pins, so a refused type fails here
    // instead of being converted on the way. The null media type leaves the choice of type to the
    // pins.
    HRESULT Connect() { return m_graph->ConnectDirect(m_source->OutputPin(), m_rendererPin.Get(), nullptr); }

    // Runs until EC_COMPLETE (S_OK), an abort (E_FAIL), another failure, or the timeout
    // (E_ABORT). Events left from an earlier run are drained first.
    HRESULT RunToCompletion()
    {
        // The event handle arrives as an integer and belongs to the graph, so it is cast for
        // waiting and must not be closed here.
        OAEVENT queued = 0;
        HRESULT hr = m_events->GetEventHandle(&queued);
        if (FAILED(hr)) return hr;
        long code = 0;
        LONG_PTR param1 = 0;
        LONG_PTR param2 = 0;
        while (m_events->GetEvent(&code, &param1, &param2, 0) == S_OK) m_events->FreeEventParams(code, param1, param2);
        // Run may answer S_FALSE while the filters are still getting ready, which is a success;
        // only a failure code ends the attempt. The graph is still running when this method
        // returns S_OK, so a test that wants a second pass has to stop it first.
        hr = m_control->Run();
        if (FAILED(hr)) return hr;
        const DWORD begin = GetTickCount();
        for (;;) {
            while (m_events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
                m_events->FreeEventParams(code, param1, param2);
                if (code == EC_COMPLETE) return S_OK;
                if (code == EC_ERRORABORT || code == EC_USERABORT) return E_FAIL;
            }
            // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x00000100 gives 0x200, or 512 ms. The timeout test must come before the wait, as
            // kCompletionTimeout - spent would otherwise wrap to a huge value. After 2500 ms, 7500
            // ms are left to wait; an event of another kind just starts the loop again with the
            // remainder.
            const DWORD spent = GetTickCount() - begin;
            if (spent >= kCompletionTimeout) return E_ABORT;
            WaitForSingleObject(reinterpret_cast<HANDLE>(queued), kCompletionTimeout - spent);
        }
    }

    // Both counters come from the renderer's IQualProp. A failure gives -1, which matches no count
    // a test expects, so it cannot pass for "nothing dropped".
    int Dropped() const { return QualityCount(&IQualProp::get_FramesDroppedInRenderer); }
    int Drawn() const { return QualityCount(&IQualProp::get_FramesDrawn); }

    // Members are destroyed in reverse order, so standing first makes this the last to go. Nothing
    // here empties it between runs, so the frames of several runs add up.
    FrameRecorder m_recorder; // outlives the filters that call it
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEvent> m_events;
    // A plain pointer beside m_sourceFilter, which holds the reference. It gives access to what
    // IBaseFilter does not offer, such as OutputPin and the waits on single deliveries.
    TestPushSource* m_source = nullptr;
    ComPtr<IBaseFilter> m_sourceFilter;
    ComPtr<IBaseFilter> m_renderer;
    ComPtr<IVideoRendererControl> m_rendererControl;
    ComPtr<IPin> m_rendererPin;

private:
    // The getter is chosen by a member pointer, which must carry the COM calling convention to
    // match the interface's methods. The interface is queried anew on each call and released on
    // return.
    int QualityCount(HRESULT (STDMETHODCALLTYPE IQualProp::*read)(int*)) const
    {
        ComPtr<IQualProp> quality;
        if (FAILED(m_renderer.As(quality))) return -1;
        int count = -1;
        return SUCCEEDED((quality.Get()->*read)(&count)) ? count : -1;
    }
};

// Every test here starts with the renderer library loaded; a fatal failure in SetUp makes gtest
// skip the test body.
class RendererGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(RendererLibrary::Instance().IsLoaded()); }

    // As a fixture member it lives from before SetUp until after the test body. The graphs are
    // locals of the body, so their interfaces are released while this scope still exists.
    ComScope m_com;
};

// A negative height marks a top-down picture in a video format. The number of rows is its
// magnitude, so -48 gives 48 and buffer sizes come out positive.
LONG Rows(LONG height)
{
    return height < 0 ? -height : height;
}

// ---------------------------------------------------------------------------------------
// Frames through the graph

struct StreamCase
{
    // Shown by PrintTo in failure messages and used as the suffix of the test's name, so it must
    // be unique within the suite and hold no spaces or punctuation.
    const char* name;
    GUID formatType;
    LONG width;
    // Negative for a top-down picture, and passed on with its sign to the source and to the
    // expected media type.
    LONG height;
    int frames;
};

// gtest finds this overload by argument-dependent lookup and prints the name; without it, a
// failure would show the struct as raw bytes.
void PrintTo(const StreamCase& value, std::ostream* out)
{
    *out << value.name;
}

// Parameters are added through WithParamInterface because the fixture already derives from
// ::testing::Test by way of RendererGraphTest, whose COM scope and library check are needed here
// too.
class RendererStreamTest : public RendererGraphTest, public ::testing::WithParamInterface<StreamCase>
{
};

TEST_P(RendererStreamTest, EveryFrameReachesTheCallbackOnceWithItsPixels)
{
    const StreamCase& stream = GetParam();
    PushSourceOptions options;
    options.formatType = stream.formatType;
    options.width = stream.width;
    options.height = stream.height;
    options.frameCount = stream.frames;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);

    // The call fills in a media type whose format block the caller has to free, which
    // FreeMediaType does after the comparison. The comparison covers the sign of the height too,
    // since the expected type is built from the same signed value.
    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(graph.m_rendererControl->GetConnectedMediaType(&connected), S_OK);
    const filterbase::MediaType offered =
        testfilters::MakeVideoType(MEDIASUBTYPE_RGB32, stream.formatType, stream.width, stream.height);
    EXPECT_TRUE(offered.Equals(connected));
    filterbase::FreeMediaType(connected);

    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const auto frames = graph.m_recorder.Frames();
    // A fatal check, because the loop below indexes by the frame's number and would read past the
    // end if frames were missing.
    ASSERT_EQ(frames.size(), static_cast<size_t>(stream.frames));
    for (int n = 0; n < stream.frames; ++n) {
        // Four bytes per pixel leave no row padding, even for an odd width: 33 x 7 gives 33 * 7 *
        // 4 = 924 bytes. The top-down 64 x -48 gives 12288, the same as its bottom-up twin.
        EXPECT_EQ(frames[n].length, stream.width * Rows(stream.height) * 4) << "frame " << n;
        EXPECT_EQ(frames[n].sampleTime, 0.0);
        // The pattern is checked for frame number n at position n. Together with the exact count,
        // this catches a frame that is lost, repeated or out of order, not only one with damaged
        // pixels.
        EXPECT_TRUE(HoldsPattern(frames[n], n, stream.width, Rows(stream.height), &TestPushSource::PixelValue))
            << "frame " << n;
    }
    // The renderer's own counters must agree with what the callback saw: all frames drawn, none
    // dropped.
    EXPECT_EQ(graph.Drawn(), stream.frames);
    EXPECT_EQ(graph.Dropped(), 0);
}

// The cases vary one thing or another: both format types, both row orders, a width of 33 that is
// no multiple of four, and a large picture of 8294400 bytes per frame.
INSTANTIATE_TEST_SUITE_P(Streams, RendererStreamTest,
                         ::testing::Values(StreamCase{"VideoInfoBottomUp", FORMAT_VideoInfo, 64, 48, 12},
                                           StreamCase{"VideoInfo2", FORMAT_VideoInfo2, 80, 60, 12},
                                           StreamCase{"TopDown", FORMAT_VideoInfo, 64, -48, 12},
                                           StreamCase{"OddWidth", FORMAT_VideoInfo2, 33, 7, 5},
                                           StreamCase{"FullHd", FORMAT_VideoInfo, 1920, 1080, 3}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Frame 2 is sent with too little data. The run still ends with S_OK and the later frames arrive,
// so the renderer must skip the sample without making the source give up.
TEST_F(RendererGraphTest, ShortSampleIsDroppedAndTheStreamGoesOn)
{
    PushSourceOptions options;
    options.frameCount = 6;
    options.shortFrame = 2;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    const auto frames = graph.m_recorder.Frames();
    ASSERT_EQ(frames.size(), 5u);
    // Maps the position in the recorder to the number the source gave the frame. From index 2 on
    // they differ by one: frames[2] must hold the pattern of frame 3.
    const int expected[] = {0, 1, 3, 4, 5};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].length, 64 * 48 * 4);
        EXPECT_TRUE(HoldsPattern(frames[i], expected[i], 64, 48, &TestPushSource::PixelValue)) << "frame " << i;
    }
    EXPECT_EQ(graph.Dropped(), 1);
    EXPECT_EQ(graph.Drawn(), 5);
}

// From frame 3 on, the source sends a smaller, top-down picture and announces it on the sample
// itself, without a new connection. The renderer has to switch before it works out the length of
// that very frame.
TEST_F(RendererGraphTest, TypeCarriedByASampleChangesTheFrameLength)
{
    PushSourceOptions options;
    options.frameCount = 6;
    options.typeChangeFrame = 3;
    options.changedWidth = 32;
    options.changedHeight = -24;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    const auto frames = graph.m_recorder.Frames();
    ASSERT_EQ(frames.size(), 6u);
    for (int n = 0; n < 6; ++n) {
        // Frames 0 to 2 are 64 * 48 * 4 = 12288 bytes, frames 3 to 5 are 32 * 24 * 4 = 3072. Frame
        // 3 itself already has the new size.
        const LONG width = n < 3 ? 64 : 32;
        const LONG rows = n < 3 ? 48 : 24;
        EXPECT_EQ(frames[n].length, width * rows * 4) << "frame " << n;
        EXPECT_TRUE(HoldsPattern(frames[n], n, width, rows, &TestPushSource::PixelValue)) << "frame " << n;
    }
    // After the run, the connected type reported must be the one the sample brought, with its
    // height of -24, and no longer the one agreed at connection.
    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(graph.m_rendererControl->GetConnectedMediaType(&connected), S_OK);
    const filterbase::MediaType changed = testfilters::MakeVideoType(MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 32, -24);
    EXPECT_TRUE(changed.Equals(connected));
    filterbase::FreeMediaType(connected);
}

TEST_F(RendererGraphTest, WithoutCallbackTheStreamRunsToItsEnd)
{
    PushSourceOptions options;
    options.frameCount = 5;
    RendererGraph graph(options, false);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    // A frame counts as drawn even when there is no callback to receive it: the counter reaches 5
    // while the recorder stays empty.
    EXPECT_EQ(graph.Drawn(), 5);
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
}

TEST_F(RendererGraphTest, EveryRunDeliversTheStreamAgain)
{
    PushSourceOptions options;
    options.frameCount = 4;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    // RunToCompletion leaves the graph running, so it has to be stopped here for the source to
    // begin again at frame 0. The second call first throws away events left from the first run, so
    // that an old EC_COMPLETE cannot end it early.
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Stop());
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const auto frames = graph.m_recorder.Frames();
    ASSERT_EQ(frames.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        // Both runs stand one after the other in the recorder, 4 + 4 frames; position 5 must hold
        // frame 5 % 4 = 1 of the second run.
        EXPECT_TRUE(HoldsPattern(frames[n], n % 4, 64, 48, &TestPushSource::PixelValue)) << "frame " << n;
    }
}

TEST_F(RendererGraphTest, PausedGraphHoldsTheFirstFrameUntilItRuns)
{
    PushSourceOptions options;
    options.frameCount = 5;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);

    // A connected graph may answer S_FALSE while it waits for the first sample, so any success
    // code is accepted; GetState then waits for the pause to complete.
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Pause());
    OAFilterState state = State_Stopped;
    // The pause completes with the first sample, which is not rendered yet.
    ASSERT_EQ(graph.m_control->GetState(kCompletionTimeout, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    ASSERT_TRUE(graph.m_source->WaitUntilDelivering(0, kCompletionTimeout));
    // Leaves time for a mistake to show: a renderer that rendered while paused would reach the
    // recorder, and one that did not block the source would let it start a second frame.
    Sleep(50);
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
    // Exactly one frame has been started, because the source's thread is still inside the delivery
    // of frame 0 while the renderer holds it.
    EXPECT_EQ(graph.m_source->FramesStarted(), 1);

    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const auto frames = graph.m_recorder.Frames();
    // The held frame must come out once when the graph runs: a lost one would give 4, a doubled
    // one 6.
    ASSERT_EQ(frames.size(), 5u);
    for (int n = 0; n < 5; ++n) {
        EXPECT_TRUE(HoldsPattern(frames[n], n, 64, 48, &TestPushSource::PixelValue)) << "frame " << n;
    }
}

TEST_F(RendererGraphTest, EndOfStreamWhilePausedCompletesOnceRunning)
{
    PushSourceOptions options;
    // With no frames the source sends nothing but the end of the stream, and that alone has to
    // complete the pause, as no sample will follow.
    options.frameCount = 0;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Pause());
    OAFilterState state = State_Stopped;
    ASSERT_EQ(graph.m_control->GetState(kCompletionTimeout, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    // RunToCompletion drains the queue before it calls Run. An EC_COMPLETE posted too early,
    // during the pause, would be discarded there, and if no other followed, the result would be
    // E_ABORT. S_OK therefore shows that the event belongs to the running state.
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
}

TEST_F(RendererGraphTest, SamplesAfterEndOfStreamOrStopAreRejected)
{
    PushSourceOptions options;
    options.frameCount = 0;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    // The test delivers by hand through the renderer's own input pin, with a buffer from the
    // allocator of that connection. The buffer is taken before the stop, while the allocator still
    // hands them out, and the same sample serves for both attempts.
    ComPtr<IMemInputPin> input;
    ASSERT_EQ(graph.m_rendererPin.As(input), S_OK);
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(input->GetAllocator(allocator.Out()), S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    // The full length of a 64 x 48 frame, so the refusal cannot be put down to a short sample.
    sample->SetActualDataLength(64 * 48 * 4);
    EXPECT_EQ(input->Receive(sample.Get()), VFW_E_SAMPLE_REJECTED_EOS);

    // The graph was still running above, so the end of stream was the reason for the refusal. Once
    // stopped, the state is the reason, and it applies to an end of stream just as to a sample.
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Stop());
    EXPECT_EQ(input->Receive(sample.Get()), VFW_E_WRONG_STATE);
    EXPECT_EQ(graph.m_rendererPin->EndOfStream(), VFW_E_WRONG_STATE);
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
}

TEST_F(RendererGraphTest, ConnectedRendererIsIntermediateUntilASampleArrives)
{
    PushSourceOptions options;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    // Only the renderer pauses: no sample can come.
    ASSERT_EQ(graph.m_renderer->Pause(), S_FALSE);
    FILTER_STATE state = State_Stopped;
    // Waits 20 ms for a sample that cannot come, since the source is still stopped. GetState names
    // the state being entered even while the change is incomplete, so the state reads paused
    // although the result says intermediate.
    EXPECT_EQ(graph.m_renderer->GetState(20, &state), VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(state, State_Paused);
    ASSERT_EQ(graph.m_renderer->Stop(), S_OK);
    EXPECT_EQ(graph.m_renderer->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

// ---------------------------------------------------------------------------------------
// State changes of the renderer on its own, in a graph: what each returns, what GetState
// says after it, the EC_COMPLETE events it posts, and what becomes of a sample it holds

// Where the renderer is before the change. The source's thread has nothing more to send
// in any of these, so that only the change itself moves the renderer.
enum class Start
{
    StoppedUnconnected,
    StoppedConnected,
    PausedUnconnected,  // ran, then paused
    PausedWaiting,      // connected, paused alone: no sample can come
    PausedHolding,      // the source's only frame is held
    PausedAtEnd,        // end of stream arrived while paused
    PausedAfterEnd,     // ran to the end of the stream, then paused
    RunningUnconnected, // its EC_COMPLETE taken
    RunningEmpty,       // both frames rendered, no end of stream: nothing held
    RunningHolding,     // the source's only frame waits for its time, a minute ahead
    RunningAtEnd,       // ran to the end of the stream, EC_COMPLETE taken
    RunningRendered,    // both timed frames (0 and 40 ms) rendered, no end of stream
};

enum class Change
{
    // Each change is applied to the renderer alone. The graph and the source stay as Reach left
    // them.
    Pause,
    Run,
    Stop,
    Flush, // BeginFlush and EndFlush on the input pin
};

// Marks a column a row does not test. E_PENDING can therefore not be used as an expected result in
// those columns.
constexpr HRESULT kNotChecked = E_PENDING;

struct StateCase
{
    // Also the suffix of the test's name, so it must be unique among the rows and purely
    // alphanumeric.
    const char* name;
    Start start;
    Change change;
    HRESULT result;      // of the change (of BeginFlush for a flush)
    // With a timeout of 0 GetState does not wait, so this is the renderer's answer at that moment.
    HRESULT stateResult; // GetState(0) after it
    FILTER_STATE state;
    int completions;      // EC_COMPLETE events the change posts
    HRESULT heldDelivery; // what Receive returns for the sample held, or kNotChecked
    // What Receive returns for a new untimed sample pushed after the change, the renderer
    // run first when the change left it paused or stopped; a sample taken is rendered.
    HRESULT nextDelivery = kNotChecked;
    // What IMediaSeeking::GetCurrentPosition answers after the change (the source does not
    // seek), and the position it gives on success.
    HRESULT positionResult = kNotChecked;
    // In units of 100 ns, so 400000 is 40 ms. It is compared only when positionResult is S_OK, and
    // also as seconds through IMediaPosition, where it must read 0.04.
    LONGLONG position = 0;
};

void PrintTo(const StateCase& value, std::ostream* out)
{
    *out << value.name;
}

// Lists the starts that stay unconnected; any value added to Start counts as connected unless it
// is named here.
bool IsConnected(Start start)
{
    return start != Start::StoppedUnconnected && start != Start::PausedUnconnected &&
           start != Start::RunningUnconnected;
}

PushSourceOptions OptionsFor(Start start)
{
    PushSourceOptions options;
    // Off by default, so that the source falls silent after its last frame. With an end of stream
    // behind the frames, the "holding" and "empty" starts would drift on to the end of the stream
    // by themselves.
    options.endOfStream = false;
    switch (start) {
    case Start::PausedHolding: options.frameCount = 1; break;
    case Start::RunningHolding:
        options.frameCount = 1;
        // 600000000 units of 100 ns are 60 seconds, well beyond the 10 second timeouts, so the
        // frame cannot fall due during the test.
        options.firstStart = 600000000;
        break;
    // Reach waits for the delivery of frame 1, the second one, so two frames are needed here and
    // for RunningRendered.
    case Start::RunningEmpty: options.frameCount = 2; break;
    case Start::RunningRendered:
        options.frameCount = 2;
        options.firstStart = 0;
        break;
    case Start::PausedAtEnd:
    case Start::PausedAfterEnd:
    case Start::RunningAtEnd:
        options.frameCount = 0;
        options.endOfStream = true;
        break;
    // For the remaining starts the source is either unconnected or left stopped, so its frame
    // count does not matter.
    default: break;
    }
    return options;
}

// The graph with a reference clock and every EC_COMPLETE passed to the test; the filters
// change state on their own calls, the renderer before the source as the graph does it.
class StateGraph : public RendererGraph
{
public:
    explicit StateGraph(const PushSourceOptions& options) : RendererGraph(options)
    {
        if (!IsBuilt()) return;
        // The clock the graph chooses, handed to its filters.
        EXPECT_HRESULT_SUCCEEDED(m_graph->SetDefaultSyncSource());
        ComPtr<IMediaFilter> graphFilter;
        EXPECT_HRESULT_SUCCEEDED(m_graph.As(graphFilter));
        if (graphFilter) {
            EXPECT_HRESULT_SUCCEEDED(graphFilter->GetSyncSource(m_clock.Out()));
        }
        // Wine's system clock starts its advise thread at the first advise; released while
        // that thread is still starting (an advise cancelled at once, then the graph released),
        // the clock waits for the thread for ever. One advise that has fired first avoids it.
        if (m_clock) {
            // An auto-reset event for a single advise that is due at once (base time now, offset
            // 0). The handle is closed after the wait, since the clock needs it in order to
            // signal.
            HANDLE due = CreateEventW(nullptr, FALSE, FALSE, nullptr);
            REFERENCE_TIME now = 0;
            m_clock->GetTime(&now);
            DWORD_PTR cookie = 0;
            EXPECT_HRESULT_SUCCEEDED(m_clock->AdviseTime(now, 0, reinterpret_cast<HEVENT>(due), &cookie));
            EXPECT_EQ(WaitForSingleObject(due, kCompletionTimeout), WAIT_OBJECT_0);
            CloseHandle(due);
        }
        // By default the graph keeps the filters' EC_COMPLETE to itself and posts one of its own
        // when every renderer has finished. With that handling cancelled the renderer's events
        // come through one by one, with the filter in the second parameter, which TakeCompletions
        // compares.
        EXPECT_HRESULT_SUCCEEDED(m_events->CancelDefaultHandling(EC_COMPLETE));
    }

    // The renderer goes first because a renderer that is still stopped rejects samples with
    // VFW_E_WRONG_STATE, and the source may push as soon as it is paused. The result returned is
    // the renderer's; the source's is not looked at.
    HRESULT PauseBoth()
    {
        const HRESULT hr = m_renderer->Pause();
        m_sourceFilter->Pause();
        return hr;
    }
    // Both filters get the same start time, so they agree on stream time zero. As it is the
    // clock's current time, a sample stamped 0 is due at once and one stamped 400000 is due 40 ms
    // later. Running again after a pause counts from zero anew.
    HRESULT RunBoth()
    {
        REFERENCE_TIME now = 0;
        m_clock->GetTime(&now);
        const HRESULT hr = m_renderer->Run(now);
        m_sourceFilter->Run(now);
        return hr;
    }
    // Runs the renderer without touching the source, which keeps sending, or keeps silent, as
    // before.
    HRESULT RunRenderer()
    {
        REFERENCE_TIME now = 0;
        m_clock->GetTime(&now);
        return m_renderer->Run(now);
    }

    // The renderer's EC_COMPLETE events queued by now; with `wait`, waits up to the timeout
    // for the first one.
    int TakeCompletions(bool wait = false)
    {
        OAEVENT queued = 0;
        // -1 equals no count that a caller compares with, so the failure shows up in the test.
        if (FAILED(m_events->GetEventHandle(&queued))) return -1;
        int count = 0;
        const DWORD begin = GetTickCount();
        for (;;) {
            long code = 0;
            LONG_PTR param1 = 0;
            LONG_PTR param2 = 0;
            while (m_events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
                // Only events that name this renderer are counted, but all are taken and freed, so
                // each call also leaves the queue empty for the next count.
                if (code == EC_COMPLETE && param2 == reinterpret_cast<LONG_PTR>(m_renderer.Get())) ++count;
                m_events->FreeEventParams(code, param1, param2);
            }
            const DWORD spent = GetTickCount() - begin;
            // Without `wait` one pass over the queue is enough. With it, the loop ends after the
            // first pass that found a completion; two found in the same pass return 2, which Reach
            // treats as an error.
            if (!wait || count > 0 || spent >= kCompletionTimeout) return count;
            WaitForSingleObject(reinterpret_cast<HANDLE>(queued), kCompletionTimeout - spent);
        }
    }

    // Brings the renderer (and the source) to `start`; false when a step went wrong.
    bool Reach(Start start)
    {
        // Connecting comes first, since pins can be joined only while the filters are stopped.
        if (IsConnected(start) && Connect() != S_OK) return false;
        FILTER_STATE state = State_Stopped;
        switch (start) {
        case Start::StoppedUnconnected:
        case Start::StoppedConnected: break;
        case Start::PausedUnconnected:
            // An unconnected renderer posts EC_COMPLETE when it runs. That event is cleared at the
            // end of Reach, so the one expected from ResumeUnconnected must be a new one.
            RunBoth();
            PauseBoth();
            break;
        case Start::PausedWaiting: m_renderer->Pause(); break;
        case Start::PausedHolding:
        case Start::PausedAtEnd:
            PauseBoth();
            // The pause completes once the frame (or the end of stream) is in.
            if (m_renderer->GetState(kCompletionTimeout, &state) != S_OK) return false;
            break;
        case Start::PausedAfterEnd:
            RunBoth();
            // Exactly one completion has to arrive before the pause, otherwise the renderer would
            // not yet be past the end of the stream.
            if (TakeCompletions(true) != 1) return false;
            PauseBoth();
            break;
        case Start::RunningUnconnected: RunBoth(); break;
        case Start::RunningEmpty:
        case Start::RunningRendered:
            RunBoth();
            // Frames are counted from 0, so this waits until Receive has returned for the second
            // and last one. Both have then left the renderer and nothing is held.
            if (!m_source->WaitUntilDelivered(1, kCompletionTimeout)) return false;
            break;
        case Start::RunningHolding:
            RunBoth();
            // Complete once the frame is in; it then waits for its time.
            if (m_renderer->GetState(kCompletionTimeout, &state) != S_OK) return false;
            if (!m_source->WaitUntilDelivering(0, kCompletionTimeout)) return false;
            break;
        case Start::RunningAtEnd:
            RunBoth();
            if (TakeCompletions(true) != 1) return false;
            break;
        }
        // Drops what the preparation posted, so that a later count holds the events of the change
        // alone.
        TakeCompletions();
        return true;
    }

    HRESULT Apply(Change change)
    {
        switch (change) {
        case Change::Pause: return m_renderer->Pause();
        case Change::Run: return RunRenderer();
        case Change::Stop: return m_renderer->Stop();
        case Change::Flush: {
            // The row's result is that of BeginFlush. EndFlush follows whatever it returned,
            // because a pin left in the middle of a flush would go on refusing samples.
            const HRESULT hr = m_rendererPin->BeginFlush();
            m_rendererPin->EndFlush();
            return hr;
        }
        }
        // Reached by none of the four values above, and equal to no result in the table.
        return E_UNEXPECTED;
    }

    ComPtr<IReferenceClock> m_clock;
};

class RendererStateTest : public RendererGraphTest, public ::testing::WithParamInterface<StateCase>
{
};

// Brings the renderer to the row's start, applies the one change, and then checks in order:
// result, state, completions, the held sample, the position, and the next sample. The next sample
// has to come last, because it may run the renderer and put another frame through it, which would
// alter everything checked before.
TEST_P(RendererStateTest, ChangeReportsWhatGetStateAndTheGraphSee)
{
    const StateCase& change = GetParam();
    StateGraph graph(OptionsFor(change.start));
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_TRUE(graph.Reach(change.start));

    EXPECT_EQ(graph.Apply(change.change), change.result);
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(graph.m_renderer->GetState(0, &state), change.stateResult);
    EXPECT_EQ(state, change.state);
    EXPECT_EQ(graph.TakeCompletions(), change.completions);
    if (change.heldDelivery != kNotChecked) {
        // The delivery result exists only once the source's thread has come back from Receive,
        // which happens when the change lets go of the sample.
        ASSERT_TRUE(graph.m_source->WaitUntilDelivered(0, kCompletionTimeout));
        EXPECT_EQ(graph.m_source->DeliveryResult(0), change.heldDelivery);
    }
    if (change.positionResult != kNotChecked) {
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(graph.m_renderer.As(seeking), S_OK);
        // Starts at a value no row expects, so a success that leaves the variable unwritten does
        // not pass.
        LONGLONG position = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&position), change.positionResult);
        ComPtr<IMediaPosition> seconds;
        ASSERT_EQ(graph.m_renderer.As(seconds), S_OK);
        REFTIME time = -1.0;
        EXPECT_EQ(seconds->get_CurrentPosition(&time), change.positionResult);
        if (change.positionResult == S_OK) {
            EXPECT_EQ(position, change.position);
            EXPECT_DOUBLE_EQ(time, static_cast<double>(change.position) / 10000000.0);
        }
    }
    if (change.nextDelivery != kNotChecked) {
        const size_t rendered = graph.m_recorder.Count();
        // Only the renderer is run; the source stays as it is, so the sample pushed below is the
        // only new one.
        if (state != State_Running) {
            ASSERT_HRESULT_SUCCEEDED(graph.RunRenderer());
        }
        ComPtr<IMemInputPin> input;
        ASSERT_EQ(graph.m_rendererPin.As(input), S_OK);
        ComPtr<IMemAllocator> allocator;
        ASSERT_EQ(input->GetAllocator(allocator.Out()), S_OK);
        // Stopping may have decommitted the allocator, and GetBuffer fails on a decommitted one.
        ASSERT_HRESULT_SUCCEEDED(allocator->Commit());
        ComPtr<IMediaSample> sample;
        ASSERT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
        sample->SetActualDataLength(64 * 48 * 4);
        // Takes any time stamp off the buffer. An untimed sample is due at once, so Receive does
        // not block this thread until some start time.
        sample->SetTime(nullptr, nullptr);
        EXPECT_EQ(input->Receive(sample.Get()), change.nextDelivery);
        // Read straight after Receive without a wait, so the callback must have run before Receive
        // returned. A sample that is taken adds one frame, a refused one adds none.
        EXPECT_EQ(graph.m_recorder.Count(), rendered + (change.nextDelivery == S_OK ? 1 : 0));
    }
}

constexpr HRESULT kIntermediate = VFW_S_STATE_INTERMEDIATE;

// Columns left out at the end of a row stay unchecked. FlushHolding, traced: a paused renderer
// holds frame 0; BeginFlush returns S_OK and frees it, so the source's Receive returns S_OK;
// GetState is intermediate, as the pause needs a sample again; no EC_COMPLETE is posted.
// Completions are 1 in just the rows that start running when nothing more can come: unconnected,
// or at the end of the stream.
INSTANTIATE_TEST_SUITE_P(
    Changes, RendererStateTest,
    ::testing::Values(
        // From stopped: complete at once only when nothing can come.
        StateCase{"PauseUnconnected", Start::StoppedUnconnected, Change::Pause, S_OK, S_OK, State_Paused, 0,
                  kNotChecked},
        StateCase{"PauseConnected", Start::StoppedConnected, Change::Pause, S_FALSE, kIntermediate, State_Paused, 0,
                  kNotChecked},
        StateCase{"RunUnconnected", Start::StoppedUnconnected, Change::Run, S_OK, S_OK, State_Running, 1, kNotChecked},
        StateCase{"RunConnected", Start::StoppedConnected, Change::Run, S_FALSE, kIntermediate, State_Running, 0,
                  kNotChecked},
        // From paused.
        StateCase{"PauseAgainWaiting", Start::PausedWaiting, Change::Pause, S_FALSE, kIntermediate, State_Paused, 0,
                  kNotChecked},
        StateCase{"PauseAgainHolding", Start::PausedHolding, Change::Pause, S_OK, S_OK, State_Paused, 0, kNotChecked},
        StateCase{"ResumeUnconnected", Start::PausedUnconnected, Change::Run, S_OK, S_OK, State_Running, 1,
                  kNotChecked},
        StateCase{"ResumeWaiting", Start::PausedWaiting, Change::Run, S_FALSE, kIntermediate, State_Running, 0,
                  kNotChecked},
        StateCase{"ResumeHolding", Start::PausedHolding, Change::Run, S_OK, S_OK, State_Running, 0, S_OK},
        StateCase{"RunAtEnd", Start::PausedAtEnd, Change::Run, S_OK, S_OK, State_Running, 1, kNotChecked},
        StateCase{"ResumeAfterEnd", Start::PausedAfterEnd, Change::Run, S_OK, S_OK, State_Running, 1, kNotChecked},
        StateCase{"StopHolding", Start::PausedHolding, Change::Stop, S_OK, S_OK, State_Stopped, 0, S_OK},
        StateCase{"FlushHolding", Start::PausedHolding, Change::Flush, S_OK, kIntermediate, State_Paused, 0, S_OK},
        // From running: a pause is complete when a sample is held or nothing more can come.
        StateCase{"PauseRunningUnconnected", Start::RunningUnconnected, Change::Pause, S_OK, S_OK, State_Paused, 0,
                  kNotChecked},
        StateCase{"PauseRunningEmpty", Start::RunningEmpty, Change::Pause, S_FALSE, kIntermediate, State_Paused, 0,
                  kNotChecked},
        StateCase{"PauseRunningHolding", Start::RunningHolding, Change::Pause, S_OK, S_OK, State_Paused, 0,
                  kNotChecked},
        StateCase{"PauseRunningAtEnd", Start::RunningAtEnd, Change::Pause, S_OK, S_OK, State_Paused, 0, kNotChecked},
        StateCase{"StopRunningHolding", Start::RunningHolding, Change::Stop, S_OK, S_OK, State_Stopped, 0, S_OK},
        StateCase{"FlushRunningHolding", Start::RunningHolding, Change::Flush, S_OK, S_OK, State_Running, 0, S_OK},
        // After the end of the stream a stop, or a flush, lets the stream begin again: the
        // next sample is taken and rendered once the renderer runs.
        StateCase{"StopAfterEndThenRun", Start::RunningAtEnd, Change::Stop, S_OK, S_OK, State_Stopped, 0, kNotChecked,
                  S_OK},
        StateCase{"StopPausedAtEndThenRun", Start::PausedAtEnd, Change::Stop, S_OK, S_OK, State_Stopped, 0, kNotChecked,
                  S_OK},
        StateCase{"FlushPausedAtEndThenRun", Start::PausedAtEnd, Change::Flush, S_OK, kIntermediate, State_Paused, 0,
                  kNotChecked, S_OK},
        StateCase{"FlushPausedAfterEndThenRun", Start::PausedAfterEnd, Change::Flush, S_OK, kIntermediate, State_Paused,
                  0, kNotChecked, S_OK},
        StateCase{"FlushRunningAtEnd", Start::RunningAtEnd, Change::Flush, S_OK, S_OK, State_Running, 0, kNotChecked,
                  S_OK},
        // The position: the source does not seek, so the renderer answers the start time of
        // the last sample it rendered (frame 1 at 40 ms), until a stop or a flush.
        StateCase{"PositionWhileRunning", Start::RunningRendered, Change::Run, S_OK, S_OK, State_Running, 0,
                  kNotChecked, kNotChecked, S_OK, 400000},
        StateCase{"PositionWhilePaused", Start::RunningRendered, Change::Pause, S_FALSE, kIntermediate, State_Paused, 0,
                  kNotChecked, kNotChecked, S_OK, 400000},
        StateCase{"PositionAfterStop", Start::RunningRendered, Change::Stop, S_OK, S_OK, State_Stopped, 0, kNotChecked,
                  kNotChecked, E_NOTIMPL},
        StateCase{"PositionAfterFlush", Start::RunningRendered, Change::Flush, S_OK, S_OK, State_Running, 0,
                  kNotChecked, kNotChecked, E_NOTIMPL},
        StateCase{"PositionBeforeAnySample", Start::StoppedConnected, Change::Pause, S_FALSE, kIntermediate,
                  State_Paused, 0, kNotChecked, kNotChecked, E_NOTIMPL}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The reference clock

TEST_F(RendererGraphTest, TimedSamplesWaitForTheirStartTime)
{
    PushSourceOptions options;
    options.frameCount = 5;
    options.firstStart = 0;
    options.interval = 500000; // 50 ms
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);

    const auto frames = graph.m_recorder.Frames();
    ASSERT_EQ(frames.size(), 5u);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // Ticks divided by ticks per second, times 1000, give milliseconds. The frames are due at 0,
    // 50, 100, 150 and 200 ms. Only a lower bound is checked, so a slow machine that renders late
    // does not fail the test.
    const double spanMs =
        1000.0 * static_cast<double>(frames.back().arrivalTicks - frames.front().arrivalTicks) / frequency.QuadPart;
    // Frame 4 is due 200 ms after frame 0; a little slack for the clock's granularity.
    EXPECT_GE(spanMs, 185.0);
}

TEST_F(RendererGraphTest, StopReleasesASampleWaitingForItsTime)
{
    PushSourceOptions options;
    options.frameCount = 1;
    options.firstStart = 600000000; // one minute into the stream
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Run());
    ASSERT_TRUE(graph.m_source->WaitUntilDelivering(0, kCompletionTimeout));
    // WaitUntilDelivering says that the delivery has begun; the pause gives the source's thread
    // time to settle into its wait inside Receive.
    Sleep(50);

    // Returns only once the source's thread, blocked in Receive, has left. The sample was
    // taken: its delivery succeeded, whatever became of it.
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Stop());
    EXPECT_EQ(graph.m_source->DeliveryResult(0), S_OK);
    // The sample is let go without being rendered ahead of its time.
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
}

TEST_F(RendererGraphTest, FlushReleasesASampleWaitingForItsTime)
{
    PushSourceOptions options;
    options.frameCount = 1;
    options.firstStart = 600000000;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Run());
    ASSERT_TRUE(graph.m_source->WaitUntilDelivering(0, kCompletionTimeout));
    Sleep(50);

    // S_FALSE would tell the source to stop delivering.
    ASSERT_EQ(graph.m_rendererPin->BeginFlush(), S_OK);
    // Waits between BeginFlush and EndFlush: the blocked Receive must return because of BeginFlush
    // alone, with the graph still running. Without this wait the Stop further down could be what
    // freed it.
    ASSERT_TRUE(graph.m_source->WaitUntilDelivered(0, kCompletionTimeout));
    EXPECT_EQ(graph.m_source->DeliveryResult(0), S_OK);
    ASSERT_EQ(graph.m_rendererPin->EndFlush(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Stop());
    EXPECT_EQ(graph.m_recorder.Count(), 0u);
}

// ---------------------------------------------------------------------------------------
// Seeking: passed to the source's output pin

TEST_F(RendererGraphTest, SeekingReachesTheSourcesPin)
{
    PushSourceOptions options;
    options.seekable = true;
    options.frameCount = 10; // 400 ms of 40 ms frames
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph.m_renderer.As(seeking), S_OK);
    // The source pin's own interface. What is set through the renderer is read back here, which
    // proves that it reached the source and was not merely remembered by the renderer.
    ComPtr<IMediaSeeking> sourceSeeking;
    ASSERT_EQ(ComPtr<IPin>(graph.m_source->OutputPin()).As(sourceSeeking), S_OK);

    DWORD capabilities = 0;
    EXPECT_EQ(seeking->GetCapabilities(&capabilities), S_OK);
    EXPECT_EQ(capabilities, TestPushSource::kSeekingCapabilities);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    // 10 frames of 400000 units each.
    EXPECT_EQ(duration, 4000000);

    LONGLONG current = 1000000;
    LONGLONG stop = 3000000;
    EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);
    // Cleared first, so the values read back must come from the source.
    current = stop = 0;
    EXPECT_EQ(sourceSeeking->GetPositions(&current, &stop), S_OK);
    EXPECT_EQ(current, 1000000);
    EXPECT_EQ(stop, 3000000);
    EXPECT_EQ(seeking->SetRate(2.0), S_OK);
    double rate = 0.0;
    EXPECT_EQ(sourceSeeking->GetRate(&rate), S_OK);
    EXPECT_EQ(rate, 2.0);
    // The source's refusal of a negative rate has to come back through the renderer unchanged.
    EXPECT_EQ(seeking->SetRate(-1.0), E_INVALIDARG);

    EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(sourceSeeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    // The same stream now measured in frames: 10 instead of 4000000. The format is set back below,
    // because the graph's own duration is then expected in units of 100 ns.
    EXPECT_EQ(duration, 10);
    EXPECT_EQ(seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);

    // The graph's own seeking finds the stream through the renderer.
    ComPtr<IMediaSeeking> graphSeeking;
    ASSERT_EQ(graph.m_graph.As(graphSeeking), S_OK);
    duration = 0;
    EXPECT_EQ(graphSeeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 4000000);
}

TEST_F(RendererGraphTest, PositionSpeaksSecondsWhateverTheSourcesTimeFormat)
{
    PushSourceOptions options;
    options.seekable = true;
    options.frameCount = 10;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.Connect(), S_OK);
    ComPtr<IMediaPosition> position;
    ASSERT_EQ(graph.m_renderer.As(position), S_OK);
    ComPtr<IMediaSeeking> sourceSeeking;
    ASSERT_EQ(ComPtr<IPin>(graph.m_source->OutputPin()).As(sourceSeeking), S_OK);

    // The same seconds must come out whether the source counts in units of 100 ns or in frames, so
    // the renderer has to convert by the source's current format.
    for (const GUID* format : {&TIME_FORMAT_MEDIA_TIME, &TIME_FORMAT_FRAME}) {
        SCOPED_TRACE(*format == TIME_FORMAT_FRAME ? "frames" : "media time");
        ASSERT_EQ(sourceSeeking->SetTimeFormat(format), S_OK);
        REFTIME seconds = 0.0;
        EXPECT_EQ(position->get_Duration(&seconds), S_OK);
        EXPECT_DOUBLE_EQ(seconds, 0.4);
        EXPECT_EQ(position->get_PrerollTime(&seconds), S_OK);
        EXPECT_DOUBLE_EQ(seconds, 0.04);

        // Both times fall on frame boundaries, so the conversion to frame numbers loses nothing:
        // 0.12 / 0.04 is frame 3 and 0.32 / 0.04 is frame 8.
        EXPECT_EQ(position->put_CurrentPosition(0.12), S_OK);
        EXPECT_EQ(position->put_StopTime(0.32), S_OK);
        EXPECT_EQ(position->get_CurrentPosition(&seconds), S_OK);
        EXPECT_DOUBLE_EQ(seconds, 0.12);
        EXPECT_EQ(position->get_StopTime(&seconds), S_OK);
        EXPECT_DOUBLE_EQ(seconds, 0.32);
        // Switches the source back so its positions can be read in units of 100 ns, whichever
        // format this pass used: 0.12 s is 1200000. The next pass sets its own format again.
        ASSERT_EQ(sourceSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
        LONGLONG current = 0;
        LONGLONG stop = 0;
        EXPECT_EQ(sourceSeeking->GetPositions(&current, &stop), S_OK);
        EXPECT_EQ(current, 1200000);
        EXPECT_EQ(stop, 3200000);
    }

    EXPECT_EQ(position->put_Rate(0.5), S_OK);
    double rate = 0.0;
    EXPECT_EQ(position->get_Rate(&rate), S_OK);
    EXPECT_EQ(rate, 0.5);
    LONG can = OAFALSE;
    EXPECT_EQ(position->CanSeekForward(&can), S_OK);
    EXPECT_EQ(can, OATRUE);
    // `can` still holds OATRUE from the call before, so OAFALSE here shows that the answer was
    // written.
    EXPECT_EQ(position->CanSeekBackward(&can), S_OK);
    EXPECT_EQ(can, OAFALSE);
    EXPECT_EQ(position->put_PrerollTime(1.0), E_NOTIMPL);

    // Starts at 1 so that the 0 must have been written. IMediaPosition derives from IDispatch, but
    // calls by name are not offered: there is no type information and GetIDsOfNames is not
    // implemented.
    UINT typeInfoCount = 1;
    EXPECT_EQ(position->GetTypeInfoCount(&typeInfoCount), S_OK);
    EXPECT_EQ(typeInfoCount, 0u);
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(L"Duration");
    EXPECT_EQ(position->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), E_NOTIMPL);
}

TEST_F(RendererGraphTest, WithoutSeekingUpstreamSeekingIsNotImplemented)
{
    // Each pass builds its own graph. An unconnected renderer and one whose source cannot seek
    // must give the same answer, E_NOTIMPL, through both interfaces.
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "source without seeking" : "unconnected");
        PushSourceOptions options;
        RendererGraph graph(options);
        ASSERT_TRUE(graph.IsBuilt());
        if (connected) {
            ASSERT_EQ(graph.Connect(), S_OK);
        }
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(graph.m_renderer.As(seeking), S_OK);
        ComPtr<IMediaPosition> position;
        ASSERT_EQ(graph.m_renderer.As(position), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);
        LONGLONG current = 0;
        // Asks to move the current position alone; the null stop time goes with the flag that
        // leaves it as it is.
        EXPECT_EQ(seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  E_NOTIMPL);
        REFTIME seconds = 0.0;
        EXPECT_EQ(position->get_Duration(&seconds), E_NOTIMPL);
        EXPECT_EQ(position->put_CurrentPosition(1.0), E_NOTIMPL);
    }
}

// ---------------------------------------------------------------------------------------
// Connection

struct RefusedOfferCase
{
    const char* name;
    GUID subtype;
    GUID formatType;
    ULONG formatLength; // 0: the whole block
};

void PrintTo(const RefusedOfferCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefusedConnectionTest : public RendererGraphTest, public ::testing::WithParamInterface<RefusedOfferCase>
{
};

TEST_P(RefusedConnectionTest, DoesNotConnect)
{
    const RefusedOfferCase& offer = GetParam();
    PushSourceOptions options;
    options.subtype = offer.subtype;
    options.formatType = offer.formatType;
    options.formatLength = offer.formatLength;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    // Any failure code will do, since the graph may report the refusal in its own way. The pin
    // must also be left unconnected.
    EXPECT_TRUE(FAILED(graph.Connect()));
    ComPtr<IPin> peer;
    EXPECT_EQ(graph.m_rendererPin->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);
}

// The first four offers have a whole format block but a subtype other than RGB32. The last two
// have the right subtype but a block cut short: 80 bytes where VIDEOINFOHEADER takes 88, and 100
// where VIDEOINFOHEADER2 takes 112. Reading the picture size from such a block would run past its
// end.
INSTANTIATE_TEST_SUITE_P(
    Offers, RefusedConnectionTest,
    ::testing::Values(RefusedOfferCase{"Yuy2", MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, 0},
                      RefusedOfferCase{"Nv12", MEDIASUBTYPE_NV12, FORMAT_VideoInfo, 0},
                      RefusedOfferCase{"Rgb24", MEDIASUBTYPE_RGB24, FORMAT_VideoInfo, 0},
                      RefusedOfferCase{"Mjpg", MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, 0},
                      RefusedOfferCase{"Rgb32ShortVideoInfo", MEDIASUBTYPE_RGB32, FORMAT_VideoInfo, 80},
                      RefusedOfferCase{"Rgb32ShortVideoInfo2", MEDIASUBTYPE_RGB32, FORMAT_VideoInfo2, 100}),
    [](const ::testing::TestParamInfo<RefusedOfferCase>& info) { return std::string(info.param.name); });

// The program's capture graph joins its last filter to the renderer through the capture
// graph builder, which connects through the graph's intelligent connect.
TEST_F(RendererGraphTest, CaptureGraphBuilderRendersTheStreamIntoTheRenderer)
{
    PushSourceOptions options;
    options.frameCount = 4;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_ICaptureGraphBuilder2, builder.Out()));
    ASSERT_HRESULT_SUCCEEDED(builder->SetFiltergraph(graph.m_graph.Get()));
    ASSERT_EQ(
        builder->RenderStream(nullptr, &MEDIATYPE_Video, graph.m_sourceFilter.Get(), nullptr, graph.m_renderer.Get()),
        S_OK);
    ComPtr<IPin> peer;
    ASSERT_EQ(graph.m_rendererPin->ConnectedTo(peer.Out()), S_OK);
    // The renderer's peer is the source's pin itself, so the builder has put no converter in
    // between.
    EXPECT_EQ(peer.Get(), graph.m_source->OutputPin());

    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    const auto frames = graph.m_recorder.Frames();
    ASSERT_EQ(frames.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(HoldsPattern(frames[n], n, 64, 48, &TestPushSource::PixelValue)) << "frame " << n;
    }
}

TEST_F(RendererGraphTest, DisconnectedRendererConnectsAgain)
{
    PushSourceOptions options;
    options.frameCount = 3;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    // The first connection goes through the graph's intelligent connect, the second through
    // ConnectDirect, so both ways are used on the same pair of pins.
    ASSERT_EQ(graph.m_graph->Connect(graph.m_source->OutputPin(), graph.m_rendererPin.Get()), S_OK);
    // The graph breaks one end at a time, so both pins have to be disconnected before either can
    // be joined again.
    ASSERT_EQ(graph.m_graph->Disconnect(graph.m_source->OutputPin()), S_OK);
    ASSERT_EQ(graph.m_graph->Disconnect(graph.m_rendererPin.Get()), S_OK);
    ComPtr<IPin> peer;
    EXPECT_EQ(graph.m_rendererPin->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);

    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    EXPECT_EQ(graph.m_recorder.Count(), 3u);
    // Connections are made only while stopped.
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Pause());
    EXPECT_EQ(graph.m_rendererPin->Disconnect(), VFW_E_NOT_STOPPED);
}

TEST_F(RendererGraphTest, RunningGraphShowsTheRenderersWindow)
{
    // Declared before the graph, so it is destroyed after it and the renderer does not outlive the
    // window it was given.
    renderertest::PreviewWindow window;
    ASSERT_TRUE(window.IsCreated());
    PushSourceOptions options;
    options.frameCount = 2;
    RendererGraph graph(options);
    ASSERT_TRUE(graph.IsBuilt());
    ASSERT_EQ(graph.m_rendererControl->SetWindow(window.Handle()), S_OK);
    ASSERT_EQ(graph.Connect(), S_OK);
    ASSERT_HRESULT_SUCCEEDED(graph.m_control->Pause());
    // Pausing must leave the window hidden; it appears when the graph runs. The last check waits,
    // as the window may be shown a little later than the stream ends.
    EXPECT_FALSE(window.IsShown());
    ASSERT_EQ(graph.RunToCompletion(), S_OK);
    EXPECT_TRUE(window.WaitUntilShown());
}

} // namespace
