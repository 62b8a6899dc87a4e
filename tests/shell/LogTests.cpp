#include <shell/Log.h>

#include "ShellTestSupport.h"
#include "TestHandles.h"

#include <gtest/gtest.h>

#include <dxgi.h>

#include <regex>
#include <set>
#include <thread>

using namespace ShellTest;

namespace
{
const std::regex kLinePattern(R"(^\[(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})\] (.*)$)");

class LogTest : public testing::Test
{
protected:
    std::vector<std::string> LogLines() const { return SplitLines(ReadBytes(m_folder / L"QuenvarSoftLog.txt")); }
    std::string LogText() const { return ReadBytes(m_folder / L"QuenvarSoftLog.txt"); }

    TestFolder m_folder{L"veltrix-log"};
    TemporaryFolderOverride m_temporary{m_folder.Path()};
};

TEST_F(LogTest, WritesTimeStampedLinesWithLineEnds)
{
    WriteLog("%s:%d:Result: hr = %x", "QuenvarApplication", 269, 0x80004005u);
    WriteLog("second");

    const std::string text = LogText();
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
    const std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(2u, lines.size());
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(lines[0], first, kLinePattern)) << lines[0];
    ASSERT_TRUE(std::regex_match(lines[1], second, kLinePattern)) << lines[1];
    EXPECT_EQ("QuenvarApplication:269:Result: hr = 80004005", first[2].str());
    EXPECT_EQ("second", second[2].str());

    // The time stamp is the local time of the call.
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof date, "%04u/%02u/%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(date, first[1].str().substr(0, 10));
}

TEST_F(LogTest, LongMessageIsCutAtTheLineBound)
{
    const std::string longMessage(1000, 'x');
    WriteLog("%s", longMessage.c_str());
    WriteLog("%s%s", std::string(250, 'a').c_str(), "END");

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(2u, lines.size());
    // "[" + 19 characters of time + "] " + message, cut to 255 characters in all.
    EXPECT_EQ(255u, lines[0].size());
    EXPECT_EQ(std::string(255 - 22, 'x'), lines[0].substr(22));
    EXPECT_EQ(255u, lines[1].size());
    EXPECT_EQ(std::string::npos, lines[1].find("END"));
}

TEST_F(LogTest, EmbeddedLineBreakAndRecreatedFile)
{
    WriteLog("one\r\ntwo");
    EXPECT_EQ(2u, LogLines().size());
    ASSERT_TRUE(DeleteFileW((m_folder / L"QuenvarSoftLog.txt").c_str()));
    WriteLog("again");
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("] again"));
}

TEST_F(LogTest, EightThreadsWriteWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesPerThread; ++i) WriteLog("thread %d line %d of this thread", t, i);
        });
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(static_cast<size_t>(kThreads * kLinesPerThread), lines.size());
    const std::regex body(R"(^\[[^\]]+\] thread (\d) line (\d+) of this thread$)");
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, body)) << line;
        seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
    }
    EXPECT_EQ(static_cast<size_t>(kThreads * kLinesPerThread), seen.size());
}

TEST(LogWithoutFolder, TooLongTemporaryFolderLosesTheLine)
{
    TestFolder folder(L"veltrix-log-long");
    // A temporary folder past the classic path limit: the line is lost, nothing else happens.
    const std::wstring tooLong = folder.Path() + std::wstring(300, L'd') + L"\\";
    TemporaryFolderOverride temporary(tooLong);
    EXPECT_TRUE(GetTemporaryFolder().empty());
    EXPECT_TRUE(GetTemporaryFilePath(L"QuenvarSoftLog.txt").empty());
    WriteLog("lost %d", 1);
    EXPECT_FALSE(FileExists(folder / L"QuenvarSoftLog.txt"));
}

TEST(LogWithoutFolder, FolderOutsideTheAnsiCodePage)
{
    TestFolder folder(L"veltrix-\x0416\x65E5\x672C-log");
    TemporaryFolderOverride temporary(folder.Path());
    WriteLog("wide %s", "folder");
    const std::vector<std::string> lines = SplitLines(ReadBytes(folder / L"QuenvarSoftLog.txt"));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("] wide folder"));
}

TEST_F(LogTest, CrashLeavesDumpAndRegisterLine)
{
    const std::wstring helper = TestExeFolder() + L"CrashHelper.exe";
    // Without its trailing backslash, which would escape the closing quote.
    const testsupport::ProcessRun run =
        testsupport::RunProcess(L"\"" + helper + L"\" \"" + m_folder.Trimmed() + L"\"", 60000);
    ASSERT_TRUE(run.started) << run.startError;
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(0xC0000005u, run.exitCode);

    const std::string dump = ReadBytes(m_folder / L"QuenvarDumpfile.dmp");
    ASSERT_GT(dump.size(), 32u);
    EXPECT_EQ("MDMP", dump.substr(0, 4));

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(1u, lines.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kLinePattern)) << lines[0];
    EXPECT_EQ("eax   11111111   ebx   22222222   ecx   33333333   edx   44444444/n", match[2].str());
}

TEST(OsVersionNames, Table)
{
    struct Case
    {
        DWORD major, minor;
        const char* name;
    };
    const Case cases[] = {{5, 0, "Windows 2000"},
                          {5, 1, "Windows XP"},
                          {5, 2, "Windows 2003"},
                          {6, 0, "windows vista"},
                          {6, 1, "windows 7"},
                          {6, 2, "windows 10"},
                          {6, 3, ""},
                          {10, 0, ""},
                          {4, 0, ""}};
    for (const Case& c : cases) EXPECT_STREQ(c.name, OsVersionName(c.major, c.minor)) << c.major << "." << c.minor;
}

TEST_F(LogTest, StartUpDiagnosticsListAdaptersAndSystem)
{
    LogDisplayAdapters();
    LogOsVersion();

    // What DXGI reports here, to hold the adapter lines against.
    std::vector<DXGI_ADAPTER_DESC> adapters;
    IDXGIFactory* factory = nullptr;
    if (SUCCEEDED(CreateDXGIFactory(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
        IDXGIAdapter* adapter = nullptr;
        for (UINT i = 0; factory->EnumAdapters(i, &adapter) == S_OK; ++i) {
            DXGI_ADAPTER_DESC description{};
            if (SUCCEEDED(adapter->GetDesc(&description))) adapters.push_back(description);
            adapter->Release();
        }
        factory->Release();
    }

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(adapters.size() * 5 + 1, lines.size());
    std::vector<std::string> bodies;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, kLinePattern)) << line;
        bodies.push_back(match[2].str());
    }
    for (size_t i = 0; i < adapters.size(); ++i) {
        const DXGI_ADAPTER_DESC& d = adapters[i];
        EXPECT_EQ(0u, bodies[i * 5].find("Device Desc:"));
        EXPECT_EQ("Device Id:" + std::to_string(d.DeviceId), bodies[i * 5 + 1]);
        EXPECT_EQ("System memory:" + std::to_string(d.DedicatedSystemMemory >> 20) + " M", bodies[i * 5 + 2]);
        EXPECT_EQ("Video memory:" + std::to_string(d.DedicatedVideoMemory >> 20) + " M", bodies[i * 5 + 3]);
        EXPECT_EQ("Share memory:" + std::to_string(d.SharedSystemMemory >> 20) + " M", bodies[i * 5 + 4]);
    }

    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    const std::string expected = std::string("Os name:") +
                                 OsVersionName(version.dwMajorVersion, version.dwMinorVersion) +
                                 ";\tMajorVersion:" + std::to_string(version.dwMajorVersion) + ";\tMinorVersion" +
                                 std::to_string(version.dwMinorVersion);
    EXPECT_EQ(expected, bodies.back());
}
} // namespace
