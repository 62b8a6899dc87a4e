// The window application (main window placement, COM, the message loop) and the layout.
#include "FrameworkTestSupport.h"
#include <framework/Window.h>
#include <framework/WindowApplication.h>
#include <framework/WindowLayout.h>
#include <framework/WindowPlacement.h>

#include <gtest/gtest.h>

using namespace FrameworkTest;

namespace
{
struct PlacementCase
{
    DesignUnits::ScreenMetrics screen;
    float dpi;
    WindowPlacement expected;
};

class MainWindowPlacementTable : public testing::TestWithParam<PlacementCase>
{
};
} // namespace

TEST_P(MainWindowPlacementTable, SizesAndCentresTheMainWindow)
{
    const PlacementCase& c = GetParam();
    const WindowPlacement p = MainWindowPlacement(c.screen, DesignUnits::DpiPair{c.dpi, c.dpi});
    EXPECT_EQ(c.expected.x, p.x);
    EXPECT_EQ(c.expected.y, p.y);
    EXPECT_EQ(c.expected.width, p.width);
    EXPECT_EQ(c.expected.height, p.height);
}

INSTANTIATE_TEST_SUITE_P(
    WorkAreas, MainWindowPlacementTable,
    testing::Values(PlacementCase{{1920, 1040, 23}, 96.0f, {460, 193, 1000, 653}},
                    // s = 1.25; the fitted DPI falls to 92: 958 x 625, then 766 x 500.
                    PlacementCase{{800, 600, 23}, 96.0f, {17, 50, 766, 500}},
                    PlacementCase{{1280, 1024, 19}, 96.0f, {140, 187, 1000, 649}},
                    PlacementCase{{800, 600, 19}, 96.0f, {17, 52, 766, 496}},
                    // 144 DPI on the test screen: the width decides, 122.88 DPI, whose float
                    // value gives 1279.99 for the 1000 DIPs, cut to 1279.
                    PlacementCase{{1280, 1024, 28}, 144.0f, {0, 91, 1279, 842}},
                    // Only the height is short: s = 630 / 600 = 1.05 and the DPI 92: 958 x 621, then 912 x 591.
                    PlacementCase{{1280, 600, 19}, 96.0f, {184, 4, 912, 591}}));

TEST(WindowPlacement, OpeningScale)
{
    EXPECT_FLOAT_EQ(1.0f, OpeningScale({1000, 630, 19}));
    EXPECT_FLOAT_EQ(1.25f, OpeningScale({800, 600, 19}));
    EXPECT_FLOAT_EQ(1.05f, OpeningScale({1280, 600, 19}));
    EXPECT_FLOAT_EQ(1000.0f / 999.0f, OpeningScale({999, 1024, 19}));
}

namespace
{
// The window application as the program makes it, released and its window destroyed at
// the end of the test.
class ApplicationTest : public testing::Test
{
protected:
    void TearDown() override { Close(); }

    HRESULT Create() { return SharedObject<WindowApplication>::Create(app.Out()); }

    ComPtr<IWindow> MainWindow()
    {
        ComPtr<IWindow> window;
        if (app) app->GetMainWindow(window.Out());
        return window;
    }

    void Close()
    {
        if (ComPtr<IWindow> window = MainWindow()) {
            const HWND hwnd = HwndOf(window.Get());
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        PumpMessages();
        app.Reset();
    }

    static void ExpectTestScreen()
    {
        const DesignUnits::ScreenMetrics screen = DesignUnits::ReadScreenMetrics();
        float dpiX = 0, dpiY = 0;
        GetDesktopDpi(&dpiX, &dpiY);
        ASSERT_EQ(1280, screen.workWidth) << "the tests expect the 1280 x 1024 virtual screen";
        ASSERT_EQ(1024, screen.workHeight);
        ASSERT_EQ(19, screen.captionHeight);
        ASSERT_FLOAT_EQ(96.0f, dpiX);
    }

    ComPtr<IWindowApplication> app;
};
} // namespace

TEST_F(ApplicationTest, OpensTheMainWindowCentredOnTheTestScreen)
{
    ExpectTestScreen();
    ASSERT_EQ(S_OK, Create());
    ComPtr<IWindow> window = MainWindow();
    ASSERT_TRUE(window);
    const HWND hwnd = HwndOf(window.Get());
    RECT rect{};
    ASSERT_EQ(S_OK, window->GetRect(&rect));
    EXPECT_EQ((RECT{140, 187, 1140, 836}), rect);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(nullptr, GetParent(hwnd));
    EXPECT_EQ(0x06CF0000u, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & ~WS_VISIBLE);

    // The application handles its own main window and holds the process-wide factory.
    ComPtr<IWindowMessageHandler> handler, own;
    window->GetMessageHandler(handler.Out());
    app.As(own);
    EXPECT_EQ(own.Get(), handler.Get());
    ComPtr<IWindowFactory> factory;
    ASSERT_EQ(S_OK, app->GetWindowFactory(factory.Out()));
    EXPECT_EQ(Factory().Get(), factory.Get());

    // Its identity is the application interface; its list holds all three.
    ComPtr<IUnknown> identity;
    ComPtr<IInitializable> initializable;
    app.As(identity);
    EXPECT_EQ(static_cast<IUnknown*>(app.Get()), identity.Get());
    EXPECT_EQ(S_OK, app.As(initializable));

    // Both members can be replaced.
    ComPtr<IWindow> other;
    ASSERT_EQ(S_OK, SharedObject<Window>::Create(other.Out()));
    EXPECT_EQ(S_OK, app->SetMainWindow(other.Get()));
    EXPECT_EQ(other.Get(), MainWindow().Get());
    EXPECT_EQ(S_OK, app->SetWindowFactory(nullptr));
    app->GetWindowFactory(factory.Out());
    EXPECT_FALSE(factory);
    app->SetMainWindow(window.Get());
}

TEST_F(ApplicationTest, ASmallWorkAreaShrinksTheMainWindow)
{
    // 800 x 600: s = 1.25 and the DPI lowered to 92.
    WorkArea small(800, 600);
    ASSERT_TRUE(small.IsSet());
    ASSERT_EQ(S_OK, Create());
    RECT rect{};
    ASSERT_EQ(S_OK, MainWindow()->GetRect(&rect));
    EXPECT_EQ((RECT{17, 52, 17 + 766, 52 + 496}), rect);
}

TEST_F(ApplicationTest, CentringIsMeasuredFromTheScreensOrigin)
{
    // A task bar on the left: the window is centred on the work area's size alone.
    WorkArea shifted(RECT{200, 0, 1000, 600});
    ASSERT_TRUE(shifted.IsSet());
    ASSERT_EQ(S_OK, Create());
    RECT rect{};
    ASSERT_EQ(S_OK, MainWindow()->GetRect(&rect));
    EXPECT_EQ((RECT{17, 52, 17 + 766, 52 + 496}), rect);
}

TEST_F(ApplicationTest, ComLivesAsLongAsTheApplication)
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    ASSERT_EQ(CO_E_NOTINITIALIZED, CoGetApartmentType(&type, &qualifier)) << "COM already initialised on this thread";
    ASSERT_EQ(S_OK, Create());
    ASSERT_EQ(S_OK, CoGetApartmentType(&type, &qualifier));
    EXPECT_EQ(APTTYPE_MAINSTA, type);
    Close();
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoGetApartmentType(&type, &qualifier));

    // Already initialised by the thread: the application's own count is given back, the
    // thread's stays.
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, Create());
    Close();
    EXPECT_EQ(S_OK, CoGetApartmentType(&type, &qualifier));
    CoUninitialize();
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoGetApartmentType(&type, &qualifier));
}

TEST_F(ApplicationTest, TheMessageLoopEndsWhenTheMainWindowIsDestroyed)
{
    ASSERT_EQ(S_OK, Create());
    const HWND hwnd = HwndOf(MainWindow().Get());
    // Closing goes through the default procedure, which destroys the window; its
    // WM_DESTROY posts the quit message.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(S_OK, app->RunMessageLoop());
    EXPECT_FALSE(IsWindow(hwnd));
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));

    // The window let go of its handler; the application keeps its window object.
    ComPtr<IWindowMessageHandler> handler;
    MainWindow()->GetMessageHandler(handler.Out());
    EXPECT_FALSE(handler);
}

namespace
{
int g_finalizeOrder = 0;

// A layout child that records when it was finalized and answers a set result.
class LayoutChild : public IWindowLayoutChild, public WindowMessageHandler
{
public:
    using InterfaceList = Interfaces<IWindowLayoutChild, WindowMessageHandler::InterfaceList>;

    HRESULT answer = S_OK;
    int finalizedAt = 0;
    ComPtr<IWindow> ownWindow;

    HRESULT STDMETHODCALLTYPE SetWindow(IWindow* window) override
    {
        ownWindow = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Finalize() override
    {
        finalizedAt = ++g_finalizeOrder;
        ownWindow.Reset();
        return answer;
    }
};

ComPtr<IWindow> ChildWith(IWindowMessageHandler* handler)
{
    ComPtr<IWindow> window;
    SharedObject<Window>::Create(window.Out());
    window->SetMessageHandler(handler);
    return window;
}

// The child as its window holds it, and the object to look into.
struct MadeLayoutChild
{
    ComPtr<IWindowMessageHandler> handler;
    LayoutChild* object = nullptr;

    LayoutChild* operator->() const { return object; }
    IWindowMessageHandler* Get() const { return handler.Get(); }
};

MadeLayoutChild MakeLayoutChild(HRESULT answer)
{
    MadeLayoutChild child;
    SharedObject<LayoutChild>::Create(child.handler.Out());
    child.object = static_cast<LayoutChild*>(child.handler.Get());
    child.object->answer = answer;
    return child;
}
} // namespace

TEST(WindowLayout, KeepsItsChildrenInInsertionOrder)
{
    ComPtr<IWindowLayout> layout;
    ASSERT_EQ(S_OK, SharedObject<WindowLayout>::Create(layout.Out()));
    UINT count = 99;
    ASSERT_EQ(S_OK, layout->GetChildWindowCount(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(S_OK, layout->Finalize());
    EXPECT_EQ(S_OK, layout->UpdateLayout());

    ComPtr<IWindow> main = ChildWith(nullptr);
    EXPECT_EQ(S_OK, layout->SetMainWindow(main.Get()));
    ComPtr<IWindow> gotMain;
    layout->GetMainWindow(gotMain.Out());
    EXPECT_EQ(main.Get(), gotMain.Get());

    std::vector<ComPtr<IWindow>> windows;
    for (UINT i = 0; i < 7; ++i) {
        windows.push_back(ChildWith(nullptr));
        UINT index = 99;
        ASSERT_EQ(S_OK, layout->InsertChildWindow(windows.back().Get(), &index));
        EXPECT_EQ(i, index);
    }
    layout->GetChildWindowCount(&count);
    EXPECT_EQ(7u, count);
    for (UINT i = 0; i < 7; ++i) {
        ComPtr<IWindow> child;
        ASSERT_EQ(S_OK, layout->GetChildWindow(i, child.Out()));
        EXPECT_EQ(windows[i].Get(), child.Get());
    }
    IWindow* outOfRange = reinterpret_cast<IWindow*>(1);
    EXPECT_EQ(E_INVALIDARG, layout->GetChildWindow(7, &outOfRange));
    EXPECT_EQ(nullptr, outOfRange);
    EXPECT_EQ(E_POINTER, layout->InsertChildWindow(nullptr, &count));
}

TEST(WindowLayout, FinalizeWalksPastFailuresAndReturnsTheLastResult)
{
    ComPtr<IWindowLayout> layout;
    ASSERT_EQ(S_OK, SharedObject<WindowLayout>::Create(layout.Out()));
    g_finalizeOrder = 0;

    MadeLayoutChild failing = MakeLayoutChild(E_FAIL);
    MadeLayoutChild working = MakeLayoutChild(S_OK);
    ComPtr<RecordingHandler> notAChild = MakeHandler();
    MadeLayoutChild lastFailing = MakeLayoutChild(E_ACCESSDENIED);

    UINT index = 0;
    layout->InsertChildWindow(ChildWith(nullptr).Get(), &index);         // no handler
    layout->InsertChildWindow(ChildWith(failing.Get()).Get(), &index);   // fails, the walk goes on
    layout->InsertChildWindow(ChildWith(notAChild.Get()).Get(), &index); // no IWindowLayoutChild
    layout->InsertChildWindow(ChildWith(working.Get()).Get(), &index);
    EXPECT_EQ(S_OK, layout->Finalize());
    EXPECT_EQ(1, failing->finalizedAt);
    EXPECT_EQ(2, working->finalizedAt);

    // The children stay in the list; the result is that of the last call made.
    layout->InsertChildWindow(ChildWith(lastFailing.Get()).Get(), &index);
    EXPECT_EQ(E_ACCESSDENIED, layout->Finalize());
    EXPECT_EQ(3, failing->finalizedAt);
    EXPECT_EQ(4, working->finalizedAt);
    EXPECT_EQ(5, lastFailing->finalizedAt);
    UINT count = 0;
    layout->GetChildWindowCount(&count);
    EXPECT_EQ(5u, count);
}
