// The small utilities, on the real file system and processes.
#include <framework/Utilities.h>

#include "TestFiles.h"
#include "TestLinks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteFile(const std::wstring& path, const char* text = "x")
{
    ASSERT_TRUE(testsupport::WriteBytes(path, text));
}

// A fresh folder below the temporary folder for each test, deleted afterwards.
class FolderTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(IsFolder(root)); }

    testsupport::TestFolder m_folder{L"VeltrixUtilities"};
    std::wstring root = m_folder.Trimmed();
    std::string rootAnsi = WideToMultiByte(root.c_str(), CP_ACP);
};
} // namespace

// Runs first: nothing has captured the program folder yet.
TEST(AppDirectory, IsEmptyUntilCapturedThenTheExecutablesFolder)
{
    EXPECT_EQ(L"", GetAppDirectory());
    CaptureAppDirectory();
    const std::wstring folder = GetAppDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    EXPECT_EQ(0, std::wstring(exe).rfind(folder, 0));
    EXPECT_EQ(std::wstring::npos, std::wstring(exe).substr(folder.size()).find(L'\\'));
}

TEST(TextConversion, RoundTripsAndEdges)
{
    const wchar_t* text = L"Gr\u00f6\u00dfe \u5b8b\u4f53 1920 x 1080";
    const std::string utf8 = WideToMultiByte(text, CP_UTF8);
    EXPECT_EQ("Gr\xc3\xb6\xc3\x9f"
              "e \xe5\xae\x8b\xe4\xbd\x93 1920 x 1080",
              utf8);
    EXPECT_EQ(text, MultiByteToWide(utf8.c_str(), CP_UTF8));
    EXPECT_EQ("", WideToMultiByte(nullptr, CP_UTF8));
    EXPECT_EQ(L"", MultiByteToWide(nullptr, CP_UTF8));
    EXPECT_EQ(L"", MultiByteToWide("", CP_UTF8));

    std::string ansi = "stale";
    EXPECT_TRUE(WideToAnsi(L"Device Desc", ansi));
    EXPECT_EQ("Device Desc", ansi);
    EXPECT_FALSE(WideToAnsi(L"", ansi));
    EXPECT_EQ("", ansi);

    EXPECT_EQ(std::optional<size_t>(6), FindLastChar(L"C:\\a\\b\\c", L'\\'));
    EXPECT_EQ(std::nullopt, FindLastChar(L"abc", L'\\'));
    EXPECT_EQ(std::nullopt, FindLastChar(nullptr, L'\\'));
}

TEST_F(FolderTest, EnsureDirectoryMakesTheMissingChain)
{
    const std::wstring middle = root + L"\\middle";
    const std::wstring last = middle + L"\\last";
    ASSERT_FALSE(IsFolder(middle));
    EXPECT_TRUE(EnsureDirectory(last.c_str()));
    EXPECT_TRUE(IsFolder(middle));
    EXPECT_TRUE(IsFolder(last));
    // Already there.
    EXPECT_TRUE(EnsureDirectory(last.c_str()));
    EXPECT_TRUE(CreateDirectoryChain(last.c_str()));
    // A trailing backslash names the same folder.
    EXPECT_TRUE(EnsureDirectory((root + L"\\trailing\\").c_str()));
    EXPECT_TRUE(IsFolder(root + L"\\trailing"));

    EXPECT_FALSE(EnsureDirectory(L"NoBackslash"));
    EXPECT_FALSE(IsFolder(L"NoBackslash"));
    EXPECT_FALSE(EnsureDirectory(nullptr));
    EXPECT_FALSE(CreateDirectoryChain(nullptr));

    // A file in the way.
    WriteFile(root + L"\\file");
    EXPECT_FALSE(EnsureDirectory((root + L"\\file\\below").c_str()));
}

TEST(FolderChain, FoldersRightBelowADriveAreMadeLevelByLevel)
{
    // The parent of "C:\\x" is the drive, "C:", which is there on its own.
    wchar_t name[64] = {};
    swprintf(name, 64, L"C:\\veltrix-chain-%lu", GetCurrentProcessId());
    const std::wstring top = name;
    const std::wstring below = top + L"\\below";
    ASSERT_FALSE(IsFolder(top));
    EXPECT_TRUE(CreateDirectoryChain(top.c_str()));
    EXPECT_TRUE(IsFolder(top));
    RemoveDirectoryW(top.c_str());
    EXPECT_TRUE(EnsureDirectory(below.c_str()));
    EXPECT_TRUE(IsFolder(below));
    EXPECT_TRUE(EnsureDirectory(L"C:\\"));
    EXPECT_TRUE(EnsureDirectory(L"C:"));
    RemoveDirectoryW(below.c_str());
    RemoveDirectoryW(top.c_str());
    // A drive that does not exist makes nothing.
    EXPECT_FALSE(EnsureDirectory(L"Q:\\veltrix-chain\\below"));
}

TEST_F(FolderTest, AWritableFolderIsMadeAndTakesAFileAndNothingIsLeftInIt)
{
    WriteFile(root + L"\\file");
    std::wstring tooLong = root + L"\\";
    tooLong.append(511 - tooLong.size(), L'x');
    struct Case
    {
        const char* name;
        std::wstring folder;
        bool usable;
    };
    const Case cases[] = {
        {"there already", root, true},
        {"made with its chain", root + L"\\new\\below", true},
        {"empty", L"", false},
        {"a file", root + L"\\file", false},
        {"below a file", root + L"\\file\\below", false},
        {"on a drive that is not there", L"Q:\\does\\not\\exist", false},
        {"511 characters", tooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.usable, EnsureWritableFolder(c.folder.c_str()));
    }
    EXPECT_FALSE(EnsureWritableFolder(nullptr));
    // Only what the cases made is left: the probes are gone.
    for (const std::wstring& folder : {root, root + L"\\new\\below"}) {
        WIN32_FIND_DATAW entry{};
        const HANDLE search = FindFirstFileW((folder + L"\\vtx*.tmp").c_str(), &entry);
        EXPECT_EQ(INVALID_HANDLE_VALUE, search) << WideToMultiByte(folder.c_str(), CP_UTF8);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

TEST_F(FolderTest, LongPathsAreNeverCut)
{
    // A record folder may be 511 characters long, far past the classic limit. Where the
    // platform takes such paths (this one does) the whole chain is made; where it does
    // not, the call fails. Either way no shorter folder appears in its place.
    std::wstring longPath = root;
    while (longPath.size() < 520) longPath += L"\\" + std::wstring(60, L'd');
    const bool made = EnsureDirectory(longPath.c_str());
    EXPECT_EQ(made, PathExists(longPath.c_str()));
    EXPECT_EQ(made, DirectoryHasEntries(longPath.c_str()));
    const std::string longAnsi = WideToMultiByte(longPath.c_str(), CP_ACP);
    EXPECT_EQ(made, FolderExistsAnsi(longAnsi.c_str()));
    if (made) {
        WriteFile(longPath + L"\\InfoPlist.strings");
        std::vector<std::string> found;
        FindFilesInTree(rootAnsi, "InfoPlist.strings", found);
        ASSERT_EQ(1u, found.size());
        EXPECT_EQ(longAnsi + "\\InfoPlist.strings", found[0]);
    }
    const std::wstring first = root + L"\\" + std::wstring(60, L'd');
    EXPECT_EQ(made, PathExists(first.c_str()));
    EXPECT_EQ(made, DeleteDirectoryTree(WideToMultiByte(first.c_str(), CP_ACP).c_str()));
    EXPECT_FALSE(PathExists(first.c_str()));
}

TEST_F(FolderTest, ExistenceTests)
{
    WriteFile(root + L"\\file.txt");
    CreateDirectoryW((root + L"\\empty").c_str(), nullptr);

    EXPECT_TRUE(PathExists((root + L"\\file.txt").c_str()));
    EXPECT_TRUE(PathExists((root + L"\\empty").c_str()));
    EXPECT_FALSE(PathExists((root + L"\\missing").c_str()));
    EXPECT_FALSE(PathExists((root + L"\\*.txt").c_str()));
    EXPECT_FALSE(PathExists(nullptr));

    // An existing folder always has its "." entry.
    EXPECT_TRUE(DirectoryHasEntries((root + L"\\empty").c_str()));
    EXPECT_FALSE(DirectoryHasEntries((root + L"\\missing").c_str()));

    EXPECT_TRUE(FolderExistsAnsi(rootAnsi.c_str()));
    EXPECT_TRUE(FolderExistsAnsi((rootAnsi + "\\empty").c_str()));
    EXPECT_FALSE(FolderExistsAnsi((rootAnsi + "\\file.txt").c_str()));
    EXPECT_FALSE(FolderExistsAnsi((rootAnsi + "\\missing").c_str()));
    EXPECT_FALSE(FolderExistsAnsi(nullptr));
}

TEST_F(FolderTest, DeleteDirectoryTreeRemovesNestedFoldersBottomUp)
{
    const std::wstring tree = root + L"\\QuenvarSoftware";
    ASSERT_TRUE(EnsureDirectory((tree + L"\\a\\b\\c").c_str()));
    ASSERT_TRUE(EnsureDirectory((tree + L"\\empty").c_str()));
    WriteFile(tree + L"\\top.png");
    WriteFile(tree + L"\\a\\middle.png");
    WriteFile(tree + L"\\a\\b\\c\\deep.png");

    const std::string treeAnsi = WideToMultiByte(tree.c_str(), CP_ACP);
    EXPECT_TRUE(DeleteDirectoryTree(treeAnsi.c_str()));
    EXPECT_FALSE(PathExists(tree.c_str()));
    EXPECT_TRUE(IsFolder(root));
    // Not there any more.
    EXPECT_FALSE(DeleteDirectoryTree(treeAnsi.c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(nullptr));
    EXPECT_FALSE(DeleteDirectoryTree(""));
}

// A file that refuses deletion stays with its folders, the rest goes, and the result says
// so; once the obstacle is gone the tree goes too. The read-only flag is not cleared.
TEST_F(FolderTest, ATreeWithAFileThatCannotBeDeletedIsNotDeleted)
{
    struct Case
    {
        const wchar_t* name;
        bool holdOpen;
        bool readOnly;
    };
    for (const Case& c : {Case{L"held", true, false}, Case{L"read-only", false, true}}) {
        SCOPED_TRACE(testing::Message() << WideToMultiByte(c.name, CP_UTF8));
        const std::wstring tree = root + L"\\" + c.name;
        const std::wstring stays = tree + L"\\inner\\stays.png";
        ASSERT_TRUE(EnsureDirectory((tree + L"\\inner").c_str()));
        WriteFile(stays);
        WriteFile(tree + L"\\other.png");

        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.holdOpen) {
            held = CreateFileW(stays.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
        }
        if (c.readOnly) ASSERT_TRUE(SetFileAttributesW(stays.c_str(), FILE_ATTRIBUTE_READONLY));
        const std::string treeAnsi = WideToMultiByte(tree.c_str(), CP_ACP);
        EXPECT_FALSE(DeleteDirectoryTree(treeAnsi.c_str()));
        EXPECT_TRUE(PathExists(stays.c_str()));
        // What could go, went.
        EXPECT_FALSE(PathExists((tree + L"\\other.png").c_str()));
        if (c.readOnly) {
            EXPECT_NE(0u, GetFileAttributesW(stays.c_str()) & FILE_ATTRIBUTE_READONLY);
            EXPECT_FALSE(DeleteDirectoryTree(tree)); // the wide form follows the same rule
            EXPECT_TRUE(PathExists(stays.c_str()));
            SetFileAttributesW(stays.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

        EXPECT_TRUE(DeleteDirectoryTree(treeAnsi.c_str()));
        EXPECT_FALSE(PathExists(tree.c_str()));
    }
}

// A link is removed as a link and never followed, whether it is the folder given or an entry
// below it: the folder it leads to, and everything in it, belongs to someone else. Under this
// Wine a host link cannot be removed by the program at all; then the call says so.
TEST_F(FolderTest, ALinkIsNeverFollowedWhereverItStandsInTheTree)
{
    const std::wstring elsewhere = root + L"\\elsewhere";
    const std::wstring kept = elsewhere + L"\\kept.png";
    struct Case
    {
        const char* name;
        std::wstring link;  // the link's name
        std::wstring given; // the folder handed to the deletion
    };
    const std::wstring tree = root + L"\\QuenvarSoftware";
    for (const Case& c : {Case{"the folder given is a link", tree, tree},
                          Case{"a link inside the folder given", tree + L"\\linked", tree}}) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(PathExists(c.given.c_str())) << "left by the case before";
        ASSERT_TRUE(EnsureDirectory((elsewhere + L"\\inner").c_str()));
        WriteFile(kept);
        WriteFile(elsewhere + L"\\inner\\deep.png");
        if (c.link != c.given) {
            ASSERT_TRUE(EnsureDirectory(c.given.c_str()));
        }
        testsupport::TestLink link(c.link, elsewhere);
        if (!link.Made()) {
            GTEST_SKIP() << "no link can be made here";
        }

        // The narrow form, as the program's exit calls it, then the wide one on what is left.
        const bool removed = DeleteDirectoryTree(WideToMultiByte(c.given.c_str(), CP_ACP).c_str());
        EXPECT_EQ(removed, !PathExists(c.given.c_str()));
        if (!removed) DeleteDirectoryTree(c.given);
        EXPECT_TRUE(PathExists(kept.c_str()));
        EXPECT_TRUE(PathExists((elsewhere + L"\\inner\\deep.png").c_str()));
    }
}

// The wide forms take folders outside the ANSI code page, which the narrow ones cannot name.
TEST_F(FolderTest, WideTreeFunctionsTakeAnyFolderName)
{
    const std::wstring tree = root + L"\\Resources \x0416\x65E5";
    const std::wstring first = tree + L"\\\x5B8B.lproj\\InfoPlist.strings";
    ASSERT_TRUE(EnsureDirectory((tree + L"\\\x5B8B.lproj").c_str()));
    WriteFile(first);
    WriteFile(tree + L"\\other.strings");

    std::vector<std::wstring> found;
    FindFilesInTree(tree, L"InfoPlist.strings", found);
    EXPECT_EQ(std::vector<std::wstring>{first}, found);
    EXPECT_EQ(first, FindFirstFileInTree(tree, L"InfoPlist.strings"));
    EXPECT_EQ(L"", FindFirstFileInTree(tree, L"missing.strings"));
    EXPECT_EQ(L"", FindFirstFileInTree(tree, L""));

    EXPECT_TRUE(DeleteDirectoryTree(tree));
    EXPECT_FALSE(PathExists(tree.c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(tree));
    EXPECT_FALSE(DeleteDirectoryTree(std::wstring()));
}

TEST_F(FolderTest, FindFilesInTreeMatchesNamesExactly)
{
    const std::wstring resources = root + L"\\Resources";
    for (const wchar_t* folder : {L"\\en.lproj", L"\\zh-Hant.lproj\\nested", L"\\de.lproj"})
        ASSERT_TRUE(EnsureDirectory((resources + folder).c_str()));
    WriteFile(resources + L"\\en.lproj\\InfoPlist.strings");
    WriteFile(resources + L"\\zh-Hant.lproj\\nested\\InfoPlist.strings");
    WriteFile(resources + L"\\de.lproj\\infoplist.strings"); // another case: not the name
    WriteFile(resources + L"\\de.lproj\\InfoPlist.strings.bak");
    // A folder of that name is searched, not listed.
    ASSERT_TRUE(EnsureDirectory((resources + L"\\fr.lproj\\InfoPlist.strings").c_str()));
    WriteFile(resources + L"\\fr.lproj\\InfoPlist.strings\\InfoPlist.strings");

    const std::string resourcesAnsi = WideToMultiByte(resources.c_str(), CP_ACP);
    std::vector<std::string> found;
    FindFilesInTree(resourcesAnsi, "InfoPlist.strings", found);
    std::vector<std::string> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ((std::vector<std::string>{resourcesAnsi + "\\en.lproj\\InfoPlist.strings",
                                        resourcesAnsi + "\\fr.lproj\\InfoPlist.strings\\InfoPlist.strings",
                                        resourcesAnsi + "\\zh-Hant.lproj\\nested\\InfoPlist.strings"}),
              sorted);
    // The wide search finds the same paths in the same order; the first-file search stops at
    // the first of them.
    std::vector<std::wstring> wide;
    FindFilesInTree(resources, L"InfoPlist.strings", wide);
    ASSERT_EQ(found.size(), wide.size());
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], WideToMultiByte(wide[i].c_str(), CP_ACP));
    EXPECT_EQ(wide[0], FindFirstFileInTree(resources, L"InfoPlist.strings"));

    // The process-wide searches keep appending: the first path found stays first.
    FileTreeSearch& search = InfoPlistSearch();
    const size_t before = search.Found().size();
    search.FindFilesInTree(resourcesAnsi, "InfoPlist.strings");
    search.FindFilesInTree(resourcesAnsi, "InfoPlist.strings");
    ASSERT_EQ(before + 6, search.Found().size());
    EXPECT_EQ(found[0], search.Found()[before]);
    EXPECT_EQ(found[0], search.Found()[before + 3]);
    EXPECT_NE(&InfoPlistSearch(), &DeviceSettingsSearch());
    const size_t settings = DeviceSettingsSearch().Found().size();
    DeviceSettingsSearch().FindFilesInTree(resourcesAnsi, "QVSDeviceSettings.strings");
    EXPECT_EQ(settings, DeviceSettingsSearch().Found().size());
}

// Run by RunAndWait below as a process of its own: waits, then leaves a marker file.
TEST(RunAndWaitChild, DISABLED_WritesTheMarkerLate)
{
    const char* marker = std::getenv("VELTRIX_RUN_AND_WAIT_MARKER");
    ASSERT_NE(nullptr, marker);
    Sleep(700);
    std::ofstream(marker) << "done";
}

TEST_F(FolderTest, RunAndWaitWaitsForTheProgramToEnd)
{
    const std::wstring marker = root + L"\\marker.txt";
    SetEnvironmentVariableW(L"VELTRIX_RUN_AND_WAIT_MARKER", marker.c_str());
    const std::wstring command = L"\"" + testsupport::TestExePath() +
                                 L"\" --gtest_filter=RunAndWaitChild.DISABLED_WritesTheMarkerLate "
                                 L"--gtest_also_run_disabled_tests";
    const DWORD start = GetTickCount();
    EXPECT_EQ(1, RunAndWait(command.c_str()));
    EXPECT_GE(GetTickCount() - start, 600u);
    EXPECT_TRUE(PathExists(marker.c_str()));
    SetEnvironmentVariableW(L"VELTRIX_RUN_AND_WAIT_MARKER", nullptr);

    // A program that cannot be started: 1 at once.
    EXPECT_EQ(1, RunAndWait((root + L"\\missing.exe").c_str()));
    EXPECT_EQ(1, RunAndWait(nullptr));
}

TEST(SystemVersion, NewerThanSixPointOne)
{
    struct Case
    {
        DWORD major, minor;
        bool later;
    };
    for (const Case& c : {Case{5, 1, false}, Case{6, 0, false}, Case{6, 1, false}, Case{6, 2, true}, Case{6, 3, true},
                          Case{10, 0, true}}) {
        EXPECT_EQ(c.later, IsVersion8OrLater(c.major, c.minor)) << c.major << "." << c.minor;
    }
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExW(&version));
#pragma GCC diagnostic pop
    EXPECT_EQ(IsVersion8OrLater(version.dwMajorVersion, version.dwMinorVersion), IsWindows8OrLater());
}

TEST(GuidToName, NamesTheTableAndFormatsTheRest)
{
    struct Row
    {
        unsigned long first;
        const wchar_t* name;
    };
    for (const Row& row : {Row{0x47504A4D, L"MJPG"}, Row{0x16, L"RGB32"}, Row{0x14, L"RGB24"}, Row{0x32595559, L"YUY2"},
                           Row{0x3231564E, L"NV12"}, Row{0x55, L"MP3"}, Row{0x50, L"MPEG"}, Row{0x01, L"PCM"},
                           Row{0x161, L"WMAudioV8"}, Row{0x03, L"IEEE_FLOAT"}}) {
        const GUID subtype{row.first, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        EXPECT_EQ(row.name, GuidToName(subtype));
    }
    EXPECT_EQ(L"", GuidToName(GUID_NULL));

    // Not in the table: braces, widths padded with spaces.
    const GUID other{0x1234, 0xA, 0xBC, {0x1, 0x23, 0x4, 0x5, 0x6, 0x7, 0x8, 0xFF}};
    EXPECT_EQ(L"{    1234-   a-  bc- 123- 4 5 6 7 8ff}", GuidToName(other));
    // The base identifier with a first part not in the table.
    const GUID h264{0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    EXPECT_EQ(L"{34363248-   0-  10-80 0- 0aa 0389b71}", GuidToName(h264));
}

TEST(FormatToBuffer64, FormatsAndCutsSafely)
{
    wchar_t buffer[64];
    EXPECT_EQ(8, FormatToBuffer64(buffer, L"%02d:%02d:%02d", 1, 2, 3));
    EXPECT_STREQ(L"01:02:03", buffer);
    EXPECT_EQ(10, FormatToBuffer64(buffer, L"%ls %d", L"Zoom", 12345));
    EXPECT_STREQ(L"Zoom 12345", buffer);

    const std::wstring longText(100, L'x');
    EXPECT_EQ(-1, FormatToBuffer64(buffer, L"%ls", longText.c_str()));
    EXPECT_EQ(63u, wcslen(buffer));
    EXPECT_EQ(-1, FormatToBuffer64(buffer, nullptr));
    EXPECT_STREQ(L"", buffer);
}
