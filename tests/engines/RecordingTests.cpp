// Recording on the live engine: the limits of the assessment's scores, the start's refusals and
// its writer configuration, the frame-writer thread's times, and the stop; and whole
// recordings of the registered test camera with a startable test microphone read by the
// platform's source reader. This Wine has no .mp4/.wmv sink writer: a recording test writer
// stands in for it (media types, samples and buffers stay the platform's own).

#include "EngineTestSupport.h"
#include "MessagePump.h"

#include <engines/AudioDevices.h>
#include <engines/DShowPreview.h>
#include <engines/RecordBufferPool.h>
#include <engines/RecordingLimits.h>
#include <framework/ComPtr.h>
#include <framework/Lock.h>

#include <gtest/gtest.h>

#include <mfapi.h>
#include <mferror.h>
#include <uuids.h>

#include <memory>
#include <string>
#include <vector>

using enginetest::NotificationWindow;

namespace
{

// The common limit passed to the waits below, so that a thread that delivers nothing ends in a
// failed check and not in a hang.
constexpr DWORD kWatchdog = 15000;

// The figures of one written sample, kept without the sample itself. Times and durations are in
// Media Foundation's units of 100 ns, so 250000 is 25 ms; the length is the total over the
// sample's buffers in bytes.
struct WrittenSample
{
    DWORD stream;
    LONGLONG time;
    LONGLONG duration;
    DWORD length;
};

// What every test writer of a test saw.
struct WriterLog
{
    // The engine writes from its own thread while the test thread looks on, so the writer's
    // methods take this lock before they touch the fields below.
    CriticalSection lock;
    // The default lets any width through; a test lowers it before the start to have sizes refused.
    UINT32 maximumWidth = 0xFFFFFFFF; // wider video inputs are refused
    int created = 0;
    int createdWithAttributes = 0;
    bool refuseAttributes = false;
    std::vector<UINT32> triedWidths;
    std::vector<ComPtr<IMFMediaType>> streams;
    // The input type of each stream, by stream index, as the last SetInputMediaType gave it.
    std::vector<ComPtr<IMFMediaType>> inputs;
    std::vector<WrittenSample> samples;
    int begun = 0;
    int finalized = 0;
    // Video samples kept after WriteSample, as a writer's queue keeps them, and held samples
    // whose pixels changed before the writer let them go.
    size_t holdVideoSamples = 0;
    // Each held sample goes with the checksum its pixels had when it was written, oldest first.
    std::vector<std::pair<ComPtr<IMFSample>, unsigned>> held;
    int changedWhileHeld = 0;

    // Returns a copy made under the lock, in the order of writing. The caller can walk it freely
    // while the writer thread goes on adding samples.
    std::vector<WrittenSample> Samples(DWORD stream)
    {
        ScopedLock hold(lock);
        std::vector<WrittenSample> out;
        for (const WrittenSample& s : samples) {
            if (s.stream == stream) out.push_back(s);
        }
        return out;
    }
};

// A sink writer that encodes nothing and notes each call of interest in the shared log. The log is
// held by shared_ptr, so it outlives the writer and can gather the calls of several writers. The
// destructor is private: the object must be made with new and ends through Release.
class TestSinkWriter final : public IMFSinkWriter
{
public:
    explicit TestSinkWriter(std::shared_ptr<WriterLog> log) : m_log(std::move(log)) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(IMFSinkWriter))) {
            *out = static_cast<IMFSinkWriter*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because m_refs no longer exists once the object has
        // deleted itself.
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0) delete this;
        return refs;
    }

    STDMETHODIMP AddStream(IMFMediaType* type, DWORD* index) override
    {
        // The type is copied, so later changes the caller makes to its own object do not alter
        // what the test inspects.
        ComPtr<IMFMediaType> copy;
        HRESULT hr = MFCreateMediaType(copy.Out());
        if (SUCCEEDED(hr)) hr = type->CopyAllItems(copy.Get());
        ScopedLock hold(m_log->lock);
        *index = static_cast<DWORD>(m_log->streams.size());
        // A stream's index is its place in this list: the first one added gets 0, the second 1.
        // The index is taken before the push, while the size is still that number.
        m_log->streams.push_back(copy);
        return hr;
    }
    STDMETHODIMP SetInputMediaType(DWORD stream, IMFMediaType* type, IMFAttributes*) override
    {
        ComPtr<IMFMediaType> copy;
        if (SUCCEEDED(MFCreateMediaType(copy.Out()))) type->CopyAllItems(copy.Get());
        {
            ScopedLock hold(m_log->lock);
            // Inputs may be set in any order: setting stream 1 first grows the list to two and
            // leaves place 0 empty until its own type comes.
            if (m_log->inputs.size() <= stream) m_log->inputs.resize(stream + 1);
            // Stored before the width is judged, so a refused type is kept here too until a later
            // call for the stream replaces it.
            m_log->inputs[stream] = copy;
        }
        GUID major = GUID_NULL;
        type->GetGUID(MF_MT_MAJOR_TYPE, &major);
        // The width limit concerns pictures alone. Audio inputs are accepted here and leave no
        // entry among the tried widths.
        if (!IsEqualGUID(major, MFMediaType_Video)) return S_OK;
        UINT32 width = 0;
        UINT32 height = 0;
        MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
        ScopedLock hold(m_log->lock);
        // Noted before the verdict, so refused widths are listed as well. With a maximum of 1024,
        // a width of 1280 is noted and refused, while 1024 itself is noted and accepted.
        m_log->triedWidths.push_back(width);
        return width > m_log->maximumWidth ? MF_E_INVALIDMEDIATYPE : S_OK;
    }
    STDMETHODIMP BeginWriting() override
    {
        ScopedLock hold(m_log->lock);
        ++m_log->begun;
        return S_OK;
    }
    STDMETHODIMP WriteSample(DWORD stream, IMFSample* sample) override
    {
        // Time and duration start at -1 and not 0, because 0 is a valid time: the first audio
        // sample is expected there.
        WrittenSample s = {stream, -1, -1, 0};
        sample->GetSampleTime(&s.time);
        sample->GetSampleDuration(&s.duration);
        sample->GetTotalLength(&s.length);
        ScopedLock hold(m_log->lock);
        m_log->samples.push_back(s);
        // Acts as a queue of the last holdVideoSamples pictures. With a limit of 3, the fourth
        // picture pushes out the first, whose checksum is taken again: a difference means that its
        // buffer was reused while the writer still held it. Erasing the entry drops the writer's
        // reference, after which the buffer may be used again.
        if (stream == 0 && m_log->holdVideoSamples > 0) {
            m_log->held.emplace_back(ComPtr<IMFSample>(sample), Checksum(sample));
            if (m_log->held.size() > m_log->holdVideoSamples) {
                if (Checksum(m_log->held.front().first.Get()) != m_log->held.front().second) ++m_log->changedWhileHeld;
                m_log->held.erase(m_log->held.begin());
            }
        }
        return S_OK;
    }
    STDMETHODIMP SendStreamTick(DWORD, LONGLONG) override { return S_OK; }
    STDMETHODIMP PlaceMarker(DWORD, void*) override { return S_OK; }
    STDMETHODIMP NotifyEndOfSegment(DWORD) override { return S_OK; }
    STDMETHODIMP Flush(DWORD) override { return S_OK; }
    STDMETHODIMP Finalize() override
    {
        ScopedLock hold(m_log->lock);
        // Counted and not merely flagged, so that a second finalisation of the same recording
        // would show.
        ++m_log->finalized;
        return S_OK;
    }
    STDMETHODIMP GetServiceForStream(DWORD, REFGUID, REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetStatistics(DWORD, MF_SINK_WRITER_STATISTICS*) override { return E_NOTIMPL; }

private:
    ~TestSinkWriter() = default;

    // Sums the bytes of the sample's first buffer so that their order matters: bytes 1, 2 give 1 *
    // 31 + 2 = 33, while 2, 1 give 63. Overflow simply wraps, as the type is unsigned. A buffer
    // that cannot be fetched or locked counts as 0.
    static unsigned Checksum(IMFSample* sample)
    {
        ComPtr<IMFMediaBuffer> buffer;
        BYTE* data = nullptr;
        DWORD length = 0;
        unsigned sum = 0;
        if (SUCCEEDED(sample->GetBufferByIndex(0, buffer.Out())) && SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
            for (DWORD i = 0; i < length; ++i) sum = sum * 31 + data[i];
            buffer->Unlock();
        }
        return sum;
    }
    // Starts at 1 for the reference that createWriter hands to the engine; a first AddRef there
    // would leak the writer.
    volatile LONG m_refs = 1;
    std::shared_ptr<WriterLog> m_log;
};

// GetTempPathW ends its path with a backslash, so the folder name is appended directly. The result
// of CreateDirectoryW is ignored because the folder usually exists from an earlier call, and the
// tests share it.
std::wstring TestFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"VeltrixRecordingTests";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An environment with the test writer (which makes its file, as a real one does), the given
// free space, the .wmv road, a fixed local time and a dialog that records its texts.
struct TestRecording
{
    // The log and the messages are shared with the functions given to the engine. They stay valid
    // there even after this object has gone, and the test reads the same objects the engine fills.
    std::shared_ptr<WriterLog> log = std::make_shared<WriterLog>();
    std::shared_ptr<std::vector<std::wstring>> messages = std::make_shared<std::vector<std::wstring>>();
    // 10 GiB, far above the 500 MiB a start asks for, so tests not concerned with space are not
    // refused.
    ULONGLONG freeBytes = 10ull << 30;
    bool mp4 = false;
    // In SYSTEMTIME the day of the week comes before the day of the month, so the 0 is the weekday
    // and the 9 the day. Hour 14, minute 5 and second 7 give the 140507 in the expected file
    // names.
    SYSTEMTIME time = {2024, 3, 0, 9, 14, 5, 7, 0};

    // Starts from the system's environment and replaces five of its functions. The free space, the
    // road and the time are copied when this is called, so they must be set before; the log and
    // messages are shared, so changes to them still reach the engine afterwards.
    RecordingEnvironment Environment()
    {
        RecordingEnvironment environment = SystemRecordingEnvironment();
        auto writerLog = log;
        environment.createWriter = [writerLog](const wchar_t* path, IMFAttributes* attributes, IMFSinkWriter** writer) {
            {
                ScopedLock hold(writerLog->lock);
                // Counted ahead of the refusal below, so created is the number of attempts and not
                // of writers made.
                ++writerLog->created;
                if (attributes) ++writerLog->createdWithAttributes;
                if (attributes && writerLog->refuseAttributes) return E_INVALIDARG;
            }
            // Makes the file if it is absent and closes it at once, so that nothing keeps the
            // engine or the test from deleting it. The checks on leftover files rest on this:
            // without it there would be no file for a failed start to remove.
            HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
            *writer = new TestSinkWriter(writerLog);
            return S_OK;
        };
        const ULONGLONG free = freeBytes;
        environment.freeSpace = [free](const wchar_t*, ULONGLONG* bytes) {
            *bytes = free;
            return true;
        };
        const bool useMp4 = mp4;
        // This answer picks the road: true leads to .mp4 with H.264 and AAC, false to .wmv.
        environment.windows8OrLater = [useMp4] { return useMp4; };
        const SYSTEMTIME fixed = time;
        environment.localTime = [fixed](SYSTEMTIME* out) { *out = fixed; };
        auto shown = messages;
        // Answers OK at once without opening a window, so a test cannot get stuck on a dialog.
        environment.messageDialog = [shown](HWND, const wchar_t* text, bool) {
            shown->push_back(text);
            return static_cast<INT_PTR>(IDOK);
        };
        return environment;
    }
};

// A live engine without a camera: the tests feed it frames by hand. The frame size is set and
// rendered before a recording starts, since the recording takes its size from it.
class Recording : public testing::Test
{
protected:
    void SetUp() override
    {
        DShowPreview* engine = nullptr;
        ASSERT_EQ(S_OK, DShowPreview::CreateInstance(window.Handle(), window.Handle(), enginetest::QuietAssessment(),
                                                     &engine));
        m_engine.Attach(engine);
        m_engine->SetFrameSize(640, 360);
        m_engine->Render();
        folder = TestFolder();
    }
    void TearDown() override
    {
        // The pointer is empty if SetUp failed to make the engine. The stop covers a test that
        // ended early in a recording; after a test that has already stopped, it is merely a second
        // stop.
        if (m_engine) {
            m_engine->StopRecord();
            m_engine->ReleaseReaderCallbacks();
            // The stop's tip is read while the engine that keeps its record is still there.
            window.Clear();
            m_engine.Reset();
        }
    }
    // Video frames 10 ms apart (no camera: the recording clock and the frame event only).
    void DeliverFrames(int count)
    {
        BYTE pixel[4] = {};
        for (int i = 0; i < count; ++i) {
            m_engine->OnSample(pixel, sizeof(pixel), MEDIATYPE_Video, MEDIASUBTYPE_RGB32, 0.0);
            // The pause is at least about 10 ms, so 60 frames take 600 ms or more. That is shorter
            // than the 25 ms between written pictures, so several deliveries fall within one
            // interval.
            Sleep(10);
        }
    }

    NotificationWindow window;
    ComPtr<DShowPreview> m_engine;
    std::wstring folder;
};

} // namespace

TEST(RecordingLimits, SizesBitRatesMessagesAndRefusals)
{
    const wchar_t* generation =
        L"Intel HD Graphics is 2nd or 3rd generation.The maximum supported resolution is 1280x720.";
    // Each row gives the road, the scores, the quality and the frame size, then the expected
    // result. A score of 0 stands for one that could not be read. With H.264 the graphics score
    // counts for a hardware writer and the encode score for a software one. The bit rate is 4 bits
    // a pixel without H.264 and 8 with it: 1280 x 720 gives 3686400 or 7372800.
    const struct
    {
        bool h264, hardware;
        float graphics, encode;
        int quality;
        UINT32 frameWidth, frameHeight;
        UINT32 width, height, bitRate;
        bool refused;
        const wchar_t* message;
    } cases[] = {
        {false, false, 0, 0, 1, 1920, 1080, 1280, 720, 1280 * 720 * 4, false, nullptr},
        {false, false, 0, 0, 7, 1920, 1080, 1920, 1080, 1920 * 1080 * 4, false, nullptr},
        {true, true, 4.9f, 0, 0, 1920, 1080, 1280, 720, 1280 * 720 * 8, false, generation},
        {true, true, 5.0f, 0, 0, 1920, 1080, 1920, 1080, 1920 * 1080 * 8, false, nullptr},
        {true, true, 0, 0, 2, 1920, 1080, 640, 360, 640 * 360 * 8, false,
         L"Unable to get GraphicsScore,but computer with Intel HD Graphics hardware accelerated encoder, so the "
         L"supported maximum resolution is 1280 * 720."},
        {true, false, 0, 4.2f, 0, 1920, 1080, 424, 238, 424 * 238 * 8, false,
         L"The VideoEncodeScore is 4.2.The supported resolution maximum width is 424."},
        {true, false, 0, 3.9f, 0, 1920, 1080, 1920, 1080, 0, true,
         L"The VideoEncodeScroe value of the computer is not enough, so not supported record."},
        {true, false, 0, 0, 0, 1920, 1080, 1920, 1080, 0, true,
         L"Unable to get VideoEncodeScore, so not supported record."},
        {true, false, 0, 7.3f, 0, 1920, 1080, 1280, 720, 1280 * 720 * 8, false,
         L"The VideoEncodeScore is 7.3.The supported resolution maximum width is 1280."},
        // A narrow camera is scaled up to the score's width.
        {true, false, 0, 7.5f, 0, 640, 360, 1280, 720, 1280 * 720 * 8, false, nullptr},
    };
    for (const auto& c : cases) {
        RecordLimitsInput input;
        input.useH264 = c.h264;
        input.hardwareWriter = c.hardware;
        input.graphicsScore = c.graphics;
        input.videoEncodeScore = c.encode;
        input.quality = c.quality;
        // The record size starts equal to the frame size, so a different size in the result comes
        // from the limits. For a score of 4.2 the width drops from 1920 to 424, and 424 * 1080 /
        // 1920 = 238.5 becomes a height of 238.
        input.frameWidth = input.recordWidth = c.frameWidth;
        input.frameHeight = input.recordHeight = c.frameHeight;
        const RecordLimits limits = ComputeRecordLimits(input);
        const std::string what =
            std::to_string(c.graphics) + "/" + std::to_string(c.encode) + " q" + std::to_string(c.quality);
        EXPECT_EQ(c.refused, limits.refused) << what;
        // A refused row has no meaningful size or rate, so those columns are left unchecked.
        if (!c.refused) {
            EXPECT_EQ(c.width, limits.width) << what;
            EXPECT_EQ(c.height, limits.height) << what;
            EXPECT_EQ(c.bitRate, limits.bitRate) << what;
        }
        if (c.message) {
            // back() on an empty list is undefined, hence ASSERT and not EXPECT. The last message
            // is the one compared, character by character, so a change of wording in the limits
            // must be made in the table too.
            ASSERT_FALSE(limits.messages.empty()) << what;
            EXPECT_EQ(std::wstring(c.message), limits.messages.back()) << what;
        } else {
            EXPECT_TRUE(limits.messages.empty()) << what;
        }
    }
}

TEST_F(Recording, FreeSpaceBelow500MiBRefusesWithItsMessageAndCode32)
{
    // The two values stand on either side of the limit: 499 MiB is refused, and exactly 500 MiB is
    // enough.
    for (const ULONGLONG mib : {499ull, 500ull}) {
        TestRecording test;
        test.freeBytes = mib << 20;
        // Gives the two rounds different file names: 499 % 60 = 19 and 500 % 60 = 20.
        test.time.wSecond = static_cast<WORD>(mib % 60);
        m_engine->SetRecordingEnvironment(test.Environment());
        window.Clear();
        const HRESULT hr = m_engine->StartRecord(folder, 0);
        if (mib == 499) {
            EXPECT_EQ(S_FALSE, hr);
            ASSERT_EQ(1u, test.messages->size());
            EXPECT_EQ(L"There is not enough disk space. Please select a suitable disk.", test.messages->front());
            EXPECT_EQ(1u, window.Received(kRecordingUnsupportedNotification).size());
            // The space is checked before a writer is asked for, so the refusal leaves no file to
            // clean up.
            EXPECT_EQ(0, test.log->created);
        } else {
            EXPECT_EQ(S_OK, hr);
            EXPECT_TRUE(m_engine->IsRecording());
            EXPECT_EQ(1u, window.Received(kRecordingStartedNotification).size());
            EXPECT_EQ(0, m_engine->StopRecord());
            // RecordPath still names the file after the stop, which is what lets the tests delete
            // it here.
            DeleteFileW(m_engine->RecordPath().c_str());
        }
    }
}

TEST_F(Recording, ARefusedSizeIsRetriedDownTheLadderThenFailsLeavingNothing)
{
    TestRecording test;
    // No width is 0 or less, so each step is refused and the ladder runs to its end.
    test.log->maximumWidth = 0;
    m_engine->SetFrameSize(1920, 1080);
    m_engine->Render();
    m_engine->SetRecordingEnvironment(test.Environment());
    window.Clear();
    EXPECT_TRUE(FAILED(m_engine->StartRecord(folder, 0)));
    // The frame's own width comes first, then the smaller steps in falling order. A changed ladder
    // in the engine has to be changed here as well.
    const std::vector<UINT32> expected = {1920, 1280, 1024, 960, 720, 640, 320, 160, 80, 40};
    EXPECT_EQ(expected, test.log->triedWidths);
    EXPECT_FALSE(m_engine->IsRecording());
    // One notification for the whole failed start, not one for each refused size.
    EXPECT_EQ(1u, window.Received(kRecordingUnsupportedNotification).size());
    EXPECT_FALSE(Exists(folder + L"\\2024-03-09-140507.wmv"));
}

TEST_F(Recording, FramesAreWrittenAtLeast25msApartAndStopFinalisesOnce)
{
    TestRecording test;
    // Above the 640 of the fixture's frames, so the first size tried is accepted.
    test.log->maximumWidth = 1024;
    m_engine->SetRecordingEnvironment(test.Environment());
    window.Clear();
    ASSERT_EQ(S_OK, m_engine->StartRecord(folder, 0));
    // The configured size is the one recorded: video stream, then no audio (no microphone read).
    ASSERT_EQ(1u, test.log->streams.size());
    UINT32 width = 0;
    UINT32 height = 0;
    MFGetAttributeSize(test.log->streams[0].Get(), MF_MT_FRAME_SIZE, &width, &height);
    EXPECT_EQ(640u, width);
    // 640 * 360 * 4 = 921600 is a bit rate here. The same product further down is a length in
    // bytes, four for each RGB32 pixel.
    EXPECT_EQ(640u * 360 * 4, MFGetAttributeUINT32(test.log->streams[0].Get(), MF_MT_AVG_BITRATE, 0));
    DeliverFrames(60);
    // Writing happens on another thread, so the frames just delivered need not have been written
    // yet. Waiting for five also gives the spacing check below something to compare.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return test.log->Samples(0).size() >= 5; }, kWatchdog));
    EXPECT_EQ(0, m_engine->StopRecord());
    const std::vector<WrittenSample> samples = test.log->Samples(0);
    // 250000 units of 100 ns are 25 ms. Starting at 1 gives each sample a predecessor.
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_GE(samples[i].time - samples[i - 1].time, 250000) << i;
    for (const WrittenSample& s : samples) EXPECT_EQ(640u * 360 * 4, s.length);
    // The writer lets each picture go at once: its buffer serves the next one.
    EXPECT_EQ(1, m_engine->RecordBufferAllocations());
    EXPECT_EQ(1, test.log->finalized);
    EXPECT_EQ(1, test.log->begun);
    // The second stop finds no recording to finalise, yet it still posts its tip and its stopped
    // notification, which is why two of both are expected below.
    m_engine->StopRecord();
    EXPECT_EQ(1, test.log->finalized);

    // The stop tip is posted with the file's name; a second stop shows it again.
    std::vector<enginetest::Notification> tips;
    for (const enginetest::Notification& n : window.Received(kShowTipNotification)) {
        // The start posts a tip as well, with id 211; 210 picks out those of the stop.
        if (n.tip.id == 210) tips.push_back(n);
    }
    ASSERT_EQ(2u, tips.size());
    EXPECT_EQ(L"Stop Recording\n2024-03-09-140507.wmv", tips[0].tip.text);
    EXPECT_EQ(2u, window.Received(kRecordingStoppedNotification).size());
    DeleteFileW(m_engine->RecordPath().c_str());
}

TEST_F(Recording, TwoStartsInOneSecondMakeTwoFiles)
{
    TestRecording test;
    // The clock is fixed, so both starts see the same second and would get the same name if the
    // engine did not check for it.
    m_engine->SetRecordingEnvironment(test.Environment());
    ASSERT_EQ(S_OK, m_engine->StartRecord(folder, 1));
    const std::wstring first = m_engine->RecordPath();
    DeliverFrames(10);
    m_engine->StopRecord();
    ASSERT_EQ(S_OK, m_engine->StartRecord(folder, 1));
    const std::wstring second = m_engine->RecordPath();
    DeliverFrames(10);
    m_engine->StopRecord();
    EXPECT_NE(first, second);
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(Exists(second));
    // Both recordings use the same environment and so the same log, which counts one finalisation
    // for each.
    EXPECT_EQ(2, test.log->finalized);
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
}

TEST_F(Recording, TheRealWriterFailsHereAndLeavesNothing)
{
    TestRecording test;
    RecordingEnvironment environment = test.Environment();
    // Puts the system's writer back and keeps the other replacements, so free space, time and
    // dialog stay under the test's control.
    environment.createWriter = SystemRecordingEnvironment().createWriter;
    m_engine->SetRecordingEnvironment(environment);
    // The log may already hold lines of earlier tests; noting its size limits the search to what
    // this start adds.
    const size_t logSize = enginetest::ReadLog().size();
    window.Clear();
    EXPECT_EQ(E_INVALIDARG, m_engine->StartRecord(folder, 0));
    const std::string log = enginetest::LogSince(logSize);
    EXPECT_NE(std::string::npos, log.find("Fail to create HW encode writer.")) << log;
    // 0x80070057 is E_INVALIDARG, the same result that StartRecord returned.
    EXPECT_NE(std::string::npos, log.find("MFCreateSinkWriterFromURL hr = 0x80070057")) << log;
    EXPECT_EQ(1u, window.Received(kRecordingUnsupportedNotification).size());
    EXPECT_FALSE(Exists(folder + L"\\2024-03-09-140507.wmv"));
}

namespace
{

// The live engine on the plain test camera (320 x 240) with a test microphone read by the
// platform's source reader; the microphone behaves normally again at the end.
class MicrophoneRecording : public testing::Test
{
protected:
    void TearDown() override
    {
        // Set here only if the test ended early, since a finished round has already released its
        // engine.
        if (m_engine) {
            m_engine->StopRecord();
            ReleaseEngine();
        }
        // The behaviour and the factory are set outside the fixture and outlast it, so they are
        // restored even if no engine was made.
        enginetest::SetTestAudioBehaviour(enginetest::TestAudioBehaviour::kDeliver);
        SetAudioSourceFactory(nullptr);
        if (!m_path.empty()) DeleteFileW(m_path.c_str());
    }

    // Closes the camera and releases the engine. The notifications it posted are read first:
    // a tip refers to a record of the engine, which goes with it.
    void ReleaseEngine()
    {
        // The camera is closed first, then the callbacks give back their references, so that the
        // Reset at the end can destroy the engine.
        m_engine->CloseCamera();
        m_engine->ReleaseReaderCallbacks();
        m_window.Clear();
        m_engine.Reset();
    }

    // Opens the camera with the microphone of `factory` and starts a recording on `test`'s
    // writer once the microphone reads.
    void StartWith(AudioSourceFactory factory, TestRecording& test)
    {
        // Set before the camera is opened, as opening is what starts the microphone's reader.
        SetAudioSourceFactory(factory);
        DShowPreview* engine = nullptr;
        ASSERT_EQ(S_OK, DShowPreview::CreateInstance(m_window.Handle(), m_window.Handle(),
                                                     enginetest::QuietAssessment(), &engine));
        m_engine.Attach(engine);
        m_engine->ResetTool(true, nullptr, false);
        m_engine->SetRecordingEnvironment(test.Environment());
        // The counter runs on across recordings, so the wait is for a difference: from 40 it would
        // wait until 45.
        const LONG before = enginetest::TestAudioSamplesDelivered();
        ASSERT_EQ(S_OK, m_engine->OpenCamera(
                            enginetest::PrepareCamera(enginetest::kPlainCameraPath, enginetest::kSmallFormat), 0));
        ASSERT_TRUE(
            testsupport::PumpUntil([&] { return enginetest::TestAudioSamplesDelivered() >= before + 5; }, kWatchdog));
        ASSERT_TRUE(m_engine->IsAudioReaderOpen());
        // Drops what the opening posted, so the notifications read later belong to the recording.
        m_window.Clear();
        ASSERT_EQ(S_OK, m_engine->StartRecord(TestFolder(), 0));
        m_path = m_engine->RecordPath();
    }

    NotificationWindow m_window;
    ComPtr<DShowPreview> m_engine;
    std::wstring m_path;
};

// The engine adds its video stream first and its audio stream second, and the test writer numbers
// them in that order.
constexpr DWORD kVideoStream = 0;
constexpr DWORD kAudioStream = 1;

} // namespace

// The writer gets the audio stream of each road (AAC in .mp4, the microphone's own samples in
// .wmv, float where they are float) and the microphone's samples, timed from the first one.
TEST_F(MicrophoneRecording, EachRoadWritesItsAudioStreamAndTheMicrophonesSamplesWithTimes)
{
    // The microphone's samples last 10 ms, which is 441 frames at 44100 Hz. Two float channels
    // take 8 bytes a frame, so 3528 bytes; two 16-bit channels take 4, so 1764.
    const struct
    {
        const char* name;
        bool mp4;
        AudioSourceFactory factory;
        GUID streamSubtype;
        GUID inputSubtype;
        UINT32 inputBits;
        DWORD bytesPerSample;
    } cases[] = {
        {"wmv, float microphone", false, &enginetest::CreateTestFloatAudioSource, MFAudioFormat_Float,
         MFAudioFormat_Float, 32, 3528},
        {"wmv, 16-bit microphone", false, &enginetest::CreateTestAudioSource, MFAudioFormat_PCM, MFAudioFormat_PCM, 16,
         1764},
        {"mp4, float microphone", true, &enginetest::CreateTestFloatAudioSource, MFAudioFormat_AAC, MFAudioFormat_Float,
         32, 3528},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecording test;
        test.mp4 = c.mp4;
        test.log->holdVideoSamples = 3;
        StartWith(c.factory, test);
        if (HasFatalFailure()) return;
        EXPECT_NE(std::wstring::npos, m_path.find(c.mp4 ? L".mp4" : L".wmv"));
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return test.log->Samples(kAudioStream).size() >= 20 && test.log->Samples(kVideoStream).size() >= 8; },
            kWatchdog))
            << test.log->Samples(kAudioStream).size() << " audio, " << test.log->Samples(kVideoStream).size()
            << " video";
        EXPECT_EQ(0, m_engine->StopRecord());

        // The start and stop tips show the record button's images, installed beside the program.
        const struct
        {
            int id;
            const wchar_t* title;
            const wchar_t* image;
        } tips[] = {{211, L"Start Recording\n", L"\\Resources\\button_recordstart.png"},
                    {210, L"Stop Recording\n", L"\\Resources\\button_recordstop.png"}};
        for (const auto& tip : tips) {
            bool shown = false;
            for (const enginetest::Notification& n : m_window.Received(kShowTipNotification)) {
                // The title is compared as a prefix, because the file name follows it in the text.
                if (n.tip.id != tip.id || n.tip.text.compare(0, wcslen(tip.title), tip.title) != 0) continue;
                shown = true;
                const std::wstring image = tip.image;
                // Keeps the subtraction below from wrapping around when the path is shorter than
                // the expected ending. Just the ending is compared, as the folder before it
                // depends on where the program lies.
                ASSERT_GE(n.tip.imagePath.size(), image.size());
                EXPECT_EQ(image, n.tip.imagePath.substr(n.tip.imagePath.size() - image.size()));
                EXPECT_TRUE(Exists(n.tip.imagePath)) << tip.id;
            }
            EXPECT_TRUE(shown) << tip.id;
        }

        {
            // The log's lists are read directly here and not through the copying Samples, so the
            // lock is held for the whole block.
            ScopedLock hold(test.log->lock);
            ASSERT_EQ(2u, test.log->streams.size());
            ASSERT_EQ(2u, test.log->inputs.size());
            IMFMediaType* stream = test.log->streams[kAudioStream].Get();
            GUID major = GUID_NULL;
            GUID subtype = GUID_NULL;
            stream->GetGUID(MF_MT_MAJOR_TYPE, &major);
            stream->GetGUID(MF_MT_SUBTYPE, &subtype);
            EXPECT_EQ(MFMediaType_Audio, major);
            EXPECT_EQ(c.streamSubtype, subtype);
            // AAC is described by its output: 16 bits, although the microphone delivers 32-bit
            // floats, and 24000 bytes a second, which is 192 kbit/s.
            if (c.mp4) {
                EXPECT_EQ(16u, MFGetAttributeUINT32(stream, MF_MT_AUDIO_BITS_PER_SAMPLE, 0));
                EXPECT_EQ(44100u, MFGetAttributeUINT32(stream, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
                EXPECT_EQ(2u, MFGetAttributeUINT32(stream, MF_MT_AUDIO_NUM_CHANNELS, 0));
                EXPECT_EQ(24000u, MFGetAttributeUINT32(stream, MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 0));
                EXPECT_EQ(0x29u, MFGetAttributeUINT32(stream, MF_MT_AAC_AUDIO_PROFILE_LEVEL_INDICATION, 0));
            }
            IMFMediaType* input = test.log->inputs[kAudioStream].Get();
            ASSERT_NE(nullptr, input);
            GUID inputSubtype = GUID_NULL;
            input->GetGUID(MF_MT_SUBTYPE, &inputSubtype);
            EXPECT_EQ(c.inputSubtype, inputSubtype);
            EXPECT_EQ(c.inputBits, MFGetAttributeUINT32(input, MF_MT_AUDIO_BITS_PER_SAMPLE, 0));
            EXPECT_EQ(44100u, MFGetAttributeUINT32(input, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
        }

        // The microphone's samples in order, the first at 0, each 10 ms after the one before.
        const std::vector<WrittenSample> audio = test.log->Samples(kAudioStream);
        ASSERT_FALSE(audio.empty());
        EXPECT_EQ(0, audio[0].time);
        for (size_t i = 0; i < audio.size(); ++i) {
            EXPECT_EQ(static_cast<LONGLONG>(i) * 100000, audio[i].time) << i;
            EXPECT_EQ(c.bytesPerSample, audio[i].length) << i;
        }
        // The camera's pictures at the record size, never ahead of the sound they go with.
        const std::vector<WrittenSample> video = test.log->Samples(kVideoStream);
        for (size_t i = 0; i < video.size(); ++i) {
            EXPECT_EQ(320u * 240 * 4, video[i].length) << i;
            // The last audio sample begins at its time and lasts another 100000 units, so a
            // picture may lie up to the end of that sound.
            EXPECT_LE(video[i].time, audio.back().time + 100000) << i;
            if (i > 0) {
                EXPECT_GE(video[i].time - video[i - 1].time, 250000) << i;
            }
        }
        EXPECT_EQ(1, test.log->finalized);
        // Pictures the writer still holds keep their pixels; those it let go of are reused.
        EXPECT_EQ(0, test.log->changedWhileHeld);
        // The writer holds three pictures, and a fourth for a moment before it lets the oldest go.
        // Without reuse the count would rise with each picture and reach at least eight here.
        EXPECT_LE(m_engine->RecordBufferAllocations(), 5);
        {
            ScopedLock hold(test.log->lock);
            test.log->held.clear();
        }

        ReleaseEngine();
        DeleteFileW(m_path.c_str());
        // Cleared so that TearDown does not try to delete the file again.
        m_path.clear();
    }
}

// However the microphone stops during a recording, the pictures go on being written.
TEST_F(MicrophoneRecording, TheVideoGoesOnWhenTheMicrophoneStops)
{
    const struct
    {
        const char* name;
        enginetest::TestAudioBehaviour stop;
    } cases[] = {
        {"end of stream", enginetest::TestAudioBehaviour::kEndOfStream},
        {"error", enginetest::TestAudioBehaviour::kError},
        {"gone quiet", enginetest::TestAudioBehaviour::kSilence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecording test;
        StartWith(&enginetest::CreateTestFloatAudioSource, test);
        if (HasFatalFailure()) return;
        // Both streams must be running first; otherwise the pictures might never have depended on
        // the microphone that is about to stop.
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return test.log->Samples(kAudioStream).size() >= 10 && test.log->Samples(kVideoStream).size() >= 2; },
            kWatchdog));
        enginetest::SetTestAudioBehaviour(c.stop);
        const size_t videoAtStop = test.log->Samples(kVideoStream).size();
        // Six more pictures are asked for, so that a few already on their way cannot pass for a
        // recording that goes on.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return test.log->Samples(kVideoStream).size() >= videoAtStop + 6; },
                                           kWatchdog))
            << test.log->Samples(kVideoStream).size() - videoAtStop << " pictures after the stop";
        const size_t audioLater = test.log->Samples(kAudioStream).size();
        EXPECT_EQ(0, m_engine->StopRecord());
        // What was in flight at the stop is all the sound that came after it.
        EXPECT_EQ(audioLater, test.log->Samples(kAudioStream).size());
        const std::vector<WrittenSample> video = test.log->Samples(kVideoStream);
        // The times need only rise here; the 25 ms spacing is checked in other tests.
        for (size_t i = 1; i < video.size(); ++i) EXPECT_GT(video[i].time, video[i - 1].time) << i;

        // Back to normal before the next round, whose StartWith waits for samples from the
        // microphone.
        enginetest::SetTestAudioBehaviour(enginetest::TestAudioBehaviour::kDeliver);
        ReleaseEngine();
        DeleteFileW(m_path.c_str());
        m_path.clear();
    }
}

// A held buffer is never handed out again; one let go of is, until the size changes; a buffer
// may outlive its pool.
TEST(RecordBufferPool, ReusesOnlyWhatWasLetGoOfAndOfTheSameSize)
{
    // Declared outside the block, so it still holds its buffer after the pool has been destroyed.
    ComPtr<IMFMediaBuffer> outliving;
    {
        RecordBufferPool pool;
        // The address is returned after the unlock and serves only to tell one buffer's memory
        // from another's.
        const auto memoryOf = [](IMFMediaBuffer* buffer) {
            BYTE* data = nullptr;
            EXPECT_EQ(S_OK, buffer->Lock(&data, nullptr, nullptr));
            buffer->Unlock();
            return data;
        };
        ComPtr<IMFMediaBuffer> first;
        ComPtr<IMFMediaBuffer> second;
        ASSERT_EQ(S_OK, pool.Take(4096, first.Out()));
        ASSERT_EQ(S_OK, pool.Take(4096, second.Out()));
        BYTE* const firstMemory = memoryOf(first.Get());
        EXPECT_NE(firstMemory, memoryOf(second.Get()));
        EXPECT_EQ(2, pool.Allocations());

        // Starts at 1 so that the expected 0 must have been written by the call.
        DWORD length = 1;
        DWORD maximum = 0;
        EXPECT_EQ(S_OK, first->GetCurrentLength(&length));
        EXPECT_EQ(0u, length);
        EXPECT_EQ(S_OK, first->GetMaxLength(&maximum));
        EXPECT_EQ(4096u, maximum);
        EXPECT_EQ(E_INVALIDARG, first->SetCurrentLength(4097));
        EXPECT_EQ(S_OK, first->SetCurrentLength(4096));

        // Let go of through a sample, as the writer lets go of it.
        ComPtr<IMFSample> sample;
        ASSERT_EQ(S_OK, MFCreateSample(sample.Out()));
        ASSERT_EQ(S_OK, sample->AddBuffer(first.Get()));
        // The sample still holds the buffer, so this is not its last release and the pool may not
        // hand it out yet: the next Take has to allocate a third.
        first.Reset();
        ComPtr<IMFMediaBuffer> third;
        ASSERT_EQ(S_OK, pool.Take(4096, third.Out()));
        EXPECT_EQ(3, pool.Allocations());
        // Now the last reference goes and the memory returns to the pool. The fourth Take gets the
        // same address, and the count stays at 3.
        sample.Reset();
        ComPtr<IMFMediaBuffer> fourth;
        ASSERT_EQ(S_OK, pool.Take(4096, fourth.Out()));
        EXPECT_EQ(firstMemory, memoryOf(fourth.Get()));
        EXPECT_EQ(3, pool.Allocations());
        EXPECT_EQ(S_OK, fourth->GetCurrentLength(&length));
        // The length was set to 4096 in its earlier use; a reused buffer must start empty again.
        EXPECT_EQ(0u, length);

        // Another size: a new buffer, and what comes back of the old size is dropped.
        fourth.Reset();
        ASSERT_EQ(S_OK, pool.Take(8192, outliving.Out()));
        EXPECT_EQ(4, pool.Allocations());
        // A 4096-byte buffer comes back after the pool has moved to 8192. It is too small to
        // serve, so the fifth Take allocates.
        second.Reset();
        ComPtr<IMFMediaBuffer> fifth;
        ASSERT_EQ(S_OK, pool.Take(8192, fifth.Out()));
        EXPECT_EQ(5, pool.Allocations());
        // A size of 0 is refused, and the pointer ends up null although it held a buffer before
        // the call.
        EXPECT_EQ(E_INVALIDARG, pool.Take(0, fifth.Out()));
        EXPECT_EQ(nullptr, fifth.Get());
    }
    BYTE* data = nullptr;
    ASSERT_EQ(S_OK, outliving->Lock(&data, nullptr, nullptr));
    // Writes the last of the 8192 bytes, to show that the whole memory is still there without the
    // pool.
    data[8191] = 1;
    outliving->Unlock();
}
