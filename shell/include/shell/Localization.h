#pragma once
// Localisation tables: every text the program shows is looked up by key in one process-wide
// table, filled once at start-up with the built-in English texts, each overridden by the
// `.strings` table of the chosen language below the program's "Resources" folder.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct LanguageEntry
{
    LANGID id;
    std::wstring folder;   // such as "en.lproj"; below "Resources"
    std::wstring titleKey; // the key whose text names the language
};

// One key and text of a `.strings` table.
struct StringsEntry
{
    std::wstring key;
    std::wstring text;
};

namespace StringsFile
{
constexpr size_t kLineLimit = 511; // a longer line ends the reading of a file

// Drops the one-line comment forms from a line, as the table format defines them.
void RemoveComment(std::wstring& line);

// Parses one line (comments already removed): false for an empty line, which makes no entry.
bool ParseEntry(const std::wstring& line, StringsEntry& entry);

// Decodes a table file's bytes by their byte-order mark (UTF-8, UTF-16 LE or BE, else one
// character per byte) into wide text.
std::wstring Decode(const char* bytes, size_t count);

// Reads a table file and hands every entry to the sink, in file order; false when the file
// cannot be opened (nothing is handed over then).
bool Read(const std::wstring& path, const std::function<void(StringsEntry&)>& sink);
} // namespace StringsFile

// The interval-timer format accepted from a table: exactly three plain "%d" conversions and
// nothing else but "%%", so the text is safe to format three integers with.
bool IsThreeIntegerFormat(const std::wstring& text);

// The key of the interval-timer format, which is also its built-in English text.
extern const wchar_t kIntervalTimeFormatKey[];

// One set of tables and languages. The program uses the process-wide one through the free
// functions below; tests make their own over a folder of their own.
class Localization
{
public:
    // resourcesFolder: the folder holding "Language.ini" and the ".lproj" folders, with its
    // trailing backslash.
    explicit Localization(std::wstring resourcesFolder = std::wstring());

    void SetResourcesFolder(std::wstring resourcesFolder);
    const std::wstring& ResourcesFolder() const { return m_resourcesFolder; }

    void LoadInfoPlist();
    void LoadLanguageList();
    void LoadLanguage(LANGID language);

    std::wstring GetLocalizedString(const std::wstring& key) const;
    std::vector<LanguageEntry> GetLanguageList() const { return m_languages; }
    // The folder that the last LoadLanguage chose, such as "en.lproj".
    const std::wstring& LanguageFolder() const { return m_languageFolder; }

private:
    // The first existing file of that name: in "en.lproj", in "zh-Hant.lproj", else anywhere
    // below the resources folder. Empty when there is none.
    std::wstring FindTableFile(const wchar_t* name) const;
    void AddLanguageEntry(const std::wstring& titleKey);
    bool IsLanguageFolder(const std::wstring& name) const;

    std::wstring m_resourcesFolder;
    std::map<std::wstring, std::wstring> m_texts;
    std::vector<LanguageEntry> m_languages;
    std::wstring m_languageFolder;
};

// The process-wide tables. The loads run once on the user-interface thread during start-up,
// over the "Resources" folder of the program folder; lookups from any thread afterwards.
Localization& ProcessLocalization();
void LoadInfoPlist();
void LoadLanguageList();
void LoadLanguage(LANGID language);
std::wstring GetLocalizedString(const std::wstring& key);
std::vector<LanguageEntry> GetLanguageList();
