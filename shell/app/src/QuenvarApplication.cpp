#include <shell/QuenvarApplication.h>

#include "ChildWindowPlaceholder.h"
#include <mainwindow/WindowBottomBar.h>
#include <mainwindow/WindowBottomRBar.h>
#include <mainwindow/WindowFullScreen.h>
#include <mainwindow/WindowLeftBar.h>
#include <mainwindow/WindowRightBar.h>
#include <mainwindow/WindowTopBar.h>
#include <shell/DesignUnits.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>
#include <shell/Log.h>
#include <shell/Settings.h>
#include <framework/Utilities.h>

#include <shobjidl.h>

using Corvane::WindowApiHelpers::IWindowFactory;

const LayoutEntry kChildWindowTable[kChildWindowCount] = {
    {L"TopBar", 0, 0, 1000, 50},   {L"BottomBar", 0, 590, 650, 50}, {L"BottomRightBar", 650, 590, 350, 50},
    {L"LeftBar", 0, 50, 50, 540},  {L"RightBar", 950, 50, 50, 540}, {L"FullScreen", 840, 160, 50, 50},
    {L"Preview", 0, 0, 1000, 640},
};

namespace
{
// The source and the fixed numbers (269, 278, 281, 294) of the display-state log lines are
// deliberate: they are not this file's line numbers, and must not follow them, because the
// readers of the log know each line by them.
const char kLogSource[] = "QuenvarApplication";
constexpr UINT kSessionUnlock = 8; // WTS_SESSION_UNLOCK

const char* DisplayStateName(DWORD state)
{
    switch (state) {
    case 0: return "Off";
    case 1: return "On";
    case 2: return "Dimmed";
    default: return nullptr;
    }
}

// A pixel value of a design rectangle, shrunk by the UI scale and cut toward zero.
int Scaled(int pixels, float scale)
{
    return static_cast<int>(static_cast<float>(pixels) / scale);
}

// The handler of each child window, in table order. The children whose own class is not in
// the program yet are plain framework windows of their table row until then.
HRESULT CreateChildHandler(ChildWindowRow row, IWindowMessageHandler** handler)
{
    switch (row) {
    case kTopBarRow: return WindowTopBar::Create(handler);
    case kBottomBarRow: return WindowBottomBar::Create(handler);
    case kBottomRightBarRow: return WindowBottomRBar::Create(handler);
    case kLeftBarRow: return WindowLeftBar::Create(handler);
    case kRightBarRow: return WindowRightBar::Create(handler);
    case kFullScreenRow: return WindowFullScreen::Create(handler);
    default: return SharedObject<ChildWindowPlaceholder>::Create(handler);
    }
}
} // namespace

QuenvarApplication::QuenvarApplication(StartupEnvironment environment) : m_environment(std::move(environment)) {}

QuenvarApplication::~QuenvarApplication()
{
    m_layout.Reset();
    m_previewHandler.Reset();
    m_topBar.Reset();
    m_bottomBar.Reset();
    m_bottomRightBar.Reset();
    m_leftBar.Reset();
    m_rightBar.Reset();
    m_preview.Reset();
    m_fullScreen.Reset();
    if (m_icon) DestroyIcon(m_icon);
    ReleaseWicFactory();
}

std::wstring QuenvarApplication::ResourcesFolder() const
{
    if (!m_environment.resourcesFolder.empty()) return m_environment.resourcesFolder;
    return GetAppDirectory() + L"Resources\\";
}

HRESULT QuenvarApplication::Initialize()
{
    SetCurrentProcessExplicitAppUserModelID(L"Orvelit.Quenvar"); // best effort

    HRESULT hr = m_environment.startMediaFoundation ? m_environment.startMediaFoundation() : E_POINTER;
    if (SUCCEEDED(hr)) {
        hr = WindowApplication::Initialize();
        LoadLanguageTables();
        if (SUCCEEDED(hr)) hr = SetTitleAndIcon();
        if (SUCCEEDED(hr)) hr = CreateChildWindows();
        if (m_fullScreen) m_fullScreen->Show(false);
        if (m_preview) m_preview->CreateToolTip(L"");
        if (SUCCEEDED(hr)) hr = CreateLayout();
        if (m_layout) m_layout->UpdateLayout();
    }
    RegisterNotifications();
    return hr;
}

void QuenvarApplication::LoadLanguageTables()
{
    CaptureAppDirectory();
    Localization& localization = ProcessLocalization();
    localization.SetResourcesFolder(ResourcesFolder());
    localization.LoadInfoPlist();
    localization.LoadLanguageList();
    DWORD stored = 0;
    const LANGID language =
        GetRegistryDword(L"LanguageID", &stored) == ERROR_SUCCESS ? LOWORD(stored) : GetSystemDefaultLangID();
    localization.LoadLanguage(language);
}

HRESULT QuenvarApplication::SetTitleAndIcon()
{
    ComPtr<IWindow> main;
    HRESULT hr = GetMainWindow(main.Out());
    if (SUCCEEDED(hr) && !main) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = main->SetTitle(GetLocalizedString(L"1Xt-HY-uBw.title").c_str());
    if (SUCCEEDED(hr)) {
        const std::wstring iconPath = ResourcesFolder() + L"AppIcon.ico";
        m_icon = static_cast<HICON>(LoadImageW(nullptr, iconPath.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
        if (m_icon) {
            hr = main->SetLargeIcon(m_icon);
            if (SUCCEEDED(hr)) hr = main->SetSmallIcon(m_icon);
        }
    }
    return hr;
}

HRESULT QuenvarApplication::CreateChildWindow(IWindow** window, IWindowMessageHandler* handler, const LayoutEntry& row)
{
    *window = nullptr;
    const float scale = GetUiScale();
    int x = 0, y = 0;
    UINT width = 0, height = 0;
    DipsToPixels(row.x, row.y, &x, &y);
    DipsToPixels(row.width, row.height, &width, &height);

    ComPtr<IWindow> main;
    ComPtr<IWindowFactory> factory;
    ComPtr<IWindow> child;
    HRESULT hr = GetMainWindow(main.Out());
    if (SUCCEEDED(hr)) hr = GetWindowFactory(factory.Out());
    if (SUCCEEDED(hr) && (!main || !factory)) hr = E_POINTER;
    if (SUCCEEDED(hr))
        hr = factory->CreateStandardWindow(
            Scaled(x, scale), Scaled(y, scale), static_cast<UINT>(Scaled(static_cast<int>(width), scale)),
            static_cast<UINT>(Scaled(static_cast<int>(height), scale)), handler, main.Get(), child.Out());
    if (SUCCEEDED(hr)) hr = child->SetMessageHandler(handler);
    if (SUCCEEDED(hr)) *window = child.Detach();
    return hr;
}

std::array<ComPtr<IWindow>*, kChildWindowCount> QuenvarApplication::ChildMembers()
{
    return {&m_topBar, &m_bottomBar, &m_bottomRightBar, &m_leftBar, &m_rightBar, &m_fullScreen, &m_preview};
}

HRESULT QuenvarApplication::CreateChildWindows()
{
    const auto members = ChildMembers();
    HRESULT hr = S_OK;
    for (UINT row = 0; row < kChildWindowCount && SUCCEEDED(hr); ++row) {
        ComPtr<IWindowMessageHandler> handler;
        hr = m_environment.createChildHandler ? m_environment.createChildHandler(row, handler.Out())
                                              : CreateChildHandler(static_cast<ChildWindowRow>(row), handler.Out());
        if (SUCCEEDED(hr) && row == kPreviewRow) m_previewHandler = handler;
        if (SUCCEEDED(hr)) hr = CreateChildWindow(members[row]->Out(), handler.Get(), kChildWindowTable[row]);
    }
    return hr;
}

HRESULT QuenvarApplication::CreateLayout()
{
    HRESULT hr = SharedObject<QuenvarLayout>::Create(m_layout.Out());
    if (SUCCEEDED(hr)) hr = m_layout->SetMainWindow(m_mainWindow.Get());
    // Inserted in row order: a child's layout index is its row.
    const auto members = ChildMembers();
    for (UINT row = 0; row < kChildWindowCount && SUCCEEDED(hr); ++row)
        hr = m_layout->InsertChildWindow(members[row]->Get(), &m_childIndex[row]);
    return hr;
}

void QuenvarApplication::RegisterNotifications()
{
    if (!m_mainWindow) return;
    HWND hwnd = nullptr;
    if (FAILED(m_mainWindow->GetHwnd(&hwnd)) || !hwnd) return;
    if (m_environment.registerDisplayStateNotification)
        m_powerNotification = m_environment.registerDisplayStateNotification(hwnd);
    if (m_environment.registerSessionNotification) m_environment.registerSessionNotification(hwnd);
}

HRESULT QuenvarApplication::OnMessageReceived(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                              LRESULT* result)
{
    if (message == WM_POWERBROADCAST) {
        WriteLog("%s:%d:DISPLAY_STATE:%d", kLogSource, 269, static_cast<int>(wParam)); // a fixed number
        // Only a power-setting change carries a record, and only one whose data holds a state
        // is read: the lParam of any other power message is no pointer at all.
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
        if (wParam != PBT_POWERSETTINGCHANGE || !setting ||
            !IsEqualGUID(setting->PowerSetting, kConsoleDisplayStateSetting) || setting->DataLength < 1)
            return S_OK;
        OnPowerBroadcast(wParam, lParam);
    } else if (message == WM_WTSSESSION_CHANGE) {
        OnSessionChange(wParam);
    }
    return WindowApplication::OnMessageReceived(window, message, wParam, lParam, result);
}

void QuenvarApplication::OnPowerBroadcast(WPARAM, LPARAM lParam)
{
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    const DWORD state = setting->Data[0];
    if (const char* name = DisplayStateName(state))
        WriteLog("%s:%d:DISPLAY_STATE:%s", kLogSource, 278, name); // a fixed number
    else // "UNKNOW" as the log has always spelt it, with its fixed number: readers match both
        WriteLog("%s:%d:DISPLAY_STATE:%s", kLogSource, 281, "UNKNOW STATE");
    if (m_displayState == 0) LayOutAgainAndRedraw();
    m_displayState = state;
}

void QuenvarApplication::OnSessionChange(WPARAM wParam)
{
    WriteLog("%s:%d:DISPLAY_STATE:%d", kLogSource, 294, static_cast<int>(wParam)); // a fixed number
    if (wParam == kSessionUnlock) LayOutAgainAndRedraw();
}

void QuenvarApplication::LayOutAgainAndRedraw()
{
    if (m_layout) m_layout->UpdateLayout();
    if (m_mainWindow) m_mainWindow->Redraw();
}

HRESULT QuenvarApplication::OnLeftMouseButtonUp(D2D1_POINT_2F)
{
    return S_OK;
}

HRESULT QuenvarApplication::OnMouseEnter(D2D1_POINT_2F)
{
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return S_OK;
}

HRESULT QuenvarApplication::OnWindowPositionChanged()
{
    // The working area learns that the main window moved once it is its own class.
    return E_NOTIMPL;
}

HRESULT QuenvarApplication::OnSize(USHORT, USHORT)
{
    if (m_barsShown && m_layout)
        m_layout->UpdateLayout();
    else
        MoveBarsOutside();
    return S_OK;
}

HRESULT QuenvarApplication::MoveBarsOutside()
{
    IWindow* children[kChildWindowCount] = {};
    const auto members = ChildMembers();
    for (UINT row = 0; row < kChildWindowCount; ++row) {
        children[row] = members[row]->Get();
        if (!children[row]) return S_FALSE;
    }
    if (!m_mainWindow) return S_FALSE;
    RECT client{};
    HRESULT hr = m_mainWindow->GetClientRect(&client);
    if (SUCCEEDED(hr)) hr = PlaceChildWindows(children, client, BarPlacement::Outside);
    if (SUCCEEDED(hr)) hr = m_preview->Redraw();
    return hr;
}

HRESULT QuenvarApplication::OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (!info) return E_POINTER;
    int width = 0, height = 0;
    DipsToPixels(1000, GetSystemMetrics(SM_CYCAPTION) + 640, &width, &height);
    const float scale = GetUiScale();
    info->ptMinTrackSize.x = Scaled(width, scale);
    info->ptMinTrackSize.y = Scaled(height, scale);
    return S_OK;
}

HRESULT QuenvarApplication::OnDestroy()
{
    const std::wstring temporary = GetTemporaryFolder();
    if (!temporary.empty()) DeleteDirectoryTree(temporary + L"QuenvarSoftware");
    if (m_layout) m_layout->Finalize();
    PostQuitMessage(0);
    return S_OK;
}

HRESULT QuenvarApplication::OnCommand(WPARAM, LPARAM)
{
    return S_OK;
}
