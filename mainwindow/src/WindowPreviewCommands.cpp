// The working area's commands: the bars' commands that the main window hands on, the context
// menu's edit commands and the engines' notifications, with the picture, file and font dialogs.

#include <mainwindow/WindowPreview.h>

#include <drawing/PostedTip.h>
#include <engines/PostedCopies.h>
#include <framework/HResult.h>
#include <framework/ModalDialogScope.h>
#include <framework/Utilities.h>
#include <shell/GraphicsFactories.h>
#include <shell/Localization.h>
#include <shell/MessageDialog.h>
#include <shell/Settings.h>

#include <commdlg.h>
#include <vfwmsgs.h>

#include <cstdarg>
#include <memory>
#include <cwchar>

namespace
{
// Command ids (the low word of wParam).
constexpr WORD kBarsShownCommand = 5;
constexpr WORD kBarsHiddenCommand = 16;
constexpr WORD kUndoCommand = 32;
constexpr WORD kRedoCommand = 33;
constexpr WORD kSnapshotCommand = 34;
constexpr WORD kImportPictureCommand = 35;
constexpr WORD kExportPictureCommand = 36;
constexpr WORD kFlipHorizontalCommand = 39;
constexpr WORD kFlipVerticalCommand = 40;
constexpr WORD kIntervalTimerCommand = 41;
constexpr WORD kWhiteBalanceCommand = 42;
constexpr WORD kFirstToolCommand = 64; // 64 to 75 choose tool id - 63
constexpr WORD kEraseAllCommand = 67;
constexpr WORD kCutOutCommand = 73;
constexpr WORD kDuplicateCommand = 74;
constexpr WORD kLastToolCommand = 75;
constexpr WORD kTextFontCommand = 102;
constexpr WORD kWhiteBoardCommand = 104;
constexpr WORD kBlackBoardCommand = 105;
constexpr WORD kOpenFileCommand = 106;
constexpr WORD kDrawingSizeCommand = 107;
constexpr WORD kPlayCommand = 108;
constexpr WORD kPauseCommand = 109;
constexpr WORD kAutoFocusCommand = 112;
constexpr WORD kBrightnessCommand = 113;
constexpr WORD kZoomOutCommand = 114;
constexpr WORD kZoomInCommand = 115;
constexpr WORD kPlaybackPositionCommand = 116;
constexpr WORD kVolumeCommand = 117;
// The drawing surface's context menu: Copy, Paste, Cut.
constexpr WORD kFirstEditCommand = 32771;
constexpr WORD kLastEditCommand = 32773;

// The zoom buttons' high words.
constexpr WORD kZoomPressed = 3;
constexpr WORD kZoomReleased = 2;

constexpr INT32 kOpenFileTipId = 203;
// The message for a media file the player refused.
constexpr const wchar_t* kRefusedFileText = L"This file cannot be played.";
// Said when a media file's graph did not connect within the player's time limit (no table has
// the text: it is shown as it stands).
constexpr const wchar_t* kNotOpenedInTimeText = L"The file could not be opened in time.";
// No effects: neither colour, underline nor strike-through is offered.
constexpr DWORD kFontDialogFlags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCALABLEONLY | CF_NOVERTFONTS;

const D2D1_COLOR_F kWhitePage = {1.0f, 1.0f, 1.0f, 1.0f};
const D2D1_COLOR_F kBlackPage = {0.0f, 0.0f, 0.0f, 1.0f};

const wchar_t kImportFilter[] = L"PNG File(*.png)\0*.png\0"
                                L"JPG File(*.jpg)\0*.jpg\0"
                                L"BMP File(*.bmp)\0*.bmp\0"
                                L"All File(*.png;*.jpg;*.bmp)\0*.png;*.jpg;*.bmp\0";
const wchar_t kExportFilter[] = L"PNG File(*.png)\0*.png\0";
const wchar_t kOpenFilter[] = L"All File(*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg;*.mp4)\0"
                              L"*.png;*.jpg;*.bmp;*.avi;*.wmv;*.mpg;*.mp4\0";

// The commands whose dialog is modal: refused while a modal dialog runs, whose loop would
// otherwise open the second on top of the first.
bool OpensModalDialog(WORD id)
{
    return id == kImportPictureCommand || id == kExportPictureCommand || id == kTextFontCommand ||
           id == kOpenFileCommand;
}

// Formats into a path buffer, always terminated; false when the text did not fit.
bool FormatPath(wchar_t (&buffer)[MAX_PATH], const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vswprintf(buffer, MAX_PATH, format, arguments);
    va_end(arguments);
    buffer[MAX_PATH - 1] = L'\0';
    return length >= 0 && length < MAX_PATH;
}

// The text from the last dot to the end, lower-cased; empty without a dot.
std::wstring LowerExtension(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring extension = path.substr(dot);
    CharLowerBuffW(&extension[0], static_cast<DWORD>(extension.size()));
    return extension;
}

bool IsMediaFile(const std::wstring& path)
{
    const std::wstring extension = LowerExtension(path);
    return extension == L".avi" || extension == L".wmv" || extension == L".mpg" || extension == L".mp4";
}

// The path after its last backslash, or the whole path.
std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

OPENFILENAMEW FileDialog(HWND owner, const wchar_t* filter, wchar_t (&file)[MAX_PATH], const std::wstring& folder)
{
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return dialog;
}

BOOL RunOpenDialog(OPENFILENAMEW& dialog)
{
    const ModalDialogScope modal;
    return GetOpenFileNameW(&dialog);
}

// ARGB (the text format's colour) and a Windows colour value (red in the low byte).
COLORREF ColorRefFromArgb(UINT32 argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

UINT32 OpaqueArgbFromColorRef(COLORREF color)
{
    return 0xFF000000u | (static_cast<UINT32>(GetRValue(color)) << 16) | (static_cast<UINT32>(GetGValue(color)) << 8) |
           GetBValue(color);
}
} // namespace

HRESULT WindowPreview::OnCommand(WPARAM wParam, LPARAM lParam)
{
    ComPtr<IWindow> window;
    HRESULT hr = GetWindow(window.Out());
    if (FAILED(hr) || !window) return hr;
    HWND working = nullptr;
    window->GetHwnd(&working);
    const HWND main = working ? GetParent(working) : nullptr;

    const WORD id = LOWORD(wParam);
    const WORD value = HIWORD(wParam);
    if (id >= kFirstEditCommand && id <= kLastEditCommand) {
        if (ComPtr<IPreviewEngine> active = Active()) active->OnEditCommand(id);
        return hr;
    }
    if (OpensModalDialog(id) && ModalDialogScope::Running()) return S_FALSE;

    ComPtr<IPreviewEngine> active = Active();
    switch (id) {
    case kBarsShownCommand:
    case kBarsHiddenCommand:
        for (const ComPtr<IPreviewEngine>& engine : {Live(), Playback(), Drawing()})
            if (engine) engine->SetBarsVisible(value != 0);
        break;
    case kUndoCommand:
        if (active) active->Undo();
        break;
    case kRedoCommand:
        if (active) active->Redo();
        break;
    case kSnapshotCommand: TakeSnapshot(); break;
    case kImportPictureCommand: ImportPicture(main); break;
    case kExportPictureCommand: ExportPicture(main); break;
    case kFlipHorizontalCommand:
        if (active) active->SetFlipHorizontal(value != 0);
        break;
    case kFlipVerticalCommand:
        if (active) active->SetFlipVertical(value != 0);
        break;
    case kIntervalTimerCommand: OpenTimerDialog(lParam); break;
    case kWhiteBalanceCommand:
        if (active) active->ShowWhiteBalancePanel(value != 0);
        break;
    case kEraseAllCommand:
        if (active) active->EraseAll();
        break;
    case kCutOutCommand:
        if (active) {
            active->SetTool(DrawToolCut);
            active->CutSelection();
        }
        break;
    case kDuplicateCommand:
        if (active) {
            active->SetTool(DrawToolCreate);
            active->CreateFromSelection();
        }
        break;
    case kLastToolCommand:
        if (active) active->SetTool(DrawToolNone);
        m_currentTool = DrawToolNone;
        break;
    case kTextFontCommand: hr = ChooseTextFont(main, hr); break;
    case kWhiteBoardCommand:
        if (active) active->SetHorverBorderColor(kWhitePage);
        break;
    case kBlackBoardCommand:
        if (active) active->SetHorverBorderColor(kBlackPage);
        break;
    case kOpenFileCommand: hr = OpenFile(main, hr); break;
    case kDrawingSizeCommand:
        if (active && value < 2) active->SetFrameSize(m_drawingSizes[value][0], m_drawingSizes[value][1]);
        break;
    case kPlayCommand:
        if (ComPtr<IPreviewEngine> playback = Playback()) playback->Play();
        break;
    case kPauseCommand:
        if (ComPtr<IPreviewEngine> playback = Playback()) playback->Pause();
        break;
    case kAutoFocusCommand:
        if (active) active->SetAutoFocus(true);
        break;
    case kBrightnessCommand:
        if (active) active->SetBrightness(value);
        break;
    case kZoomOutCommand:
        if (active && (value == kZoomPressed || value == kZoomReleased)) active->ZoomOut(value == kZoomPressed);
        break;
    case kZoomInCommand:
        if (active && (value == kZoomPressed || value == kZoomReleased)) active->ZoomIn(value == kZoomPressed);
        break;
    case kPlaybackPositionCommand:
        if (ComPtr<IPreviewEngine> playback = Playback()) playback->Seek(value, static_cast<int>(lParam));
        break;
    case kVolumeCommand:
        if (ComPtr<IPreviewEngine> playback = Playback()) playback->SetVolume(static_cast<int>(lParam));
        break;
    case kEngineNotificationCommand: ForwardEngineNotification(main, wParam, lParam); break;
    default:
        // The remaining tool commands: freehand to selection.
        if (id >= kFirstToolCommand && id < kLastToolCommand) {
            const DrawTool tool = static_cast<DrawTool>(id - kFirstToolCommand + 1);
            if (active) active->SetTool(tool);
            m_currentTool = tool;
        }
        break;
    }
    return hr;
}

void WindowPreview::ForwardEngineNotification(HWND main, WPARAM wParam, LPARAM lParam)
{
    const UINT16 code = HIWORD(wParam);
    if (!CarriesPostedCopy(code)) {
        SendMessageW(main, WM_COMMAND, wParam, lParam);
        return;
    }
    // Sent on with the address of the taken copy (a tip's record, or a text): it lives until
    // the main window returns. A copy taken already, or none, sends nothing.
    const std::unique_ptr<TipInfo> copy = TakePostedTip(lParam);
    if (!copy) return;
    const LPARAM carried = code == kShowTipNotification ? reinterpret_cast<LPARAM>(copy.get())
                                                        : reinterpret_cast<LPARAM>(copy->text.c_str());
    SendMessageW(main, WM_COMMAND, wParam, carried);
}

void WindowPreview::KeepImportExportFolder(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    m_importExportFolder = path.substr(0, slash);
    SetRegistryString(L"ImportAndExportPath", m_importExportFolder);
}

void WindowPreview::ImportPicture(HWND owner)
{
    wchar_t file[MAX_PATH] = {};
    OPENFILENAMEW dialog = FileDialog(owner, kImportFilter, file, m_importExportFolder);
    if (!RunOpenDialog(dialog)) return;
    const std::wstring path = file;
    KeepImportExportFolder(path);
    if (ComPtr<IPreviewEngine> active = Active()) {
        active->SetTool(DrawToolPicture);
        active->ImportPicture(path);
    }
}

void WindowPreview::ExportPicture(HWND owner)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t dated[64] = {};
    FormatToBuffer64(dated, L"%d-%02d-%02d-%02d%02d%02d.png", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                     now.wSecond);
    wchar_t file[MAX_PATH] = {};
    // A folder as long as a path can be leaves no room for the name: the name alone then,
    // in the folder the dialog opens in.
    if (!FormatPath(file, L"%ls\\%ls", m_importExportFolder.c_str(), dated)) FormatPath(file, L"%ls", dated);

    const std::wstring folder = m_importExportFolder;
    OPENFILENAMEW dialog = FileDialog(owner, kExportFilter, file, folder);
    dialog.lpstrDefExt = L"png";
    // A new name is what an export usually gets; an existing file is replaced only when the
    // user says so.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    BOOL saved = FALSE;
    {
        const ModalDialogScope modal;
        saved = GetSaveFileNameW(&dialog);
    }
    if (!saved) return;
    const std::wstring path = file;
    KeepImportExportFolder(path);
    ComPtr<IPreviewEngine> active = Active();
    const HRESULT hr = active ? active->SaveImageAs(path) : S_OK;
    if (FAILED(hr)) ReportFileFailure(L"The picture could not be saved:", path, hr);
}

HRESULT WindowPreview::OpenFile(HWND owner, HRESULT cancelled)
{
    wchar_t file[MAX_PATH] = {};
    const std::wstring folder = m_choices.recordFolder;
    OPENFILENAMEW dialog = FileDialog(owner, kOpenFilter, file, folder);
    if (!RunOpenDialog(dialog)) return cancelled;
    const std::wstring path = file;

    HRESULT hr = S_OK;
    ComPtr<IPreviewEngine> playback = Playback();
    if (IsMediaFile(path)) {
        if (playback) {
            hr = playback->OpenFile(path);
            if (SUCCEEDED(hr)) playback->SetVideoActive(true);
        }
    } else if (FAILED(hr = CheckPictureFile(path.c_str()))) {
        // Found out before anything changes: the mode, the camera and the picture on show
        // stay as they were.
    } else {
        if (playback) playback->Stop();
        if (ComPtr<IPreviewEngine> active = Active()) {
            active->NotifyOwner(kPlaybackResetNotification, 0);
            {
                // The engine closes its camera before the picture opens.
                ScopedLock camera(m_cameraLock);
                hr = active->OpenPicture(path);
            }
            active->SetVideoActive(false);
        }
    }

    if (hr == HRESULT_FROM_WIN32(ERROR_TIMEOUT)) {
        // A file whose graph never connected was given up by the player: the user hears of it.
        const std::wstring message =
            GetLocalizedString(L"Open file") + L"\n" + FileNameOf(path) + L"\n" + kNotOpenedInTimeText;
        ShowMessageDialog(MainWindow(), message.c_str(), true);
        return hr;
    }
    if (FAILED(hr)) {
        // A file the player refused before the platform saw it (an AVI header stating a
        // picture size no picture has) is told as one that cannot be played.
        ReportFileFailure(hr == VFW_E_INVALID_FILE_FORMAT ? kRefusedFileText : L"The file could not be opened:", path,
                          hr);
        return hr;
    }
    if (Active()) {
        // Posted as the engines post theirs: a copy the working area takes when it arrives.
        m_tip.text = GetLocalizedString(L"Open file") + L"\n" + FileNameOf(path);
        m_tip.imagePath = GetAppDirectory() + L"Resources\\button_openfile.png";
        m_tip.id = kOpenFileTipId;
        PostEngineTip(m_hwnd.load(), m_tip);
    }
    return hr;
}

void WindowPreview::OpenTimerDialog(LPARAM point)
{
    if (m_timer.dialog && IsWindow(m_timer.dialog)) return;
    if (point) m_timer.position = *reinterpret_cast<const POINT*>(point);
    m_timer.dialog = OpenIntervalTimerDialog(WorkingWindow(), *this);
}

HRESULT WindowPreview::ChooseTextFont(HWND owner, HRESULT cancelled)
{
    int pixelsPerInch = 96;
    if (const HDC dc = GetDC(owner)) {
        pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(owner, dc);
    }
    const int height = static_cast<int>(static_cast<float>(pixelsPerInch) * m_textFormat.fontSize / 72.0f);

    LOGFONTW font = {};
    font.lfHeight = -height;
    font.lfWeight = static_cast<LONG>(m_textFormat.fontWeight);
    font.lfItalic = m_textFormat.fontStyle >= DWRITE_FONT_STYLE_OBLIQUE ? TRUE : FALSE;
    font.lfUnderline = m_textFormat.hasUnderline ? TRUE : FALSE;
    font.lfStrikeOut = m_textFormat.hasStrikethrough ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(font.lfFaceName, m_fontFace.c_str(), LF_FACESIZE - 1);

    CHOOSEFONTW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpLogFont = &font;
    dialog.iPointSize = height * 10;
    dialog.rgbColors = ColorRefFromArgb(m_textFormat.color);
    dialog.Flags = kFontDialogFlags;
    BOOL accepted = FALSE;
    {
        const ModalDialogScope modal;
        accepted = ChooseFontW(&dialog);
    }
    if (!accepted || font.lfFaceName[0] == L'\0') return cancelled;

    ComPtr<IDWriteFont> chosen;
    const HRESULT hr = CreateFontFromLogFont(font, chosen.Out());
    if (SUCCEEDED(hr)) GetFontFamilyName(chosen.Get(), m_textFormat.familyName, ARRAYSIZE(m_textFormat.familyName));
    m_fontFace = font.lfFaceName;
    if (FAILED(hr)) return hr;

    m_textFormat.hasUnderline = font.lfUnderline ? TRUE : FALSE;
    m_textFormat.hasStrikethrough = font.lfStrikeOut ? TRUE : FALSE;
    m_textFormat.fontWeight = chosen->GetWeight();
    m_textFormat.fontStretch = chosen->GetStretch();
    m_textFormat.fontStyle = chosen->GetStyle();
    const int points = dialog.iPointSize / 10;
    m_textFormat.fontSize = static_cast<float>(points);
    m_fontSize = static_cast<float>(points);
    m_textFormat.color = OpaqueArgbFromColorRef(dialog.rgbColors);
    for (const ComPtr<IPreviewEngine>& engine : {Drawing(), Playback(), Live()})
        if (engine) engine->SetTextFormat(m_textFormat);
    SetRegistryString(L"TextFont", m_fontFace + L"," + std::to_wstring(points));
    return hr;
}

HRESULT WindowPreview::CreateFontFromLogFont(const LOGFONTW& font, IDWriteFont** out)
{
    *out = nullptr;
    ComPtr<IDWriteFactory> factory;
    ComPtr<IDWriteGdiInterop> interop;
    HRESULT hr = GetDWriteFactory(factory.Out());
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = factory->GetGdiInterop(interop.Out());
    if (SUCCEEDED(hr)) hr = interop->CreateFontFromLOGFONT(&font, out);
    return hr;
}

HRESULT WindowPreview::GetFontFamilyName(IDWriteFont* font, wchar_t* name, UINT32 capacity)
{
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteLocalizedStrings> names;
    HRESULT hr = font->GetFontFamily(family.Out());
    if (SUCCEEDED(hr)) hr = family->GetFamilyNames(names.Out());
    if (SUCCEEDED(hr)) hr = names->GetString(0, name, capacity);
    return hr;
}
