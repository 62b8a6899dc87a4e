// The window, its factory and the window procedure, on real windows.
#include "FrameworkTestDialogs.h"
#include "FrameworkTestSupport.h"
#include <framework/Window.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <thread>

using namespace FrameworkTest;

namespace
{
// A top-level window for the children of a test, shown at a known place.
struct TopLevel
{
    ComPtr<IWindow> window;
    HWND hwnd = nullptr;

    explicit TopLevel(IWindowMessageHandler* handler = nullptr, int x = 100, int y = 100, UINT w = 400, UINT h = 300)
    {
        Factory()->CreateStandardWindow(x, y, w, h, handler, nullptr, window.Out());
        hwnd = HwndOf(window.Get());
    }
    ~TopLevel()
    {
        if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
        PumpMessages();
    }
};

BOOL CALLBACK CountOne(HWND, LPARAM counter)
{
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

int CountChildren(HWND parent)
{
    int count = 0;
    EnumChildWindows(parent, CountOne, reinterpret_cast<LPARAM>(&count));
    return count;
}

ULONG RefCount(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// Keeps the window of the first message it sees, to look at the object after its native
// window has gone.
class WitnessHandler : public RecordingHandler
{
public:
    using InterfaceList = RecordingHandler::InterfaceList;
    ComPtr<IWindow> witnessed;

    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override
    {
        if (!witnessed) witnessed = window;
        return RecordingHandler::OnMessageReceived(window, message, wParam, lParam, result);
    }
};

// Lets go of its window at WM_CREATE: nothing but the test and the native window hold the
// object.
class UnholdingHandler : public RecordingHandler
{
public:
    using InterfaceList = RecordingHandler::InterfaceList;

    HRESULT STDMETHODCALLTYPE OnCreate() override
    {
        const HRESULT hr = RecordingHandler::OnCreate();
        m_window.Reset();
        return hr;
    }
};

template <class Handler>
ComPtr<Handler> Make()
{
    Handler* raw = nullptr;
    ComPtr<Handler> handler;
    if (SUCCEEDED(SharedObject<Handler>::Create(&raw))) handler.Attach(raw);
    return handler;
}
} // namespace

TEST(WindowFactory, IsOneProcessWideObject)
{
    ComPtr<IWindowFactory> first, second;
    ASSERT_EQ(S_OK, GetWindowFactory(first.Out()));
    ASSERT_EQ(S_OK, GetWindowFactory(second.Out()));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(E_POINTER, GetWindowFactory(nullptr));
}

TEST(WindowFactory, RegistersTheProgramsWindowClassAtTheFirstWindow)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);

    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"CorvaneWindowClass", &info));
    EXPECT_EQ(static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), info.style);
    EXPECT_EQ(0, info.cbClsExtra);
    EXPECT_EQ(4, info.cbWndExtra);
    EXPECT_EQ(nullptr, info.hIcon);
    EXPECT_EQ(nullptr, info.hCursor);
    EXPECT_EQ(nullptr, info.lpszMenuName);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(WindowProc), info.lpfnWndProc);
    LOGBRUSH brush{};
    ASSERT_EQ(static_cast<int>(sizeof(brush)), GetObjectW(info.hbrBackground, sizeof(brush), &brush));
    EXPECT_EQ(static_cast<UINT>(BS_SOLID), brush.lbStyle);
    EXPECT_EQ(RGB(235, 235, 235), brush.lbColor);

    wchar_t className[64] = {};
    GetClassNameW(top.hwnd, className, 64);
    EXPECT_STREQ(L"CorvaneWindowClass", className);

    // A second factory finds the class registered and still makes windows of it.
    ComPtr<IWindowFactory> other;
    ASSERT_EQ(S_OK, SharedObject<WindowFactory>::Create(other.Out()));
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, other->CreateWindowWithoutHandler(0, 0, 10, 10, top.window.Get(), window.Out()));
    EXPECT_EQ(1, CountChildren(top.hwnd));
}

TEST(WindowFactory, ChildAndTopLevelStyles)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(0x06CF0000u, static_cast<DWORD>(GetWindowLongPtrW(top.hwnd, GWL_STYLE)) & ~WS_VISIBLE);
    EXPECT_EQ(0x02CF0000u, kTopLevelWindowStyle);

    ComPtr<IWindow> child;
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(10, 20, 30, 40, top.window.Get(), child.Out()));
    const HWND childHwnd = HwndOf(child.Get());
    EXPECT_EQ(0x56000000u, static_cast<DWORD>(GetWindowLongPtrW(childHwnd, GWL_STYLE)));
    EXPECT_EQ(top.hwnd, GetParent(childHwnd));

    // Positions are in the parent's client space.
    RECT rect{};
    ASSERT_EQ(S_OK, child->GetRect(&rect));
    POINT origin{0, 0};
    ClientToScreen(top.hwnd, &origin);
    EXPECT_EQ(origin.x + 10, rect.left);
    EXPECT_EQ(origin.y + 20, rect.top);
    EXPECT_EQ(30, rect.right - rect.left);
    EXPECT_EQ(40, rect.bottom - rect.top);

    ComPtr<IWindow> styled;
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithStyle(0, 0, 5, 5, nullptr, top.window.Get(), WS_CHILD | WS_DISABLED,
                                                     styled.Out()));
    EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_DISABLED),
              static_cast<DWORD>(GetWindowLongPtrW(HwndOf(styled.Get()), GWL_STYLE)));
}

TEST(WindowFactory, TheHandlerSeesCreateBeforeCreationReturns)
{
    ComPtr<RecordingHandler> handler = MakeHandler();
    TopLevel top(handler.Get());
    ASSERT_NE(nullptr, top.hwnd);

    ASSERT_FALSE(handler->events.empty());
    // Nothing reaches the handler before the window is bound (WM_GETMINMAXINFO comes
    // before WM_NCCREATE).
    EXPECT_EQ("create", handler->events.front().name);
    EXPECT_EQ(top.hwnd, handler->handleAtCreate);
    EXPECT_EQ(top.window.Get(), handler->StoredWindow().Get());

    ComPtr<IWindowMessageHandler> held;
    ASSERT_EQ(S_OK, top.window->GetMessageHandler(held.Out()));
    EXPECT_EQ(static_cast<IWindowMessageHandler*>(handler.Get()), held.Get());
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(top.window.Get()), GetWindowLongPtrW(top.hwnd, GWLP_USERDATA));
}

TEST(WindowFactory, ARefusedCreateGivesAFailureAndNoWindow)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);

    struct Refusal
    {
        const char* what;
        bool atNonClientCreate; // WM_NCCREATE answers FALSE, else OnCreate fails
        HRESULT failure;
    };
    const Refusal refusals[] = {{"create fails", false, E_FAIL},
                                {"create out of memory", false, E_OUTOFMEMORY},
                                {"non-client create refused", true, S_OK}};
    for (const Refusal& refusal : refusals) {
        ComPtr<WitnessHandler> handler = Make<WitnessHandler>();
        if (refusal.atNonClientCreate)
            handler->fixedResults[WM_NCCREATE] = FALSE;
        else
            handler->answers["create"] = refusal.failure;
        IWindow* window = reinterpret_cast<IWindow*>(1);
        const HRESULT hr = Factory()->CreateStandardWindow(0, 0, 20, 20, handler.Get(), top.window.Get(), &window);
        EXPECT_TRUE(FAILED(hr)) << refusal.what << std::hex << hr;
        EXPECT_EQ(nullptr, window) << refusal.what;
        EXPECT_EQ(0, CountChildren(top.hwnd)) << refusal.what;
        // No reference to the handler is left behind (the window and its handler held
        // each other).
        EXPECT_EQ(2u, handler->AddRef()) << refusal.what;
        handler->Release();
        // Nor to the window object: the handle gave its reference back at WM_NCDESTROY. What
        // is left are the handler's own: the witness and, once WM_CREATE came, its window.
        ASSERT_TRUE(handler->witnessed) << refusal.what;
        const ULONG heldByHandler = handler->StoredWindow() ? 2u : 1u;
        EXPECT_EQ(heldByHandler, RefCount(handler->witnessed.Get())) << refusal.what;
    }

    // A top-level window refused as well.
    ComPtr<RecordingHandler> handler = MakeHandler();
    handler->answers["create"] = E_FAIL;
    ComPtr<IWindow> window;
    EXPECT_TRUE(FAILED(Factory()->CreateStandardWindow(0, 0, 20, 20, handler.Get(), nullptr, window.Out())));
    EXPECT_FALSE(window);

    // E_NOTIMPL and S_FALSE are no refusal.
    for (HRESULT answer : {E_NOTIMPL, S_FALSE}) {
        ComPtr<RecordingHandler> accepting = MakeHandler();
        accepting->answers["create"] = answer;
        ComPtr<IWindow> child;
        EXPECT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 20, 20, accepting.Get(), top.window.Get(), child.Out()));
        EXPECT_TRUE(child);
    }
}

TEST(WindowFactory, AWindowWithoutHandlerIsBoundAndUsesTheDefaultProcedure)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, top.window->GetMessageHandler(handler.Out()));
    EXPECT_FALSE(handler);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(top.window.Get()), GetWindowLongPtrW(top.hwnd, GWLP_USERDATA));

    // The default procedure answers: a text set and read back, a hit test of the client area.
    ASSERT_EQ(S_OK, top.window->SetTitle(L"Plain"));
    wchar_t text[32] = {};
    GetWindowTextW(top.hwnd, text, 32);
    EXPECT_STREQ(L"Plain", text);
    RECT client{};
    top.window->GetClientRect(&client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(top.hwnd, &centre);
    EXPECT_EQ(HTCLIENT, SendMessageW(top.hwnd, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)));
}

TEST(WindowFactory, DestroyingTheWindowDetachesHandlerAndObject)
{
    ComPtr<RecordingHandler> handler = MakeHandler();
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 50, 50, handler.Get(), nullptr, window.Out()));
    const HWND hwnd = HwndOf(window.Get());
    ASSERT_TRUE(DestroyWindow(hwnd));
    PumpMessages();

    EXPECT_EQ(1u, handler->Count("destroy"));
    ComPtr<IWindowMessageHandler> after;
    window->GetMessageHandler(after.Out());
    EXPECT_FALSE(after);
    // The handler keeps its window until it goes itself.
    EXPECT_EQ(window.Get(), handler->StoredWindow().Get());
}

TEST(Window, TheNativeWindowHoldsItsObjectUntilItsLastMessage)
{
    struct Case
    {
        const char* what;
        bool dialog;
        IWindow* parent;
    };
    const Case cases[] = {
        {"top-level window", false, nullptr}, {"child window", false, Stage()}, {"dialog", true, nullptr}};
    for (const Case& c : cases) {
        ComPtr<IWindow> window;
        if (c.dialog)
            ASSERT_EQ(S_OK, Factory()->CreateDialogWindow(IDD_TEST_CAPTIONED, nullptr, c.parent, window.Out()));
        else
            ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(0, 0, 50, 50, c.parent, window.Out()));
        const HWND hwnd = HwndOf(window.Get());
        // The caller's reference and the handle's.
        EXPECT_EQ(2u, RefCount(window.Get())) << c.what;
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(window.Get()), GetWindowLongPtrW(hwnd, GWLP_USERDATA)) << c.what;

        ASSERT_TRUE(DestroyWindow(hwnd)) << c.what;
        PumpMessages();
        EXPECT_EQ(1u, RefCount(window.Get())) << c.what;
        // The object keeps its state for the references that outlive the window.
        EXPECT_EQ(hwnd, HwndOf(window.Get())) << c.what;
        EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), window->GetSize(nullptr, nullptr)) << c.what;
    }

    // With no other reference the window still reaches its object and the default procedure.
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(0, 0, 50, 50, Stage(), window.Out()));
    const HWND hwnd = HwndOf(window.Get());
    DestroyAtEnd cleanup(hwnd);
    IWindow* const object = window.Get();
    window.Reset();
    EXPECT_TRUE(IsWindow(hwnd));
    ASSERT_EQ(reinterpret_cast<LONG_PTR>(object), GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    ASSERT_EQ(1u, RefCount(object));
    EXPECT_EQ(S_OK, object->SetTitle(L"still here"));
    wchar_t text[16] = {};
    GetWindowTextW(hwnd, text, 16);
    EXPECT_STREQ(L"still here", text);
}

TEST(Window, ALastReleaseOnAnotherThreadLeavesTheObjectToItsWindow)
{
    ComPtr<UnholdingHandler> handler = Make<UnholdingHandler>();
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, Factory()->CreateStandardWindow(0, 0, 60, 40, handler.Get(), Stage(), window.Out()));
    const HWND hwnd = HwndOf(window.Get());
    DestroyAtEnd cleanup(hwnd);
    ASSERT_FALSE(handler->StoredWindow());
    ASSERT_EQ(S_OK, window->CreateToolTip(L"tip"));
    const HWND tip = window->GetToolTipHwnd();
    ASSERT_TRUE(IsWindow(tip));
    // The test's reference and the window object's.
    ASSERT_EQ(2u, RefCount(handler.Get()));

    // The worker lets go of the last outside reference while this thread serves messages.
    const HANDLE released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([held = std::move(window), released]() mutable {
        held.Reset();
        SetEvent(released);
    });
    const size_t before = handler->messages.size();
    size_t sent = 0;
    do {
        SendMessageW(hwnd, WM_USER + 1, sent, 0);
        ++sent;
    } while (WaitForSingleObject(released, 0) == WAIT_TIMEOUT);
    worker.join();
    CloseHandle(released);
    for (int i = 0; i < 3; ++i, ++sent) SendMessageW(hwnd, WM_USER + 1, sent, 0);

    // Nothing was freed: the object still holds its handler and serves every message, and
    // the tool tip lives as long as its window.
    EXPECT_EQ(2u, RefCount(handler.Get()));
    EXPECT_EQ(before + sent, handler->messages.size());
    EXPECT_NE(0, GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    EXPECT_TRUE(IsWindow(tip));

    // The tool tip goes with the window (it is owned by the stage, not by this child), and
    // with it the object, which lets go of its handler.
    ASSERT_TRUE(DestroyWindow(hwnd));
    PumpMessages();
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(1u, RefCount(handler.Get()));
}

TEST(Window, TitleIconsSizeAndPlace)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);
    IWindow* w = top.window.Get();

    std::wstring title = L"unset";
    ASSERT_EQ(S_OK, w->GetTitle(&title));
    EXPECT_EQ(L"", title);
    ASSERT_EQ(S_OK, w->SetTitle(L"Veltrix Pro"));
    w->GetTitle(&title);
    EXPECT_EQ(L"Veltrix Pro", title);

    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    EXPECT_EQ(S_OK, w->SetLargeIcon(icon));
    EXPECT_EQ(S_OK, w->SetSmallIcon(icon));
    HICON large = nullptr, small = nullptr;
    w->GetLargeIcon(&large);
    w->GetSmallIcon(&small);
    EXPECT_EQ(icon, large);
    EXPECT_EQ(icon, small);
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageW(top.hwnd, WM_GETICON, ICON_BIG, 0));

    EXPECT_EQ(S_OK, w->GetSize(nullptr, nullptr));
    ASSERT_EQ(S_OK, w->SetSize(321, 234));
    UINT width = 0, height = 0;
    ASSERT_EQ(S_OK, w->GetSize(&width, nullptr));
    ASSERT_EQ(S_OK, w->GetSize(nullptr, &height));
    EXPECT_EQ(321u, width);
    EXPECT_EQ(234u, height);

    ASSERT_EQ(S_OK, w->SetPosition(150, 160));
    RECT rect{};
    ASSERT_EQ(S_OK, w->GetRect(&rect));
    EXPECT_EQ((RECT{150, 160, 471, 394}), rect)
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    EXPECT_EQ(E_POINTER, w->GetRect(nullptr));
    EXPECT_EQ(E_POINTER, w->GetParentRect(nullptr));

    ASSERT_EQ(S_OK, w->SetRect(200, 210, 500, 420));
    w->GetRect(&rect);
    EXPECT_EQ(200, rect.left);
    EXPECT_EQ(420, rect.bottom);

    RECT client{};
    ASSERT_EQ(S_OK, w->GetClientRect(&client));
    EXPECT_GT(client.right, 0);
    EXPECT_EQ(S_OK, w->InvalidateRect(&client, true));
    EXPECT_EQ(S_OK, w->InvalidateRect(nullptr, false));
    EXPECT_EQ(S_OK, w->Invalidate(true));
    EXPECT_EQ(S_OK, w->Redraw());
    EXPECT_EQ(S_OK, w->Update());

    HWND parent = reinterpret_cast<HWND>(1);
    ASSERT_EQ(S_OK, w->GetParentHwnd(&parent));
    EXPECT_EQ(nullptr, parent);

    EXPECT_EQ(S_OK, w->Show(true));
    EXPECT_TRUE(IsWindowVisible(top.hwnd));
    EXPECT_EQ(S_OK, w->Minimize());
    EXPECT_TRUE(IsIconic(top.hwnd));
    EXPECT_EQ(S_OK, w->Show(false));
    EXPECT_FALSE(IsWindowVisible(top.hwnd));

    // Once the native window is gone the platform refuses the text: the stored title stays.
    DestroyWindow(top.hwnd);
    EXPECT_TRUE(FAILED(w->SetTitle(L"refused")));
    w->GetTitle(&title);
    EXPECT_EQ(L"Veltrix Pro", title);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), w->GetSize(nullptr, nullptr));
    EXPECT_TRUE(FAILED(w->GetRect(&rect)));
    EXPECT_TRUE(FAILED(w->Minimize()));
}

TEST(Window, AWindowWithoutHandleFailsInsteadOfTouchingTheDesktop)
{
    ComPtr<IWindow> window;
    ASSERT_EQ(S_OK, SharedObject<Window>::Create(window.Out()));
    EXPECT_TRUE(FAILED(window->Invalidate(true)));
    EXPECT_TRUE(FAILED(window->InvalidateRect(nullptr, true)));
    EXPECT_TRUE(FAILED(window->Redraw()));
    EXPECT_TRUE(FAILED(window->CreateToolTip(L"x")));
    EXPECT_EQ(nullptr, window->GetToolTipHwnd());
    bool capture = true;
    EXPECT_EQ(S_OK, window->HasCapture(&capture));
    EXPECT_FALSE(capture);
}

TEST(Window, ParentRectZOrderCaptureAndFocus)
{
    ComPtr<IWindow> host;
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(20, 30, 300, 200, Stage(), host.Out()));
    const HWND hostHwnd = HwndOf(host.Get());
    DestroyAtEnd cleanup(hostHwnd);
    ComPtr<IWindow> a, b;
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(0, 0, 50, 50, host.Get(), a.Out()));
    ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(10, 10, 50, 50, host.Get(), b.Out()));
    const HWND ha = HwndOf(a.Get()), hb = HwndOf(b.Get());

    RECT parentRect{}, hostRect{};
    ASSERT_EQ(S_OK, a->GetParentRect(&parentRect));
    GetWindowRect(hostHwnd, &hostRect);
    EXPECT_EQ(hostRect, parentRect);
    HWND parent = nullptr;
    a->GetParentHwnd(&parent);
    EXPECT_EQ(hostHwnd, parent);

    // a was made first, so it is above b; placing it after b puts it below.
    EXPECT_EQ(hb, GetWindow(ha, GW_HWNDNEXT));
    ASSERT_EQ(S_OK, a->SetZOrderAfter(b.Get()));
    EXPECT_EQ(ha, GetWindow(hb, GW_HWNDNEXT));
    ASSERT_EQ(S_OK, b->SetZOrderAfterHwnd(ha));
    EXPECT_EQ(hb, GetWindow(ha, GW_HWNDNEXT));
    EXPECT_EQ(E_POINTER, a->SetZOrderAfter(nullptr));

    SetForegroundWindow(HwndOf(Stage()));
    ASSERT_EQ(S_OK, a->SetCapture());
    bool capture = false;
    a->HasCapture(&capture);
    EXPECT_TRUE(capture);
    b->HasCapture(&capture);
    EXPECT_FALSE(capture);
    ASSERT_EQ(S_OK, a->ReleaseCapture());
    a->HasCapture(&capture);
    EXPECT_FALSE(capture);

    ASSERT_EQ(S_OK, b->SetFocus());
    EXPECT_EQ(hb, GetFocus());
}

TEST(Window, ToolTipHasOneToolThatShowingUpdates)
{
    TopLevel top;
    ASSERT_NE(nullptr, top.hwnd);
    EXPECT_EQ(nullptr, top.window->GetToolTipHwnd());

    ASSERT_EQ(S_OK, top.window->CreateToolTip(L"first"));
    const HWND tip = top.window->GetToolTipHwnd();
    ASSERT_NE(nullptr, tip);
    wchar_t className[64] = {};
    GetClassNameW(tip, className, 64);
    EXPECT_STREQ(L"tooltips_class32", className);
    EXPECT_EQ(top.hwnd, GetWindow(tip, GW_OWNER));
    EXPECT_TRUE(GetWindowLongPtrW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(static_cast<LONG_PTR>(TTS_NOPREFIX | TTS_ALWAYSTIP),
              GetWindowLongPtrW(tip, GWL_STYLE) & (TTS_NOPREFIX | TTS_ALWAYSTIP));

    auto toolText = [&] {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = top.hwnd;
        tool.uId = 0;
        tool.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        return std::wstring(text);
    };
    EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
    EXPECT_EQ(L"first", toolText());

    // Every hover shows the tip again: the one tool is updated, none added.
    for (const wchar_t* text : {L"second", L"third", L""}) {
        ASSERT_EQ(S_OK, top.window->ShowToolTip(text));
        EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
        EXPECT_EQ(text, toolText());
    }
    // The tool follows the client rectangle of the moment.
    top.window->SetSize(200, 150);
    top.window->ShowToolTip(L"resized");
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = top.hwnd;
    SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT client{};
    GetClientRect(top.hwnd, &client);
    EXPECT_EQ(client, tool.rect);
    EXPECT_EQ(static_cast<UINT>(TTF_SUBCLASS), tool.uFlags & TTF_SUBCLASS);

    // Making it again keeps the one tool-tip window.
    ASSERT_EQ(S_OK, top.window->CreateToolTip(L"again"));
    EXPECT_EQ(tip, top.window->GetToolTipHwnd());
    EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));

    EXPECT_EQ(S_OK, top.window->HideToolTip());
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST(Window, ShowToolTipWithoutOneMakesItAndItGoesWithItsWindow)
{
    for (IWindow* parent : {static_cast<IWindow*>(nullptr), Stage()}) {
        ComPtr<IWindow> window;
        ASSERT_EQ(S_OK, Factory()->CreateWindowWithoutHandler(0, 0, 80, 40, parent, window.Out()));
        const HWND hwnd = HwndOf(window.Get());
        DestroyAtEnd cleanup(hwnd);
        ASSERT_EQ(S_OK, window->ShowToolTip(L"made on demand"));
        const HWND tip = window->GetToolTipHwnd();
        ASSERT_NE(nullptr, tip);
        EXPECT_EQ(1, SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));

        // The object without outside references stays with its window, and so does the tip.
        window.Reset();
        EXPECT_TRUE(IsWindow(tip));
        ASSERT_TRUE(DestroyWindow(hwnd));
        EXPECT_FALSE(IsWindow(tip)) << (parent ? "child" : "top-level");
    }

    // Destroyed on request, and made again on the next show.
    TopLevel top;
    ASSERT_EQ(S_OK, top.window->ShowToolTip(L"first"));
    const HWND first = top.window->GetToolTipHwnd();
    EXPECT_EQ(S_OK, top.window->DestroyToolTip());
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(nullptr, top.window->GetToolTipHwnd());
    EXPECT_EQ(S_FALSE, top.window->DestroyToolTip());
    ASSERT_EQ(S_OK, top.window->ShowToolTip(L"second"));
    EXPECT_TRUE(IsWindow(top.window->GetToolTipHwnd()));
}
