#pragma once
// The application object: Media Foundation, the main window with its title and icon, the
// localisation tables and the language, the seven child windows placed by PlaceChildWindows,
// the display-power and session notifications, and the tear-down when the main window goes.

#include <shell/LayoutEntry.h>
#include <shell/StartupEnvironment.h>
#include <framework/WindowApplication.h>
#include <framework/WindowLayout.h>

#include <d2d1.h>

#include <array>

// The child windows of the main window, in their order of creation, which is also their
// order (their index) in QuenvarLayout.
enum ChildWindowRow : UINT
{
    kTopBarRow,
    kBottomBarRow,
    kBottomRightBarRow,
    kLeftBarRow,
    kRightBarRow,
    kFullScreenRow,
    kPreviewRow,
    kChildWindowCount
};
// Their design rectangles at creation, in row order.
extern const LayoutEntry kChildWindowTable[kChildWindowCount];

// Where PlaceChildWindows puts the bars: along the edges of the main window's client area,
// or just outside them (the bars hidden).
enum class BarPlacement
{
    AtTheEdges,
    Outside
};

// Places the children of the main window, given in row order, for a client rectangle of the
// main window: the working area fills it, the bars go along its edges (the bottom bars as
// high as the top bar, the right bar as wide as the left one) or just outside them (each
// bar as thick as it is), and the full-screen button sits near the top right corner. The
// bars' thickness is read from their windows. Stops at the first failure; E_POINTER when a
// child is missing.
HRESULT PlaceChildWindows(IWindow* const (&children)[kChildWindowCount], const RECT& client, BarPlacement placement);

// The command router's three ways of showing and hiding the bars. Shown bars go to the edges
// of the client area, hidden ones just outside it; every bar keeps its size and the
// full-screen button is never moved.
enum class BarToggle
{
    // Command 5: showing brings the bars to the edges and leaves the working area the space
    // between the left and top bars and their mirror images; hiding gives the working area
    // the whole client area and moves no bar.
    WorkingArea,
    // Command 16: the bars to the edges or outside, the working area between them or over the
    // whole client area.
    BarsAndWorkingArea,
    // Notification 28: only the bars move.
    BarsOnly
};

// Moves the children, given in row order, for the toggle and a client rectangle of the main
// window; the bars' sizes are read from their windows. Stops at the first failure; E_POINTER
// when a child is missing.
HRESULT ToggleBars(IWindow* const (&children)[kChildWindowCount], const RECT& client, BarToggle toggle, bool shown);

class QuenvarLayout : public Corvane::WindowApiHelpers::WindowLayout
{
public:
    // Bars at the edges of the main window's client area over the full-size working area.
    HRESULT STDMETHODCALLTYPE UpdateLayout() override;
};

class QuenvarApplication : public Corvane::WindowApiHelpers::WindowApplication
{
public:
    using InterfaceList = WindowApplication::InterfaceList;

    explicit QuenvarApplication(StartupEnvironment environment = ProgramStartupEnvironment());

    HRESULT STDMETHODCALLTYPE Initialize() override;

    HRESULT STDMETHODCALLTYPE OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                                LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE OnLeftMouseButtonUp(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnMouseEnter(D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE OnWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE OnSize(USHORT width, USHORT height) override;
    HRESULT STDMETHODCALLTYPE OnDestroy() override;
    HRESULT STDMETHODCALLTYPE OnGetMinMaxInfo(MINMAXINFO* info) override;
    // The command router, on the GUI thread inside the main window's dispatch: the command id
    // in the low word of wParam, a value in the high word. Calls the working area's
    // IWindowPreview and the left and bottom bars' IWindowBar, shows and hides the bars,
    // sends or posts the rest of its table to the working-area window and hands each
    // notification (command 144) to the bar that shows it; ids outside its table are ignored.
    // S_OK for every command taken, S_FALSE when the working area refused a mode switch (the
    // WM_COMMAND then answers 1), a failure only when the main window or its handle cannot be
    // read.
    HRESULT STDMETHODCALLTYPE OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    ~QuenvarApplication() override;

    // Makes a visible child of the main window from a design rectangle, handled by `handler`.
    HRESULT CreateChildWindow(IWindow** window, IWindowMessageHandler* handler, const LayoutEntry& row);

    // 1 while the bars are shown at the edges; the command router sets and clears it, and
    // a resize with the bars hidden keeps them just outside the client area.
    int m_barsShown = 1;

private:
    HRESULT CreateChildWindows();
    HRESULT CreateLayout();
    void LoadLanguageTables();
    HRESULT SetTitleAndIcon();
    void RegisterNotifications();
    void OnPowerBroadcast(WPARAM wParam, LPARAM lParam);
    void OnSessionChange(WPARAM wParam);
    void LayOutAgainAndRedraw();
    HRESULT MoveBarsOutside();
    // After a start-up step failed with the main window open: the children are finalised and
    // the main window destroyed, so that it and this object, which hold each other, both go.
    void AbandonStartup();
    void ToggleBarsAndRedraw(BarToggle toggle, bool shown);
    // A notification (command 144) with its code, to its bar or to the router's own work.
    void RouteNotification(WORD code, WPARAM wParam, LPARAM lParam);
    // The members that hold the rows' windows, in row order.
    std::array<ComPtr<IWindow>*, kChildWindowCount> ChildMembers();
    std::wstring ResourcesFolder() const;

    StartupEnvironment m_environment;
    ComPtr<IWindowLayout> m_layout;
    ComPtr<IWindowMessageHandler> m_previewHandler;
    ComPtr<IWindow> m_topBar;
    ComPtr<IWindow> m_bottomBar;
    ComPtr<IWindow> m_bottomRightBar;
    ComPtr<IWindow> m_leftBar;
    ComPtr<IWindow> m_rightBar;
    ComPtr<IWindow> m_preview;
    ComPtr<IWindow> m_fullScreen;
    UINT m_childIndex[kChildWindowCount] = {};
    DWORD m_displayState = 1; // on
    HPOWERNOTIFY m_powerNotification = nullptr;
    HICON m_icon = nullptr;
};

// The program from its entry on: crash filter, application, start-up log, message loop.
// Always 0.
int RunProgram(const StartupEnvironment& environment = ProgramStartupEnvironment());
