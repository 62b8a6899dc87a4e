/*
 * Runs a bottom toolbar that swaps between live, playback and drawing controls. OnCreate builds
 * all rows once and bundles them into groups, which SetMode then shows and hides. WM_COMMAND runs
 * both ways through OnCommand: a control's message becomes a numbered command for the parent,
 * while one marked kBarNotification brings news that updates icons, texts and sliders. Whether
 * playing or recording is under way is read from the button's image path, so those icons are
 * state. Notifications set and clear m_fileOpened, and SetMode reads it to decide whether the
 * playback controls appear.
 */
#include <mainwindow/WindowBottomBar.h>

#include <mainwindow/BarTables.h>
#include <mainwindow/DrawingSizeDialog.h>

#include <controls/Slider.h>
#include <controls/ZoomButton.h>
#include <shell/DesignUnits.h>
#include <shell/Localization.h>
#include <shell/Settings.h>
#include <framework/WindowFactory.h>

using Corvane::WindowApiHelpers::GetWindowFactory;

namespace
{
// These four paths are relative to the program folder, which BarImagePath adds. OnClicked compares
// a button's image with them to tell start from stop, so code that changes these pictures has to
// go through the same constants.
constexpr wchar_t kRecordStart[] = L"Resources\\button_recordstart.png";
constexpr wchar_t kRecordStop[] = L"Resources\\button_recordstop.png";
constexpr wchar_t kPlayStart[] = L"Resources\\button_playstart.png";
constexpr wchar_t kPlayStop[] = L"Resources\\button_playstop.png";
constexpr wchar_t kZeroTime[] = L"00:00:00";

// Commands for the parent, sent in the low word of its WM_COMMAND; the parent has to use the same
// numbers.
constexpr WORD kSettingsCommand = 96;
constexpr WORD kRecordCommand = 97;
constexpr WORD kRotationCommand = 98;
constexpr WORD kWhiteBoardCommand = 104;
constexpr WORD kBlackBoardCommand = 105;
constexpr WORD kOpenCommand = 106;
constexpr WORD kPlayCommand = 108;
constexpr WORD kPauseCommand = 109;
constexpr WORD kAutoFocusCommand = 112;
constexpr WORD kBrightnessCommand = 113;
constexpr WORD kZoomOutCommand = 114;
constexpr WORD kZoomInCommand = 115;
constexpr WORD kPositionCommand = 116;
constexpr WORD kVolumeCommand = 117;

// Notification codes, which arrive in the high word of a WM_COMMAND whose low word is
// kBarNotification. That low word is what tells them from a control's own message.
constexpr WORD kBrightnessPosition = 4;
constexpr WORD kPlaybackDuration = 7;
constexpr WORD kPlaybackTime = 8;
constexpr WORD kPlaybackPosition = 9;
constexpr WORD kPlaybackOpened = 10;
constexpr WORD kPlaybackEnded = 11;
constexpr WORD kPlaybackReset = 12;
constexpr WORD kRecordingTime = 13;
constexpr WORD kRecordingStarted = 14;
constexpr WORD kRecordingStopped = 15;
constexpr WORD kCameraState = 16;
constexpr WORD kVideoHeight = 18;
constexpr WORD kRecordingUnsupported = 32;

// Table rows.
const LayoutEntry& kSettingRow = LiveBarTable[0];
// The rows are bound by position, so inserting or moving a row in the tables gives the later
// controls another control's place unless the indices here change with it.
const LayoutEntry& kRecordRow = LiveBarTable[1];
const LayoutEntry& kRecordTimeRow = LiveBarTable[2];
const LayoutEntry& kAutoFocusRow = LiveBarTable[3];
const LayoutEntry& kZoomOutRow = LiveBarTable[4];
const LayoutEntry& kZoomInRow = LiveBarTable[5];
const LayoutEntry& kBrightnessRow = LiveBarTable[6];
const LayoutEntry& kRotateRow = LiveBarTable[7];
const LayoutEntry& kOpenRow = PlaybackBarTable[0];
const LayoutEntry& kPlayRow = PlaybackBarTable[1];
const LayoutEntry& kPlayingTimeRow = PlaybackBarTable[2];
const LayoutEntry& kPositionRow = PlaybackBarTable[3];
const LayoutEntry& kTotalTimeRow = PlaybackBarTable[4];
const LayoutEntry& kVolumeRow = PlaybackBarTable[5];
const LayoutEntry& kAspectRow = DrawingBarTable[0];
const LayoutEntry& kSizeRow = DrawingBarTable[1];
const LayoutEntry& kWhiteRow = DrawingBarTable[2];
const LayoutEntry& kBlackRow = DrawingBarTable[3];

// Does for other interfaces what ButtonOf does for IButton. The result is null for a missing
// window or an unsuitable handler, so the setters below do nothing for a control that was not
// created.
template <class I>
ComPtr<I> HandlerAs(IWindow* window)
{
    ComPtr<I> result;
    ComPtr<IWindowMessageHandler> handler;
    if (window && SUCCEEDED(window->GetMessageHandler(handler.Out())) && handler) handler.As(result);
    return result;
}

void Show(IWindow* window, bool visible)
{
    if (window) window->Show(visible);
}

void ShowGroup(RowGroup* group, bool visible)
{
    if (group) group->ShowChildren(visible ? 1 : 0);
}

void SetTextOf(IWindow* window, const wchar_t* text)
{
    if (ComPtr<IText> label = HandlerAs<IText>(window)) label->SetText(text ? text : L"");
}

void SetSliderValue(IWindow* window, int value)
{
    if (ComPtr<ISlider> slider = HandlerAs<ISlider>(window)) slider->SetValue(value);
}

void SetIcon(IWindow* window, const wchar_t* relativePath)
{
    if (ComPtr<IButton> button = ButtonOf(window)) button->SetImageFile(BarImagePath(relativePath));
}

// The slider's value as its message carries it: a signed 16-bit number in the high word.
int SliderValue(WPARAM wParam)
{
    // A high word of 0xFFFF gives -1; without the cast to short it would give 65535.
    return static_cast<short>(HIWORD(wParam));
}
} // namespace

HRESULT WindowBottomBar::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowBottomBar>::Create(handler);
}

// WM_SETFONT leaves the font in the sender's ownership, so it is deleted here and not by the list
// that uses it.
WindowBottomBar::~WindowBottomBar()
{
    if (m_listFont) DeleteObject(m_listFont);
}

// Has to run before OnCreate, because BuildPlaybackRow sets the volume slider from m_volumeValue.
// When the stored value cannot be read, the member keeps the value it had.
HRESULT WindowBottomBar::Initialize()
{
    DWORD stored = 0;
    const LONG status = GetRegistryDword(L"VolumeValue", &stored);
    if (status == ERROR_SUCCESS) m_volumeValue = static_cast<float>(stored);
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomBar::Finalize()
{
    m_liveGroup.Reset();
    m_openGroup.Reset();
    return WindowBarBase::Finalize();
}

// Makes the layout through which several controls are shown or hidden in one call. Null entries
// are skipped, so a control that could not be created does not keep the others out of the group.
HRESULT WindowBottomBar::MakeGroup(ComPtr<RowGroup>& group, std::initializer_list<IWindow*> windows)
{
    ComPtr<IWindow> bar;
    HRESULT hr = GetWindow(bar.Out());
    if (SUCCEEDED(hr)) hr = LinearLayout::Create(group.Out());
    ComPtr<IWindowLayout> layout;
    if (SUCCEEDED(hr)) hr = group.As(layout);
    if (SUCCEEDED(hr)) hr = layout->SetMainWindow(bar.Get());
    UINT index = 0;
    for (IWindow* window : windows)
        if (SUCCEEDED(hr) && window) hr = layout->InsertChildWindow(window, &index);
    return hr;
}

// Creates the live controls and joins them in m_liveGroup. Each helper assigns hr afresh and does
// not look at its earlier value, so a control that fails does not stop the next one from being
// made, and the value left for the caller is that of MakeGroup.
void WindowBottomBar::BuildLiveRow(HRESULT& hr)
{
    // The create argument lets one helper serve both Button and ZoomButton. The handler is made
    // first, because CreateBarControl refuses a null one.
    const auto button = [&](ComPtr<IWindow>& window, HRESULT (*create)(IWindowMessageHandler**), const LayoutEntry& row,
                            const wchar_t* icon, const wchar_t* toolTip) {
        ComPtr<IWindowMessageHandler> handler;
        hr = create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(window.Out(), handler.Get(), BarImagePath(icon), GetLocalizedString(toolTip),
                                 static_cast<float>(row.x), static_cast<float>(row.y), static_cast<float>(row.width),
                                 static_cast<float>(row.height));
    };
    const auto slider = [&](ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* icon,
                            const wchar_t* toolTip, int maximum, int steps, int value) {
        ComPtr<IWindowMessageHandler> handler;
        ComPtr<ISlider> control;
        hr = Slider::Create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarSlider(window.Out(), handler.Get(), static_cast<float>(row.x), static_cast<float>(row.y),
                                 static_cast<float>(row.width), static_cast<float>(row.height),
                                 GetLocalizedString(toolTip));
        if (SUCCEEDED(hr)) hr = handler.As(control);
        if (SUCCEEDED(hr)) hr = control->SetImageFile(BarImagePath(icon));
        if (SUCCEEDED(hr)) hr = control->SetMinimum(0);
        if (SUCCEEDED(hr)) hr = control->SetMaximum(maximum);
        // A negative value means that no start position is set. Brightness passes -1 and is set
        // later by kBrightnessPosition; rotation passes 180, the middle of its range from 0 to
        // 360.
        if (SUCCEEDED(hr) && value >= 0) hr = control->SetValue(value);
        if (SUCCEEDED(hr)) hr = control->SetSteps(1, steps);
    };

    button(m_settings, Button::Create, kSettingRow, L"Resources\\button_settings.png", L"tfg-oN-jLy.ibShadowedToolTip");
    button(m_record, Button::Create, kRecordRow, kRecordStart, L"Nvt-kJ-GxR.ibShadowedToolTip");
    // Disabled until a kCameraState notification with a nonzero value, or the start or stop of a
    // recording, puts it back to normal.
    SetButtonState(m_record.Get(), ButtonStateDisabled);

    {
        ComPtr<IWindowMessageHandler> handler;
        hr = Text::Create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarText(m_recordTime.Out(), handler.Get(), static_cast<float>(kRecordTimeRow.x),
                               static_cast<float>(kRecordTimeRow.y), static_cast<float>(kRecordTimeRow.width),
                               static_cast<float>(kRecordTimeRow.height));
        if (SUCCEEDED(hr)) hr = handler.As(m_recordTimeText);
        if (SUCCEEDED(hr)) hr = m_recordTimeText->SetTextColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f));
        // CreateBarControl shows what it creates, so the time has to be hidden again until
        // kRecordingStarted.
        if (SUCCEEDED(hr)) hr = m_recordTime->Show(false);
    }

    button(m_autoFocus, Button::Create, kAutoFocusRow, L"Resources\\button_autofocus.png",
           L"1Mg-pb-JXp.ibShadowedToolTip");
    button(m_zoomOut, ZoomButton::Create, kZoomOutRow, L"Resources\\button_zoom_out.png",
           L"WqB-lw-VEo.ibShadowedToolTip");
    button(m_zoomIn, ZoomButton::Create, kZoomInRow, L"Resources\\button_zoom_in.png", L"elP-l3-u0i.ibShadowedToolTip");
    slider(m_brightness, kBrightnessRow, L"Resources\\tip_brightness.png", L"TNX-Nf-CZV.ibShadowedToolTip", 1000, 7,
           -1);
    slider(m_rotation, kRotateRow, L"Resources\\tip_rotate.png", L"ey5-aO-vcO.ibShadowedToolTip", 360, 5, 180);

    // m_recordTime is not in this group: showing the live row must not bring it up, since its
    // visibility follows the recording notifications.
    hr = MakeGroup(m_liveGroup, {m_settings.Get(), m_record.Get(), m_autoFocus.Get(), m_zoomOut.Get(), m_zoomIn.Get(),
                                 m_brightness.Get(), m_rotation.Get()});
}

// Creates the playback controls and hides each one straight away, because CreateBarControl has
// just shown it. They come up later through their two groups.
void WindowBottomBar::BuildPlaybackRow(HRESULT& hr)
{
    const auto place = [](const LayoutEntry& row) {
        return std::array<float, 4>{static_cast<float>(row.x), static_cast<float>(row.y), static_cast<float>(row.width),
                                    static_cast<float>(row.height)};
    };
    const auto button = [&](ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* icon,
                            const wchar_t* toolTip) {
        ComPtr<IWindowMessageHandler> handler;
        const auto p = place(row);
        hr = Button::Create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(window.Out(), handler.Get(), BarImagePath(icon), GetLocalizedString(toolTip), p[0],
                                 p[1], p[2], p[3]);
        if (SUCCEEDED(hr)) hr = window->Show(false);
    };
    const auto text = [&](ComPtr<IWindow>& window, const LayoutEntry& row) {
        ComPtr<IWindowMessageHandler> handler;
        ComPtr<IText> label;
        const auto p = place(row);
        hr = Text::Create(handler.Out());
        if (SUCCEEDED(hr)) hr = CreateBarText(window.Out(), handler.Get(), p[0], p[1], p[2], p[3]);
        if (SUCCEEDED(hr)) hr = window->Show(false);
        if (SUCCEEDED(hr)) hr = handler.As(label);
        if (SUCCEEDED(hr)) hr = label->SetText(kZeroTime);
    };
    // The icon and toolTip arguments may be null, as they are for the position slider. Then no
    // image is set, and the tip becomes an empty string because CreateBarSlider takes a reference
    // and not a pointer.
    const auto slider = [&](ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* icon,
                            const wchar_t* toolTip, int maximum, int value) {
        ComPtr<IWindowMessageHandler> handler;
        ComPtr<ISlider> control;
        const auto p = place(row);
        hr = Slider::Create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarSlider(window.Out(), handler.Get(), p[0], p[1], p[2], p[3],
                                 toolTip ? GetLocalizedString(toolTip) : std::wstring());
        if (SUCCEEDED(hr)) hr = window->Show(false);
        if (SUCCEEDED(hr)) hr = handler.As(control);
        if (SUCCEEDED(hr) && icon) hr = control->SetImageFile(BarImagePath(icon));
        if (SUCCEEDED(hr)) hr = control->SetMinimum(0);
        if (SUCCEEDED(hr)) hr = control->SetMaximum(maximum);
        if (SUCCEEDED(hr)) hr = control->SetValue(value);
    };

    button(m_open, kOpenRow, L"Resources\\button_openfile.png", L"T1e-EI-riC.ibShadowedToolTip");
    button(m_play, kPlayRow, kPlayStart, L"EN4-zG-JBy.ibShadowedToolTip");
    text(m_playingTime, kPlayingTimeRow);
    // The range is 0 to 1000 whatever the length of the file, and kPlaybackPosition values are set
    // without conversion, so they have to come in that scale: 250 is a quarter of the way along.
    slider(m_position, kPositionRow, nullptr, nullptr, 1000, 0);
    text(m_totalTime, kTotalTimeRow);
    // The range is 0 to 100, and a stored volume of 35 is held as 35.0f and set here as 35.
    slider(m_volume, kVolumeRow, L"Resources\\tip_volume.png", L"bvp-xY-akd.ibShadowedToolTip", 100,
           static_cast<int>(m_volumeValue));

    // The open button has a group of its own because mode 1 always shows it, while the other
    // controls wait until a file has been opened.
    hr = MakeGroup(m_openGroup, {m_open.Get()});
    if (SUCCEEDED(hr))
        hr = MakeGroup(m_playbackGroup,
                       {m_play.Get(), m_playingTime.Get(), m_position.Get(), m_totalTime.Get(), m_volume.Get()});
}

// Creates the size selector from a dialog template, with the bar as its parent, and leaves it
// hidden. If a step before the layout fails, it returns early and m_drawingSize may be null, which
// MakeGroup accepts.
void WindowBottomBar::BuildDrawingSizeDialog(HRESULT& hr)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IWindowFactory> factory;
    ComPtr<IWindow> bar;
    hr = DrawingSizeDialogHandler::Create(handler.Out());
    if (SUCCEEDED(hr)) hr = GetWindow(bar.Out());
    if (SUCCEEDED(hr)) hr = GetWindowFactory(factory.Out());
    if (SUCCEEDED(hr) && (!bar || !factory)) hr = E_POINTER;
    if (SUCCEEDED(hr))
        hr = factory->CreateDialogWindow(kDrawingSizeDialogTemplate, handler.Get(), bar.Get(), m_drawingSize.Out());
    if (SUCCEEDED(hr) && !m_drawingSize) hr = E_FAIL;
    if (FAILED(hr)) return;

    const float scale = GetUiScale();
    // The dialog does not go through CreateBarControl, so its place is converted to pixels and
    // divided by the UI scale here.
    const int x = static_cast<int>(DipsToPixels(static_cast<float>(kSizeRow.x)) / scale);
    const int width = static_cast<int>(DipsToPixels(static_cast<float>(kSizeRow.width)) / scale);
    const int height = static_cast<int>(DipsToPixels(static_cast<float>(kSizeRow.height)) / scale);
    // The top edge does not come from the table row: at a scale of 1.5 it is ScaleToFittedDpi(8).
    const int y = static_cast<int>(ScaleToFittedDpi(12.0f / scale));

    HWND dialog = nullptr;
    m_drawingSize->GetHwnd(&dialog);
    const HWND list = GetDlgItem(dialog, kDrawingSizeList);
    // Created once and kept in the member, since the list stores only the handle and the font must
    // stay alive while the list uses it. The negative height asks for a character height and not a
    // cell height.
    if (!m_listFont)
        m_listFont = CreateFontW(-static_cast<int>(ScaleToFittedDpi(13.0f / scale)), 0, 0, 0, 0, FALSE, FALSE, FALSE,
                                 EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH, nullptr);
    if (list && m_listFont) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont), TRUE);
    hr = m_drawingSize->SetPosition(x, y);
    if (SUCCEEDED(hr)) hr = m_drawingSize->SetSize(static_cast<UINT>(width), static_cast<UINT>(height));
    // The list's height is that of its drop-down part.
    if (list) SetWindowPos(list, nullptr, 0, 0, width, 4 * height, SWP_NOMOVE | SWP_NOZORDER);
    if (SUCCEEDED(hr)) hr = m_drawingSize->Show(false);
}

void WindowBottomBar::BuildDrawingRow(HRESULT& hr)
{
    const auto button = [&](ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* icon,
                            const wchar_t* toolTip) {
        ComPtr<IWindowMessageHandler> handler;
        hr = Button::Create(handler.Out());
        if (SUCCEEDED(hr))
            hr = CreateBarButton(window.Out(), handler.Get(), BarImagePath(icon), GetLocalizedString(toolTip),
                                 static_cast<float>(row.x), static_cast<float>(row.y), static_cast<float>(row.width),
                                 static_cast<float>(row.height));
        if (SUCCEEDED(hr)) hr = window->Show(false);
    };
    button(m_aspectRatio, kAspectRow, L"Resources\\tip_aspectratio.png", L"9SA-yf-aE8.ibShadowedToolTip");
    // OnClicked has no branch for this button, so in this row it serves as a picture and sends no
    // command.
    SetButtonState(m_aspectRatio.Get(), ButtonStatePassive);
    BuildDrawingSizeDialog(hr);
    button(m_whiteBoard, kWhiteRow, L"Resources\\button_pagewhite.png", L"9Fr-fK-5Ok.ibShadowedToolTip");
    button(m_blackBoard, kBlackRow, L"Resources\\button_pageblack.png", L"Iiv-up-qj6.ibShadowedToolTip");
    hr = MakeGroup(m_drawingGroup, {m_aspectRatio.Get(), m_drawingSize.Get(), m_whiteBoard.Get(), m_blackBoard.Get()});
}

// All three rows are built at once, whatever the mode, so that SetMode only has to show and hide
// groups and the controls keep their values across a change of mode.
HRESULT WindowBottomBar::OnCreate()
{
    HRESULT hr = S_OK;
    BuildLiveRow(hr);
    BuildPlaybackRow(hr);
    BuildDrawingRow(hr);
    return hr;
}

// A low word of kBarNotification marks news for the bar, with its code in the high word. Other
// messages are taken as coming from a control, with its IWindow pointer in lParam. News is handled
// even without a parent; a click needs one, because it ends as a message to it.
HRESULT WindowBottomBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_window) return S_OK;
    const HWND parent = ParentHandle();
    if (LOWORD(wParam) == kBarNotification)
        OnNotification(HIWORD(wParam), lParam);
    else if (parent)
        OnClicked(wParam, reinterpret_cast<IWindow*>(lParam), parent);
    return S_OK;
}

void WindowBottomBar::SetPlayIcon(const wchar_t* relativePath)
{
    SetIcon(m_play.Get(), relativePath);
}

// Finds the control by comparing pointers and not by an id. A window that matches none of the
// members is ignored.
void WindowBottomBar::OnClicked(WPARAM wParam, IWindow* clicked, HWND parent)
{
    if (!clicked) return;
    ComPtr<IButton> button = ButtonOf(clicked);
    // Sets the button back from its clicked look. For a slider the pointer is null and nothing
    // happens.
    const auto normal = [&] {
        if (button) button->SetState(ButtonStateNormal);
    };
    const WORD high = HIWORD(wParam);
    const LPARAM sender = reinterpret_cast<LPARAM>(clicked);

    if (clicked == m_settings.Get()) {
        normal();
        SendBarCommand(parent, kSettingsCommand, 0, clicked);
    } else if (clicked == m_open.Get()) {
        normal();
        SendBarCommand(parent, kOpenCommand, 0, clicked);
    } else if (clicked == m_record.Get()) {
        std::wstring icon;
        ComPtr<IButton> record = ButtonOf(m_record.Get());
        // The picture tells whether a recording runs, so without it neither command can be chosen.
        // It is not changed on the click: kRecordingStarted and kRecordingStopped swap it, so a
        // start that is never reported leaves the start picture in place.
        if (!record || FAILED(record->GetImageFile(&icon))) return;
        // Whole paths, the program folder included.
        if (icon == BarImagePath(kRecordStart)) {
            // The value 1 asks for a start and 0 for a stop. After a start request the settings
            // button is disabled; kRecordingStopped, or kRecordingUnsupported with a value of 0,
            // enables it again.
            SendBarCommand(parent, kRecordCommand, 1, clicked);
            SetButtonState(m_settings.Get(), ButtonStateDisabled);
        } else if (icon == BarImagePath(kRecordStop)) {
            SendBarCommand(parent, kRecordCommand, 0, clicked);
            SetButtonState(m_settings.Get(), ButtonStateNormal);
        }
    } else if (clicked == m_rotation.Get()) {
        // Posted and not sent, so the slider does not wait for the parent. No reference is held
        // for the pointer in lParam, so the control has to exist still when the parent uses it.
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(kRotationCommand, high), sender);
    } else if (clicked == m_zoomOut.Get()) {
        SendBarCommand(parent, kZoomOutCommand, high, clicked);
    } else if (clicked == m_zoomIn.Get()) {
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(kZoomInCommand, high), sender);
    } else if (clicked == m_brightness.Get()) {
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(kBrightnessCommand, high), sender);
    } else if (clicked == m_autoFocus.Get()) {
        normal();
        SendBarCommand(parent, kAutoFocusCommand, 0, clicked);
    } else if (clicked == m_whiteBoard.Get()) {
        normal();
        SendBarCommand(parent, kWhiteBoardCommand, 0, clicked);
    } else if (clicked == m_blackBoard.Get()) {
        normal();
        SendBarCommand(parent, kBlackBoardCommand, 0, clicked);
    } else if (clicked == m_drawingSize.Get()) {
        // Both words of wParam go on unchanged, so the parent sees them just as the dialog's
        // handler set them.
        SendMessageW(parent, WM_COMMAND, wParam, sender);
    } else if (clicked == m_play.Get()) {
        normal();
        std::wstring icon;
        if (button && SUCCEEDED(button->GetImageFile(&icon))) {
            if (icon == BarImagePath(kPlayStart)) {
                // The picture changes before the command is sent. SendMessageW returns only after
                // the parent has handled it, so a notification that arrives meanwhile, such as
                // kPlaybackEnded, has the last word on the picture.
                SetPlayIcon(kPlayStop);
                SendBarCommand(parent, kPlayCommand, 0, clicked);
            } else if (icon == BarImagePath(kPlayStop)) {
                SetPlayIcon(kPlayStart);
                SendBarCommand(parent, kPauseCommand, 0, clicked);
            }
        }
        normal();
    } else if (clicked == m_position.Get()) {
        // Here lParam carries the slider's value and not the sender, and the high word carries the
        // low word of the slider's message. A slider moved to 250 gives kPositionCommand with an
        // lParam of 250.
        SendBarCommand(parent, kPositionCommand, LOWORD(wParam), static_cast<LPARAM>(SliderValue(wParam)));
    } else if (clicked == m_volume.Get()) {
        SendBarCommand(parent, kVolumeCommand, LOWORD(wParam), static_cast<LPARAM>(SliderValue(wParam)));
    }
}

// The value is a number for some codes and a pointer to text for others, so text may be read only
// in the cases that carry one. The string has to stay valid for the length of the call.
void WindowBottomBar::OnNotification(WORD code, LPARAM value)
{
    const auto* text = reinterpret_cast<const wchar_t*>(value);
    switch (code) {
    case kBrightnessPosition: SetSliderValue(m_brightness.Get(), static_cast<int>(value)); break;
    case kPlaybackDuration: {
        // The first duration after a reset brings up the playback controls; later ones only renew
        // the total time and send the volume again.
        if (m_fileOpened == 0) {
            ShowGroup(m_playbackGroup.Get(), true);
            m_fileOpened = 1;
        }
        SetTextOf(m_totalTime.Get(), text);
        int volume = 0;
        // Read from the slider and not from m_volumeValue, which holds the value loaded at the
        // start and does not follow the slider. Without a slider, 0 is sent.
        if (ComPtr<ISlider> slider = HandlerAs<ISlider>(m_volume.Get())) slider->GetValue(&volume);
        SendBarCommand(ParentHandle(), kVolumeCommand, kBarNotification, static_cast<LPARAM>(volume));
        break;
    }
    case kPlaybackTime: SetTextOf(m_playingTime.Get(), text); break;
    case kPlaybackPosition: SetSliderValue(m_position.Get(), static_cast<int>(value)); break;
    case kPlaybackOpened:
        // The stop picture also makes the next click send kPauseCommand.
        SetPlayIcon(kPlayStop);
        SetButtonState(m_play.Get(), ButtonStateNormal);
        break;
    case kPlaybackEnded:
        // With the start picture back, the next click sends kPlayCommand again; the time and the
        // slider return to zero with it.
        SetPlayIcon(kPlayStart);
        SetButtonState(m_play.Get(), ButtonStateNormal);
        SetTextOf(m_playingTime.Get(), kZeroTime);
        SetSliderValue(m_position.Get(), 0);
        break;
    case kPlaybackReset:
        // The flag has to be cleared together with the group. If it stayed 1, SetMode(1) would
        // bring the controls back and the next kPlaybackDuration would not show them.
        ShowGroup(m_playbackGroup.Get(), false);
        m_fileOpened = 0;
        break;
    case kRecordingTime: SetTextOf(m_recordTime.Get(), text); break;
    case kRecordingStarted:
        // From here on a click on the button asks for a stop.
        SetIcon(m_record.Get(), kRecordStop);
        SetButtonState(m_record.Get(), ButtonStateNormal);
        Show(m_recordTime.Get(), true);
        if (m_recordTimeText) {
            // The look is set again at each start. The size is divided by the UI scale, so a scale
            // of 1.5 gives 10, and the colour with alpha 0 below is fully transparent.
            m_recordTimeText->SetFont(L"Arial", nullptr, DWRITE_FONT_WEIGHT_BLACK, DWRITE_FONT_STYLE_NORMAL,
                                      DWRITE_FONT_STRETCH_MEDIUM, 15.0f / GetUiScale(), L"en-us");
            m_recordTimeText->SetText(kZeroTime);
            m_recordTimeText->SetColor(D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f));
            m_recordTimeText->SetTextColor(D2D1::ColorF(1.0f, 0.0f, 0.0f, 1.0f));
        }
        break;
    case kRecordingStopped:
        SetIcon(m_record.Get(), kRecordStart);
        SetButtonState(m_record.Get(), ButtonStateNormal);
        Show(m_recordTime.Get(), false);
        SetButtonState(m_settings.Get(), ButtonStateNormal);
        break;
    case kCameraState: SetButtonState(m_record.Get(), value ? ButtonStateNormal : ButtonStateDisabled); break;
    case kVideoHeight:
        // This text goes to the position slider itself and not to a text control; a null pointer
        // clears it.
        if (ComPtr<ISlider> slider = HandlerAs<ISlider>(m_position.Get())) slider->SetText(text ? text : L"");
        break;
    case kRecordingUnsupported:
        if (value == 0) SetButtonState(m_settings.Get(), ButtonStateNormal);
        break;
    default: break;
    }
}

// Asking for the current mode changes nothing, so it does not pause playback either. A change
// always hides the recording time. A mode other than 0, 1 or 2 is stored, but the groups stay as
// they are.
HRESULT WindowBottomBar::SetMode(INT32 mode)
{
    const HWND parent = ParentHandle();
    if (mode == m_mode) return S_OK;
    Show(m_recordTime.Get(), false);
    m_mode = mode;
    const auto pause = [&] {
        SetPlayIcon(kPlayStart);
        // The braces give the 0 its type: a plain 0 would fit both overloads of SendBarCommand,
        // the number and the IWindow pointer, and the call would be ambiguous.
        if (parent) SendBarCommand(parent, kPauseCommand, 0, LPARAM{0});
    };
    switch (mode) {
    case 0:
        // The other rows are hidden before the new one is shown, in each mode, so that two rows
        // are not visible at once.
        ShowGroup(m_playbackGroup.Get(), false);
        ShowGroup(m_openGroup.Get(), false);
        ShowGroup(m_drawingGroup.Get(), false);
        ShowGroup(m_liveGroup.Get(), true);
        pause();
        break;
    case 1:
        ShowGroup(m_liveGroup.Get(), false);
        ShowGroup(m_drawingGroup.Get(), false);
        ShowGroup(m_openGroup.Get(), true);
        // Returning to this mode restores the playback controls only if a file is still open;
        // otherwise the open button stands alone. Unlike modes 0 and 2, this one sends no pause.
        ShowGroup(m_playbackGroup.Get(), m_fileOpened == 1);
        break;
    case 2:
        ShowGroup(m_liveGroup.Get(), false);
        ShowGroup(m_openGroup.Get(), false);
        ShowGroup(m_playbackGroup.Get(), false);
        ShowGroup(m_drawingGroup.Get(), true);
        pause();
        break;
    default: break;
    }
    return S_OK;
}
