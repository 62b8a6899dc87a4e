// The window targets every kind of window draws through, on real child windows of a shown
// top-level window, their pictures read back from the screen.

#include <framework/ComPtr.h>
#include <shell/GraphicsFactories.h>
#include <shell/WindowRenderTarget.h>

#include "MessagePump.h"
#include "ScreenGrab.h"

#include <gtest/gtest.h>

using testsupport::GrabClient;
using testsupport::Near;
using testsupport::PumpUntil;
using testsupport::ScreenPicture;
using testsupport::ShownChild;

namespace
{
constexpr UINT32 kRed = 0xFF0000, kGreen = 0x00FF00, kYellow = 0xFFFF00, kBlue = 0x0000FF;

class WindowTargetTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void SetUp() override { ASSERT_HRESULT_SUCCEEDED(GetD2DFactory(m_factory.Out())); }
    void TearDown() override { SetWindowTargetRoad(nullptr); }

    HRESULT MakeTarget(HWND window, D2D1_SIZE_U size, ComPtr<ID2D1HwndRenderTarget>& target, float dpi = 96.0f)
    {
        const D2D1_RENDER_TARGET_PROPERTIES properties =
            D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(), dpi, dpi);
        return CreateWindowRenderTarget(m_factory.Get(), properties, D2D1::HwndRenderTargetProperties(window, size),
                                        target.Out());
    }

    // The child's picture on the screen once `pixel(x, y)` shows `colour` (the window surface
    // reaches the X server a little after the blit).
    static ScreenPicture ScreenOnceShown(HWND window, int x, int y, UINT32 colour)
    {
        ScreenPicture picture;
        PumpUntil(
            [&] {
                picture = GrabClient(window);
                return x < picture.width && y < picture.height && Near(picture.At(x, y), colour, 8);
            },
            5000);
        return picture;
    }

    ComPtr<ID2D1Factory> m_factory;
};
} // namespace

TEST_F(WindowTargetTest, UnderWineTheGdiRoadIsTakenUnlessATestForcesAnother)
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = GetProcAddress(ntdll, "wine_get_version") != nullptr;
    EXPECT_EQ(wine ? WindowTargetRoad::GdiPresent : WindowTargetRoad::Platform, PlatformWindowTargetRoad());
    const WindowTargetRoad forced = WindowTargetRoad::Platform;
    SetWindowTargetRoad(&forced);
    EXPECT_EQ(WindowTargetRoad::Platform, CurrentWindowTargetRoad());
    SetWindowTargetRoad(nullptr);
    EXPECT_EQ(PlatformWindowTargetRoad(), CurrentWindowTargetRoad());
}

TEST_F(WindowTargetTest, AChildWindowsPictureReachesTheScreenAndFollowsAResize)
{
    ShownChild shown(200, 150, RGB(0, 0, 255));
    ComPtr<ID2D1HwndRenderTarget> target;
    ASSERT_HRESULT_SUCCEEDED(MakeTarget(shown.child, D2D1::SizeU(200, 150), target));
    ComPtr<ID2D1SolidColorBrush> green;
    ASSERT_HRESULT_SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(kGreen), green.Out()));
    target->BeginDraw();
    target->Clear(D2D1::ColorF(kRed));
    target->FillRectangle(D2D1::RectF(100, 0, 200, 150), green.Get());
    ASSERT_HRESULT_SUCCEEDED(target->EndDraw());

    ScreenPicture picture = ScreenOnceShown(shown.child, 150, 75, kGreen);
    ASSERT_EQ(200, picture.width);
    EXPECT_PRED3(Near, picture.At(10, 10), kRed, 8);
    EXPECT_PRED3(Near, picture.At(90, 140), kRed, 8);
    EXPECT_PRED3(Near, picture.At(150, 75), kGreen, 8);

    // Larger: the new area is drawn too, and the parent's blue still shows around the child.
    SetWindowPos(shown.parent, nullptr, 0, 0, 340, 260, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(shown.child, nullptr, 0, 0, 300, 220, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_HRESULT_SUCCEEDED(target->Resize(D2D1::SizeU(300, 220)));
    EXPECT_EQ(300u, target->GetPixelSize().width);
    EXPECT_EQ(220u, target->GetPixelSize().height);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(kYellow));
    ASSERT_HRESULT_SUCCEEDED(target->EndDraw());
    picture = ScreenOnceShown(shown.child, 290, 210, kYellow);
    EXPECT_PRED3(Near, picture.At(290, 210), kYellow, 8);
    EXPECT_PRED3(Near, picture.At(5, 5), kYellow, 8);
    const ScreenPicture parent = GrabClient(shown.parent);
    EXPECT_PRED3(Near, parent.At(335, 255), kBlue, 8);
}

TEST_F(WindowTargetTest, ItAnswersAsAnHwndTargetOfItsWindow)
{
    ShownChild shown(200, 150, RGB(0, 0, 255));
    ComPtr<ID2D1HwndRenderTarget> target;
    ASSERT_HRESULT_SUCCEEDED(MakeTarget(shown.child, D2D1::SizeU(200, 150), target, 144.0f));
    EXPECT_EQ(shown.child, target->GetHwnd());
    EXPECT_EQ(0, target->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED);
    const D2D1_SIZE_U pixels = target->GetPixelSize();
    EXPECT_EQ(200u, pixels.width);
    EXPECT_EQ(150u, pixels.height);
    const D2D1_SIZE_F size = target->GetSize(); // 200 x 150 pixels at 144 DPI
    EXPECT_FLOAT_EQ(200.0f * 96.0f / 144.0f, size.width);
    EXPECT_FLOAT_EQ(100.0f, size.height);
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, target->GetPixelFormat().format);
    ComPtr<ID2D1RenderTarget> asTarget;
    ASSERT_HRESULT_SUCCEEDED(target.As(asTarget));
    ComPtr<IUnknown> a, b;
    target.As(a);
    asTarget.As(b);
    EXPECT_EQ(a.Get(), b.Get());
    // An empty window still has a target, as an HWND target of an empty window does.
    EXPECT_HRESULT_SUCCEEDED(target->Resize(D2D1::SizeU(0, 0)));
    EXPECT_EQ(0u, target->GetPixelSize().width);
    target->BeginDraw();
    target->Clear(D2D1::ColorF(kRed));
    EXPECT_HRESULT_SUCCEEDED(target->EndDraw());
}

TEST_F(WindowTargetTest, DrawingAfterItsWindowIsGoneIsNoFailure)
{
    ComPtr<ID2D1HwndRenderTarget> target;
    {
        ShownChild shown(200, 150, RGB(0, 0, 255));
        ASSERT_HRESULT_SUCCEEDED(MakeTarget(shown.child, D2D1::SizeU(200, 150), target));
    }
    target->BeginDraw();
    target->Clear(D2D1::ColorF(kRed));
    EXPECT_HRESULT_SUCCEEDED(target->EndDraw());
}

TEST_F(WindowTargetTest, NoWindowOrNoOutPointerIsRefused)
{
    ComPtr<ID2D1HwndRenderTarget> target;
    EXPECT_EQ(E_INVALIDARG, MakeTarget(nullptr, D2D1::SizeU(10, 10), target));
    EXPECT_FALSE(target);
    EXPECT_EQ(E_POINTER, CreateWindowRenderTarget(m_factory.Get(), D2D1::RenderTargetProperties(),
                                                  D2D1::HwndRenderTargetProperties(GetDesktopWindow()), nullptr));
}
