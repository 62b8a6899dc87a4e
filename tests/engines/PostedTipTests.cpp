// Tips posted across threads: the receiver gets a copy of its own, whatever the sender does
// after the post (rewrites its tip on another thread, or goes), and the copies in flight are
// freed once, also when their window never reads them.

#include "EngineTestSupport.h"
#include "MessagePump.h"

#include <drawing/PostedTip.h>
#include <engines/DShowPreview.h>
#include <framework/ComPtr.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using enginetest::NotificationWindow;

namespace
{

constexpr DWORD kWatchdog = 30000;
const std::wstring kZoomInText = L"Zoom\nZoom In";   // tip 239
const std::wstring kZoomOutText = L"Zoom\nZoom Out"; // tip 240

ComPtr<DShowPreview> MakeLiveEngine(HWND window)
{
    DShowPreview* engine = nullptr;
    EXPECT_EQ(S_OK, DShowPreview::CreateInstance(window, window, enginetest::QuietAssessment(), &engine));
    ComPtr<DShowPreview> held;
    held.Attach(engine);
    return held;
}

void ReleaseEngine(ComPtr<DShowPreview>& engine)
{
    if (!engine) return;
    engine->CloseCamera();
    engine->ReleaseReaderCallbacks();
    engine.Reset();
}

// Each tip received is the zoom tip of its id, as the engine wrote it.
void ExpectZoomTips(const std::vector<enginetest::Notification>& tips)
{
    for (const enginetest::Notification& n : tips) {
        if (n.tip.id == 239) {
            ASSERT_EQ(kZoomInText, n.tip.text);
        } else {
            ASSERT_EQ(240, n.tip.id) << "a tip no one posted";
            ASSERT_EQ(kZoomOutText, n.tip.text);
        }
    }
}

} // namespace

TEST(PostedTips, ATipRewrittenOnAnotherThreadArrivesAsTheSenderWroteIt)
{
    NotificationWindow window;
    ComPtr<DShowPreview> engine = MakeLiveEngine(window.Handle());
    ASSERT_TRUE(engine);
    window.Clear();

    // No camera is open: each call only makes its tip, posts it and fails at the camera.
    constexpr int kPresses = 4000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kPresses; ++i) {
            engine->CameraZoom(i % 2, true);
            // Paced only so far that the copies in flight stay below the window's limit.
            while (PostedTipsInFlight(window.Handle()) > kMostPostedTipsPerWindow / 2) Sleep(0);
        }
        done = true;
    });
    size_t received = 0;
    const bool finished = testsupport::PumpUntil(
        [&] {
            const std::vector<enginetest::Notification> tips = window.Received(kShowTipNotification);
            ExpectZoomTips(std::vector<enginetest::Notification>(tips.begin() + received, tips.end()));
            received = tips.size();
            return done && received == static_cast<size_t>(kPresses);
        },
        kWatchdog);
    sender.join();
    EXPECT_TRUE(finished) << received << " of " << kPresses << " tips";
    EXPECT_EQ(0u, PostedTipsInFlight(window.Handle()));
    ReleaseEngine(engine);
}

TEST(PostedTips, ATipStillQueuedOutlivesItsReleasedSender)
{
    NotificationWindow window;
    ComPtr<DShowPreview> engine = MakeLiveEngine(window.Handle());
    ASSERT_TRUE(engine);
    window.Clear();
    engine->CameraZoom(1, true);
    engine->CameraZoom(0, true);
    ReleaseEngine(engine);
    // The freed memory is used again before the messages are read.
    std::vector<std::wstring> reuse;
    for (int i = 0; i < 4000; ++i) reuse.emplace_back(kZoomOutText.size() + (i % 8), L'#');
    std::vector<std::vector<char>> blocks;
    for (int i = 0; i < 64; ++i) blocks.emplace_back(4096 * (1 + i % 16), '#');

    const std::vector<enginetest::Notification> tips = window.Received(kShowTipNotification);
    ASSERT_EQ(2u, tips.size());
    EXPECT_EQ(kZoomOutText, tips[0].tip.text);
    EXPECT_EQ(240, tips[0].tip.id);
    EXPECT_EQ(kZoomInText, tips[1].tip.text);
    EXPECT_EQ(239, tips[1].tip.id);
}

TEST(PostedTips, CopiesInFlightAreFreedOnceAndOnlyWhenTheyAreCopies)
{
    TipInfo tip;
    tip.text = L"Title\nValue";
    tip.id = 7;
    NotificationWindow window;
    window.Clear();

    // A message whose lParam is not a copy in flight gives nothing: not a sender's own record,
    // not a copy taken already.
    EXPECT_EQ(nullptr, TakePostedTip(reinterpret_cast<LPARAM>(&tip)));
    ASSERT_TRUE(PostEngineTip(window.Handle(), tip));
    MSG message = {};
    ASSERT_TRUE(PeekMessageW(&message, window.Handle(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(MAKEWPARAM(kEngineNotificationCommand, kShowTipNotification), message.wParam);
    EXPECT_NE(reinterpret_cast<LPARAM>(&tip), message.lParam);
    const std::unique_ptr<TipInfo> taken = TakePostedTip(message.lParam);
    ASSERT_TRUE(taken);
    EXPECT_EQ(tip.text, taken->text);
    EXPECT_EQ(7, taken->id);
    EXPECT_EQ(nullptr, TakePostedTip(message.lParam));

    // Nothing posted to no window, nothing left in flight.
    EXPECT_FALSE(PostEngineTip(nullptr, tip));
    EXPECT_EQ(0u, PostedTipsInFlight(nullptr));

    // Sent: the receiver took its copy during the send; none is left behind.
    SendEngineTip(window.Handle(), tip);
    EXPECT_EQ(0u, PostedTipsInFlight(window.Handle()));
    std::vector<enginetest::Notification> tips = window.Received(kShowTipNotification);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(tip.text, tips[0].tip.text);

    // A window that never reads keeps at most its limit of copies, the newest; the messages
    // of the copies dropped give nothing.
    for (size_t i = 0; i < kMostPostedTipsPerWindow + 10; ++i) {
        tip.id = static_cast<INT32>(i);
        PostEngineTip(window.Handle(), tip);
    }
    EXPECT_EQ(kMostPostedTipsPerWindow, PostedTipsInFlight(window.Handle()));
    tips = window.Received(kShowTipNotification);
    ASSERT_EQ(1u + kMostPostedTipsPerWindow + 10, tips.size());
    for (size_t i = 1; i < tips.size(); ++i) {
        const bool dropped = i <= 10;
        EXPECT_EQ(dropped ? std::wstring() : tip.text, tips[i].tip.text) << i;
        EXPECT_EQ(dropped ? 0 : static_cast<INT32>(i - 1), tips[i].tip.id) << i;
    }
    EXPECT_EQ(0u, PostedTipsInFlight(window.Handle()));
}

TEST(PostedTips, CopiesForAWindowThatWentAreFreedAtTheNextPost)
{
    TipInfo tip;
    tip.text = L"Gone";
    HWND gone = nullptr;
    {
        NotificationWindow window;
        gone = window.Handle();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(PostEngineTip(gone, tip));
        EXPECT_EQ(5u, PostedTipsInFlight(gone));
    } // destroyed with its queue unread
    NotificationWindow other;
    ASSERT_TRUE(PostEngineTip(other.Handle(), tip));
    EXPECT_EQ(0u, PostedTipsInFlight(gone));
    EXPECT_EQ(1u, PostedTipsInFlight(nullptr));
    const std::vector<enginetest::Notification> tips = other.Received(kShowTipNotification);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"Gone", tips[0].tip.text);
    EXPECT_EQ(0u, PostedTipsInFlight(nullptr));
}
