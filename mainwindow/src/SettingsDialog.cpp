#include <mainwindow/PreviewDialogs.h>

#include "DialogFonts.h"

#include <camera/DeviceEnumerator.h>
#include <engines/AudioDevices.h>
#include <framework/ModalDialogScope.h>
#include <framework/ComPtr.h>
#include <framework/TaskMemory.h>
#include <framework/Utilities.h>
#include <shell/Localization.h>
#include <shell/Log.h>
#include <shell/MessageDialog.h>
#include <shell/Settings.h>

#include <shlobj.h>

#include <string>

namespace
{
// The controls of template 107.
constexpr int kVideoDeviceList = 1004;
constexpr int kVideoFormatList = 1003;
constexpr int kFrameRateList = 1005;
constexpr int kQualityList = 1006;
constexpr int kFlickerList = 1007;
constexpr int kAudioDeviceList = 1008;
constexpr int kAudioFormatList = 1009;
constexpr int kChooseFolderButton = 1010;
constexpr int kFolderEdit = 1011;
constexpr int kLanguageList = 1056;

// A folder as the shell gives it: up to MAX_PATH - 1 characters.
constexpr int kFolderLimit = MAX_PATH - 1;

struct LocalisedText
{
    int id;
    const wchar_t* key;
};
constexpr LocalisedText kTexts[] = {
    {1043, L"sgh-ux-r7K.title"}, {1036, L"7QF-Eh-0OU.title"}, {1037, L"ssg-FQ-RvL.title"},
    {1038, L"IAb-VO-SKT.title"}, {1039, L"vcV-Ku-baL.title"}, {1040, L"kVu-yY-Z83.title"},
    {1044, L"azu-9g-mAF.title"}, {1041, L"rCb-sC-LL3.title"}, {1042, L"txs-QC-v8s.title"},
    {1045, L"SXd-zj-wCI.title"}, {1010, L"sdx-lr-k38.title"}, {1057, L"hkt-E0-x1j.title"},
    {1058, L"jPJ-pY-7W2.title"}, {1059, L"kvB-co-OOI.title"}, {IDCANCEL, L"ukH-2O-3LJ.title"},
    {IDOK, L"fcd-X0-Xcd.title"},
};

// A copy of the choices, read under the host's state lock.
PreviewChoices ChoicesOf(PreviewDialogHost& host)
{
    ScopedLock state(host.StateLock());
    return host.Choices();
}

// Changes the choices under the host's state lock; `change` only assigns.
template <class Change>
void ChangeChoices(PreviewDialogHost& host, Change change)
{
    ScopedLock state(host.StateLock());
    change(host.Choices());
}

// The message about a camera without formats, shown with no lock held. A refresh that
// arrives while it is shown (its modal loop runs sent messages) shows no second one.
void ShowUsbMessage(PreviewDialogHost& host)
{
    static bool showing = false; // GUI thread only
    if (showing) return;
    showing = true;
    ShowMessageDialog(
        host.WorkingWindow(),
        GetLocalizedString(L"The software does not support USB 1.0/1.1. Please use USB2.0 or above USB port.").c_str(),
        true);
    showing = false;
}

PreviewDialogHost* HostOf(HWND dialog)
{
    return reinterpret_cast<PreviewDialogHost*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

LRESULT SendItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}

void ClearList(HWND dialog, int id)
{
    SendItem(dialog, id, CB_RESETCONTENT);
}

void AddEntry(HWND dialog, int id, const std::wstring& text)
{
    SendItem(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Select(HWND dialog, int id, int index)
{
    SendItem(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index));
}

// Selects entry `index`, or the first (the default) when the list has no such entry.
void SelectOrDefault(HWND dialog, int id, int index)
{
    const LRESULT count = SendItem(dialog, id, CB_GETCOUNT);
    Select(dialog, id, index >= 0 && index < count ? index : 0);
}

// The selected entry, or -1.
int SelectionOf(HWND dialog, int id)
{
    const LRESULT selection = SendItem(dialog, id, CB_GETCURSEL);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

std::wstring EntryText(HWND dialog, int id, int index)
{
    const LRESULT length = SendItem(dialog, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        SendItem(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

std::wstring ItemText(HWND dialog, int id, int limit)
{
    std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
    text.resize(static_cast<size_t>(GetDlgItemTextW(dialog, id, &text[0], limit + 1)));
    return text;
}

HRESULT FillFrameRateList(HWND dialog, IFormatInfo* format)
{
    ClearList(dialog, kFrameRateList);
    if (!format) return E_INVALIDARG;
    const int selected = format->GetSelectedRateIndex();
    bool selectedListed = false;
    int fps = 0;
    int index = 0;
    for (; SUCCEEDED(format->GetFrameRate(index, &fps)); ++index) {
        AddEntry(dialog, kFrameRateList, std::to_wstring(fps));
        if (index == selected) selectedListed = true;
    }
    if (index > 0) Select(dialog, kFrameRateList, selectedListed ? selected : index - 1);
    return S_OK;
}

// Camera lock held. A camera without formats empties the rate list and sets *noFormats, so
// that the caller shows the USB message once the lock is let go.
HRESULT FillFormatList(HWND dialog, IDeviceInfo* device, bool* noFormats)
{
    ClearList(dialog, kVideoFormatList);
    if (!device) return E_INVALIDARG;
    const int count = device->GetFormatCount();
    if (count <= 0) {
        ClearList(dialog, kFrameRateList);
        *noFormats = true;
        return E_FAIL;
    }
    for (int i = 0; i < count; ++i) {
        ComPtr<IFormatInfo> format;
        AddEntry(dialog, kVideoFormatList,
                 SUCCEEDED(device->GetFormat(i, format.Out())) ? format->GetDescription() : L"");
    }
    const int current = device->GetCurrentFormatIndex();
    Select(dialog, kVideoFormatList, current);
    ComPtr<IFormatInfo> format;
    HRESULT hr = device->GetFormat(current, format.Out());
    if (SUCCEEDED(hr)) hr = FillFrameRateList(dialog, format.Get());
    return hr;
}

void FillAudioFormatList(HWND dialog, AudioDevice* device)
{
    ClearList(dialog, kAudioFormatList);
    if (!device) return;
    AudioFormat* format = nullptr;
    for (int i = 0; SUCCEEDED(device->GetFormat(i, &format)); ++i)
        AddEntry(dialog, kAudioFormatList, format->GetSubtypeName());
    Select(dialog, kAudioFormatList, device->GetCurrentFormatIndex());
}

void CentreOverParent(HWND dialog)
{
    const HWND parent = GetParent(dialog);
    RECT client{};
    if (!parent || !GetClientRect(parent, &client)) return;
    RECT own{};
    GetWindowRect(dialog, &own);
    POINT topLeft{(client.right - (own.right - own.left)) / 2, (client.bottom - (own.bottom - own.top)) / 2};
    ClientToScreen(parent, &topLeft);
    SetWindowPos(dialog, nullptr, topLeft.x, topLeft.y, 0, 0,
                 SWP_ASYNCWINDOWPOS | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Camera lock held.
void FillVideoLists(HWND dialog, PreviewDialogHost& host, IDeviceEnumerator* enumerator, bool* noFormats)
{
    ClearList(dialog, kVideoDeviceList);
    const int count = enumerator->GetDeviceCount(TRUE);
    if (count <= 0) {
        ClearList(dialog, kVideoFormatList);
        ClearList(dialog, kFrameRateList);
        ClearList(dialog, kFlickerList);
        return;
    }
    for (int i = 0; i < count; ++i) {
        ComPtr<IDeviceInfo> device;
        AddEntry(dialog, kVideoDeviceList,
                 SUCCEEDED(enumerator->GetDevice(i, TRUE, device.Out())) ? device->GetFriendlyName() : L"");
    }
    const PreviewChoices choices = ChoicesOf(host);
    const int selected =
        choices.videoDeviceIndex >= 0 && choices.videoDeviceIndex < count ? choices.videoDeviceIndex : 0;
    Select(dialog, kVideoDeviceList, selected);

    ClearList(dialog, kFlickerList);
    for (const std::wstring& name : host.FlickerNames()) AddEntry(dialog, kFlickerList, name);
    SelectOrDefault(dialog, kFlickerList, choices.flicker);

    ComPtr<IDeviceInfo> device;
    enumerator->GetDevice(SelectionOf(dialog, kVideoDeviceList), TRUE, device.Out());
    FillFormatList(dialog, device.Get(), noFormats);
}

void FillAudioLists(HWND dialog, PreviewDialogHost& host)
{
    ClearList(dialog, kAudioDeviceList);
    AudioEnumerator* audio = GetAudioEnumerator();
    if (!audio || audio->GetDeviceCount() <= 0) {
        ClearList(dialog, kAudioFormatList);
        return;
    }
    AudioDevice* device = nullptr;
    for (int i = 0; SUCCEEDED(audio->GetDevice(i, &device)); ++i) AddEntry(dialog, kAudioDeviceList, device->GetName());
    const int index = ChoicesOf(host).audioDeviceIndex;
    Select(dialog, kAudioDeviceList, index);
    device = nullptr;
    if (SUCCEEDED(audio->GetDevice(index, &device))) FillAudioFormatList(dialog, device);
}

void FillSettingsDialog(HWND dialog, PreviewDialogHost& host)
{
    CentreOverParent(dialog);

    FitControlFont(dialog, GetLocalizedString(L"F0z-JX-Cv5.title").c_str(), 9, false);
    for (const LocalisedText& text : kTexts)
        FitControlFont(GetDlgItem(dialog, text.id), GetLocalizedString(text.key).c_str(), 9, false);
    WriteLog("Finish initializing setting dialog string.");

    bool noFormats = false;
    {
        ScopedLock camera(host.CameraLock());
        if (IDeviceEnumerator* enumerator = host.DeviceEnumerator()) FillVideoLists(dialog, host, enumerator, &noFormats);
    }

    const PreviewChoices choices = ChoicesOf(host);
    ClearList(dialog, kQualityList);
    for (const std::wstring& name : host.QualityNames()) AddEntry(dialog, kQualityList, name);
    SelectOrDefault(dialog, kQualityList, choices.quality);

    ClearList(dialog, kLanguageList);
    for (const LanguageEntry& language : host.Languages())
        if (!language.titleKey.empty()) AddEntry(dialog, kLanguageList, GetLocalizedString(language.titleKey));
    Select(dialog, kLanguageList, choices.languageIndex);

    FillAudioLists(dialog, host);
    SetDlgItemTextW(dialog, kFolderEdit, choices.recordFolder.c_str());
    if (noFormats) ShowUsbMessage(host);
}

// The language whose title the entry shows (the first language when none has it).
void StoreLanguage(HWND dialog, PreviewDialogHost& host)
{
    const int selection = SelectionOf(dialog, kLanguageList);
    if (selection < 0) return;
    const std::wstring shown = EntryText(dialog, kLanguageList, selection);
    const std::vector<LanguageEntry>& languages = host.Languages();
    if (languages.empty()) return;
    const LanguageEntry* chosen = &languages.front();
    for (const LanguageEntry& language : languages) {
        if (!language.titleKey.empty() && GetLocalizedString(language.titleKey) == shown) {
            chosen = &language;
            break;
        }
    }
    SetRegistryDword(L"LanguageID", chosen->id);
}

void OnSettingsSelChange(HWND dialog, PreviewDialogHost& host, int id, WORD notification)
{
    const int deviceSelection = SelectionOf(dialog, kVideoDeviceList);
    const int formatSelection = SelectionOf(dialog, kVideoFormatList);
    const int audioSelection = SelectionOf(dialog, kAudioDeviceList);

    switch (id) {
    case kVideoDeviceList:
    case kVideoFormatList: {
        if (notification != CBN_SELCHANGE) break;
        bool noFormats = false;
        {
            // The worker rebuilds the list under this lock on a device change.
            ScopedLock camera(host.CameraLock());
            ComPtr<IDeviceInfo> device;
            IDeviceEnumerator* enumerator = host.DeviceEnumerator();
            if (enumerator && deviceSelection >= 0) enumerator->GetDevice(deviceSelection, TRUE, device.Out());
            if (id == kVideoDeviceList && device) {
                FillFormatList(dialog, device.Get(), &noFormats);
            } else if (id == kVideoFormatList && device && formatSelection >= 0) {
                ComPtr<IFormatInfo> format;
                if (SUCCEEDED(device->GetFormat(formatSelection, format.Out()))) FillFrameRateList(dialog, format.Get());
            }
        }
        if (noFormats) ShowUsbMessage(host);
        break;
    }
    case kAudioDeviceList:
        if (notification == CBN_SELCHANGE && audioSelection >= 0) {
            AudioEnumerator* audio = GetAudioEnumerator();
            AudioDevice* microphone = nullptr;
            if (audio && SUCCEEDED(audio->GetDevice(audioSelection, &microphone)))
                FillAudioFormatList(dialog, microphone);
        }
        break;
    case kQualityList:
        if (const int selection = SelectionOf(dialog, kQualityList); selection >= 0) {
            ChangeChoices(host, [selection](PreviewChoices& choices) { choices.quality = selection; });
            SetRegistryDword(L"VideoQuality", static_cast<DWORD>(selection));
        }
        break;
    case kFlickerList:
        if (const int selection = SelectionOf(dialog, kFlickerList); selection >= 0) {
            ChangeChoices(host, [selection](PreviewChoices& choices) { choices.flicker = selection; });
            SetRegistryDword(L"VideoFlicker", static_cast<DWORD>(selection));
        }
        break;
    case kLanguageList:
        // Typing into the list's edit field is no choice of a language.
        if (notification == CBN_SELCHANGE) StoreLanguage(dialog, host);
        break;
    default: break;
    }
}

HRESULT ApplySettingsDialog(HWND dialog, PreviewDialogHost& host)
{
    const int deviceSelection = SelectionOf(dialog, kVideoDeviceList);
    const int formatSelection = SelectionOf(dialog, kVideoFormatList);
    const int rateSelection = SelectionOf(dialog, kFrameRateList);
    HRESULT hr = S_OK;
    // The camera list and the chosen camera's formats change only under this lock.
    ScopedLock camera(host.CameraLock());
    IDeviceEnumerator* enumerator = host.DeviceEnumerator();
    ComPtr<IDeviceInfo> device;
    if (deviceSelection >= 0 && formatSelection >= 0 && rateSelection >= 0 && enumerator &&
        deviceSelection < enumerator->GetDeviceCount(TRUE)) {
        ChangeChoices(host, [deviceSelection](PreviewChoices& choices) { choices.videoDeviceIndex = deviceSelection; });
        hr = enumerator->GetDevice(deviceSelection, TRUE, device.Out());
        if (SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(SetRegistryString(L"PreviewDeviceName", device->GetFriendlyName()));
        if (SUCCEEDED(hr)) hr = device->SetCurrentFormatIndex(formatSelection);
        ComPtr<IFormatInfo> format;
        if (SUCCEEDED(hr)) hr = device->GetFormat(formatSelection, format.Out());
        if (SUCCEEDED(hr)) hr = format->SelectRate(rateSelection);
        if (SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(SetRegistryString(L"PreviewResolution", format->GetDescription()));
    }
    if (device) hr = device->SetUserValue(ChoicesOf(host).flicker);

    const int audioSelection = SelectionOf(dialog, kAudioDeviceList);
    const int audioFormatSelection = SelectionOf(dialog, kAudioFormatList);
    if (audioSelection >= 0 && audioFormatSelection >= 0) {
        ChangeChoices(host, [audioSelection](PreviewChoices& choices) { choices.audioDeviceIndex = audioSelection; });
        WriteLog("Point OK: audioDeviceIndex = %d", audioSelection);
        AudioEnumerator* audio = GetAudioEnumerator();
        AudioDevice* microphone = nullptr;
        hr = audio ? audio->GetDevice(audioSelection, &microphone) : E_FAIL;
        if (SUCCEEDED(hr)) hr = microphone->SetCurrentFormatIndex(audioFormatSelection);
    }
    return hr;
}

int CALLBACK BrowseFolderCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data)
{
    if (message == BFFM_INITIALIZED) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH] = {};
        if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

void BrowseRecordFolder(HWND dialog, PreviewDialogHost& host)
{
    const std::wstring start = ItemText(dialog, kFolderEdit, kFolderLimit);
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW browse{};
    browse.hwndOwner = dialog;
    browse.pszDisplayName = displayName;
    browse.lpfn = BrowseFolderCallback;
    browse.lParam = reinterpret_cast<LPARAM>(start.c_str());
    TaskMemory<ITEMIDLIST> chosen(SHBrowseForFolderW(&browse));
    if (!chosen) return;
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(chosen.Get(), path)) return;
    if (path[0] == L'\0' || ChoicesOf(host).recordFolder == path) return;
    SetDlgItemTextW(dialog, kFolderEdit, path);
    SetRegistryString(L"RecordPath", path);
    const std::wstring folder = path;
    ChangeChoices(host, [&folder](PreviewChoices& choices) { choices.recordFolder = folder; });
}

void EndSettingsDialog(HWND dialog, PreviewDialogHost& host, INT_PTR result)
{
    EndDialog(dialog, result);
    host.SetSettingsDialog(nullptr);
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* host = reinterpret_cast<PreviewDialogHost*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (host) {
            FillSettingsDialog(dialog, *host);
            host->SetSettingsDialog(dialog);
        }
        return TRUE;
    }
    PreviewDialogHost* host = HostOf(dialog);
    if (message == WM_DESTROY) {
        ReleaseFittedFonts(dialog);
        return FALSE;
    }
    if (!host) return FALSE;
    switch (message) {
    case kSettingsRefreshMessage: FillSettingsDialog(dialog, *host); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case kVideoFormatList:
        case kVideoDeviceList:
        case kQualityList:
        case kFlickerList:
        case kAudioDeviceList:
        case kLanguageList: OnSettingsSelChange(dialog, *host, id, HIWORD(wParam)); return TRUE;
        case kChooseFolderButton: BrowseRecordFolder(dialog, *host); return TRUE;
        case IDOK: {
            // The whole folder as the browser gives it: a shorter cut names another folder.
            const std::wstring folder = ItemText(dialog, kFolderEdit, kFolderLimit);
            // Every snapshot goes to this folder: one in which no picture can be written is
            // refused, and the dialog stays open for another.
            if (!EnsureWritableFolder(folder.c_str())) {
                WriteLog("Point OK: the folder for the pictures cannot be used: %s",
                         WideToMultiByte(folder.c_str(), CP_UTF8).c_str());
                const std::wstring message =
                    folder.empty() ? GetLocalizedString(L"Please choose a folder for the pictures.")
                                   : GetLocalizedString(L"Pictures cannot be saved in this folder:") + L"\n" + folder;
                ShowMessageDialog(dialog, message.c_str(), true);
                return TRUE;
            }
            SetRegistryString(L"RecordPath", folder);
            ChangeChoices(*host, [&folder](PreviewChoices& choices) { choices.recordFolder = folder; });
            ApplySettingsDialog(dialog, *host);
            EndSettingsDialog(dialog, *host, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndSettingsDialog(dialog, *host, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    }
    case WM_CLOSE: EndSettingsDialog(dialog, *host, 0); return FALSE;
    default: return FALSE;
    }
}
} // namespace

INT_PTR RunSettingsDialog(HWND owner, PreviewDialogHost& host)
{
    const ModalDialogScope modal;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSettingsDialogTemplateId), owner,
                           SettingsDialogProc, reinterpret_cast<LPARAM>(&host));
}
