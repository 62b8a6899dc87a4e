#include <shell/Localization.h>

#include "BuiltInTexts.h"
#include <framework/Utilities.h>

#include <cwchar>

const wchar_t kIntervalTimeFormatKey[] = L"%d hours %d minutes %d seconds";

namespace
{
const wchar_t kProductNameKey[] = L"CFBundleName";
const wchar_t kDefaultProductName[] = L"Veltrix Pro";
const wchar_t kSystemDefaultTitleKey[] = L"e4u-Ot-phP.title";
const wchar_t kFirstLanguageTitleKey[] = L"w5b-Rt-zuZ.title";
const wchar_t kDefaultFolder[] = L"en.lproj";
constexpr DWORD kIniValueCharacters = 512; // values up to 511 characters

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A language folder is named by one plain folder name, never a path that leaves "Resources".
bool IsPlainFolderName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

std::wstring ReadIniValue(const std::wstring& iniPath, const std::wstring& section, const wchar_t* key)
{
    wchar_t value[kIniValueCharacters] = {};
    GetPrivateProfileStringW(section.c_str(), key, L"", value, kIniValueCharacters, iniPath.c_str());
    return value;
}

// The positions of positional conversions ("%1$d") are dropped, leaving plain "%d". Every
// "$", "1", "2" and "3" of the text goes, not only those of a position: deliberately, as the
// tables' texts have always been read.
void StripConversionPositions(std::wstring& text)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (const wchar_t c : text)
        if (c != L'$' && c != L'1' && c != L'2' && c != L'3') kept.push_back(c);
    text.swap(kept);
}
} // namespace

Localization::Localization(std::wstring resourcesFolder) : m_resourcesFolder(std::move(resourcesFolder)) {}

void Localization::SetResourcesFolder(std::wstring resourcesFolder)
{
    m_resourcesFolder = std::move(resourcesFolder);
}

std::wstring Localization::FindTableFile(const wchar_t* name) const
{
    for (const wchar_t* folder : {L"en.lproj\\", L"zh-Hant.lproj\\"}) {
        const std::wstring path = m_resourcesFolder + folder + name;
        if (IsFile(path)) return path;
    }
    if (m_resourcesFolder.empty()) return std::wstring();
    std::wstring root = m_resourcesFolder;
    if (root.back() == L'\\') root.pop_back();
    return FindFirstFileInTree(root, name);
}

void Localization::LoadInfoPlist()
{
    m_texts[kProductNameKey] = kDefaultProductName;
    const std::wstring path = FindTableFile(L"InfoPlist.strings");
    if (path.empty()) return;
    StringsFile::Read(path, [this](StringsEntry& entry) { m_texts[entry.key] = std::move(entry.text); });
}

bool Localization::IsLanguageFolder(const std::wstring& name) const
{
    return IsPlainFolderName(name) && IsFolder(m_resourcesFolder + name);
}

void Localization::AddLanguageEntry(const std::wstring& titleKey)
{
    const std::wstring section = titleKey.substr(0, titleKey.find(L'.'));
    const std::wstring iniPath = m_resourcesFolder + L"Language.ini";
    // "LandID" and "LandFolder" are the keys that "Language.ini" files hold: deliberate.
    const std::wstring idText = ReadIniValue(iniPath, section, L"LandID");
    std::wstring folder = ReadIniValue(iniPath, section, L"LandFolder");
    if (!IsLanguageFolder(folder)) folder.clear();
    if (idText.empty() || folder.empty()) return;
    const LANGID id = static_cast<LANGID>(wcstoul(idText.c_str(), nullptr, 10));
    m_languages.push_back(LanguageEntry{id, std::move(folder), titleKey});
}

void Localization::LoadLanguageList()
{
    m_languages.clear();
    const std::wstring path = FindTableFile(L"QVSDeviceSettings.strings");
    if (path.empty()) return;
    bool languagesFollow = false;
    StringsFile::Read(path, [this, &languagesFollow](StringsEntry& entry) {
        if (entry.key == kSystemDefaultTitleKey) {
            m_languages.push_back(LanguageEntry{0, kDefaultFolder, entry.key});
            return;
        }
        if (entry.key == kFirstLanguageTitleKey) languagesFollow = true;
        if (languagesFollow) AddLanguageEntry(entry.key);
    });
}

void Localization::LoadLanguage(LANGID language)
{
    if (language == 0) language = GetSystemDefaultLangID();
    m_languageFolder = kDefaultFolder;
    for (size_t i = 1; i < m_languages.size(); ++i)
        if (m_languages[i].id == language) m_languageFolder = m_languages[i].folder;

    const std::wstring folder = m_resourcesFolder + m_languageFolder + L"\\";
    for (const BuiltInTable& table : kBuiltInTables) {
        for (size_t i = 0; i < table.count; ++i) m_texts[table.texts[i].key] = table.texts[i].text;
        const bool localizable = table.texts == kBuiltInTables[0].texts;
        StringsFile::Read(folder + table.fileName, [this, localizable](StringsEntry& entry) {
            if (entry.key == kIntervalTimeFormatKey) {
                // The text is used as a format for three integers: anything else is refused,
                // whichever table brings it (the positions are dropped in the messages table).
                if (localizable) StripConversionPositions(entry.text);
                if (!IsThreeIntegerFormat(entry.text)) entry.text = kIntervalTimeFormatKey;
            }
            m_texts[entry.key] = std::move(entry.text);
        });
    }
}

std::wstring Localization::GetLocalizedString(const std::wstring& key) const
{
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? std::wstring() : found->second;
}

Localization& ProcessLocalization()
{
    static Localization localization;
    return localization;
}

namespace
{
Localization& ProgramLocalization()
{
    Localization& localization = ProcessLocalization();
    if (localization.ResourcesFolder().empty()) {
        if (GetAppDirectory().empty()) CaptureAppDirectory();
        localization.SetResourcesFolder(GetAppDirectory() + L"Resources\\");
    }
    return localization;
}
} // namespace

void LoadInfoPlist()
{
    ProgramLocalization().LoadInfoPlist();
}
void LoadLanguageList()
{
    ProgramLocalization().LoadLanguageList();
}
void LoadLanguage(LANGID language)
{
    ProgramLocalization().LoadLanguage(language);
}
std::wstring GetLocalizedString(const std::wstring& key)
{
    return ProcessLocalization().GetLocalizedString(key);
}
std::vector<LanguageEntry> GetLanguageList()
{
    return ProcessLocalization().GetLanguageList();
}
