// Message dispatch of the handlers on real windows: DIPs, enter and leave, forwarding of
// declined events, gestures through the gesture seam, painting, dialogs.
#include "FrameworkTestDialogs.h"
#include "FrameworkTestSupport.h"
#include <framework/GestureInput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace FrameworkTest;

namespace
{
// A visible window with a recording handler (a child of the shared stage) and, on demand,
// children of its own.
class DispatchTest : public testing::Test
{
protected:
    // Creating the window, raising the stage and pumping all leave events behind, so the recorder
    // is emptied last and each test starts with an empty event list. The recorded messages are not
    // cleared here; a test that must prove a message did not arrive clears them itself.
    void SetUp() override
    {
        handler = MakeHandler();
        ASSERT_NE(nullptr, Stage());
        ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 400, 300, handler.Get(), Stage(), window.Out()));
        hwnd = HwndOf(window.Get());
        SetForegroundWindow(HwndOf(Stage()));
        PumpMessages();
        handler->events.clear();
    }
    void TearDown() override
    {
        // A test may have destroyed the window already, as the unhandled WM_CLOSE does, hence the
        // IsWindow check. The pump runs while the handler and window members still exist.
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
    }

    // The creation result is not checked here, so a caller that depends on the window tests its
    // HWND. A null childHandler gives a child without a handler.
    ComPtr<IWindow> Child(RecordingHandler* childHandler, int x, int y, UINT w, UINT h)
    {
        ComPtr<IWindow> child;
        Factory()->CreateStandardWindow(x, y, w, h, childHandler, window.Get(), child.Out());
        return child;
    }

    ComPtr<RecordingHandler> handler;
    ComPtr<IWindow> window;
    HWND hwnd = nullptr;
};

// The casts keep the low 16 bits of a negative coordinate: -23 is packed as 0xFFE9, which reads
// back as -23 when the receiver takes the word as signed.
LPARAM Point(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// A workWidth of 0 means the work area is left as it is. At 92 DPI one pixel is 96 / 92 DIPs, so
// 92 pixels are 96 DIPs.
struct MouseCase
{
    const char* name;
    int workWidth;
    int workHeight;
    float dipsPerPixel;
};
} // namespace

TEST_F(DispatchTest, FirstMoveEntersThenMovesInDips)
{
    // The test screen (96 DPI, nothing fitted), and a small work area where the DPI is
    // lowered to 92 so that pixels and DIPs differ.
    for (const MouseCase& c : {MouseCase{"1280x1024", 0, 0, 1.0f}, MouseCase{"800x600", 800, 600, 96.0f / 92.0f}}) {
        SCOPED_TRACE(c.name);
        // Held by a pointer because only one of the cases needs it; it lives until the end of this
        // pass through the loop.
        std::unique_ptr<WorkArea> area;
        if (c.workWidth) {
            area = std::make_unique<WorkArea>(c.workWidth, c.workHeight);
            ASSERT_TRUE(area->IsSet());
        }
        handler->events.clear();
        // The previous pass ends with a move, which leaves the window in its entered state.
        // Without this leave the first move of the next pass would give no "enter". The events are
        // cleared again afterwards because the leave may itself be recorded.
        SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        handler->events.clear();

        // One message gives two events, "enter" and then "move", both at the same position. In the
        // 92 DPI case (92, 46) becomes (96, 48) DIPs.
        EXPECT_EQ(0, SendMessageW(hwnd, WM_MOUSEMOVE, 0, Point(92, 46)));
        // A negative y is what a window sees when the pointer is above it. At 92 DPI (184, -23)
        // becomes (192, -24), so a coordinate read as unsigned would show up here.
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, Point(184, -23));
        // This has to be an ASSERT: the lines below index the first three events.
        ASSERT_EQ((std::vector<std::string>{"enter", "move", "move"}), handler->Names());
        EXPECT_FLOAT_EQ(92 * c.dipsPerPixel, handler->events[0].x);
        EXPECT_FLOAT_EQ(46 * c.dipsPerPixel, handler->events[0].y);
        EXPECT_FLOAT_EQ(92 * c.dipsPerPixel, handler->events[1].x);
        EXPECT_FLOAT_EQ(184 * c.dipsPerPixel, handler->events[2].x);
        EXPECT_FLOAT_EQ(-23 * c.dipsPerPixel, handler->events[2].y);

        // A leave clears the flag: the next move enters again.
        handler->events.clear();
        SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
        SendMessageW(hwnd, WM_MOUSEMOVE, 0, Point(10, 10));
        EXPECT_EQ((std::vector<std::string>{"leave", "enter", "move"}), handler->Names());

        // Button events carry DIPs the same way.
        handler->events.clear();
        // The same pixel point is used for all three messages, so one loop can check them: (46,
        // 92) is (48, 96) DIPs at 92 DPI.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(46, 92));
        SendMessageW(hwnd, WM_LBUTTONUP, 0, Point(46, 92));
        SendMessageW(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(46, 92));
        ASSERT_EQ((std::vector<std::string>{"down", "up", "dblclk"}), handler->Names());
        for (const Event& e : handler->events) {
            EXPECT_FLOAT_EQ(46 * c.dipsPerPixel, e.x);
            EXPECT_FLOAT_EQ(92 * c.dipsPerPixel, e.y);
        }
    }
}

// The child answers S_FALSE to decline an event and S_OK to keep it. The parent is checked through
// both of its records: the raw message for wParam and lParam, and the event count for the dispatch
// that follows.
TEST_F(DispatchTest, DeclinedMouseEventsReachTheParentWithTheSameLParam)
{
    ComPtr<RecordingHandler> childHandler = MakeHandler();
    ComPtr<IWindow> child = Child(childHandler.Get(), 20, 30, 100, 80);
    const HWND childHwnd = HwndOf(child.Get());
    ASSERT_NE(nullptr, childHwnd);

    struct ForwardCase
    {
        UINT message;
        const char* event;
    };
    for (const ForwardCase& c : {ForwardCase{WM_LBUTTONUP, "up"}, ForwardCase{WM_LBUTTONDOWN, "down"},
                                 ForwardCase{WM_MOUSEMOVE, "move"}, ForwardCase{WM_LBUTTONDBLCLK, "dblclk"}}) {
        SCOPED_TRACE(c.event);
        // Both records are emptied for each case, so what is found afterwards comes from this one
        // message and not from the case before.
        handler->messages.clear();
        handler->events.clear();
        childHandler->answers[c.event] = S_FALSE;
        const LPARAM lParam = Point(7, 9);
        EXPECT_EQ(0, SendMessageW(childHwnd, c.message, MK_LBUTTON, lParam));
        const RecordingHandler::Message* seen = handler->LastMessage(c.message);
        ASSERT_NE(nullptr, seen);
        // The child's own coordinates, unchanged.
        EXPECT_EQ(lParam, seen->lParam);
        EXPECT_EQ(static_cast<WPARAM>(MK_LBUTTON), seen->wParam);
        // Exactly one event of this name: the forwarded message is dispatched once by the parent.
        // A move may also record an "enter", which this count leaves out.
        EXPECT_EQ(1u, handler->Count(c.event));

        // Handled by the child: its parent hears nothing.
        handler->messages.clear();
        childHandler->answers[c.event] = S_OK;
        // The same message is sent again with only the answer changed, so the missing message at
        // the parent can only be due to the S_OK.
        SendMessageW(childHwnd, c.message, MK_LBUTTON, lParam);
        EXPECT_EQ(nullptr, handler->LastMessage(c.message));
    }
}

TEST_F(DispatchTest, ButtonDownTakesTheFocusEvenWhenNotImplemented)
{
    ComPtr<RecordingHandler> plain = MakeHandler();
    ComPtr<IWindow> a = Child(plain.Get(), 0, 0, 50, 50);
    ComPtr<IWindow> b = Child(nullptr, 60, 0, 50, 50);
    // The focus is first put on the sibling, so that finding it on the other child afterwards
    // proves that the button message moved it.
    b->SetFocus();
    ASSERT_EQ(HwndOf(b.Get()), GetFocus());
    SendMessageW(HwndOf(a.Get()), WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
    EXPECT_EQ(HwndOf(a.Get()), GetFocus());
    EXPECT_EQ(1u, plain->Count("down"));
}

// The target is found through the real cursor position, so this test moves the system cursor and
// depends on no other window covering the child.
TEST_F(DispatchTest, DeclinedKeysAndWheelGoToTheChildUnderTheCursor)
{
    ComPtr<RecordingHandler> childHandler = MakeHandler();
    // Two different nonzero results, because a message handled by the parent gives 0. Getting 0x42
    // or 0x43 back shows that the child was asked and that its result was passed on.
    childHandler->fixedResults[WM_KEYDOWN] = 0x42;
    childHandler->fixedResults[WM_MOUSEWHEEL] = 0x43;
    ComPtr<IWindow> child = Child(childHandler.Get(), 50, 50, 100, 100);
    const HWND childHwnd = HwndOf(child.Get());
    PumpMessages();

    // The child covers 50 to 150 in both directions, so (100, 100) in the parent's client area is
    // its centre.
    POINT centre{100, 100};
    ClientToScreen(hwnd, &centre);
    ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
    POINT cursor{};
    GetCursorPos(&cursor);
    ASSERT_EQ(centre.x, cursor.x);
    // A precondition: if something else lay under the cursor, the forwarding checks below would
    // say nothing about the dispatch.
    ASSERT_EQ(childHwnd, WindowFromPoint(cursor));

    handler->answers["key"] = S_FALSE;
    handler->answers["wheel"] = S_FALSE;
    EXPECT_EQ(0x42, SendMessageW(hwnd, WM_KEYDOWN, 'A', 0x1E0001));
    const RecordingHandler::Message* key = childHandler->LastMessage(WM_KEYDOWN);
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(static_cast<WPARAM>('A'), key->wParam);
    EXPECT_EQ(0x1E0001, key->lParam);
    EXPECT_EQ('A', handler->Last("key")->value);

    // WHEEL_DELTA is 120, so the high word holds -120 as 65416. The event's value is compared with
    // that unsigned word: the handler receives it without sign extension.
    const WPARAM wheel = MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA));
    EXPECT_EQ(0x43, SendMessageW(hwnd, WM_MOUSEWHEEL, wheel, MAKELPARAM(centre.x, centre.y)));
    const Event* wheelEvent = handler->Last("wheel");
    ASSERT_NE(nullptr, wheelEvent);
    EXPECT_EQ(static_cast<WORD>(-WHEEL_DELTA), wheelEvent->value);
    // The wheel's position is the screen position the message carries.
    EXPECT_FLOAT_EQ(static_cast<float>(centre.x), wheelEvent->x);

    // Handled by the parent itself: no forwarding, result 0.
    childHandler->messages.clear();
    handler->answers["key"] = S_OK;
    EXPECT_EQ(0, SendMessageW(hwnd, WM_KEYDOWN, 'B', 0));
    EXPECT_EQ(nullptr, childHandler->LastMessage(WM_KEYDOWN));

    // Declined over no child of this window: 0.
    handler->answers["key"] = S_FALSE;
    // This point lies in the window itself but outside the child's square, so the cursor is over
    // the window and over none of its children.
    POINT outside{5, 5};
    ClientToScreen(hwnd, &outside);
    SetCursorPos(outside.x, outside.y);
    EXPECT_EQ(0, SendMessageW(hwnd, WM_KEYDOWN, 'C', 0));
    EXPECT_EQ(nullptr, childHandler->LastMessage(WM_KEYDOWN));
}

TEST_F(DispatchTest, ResultsOfTheSimpleEvents)
{
    handler->answers["erase"] = S_OK;
    // WM_ERASEBKGND answers nonzero when the background has been erased, so here a handled event
    // has to give 1 and not the 0 that the key and mouse events give.
    EXPECT_EQ(1, SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(hwnd)), 0));

    // WM_SIZE packs the width in the low word and the height in the high word; the event carries
    // them as x and y.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(321, 123));
    const Event* size = handler->Last("size");
    ASSERT_NE(nullptr, size);
    EXPECT_EQ(321.0f, size->x);
    EXPECT_EQ(123.0f, size->y);

    handler->answers["minmax"] = S_OK;
    MINMAXINFO info{};
    EXPECT_EQ(1, SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)));

    // The low word of wParam is the control or menu identifier and the high word the notification
    // code. Both parameters have to arrive unchanged; the lParam is only compared as a number.
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(34, 0), 0x1234);
    EXPECT_EQ(static_cast<WPARAM>(MAKEWPARAM(34, 0)), handler->commandWParam);
    EXPECT_EQ(0x1234, handler->commandLParam);

    // A handled close keeps the window; a close left alone destroys it.
    handler->answers["close"] = S_OK;
    EXPECT_EQ(0, SendMessageW(hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(IsWindow(hwnd));
    // E_NOTIMPL leaves the message to the default procedure, which destroys the window within the
    // SendMessage call, so "destroy" is already recorded when the count is read.
    handler->answers["close"] = E_NOTIMPL;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(1u, handler->Count("destroy"));
}

TEST_F(DispatchTest, AppCommandsBackAndForward)
{
    // The high word of lParam holds the command together with the device bits. FAPPCOMMAND_KEY is
    // 0, so the command values stay as they are.
    const WORD device = FAPPCOMMAND_KEY;
    handler->answers["back"] = S_OK;
    handler->answers["forward"] = S_OK;
    EXPECT_EQ(1, SendMessageW(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd),
                              MAKELPARAM(0, device | APPCOMMAND_BROWSER_BACKWARD)));
    EXPECT_EQ(1, SendMessageW(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd),
                              MAKELPARAM(0, device | APPCOMMAND_BROWSER_FORWARD)));
    // A command that is neither back nor forward. The comparison of the whole event list below
    // shows that it gives no event at all.
    SendMessageW(hwnd, WM_APPCOMMAND, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0, device | APPCOMMAND_VOLUME_UP));
    EXPECT_EQ((std::vector<std::string>{"back", "forward"}), handler->Names());
}

TEST_F(DispatchTest, AFailingRenderAsksForOneImmediateRedrawOnly)
{
    handler->answers["render"] = E_FAIL;
    window->Redraw();
    // The paint, then the one immediate redraw it asked for; no recursion, no repeats.
    EXPECT_EQ(2u, handler->Count("render"));
    // Pumping, waiting 50 ms and pumping again gives a paint that was merely delayed the chance to
    // arrive and raise the count.
    PumpMessages();
    Sleep(50);
    PumpMessages();
    EXPECT_EQ(2u, handler->Count("render"));
    RECT update{};
    // An update region left behind would make the system generate WM_PAINT again and again, so
    // nothing may remain invalid after the failed render.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));

    // The next paint may ask again.
    handler->events.clear();
    InvalidateRect(hwnd, nullptr, FALSE);
    // UpdateWindow sends WM_PAINT directly, so both renders are done when it returns. The count of
    // 2 shows that the limit of one extra redraw applies to each paint and not to the life of the
    // window.
    UpdateWindow(hwnd);
    EXPECT_EQ(2u, handler->Count("render"));

    // A render that works, or one not implemented, asks for nothing.
    for (HRESULT answer : {S_OK, E_NOTIMPL}) {
        handler->events.clear();
        handler->answers["render"] = answer;
        window->Redraw();
        PumpMessages();
        EXPECT_EQ(1u, handler->Count("render"));
    }
}

// The render is counted straight after SendMessage, with no pumping in between, so it has to
// happen while the message is being handled.
TEST_F(DispatchTest, DisplayChangeTakesThePaintRoad)
{
    handler->answers["render"] = S_OK;
    EXPECT_EQ(0, SendMessageW(hwnd, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024)));
    EXPECT_EQ(1u, handler->Count("render"));
}

namespace
{
// The gesture records the test hands out, by handle; and the handles closed.
std::map<HGESTUREINFO, GESTUREINFO> g_gestures;
// The fakes are plain functions without an object to hold state, so they share these globals with
// the fixture, which empties them before each test.
std::vector<HGESTUREINFO> g_closed;

// Stands in for the system call: it needs a known handle and a cbSize filled in by the caller.
// Otherwise it fails with ERROR_INVALID_HANDLE and leaves the output untouched.
BOOL WINAPI FakeGetGestureInfo(HGESTUREINFO handle, PGESTUREINFO info)
{
    auto it = g_gestures.find(handle);
    if (it == g_gestures.end() || !info || info->cbSize != sizeof(GESTUREINFO)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *info = it->second;
    return TRUE;
}

// Only notes the handle. The record stays in g_gestures, which keeps the handle numbers made from
// the map's size unique.
BOOL WINAPI FakeCloseGestureInfoHandle(HGESTUREINFO handle)
{
    g_closed.push_back(handle);
    return TRUE;
}

// Its address is handed to SetGestureInfoApi, so it has static lifetime and outlasts each test
// that uses it.
const GestureInfoApi kFakeGestures{FakeGetGestureInfo, FakeCloseGestureInfoHandle};

class GestureTest : public DispatchTest
{
protected:
    void SetUp() override
    {
        DispatchTest::SetUp();
        g_gestures.clear();
        g_closed.clear();
        SetGestureInfoApi(&kFakeGestures);
        // The last zoom distance belongs to the whole process. Without this reset a test's first
        // factor would depend on the gestures of the test before it.
        ResetPreviousZoomDistance();
    }
    void TearDown() override
    {
        SetGestureInfoApi(nullptr);
        DispatchTest::TearDown();
    }

    // Sends WM_GESTURE for a new record; returns the message result.
    LRESULT Gesture(DWORD id, DWORD flags, ULONGLONG argument, short x = 0, short y = 0)
    {
        // Made-up handles counted up from 0x1000: no record is removed during a test, so the
        // growing map gives each gesture a new one. The handles 0x2000 and 0x7777 used directly by
        // tests lie well above those reached here.
        const auto handle = reinterpret_cast<HGESTUREINFO>(static_cast<UINT_PTR>(0x1000 + g_gestures.size()));
        GESTUREINFO info{};
        info.cbSize = sizeof(info);
        info.dwID = id;
        info.dwFlags = flags;
        info.hwndTarget = hwnd;
        info.ptsLocation.x = x;
        info.ptsLocation.y = y;
        info.ullArguments = argument;
        g_gestures[handle] = info;
        lastHandle = handle;
        return SendMessageW(hwnd, WM_GESTURE, id, reinterpret_cast<LPARAM>(handle));
    }
    bool Closed(HGESTUREINFO handle) const
    {
        return std::find(g_closed.begin(), g_closed.end(), handle) != g_closed.end();
    }
    // Holds the factor of each zoom the handler was called for, in order, including the ones it
    // declined or failed.
    std::vector<double> Zooms() const
    {
        std::vector<double> factors;
        for (const Event& e : handler->events)
            if (e.name == "zoom") factors.push_back(e.value);
        return factors;
    }

    HGESTUREINFO lastHandle = nullptr;
};
} // namespace

// The stored distance moves on when the handler's answer is a success code, and S_FALSE is one.
// Closing the gesture handle is a separate matter: that needs the event to be consumed.
TEST_F(GestureTest, ZoomFactorsAreRatiosToTheLastAcceptedDistance)
{
    handler->answers["zoom"] = S_OK;
    // The upper 32 bits of the argument are not part of the distance.
    EXPECT_EQ(0, Gesture(GID_ZOOM, GF_BEGIN, 0xABCD00000000ull | 100));
    EXPECT_TRUE(Closed(lastHandle));
    EXPECT_EQ(0, Gesture(GID_ZOOM, 0, 150));
    EXPECT_EQ(0, Gesture(GID_ZOOM, 0, 300));
    EXPECT_DOUBLE_EQ(300.0, PreviousZoomDistance());

    // Declined with S_FALSE: not consumed, the handle stays open, result 1; the distance
    // counts all the same (the call succeeded).
    handler->answers["zoom"] = S_FALSE;
    EXPECT_EQ(1, Gesture(GID_ZOOM, 0, 600));
    EXPECT_FALSE(Closed(lastHandle));
    EXPECT_DOUBLE_EQ(600.0, PreviousZoomDistance());

    // A failure does not store the distance.
    handler->answers["zoom"] = E_FAIL;
    Gesture(GID_ZOOM, 0, 1200);
    EXPECT_DOUBLE_EQ(600.0, PreviousZoomDistance());

    handler->answers["zoom"] = S_OK;
    EXPECT_EQ(0, Gesture(GID_ZOOM, 0, 300));

    // The end of the gesture calls nothing.
    Gesture(GID_ZOOM, GF_END, 50);

    // The factors are 100/100 for the beginning, then 150/100, 300/150, 600/300 (declined),
    // 1200/600 (failed) and 300/600, since the failure left 600 in place. The ending gesture with
    // 50 adds no entry.
    const std::vector<double> expected{1.0, 1.5, 2.0, 2.0, 2.0, 0.5};
    ASSERT_EQ(expected.size(), Zooms().size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(static_cast<float>(expected[i]), Zooms()[i]) << i;
}

TEST_F(GestureTest, TheDistanceStartsAtOneForTheWholeProcess)
{
    handler->answers["zoom"] = S_OK;
    // No GF_BEGIN is given, so the distance is divided by the starting value: 250 / 1 = 250.
    Gesture(GID_ZOOM, 0, 250);
    ASSERT_EQ(1u, Zooms().size());
    EXPECT_FLOAT_EQ(250.0f, static_cast<float>(Zooms()[0]));

    // Another handler continues from the distance this one stored.
    ComPtr<RecordingHandler> other = MakeHandler();
    other->answers["zoom"] = S_OK;
    ComPtr<IWindow> otherWindow;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 50, 50, other.Get(), window.Get(), otherWindow.Out()));
    // Built by hand because Gesture() sends to the fixture's own window. The factor expected from
    // the other handler is 500 / 250 = 2.
    const auto handle = reinterpret_cast<HGESTUREINFO>(0x2000);
    GESTUREINFO info{};
    info.cbSize = sizeof(info);
    info.dwID = GID_ZOOM;
    info.ullArguments = 500;
    g_gestures[handle] = info;
    SendMessageW(HwndOf(otherWindow.Get()), WM_GESTURE, GID_ZOOM, reinterpret_cast<LPARAM>(handle));
    ASSERT_NE(nullptr, other->Last("zoom"));
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(other->Last("zoom")->value));

    // A zero distance accepted does not make the next factor infinite.
    Gesture(GID_ZOOM, 0, 0);
    // The stored distance is now 0; instead of dividing 100 by it, the dispatch reports the
    // neutral factor 1.
    Gesture(GID_ZOOM, 0, 100);
    EXPECT_FLOAT_EQ(1.0f, static_cast<float>(Zooms().back()));
}

TEST_F(GestureTest, PanCarriesTheLocationInDipsAndTheFlags)
{
    handler->answers["pan"] = S_OK;
    // The location is held in signed 16-bit fields, so y stays -60. At the 96 DPI of the test
    // screen pixels and DIPs are equal. The flags arrive as the event's value.
    EXPECT_EQ(0, Gesture(GID_PAN, GF_BEGIN | GF_INERTIA, 0, 150, -60));
    EXPECT_TRUE(Closed(lastHandle));
    const Event* pan = handler->Last("pan");
    ASSERT_NE(nullptr, pan);
    EXPECT_FLOAT_EQ(150.0f, pan->x);
    EXPECT_FLOAT_EQ(-60.0f, pan->y);
    EXPECT_EQ(static_cast<double>(GF_BEGIN | GF_INERTIA), pan->value);

    handler->answers["pan"] = S_FALSE;
    EXPECT_EQ(1, Gesture(GID_PAN, 0, 0, 1, 1));
    EXPECT_FALSE(Closed(lastHandle));

    // Other gestures and unreadable records call nothing and consume nothing.
    handler->events.clear();
    Gesture(GID_ROTATE, 0, 0);
    // 0x7777 has no record, so the fake lookup fails. The handle checked below is still the rotate
    // gesture's, which must stay open because nobody consumed it.
    SendMessageW(hwnd, WM_GESTURE, GID_ZOOM, 0x7777);
    EXPECT_TRUE(handler->events.empty());
    EXPECT_FALSE(Closed(lastHandle));
}

TEST(DialogDispatch, ACaptionedDialogHitTestsItsCaptionAndKeepsUnhandledMessagesToItself)
{
    ComPtr<RecordingHandler> handler = MakeHandler();
    ComPtr<IWindow> dialog;
    ASSERT_EQ(S_OK, Factory()->CreateDialogWindow(IDD_TEST_CAPTIONED, handler.Get(), nullptr, dialog.Out()));
    const HWND hwnd = HwndOf(dialog.Get());
    DestroyAtEnd cleanup(hwnd);
    ASSERT_NE(nullptr, hwnd);
    dialog->Show(true);

    // Bound on WM_INITDIALOG, with the focus control of the template.
    EXPECT_EQ(1u, handler->Count("initdialog"));
    EXPECT_EQ(dialog.Get(), handler->StoredWindow().Get());
    EXPECT_EQ(GetDlgItem(hwnd, IDC_TEST_BUTTON), handler->focusAtInitDialog);
    wchar_t className[16] = {};
    GetClassNameW(hwnd, className, 16);
    // "#32770" is the system's own window class for dialogs, so this shows a true dialog and not a
    // window of the framework's class.
    EXPECT_STREQ(L"#32770", className);

    RECT window{}, client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT clientTop{client.right / 2, 0};
    ClientToScreen(hwnd, &clientTop);
    // Halfway between the window's top edge and the top of its client area lies in the caption,
    // whatever its height. A window top of 100 and a client top of 130 would give 115.
    const int captionY = (window.top + clientTop.y) / 2;
    EXPECT_EQ(HTCAPTION, SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(clientTop.x, captionY)));
    EXPECT_EQ(HTCLIENT, SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(clientTop.x, clientTop.y + 40)));

    // A handled message gives its result through the dialog's message result.
    handler->answers["erase"] = S_OK;
    EXPECT_EQ(1, SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(hwnd)), 0));
    // The values a dialog procedure returns itself.
    const HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
    // WM_CTLCOLORDLG is one of the few messages whose result a dialog procedure returns directly.
    // The brush belongs to the system and must not be deleted.
    handler->fixedResults[WM_CTLCOLORDLG] = reinterpret_cast<LRESULT>(brush);
    EXPECT_EQ(reinterpret_cast<LRESULT>(brush), SendMessageW(hwnd, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(hwnd)));

    // An unhandled close no longer destroys a modeless dialog.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(1u, handler->Count("close"));

    // DestroyWindow sends WM_DESTROY before it returns, so the count and the released handler can
    // be checked without pumping.
    DestroyWindow(hwnd);
    EXPECT_EQ(1u, handler->Count("destroy"));
    ComPtr<IWindowMessageHandler> after;
    dialog->GetMessageHandler(after.Out());
    EXPECT_FALSE(after);
    EXPECT_EQ(0, GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

TEST(DialogDispatch, ACaptionlessChildDialogPassesComboSelectionToOnCommand)
{
    ComPtr<IWindow> parent;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 400, 300, nullptr, Stage(), parent.Out()));
    DestroyAtEnd cleanup(HwndOf(parent.Get()));

    ComPtr<RecordingHandler> handler = MakeHandler();
    handler->answers["command"] = S_OK;
    ComPtr<IWindow> dialog;
    ASSERT_EQ(S_OK, Factory()->CreateDialogWindow(IDD_TEST_CHILD, handler.Get(), parent.Get(), dialog.Out()));
    const HWND hwnd = HwndOf(dialog.Get());
    EXPECT_EQ(HwndOf(parent.Get()), GetParent(hwnd));
    // WS_CAPTION is made of two style bits; a result of 0 means that neither is set.
    EXPECT_EQ(0, GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION);

    const HWND combo = GetDlgItem(hwnd, IDC_TEST_COMBO);
    ASSERT_NE(nullptr, combo);
    for (const wchar_t* item : {L"1920 x 1080", L"1280 x 720", L"640 x 480"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // CB_SETCURSEL changes the selection without sending CBN_SELCHANGE, so the notification
    // counted later can only come from the key press, which moves the selection from item 0 to
    // item 1.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The user moves the selection with the keyboard: the combo box tells its dialog.
    SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(1, SendMessageW(combo, CB_GETCURSEL, 0, 0));
    const std::pair<WPARAM, LPARAM> selectionChange{MAKEWPARAM(IDC_TEST_COMBO, CBN_SELCHANGE),
                                                    reinterpret_cast<LPARAM>(combo)};
    // The combo box may send other notifications around the change, so this one is counted in the
    // list instead of comparing the list as a whole.
    EXPECT_EQ(1, std::count(handler->commands.begin(), handler->commands.end(), selectionChange));
    // Every notification the dialog got reached OnCommand.
    size_t commandMessages = 0;
    // The comparison adds 1 for each WM_COMMAND and 0 for other messages.
    for (const RecordingHandler::Message& m : handler->messages) commandMessages += m.message == WM_COMMAND;
    EXPECT_EQ(commandMessages, handler->commands.size());
}

TEST(DialogDispatch, AMissingTemplateGivesAFailureAndNoWindow)
{
    ComPtr<RecordingHandler> handler = MakeHandler();
    // The nonnull start value shows that the failing call itself writes null to the output. A raw
    // pointer is used so that no smart pointer could try to release this made-up address.
    IWindow* dialog = reinterpret_cast<IWindow*>(1);
    const HRESULT hr = Factory()->CreateDialogWindow(IDD_TEST_MISSING, handler.Get(), nullptr, &dialog);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(nullptr, dialog);
    // The template is missing, so no dialog comes into being and the handler must not have been
    // called, not even for WM_INITDIALOG.
    EXPECT_EQ(0u, handler->events.size());
}
