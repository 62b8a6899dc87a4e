#include <mainwindow/WindowBottomRBar.h>

#include <mainwindow/BarTables.h>

#include <framework/ModalDialogScope.h>
#include <controls/ColorButton.h>
#include <controls/Slider.h>
#include <shell/DesignUnits.h>
#include <shell/Localization.h>
#include <shell/Settings.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <cwchar>

namespace
{
constexpr WORD kInkColorCommand = 100;
constexpr WORD kFillColorCommand = 101;
constexpr WORD kFontCommand = 102;
constexpr WORD kStrokeWidthCommand = 103;

constexpr WORD kColorDialogTemplate = 178;
constexpr int kRedField = 706;
constexpr int kGreenField = 707;
constexpr int kBlueField = 708;
constexpr int kOpacityField = 740;
constexpr int kOpacityTrackBar = 1015;

const LayoutEntry& kWidthRow = AttributeBarTable[0];
const LayoutEntry& kLineRow = AttributeBarTable[1];
const LayoutEntry& kFillRow = AttributeBarTable[2];
const LayoutEntry& kFontRow = AttributeBarTable[3];

// The custom colours of the ink and of the fill dialogs, black at start, kept for the run and
// never saved.
COLORREF g_inkCustomColors[16] = {};
COLORREF g_fillCustomColors[16] = {};

// The record of the colour dialog that is open, from its WM_INITDIALOG until ChooseColorW
// returns; null otherwise (the platform's dialog sends the hook messages before
// WM_INITDIALOG too).
CHOOSECOLORW* g_openDialog = nullptr;

// The control texts set when the dialog opens, by the English text they are looked up with.
struct DialogText
{
    int id;
    const wchar_t* key;
};
const DialogText kDialogTexts[] = {
    {65534, L"Basic colors:"},
    {65535, L"Custom colors:"},
    {729, L"Opacity:"},
    {719, L"Define Custom Colors >>"},
    {IDOK, L"OK"},
    {IDCANCEL, L"Cancel"},
    {1038, L"Help"},
    {730, L"Color left"},
    {731, L"Color right"},
    {723, L"Hue:"},
    {724, L"Sat:"},
    {725, L"Lum:"},
    {726, L"Red:"},
    {727, L"Green:"},
    {728, L"Blue:"},
    {712, L"Add to Custom Colors"},
};

// The field's leading decimal number, 0 when there is none; at most 15 characters are read.
long FieldNumber(HWND dialog, int id)
{
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, id, text, 16);
    return std::wcstol(text, nullptr, 10);
}

void SetFieldNumber(HWND dialog, int id, int value)
{
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%d", value);
    SetDlgItemTextW(dialog, id, text);
}

ColorDialogContext* ContextOf(const CHOOSECOLORW* record)
{
    return reinterpret_cast<ColorDialogContext*>(record->lCustData);
}

// The record's current colour with the context's opacity, sent to the owner and shown on
// the button that opened the dialog.
void SendLiveColor(const CHOOSECOLORW* record)
{
    ColorDialogContext* context = ContextOf(record);
    if (!context) return;
    const D2D1_COLOR_F color = ColorRefToColor(record->rgbResult, context->opacity);
    SendMessageW(record->hwndOwner, WM_COMMAND, MAKEWPARAM(context->command, 0), reinterpret_cast<LPARAM>(&color));
    if (context->button) context->button->SetColor(color);
}

void OnColorDialogInit(HWND dialog, CHOOSECOLORW* record)
{
    g_openDialog = record;
    // Centred over the owner's client area, keeping the dialog's size and z-order.
    RECT client{};
    RECT window{};
    GetClientRect(record->hwndOwner, &client);
    GetWindowRect(dialog, &window);
    POINT place{(client.right - (window.right - window.left)) / 2, (client.bottom - (window.bottom - window.top)) / 2};
    ClientToScreen(record->hwndOwner, &place);
    SetWindowPos(dialog, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_DEFERERASE | SWP_ASYNCWINDOWPOS);

    SetWindowTextW(dialog, GetLocalizedString(L"Color").c_str());
    for (const DialogText& text : kDialogTexts) SetDlgItemTextW(dialog, text.id, GetLocalizedString(text.key).c_str());

    const int opacity = ContextOf(record) ? ContextOf(record)->opacity : 255;
    SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_SETPOS, TRUE, opacity);
    SetFieldNumber(dialog, kOpacityField, opacity);
}

// A red, green or blue field changed: its number's low byte replaces that channel of the
// record's current colour, the colour the live sends carry.
void OnChannelField(HWND dialog, int id, CHOOSECOLORW* record)
{
    const int shift = (id - kRedField) * 8;
    const DWORD byte = static_cast<DWORD>(FieldNumber(dialog, id)) & 0xFF;
    record->rgbResult = (record->rgbResult & ~(0xFFu << shift)) | (byte << shift);
}

// The opacity field changed: a number above 255 becomes 255, the track bar follows, and the
// number becomes the context's opacity, which the next click and OK carry, as a typed red,
// green or blue does. An emptied field keeps the opacity and the track bar until a number is
// typed.
void OnOpacityField(HWND dialog, CHOOSECOLORW* record)
{
    wchar_t text[16] = {};
    GetDlgItemTextW(dialog, kOpacityField, text, 16);
    long value = std::wcstol(text, nullptr, 10);
    if (value > 255) {
        value = 255;
        SetDlgItemTextW(dialog, kOpacityField, L"255");
    }
    if (text[0] == L'\0') return;
    if (value < 0) value = 0;
    SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_SETPOS, TRUE, value);
    if (ColorDialogContext* context = ContextOf(record)) context->opacity = static_cast<int>(value);
}

void OnOpacityScroll(HWND dialog, WPARAM wParam, CHOOSECOLORW* record)
{
    int opacity = 0;
    switch (LOWORD(wParam)) {
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK: opacity = HIWORD(wParam); break;
    case TB_ENDTRACK:
        opacity = static_cast<int>(SendDlgItemMessageW(dialog, kOpacityTrackBar, TBM_GETPOS, 0, 0));
        break;
    default: return;
    }
    SetFieldNumber(dialog, kOpacityField, opacity);
    if (ColorDialogContext* context = ContextOf(record)) context->opacity = opacity;
    SendLiveColor(record);
}

// Returns 0 for every message, so that the platform's dialog procedure always runs as well.
UINT_PTR CALLBACK ColorDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (lParam) OnColorDialogInit(dialog, reinterpret_cast<CHOOSECOLORW*>(lParam));
        return 0;
    }
    CHOOSECOLORW* const record = g_openDialog;
    if (!record) return 0;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kRedField || id == kGreenField || id == kBlueField)
            OnChannelField(dialog, id, record);
        else if (id == kOpacityField && HIWORD(wParam) == EN_CHANGE)
            OnOpacityField(dialog, record);
        break;
    }
    case WM_HSCROLL: OnOpacityScroll(dialog, wParam, record); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: SendLiveColor(record); break;
    default: break;
    }
    return 0;
}

BYTE ChannelByte(float channel)
{
    return static_cast<BYTE>(static_cast<int>(channel * 255.0f) & 0xFF);
}
} // namespace

COLORREF ColorToColorRef(const D2D1_COLOR_F& color)
{
    return RGB(ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b));
}

D2D1_COLOR_F ColorRefToColor(COLORREF rgb, int opacity)
{
    return D2D1_COLOR_F{static_cast<float>(rgb & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                        static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>(opacity) / 255.0f};
}

HRESULT WindowBottomRBar::Create(IWindowMessageHandler** handler)
{
    return SharedObject<WindowBottomRBar>::Create(handler);
}

HRESULT WindowBottomRBar::Initialize()
{
    DWORD stored = 0;
    LONG status = GetRegistryDword(L"StrokeWidth", &stored);
    if (status == ERROR_SUCCESS) m_strokeWidth = static_cast<float>(stored);
    status = GetRegistryDword(L"FillColor", &stored);
    if (status == ERROR_SUCCESS) m_fillColor = UnpackColor(stored);
    status = GetRegistryDword(L"LineColor", &stored);
    if (status == ERROR_SUCCESS) m_inkColor = UnpackColor(stored);
    return static_cast<HRESULT>(status);
}

HRESULT WindowBottomRBar::OnMouseEnter(D2D1_POINT_2F point)
{
    return WindowMessageHandler::OnMouseEnter(point);
}

HRESULT WindowBottomRBar::CreateAttributeButton(IWindow** window, IWindowMessageHandler* handler,
                                                const std::wstring& imagePath, const std::wstring& toolTip,
                                                const LayoutEntry& row)
{
    ComPtr<IWindow> created;
    ComPtr<IButton> button;
    HRESULT hr = CreateBarControl(created.Out(), handler, static_cast<float>(row.x), static_cast<float>(row.y),
                                  static_cast<float>(row.width), static_cast<float>(row.height), &toolTip);
    if (SUCCEEDED(hr)) hr = ComPtr<IWindowMessageHandler>(handler).As(button);
    if (SUCCEEDED(hr) && !imagePath.empty()) hr = button->SetImageFile(imagePath);
    if (SUCCEEDED(hr)) *window = created.Detach();
    return hr;
}

HRESULT WindowBottomRBar::CreateColorButton(ComPtr<IWindow>& window, const LayoutEntry& row, const wchar_t* toolTipKey,
                                            float marginX, float marginY, const D2D1_COLOR_F& color)
{
    ComPtr<IWindowMessageHandler> handler;
    ComPtr<IButton> button;
    HRESULT hr = ColorButton::Create(handler.Out());
    if (SUCCEEDED(hr))
        hr = CreateAttributeButton(window.Out(), handler.Get(), L"", GetLocalizedString(toolTipKey), row);
    if (SUCCEEDED(hr)) hr = handler.As(button);
    if (SUCCEEDED(hr)) hr = button->SetText(L"", marginX, marginY);
    if (SUCCEEDED(hr)) hr = button->SetColor(color);
    return hr;
}

HRESULT WindowBottomRBar::OnCreate()
{
    const float scale = GetUiScale();

    ComPtr<IWindowMessageHandler> sliderHandler;
    ComPtr<ISlider> slider;
    HRESULT hr = Slider::Create(sliderHandler.Out());
    if (SUCCEEDED(hr))
        hr = CreateBarSlider(m_width.Out(), sliderHandler.Get(), static_cast<float>(kWidthRow.x),
                             static_cast<float>(kWidthRow.y), static_cast<float>(kWidthRow.width),
                             static_cast<float>(kWidthRow.height), GetLocalizedString(L"NsO-bf-I5f.ibShadowedToolTip"));
    if (SUCCEEDED(hr)) hr = sliderHandler.As(slider);
    if (SUCCEEDED(hr)) hr = slider->SetImageFile(BarImagePath(L"Resources\\tip_width.png"));
    if (SUCCEEDED(hr)) hr = slider->SetMinimum(1);
    if (SUCCEEDED(hr)) hr = slider->SetMaximum(50);
    if (SUCCEEDED(hr)) hr = slider->SetValue(static_cast<int>(m_strokeWidth));

    // The margins of the swatch inside each colour button.
    if (SUCCEEDED(hr))
        hr = CreateColorButton(m_ink, kLineRow, L"a7P-Vm-crK.ibShadowedToolTip", 7.0f / scale, 14.0f / scale,
                               m_inkColor);
    if (SUCCEEDED(hr))
        hr = CreateColorButton(m_fill, kFillRow, L"3R6-Lx-fq7.ibShadowedToolTip", 7.0f / scale, 7.0f / scale,
                               m_fillColor);

    ComPtr<IWindowMessageHandler> fontHandler;
    if (SUCCEEDED(hr)) hr = Button::Create(fontHandler.Out());
    if (SUCCEEDED(hr))
        hr = CreateAttributeButton(m_font.Out(), fontHandler.Get(), BarImagePath(L"Resources\\button_font.png"),
                                   GetLocalizedString(L"Sr9-Ol-s5j.ibShadowedToolTip"), kFontRow);
    return hr;
}

HRESULT WindowBottomRBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!m_window) return S_OK;
    const HWND parent = ParentHandle();
    if (LOWORD(wParam) == kBarNotification) return S_OK;
    IWindow* const clicked = reinterpret_cast<IWindow*>(lParam);
    if (!clicked || !parent) return S_OK;

    ComPtr<IButton> button = ButtonOf(clicked);
    if (clicked == m_font.Get()) {
        if (button) button->SetState(ButtonStateNormal);
        SendBarCommand(parent, kFontCommand, HIWORD(wParam), clicked);
    } else if (clicked == m_ink.Get()) {
        RunColorDialog(m_inkColor, kInkColorCommand, g_inkCustomColors, button.Get(), parent);
    } else if (clicked == m_fill.Get()) {
        RunColorDialog(m_fillColor, kFillColorCommand, g_fillCustomColors, button.Get(), parent);
    } else if (clicked == m_width.Get()) {
        // Every message of the slider, whatever its phase, with the value it carries.
        PostMessageW(parent, WM_COMMAND, MAKEWPARAM(kStrokeWidthCommand, HIWORD(wParam)), lParam);
    }
    return S_OK;
}

void WindowBottomRBar::RunColorDialog(D2D1_COLOR_F& color, WORD command, COLORREF* customColors, IButton* button,
                                      HWND parent)
{
    // Never on top of another modal dialog, whose loop dispatched this click.
    if (ModalDialogScope::Running()) return;
    ColorDialogContext context{static_cast<int>(color.a * 255.0f), command, button};
    CHOOSECOLORW record{};
    record.lStructSize = sizeof(record);
    record.hwndOwner = parent;
    // The module that holds template 178 (the field is typed as a window handle).
    record.hInstance = reinterpret_cast<HWND>(GetModuleHandleW(nullptr));
    record.rgbResult = ColorToColorRef(color);
    record.lpCustColors = customColors;
    record.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE;
    record.lCustData = reinterpret_cast<LPARAM>(&context);
    record.lpfnHook = ColorDialogHookProc;
    record.lpTemplateName = MAKEINTRESOURCEW(kColorDialogTemplate);

    if (button) button->SetState(ButtonStateNormal);
    BOOL chosen = FALSE;
    {
        const ModalDialogScope modal;
        chosen = ChooseColorW(&record);
    }
    g_openDialog = nullptr;
    // A dialog that could not be shown counts as cancelled. Either way the colour is sent
    // once more: after a cancel it takes back the live colours shown meanwhile.
    if (chosen) color = ColorRefToColor(record.rgbResult, context.opacity);
    if (button) button->SetColor(color);
    SendBarCommand(parent, command, 0, reinterpret_cast<LPARAM>(&color));
}
