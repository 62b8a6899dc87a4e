/*
 * Checks how localized texts are read from ".strings" tables, merged with built-in texts and
 * looked up by key. Table tests cover single lines first: a line loses its comments, then is
 * parsed into a key and a text. The fixture writes tables and "Language.ini" into a temporary
 * folder, has a Localization object load them, and compares what lookups return. Loading again
 * after a file has changed is part of several tests, so the order of writes and loads matters. The
 * last test runs the process-wide functions against the tables installed with the program.
 */
#include <shell/Localization.h>

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ShellTest;

namespace
{
// A resources folder of the test's own: "Language.ini" and ".lproj" folders below it.
class LocalizationTest : public testing::Test
{
protected:
    // The result is not looked at; if the folder could not be made, the write of a file into it
    // fails visibly instead.
    void Folder(const std::wstring& name) { CreateDirectoryW((m_resources / name).c_str(), nullptr); }
    // Writes the bytes just as given, without a mark. A failed ASSERT leaves only this helper, not
    // the calling test, which goes on with the failure recorded.
    void Ascii(const std::wstring& relative, const std::string& text)
    {
        ASSERT_TRUE(WriteBytes(m_resources / relative, text));
    }
    void Utf8WithMark(const std::wstring& relative, const std::wstring& text)
    {
        ASSERT_TRUE(WriteBytes(m_resources / relative, kUtf8Mark + Utf8(text)));
    }
    void Utf16WithMark(const std::wstring& relative, const std::wstring& text, bool bigEndian)
    {
        ASSERT_TRUE(
            WriteBytes(m_resources / relative, (bigEndian ? kUtf16BeMark : kUtf16LeMark) + Utf16(text, bigEndian)));
    }

    // Must stay above m_localization: members are built in order of declaration, and the next one
    // takes its path from this folder. Destruction runs the other way round, so the folder
    // outlives its user.
    TestFolder m_resources{L"veltrix-l10n"};
    Localization m_localization{m_resources.Path()};
};

// When makesEntry is false, key and text are not compared and stand empty.
struct LineCase
{
    const wchar_t* line;
    bool makesEntry;
    const wchar_t* key;
    const wchar_t* text;
};

TEST(StringsLine, CommentsAndQuotes)
{
    const LineCase cases[] = {
        {L"\"Brightness\" = \"Helligkeit\";", true, L"Brightness", L"Helligkeit"},
        {L"\"k\"=\"v\"", true, L"k", L"v"},
        {L"\"k\" = \"v\"; /* a note */", true, L"k", L"v"},
        {L"\"k\" = \"v\"; // not a comment", true, L"k", L"v"},
        {L"/* \"k\" = \"v\"; */", false, L"", L""},
        {L"/* start of a comment over lines", false, L"", L""},
        {L"end of a comment */ \"k\" = \"v\";", true, L"k", L"v"},
        {L"\"k\" = \"v /* open", true, L"k", L"v "},
        {L"\"a /* b */ c\" = \"d\";", true, L"a  c", L"d"},
        {L"x */ y /* z", true, L"", L""},
        {L"\"back\\\" = \"slash\";", true, L"back\\", L"slash"},
        {L"\"say \\\"hi\\\"\" = \"x\";", true, L"say \\", L""},
        {L"no quotes at all", true, L"", L""},
        {L"\"only a key", true, L"only a key", L""},
        {L"\"k\" = \"to the end", true, L"k", L"to the end"},
        {L"\"k\" \"\"", true, L"k", L""},
        {L"", false, L"", L""},
    };
    for (const LineCase& c : cases) {
        // A copy, because RemoveComment changes the line in place and the failure messages show
        // the original.
        std::wstring line = c.line;
        StringsFile::RemoveComment(line);
        StringsEntry entry;
        const bool made = StringsFile::ParseEntry(line, entry);
        EXPECT_EQ(c.makesEntry, made) << testing::PrintToString(std::wstring(c.line));
        // Key and text mean something only when an entry was both expected and made.
        if (!made || !c.makesEntry) continue;
        EXPECT_EQ(c.key, entry.key) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(c.text, entry.text) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST(StringsLine, IntervalFormatAcceptsExactlyThreeIntegers)
{
    // A text that passes can be given to a printf-style call with exactly three int arguments. The
    // rule is stricter than printf itself: "%5d" would also take an int but is refused, as are
    // "%ld", "%n" and a lone percent sign at the end. A doubled percent sign consumes no argument
    // and is allowed.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"%d hours %d minutes %d seconds", true},
        {L"%d Stunden %d Minuten %d Sekunden", true},
        {L"%d:%d:%d (100%%)", true},
        {L"%d %d", false},
        {L"%d %d %d %d", false},
        {L"%s %d %d", false},
        {L"%d %d %n", false},
        {L"%d %d %5d", false},
        {L"%d %d %ld", false},
        {L"%d %d %d %", false},
        {L"no conversions", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, IsThreeIntegerFormat(c.first)) << testing::PrintToString(std::wstring(c.first));
}

TEST_F(LocalizationTest, BuiltInTextsWithoutFilesAndUnknownKeys)
{
    // The resources folder is empty here, so whatever these three calls leave behind comes from
    // the program itself.
    m_localization.LoadInfoPlist();
    m_localization.LoadLanguageList();
    m_localization.LoadLanguage(0);

    EXPECT_EQ(L"Veltrix Pro", m_localization.GetLocalizedString(L"CFBundleName"));
    EXPECT_EQ(L"Brightness", m_localization.GetLocalizedString(L"Brightness"));
    EXPECT_EQ(L"Veltrix Pro", m_localization.GetLocalizedString(L"1Xt-HY-uBw.title"));
    EXPECT_EQ(L"Show / Hide Toolbar", m_localization.GetLocalizedString(L"UeF-S7-l41.ibShadowedToolTip"));
    EXPECT_EQ(L"(System Default)", m_localization.GetLocalizedString(L"e4u-Ot-phP.title"));
    EXPECT_EQ(L"Interval Timer", m_localization.GetLocalizedString(L"vAh-k0-CfV.title"));
    EXPECT_EQ(L"Add to Custom Colors", m_localization.GetLocalizedString(L"Add to Custom Colors"));
    // A key that is not known gives an empty text, not the key itself, so a missing translation
    // shows as nothing.
    EXPECT_EQ(L"", m_localization.GetLocalizedString(L"No such key"));
    EXPECT_EQ(L"", m_localization.GetLocalizedString(L""));
    // Without a device settings table there are no rows to build the list from, not even one for
    // the system default. The language folder still falls back to English.
    EXPECT_TRUE(m_localization.GetLanguageList().empty());
    EXPECT_EQ(L"en.lproj", m_localization.LanguageFolder());
}

// One table per encoding, loaded by a single call, so the encoding must be recognised file by
// file: UTF-16 in both byte orders, UTF-8 with a mark, and bytes without a mark.
TEST_F(LocalizationTest, EncodingsOfTheTableFiles)
{
    Folder(L"en.lproj");
    Utf16WithMark(L"en.lproj\\Localizable.strings",
                  L"\"Brightness\" = \"Helligkeit \x00E4\x20AC\";\r\n\"Zoom\" = \"Vergr\x00F6\x00DF\x65E5\";\r\n",
                  false);
    Utf8WithMark(L"en.lproj\\ColorPick.strings", L"\"Color\" = \"Farbe \x00E4\x20AC\";\n\"Hue:\" = \"Farbton:\";\n");
    Utf16WithMark(L"en.lproj\\MainMenu.strings", L"\"2nK-dY-ZMc.title\" = \"Bearbeiten \x0416\";\n", true);
    // Without a mark every byte is one character: UTF-8 "ä" reads as two.
    Ascii(L"en.lproj\\QVSIntervalTimer.strings",
          "\"jRD-MR-XuB.title\" = \"Stunden\";\n\"k9W-bp-SKk.title\" = \"Min\xC3\xA4\";\n");

    // LoadLanguageList has not run, so 1033 has no entry and the load takes the English folder by
    // default.
    m_localization.LoadLanguage(1033);
    EXPECT_EQ(L"Helligkeit \x00E4\x20AC", m_localization.GetLocalizedString(L"Brightness"));
    EXPECT_EQ(L"Vergr\x00F6\x00DF\x65E5", m_localization.GetLocalizedString(L"Zoom"));
    EXPECT_EQ(L"Farbe \x00E4\x20AC", m_localization.GetLocalizedString(L"Color"));
    EXPECT_EQ(L"Farbton:", m_localization.GetLocalizedString(L"Hue:"));
    EXPECT_EQ(L"Bearbeiten \x0416", m_localization.GetLocalizedString(L"2nK-dY-ZMc.title"));
    EXPECT_EQ(L"Stunden", m_localization.GetLocalizedString(L"jRD-MR-XuB.title"));
    // The bytes C3 and A4 each became a character of their own, instead of the one letter they
    // would form in UTF-8.
    EXPECT_EQ(L"Min\x00C3\x00A4", m_localization.GetLocalizedString(L"k9W-bp-SKk.title"));
    EXPECT_EQ(L"Freeze", m_localization.GetLocalizedString(L"Freeze")); // not in the file: built-in
}

TEST_F(LocalizationTest, LaterTablesBuiltInsReplaceEarlierFileEntries)
{
    Folder(L"en.lproj");
    // "OK" is a built-in of the colour table, which loads after this one.
    Ascii(L"en.lproj\\Localizable.strings", "\"OK\" = \"Okay\";\n\"Own key\" = \"kept\";\n");
    // "OK" first takes "Okay" from the file, then the colour table's built-in text replaces it.
    // "Own key" has no built-in text in any table, so nothing overwrites it.
    m_localization.LoadLanguage(1033);
    EXPECT_EQ(L"OK", m_localization.GetLocalizedString(L"OK"));
    EXPECT_EQ(L"kept", m_localization.GetLocalizedString(L"Own key"));
}

TEST_F(LocalizationTest, LineTooLongEndsTheFile)
{
    Folder(L"en.lproj");
    // The text of 600 characters makes the second line too long for the reader. "Rotate" stands
    // before it and is taken; "Zoom" and "Freeze" fall back to their built-in texts, although the
    // line for "Freeze" is well formed.
    Ascii(L"en.lproj\\Localizable.strings",
          "\"Rotate\" = \"Drehen\";\n\"Zoom\" = \"" + std::string(600, 'z') + "\";\n\"Freeze\" = \"Einfrieren\";\n");
    m_localization.LoadLanguage(1033);
    EXPECT_EQ(L"Drehen", m_localization.GetLocalizedString(L"Rotate"));
    EXPECT_EQ(L"Zoom", m_localization.GetLocalizedString(L"Zoom"));
    EXPECT_EQ(L"Freeze", m_localization.GetLocalizedString(L"Freeze"));
}

TEST_F(LocalizationTest, IntervalFormatPositionsAreStrippedAndHostileTextsRefused)
{
    struct Case
    {
        std::string fileText;
        const wchar_t* stored;
    };
    // Positions are dropped by removing digits and dollar signs, so "%1$d" becomes "%d". That also
    // takes the plain 12 out of the second text and leaves two spaces behind. The result must then
    // pass the three-integer rule: "%1$s" turns into "%s" and is refused, and the built-in format
    // stays.
    const Case cases[] = {
        {"%1$d Stunden %2$d Minuten %3$d Sekunden", L"%d Stunden %d Minuten %d Sekunden"},
        {"%1$d h 12 %2$d m %3$d s", L"%d h  %d m %d s"},
        {"%1$s %2$s %3$s", L"%d hours %d minutes %d seconds"},
        {"%d %d %d %n", L"%d hours %d minutes %d seconds"},
        {"%d %d %d %d %d", L"%d hours %d minutes %d seconds"},
        {"%x hours", L"%d hours %d minutes %d seconds"},
    };
    Folder(L"en.lproj");
    for (const Case& c : cases) {
        Ascii(L"en.lproj\\Localizable.strings", "\"%d hours %d minutes %d seconds\" = \"" + c.fileText + "\";\n");
        // The same object loads again for each case. A refused text therefore has to bring back
        // the built-in format and not leave the one accepted in the case before.
        m_localization.LoadLanguage(1033);
        EXPECT_EQ(c.stored, m_localization.GetLocalizedString(kIntervalTimeFormatKey)) << c.fileText;
    }
    // A later table that brings the key is held to the same rule (its positions are not
    // dropped: only the messages table does that).
    Ascii(L"en.lproj\\Localizable.strings", "\"%d hours %d minutes %d seconds\" = \"%d h %d m %d s\";\n");
    for (const wchar_t* later : {L"en.lproj\\MainMenu.strings", L"en.lproj\\QVSIntervalTimer.strings"}) {
        // The messages table above holds an acceptable format, yet the built-in one is expected
        // here, not "%d h %d m %d s". The refused later table puts the built-in text back.
        Ascii(later, "\"%d hours %d minutes %d seconds\" = \"%s %s %s %n\";\n");
        m_localization.LoadLanguage(1033);
        EXPECT_EQ(L"%d hours %d minutes %d seconds", m_localization.GetLocalizedString(kIntervalTimeFormatKey))
            << later;
        Ascii(later, "\"%d hours %d minutes %d seconds\" = \"%d St. %d Min. %d Sek.\";\n");
        m_localization.LoadLanguage(1033);
        EXPECT_EQ(L"%d St. %d Min. %d Sek.", m_localization.GetLocalizedString(kIntervalTimeFormatKey)) << later;
        // Removed so that the second pass is decided by its own table and not by what the first
        // one left.
        DeleteFileW((m_resources / later).c_str());
    }

    // The rule is the interval-timer format's alone: other texts keep their digits.
    Ascii(L"en.lproj\\Localizable.strings", "\"Zoom\" = \"Zoom 1:2 $3\";\n");
    m_localization.LoadLanguage(1033);
    EXPECT_EQ(L"Zoom 1:2 $3", m_localization.GetLocalizedString(L"Zoom"));
}

TEST_F(LocalizationTest, InfoPlistSearchOrder)
{
    // The files are added from the weakest place to the strongest and none is taken away, so each
    // load must prefer the newcomer: built-in text, then a file found anywhere in the tree, then
    // zh-Hant.lproj, then en.lproj.
    m_localization.LoadInfoPlist();
    EXPECT_EQ(L"Veltrix Pro", m_localization.GetLocalizedString(L"CFBundleName"));

    Folder(L"xx.lproj");
    Folder(L"xx.lproj\\nested");
    Ascii(L"xx.lproj\\nested\\InfoPlist.strings", "\"CFBundleName\" = \"From the tree\";\n");
    m_localization.LoadInfoPlist();
    EXPECT_EQ(L"From the tree", m_localization.GetLocalizedString(L"CFBundleName"));

    Folder(L"zh-Hant.lproj");
    Ascii(L"zh-Hant.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"Traditional\";\n");
    m_localization.LoadInfoPlist();
    EXPECT_EQ(L"Traditional", m_localization.GetLocalizedString(L"CFBundleName"));

    Folder(L"en.lproj");
    Utf8WithMark(L"en.lproj\\InfoPlist.strings", L"\"CFBundleName\" = \"English name\";\n");
    m_localization.LoadInfoPlist();
    EXPECT_EQ(L"English name", m_localization.GetLocalizedString(L"CFBundleName"));
}

TEST_F(LocalizationTest, LanguageListFromTheDeviceTableAndLanguageIni)
{
    // There is no fr.lproj, which is what keeps the French row out of the list.
    Folder(L"en.lproj");
    Folder(L"de.lproj");
    Folder(L"de2.lproj");
    // Rows are tied to "Language.ini" by their key without ".title", so "de1-Ab-cde.title" looks
    // for the section [de1-Ab-cde]. Of the nine rows four end up in the list: the system default,
    // English and the two German ones. The French text is split into two literals because the
    // letter "a" after "\xE7" would be read as another hexadecimal digit.
    Ascii(L"en.lproj\\QVSDeviceSettings.strings",
          "\"jPJ-pY-7W2.title\" = \"Language\";\n"
          "\"e4u-Ot-phP.title\" = \"(System Default)\";\n"
          "\"not-a-lang.title\" = \"before the first language\";\n"
          "\"w5b-Rt-zuZ.title\" = \"English\";\n"
          "\"de1-Ab-cde.title\" = \"Deutsch\";\n"
          "\"fr1-Ab-cde.title\" = \"Fran\xE7"
          "ais\";\n"                               // folder missing
          "\"it1-Ab-cde.title\" = \"Italiano\";\n" // no LandID
          "\"ev1-Ab-cde.title\" = \"Evil\";\n"     // folder outside Resources
          "\"de2-Ab-cde.title\" = \"Deutsch 2\";\n");
    Ascii(L"Language.ini", "[w5b-Rt-zuZ]\r\nLandID=1033\r\nLandFolder=en.lproj\r\n"
                           "[de1-Ab-cde]\r\nLandID=1031\r\nLandFolder=de.lproj\r\n"
                           "[fr1-Ab-cde]\r\nLandID=1036\r\nLandFolder=fr.lproj\r\n"
                           "[it1-Ab-cde]\r\nLandFolder=de.lproj\r\n"
                           "[ev1-Ab-cde]\r\nLandID=1040\r\nLandFolder=..\\..\r\n"
                           "[de2-Ab-cde]\r\nLandID=1031\r\nLandFolder=de2.lproj\r\n");
    // The same key has a different text in each German folder, so a lookup shows which folder was
    // really loaded.
    Ascii(L"de.lproj\\MainMenu.strings", "\"1Xt-HY-uBw.title\" = \"Veltrix Pro (de)\";\n");
    Ascii(L"de2.lproj\\MainMenu.strings", "\"1Xt-HY-uBw.title\" = \"Veltrix Pro (de2)\";\n");

    m_localization.LoadLanguageList();
    const std::vector<LanguageEntry> list = m_localization.GetLanguageList();
    // Fatal on purpose: the loop below indexes the four expected entries by the size of the list.
    ASSERT_EQ(4u, list.size());
    // The order is that of the rows in the device table. The system default comes first, with
    // identifier 0 and the English folder, though it has no section in "Language.ini".
    const LanguageEntry expected[] = {{0, L"en.lproj", L"e4u-Ot-phP.title"},
                                      {1033, L"en.lproj", L"w5b-Rt-zuZ.title"},
                                      {1031, L"de.lproj", L"de1-Ab-cde.title"},
                                      {1031, L"de2.lproj", L"de2-Ab-cde.title"}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(expected[i].id, list[i].id) << i;
        EXPECT_EQ(expected[i].folder, list[i].folder) << i;
        EXPECT_EQ(expected[i].titleKey, list[i].titleKey) << i;
    }

    // Two entries with one identifier: the later one's folder.
    m_localization.LoadLanguage(1031);
    EXPECT_EQ(L"de2.lproj", m_localization.LanguageFolder());
    EXPECT_EQ(L"Veltrix Pro (de2)", m_localization.GetLocalizedString(L"1Xt-HY-uBw.title"));
    // A language without an entry loads English, and so does the system default when it has
    // none (the first entry is never matched).
    m_localization.LoadLanguage(0x0411);
    EXPECT_EQ(L"en.lproj", m_localization.LanguageFolder());
    EXPECT_EQ(L"Veltrix Pro", m_localization.GetLocalizedString(L"1Xt-HY-uBw.title"));
}

TEST(LocalizationFolders, ResourcesOutsideTheAnsiCodePage)
{
    // Uses a folder of its own instead of the fixture, because here the path is under test: the
    // tables and "Language.ini" must be found through a name with Cyrillic and East Asian
    // characters.
    TestFolder resources(L"veltrix-\x0416\x65E5-l10n");
    CreateDirectoryW((resources / L"en.lproj").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(resources / L"en.lproj\\InfoPlist.strings", "\"CFBundleName\" = \"Wide\";\n"));
    ASSERT_TRUE(WriteBytes(resources / L"en.lproj\\QVSDeviceSettings.strings",
                           "\"e4u-Ot-phP.title\" = \"x\";\n\"w5b-Rt-zuZ.title\" = \"English\";\n"));
    ASSERT_TRUE(WriteBytes(resources / L"en.lproj\\Localizable.strings", "\"Zoom\" = \"Wide zoom\";\n"));
    ASSERT_TRUE(WriteBytes(resources / L"Language.ini", "[w5b-Rt-zuZ]\r\nLandID=1033\r\nLandFolder=en.lproj\r\n"));

    Localization localization(resources.Path());
    localization.LoadInfoPlist();
    localization.LoadLanguageList();
    localization.LoadLanguage(1033);
    EXPECT_EQ(L"Wide", localization.GetLocalizedString(L"CFBundleName"));
    // Two entries, the system default and English. The second needs "Language.ini" to be read from
    // this path as well.
    EXPECT_EQ(2u, localization.GetLanguageList().size());
    EXPECT_EQ(L"Wide zoom", localization.GetLocalizedString(L"Zoom"));
}

// The tables installed beside the program: every entry is an English text of the built-in
// tables, and the language list holds the system default and English.
TEST(ProgramResources, InstalledTablesFromAnotherCurrentFolder)
{
    TestFolder elsewhere(L"veltrix-l10n-cwd");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    // Moves away from the program's folder, so resources looked up relative to the current folder
    // would not be found.
    ASSERT_TRUE(SetCurrentDirectoryW(elsewhere.Path().c_str()));
    LoadInfoPlist();
    LoadLanguageList();
    LoadLanguage(1033);
    // Put back before the first check that could leave the test early. Windows also refuses to
    // delete a folder while it is the current one, which the cleanup of the temporary folder
    // depends on.
    SetCurrentDirectoryW(previous);

    EXPECT_EQ(L"Veltrix Pro", GetLocalizedString(L"CFBundleName"));
    EXPECT_EQ(L"Veltrix Pro", GetLocalizedString(L"1Xt-HY-uBw.title"));
    const std::vector<LanguageEntry> list = GetLanguageList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(0, list[0].id);
    EXPECT_EQ(L"e4u-Ot-phP.title", list[0].titleKey);
    EXPECT_EQ(1033, list[1].id);
    EXPECT_EQ(L"en.lproj", list[1].folder);
    EXPECT_EQ(L"w5b-Rt-zuZ.title", list[1].titleKey);

    // Serves as the reference: a second object that reads no files and answers from the built-in
    // texts.
    Localization builtIn; // no folder: the built-in texts alone
    builtIn.LoadLanguage(1033);
    // The table name is appended directly, so the folder has to end in a backslash.
    const std::wstring folder = ProcessLocalization().ResourcesFolder() + L"en.lproj\\";
    size_t entries = 0;
    for (const wchar_t* table : {L"Localizable.strings", L"ColorPick.strings", L"MainMenu.strings",
                                 L"QVSDeviceSettings.strings", L"QVSIntervalTimer.strings"}) {
        std::wstring lastKey;
        // The callback runs once per entry, and the value of Read itself tells whether the table
        // could be read.
        ASSERT_TRUE(StringsFile::Read(folder + table, [&](StringsEntry& entry) {
            if (entry.key.empty()) return; // comment lines
            ++entries;
            lastKey = entry.key;
            // The reference is looked up after its tables were merged, so the same key with
            // different texts in two tables would fail here.
            EXPECT_EQ(builtIn.GetLocalizedString(entry.key), entry.text) << testing::PrintToString(entry.key);
        })) << testing::PrintToString(std::wstring(table));
        // Rows below the English one are candidates for the language list, so the installed table,
        // which offers English alone, has to end with it.
        if (std::wstring(table) == L"QVSDeviceSettings.strings") {
            EXPECT_EQ(L"w5b-Rt-zuZ.title", lastKey);
        }
    }
    // The sum over the five tables. It catches a read that stops early, for instance at a line
    // that is too long, and has to be adjusted when an installed table gains or loses an entry.
    EXPECT_EQ(156u, entries);
}
} // namespace
