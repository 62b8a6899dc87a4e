// The file player under the real platform graph: generated AVI files played through the
// platform's AVI splitter and Sample Grabber, the samples and the end of the stream reported
// to the playback callback.

#include "TestAviSource.h"
#include "TestAviWriter.h"
#include "TestCameraRegistry.h"
#include "TestFiles.h"
#include "TestHandles.h"
#include "TestLinks.h"

#include "AviHeader.h"
#include "FilePlayer.h"
#include <camera/FilePlayer.h>

#include <framework/ComPtr.h>
#include <framework/Lock.h>
#include <framework/ProcessObject.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr GUID kSubtypeMjpg = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr DWORD kWatchdog = 15000;

class PlayerEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CoInitialize(nullptr);
        m_source = new testavi::TestAviSourceRegistration();
        ASSERT_EQ(S_OK, m_source->Result());
    }
    void TearDown() override
    {
        ShutdownFilePlayer();
        delete m_source;
        CoUninitialize();
    }

private:
    testavi::TestAviSourceRegistration* m_source = nullptr;
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new PlayerEnvironment);

// Records what the player reports, from the opening, streaming and event threads.
class RecordingPlayCallback : public IOrvelPlayCallback
{
public:
    using InterfaceList = Interfaces<IOrvelPlayCallback>;

    struct Sample
    {
        std::vector<BYTE> head; // the first bytes
        long length;
        int width;
        int height;
        GUID subtype;
    };

    HRESULT STDMETHODCALLTYPE OnMediaFormat(GUID subtype, int width, int height) override
    {
        ScopedLock hold(m_lock);
        formats.push_back({{}, 0, width, height, subtype});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnPlaybackComplete() override
    {
        const bool playersThread = GetFilePlayer().EventThreadId() == GetCurrentThreadId();
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
        std::wstring next;
        {
            ScopedLock hold(m_lock);
            ++completions;
            reports.push_back(playersThread);
            reporters.emplace_back(self);
            next = std::move(m_reopen);
            m_reopen.clear();
        }
        if (!next.empty()) {
            const int opened = OpenPlaybackFile(next.c_str());
            ScopedLock hold(m_lock);
            reopened = opened;
        }
        m_completed.Set();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE* buffer, long length, int width, int height, GUID subtype, double) override
    {
        ScopedLock hold(m_lock);
        samples.push_back(
            {std::vector<BYTE>(buffer, buffer + (length < 4 ? length : 4)), length, width, height, subtype});
        return S_OK;
    }

    void Clear()
    {
        ScopedLock hold(m_lock);
        formats.clear();
        samples.clear();
        completions = 0;
        reports.clear();
        reporters.clear();
        m_reopen.clear();
        reopened = 1;
        m_completed.Reset();
    }
    // Opens `path` from the first end report, on the player's event thread.
    void ReopenOnFirstEnd(const std::wstring& path)
    {
        ScopedLock hold(m_lock);
        m_reopen = path;
    }
    // What OpenPlaybackFile gave in the end report; 1 before it was called.
    int Reopened()
    {
        ScopedLock hold(m_lock);
        return reopened;
    }
    // For each end report, whether the player then named the reporting thread its event thread.
    std::vector<bool> Reports()
    {
        ScopedLock hold(m_lock);
        return reports;
    }
    // The threads that reported, in order.
    std::vector<HANDLE> Reporters()
    {
        ScopedLock hold(m_lock);
        std::vector<HANDLE> threads;
        for (const auto& thread : reporters) threads.push_back(thread.Get());
        return threads;
    }
    bool WaitForCompletion(DWORD milliseconds = kWatchdog) { return m_completed.Wait(milliseconds); }
    int Completions()
    {
        ScopedLock hold(m_lock);
        return completions;
    }
    std::vector<Sample> Samples()
    {
        ScopedLock hold(m_lock);
        return samples;
    }
    std::vector<Sample> Formats()
    {
        ScopedLock hold(m_lock);
        return formats;
    }

private:
    CriticalSection m_lock;
    testsupport::TestEvent m_completed;
    std::vector<Sample> formats;
    std::vector<Sample> samples;
    int completions = 0;
    std::vector<bool> reports;
    std::vector<testsupport::UniqueHandle> reporters;
    std::wstring m_reopen;
    int reopened = 1;
};

class FilePlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, SetPlaybackCallback(&m_callback));
        m_callback.Clear();
    }
    void TearDown() override
    {
        // Closing joins the event thread, which may still be returning from a report to
        // m_callback; only then may the callback's storage go.
        ShutdownFilePlayer();
    }

    std::wstring WriteFile(const wchar_t* name, const testavi::AviDescription& description)
    {
        const std::wstring path = m_folder / name;
        EXPECT_TRUE(testavi::WriteAvi(path, description));
        return path;
    }

    testsupport::TestFolder m_folder{L"veltrix-player"};
    ProcessObject<RecordingPlayCallback> m_callback;
};

// The graph registered in the running object table by the last open, found by the names
// that were not there before it.
std::set<std::wstring> RotNames()
{
    std::set<std::wstring> names;
    ComPtr<IRunningObjectTable> table;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    if (FAILED(GetRunningObjectTable(0, table.Out())) || FAILED(table->EnumRunning(monikers.Out())) ||
        FAILED(CreateBindCtx(0, context.Out())))
        return names;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, &name)) && name) {
            names.insert(name);
            CoTaskMemFree(name);
        }
    }
    return names;
}

ComPtr<IMediaControl> NewRotGraph(const std::set<std::wstring>& before)
{
    ComPtr<IMediaControl> control;
    for (const std::wstring& name : RotNames()) {
        if (before.count(name)) continue;
        ComPtr<IRunningObjectTable> table;
        ComPtr<IMoniker> moniker;
        ComPtr<IUnknown> object;
        // The display name is the delimiter and the item: "!FilterGraph ... pid ...".
        if (FAILED(GetRunningObjectTable(0, table.Out())) ||
            FAILED(CreateItemMoniker(L"!", name.c_str() + 1, moniker.Out())) ||
            FAILED(table->GetObject(moniker.Get(), object.Out())))
            continue;
        object.As(control);
    }
    return control;
}

std::wstring ExpectedRotPrefix()
{
    wchar_t pid[32];
    std::swprintf(pid, 32, L" pid %08x", static_cast<unsigned>(GetCurrentProcessId()));
    return pid;
}

// A handle to the player's event thread, to wait for its end; empty when none runs.
testsupport::UniqueHandle OpenEventThread()
{
    const DWORD id = GetFilePlayer().EventThreadId();
    return testsupport::UniqueHandle(id ? OpenThread(SYNCHRONIZE, FALSE, id) : nullptr);
}

bool Ended(const testsupport::UniqueHandle& thread, DWORD milliseconds)
{
    return thread && WaitForSingleObject(thread.Get(), milliseconds) == WAIT_OBJECT_0;
}

class MjpgRoad : public FilePlayerTest, public testing::WithParamInterface<const wchar_t*>
{
};

TEST_P(MjpgRoad, AviFilesDeliverTheirMjpgSamplesAndEndOnce)
{
    const std::wstring path = WriteFile(GetParam(), testavi::AviDescription{});
    ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
    const testsupport::UniqueHandle thread = OpenEventThread();
    ASSERT_TRUE(m_callback.WaitForCompletion());
    const auto formats = m_callback.Formats();
    ASSERT_EQ(1u, formats.size());
    EXPECT_EQ(kSubtypeMjpg, formats[0].subtype);
    EXPECT_EQ(64, formats[0].width);
    EXPECT_EQ(48, formats[0].height);
    const auto samples = m_callback.Samples();
    ASSERT_EQ(20u, samples.size());
    const testavi::AviDescription description;
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].head.size(), 2u);
        EXPECT_EQ(0xFF, samples[i].head[0]) << i;
        EXPECT_EQ(0xD8, samples[i].head[1]) << i;
        EXPECT_EQ(static_cast<long>(testavi::VideoFrame(description, static_cast<int>(i)).size()), samples[i].length);
        EXPECT_EQ(kSubtypeMjpg, samples[i].subtype);
        EXPECT_EQ(64, samples[i].width);
        EXPECT_EQ(48, samples[i].height);
    }
    ASSERT_TRUE(Ended(thread, kWatchdog));
    EXPECT_EQ(1, m_callback.Completions());
}

INSTANTIATE_TEST_SUITE_P(Names, MjpgRoad, testing::Values(L"clip.avi", L"X.AVI"));

TEST_F(FilePlayerTest, ASecondFileOpensInTheSamePlayerAndOnlyItsEndIsReported)
{
    const std::wstring first = WriteFile(L"first.avi", testavi::AviDescription{});
    testavi::AviDescription longer;
    longer.frames = 30;
    const std::wstring second = WriteFile(L"second.avi", longer);

    ASSERT_EQ(0, OpenPlaybackFile(first.c_str()));
    const testsupport::UniqueHandle firstThread = OpenEventThread();
    ASSERT_TRUE(firstThread);
    m_callback.Clear();
    ASSERT_EQ(0, OpenPlaybackFile(second.c_str()));
    // The first file's watch ended with its close.
    EXPECT_TRUE(Ended(firstThread, 0));
    const testsupport::UniqueHandle secondThread = OpenEventThread();
    ASSERT_TRUE(m_callback.WaitForCompletion());
    ASSERT_TRUE(Ended(secondThread, kWatchdog));
    EXPECT_EQ(1, m_callback.Completions());
    EXPECT_EQ(30u, m_callback.Samples().size());
}

TEST_F(FilePlayerTest, AFileOpenedFromTheEndReportIsWatchedByTheThreadThePlayerHolds)
{
    const std::wstring first = WriteFile(L"first.avi", testavi::AviDescription{});
    // The test source is registered for the main thread's apartment only: the file opened
    // on the event thread goes through the platform's source.
    testavi::AviDescription platformFile;
    platformFile.marked = false;
    const std::wstring second = WriteFile(L"second.mpg", platformFile);
    m_callback.ReopenOnFirstEnd(second);
    ASSERT_EQ(0, OpenPlaybackFile(first.c_str()));
    ASSERT_TRUE(m_callback.WaitForCompletion());
    ASSERT_TRUE(m_callback.WaitForCompletion());
    EXPECT_EQ(0, m_callback.Reopened());
    EXPECT_EQ(2, m_callback.Completions());
    // No thread took over or closed another's handle: each end came from the thread the
    // player holds, and closing joins every thread that reported.
    EXPECT_EQ((std::vector<bool>{true, true}), m_callback.Reports());
    ShutdownFilePlayer();
    for (HANDLE reporter : m_callback.Reporters()) EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reporter, 0));
}

TEST_F(FilePlayerTest, OpenFailuresReportMinusOneAndLeaveTheGraphStopped)
{
    testavi::AviDescription uncompressed;
    uncompressed.video = testavi::VideoKind::kRgb24;
    const std::wstring cases[] = {m_folder / L"missing.avi", WriteFile(L"uncompressed.avi", uncompressed)};
    for (const std::wstring& path : cases) {
        SCOPED_TRACE(testing::Message() << std::string(path.begin(), path.end()));
        m_callback.Clear();
        const std::set<std::wstring> before = RotNames();
        EXPECT_EQ(-1, OpenPlaybackFile(path.c_str()));
        EXPECT_EQ(0u, GetFilePlayer().EventThreadId());
        // The graph is still published, and was never run.
        const ComPtr<IMediaControl> graph = NewRotGraph(before);
        ASSERT_TRUE(graph);
        OAFilterState state = State_Running;
        EXPECT_EQ(S_OK, graph->GetState(1000, &state));
        EXPECT_EQ(State_Stopped, state);
        // A failed open reports no format: the engine keeps the one of the picture on show.
        EXPECT_EQ(0u, m_callback.Formats().size());
        EXPECT_EQ(0u, m_callback.Samples().size());
    }
}

TEST_F(FilePlayerTest, EveryOpenPublishesItsGraphUnderTheProcessId)
{
    const std::wstring path = WriteFile(L"clip.avi", testavi::AviDescription{});
    for (int open = 0; open < 2; ++open) {
        const std::set<std::wstring> before = RotNames();
        ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
        std::vector<std::wstring> added;
        for (const std::wstring& name : RotNames()) {
            if (!before.count(name)) added.push_back(name);
        }
        ASSERT_EQ(1u, added.size());
        EXPECT_EQ(0u, added[0].find(L"!FilterGraph ")) << std::string(added[0].begin(), added[0].end());
        EXPECT_NE(std::wstring::npos, added[0].find(ExpectedRotPrefix()));
        const ComPtr<IMediaControl> graph = NewRotGraph(before);
        ASSERT_TRUE(graph);
    }
}

// The names in a folder, folders and links included.
std::set<std::wstring> NamesIn(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// The graph file's name in the temporary folder may be a link another user put there: the
// file it leads to keeps its contents, and no half-written file stays behind.
TEST_F(FilePlayerTest, TheGraphFileIsNeverWrittenThroughALink)
{
    testsupport::TestFolder temporary{L"veltrix-player-temp"};
    const std::wstring theirs = m_folder / L"theirs.txt";
    ASSERT_TRUE(testsupport::WriteBytes(theirs, "someone else's file"));
    const testsupport::TemporaryFolderOverride redirected(temporary.Path());
    const testsupport::TestLink link(temporary / L"QuenvarSoftPlay.GRF", theirs);
    if (!link.Made()) GTEST_SKIP() << "no link can be made here";

    const std::wstring path = WriteFile(L"clip.avi", testavi::AviDescription{});
    for (int open = 0; open < 2; ++open) {
        ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
        EXPECT_EQ("someone else's file", testsupport::ReadBytes(theirs));
        std::set<std::wstring> names = NamesIn(temporary.Path());
        names.erase(L"QuenvarSoftLog.txt"); // the player logs its steps there
        EXPECT_EQ(std::set<std::wstring>{L"QuenvarSoftPlay.GRF"}, names);
    }
}

std::string AviStating(LONG headerWidth, LONG headerHeight, LONG formatWidth, LONG formatHeight)
{
    return testavi::BuildAviStating(testavi::AviDescription{}, headerWidth, headerHeight, formatWidth, formatHeight);
}

struct StatedSizeCase
{
    const char* name;
    const wchar_t* file;
    LONG headerWidth, headerHeight, formatWidth, formatHeight;
    bool refused;
    LONG shownWidth, shownHeight; // in the log line
};

const StatedSizeCase kStatedSizeCases[] = {
    {"negative", L"negative.avi", -1280, -720, -1280, -720, true, -1280, -720},
    {"no width", L"zero.avi", 0, 48, 0, 48, true, 0, 48},
    {"absurd", L"huge.avi", 100000, 100000, 100000, 100000, true, 100000, 100000},
    {"only the format", L"format.avi", 64, 48, 64, -48, true, 64, -48},
    {"by its contents, whatever its name", L"named.mpg", -1280, -720, -1280, -720, true, -1280, -720},
    {"the largest side", L"large.avi", 8192, 4320, 8192, 4320, false, 0, 0},
};

// The platform's parsers trust the sizes an AVI header states (-1280 x -720 has taken the
// process down inside them): such a file is refused before a graph is made, with a log line.
TEST_F(FilePlayerTest, AviHeadersStatingNoPictureSizeAreRefusedBeforeThePlatformSeesThem)
{
    testsupport::TestFolder temporary{L"veltrix-player-log"};
    const testsupport::TemporaryFolderOverride redirected(temporary.Path());
    for (const StatedSizeCase& c : kStatedSizeCases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = m_folder / c.file;
        ASSERT_TRUE(
            testsupport::WriteBytes(path, AviStating(c.headerWidth, c.headerHeight, c.formatWidth, c.formatHeight)));
        const AviSizeCheck check = CheckAviPictureSizes(path.c_str());
        EXPECT_TRUE(check.isAvi);
        EXPECT_EQ(!c.refused, check.sound);
        if (!c.refused) continue; // the platform decides: its sizes are for it

        DeleteFileW((temporary / L"QuenvarSoftLog.txt").c_str());
        m_callback.Clear();
        const std::set<std::wstring> before = RotNames();
        EXPECT_EQ(kPlaybackFileRefused, OpenPlaybackFile(path.c_str()));
        EXPECT_FALSE(NewRotGraph(before)) << "a graph was made";
        EXPECT_EQ(0u, GetFilePlayer().EventThreadId());
        // A refused open is a failed one: no format, so the picture on show keeps its own.
        EXPECT_TRUE(m_callback.Formats().empty());
        EXPECT_TRUE(m_callback.Samples().empty());
        const std::string log = testsupport::ReadBytes(temporary / L"QuenvarSoftLog.txt");
        const std::string line = "its AVI header states a picture of " + std::to_string(c.shownWidth) + " x " +
                                 std::to_string(c.shownHeight);
        EXPECT_NE(std::string::npos, log.find(line)) << log;
    }
    // A sound file plays after a refused one.
    const std::wstring sound = WriteFile(L"sound.avi", testavi::AviDescription{});
    EXPECT_EQ(0, OpenPlaybackFile(sound.c_str()));
    EXPECT_TRUE(m_callback.WaitForCompletion());
}

// Headers that cannot be read prove nothing: the file is left to the platform.
TEST(AviSizeCheck, WhatIsNoAviOrCannotBeReadIsLeftToThePlatform)
{
    const std::string whole = AviStating(-1280, -720, -1280, -720);
    struct Case
    {
        const char* name;
        std::string bytes;
        bool isAvi;
        bool sound;
    };
    const Case cases[] = {
        {"the whole header", whole, true, false},
        {"cut before the main header's sizes", whole.substr(0, whole.find("avih") + 8 + 20), false, true},
        {"no RIFF", "RIFX" + whole.substr(4), false, true},
        {"another RIFF form", whole.substr(0, 8) + "WAVE" + whole.substr(12), false, true},
        {"empty", std::string(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AviSizeCheck check = CheckAviPictureSizes(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(c.isAvi, check.isAvi);
        EXPECT_EQ(c.sound, check.sound);
    }
}

TEST_F(FilePlayerTest, PauseEndsTheEventThreadWithoutAnEnd)
{
    testavi::AviDescription longer;
    longer.frames = 120;
    const std::wstring path = WriteFile(L"long.avi", longer);
    ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
    const testsupport::UniqueHandle thread = OpenEventThread();
    ASSERT_TRUE(thread);
    EXPECT_EQ(0, PausePlayback());
    EXPECT_TRUE(Ended(thread, 3000));
    EXPECT_EQ(0u, GetFilePlayer().EventThreadId());
    EXPECT_EQ(0, m_callback.Completions());
    // Playing on watches again, to the end.
    EXPECT_EQ(0, StartPlayback());
    EXPECT_NE(0u, GetFilePlayer().EventThreadId());
    EXPECT_TRUE(m_callback.WaitForCompletion());
}

TEST_F(FilePlayerTest, OtherFilesArriveAsRgb32FromThePlatformsSource)
{
    testavi::AviDescription platformFile;
    platformFile.marked = false;
    const std::wstring path = WriteFile(L"clip.mpg", platformFile);
    ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
    ASSERT_TRUE(m_callback.WaitForCompletion());
    const auto formats = m_callback.Formats();
    ASSERT_EQ(1u, formats.size());
    EXPECT_EQ(MEDIASUBTYPE_RGB32, formats[0].subtype);
    EXPECT_EQ(64, formats[0].width);
    EXPECT_EQ(48, formats[0].height);
    const auto samples = m_callback.Samples();
    ASSERT_FALSE(samples.empty());
    for (const auto& sample : samples) {
        EXPECT_EQ(64 * 48 * 4, sample.length);
        EXPECT_EQ(MEDIASUBTYPE_RGB32, sample.subtype);
    }
}

TEST_F(FilePlayerTest, SeekingToTheStartAfterTheEndReportsTheEndAgain)
{
    testavi::AviDescription platformFile;
    platformFile.marked = false;
    const std::wstring path = WriteFile(L"again.mpg", platformFile);
    ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
    ASSERT_TRUE(m_callback.WaitForCompletion());
    LONGLONG duration = 0;
    EXPECT_EQ(0, GetPlaybackDuration(&duration));
    EXPECT_GT(duration, 0);
    EXPECT_EQ(0, SeekPlayback(0));
    EXPECT_TRUE(m_callback.WaitForCompletion());
    EXPECT_EQ(2, m_callback.Completions());
}

// Each step of the volume is louder than the one before, from silence at step 0 to full volume
// at steps 98 and 99.
TEST(PlaybackVolume, TheTableRisesSteadilyFromSilenceToFullVolume)
{
    EXPECT_EQ(-10000, kPlaybackVolumeTable[0]);
    for (int step = 1; step < kVolumeSteps - 1; ++step)
        EXPECT_LT(kPlaybackVolumeTable[step - 1], kPlaybackVolumeTable[step]) << "step " << step;
    EXPECT_EQ(0, kPlaybackVolumeTable[98]);
    EXPECT_EQ(0, kPlaybackVolumeTable[99]);
    // Outside 0..99 the nearest end of the table.
    EXPECT_EQ(-10000, PlaybackVolumeOf(-1));
    EXPECT_EQ(0, PlaybackVolumeOf(100));
}

} // namespace

namespace
{
// A source whose parsing does not return until the test lets it, as the platform's parser
// on some broken files; the graph it was asked for is kept to look at afterwards.
struct StuckSource
{
    static HRESULT Add(IGraphBuilder* graph, const wchar_t* path, IBaseFilter** source)
    {
        s_graph = graph;
        s_entered.Set();
        s_release.Wait(60000);
        return graph->AddSourceFilter(path, L"SOURCE", source);
    }
    static inline ComPtr<IGraphBuilder> s_graph;
    static inline testsupport::TestEvent s_entered{true};
    static inline testsupport::TestEvent s_release{true};
};

size_t FiltersIn(IGraphBuilder* graph)
{
    size_t count = 0;
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out()))) return 0;
    ComPtr<IBaseFilter> filter;
    while (filters->Next(1, filter.Out(), nullptr) == S_OK) ++count;
    return count;
}
} // namespace

TEST_F(FilePlayerTest, AGraphThatDoesNotConnectInTimeIsGivenUpAndReleasedWhenItsThreadReturns)
{
    const std::wstring path = WriteFile(L"clip.avi", testavi::AviDescription{});
    StuckSource::s_entered.Reset();
    StuckSource::s_release.Reset();
    CFilePlayer player({&StuckSource::Add, 300});
    player.SetCallback(&m_callback);

    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_TIMEOUT), player.OpenMediaFile(path.c_str()));
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_TRUE(StuckSource::s_entered.Wait(0)) << "the source was asked for";
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 5000u) << "the open gave up at its time limit";
    EXPECT_EQ(0u, player.EventThreadId()) << "nothing runs";
    // A file given up is a failed open: no format, so the picture on show keeps its own.
    EXPECT_TRUE(m_callback.Formats().empty());

    // The player stays usable: the next file opens and plays while the first is still stuck.
    m_callback.Clear();
    ASSERT_EQ(0, OpenPlaybackFile(path.c_str()));
    EXPECT_TRUE(m_callback.WaitForCompletion(kWatchdog));
    EXPECT_FALSE(m_callback.Samples().empty());

    // Once the platform's call returns, the build thread takes the stuck graph apart and lets
    // it go: the test holds the last reference.
    StuckSource::s_release.Set();
    bool released = false;
    for (const ULONGLONG begin = GetTickCount64(); !released && GetTickCount64() - begin < kWatchdog; Sleep(20)) {
        StuckSource::s_graph->AddRef();
        released = StuckSource::s_graph->Release() == 1 && FiltersIn(StuckSource::s_graph.Get()) == 0;
    }
    EXPECT_TRUE(released) << FiltersIn(StuckSource::s_graph.Get()) << " filters left";
    StuckSource::s_graph.Reset();
    player.Shutdown();
}
