// The playback engine: on the real file player with AVI files the tests write (notifications,
// decoded pictures on the surface, the engine's threads across opens and replays), and on a
// fake player behind the flat functions (seeking, volume, pacing of RGB files, slider drags).

#include "EngineTestSupport.h"
#include "MessagePump.h"
#include "TestAviSource.h"
#include "TestAviWriter.h"
#include "TestFiles.h"
#include "TestHandles.h"
#include "TestPicture.h"

#include <camera/FilePlayer.h>
#include <engines/DShowPlay.h>
#include <framework/ComPtr.h>
#include <shell/GraphicsFactories.h>
#include <shell/Settings.h>

#include <gtest/gtest.h>

#include <uuids.h>
#include <wincodec.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using enginetest::NotificationWindow;

namespace
{

constexpr DWORD kWatchdog = 15000;

// A playback engine on a window, its callbacks released at the end.
class PlayEngine
{
public:
    PlayEngine(HWND window, const PlaybackPlayer& player = FilePlayerFunctions())
    {
        DShowPlay* engine = nullptr;
        EXPECT_EQ(S_OK, DShowPlay::CreateInstance(window, window, player, &engine));
        m_engine.Attach(engine);
        if (m_engine) m_engine->ResetTool(true, nullptr, false);
    }
    ~PlayEngine()
    {
        if (m_engine) m_engine->ReleaseReaderCallbacks();
    }
    DShowPlay* operator->() const { return m_engine.Get(); }
    DShowPlay* Get() const { return m_engine.Get(); }

private:
    ComPtr<DShowPlay> m_engine;
};

std::wstring TextOf(const enginetest::Notification& notification)
{
    return notification.tip.text;
}

// The first column (0..7) where the white square of the composed test picture's grey band
// begins; -1 when there is none.
int SquareColumn(DShowPlay* engine)
{
    UINT32 width = 0;
    UINT32 height = 0;
    const BYTE* frame = engine->Surface().GetComposedFrame(&width, &height);
    if (!frame || width < 8 || height < 8) return -1;
    const UINT32 y = height - height / 8;
    for (int column = 0; column < 8; ++column) {
        const UINT32 x = column * width / 8 + width / 32;
        const BYTE* pixel = frame + (static_cast<size_t>(y) * width + x) * 4;
        if (pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200) return column;
    }
    return -1;
}

// The test picture's colour bars a quarter of the way down the composed frame.
void ExpectTestPictureBars(DShowPlay* engine)
{
    UINT32 width = 0;
    UINT32 height = 0;
    const BYTE* frame = engine->Surface().GetComposedFrame(&width, &height);
    ASSERT_NE(nullptr, frame);
    for (int bar = 0; bar < 8; ++bar) {
        const BYTE* pixel = frame + (static_cast<size_t>(height / 4) * width + bar * width / 8 + width / 16) * 4;
        const testcamera::Bgr expected = testcamera::TestPictureBar(bar);
        EXPECT_NEAR(expected.b, pixel[0], 40) << "bar " << bar;
        EXPECT_NEAR(expected.g, pixel[1], 40) << "bar " << bar;
        EXPECT_NEAR(expected.r, pixel[2], 40) << "bar " << bar;
    }
}

bool ThreadEnded(DWORD id)
{
    if (id == 0) return true;
    testsupport::UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
    return !thread || WaitForSingleObject(thread.Get(), 0) == WAIT_OBJECT_0;
}

class RealPlayerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_source = new testavi::TestAviSourceRegistration(); }
    static void TearDownTestSuite()
    {
        ShutdownFilePlayer();
        delete s_source;
        s_source = nullptr;
    }
    void SetUp() override { ASSERT_EQ(S_OK, s_source->Result()); }
    void TearDown() override
    {
        StopPlayback();
        SetPlaybackCallback(nullptr);
    }

    std::wstring WriteFile(const wchar_t* name, const testavi::AviDescription& description)
    {
        const std::wstring path = m_folder / name;
        EXPECT_TRUE(testavi::WriteAvi(path, description));
        return path;
    }

    static testavi::TestAviSourceRegistration* s_source;
    testsupport::TestFolder m_folder{L"veltrix-playback"};
    NotificationWindow m_window;
};

testavi::TestAviSourceRegistration* RealPlayerTest::s_source = nullptr;

TEST_F(RealPlayerTest, OpeningPostsDurationHeightAndOpenedAndDecodedPicturesReachTheSurface)
{
    testavi::AviDescription description;
    // A cut picture is skipped; the last one still shows.
    description.truncatedFrames = {18};
    const std::wstring path = WriteFile(L"clip.avi", description);
    PlayEngine engine(m_window.Handle());
    ASSERT_EQ(S_OK, engine->OpenFile(path));

    const std::vector<enginetest::Notification> received = m_window.Received();
    std::vector<UINT16> codes;
    for (const enginetest::Notification& notification : received) {
        if (notification.code == kPlaybackDurationNotification || notification.code == kVideoHeightNotification ||
            notification.code == kPlaybackOpenedNotification)
            codes.push_back(notification.code);
    }
    ASSERT_EQ((std::vector<UINT16>{7, 18, 10}), codes);
    for (const enginetest::Notification& notification : received) {
        if (notification.code == kPlaybackDurationNotification) EXPECT_EQ(L"00:00:00", TextOf(notification));
        if (notification.code == kVideoHeightNotification) EXPECT_EQ(L"48p", TextOf(notification));
    }

    ASSERT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
    // Frame 19 (the square in column 3) follows the cut frame 18.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return SquareColumn(engine.Get()) == 3; }, kWatchdog))
        << SquareColumn(engine.Get()) << " shown " << engine->FramesShown();
    EXPECT_GT(engine->FramesShown(), 0);
    EXPECT_LE(engine->FramesShown(), 19);
    // The bars above, as 32-bit pixels in B, G, R order.
    ASSERT_NO_FATAL_FAILURE(ExpectTestPictureBars(engine.Get()));
    EXPECT_EQ(1u, m_window.Received(kPlaybackEndedNotification).size());
}

TEST_F(RealPlayerTest, EachOpenEndsTheThreadsOfThePreviousFileAndAReplayKeepsOneDecodeThread)
{
    testavi::AviDescription longer;
    longer.frames = 90;
    const std::wstring first = WriteFile(L"first.avi", longer);
    const std::wstring second = WriteFile(L"second.avi", testavi::AviDescription{});
    PlayEngine engine(m_window.Handle());

    ASSERT_EQ(S_OK, engine->OpenFile(first));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return engine->DecodeThreadRunning() && engine->TimeThreadRunning(); },
                                       kWatchdog));
    const DWORD firstDecode = engine->DecodeThreadId();
    const DWORD firstTime = engine->TimeThreadId();

    ASSERT_EQ(S_OK, engine->OpenFile(second));
    EXPECT_TRUE(ThreadEnded(firstDecode));
    EXPECT_TRUE(ThreadEnded(firstTime));
    ASSERT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !engine->TimeThreadRunning(); }, kWatchdog));
    const DWORD decode = engine->DecodeThreadId();
    EXPECT_NE(0u, decode);

    // Played again: the same decode thread takes the pictures (handed in here, as the test
    // source streams its file once).
    const LONG shown = engine->FramesShown();
    EXPECT_EQ(0, engine->Play());
    std::vector<uint8_t> picture = testavi::VideoFrame(testavi::AviDescription{}, 5);
    EXPECT_EQ(0, engine->OnSample(picture.data(), static_cast<long>(picture.size()), 64, 48, MEDIASUBTYPE_MJPG, 0.0));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return engine->FramesShown() > shown; }, kWatchdog));
    EXPECT_EQ(decode, engine->DecodeThreadId());
    EXPECT_TRUE(engine->DecodeThreadRunning());
}

// The platform's own source decodes an MJPG AVI of another extension (GStreamer here) and
// hands 32-bit RGB pictures, bottom-up, to the streaming thread: they reach the surface upright.
TEST_F(RealPlayerTest, TheRgb32RoadOfThePlatformsSourceShowsThePictureUpright)
{
    testavi::AviDescription platformFile;
    platformFile.marked = false;
    const std::wstring path = WriteFile(L"clip.mpg", platformFile);
    PlayEngine engine(m_window.Handle());
    ASSERT_EQ(S_OK, engine->OpenFile(path));
    ASSERT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return engine->FramesShown() > 0; }, kWatchdog));
    EXPECT_FALSE(engine->DecodeThreadRunning());
    ExpectTestPictureBars(engine.Get());
    // The white square of the grey band is at the bottom.
    EXPECT_NE(-1, SquareColumn(engine.Get()));
}

// The pixels (B, G, R, A bytes, rows top-down) of the one snapshot in `folder`, empty when
// there is none or it cannot be read.
std::vector<BYTE> SnapshotPixels(const testsupport::TestFolder& folder, UINT* width, UINT* height)
{
    std::vector<BYTE> pixels;
    WIN32_FIND_DATAW found = {};
    const HANDLE search = FindFirstFileW((folder / L"*.jpg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return pixels;
    FindClose(search);
    ComPtr<IWICImagingFactory> wic;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    HRESULT hr = GetWicFactory(wic.Out());
    if (SUCCEEDED(hr))
        hr = wic->CreateDecoderFromFilename((folder / found.cFileName).c_str(), nullptr, GENERIC_READ,
                                            WICDecodeMetadataCacheOnLoad, decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
    if (SUCCEEDED(hr)) hr = wic->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) hr = converter->GetSize(width, height);
    if (FAILED(hr)) return pixels;
    pixels.resize(static_cast<size_t>(*width) * *height * 4);
    if (FAILED(converter->CopyPixels(nullptr, *width * 4, static_cast<UINT>(pixels.size()), pixels.data())))
        pixels.clear();
    return pixels;
}

// A failed open leaves the picture on show as it was: the snapshot after it is the one
// before, upright as the platform's RGB road showed it (not turned upside down).
TEST_F(RealPlayerTest, AFailedOpenKeepsThePictureOnShowUpright)
{
    testavi::AviDescription platformFile;
    platformFile.marked = false;
    const std::wstring path = WriteFile(L"clip.mpg", platformFile);
    PlayEngine engine(m_window.Handle());
    ASSERT_EQ(S_OK, engine->OpenFile(path));
    ASSERT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return engine->FramesShown() > 0; }, kWatchdog));
    testsupport::TestFolder before(L"veltrix-playback-before");
    testsupport::TestFolder after(L"veltrix-playback-after");
    ASSERT_EQ(S_OK, engine->TakeSnapshot(before.Trimmed(), 1));

    const std::wstring notVideo = m_folder / L"notes.mpg";
    ASSERT_TRUE(testsupport::WriteBytes(notVideo, "these are notes, not a video\n"));
    EXPECT_EQ(E_FAIL, engine->OpenFile(notVideo));
    ASSERT_EQ(S_OK, engine->TakeSnapshot(after.Trimmed(), 1));

    UINT width = 0, height = 0, afterWidth = 0, afterHeight = 0;
    const std::vector<BYTE> first = SnapshotPixels(before, &width, &height);
    const std::vector<BYTE> second = SnapshotPixels(after, &afterWidth, &afterHeight);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(width, afterWidth);
    ASSERT_EQ(height, afterHeight);
    ASSERT_EQ(first.size(), second.size());
    // The top and bottom rows differ in the test picture (bars above, the grey band below), so
    // a picture turned upside down differs from the first at these points.
    for (UINT y = height / 16; y < height; y += height / 8) {
        for (UINT x = width / 16; x < width; x += width / 8) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 4;
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(first[at + channel], second[at + channel], 24) << x << "," << y << " channel " << channel;
        }
    }
}

// Files made by another tool, which the platform's AVI splitter offers no MJPG type for or
// which only the platform's decoders read, and the test writer's own file without the mark
// of the test source: each plays through the platform's RGB32 road onto the surface,
// upright.
TEST_F(RealPlayerTest, FilesMadeByOtherToolsPlayOntoTheSurface)
{
    testavi::AviDescription unmarked;
    unmarked.marked = false;
    const std::wstring written = WriteFile(L"unmarked.avi", unmarked);
    const std::wstring media = testsupport::TestExeFolder() + L"media\\";
    for (const std::wstring& path : {written, media + L"clip-mjpg.avi", media + L"clip-h264.mp4"}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        ASSERT_TRUE(testsupport::FileExists(path));
        PlayEngine engine(m_window.Handle());
        m_window.Clear();
        ASSERT_EQ(S_OK, engine->OpenFile(path));
        ASSERT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return engine->FramesShown() > 0; }, kWatchdog));
        EXPECT_FALSE(engine->DecodeThreadRunning()) << "decoded by the platform, not by the program";
        ExpectTestPictureBars(engine.Get());
        // The white square of the grey band is at the bottom.
        EXPECT_NE(-1, SquareColumn(engine.Get()));
    }
}

// A file that does not open posts nothing; one the player refused says so, for the caller
// to tell the user.
TEST_F(RealPlayerTest, AFileThatDoesNotOpenFailsAndPostsNothing)
{
    const std::wstring refused = m_folder / L"negative.avi";
    ASSERT_TRUE(testsupport::WriteBytes(refused, testavi::BuildAviStating({}, -1280, -720, -1280, -720)));
    const struct
    {
        std::wstring path;
        HRESULT result;
    } cases[] = {{m_folder / L"missing.avi", E_FAIL}, {refused, VFW_E_INVALID_FILE_FORMAT}};
    for (const auto& c : cases) {
        PlayEngine engine(m_window.Handle());
        m_window.Clear();
        EXPECT_EQ(c.result, engine->OpenFile(c.path));
        EXPECT_TRUE(m_window.Received(kPlaybackOpenedNotification).empty());
        EXPECT_TRUE(m_window.Received(kPlaybackDurationNotification).empty());
        EXPECT_FALSE(engine->IsPlaying());
    }
}

// The fake player: what the engine asked of it.
struct FakePlayer
{
    IOrvelPlayCallback* callback = nullptr;
    GUID subtype = MEDIASUBTYPE_RGB32;
    int width = 16;
    int height = 16;
    LONGLONG duration = 0;
    LONGLONG position = 0;
    std::vector<LONGLONG> seeks;
    std::vector<int> volumes;
    std::vector<char> calls; // 's' start, 'p' pause
    int openResult = 0;
    // The format is reported from another thread, which the open waits for (2 s at most).
    bool formatFromAnotherThread = false;
    bool formatReported = false;
};

FakePlayer g_fake;

DWORD WINAPI ReportFormat(void*)
{
    g_fake.callback->OnMediaFormat(g_fake.subtype, g_fake.width, g_fake.height);
    return 0;
}

PlaybackPlayer FakePlayerFunctions()
{
    return {[](IOrvelPlayCallback* callback) {
                g_fake.callback = callback;
                return 0;
            },
            [](const wchar_t*) {
                if (!g_fake.callback) return g_fake.openResult;
                if (!g_fake.formatFromAnotherThread) {
                    g_fake.callback->OnMediaFormat(g_fake.subtype, g_fake.width, g_fake.height);
                    return g_fake.openResult;
                }
                const HANDLE thread = CreateThread(nullptr, 0, &ReportFormat, nullptr, 0, nullptr);
                g_fake.formatReported = thread && WaitForSingleObject(thread, 2000) == WAIT_OBJECT_0;
                // A thread still waiting for the lock reports once the open has let it go.
                if (thread) CloseHandle(thread);
                return g_fake.openResult;
            },
            [](LONGLONG* duration) {
                *duration = g_fake.duration;
                return 0;
            },
            [](LONGLONG* position) {
                *position = g_fake.position;
                return 0;
            },
            [] {
                g_fake.calls.push_back('s');
                return 0;
            },
            [] {
                g_fake.calls.push_back('p');
                return 0;
            },
            [] { return 0; },
            [](int index) {
                g_fake.volumes.push_back(index);
                return 0;
            },
            [](LONGLONG position) {
                g_fake.seeks.push_back(position);
                return 0;
            }};
}

class FakePlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_fake = FakePlayer();
        m_hadVolume = GetRegistryDword(L"VolumeValue", &m_volume) == ERROR_SUCCESS;
    }
    void TearDown() override
    {
        if (m_engine) {
            m_engine->ReleaseReaderCallbacks();
            m_engine.Reset();
        }
        if (m_hadVolume) SetRegistryDword(L"VolumeValue", m_volume);
    }
    DShowPlay* Open(const wchar_t* path)
    {
        DShowPlay* engine = nullptr;
        EXPECT_EQ(S_OK,
                  DShowPlay::CreateInstance(m_window.Handle(), m_window.Handle(), FakePlayerFunctions(), &engine));
        m_engine.Attach(engine);
        if (!engine) return nullptr;
        engine->ResetTool(true, nullptr, false);
        EXPECT_EQ(S_OK, engine->OpenFile(path));
        g_fake.calls.clear();
        return engine;
    }

    NotificationWindow m_window;
    ComPtr<DShowPlay> m_engine;
    DWORD m_volume = 0;
    bool m_hadVolume = false;
};

TEST_F(FakePlayerTest, OpeningReportsDurationAndHeightTextsAndSeekingReportsThePosition)
{
    g_fake.duration = 65 * 10000000LL;
    g_fake.height = 720;
    g_fake.width = 1280;
    DShowPlay* engine = Open(L"C:\\clip.wmv");
    ASSERT_NE(nullptr, engine);
    std::vector<enginetest::Notification> texts;
    for (const enginetest::Notification& notification : m_window.Received()) {
        if (notification.code == kPlaybackDurationNotification || notification.code == kVideoHeightNotification)
            texts.push_back(notification);
    }
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(L"00:01:05", TextOf(texts[0]));
    EXPECT_EQ(L"720p", TextOf(texts[1]));

    m_window.Clear();
    EXPECT_EQ(0, engine->Seek(2, 500));
    ASSERT_EQ(1u, g_fake.seeks.size());
    EXPECT_EQ(325000000LL, g_fake.seeks[0]);
    const std::vector<enginetest::Notification> time = m_window.Received(kPlaybackTimeNotification);
    ASSERT_EQ(1u, time.size());
    EXPECT_EQ(L"00:00:32", TextOf(time[0]));
}

// The time texts travel as copies the window owns: seeks queued before the window reads any
// arrive each with the text it was posted with, also once the engine is gone (they were the
// address of one buffer of the engine, rewritten by every seek and freed with the engine).
TEST_F(FakePlayerTest, TimeTextsStillQueuedArriveAsPostedAfterTheEngineWent)
{
    g_fake.duration = 100 * 10000000LL;
    DShowPlay* engine = Open(L"C:\\clip.wmv");
    ASSERT_NE(nullptr, engine);
    m_window.Clear();
    EXPECT_EQ(0, engine->Seek(2, 100));
    EXPECT_EQ(0, engine->Seek(2, 500));
    EXPECT_EQ(0, engine->Seek(2, 900));
    m_engine->ReleaseReaderCallbacks();
    m_engine.Reset();

    const std::vector<enginetest::Notification> time = m_window.Received(kPlaybackTimeNotification);
    ASSERT_EQ(3u, time.size());
    EXPECT_EQ(L"00:00:10", TextOf(time[0]));
    EXPECT_EQ(L"00:00:50", TextOf(time[1]));
    EXPECT_EQ(L"00:01:30", TextOf(time[2]));
}

// The player's open builds a graph that may never connect: it runs without the engine's lock,
// so another thread can take it meanwhile, and a file given up at the player's time limit
// fails the open with nothing posted.
TEST_F(FakePlayerTest, TheOpenRunsWithoutTheEngineLockAndAFileGivenUpPostsNothing)
{
    g_fake.formatFromAnotherThread = true;
    DShowPlay* engine = Open(L"C:\\clip.wmv");
    ASSERT_NE(nullptr, engine);
    EXPECT_TRUE(g_fake.formatReported) << "the engine's lock was held across the player's open";

    g_fake.formatFromAnotherThread = false;
    g_fake.openResult = kPlaybackOpenTimedOut;
    m_window.Clear();
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_TIMEOUT), engine->OpenFile(L"C:\\stuck.avi"));
    EXPECT_TRUE(m_window.Received(kPlaybackOpenedNotification).empty());
    EXPECT_TRUE(m_window.Received(kPlaybackDurationNotification).empty());
    EXPECT_FALSE(engine->IsPlaying());

    // The next file opens as ever.
    g_fake.openResult = 0;
    EXPECT_EQ(S_OK, engine->OpenFile(L"C:\\clip.wmv"));
    EXPECT_EQ(1u, m_window.Received(kPlaybackOpenedNotification).size());
}

TEST_F(FakePlayerTest, ThePlayTimeNotificationCarriesThePositionText)
{
    g_fake.position = 3723 * 10000000LL;
    g_fake.duration = 7200 * 10000000LL;
    DShowPlay* engine = Open(L"clip.wmv");
    ASSERT_NE(nullptr, engine);
    std::vector<BYTE> pixels(16 * 16 * 4, 0x80);
    engine->OnSample(pixels.data(), static_cast<long>(pixels.size()), 16, 16, MEDIASUBTYPE_RGB32, 0.0);
    ASSERT_TRUE(m_window.WaitFor(kPlaybackTimeNotification, -1, kWatchdog));
    EXPECT_EQ(L"01:02:03", TextOf(m_window.Received(kPlaybackTimeNotification)[0]));
    ASSERT_TRUE(m_window.WaitFor(kPlaybackPositionNotification, -1, kWatchdog));
    EXPECT_EQ(3723 * 1000 / 7200, m_window.Received(kPlaybackPositionNotification)[0].value);
}

TEST_F(FakePlayerTest, TheVolumeIsKeptWithinTheTableAlsoWhenStored)
{
    DShowPlay* engine = Open(L"clip.wmv");
    ASSERT_NE(nullptr, engine);
    const struct
    {
        int index;
        int played;
    } cases[] = {{120, 99}, {-5, 0}, {40, 40}};
    for (const auto& c : cases) {
        g_fake.volumes.clear();
        EXPECT_EQ(S_OK, engine->SetVolume(c.index));
        ASSERT_EQ(1u, g_fake.volumes.size());
        EXPECT_EQ(c.played, g_fake.volumes[0]) << c.index;
        DWORD stored = 0;
        EXPECT_EQ(ERROR_SUCCESS, GetRegistryDword(L"VolumeValue", &stored));
        EXPECT_EQ(static_cast<DWORD>(c.played), stored) << c.index;
    }

    ASSERT_EQ(ERROR_SUCCESS, SetRegistryDword(L"VolumeValue", 500));
    m_engine->ReleaseReaderCallbacks();
    m_engine.Reset();
    g_fake.volumes.clear();
    engine = Open(L"clip.wmv");
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(99, engine->Volume());
    ASSERT_EQ(1u, g_fake.volumes.size());
    EXPECT_EQ(99, g_fake.volumes[0]);
}

TEST_F(FakePlayerTest, ARgbPictureASecondLateIsDroppedAndTheClockReanchored)
{
    DShowPlay* engine = Open(L"clip");
    ASSERT_NE(nullptr, engine);
    std::vector<BYTE> pixels(16 * 16 * 4, 0x80);
    const long length = static_cast<long>(pixels.size());
    // Anchored at the first picture: pictures of its time and later are on time.
    EXPECT_EQ(S_OK, engine->OnSample(pixels.data(), length, 16, 16, MEDIASUBTYPE_RGB32, 0.0));
    EXPECT_EQ(S_OK, engine->OnSample(pixels.data(), length, 16, 16, MEDIASUBTYPE_RGB32, 0.5));
    EXPECT_EQ(2, engine->FramesShown());
    // Two seconds behind the clock: dropped, and the next picture anchors anew.
    EXPECT_EQ(0, engine->OnSample(pixels.data(), length, 16, 16, MEDIASUBTYPE_RGB32, -2.0));
    EXPECT_EQ(2, engine->FramesShown());
    EXPECT_EQ(S_OK, engine->OnSample(pixels.data(), length, 16, 16, MEDIASUBTYPE_RGB32, -2.0));
    EXPECT_EQ(3, engine->FramesShown());
    // A short picture is refused by the surface.
    EXPECT_EQ(E_INVALIDARG, engine->OnSample(pixels.data(), length - 4, 16, 16, MEDIASUBTYPE_RGB32, -2.0));
    EXPECT_EQ(3, engine->FramesShown());
}

TEST_F(FakePlayerTest, ADragPausesPlaybackAndItsReleaseResumesOnlyWhatWasPlaying)
{
    g_fake.duration = 10 * 10000000LL;
    DShowPlay* engine = Open(L"clip.wmv");
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->IsPlaying());
    engine->Seek(0, 100);
    engine->Seek(2, 200);
    engine->Seek(1, 300);
    ASSERT_FALSE(g_fake.calls.empty());
    EXPECT_EQ('s', g_fake.calls.back());
    EXPECT_EQ(3000000LL * 10, g_fake.seeks.back());

    engine->Pause();
    g_fake.calls.clear();
    engine->Seek(0, 100);
    engine->Seek(1, 300);
    EXPECT_EQ(std::vector<char>({'p', 'p'}), g_fake.calls);
}

TEST_F(FakePlayerTest, PlayAfterTheEndStartsFromTheLastSeek)
{
    g_fake.duration = 10 * 10000000LL;
    DShowPlay* engine = Open(L"clip.wmv");
    ASSERT_NE(nullptr, engine);
    engine->OnPlaybackComplete();
    EXPECT_TRUE(m_window.WaitFor(kPlaybackEndedNotification, 0, kWatchdog));
    g_fake.seeks.clear();
    engine->Play();
    ASSERT_EQ(1u, g_fake.seeks.size());
    EXPECT_EQ(0, g_fake.seeks[0]);

    // A position sought before the end is forgotten at the end.
    engine->Seek(2, 500);
    engine->Play();
    engine->OnPlaybackComplete();
    g_fake.seeks.clear();
    engine->Play();
    ASSERT_EQ(1u, g_fake.seeks.size());
    EXPECT_EQ(0, g_fake.seeks[0]);

    // One sought after the end is where playing goes on.
    engine->OnPlaybackComplete();
    g_fake.seeks.clear();
    g_fake.calls.clear();
    engine->Seek(2, 500);
    engine->Play();
    EXPECT_EQ(std::vector<LONGLONG>({50000000LL}), g_fake.seeks);
    ASSERT_FALSE(g_fake.calls.empty());
    EXPECT_EQ('s', g_fake.calls.back());
}

} // namespace

namespace
{

// Rows of every width, as the decoder pads them, widen pixel by pixel and row by row.
TEST(PlaybackPictures, RowsOfEveryWidthExpandFromTheDecodersPaddedRows)
{
    constexpr UINT32 kHeight = 3;
    constexpr BYTE kPadding = 0xEE;
    constexpr BYTE kGuard = 0xCD;
    for (const UINT32 width : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 641u, 642u, 643u, 644u}) {
        SCOPED_TRACE(width);
        const UINT32 stride = (width * 3 + 3) & ~3u;
        std::vector<BYTE> rgb24(static_cast<size_t>(stride) * kHeight, kPadding);
        for (UINT32 y = 0; y < kHeight; ++y) {
            for (UINT32 x = 0; x < width * 3; ++x) rgb24[y * stride + x] = static_cast<BYTE>(y * 131 + x * 7 + 1);
        }
        const size_t size = static_cast<size_t>(width) * kHeight * 4;
        std::vector<BYTE> rgb32(size + 16, kGuard);
        DShowPlay::ExpandRgb24ToRgb32(rgb24.data(), stride, rgb32.data(), width, kHeight);
        int wrong = 0;
        for (UINT32 y = 0; y < kHeight; ++y) {
            for (UINT32 x = 0; x < width; ++x) {
                const BYTE* out = &rgb32[(static_cast<size_t>(y) * width + x) * 4];
                const BYTE* in = &rgb24[y * stride + x * 3];
                if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2] || out[3] != 255) ++wrong;
            }
        }
        EXPECT_EQ(0, wrong);
        for (size_t i = size; i < rgb32.size(); ++i) EXPECT_EQ(kGuard, rgb32[i]) << i;
    }
}

// A sample longer than the negotiated frame: an RGB picture is cut to the frame, an MJPG
// picture too long for its slot is dropped; neither is written past what holds it.
TEST_F(FakePlayerTest, ASampleLongerThanTheFrameIsCutOrDropped)
{
    {
        SCOPED_TRACE("RGB32");
        DShowPlay* engine = Open(L"clip.wmv");
        ASSERT_NE(nullptr, engine);
        const size_t frame = 16 * 16 * 4;
        std::vector<BYTE> pixels(frame * 2, 0x40);
        std::fill(pixels.begin() + frame, pixels.end(), 0xC0);
        EXPECT_EQ(S_OK,
                  engine->OnSample(pixels.data(), static_cast<long>(pixels.size()), 16, 16, MEDIASUBTYPE_RGB32, 0.0));
        EXPECT_EQ(1, engine->FramesShown());
        UINT32 width = 0;
        UINT32 height = 0;
        const BYTE* composed = engine->Surface().GetComposedFrame(&width, &height);
        ASSERT_NE(nullptr, composed);
        ASSERT_EQ(16u, width);
        int beyond = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            if (composed[i * 4] != 0x40 || composed[i * 4 + 1] != 0x40 || composed[i * 4 + 2] != 0x40) ++beyond;
        }
        EXPECT_EQ(0, beyond);
        m_engine->ReleaseReaderCallbacks();
        m_engine.Reset();
    }
    {
        SCOPED_TRACE("MJPG");
        g_fake.subtype = MEDIASUBTYPE_MJPG;
        g_fake.width = 64;
        g_fake.height = 48;
        DShowPlay* engine = Open(L"clip.avi");
        ASSERT_NE(nullptr, engine);
        const testavi::AviDescription description;
        const std::vector<uint8_t> picture = testavi::VideoFrame(description, 0);
        // A slot holds width x height x 2 bytes: one byte more is too long.
        std::vector<uint8_t> tooLong(picture);
        tooLong.resize(64 * 48 * 2 + 1, 0);
        EXPECT_EQ(0,
                  engine->OnSample(tooLong.data(), static_cast<long>(tooLong.size()), 64, 48, MEDIASUBTYPE_MJPG, 0.0));
        EXPECT_EQ(0, engine->OnSample(const_cast<uint8_t*>(picture.data()), static_cast<long>(picture.size()), 64, 48,
                                      MEDIASUBTYPE_MJPG, 0.0));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return engine->FramesShown() > 0; }, kWatchdog));
        // The pictures are decoded oldest first: only the one that fitted was.
        EXPECT_EQ(1, engine->FramesShown());
        ExpectTestPictureBars(engine);
    }
}

} // namespace

namespace
{
// A graph as the file player runs one: a streaming thread hands samples to the engine until
// the next open closes the graph, and that close waits for the sample in progress, as the
// stop of a real graph waits for its streaming thread.
struct StreamingGraph
{
    std::atomic<bool> running{false};
    std::atomic<long> samples{0};
    std::thread thread;

    void Stop()
    {
        running = false;
        if (thread.joinable()) thread.join();
    }
    void Start(IOrvelPlayCallback* callback)
    {
        running = true;
        thread = std::thread([this, callback] {
            std::vector<BYTE> pixels(16 * 16 * 4, 0x80);
            while (running) {
                callback->OnSample(pixels.data(), static_cast<long>(pixels.size()), 16, 16, MEDIASUBTYPE_RGB32, 0.0);
                ++samples;
            }
        });
    }
};
StreamingGraph g_graph;

PlaybackPlayer StreamingPlayerFunctions()
{
    PlaybackPlayer player = FakePlayerFunctions();
    player.open = [](const wchar_t*) {
        g_graph.Stop();
        if (g_fake.callback) {
            g_fake.callback->OnMediaFormat(g_fake.subtype, g_fake.width, g_fake.height);
            g_graph.Start(g_fake.callback);
        }
        return 0;
    };
    return player;
}
} // namespace

// Files opened one after another while the old file's samples keep arriving: the open that
// closes the old graph never waits for a sample that waits for the engine's lock, and a sample
// reads the kind of file (an .avi file's samples go to the frame slots) only under that lock.
TEST_F(FakePlayerTest, OpeningWhileSamplesArriveNeverWaitsForTheSamples)
{
    DShowPlay* engine = nullptr;
    ASSERT_EQ(S_OK,
              DShowPlay::CreateInstance(m_window.Handle(), m_window.Handle(), StreamingPlayerFunctions(), &engine));
    m_engine.Attach(engine);
    engine->ResetTool(true, nullptr, false);
    for (int i = 0; i < 300; ++i) {
        // Paths of changing length and kind; the long extensions make the work a sample would
        // do on the path long enough for an open to begin meanwhile.
        const std::wstring path = i % 2 ? L"C:\\clips\\" + std::wstring(static_cast<size_t>(i % 7), L'x') + L"clip.avi"
                                        : L"C:\\clip" + std::to_wstring(i) + L"." +
                                              std::wstring((1u << 21) + static_cast<size_t>(i % 7) * 1000, L'v');
        ASSERT_EQ(S_OK, engine->OpenFile(path)) << i;
        const long before = g_graph.samples;
        // Some samples of the new graph before the next open.
        while (g_graph.samples < before + 2) SwitchToThread();
        if (i % 50 == 0) testsupport::PumpMessages();
    }
    g_graph.Stop();
    testsupport::PumpMessages();
    EXPECT_GT(g_graph.samples, 600);
}

