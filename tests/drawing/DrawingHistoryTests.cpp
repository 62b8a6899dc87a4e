// Committing, undo and redo over a real drawing layer: the floor of the history, the redo
// list, the pixels that come back, and the availability notifications as the window
// receives them (posted WM_COMMAND messages read from the queue).

#include <drawing/DrawingHistory.h>
#include "OperationTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include <framework/Lock.h>

using namespace OperationTests;

namespace
{
using Notification = std::pair<int, int>; // code, value
const Notification kUndoOn{kUndoAvailableNotification, 1};
const Notification kUndoOff{kUndoAvailableNotification, 0};
const Notification kRedoOn{kRedoAvailableNotification, 1};
const Notification kRedoOff{kRedoAvailableNotification, 0};

// The surface side: notifications go to a real window's queue, redraws are counted.
class WindowHost : public DrawingSurfaceHost
{
public:
    explicit WindowHost(ID2D1RenderTarget* target) : m_target(target)
    {
        m_window = CreateWindowExW(0, L"STATIC", L"history", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    }
    ~WindowHost() { DestroyWindow(m_window); }

    void Notify(UINT16 code, LPARAM value) override { EXPECT_TRUE(PostEngineNotification(m_window, code, value)); }
    HRESULT Redraw() override
    {
        ++redraws;
        return S_OK;
    }
    ID2D1RenderTarget* GetWindowTarget() override { return m_target; }

    // Everything posted since the last call, in order.
    std::vector<Notification> Take()
    {
        std::vector<Notification> posted;
        MSG message;
        while (PeekMessageW(&message, m_window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            EXPECT_EQ(kEngineNotificationCommand, LOWORD(message.wParam));
            posted.emplace_back(HIWORD(message.wParam), static_cast<int>(message.lParam));
        }
        return posted;
    }

    int redraws = 0;

private:
    HWND m_window = nullptr;
    ID2D1RenderTarget* m_target;
};

class DrawingHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, layer.Resize(window.Target(), 400.0f, 300.0f, second.Target(), 1.0f, 1.0f, 1.0f, false));
    }

    ComPtr<IDrawGeometryOperation> Shape(DrawTool type, D2D1_POINT_2F a, D2D1_POINT_2F b, float width = 2.0f,
                                         UINT32 rgb = 0xFF0000)
    {
        ComPtr<IDrawGeometryOperation> operation = MakeOperation(type, {a, b}, window.Target(), width, rgb, rgb);
        operation->SetSelected(FALSE);
        return operation;
    }

    // A tool's commit of a new box.
    ComPtr<IDrawGeometryOperation> CommitBox()
    {
        ComPtr<IDrawGeometryOperation> box = Shape(DrawToolRectangle, P(10, 10), P(50, 50));
        EXPECT_EQ(S_OK, history.CommitOperation(box.Get(), true));
        return box;
    }

    UINT32 LayerPixel(UINT x, UINT y)
    {
        ComPtr<ID2D1Bitmap> bitmap;
        EXPECT_EQ(S_OK, layer.GetBitmap(bitmap.Out()));
        window.Show(bitmap.Get());
        return window.Pixel(x, y);
    }

    PixelTarget window{400, 300};
    PixelTarget second{400, 300};
    CriticalSection surfaceLock;
    DrawingLayer layer;
    WindowHost host{window.Target()};
    DrawingHistory history{surfaceLock, layer, host};
};
} // namespace

TEST_F(DrawingHistoryTest, CommitPostsUndoOnAndRedoOff)
{
    ComPtr<IDrawGeometryOperation> box = CommitBox();
    EXPECT_EQ(1u, layer.GetCount());
    EXPECT_EQ((std::vector<Notification>{kUndoOn, kRedoOff}), host.Take());

    EXPECT_EQ(E_INVALIDARG, history.CommitOperation(nullptr, true));
    ComPtr<ID2D1SolidColorBrush> brush;
    ASSERT_EQ(S_OK, window.Target()->CreateSolidColorBrush(D2D1::ColorF(0), brush.Out()));
    EXPECT_EQ(E_INVALIDARG, history.CommitOperation(brush.Get(), true)) << "not an operation";
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(1u, layer.GetCount());
}

TEST_F(DrawingHistoryTest, CommitFinishesTheOperation)
{
    ComPtr<IDrawGeometryOperation> pencil =
        MakeOperation(DrawToolPencil, {P(20, 50), P(100, 50), P(180, 50)}, window.Target(), 10.0f, 0xFF0000);
    ASSERT_EQ(S_OK, history.CommitOperation(pencil.Get(), true));
    pencil->AddPoint(window.Target(), P(300, 250));
    std::vector<D2D1_POINT_2F> points;
    pencil->GetPoints(&points);
    EXPECT_EQ(3u, points.size()) << "finished: no more points";
    EXPECT_EQ(kOpaqueRed, LayerPixel(140, 50));
}

TEST_F(DrawingHistoryTest, TwentyFiveCommitsGiveAFloorOfFiveAndTheTwentiethUndoDisablesUndo)
{
    for (int i = 0; i < 25; ++i) CommitBox();
    EXPECT_EQ(5u, layer.GetUndoFloor());
    host.Take();

    for (int i = 1; i < 20; ++i) {
        ASSERT_EQ(S_OK, history.Undo());
        EXPECT_EQ((std::vector<Notification>{kRedoOn}), host.Take()) << "undo " << i;
    }
    ASSERT_EQ(S_OK, history.Undo());
    EXPECT_EQ((std::vector<Notification>{kRedoOn, kUndoOff}), host.Take()) << "the 20th undo";
    EXPECT_EQ(5u, layer.GetCount());
    EXPECT_EQ(20, host.redraws);

    // At the floor the history ends, whatever the buttons show.
    EXPECT_EQ(E_FAIL, history.Undo());
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(5u, layer.GetCount());
    EXPECT_EQ(20, host.redraws);
    // A new drawing at the floor reports Undo as it is: not available until it is committed.
    history.NotifyUndoAvailability();
    EXPECT_EQ((std::vector<Notification>{kUndoOff}), host.Take());
}

TEST_F(DrawingHistoryTest, FloorMovesOnlyWhenTheCountPassesTheOldMark)
{
    for (int i = 0; i < 25; ++i) CommitBox();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(S_OK, history.Undo());
    ASSERT_EQ(5u, layer.GetCount());

    for (int i = 0; i < 10; ++i) CommitBox(); // count 15, mark 25, floor 5
    EXPECT_EQ(5u, layer.GetUndoFloor());
    host.Take();
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(S_OK, history.Undo());
        const std::vector<Notification> posted = host.Take();
        if (i < 10)
            EXPECT_EQ((std::vector<Notification>{kRedoOn}), posted) << "undo " << i;
        else
            EXPECT_EQ((std::vector<Notification>{kRedoOn, kUndoOff}), posted) << "undo " << i;
    }
    EXPECT_EQ(E_FAIL, history.Undo());
}

TEST_F(DrawingHistoryTest, WithTwentyCommitsUndoGoesDownToAnEmptyDrawing)
{
    for (int i = 0; i < 20; ++i) CommitBox();
    host.Take();
    for (int i = 0; i < 19; ++i) ASSERT_EQ(S_OK, history.Undo());
    host.Take();
    ASSERT_EQ(S_OK, history.Undo());
    EXPECT_EQ((std::vector<Notification>{kRedoOn, kUndoOff}), host.Take()) << "the last operation left";
    EXPECT_EQ(0u, layer.GetCount());
    EXPECT_EQ(E_FAIL, history.Undo());
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(DrawingHistoryTest, UndoThenRedoRestoresTheSameOperationAtTheEnd)
{
    CommitBox();
    ComPtr<IDrawGeometryOperation> last = CommitBox();
    host.Take();

    ASSERT_EQ(S_OK, history.Undo());
    EXPECT_EQ((std::vector<Notification>{kRedoOn}), host.Take());
    ASSERT_EQ(1u, history.GetRedoList().size());
    EXPECT_EQ(IdentityOf(last.Get()).Get(), history.GetRedoList().back().Get());

    ASSERT_EQ(S_OK, history.Redo());
    // The list emptied, then the commit: Undo on, and Redo off once more.
    EXPECT_EQ((std::vector<Notification>{kRedoOff, kUndoOn, kRedoOff}), host.Take());
    ASSERT_EQ(2u, layer.GetCount());
    EXPECT_EQ(IdentityOf(last.Get()).Get(), layer.GetOperations().back().Get());
    EXPECT_TRUE(history.GetRedoList().empty());
    EXPECT_EQ(2, host.redraws);
}

TEST_F(DrawingHistoryTest, RedoOfOneOfSeveralKeepsTheRestAvailable)
{
    ComPtr<IDrawGeometryOperation> first = CommitBox();
    ComPtr<IDrawGeometryOperation> second = CommitBox();
    ASSERT_EQ(S_OK, history.Undo());
    ASSERT_EQ(S_OK, history.Undo());
    host.Take();
    ASSERT_EQ(S_OK, history.Redo());
    EXPECT_EQ((std::vector<Notification>{kUndoOn}), host.Take()) << "one left to redo: no RedoAvailable 0";
    EXPECT_EQ(IdentityOf(first.Get()).Get(), layer.GetOperations().back().Get()) << "the last undone comes first";
    EXPECT_TRUE(history.IsRedoAvailable());
}

TEST_F(DrawingHistoryTest, NewCommitAfterUndoEmptiesTheRedoList)
{
    CommitBox();
    CommitBox();
    ASSERT_EQ(S_OK, history.Undo());
    host.Take();

    CommitBox();
    EXPECT_EQ((std::vector<Notification>{kUndoOn, kRedoOff}), host.Take());
    EXPECT_TRUE(history.GetRedoList().empty());
    EXPECT_EQ(E_FAIL, history.Redo());
    EXPECT_TRUE(host.Take().empty());

    // A commit that keeps the redo list (the redo path) says nothing about it.
    ASSERT_EQ(S_OK, history.Undo());
    host.Take();
    ComPtr<IDrawGeometryOperation> kept = Shape(DrawToolRectangle, P(0, 0), P(5, 5));
    ASSERT_EQ(S_OK, history.CommitOperation(kept.Get(), false));
    EXPECT_EQ((std::vector<Notification>{kUndoOn}), host.Take());
    EXPECT_EQ(1u, history.GetRedoList().size());
}

TEST_F(DrawingHistoryTest, UndoAndRedoOnNothingFailAndPostNothing)
{
    EXPECT_EQ(E_FAIL, history.Undo());
    EXPECT_EQ(E_FAIL, history.Redo());
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(0, host.redraws);
}

TEST_F(DrawingHistoryTest, RedRectangleErasedThenUndoneIsRedAgain)
{
    ASSERT_EQ(S_OK, history.CommitOperation(Shape(DrawToolRectangle, P(100, 100), P(200, 200)).Get(), true));
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150));

    ComPtr<IDrawGeometryOperation> eraser =
        MakeOperation(DrawToolEraser, {P(150, 150), P(150, 150)}, window.Target(), 30.0f);
    ASSERT_EQ(S_OK, history.CommitOperation(eraser.Get(), true));
    EXPECT_EQ(kClear, LayerPixel(150, 150));
    EXPECT_EQ(kOpaqueRed, LayerPixel(110, 110));

    ASSERT_EQ(S_OK, history.Undo());
    EXPECT_EQ(kOpaqueRed, LayerPixel(150, 150));
    ASSERT_EQ(S_OK, history.Redo());
    EXPECT_EQ(kClear, LayerPixel(150, 150)) << "and erased again by the redo";
}

TEST_F(DrawingHistoryTest, AvailabilityCanBeRepostedAndTheRedoListCleared)
{
    CommitBox();
    CommitBox();
    ASSERT_EQ(S_OK, history.Undo());
    host.Take();
    history.NotifyAvailability();
    EXPECT_EQ((std::vector<Notification>{kUndoOn, kRedoOn}), host.Take());
    history.ClearRedoList();
    EXPECT_EQ((std::vector<Notification>{kRedoOff}), host.Take());
    EXPECT_FALSE(history.IsRedoAvailable());
}

TEST_F(DrawingHistoryTest, CommitWaitsForTheSurfaceLock)
{
    ComPtr<IDrawGeometryOperation> box = Shape(DrawToolRectangle, P(10, 10), P(50, 50));
    surfaceLock.Lock();
    std::packaged_task<HRESULT()> commit([&] { return history.CommitOperation(box.Get(), true); });
    std::future<HRESULT> committed = commit.get_future();
    std::thread other(std::move(commit));
    const bool early = committed.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    const UINT countWhileHeld = layer.GetCount();
    surfaceLock.Unlock();
    other.join();
    EXPECT_FALSE(early) << "the commit ran without the surface lock";
    EXPECT_EQ(0u, countWhileHeld);
    EXPECT_EQ(S_OK, committed.get());
    EXPECT_EQ(1u, layer.GetCount());
}
