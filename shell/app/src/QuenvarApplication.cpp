#include <shell/QuenvarApplication.h>

#include <mainwindow/IWindowPreview.h>
#include <mainwindow/WindowBar.h>
#include <mainwindow/WindowBottomBar.h>
#include <mainwindow/WindowBottomRBar.h>
#include <mainwindow/WindowFullScreen.h>
#include <mainwindow/WindowLeftBar.h>
#include <mainwindow/WindowPreview.h>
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

// The handler of each child window, in table order.
HRESULT CreateChildHandler(ChildWindowRow row, IWindowMessageHandler** handler)
{
    switch (row) {
    case kTopBarRow: return WindowTopBar::Create(handler);
    case kBottomBarRow: return WindowBottomBar::Create(handler);
    case kBottomRightBarRow: return WindowBottomRBar::Create(handler);
    case kLeftBarRow: return WindowLeftBar::Create(handler);
    case kRightBarRow: return WindowRightBar::Create(handler);
    case kFullScreenRow: return WindowFullScreen::Create(handler);
    case kPreviewRow: return WindowPreview::Create(handler);
    default: return E_INVALIDARG;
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
    if (FAILED(hr)) AbandonStartup();
    RegisterNotifications();
    return hr;
}

void QuenvarApplication::AbandonStartup()
{
    if (!m_mainWindow) return;
    // The children are finalised here, whether or not a layout holds them all, and the
    // destroy below finds no layout to finalise them twice.
    m_layout.Reset();
    const auto members = ChildMembers();
    for (UINT row = 0; row < kChildWindowCount; ++row) {
        ComPtr<IWindowMessageHandler> handler;
        // The working area's object even when its window could not be made: its creation may
        // have started work of its own.
        if (row == kPreviewRow)
            handler = m_previewHandler;
        else if (*members[row])
            (*members[row])->GetMessageHandler(handler.Out());
        ComPtr<IWindowLayoutChild> child;
        if (handler && SUCCEEDED(handler.As(child))) child->Finalize();
    }
    // The destroy takes each window's handler away, this object's among them. The quit
    // message it posts is harmless: a failed start-up runs no message loop.
    HWND hwnd = nullptr;
    if (SUCCEEDED(m_mainWindow->GetHwnd(&hwnd)) && hwnd) DestroyWindow(hwnd);
    m_mainWindow.Reset();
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
    } else if (message == WM_COMMAND) {
        const HRESULT hr = WindowApplication::OnMessageReceived(window, message, wParam, lParam, result);
        // The shared dispatch leaves the result of a command alone; the top bar keeps its mode
        // only on a non-zero answer, so a refused mode switch must reach it as one.
        if (hr == S_FALSE && result) *result = 1;
        return hr;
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
    ComPtr<IWindowPreview> preview;
    if (m_previewHandler && SUCCEEDED(m_previewHandler.As(preview)) && preview) preview->NotifyWindowMoved();
    // The move itself is left to the default procedure.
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

namespace
{
// The commands that the router does more with than send them on.
enum RoutedCommand : WORD
{
    kLiveModeCommand = 0,
    kPlaybackModeCommand = 1,
    kDrawingModeCommand = 2,
    kBarsCommand = 5,
    kFullScreenBarsCommand = 16,
    kSnapshotCommand = 34,
    kFreezeCommand = 37,
    kSettingsCommand = 96,
    kRecordCommand = 97,
    kRotationCommand = 98,
    kZoomCommand = 99,
    kLineColorCommand = 100,
    kFillColorCommand = 101,
    kFontsCommand = 102,
    kStrokeWidthCommand = 103,
};

// The notification codes that reach no bar.
constexpr WORD kBarsNotification = 28;
constexpr WORD kToolTipNotification = 29;
constexpr WORD kToolTipHiddenNotification = 30;

// The commands sent unchanged to the working-area window.
bool IsSentUnchanged(WORD id)
{
    switch (id) {
    case 32: // undo
    case 33: // redo
    case 35: // import
    case 36: // export
    case 39: // horizontal flip
    case 40: // vertical flip
    case 41: // interval timer
    case 42: // white-balance panel
        return true;
    default:
        return (id >= 64 && id <= 75) ||   // drawing tools
               (id >= 104 && id <= 109) || // white and black page, open file, drawing size, play, pause
               (id >= 112 && id <= 117);   // auto focus, brightness, zoom out and in, position, volume
    }
}

// The row of the bar that shows a notification code; kChildWindowCount for none.
UINT BarOfNotification(WORD code)
{
    switch (code) {
    // Undo and redo available, the freeze and white-balance states.
    case 0:
    case 1:
    case 17:
    case 19:
    case 20: return kLeftBarRow;
    // The selection states.
    case 2:
    case 3: return kRightBarRow;
    // The tip to show.
    case 6: return kTopBarRow;
    // Brightness, the recording, camera and playback states and times.
    case 4:
    case 18:
    case 32: return kBottomBarRow;
    default: return code >= 7 && code <= 16 ? kBottomBarRow : kChildWindowCount;
    }
}

HWND HandleOf(IWindow* window)
{
    HWND hwnd = nullptr;
    if (!window || FAILED(window->GetHwnd(&hwnd))) return nullptr;
    return hwnd;
}

// Tells the bar in the window its new mode; nothing when the window or its IWindowBar is
// missing.
void SetBarMode(IWindow* window, INT32 mode)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindowBar> bar;
    if (window && SUCCEEDED(window->GetMessageHandler(handler.Out())) && handler && SUCCEEDED(handler.As(bar)))
        bar->SetMode(mode);
}
} // namespace

void QuenvarApplication::ToggleBarsAndRedraw(BarToggle toggle, bool shown)
{
    m_barsShown = shown ? 1 : 0;
    IWindow* children[kChildWindowCount] = {};
    const auto members = ChildMembers();
    for (UINT row = 0; row < kChildWindowCount; ++row) children[row] = members[row]->Get();
    RECT client{};
    HRESULT hr = m_mainWindow ? m_mainWindow->GetClientRect(&client) : E_POINTER;
    if (SUCCEEDED(hr)) hr = ToggleBars(children, client, toggle, shown);
    if (m_preview) m_preview->Redraw();
}

HRESULT QuenvarApplication::OnCommand(WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> main;
    HWND mainHandle = nullptr;
    HRESULT hr = GetMainWindow(main.Out());
    if (SUCCEEDED(hr) && !main) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = main->GetHwnd(&mainHandle);
    if (FAILED(hr)) return hr;

    // Without the working area's object the direct calls below do nothing.
    ComPtr<IWindowPreview> preview;
    m_previewHandler.As(preview);
    // A missing working-area window leaves this null: nothing is sent or posted then (a post
    // to a null window would become a message of this thread).
    const HWND area = HandleOf(m_preview.Get());
    const auto sendToArea = [area](WPARAM w, LPARAM l) {
        if (area) SendMessageW(area, WM_COMMAND, w, l);
    };
    const WORD id = LOWORD(wParam);
    const WORD value = HIWORD(wParam);

    switch (id) {
    case kPlaybackModeCommand:
    case kDrawingModeCommand:
        // Leaving live mode may stop a recording or an interval timer: the working area asks.
        if (preview && preview->ConfirmStopCapture(1) != 0) return S_FALSE;
        [[fallthrough]];
    case kLiveModeCommand:
        if (!preview) break;
        SetBarMode(m_leftBar.Get(), id);
        SetBarMode(m_bottomBar.Get(), id);
        preview->SwitchMode(id);
        break;
    case kBarsCommand:
        // The working area learns of the new layout after it is made.
        if (value <= 1) ToggleBarsAndRedraw(BarToggle::WorkingArea, value == 1);
        sendToArea(wParam, lParam);
        break;
    case kFullScreenBarsCommand:
        // Here the working area hears first, then the layout changes.
        sendToArea(wParam, lParam);
        if (value <= 1) ToggleBarsAndRedraw(BarToggle::BarsAndWorkingArea, value == 1);
        break;
    case kSnapshotCommand:
        // Posted: the snapshot saves a file, and the left bar is not kept waiting for it.
        if (area) PostMessageW(area, WM_COMMAND, wParam, lParam);
        break;
    case kFreezeCommand:
        if (preview && value == 4) preview->SetFreeze(true);
        if (preview && value == 2) preview->SetFreeze(false);
        break;
    case kSettingsCommand:
        if (preview) preview->ShowSettingsDialog();
        break;
    case kRecordCommand:
        if (preview && value == 1) preview->StartRecord();
        if (preview && value == 0) preview->StopRecord();
        break;
    case kRotationCommand:
        // The slider runs from 0 to 360: -180 to 180 degrees.
        if (preview) preview->SetRotation(static_cast<float>(static_cast<int>(value) - 180));
        break;
    case kZoomCommand:
        // The slider gives the zoom in hundredths.
        if (preview) preview->SetZoom(static_cast<float>(value / 100.0));
        break;
    case kLineColorCommand:
        if (preview) preview->SetLineColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        break;
    case kFillColorCommand:
        if (preview) preview->SetFillColor(reinterpret_cast<const D2D1_COLOR_F*>(lParam));
        break;
    case kFontsCommand: sendToArea(kFontsCommand, lParam); break;
    case kStrokeWidthCommand:
        if (preview) preview->SetStrokeWidth(static_cast<float>(value));
        break;
    case kBarNotification: RouteNotification(value, wParam, lParam); break;
    default:
        if (IsSentUnchanged(id)) sendToArea(wParam, lParam);
        break;
    }
    return S_OK;
}

void QuenvarApplication::RouteNotification(WORD code, WPARAM wParam, LPARAM lParam)
{
    if (code == kBarsNotification) {
        if (lParam == 0 || lParam == 1) ToggleBarsAndRedraw(BarToggle::BarsOnly, lParam == 1);
        return;
    }
    if (code == kToolTipNotification || code == kToolTipHiddenNotification) {
        // The text belongs to the sender: the copy is what the tool tip gets.
        const std::wstring text = lParam ? reinterpret_cast<PCWSTR>(lParam) : L"";
        if (m_preview) m_preview->ShowToolTip(text.c_str());
        return;
    }
    const UINT row = BarOfNotification(code);
    if (row == kChildWindowCount) return;
    if (const HWND bar = HandleOf(ChildMembers()[row]->Get())) SendMessageW(bar, WM_COMMAND, wParam, lParam);
}
