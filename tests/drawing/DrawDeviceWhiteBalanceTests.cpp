// The white-balance panel of a drawing surface against the registered test camera, opened as
// the program opens it (its amplifier keeps what is set: white balance 2800 to 6500, step 10,
// default 4600): thumb placement, clicks, drags with snapping, the checkbox, keys, closing by
// a press outside, the layout with the bars, and the grey panel without a camera.

#include "CameraTestSupport.h"
#include "SurfaceTestSupport.h"

#include <camera/CaptureDevice.h>
#include <framework/SharedObject.h>
#include <shell/DesignUnits.h>
#include <shell/Localization.h>

#include <gtest/gtest.h>

using namespace SurfaceTests;
using Peer = DrawDeviceTestPeer;

namespace
{
constexpr LONG kMinimum = 2800;
constexpr LONG kMaximum = 6500;
constexpr LONG kDefault = 4600;

class CameraEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CoInitialize(nullptr);
        ASSERT_NO_FATAL_FAILURE(cameratest::RegisterPreviewServers());
        ASSERT_EQ(S_OK, testcamera::AddCameraInstance(cameratest::FirstCameraInstance()));
    }
    void TearDown() override
    {
        ShutdownCaptureDevices();
        ShutdownDeviceEnumerator();
        testcamera::RemoveCameraInstance(testcamera::kFirstInstance);
        testcamera::RegisterMjpgCodec(false);
    }
};

const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new CameraEnvironment);

// Frames are not looked at: the panel only needs the open camera.
class IdleCamCallback : public IOrvelCamCallback
{
public:
    using InterfaceList = Interfaces<IOrvelCamCallback>;
    HRESULT STDMETHODCALLTYPE OnVideoFormat(GUID, const VIDEOINFOHEADER*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnAudioFormat(const WAVEFORMATEX*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSample(BYTE*, long, GUID, GUID, double) override { return S_OK; }
};

class WhiteBalanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadLanguage(0x0409);
        ASSERT_EQ(S_OK, SharedObject<IdleCamCallback>::Create(callback.Out()));
        IDeviceEnumerator* enumerator = GetDeviceEnumerator();
        const int index = cameratest::FindDevice(enumerator, cameratest::DevicePathOf(1));
        ASSERT_GE(index, 0);
        ASSERT_EQ(0, OpenCaptureDevices(index, 0, callback.Get()));
        SetCamera(4000, VideoProcAmp_Flags_Manual);

        ASSERT_EQ(S_OK, surface.CreateDeviceResources(window.Handle()));
        surface.SetFrameSize(1920, 1080);
        surface.ResetTool(true, nullptr, false);
        surface.SetVideoActive(TRUE);
        ASSERT_TRUE(WaitForLayoutIdle());
        TakeNotifications(window.Handle());
        u = GetUiScale();
    }
    void TearDown() override
    {
        EXPECT_TRUE(WaitForLayoutIdle());
        CloseCaptureDevices();
    }

    static void SetCamera(LONG value, LONG flags)
    {
        ComPtr<IAMVideoProcAmp> amplifier;
        ASSERT_EQ(0, GetCameraVideoProcAmp(amplifier.Out()));
        ASSERT_EQ(S_OK, amplifier->Set(VideoProcAmp_WhiteBalance, value, flags));
    }
    static void ReadCamera(LONG* value, LONG* flags)
    {
        ComPtr<IAMVideoProcAmp> amplifier;
        ASSERT_EQ(0, GetCameraVideoProcAmp(amplifier.Out()));
        ASSERT_EQ(S_OK, amplifier->Get(VideoProcAmp_WhiteBalance, value, flags));
    }
    // The track's hit area lies below the line the thumb runs on.
    float TrackY() const { return Peer::TrackStart(surface).y + 18.0f / u; }
    float ThumbXFor(LONG value) const
    {
        return Peer::TrackStart(surface).x + (value - kMinimum) * (220.0f / u) / (kMaximum - kMinimum);
    }
    // A button-up move (which sets the hover flags), a press and a release at one point.
    void Click(float x, float y)
    {
        surface.OnMouseMove(x, y);
        surface.OnLeftButtonDown(x, y);
        surface.OnLeftButtonUp(x, y);
    }
    std::vector<Notification> Take() { return TakeNotifications(window.Handle()); }

    ComScope com;
    ComPtr<IOrvelCamCallback> callback;
    TestWindow window{960, 540};
    StandInPlatform platform;
    DrawDevice surface{platform};
    float u = 1.0f;
};
} // namespace

TEST_F(WhiteBalanceTest, ThumbSitsAtTheCameraValue)
{
    ASSERT_EQ(S_OK, surface.ShowWhiteBalancePanel(TRUE));
    EXPECT_TRUE(Peer::WhiteBalanceReadable(surface));
    EXPECT_EQ(4000, Peer::WhiteBalanceValue(surface));
    EXPECT_FALSE(Peer::WhiteBalanceAuto(surface));
    EXPECT_NEAR(ThumbXFor(4000), Peer::Thumb(surface).x, 1e-3f);
    EXPECT_FLOAT_EQ(0x80 / 255.0f, Peer::TrackColour(surface).r) << "enabled";
    // Bars hidden: the track starts at 86 design units.
    EXPECT_FLOAT_EQ(86.0f / u, Peer::TrackStart(surface).x);
}

TEST_F(WhiteBalanceTest, PressRightOfTheThumbRaisesTheValueByOne)
{
    surface.ShowWhiteBalancePanel(TRUE);
    const D2D1_POINT_2F thumb = Peer::Thumb(surface);
    Take();
    Click(thumb.x + 40.0f / u, TrackY());
    LONG value = 0, flags = 0;
    ReadCamera(&value, &flags);
    EXPECT_EQ(4001, value);
    EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);
    EXPECT_NEAR(ThumbXFor(4001), Peer::Thumb(surface).x, 1e-3f);
    const std::vector<Notification> posted = Take();
    // One tip, posted as a copy of its own, and no closing.
    EXPECT_EQ("", Codes(posted, {19}));
    ASSERT_EQ(1, std::count_if(posted.begin(), posted.end(), [](const Notification& n) { return n.code == 6; }));
    const Notification& tip = *std::find_if(posted.begin(), posted.end(), [](const Notification& n) { return n.code == 6; });
    EXPECT_NE(reinterpret_cast<LPARAM>(&Peer::Tip(surface)), tip.value);
    EXPECT_EQ(std::wstring(L"WB Temp\n4001"), tip.tip.text);
    EXPECT_EQ(kWhiteBalanceTip, tip.tip.id);
    EXPECT_TRUE(Peer::PanelShown(surface));

    surface.OnKeyDown(VK_LEFT);
    surface.OnKeyDown(VK_LEFT);
    ReadCamera(&value, &flags);
    EXPECT_EQ(3999, value) << "arrow keys step by one";
}

TEST_F(WhiteBalanceTest, DragFromTheThumbSnapsToTheDefault)
{
    surface.ShowWhiteBalancePanel(TRUE);
    const D2D1_POINT_2F thumb = Peer::Thumb(surface);
    surface.OnMouseMove(thumb.x, TrackY());
    surface.OnLeftButtonDown(thumb.x, TrackY());
    surface.OnMouseMove(ThumbXFor(kDefault + 50), TrackY());
    LONG value = 0, flags = 0;
    ReadCamera(&value, &flags);
    EXPECT_EQ(kDefault, value);
    EXPECT_NEAR(ThumbXFor(kDefault), Peer::Thumb(surface).x, 1e-3f);
    surface.OnMouseMove(ThumbXFor(5500), TrackY());
    ReadCamera(&value, &flags);
    EXPECT_NEAR(5500, value, 20) << "away from the default the thumb follows the pointer";
    surface.OnLeftButtonUp(ThumbXFor(5500), TrackY());
}

TEST_F(WhiteBalanceTest, CheckboxTogglesAutomaticAndManual)
{
    surface.ShowWhiteBalancePanel(TRUE);
    const D2D1_RECT_F box = Peer::CheckboxRect(surface);
    const float x = (box.left + box.right) / 2;
    const float y = (box.top + box.bottom) / 2;
    Click(x, y);
    LONG value = 0, flags = 0;
    ReadCamera(&value, &flags);
    EXPECT_EQ(VideoProcAmp_Flags_Auto, flags);
    EXPECT_TRUE(Peer::WhiteBalanceAuto(surface));
    EXPECT_EQ(std::wstring(L"WB Mode\nAuto"), Peer::Tip(surface).text);
    Click(x, y);
    ReadCamera(&value, &flags);
    EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);
    EXPECT_EQ(std::wstring(L"WB Mode\nManual"), Peer::Tip(surface).text);
    EXPECT_EQ(4000, value);
}

TEST_F(WhiteBalanceTest, PressOutsideClosesThePanelAndPostsTheClosing)
{
    surface.ShowWhiteBalancePanel(TRUE);
    Take();
    Click(600.0f, 100.0f);
    EXPECT_FALSE(Peer::PanelShown(surface));
    EXPECT_EQ("19:0", Codes(Take(), {19}));
    Click(600.0f, 100.0f);
    EXPECT_EQ("19:0", Codes(Take(), {19})) << "also while hidden";
}

TEST_F(WhiteBalanceTest, LayoutFollowsTheBars)
{
    surface.ShowWhiteBalancePanel(TRUE);
    const D2D1_RECT_F hidden = Peer::PanelRect(surface);
    surface.SetBarsVisible(TRUE);
    EXPECT_FALSE(Peer::PanelShown(surface));
    surface.ShowWhiteBalancePanel(TRUE);
    const D2D1_RECT_F shown = Peer::PanelRect(surface);
    EXPECT_FLOAT_EQ(50.0f / u, hidden.left - shown.left);
    EXPECT_FLOAT_EQ(50.0f / u, hidden.top - shown.top);
    EXPECT_TRUE(surface.HitWhiteBalancePanel(30.0f / u, 460.0f / u));
    EXPECT_FALSE(surface.HitWhiteBalancePanel(30.0f / u, 520.0f / u));
    EXPECT_TRUE(surface.HitWhiteBalanceTrack(100.0f / u, 490.0f / u));
}

TEST_F(WhiteBalanceTest, WithoutACameraThePanelIsGreyAndSetsNothing)
{
    EXPECT_EQ(0, CloseCaptureDevices());
    ASSERT_EQ(S_OK, surface.ShowWhiteBalancePanel(TRUE));
    EXPECT_FALSE(Peer::WhiteBalanceReadable(surface));
    EXPECT_FLOAT_EQ(0xA9 / 255.0f, Peer::TrackColour(surface).r);
    EXPECT_EQ(Peer::TrackStart(surface).x, Peer::Thumb(surface).x);
    Take();
    Click(ThumbXFor(5000), TrackY());
    surface.OnKeyDown(VK_RIGHT);
    EXPECT_EQ("", Codes(Take(), {6})) << "no tip, no value";
    EXPECT_EQ(Peer::TrackStart(surface).x, Peer::Thumb(surface).x);
    EXPECT_TRUE(Peer::PanelShown(surface));
}
