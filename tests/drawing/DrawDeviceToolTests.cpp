// Tool state, view settings, tips and timers of a drawing surface on real windows and real
// Direct2D: colours and width in the settings store, the hand-over of an operation between
// surfaces of different working sizes, the tip records, the zoom repeat and the overlay fade
// with their thread timers, and the on-video bars button.

#include "SurfaceTestSupport.h"

#include "MessagePump.h"
#include "TestRegistry.h"

#include <shell/Localization.h>
#include <shell/Settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace SurfaceTests;
using Peer = DrawDeviceTestPeer;

namespace
{

class ToolFixture : public WindowSurfaceFixture
{
protected:
    void SetUp() override
    {
        // Loaded before the base set-up makes the surface, since the tests compare tip texts with
        // their English wording.
        LoadLanguage(0x0409); // the built-in English texts
        WindowSurfaceFixture::SetUp();
    }
};

// A settings value saved at construction and put back (or removed) at destruction.
class SavedSetting
{
public:
    explicit SavedSetting(const wchar_t* name) : m_name(name)
    {
        // A failed read counts as "not there", and the destructor then removes whatever the test
        // has stored under the name.
        m_existed = GetRegistryDword(name, &m_value) == ERROR_SUCCESS;
    }
    ~SavedSetting()
    {
        // Running in the destructor, this also happens when a failed ASSERT leaves the test early.
        if (m_existed)
            SetRegistryDword(m_name, m_value);
        else
            testsupport::DeleteValue(HKEY_CURRENT_USER, ProgramSettingsKey(), m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const wchar_t* m_name;
    DWORD m_value = 0;
    bool m_existed = false;
};

DWORD Stored(const wchar_t* name)
{
    // The start value is none of the values the tests expect, so a failed read that leaves it
    // untouched cannot pass for a stored one.
    DWORD value = 0xDEADBEEF;
    GetRegistryDword(name, &value);
    return value;
}

// A line drawn with the mouse from (x0, y0) to (x1, y1), window DIPs, left in progress.
void DrawLine(DrawDevice& surface, float x0, float y0, float x1, float y1)
{
    // For the line tool the release ends the drag but does not commit: the operation stays open
    // until something such as a tool change commits it. A pencil stroke, by contrast, is committed
    // at its release.
    surface.SetTool(DrawToolLine);
    surface.OnLeftButtonDown(x0, y0);
    surface.OnMouseMove(x1, y1);
    surface.OnLeftButtonUp(x1, y1);
}
} // namespace

using DrawDeviceToolTest = ToolFixture;

TEST_F(DrawDeviceToolTest, ColoursAndStrokeWidthAreStoredAsTheirDwords)
{
    // The setters below write to the user's real settings, so each value they touch is saved
    // first.
    SavedSetting fill(L"FillColor"), line(L"LineColor"), width(L"StrokeWidth"), page(L"HorverBorderColor");
    const D2D1_COLOR_F orange = {1.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_EQ(S_OK, surface.SetFillColor(&orange));
    // From the top byte down the DWORD holds blue, green, red, alpha. Orange gives 00, 7F, FF, FF:
    // the half green is 0.5 * 255 = 127.5, cut to 127 = 0x7F.
    EXPECT_EQ(0x007FFFFFu, Stored(L"FillColor"));
    const D2D1_COLOR_F halfBlue = {0.0f, 0.0f, 1.0f, 0.5f};
    EXPECT_EQ(S_OK, surface.SetLineColor(&halfBlue));
    // The alpha is stored too: 0.5 becomes the low byte 7F, below blue FF and the zero green and
    // red.
    EXPECT_EQ(0xFF00007Fu, Stored(L"LineColor"));
    EXPECT_EQ(S_OK, surface.SetStrokeWidth(7.9f));
    // The fraction is cut off, not rounded: 7.9 is stored as 7.
    EXPECT_EQ(7u, Stored(L"StrokeWidth"));
    EXPECT_EQ(S_OK, surface.SetHorverBorderColor(D2D1::ColorF(0x0000FF)));
    EXPECT_EQ(0xFF0000FFu, Stored(L"HorverBorderColor"));
    EXPECT_EQ(E_POINTER, surface.SetFillColor(nullptr));

    // The next surface starts from what was stored.
    DrawDevice next(platform);
    // The new surface reads the width when it is constructed, so it gets the stored 7 and not the
    // 7.9 that was set.
    EXPECT_EQ(7.0f, Peer::StrokeWidth(next));
}

TEST_F(DrawDeviceToolTest, OperationHandedToASmallerSurfaceLandsAtTheScaledPoints)
{
    DrawLine(surface, 100.0f, 100.0f, 400.0f, 250.0f);
    std::vector<D2D1_POINT_2F> points;
    DrawTool type = DrawToolNone;
    std::wstring path = L"unchanged";
    ASSERT_EQ(S_OK, surface.GetCurrentOperation(&points, &type, &path));
    ASSERT_EQ(DrawToolLine, type);
    ASSERT_GE(points.size(), 2u);
    // Points are kept in working pixels, not window DIPs. The working width of 1920 over a 960 DIP
    // wide window gives a factor of 2, so x = 100 becomes 200 and x = 400 becomes 800.
    EXPECT_FLOAT_EQ(200.0f, points.front().x);
    EXPECT_FLOAT_EQ(800.0f, points.back().x);

    // Every window resize refused: the other surface works at 1280 x 720.
    StandInPlatform smallPlatform;
    // A count far above the resizes this surface will try, so none of them succeeds.
    smallPlatform.failResizes = 1000000;
    DrawDevice other(smallPlatform);
    ASSERT_EQ(S_OK, other.CreateDeviceResources(window.Handle()));
    other.SetFrameSize(1920, 1080);
    other.ResetTool(true, nullptr, false);
    // The two working sizes must differ, or the scaling below would be by 1 and prove nothing.
    ASSERT_EQ(1280u, other.GetWorkingWidth());
    // The source's working size goes along with the points, because the receiver needs it to scale
    // them to its own.
    ASSERT_EQ(S_OK, other.RestoreOperation(points, type, DrawToolLine, path, surface.GetWorkingWidth(),
                                           surface.GetWorkingHeight()));
    ASSERT_TRUE(WaitForLayoutIdle());

    std::vector<D2D1_POINT_2F> handed;
    DrawTool handedType = DrawToolNone;
    // The path may be left out by passing null.
    ASSERT_EQ(S_OK, other.GetCurrentOperation(&handed, &handedType, nullptr));
    EXPECT_EQ(DrawToolLine, handedType);
    ASSERT_EQ(points.size(), handed.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Each axis is scaled by target over source size: x = 200 lands at 200 * 1280 / 1920 =
        // 133.33, and x = 800 at 533.33. The tolerance allows for float rounding.
        EXPECT_NEAR(points[i].x * 1280.0f / 1920.0f, handed[i].x, 0.01f) << i;
        EXPECT_NEAR(points[i].y * 720.0f / 1080.0f, handed[i].y, 0.01f) << i;
    }
    EXPECT_EQ(DrawToolLine, Peer::Tool(other));
    EXPECT_EQ(2, Peer::OperationState(other));

    // An empty description only sets the tool.
    DrawDevice third(platform);
    EXPECT_EQ(S_OK, third.RestoreOperation({}, DrawToolLine, DrawToolEllipse, L"", 1920, 1080));
    EXPECT_EQ(DrawToolEllipse, Peer::Tool(third));
    EXPECT_EQ(nullptr, Peer::Operation(third));
}

TEST_F(DrawDeviceToolTest, ToolChangeCommitsTheOperationInProgressOnce)
{
    DrawLine(surface, 100.0f, 100.0f, 400.0f, 250.0f);
    ASSERT_NE(nullptr, Peer::Operation(surface));
    ASSERT_EQ(0u, Peer::LayerCount(surface));
    // Drops the notifications that drawing the line has posted, so the check below sees only those
    // of the tool change.
    Take();

    EXPECT_EQ(S_OK, surface.SetTool(DrawToolPencil));
    EXPECT_EQ(1u, Peer::LayerCount(surface));
    EXPECT_EQ(nullptr, Peer::Operation(surface));
    // Each entry is a code and its value in the order posted, so the order of the notifications is
    // checked as well as their content.
    EXPECT_EQ("0:1 1:0 3:0 2:0", Codes(Take(), {0, 1, 2, 3}));

    // A pencil stroke is committed at its release; its points stay behind, the operation not.
    surface.OnLeftButtonDown(100.0f, 300.0f);
    surface.OnMouseMove(200.0f, 320.0f);
    surface.OnLeftButtonUp(200.0f, 320.0f);
    ASSERT_EQ(2u, Peer::LayerCount(surface));
    ASSERT_EQ(nullptr, Peer::Operation(surface));
    // The stroke's points are still there with no operation, so a tool change that went by the
    // points alone would commit a third layer here.
    ASSERT_FALSE(Peer::Points(surface).empty());
    EXPECT_EQ(S_OK, surface.SetTool(DrawToolLine));
    EXPECT_EQ(2u, Peer::LayerCount(surface)) << "nothing committed twice";

    // Cut keeps the selection in progress.
    surface.SetTool(DrawToolSelection);
    surface.OnLeftButtonDown(50.0f, 50.0f);
    surface.OnMouseMove(150.0f, 120.0f);
    surface.OnLeftButtonUp(150.0f, 120.0f);
    ASSERT_NE(nullptr, Peer::Operation(surface));
    // Cut works on the selected area, so unlike the change to the pencil above, this change must
    // leave the operation in place and remember the selection tool as the previous one.
    surface.SetTool(DrawToolCut);
    EXPECT_NE(nullptr, Peer::Operation(surface));
    EXPECT_EQ(DrawToolSelection, Peer::PreviousTool(surface));
    EXPECT_EQ(2u, Peer::LayerCount(surface)) << "a selection is never committed";
}

TEST_F(DrawDeviceToolTest, EraseAllCoversTheSelectionOrTheWholeArea)
{
    // This surface never gets device resources. Erasing must then succeed without adding a layer.
    DrawDevice unlaid;
    EXPECT_EQ(S_OK, unlaid.EraseAll()) << "no target before the first layout pass";
    EXPECT_EQ(0u, Peer::LayerCount(unlaid));

    // With nothing selected the whole area is erased, as a layer of its own on top and not by
    // removing layers.
    EXPECT_EQ(S_OK, surface.EraseAll());
    ASSERT_EQ(1u, Peer::LayerCount(surface));
    EXPECT_EQ("0:1 1:0 0:1 1:0", Codes(Take(), {0, 1}));

    surface.SetTool(DrawToolSelection);
    surface.OnLeftButtonDown(50.0f, 50.0f);
    surface.OnMouseMove(150.0f, 120.0f);
    surface.OnLeftButtonUp(150.0f, 120.0f);
    EXPECT_EQ(S_OK, surface.EraseAll());
    ASSERT_EQ(2u, Peer::LayerCount(surface));
    ComPtr<IDrawGeometryOperation> erase;
    // The newest operation is the last in the list, here the erase of the selection.
    ASSERT_EQ(S_OK, Peer::Layer(surface).GetOperations().back().As(erase));
    std::vector<D2D1_POINT_2F> points;
    erase->GetPoints(&points);
    // The erase is described by two opposite corners in working pixels: the selection from (50,
    // 50) to (150, 120) doubles to (100, 100) and (300, 240).
    ASSERT_EQ(2u, points.size());
    EXPECT_FLOAT_EQ(100.0f, points[0].x);
    EXPECT_FLOAT_EQ(300.0f, points[1].x);
    EXPECT_FLOAT_EQ(240.0f, points[1].y);
}

namespace
{
// One view change and the tip expected from it. The text holds the title and the new state, parted
// by a line break, and the image is only the file name at the end of the path.
struct TipCase
{
    const char* name;
    std::function<void(DrawDevice&)> act;
    const wchar_t* text;
    const wchar_t* image;
    INT32 id;
};
} // namespace

TEST_F(DrawDeviceToolTest, EveryViewChangePostsItsTip)
{
    // Makes an action of exactly one zoom step: it starts the repeat, calls the timer procedure by
    // hand with the new timer's id, and stops the repeat. No message is pumped in between, so the
    // real timer cannot add a second step.
    auto zoomTick = [](bool in) {
        return [in](DrawDevice& s) {
            in ? s.ZoomInRepeat(true) : s.ZoomOutRepeat(true);
            const UINT_PTR id = in ? Peer::ZoomInTimer(s) : Peer::ZoomOutTimer(s);
            (in ? DrawDevice::ZoomInTimerProc : DrawDevice::ZoomOutTimerProc)(nullptr, WM_TIMER, id, 0);
            in ? s.ZoomInRepeat(false) : s.ZoomOutRepeat(false);
        };
    };
    // The rotation tip shows the angle with its sign turned round: 90 gives "-90" and -45 gives
    // "45", while 0 must stay "0" and not become "-0".
    const TipCase cases[] = {
        {"freeze on", [](DrawDevice& s) { s.SetFreeze(true); }, L"Freeze\nOn", L"button_freeze.png", 199},
        {"freeze off", [](DrawDevice& s) { s.SetFreeze(false); }, L"Freeze\nOff", L"button_freeze.png", 199},
        {"flip h", [](DrawDevice& s) { s.SetFlipHorizontal(TRUE); }, L"Flip Horizontal\nOn", L"button_fliph.png", 196},
        {"flip v", [](DrawDevice& s) { s.SetFlipVertical(FALSE); }, L"Flip Vertical\nOff", L"button_flipv.png", 197},
        {"rotate 90", [](DrawDevice& s) { s.SetRotation(90.0f); }, L"Rotate\n-90", L"tip_rotate.png", 233},
        {"rotate 0", [](DrawDevice& s) { s.SetRotation(0.0f); }, L"Rotate\n0", L"tip_rotate.png", 233},
        {"rotate -45", [](DrawDevice& s) { s.SetRotation(-45.0f); }, L"Rotate\n45", L"tip_rotate.png", 233},
        {"zoom in", zoomTick(true), L"Zoom In\n1.5x", L"button_zoom_in.png", 239},
        {"zoom out", zoomTick(false), L"Zoom Out\n1.5x", L"button_zoom_out.png", 240},
    };
    for (const TipCase& c : cases) {
        // One tick changes the zoom by 0.025, so zooming in from 1.475 gives the 1.5 shown in the
        // tip.
        Peer::SetZoomValue(surface, 1.475f);
        // Zooming out needs its start on the other side: 1.525 - 0.025 = 1.5.
        if (c.id == 240) Peer::SetZoomValue(surface, 1.525f);
        c.act(surface);
        const std::vector<Notification> posted = Take();
        ASSERT_FALSE(posted.empty()) << c.name;
        // Only the last notification has to be the tip, as a view change may post others before
        // it.
        EXPECT_EQ(kShowTipNotification, posted.back().code) << c.name;
        // A copy made for the receiver, not the surface's own record.
        EXPECT_NE(reinterpret_cast<LPARAM>(&Peer::Tip(surface)), posted.back().value) << c.name;
        const TipInfo& tip = posted.back().tip;
        EXPECT_EQ(std::wstring(c.text), tip.text) << c.name;
        EXPECT_EQ(c.id, tip.id) << c.name;
        const std::wstring& path = tip.imagePath;
        const std::wstring tail = std::wstring(L"\\Resources\\") + c.image;
        // The folder before the tail is left open. The size test comes first because the
        // subtraction is unsigned and would wrap for a path shorter than the tail.
        EXPECT_TRUE(path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
            << c.name;
    }
    // SetZoom posts no tip.
    surface.SetZoom(2.0f);
    EXPECT_EQ("", Codes(Take(), {kShowTipNotification}));
}

TEST_F(DrawDeviceToolTest, ZoomBoundsOfTheSetterAndOfTheRepeat)
{
    // Inactive: the hundreds of ticks present nothing.
    surface.ResetTool(false, nullptr, false);
    // A zoom outside 1.0 to 4.0 is ignored, not clamped, and the call still returns S_OK. The zoom
    // therefore stays 1.0 here, and stays 4.0 when 0.5 is asked for below.
    ASSERT_EQ(S_OK, surface.SetZoom(4.5f));
    EXPECT_EQ(1.0f, Peer::Zoom(surface));
    surface.SetZoom(4.0f);
    EXPECT_EQ(4.0f, Peer::Zoom(surface));
    surface.SetZoom(0.5f);
    EXPECT_EQ(4.0f, Peer::Zoom(surface));
    surface.SetZoom(1.0f);
    EXPECT_EQ(1.0f, Peer::Zoom(surface));

    // Forty ticks change the zoom by 1.0; the repeat goes on to 8.0 and stops there.
    surface.ZoomInRepeat(true);
    const UINT_PTR first = Peer::ZoomInTimer(surface);
    ASSERT_NE(0u, first);
    for (int i = 0; i < 40; ++i) DrawDevice::ZoomInTimerProc(nullptr, WM_TIMER, first, 0);
    // Forty steps of 0.025 add up to 1.0 with some float rounding, hence the tolerance.
    EXPECT_NEAR(2.0f, Peer::Zoom(surface), 1e-4f);
    for (int i = 0; i < 400; ++i) DrawDevice::ZoomInTimerProc(nullptr, WM_TIMER, first, 0);
    // From 2.0 the limit is 240 ticks away, so 400 run well past it. The exact comparison holds
    // because the zoom is set to the limit itself. The repeat's limit is twice the setter's.
    EXPECT_EQ(8.0f, Peer::Zoom(surface));

    // A second press restarts the timer: the first one is gone and its id does nothing.
    surface.ZoomInRepeat(true);
    const UINT_PTR second = Peer::ZoomInTimer(surface);
    ASSERT_NE(0u, second);
    // KillTimer returns FALSE for a timer that no longer exists, which is how these tests show
    // that the surface has killed its own.
    EXPECT_FALSE(KillTimer(nullptr, first)) << "the first timer was killed";
    surface.ZoomInRepeat(false);
    EXPECT_EQ(0u, Peer::ZoomInTimer(surface)) << "a killed timer's id is forgotten";
    EXPECT_FALSE(KillTimer(nullptr, second));
    // A value inside the range, where a tick that still reached the surface would show as 3.025.
    Peer::SetZoomValue(surface, 3.0f);
    DrawDevice::ZoomInTimerProc(nullptr, WM_TIMER, second, 0);
    EXPECT_EQ(3.0f, Peer::Zoom(surface)) << "an id that maps to no surface does nothing";

    surface.ZoomOutRepeat(true);
    // From 3.0 the lower limit of 1.0 is 80 ticks away, and the remaining ticks must not go below
    // it. The id is read anew for each tick.
    for (int i = 0; i < 200; ++i) DrawDevice::ZoomOutTimerProc(nullptr, WM_TIMER, Peer::ZoomOutTimer(surface), 0);
    EXPECT_EQ(1.0f, Peer::Zoom(surface));
    surface.ZoomOutRepeat(false);
}

TEST_F(DrawDeviceToolTest, OverlayFadesOnTheSeventySixthTick)
{
    EXPECT_TRUE(Peer::OverlayVisible(surface));
    EXPECT_EQ(0u, Peer::FadeTimer(surface)) << "no fade before the first move";
    // The first mouse move starts the fade timer. The ticks are then given by calling its
    // procedure, so the test does not wait for real time to pass.
    surface.OnMouseMove(300.0f, 300.0f);
    const UINT_PTR id = Peer::FadeTimer(surface);
    ASSERT_NE(0u, id);
    // After 75 ticks the overlay is still visible. The next one hides it, sets the count back to 0
    // and kills the timer.
    for (int i = 0; i < 75; ++i) DrawDevice::TipFadeTimerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_TRUE(Peer::OverlayVisible(surface));
    EXPECT_EQ(75, Peer::FadeTicks(surface));
    DrawDevice::TipFadeTimerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_FALSE(Peer::OverlayVisible(surface));
    EXPECT_EQ(0, Peer::FadeTicks(surface));
    EXPECT_EQ(0u, Peer::FadeTimer(surface));
    EXPECT_FALSE(KillTimer(nullptr, id)) << "the timer killed itself";
    // A late tick with the dead timer's id must not start the count again.
    DrawDevice::TipFadeTimerProc(nullptr, WM_TIMER, id, 0);
    EXPECT_EQ(0, Peer::FadeTicks(surface));

    // A move shows the button again and starts counting afresh.
    surface.OnMouseMove(310.0f, 300.0f);
    EXPECT_TRUE(Peer::OverlayVisible(surface));
    const UINT_PTR again = Peer::FadeTimer(surface);
    // Brings the count to 1, so that the 0 expected after the next move shows a real reset.
    DrawDevice::TipFadeTimerProc(nullptr, WM_TIMER, again, 0);
    surface.OnMouseMove(320.0f, 300.0f);
    EXPECT_EQ(0, Peer::FadeTicks(surface));
    // Here the real timer has to fire. It is a thread timer, whose messages arrive only while this
    // thread pumps them.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Peer::FadeTicks(surface) > 0; }, 10000))
        << "the timer fires in this thread's loop";
}

TEST_F(DrawDeviceToolTest, DestroyedSurfaceLeavesNoTimerBehind)
{
    // Kept outside the block, because the surface cannot be asked for its timer ids once it is
    // gone.
    UINT_PTR fade = 0;
    UINT_PTR zoom = 0;
    {
        DrawDevice doomed(platform);
        ASSERT_EQ(S_OK, doomed.CreateDeviceResources(window.Handle()));
        doomed.RestartOverlayFade();
        doomed.ZoomOutRepeat(true);
        fade = Peer::FadeTimer(doomed);
        zoom = Peer::ZoomOutTimer(doomed);
        ASSERT_NE(0u, fade);
        ASSERT_NE(0u, zoom);
        // Layout work must be over before the block ends and destroys the surface.
        ASSERT_TRUE(WaitForLayoutIdle());
    }
    // A timer without a window can be killed only from the thread that made it. This is that
    // thread, so FALSE means that the timer is really gone.
    EXPECT_FALSE(KillTimer(nullptr, fade)) << "killed with its surface";
    EXPECT_FALSE(KillTimer(nullptr, zoom));
    // Their ids reach nothing.
    DrawDevice::TipFadeTimerProc(nullptr, WM_TIMER, fade, 0);
    DrawDevice::ZoomOutTimerProc(nullptr, WM_TIMER, zoom, 0);
    // Killing a timer does not remove WM_TIMER messages already queued, so any left over are
    // delivered now, with the surface gone.
    testsupport::PumpMessages();
}

TEST_F(DrawDeviceToolTest, PenMovesOnAnotherThreadStartTheFadeOnTheWindowThread)
{
    // The whole pen stroke comes from a second thread, which is joined before the surface is
    // examined, so the two threads do not use it at once.
    std::thread stylus([&] {
        surface.OnStylusDown(200.0f, 200.0f, L"Pen");
        surface.OnStylusMove(210.0f, 205.0f, L"Pen");
        surface.OnStylusUp(210.0f, 205.0f, L"Pen");
    });
    stylus.join();
    // No message has been pumped since the stroke, so the request to start the fade is still
    // waiting for the window thread.
    EXPECT_EQ(0u, Peer::FadeTimer(surface)) << "not started on the stylus thread";
    // A timer without a window belongs to the thread that sets it. Set on the stylus thread, which
    // has no message loop and has ended, it would never fire, so the start has to reach this
    // thread through its messages.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Peer::FadeTimer(surface) != 0; }, 10000));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Peer::FadeTicks(surface) > 0; }, 10000))
        << "the timer is this thread's";
    EXPECT_EQ(1u, Peer::LayerCount(surface)) << "the pen's stroke";
}

TEST_F(DrawDeviceToolTest, BarsButtonHoverAndClicks)
{
    // The button spans x 850 to 900, y 60 to 110 on a 960 DIP wide target.
    surface.OnMouseMove(875.0f, 85.0f);
    std::vector<Notification> posted = Take();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(kShowHoverToolTipNotification, posted[0].code);
    EXPECT_EQ(L"Show / Hide Toolbar", posted[0].tip.text);
    EXPECT_FLOAT_EQ(0.4f, Peer::ClearBrushColour(surface).a);

    surface.OnMouseMove(500.0f, 300.0f);
    posted = Take();
    ASSERT_EQ(1u, posted.size());
    EXPECT_EQ(kHideHoverToolTipNotification, posted[0].code);
    // The notification that hides the tip carries an empty text, and the alpha goes back to 0.
    EXPECT_EQ(L"", posted[0].tip.text);
    EXPECT_FLOAT_EQ(0.0f, Peer::ClearBrushColour(surface).a);

    surface.OnMouseMove(875.0f, 85.0f);
    surface.OnLeftButtonDown(875.0f, 85.0f);
    // Pressing doubles the hover alpha to 0.8. The release sets it to 0, not back to 0.4, although
    // the pointer is still over the button.
    EXPECT_FLOAT_EQ(0.8f, Peer::ClearBrushColour(surface).a);
    surface.OnLeftButtonUp(875.0f, 85.0f);
    EXPECT_FLOAT_EQ(0.0f, Peer::ClearBrushColour(surface).a);
    surface.OnLeftButtonDown(875.0f, 85.0f);
    surface.OnLeftButtonUp(875.0f, 85.0f);
    // Each full click posts one toggle, and its value alternates: 0 for the first click and 1 for
    // the second. The filter leaves out the hover notifications posted in between.
    EXPECT_EQ("28:0 28:1", Codes(Take(), {kBarsToggledNotification}));
}
