/*
 * Checks the log file that WriteLog keeps in the temporary folder, along with the crash dumps and
 * start-up diagnostics that go with it. The fixture points the temporary folder at a directory of
 * its own, so a test reads back just what it caused. Besides format and length limits, the tests
 * press on the log from threads, from other processes and through file locks, and count whole
 * lines afterwards. Crashes are provoked in a helper program, whose exit code, dump and log are
 * then compared with the fault it was told to raise.
 */
#include <shell/Log.h>

#include <framework/ComPtr.h>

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
// Group 1 is the time stamp and group 2 the message. The dot does not match a carriage return or
// line feed, so a stray one left within a line fails the match.
const std::regex kLinePattern(R"(^\[(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})\] (.*)$)");

class LogTest : public testing::Test
{
protected:
    // The file is read afresh on each call, so a result describes the log at that moment and does
    // not follow later writes.
    std::vector<std::string> LogLines() const { return SplitLines(ReadBytes(m_folder / L"QuenvarSoftLog.txt")); }
    std::string LogText() const { return ReadBytes(m_folder / L"QuenvarSoftLog.txt"); }

    // Declared before the override, which needs its path. On the way out the override is undone
    // first, while the folder still exists.
    TestFolder m_folder{L"veltrix-log"};
    TemporaryFolderOverride m_temporary{m_folder.Path()};
};

TEST_F(LogTest, WritesTimeStampedLinesWithLineEnds)
{
    WriteLog("%s:%d:Result: hr = %x", "QuenvarApplication", 269, 0x80004005u);
    WriteLog("second");

    const std::string text = LogText();
    ASSERT_GE(text.size(), 2u);
    // Checked on the raw text, because splitting into lines would hide which line end was written.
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
    // Only the date is compared, as the clock has moved on since the line was written.
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof date, "%04u/%02u/%02u", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(date, first[1].str().substr(0, 10));
}

TEST_F(LogTest, LongMessageIsCutAtTheLineBound)
{
    const std::string longMessage(1000, 'x');
    WriteLog("%s", longMessage.c_str());
    // The stamp leaves 255 - 22 = 233 characters for the message. The 250 letters alone exceed
    // that, so nothing of "END" may appear.
    WriteLog("%s%s", std::string(250, 'a').c_str(), "END");

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(2u, lines.size());
    // "[" + 19 characters of time + "] " + message, cut to 255 characters in all.
    EXPECT_EQ(255u, lines[0].size());
    EXPECT_EQ(std::string(255 - 22, 'x'), lines[0].substr(22));
    EXPECT_EQ(255u, lines[1].size());
    EXPECT_EQ(std::string::npos, lines[1].find("END"));
}

// A line break inside a message is kept, so one call can yield two lines, the second without a
// stamp. The log may also vanish between two calls: deleting it must succeed, and the next call
// makes a new file holding its own line alone.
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

// A line feed inside a message goes out as CR LF like the line's own end, within the
// line's 255 characters: a break that does not fit whole is left out with the rest.
TEST_F(LogTest, LineFeedsInsideAMessageGetTheirCarriageReturn)
{
    struct Case
    {
        std::string message;
        std::string written; // after the time stamp
    };
    const std::string fill(232, 'a'); // with the time stamp, 254 characters
    // A carriage return already present is not doubled. With 232 letters the line stands at 22 +
    // 232 = 254 characters; one place is left, too few for CR LF, so the break and "rest" are
    // dropped. With 231 letters the break just fits at 255 and only "rest" goes. The line's own
    // end is added beyond the limit, which is why that case ends in two breaks.
    const Case cases[] = {
        {"one\ntwo", "one\r\ntwo\r\n"},
        {"one\r\ntwo", "one\r\ntwo\r\n"},
        {"\n\nlast\n", "\r\n\r\nlast\r\n\r\n"},
        {fill + "\nrest", fill + "\r\n"},
        {fill.substr(1) + "\nrest", fill.substr(1) + "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // Starts each case with no log, so the whole text belongs to one message.
        DeleteFileW((m_folder / L"QuenvarSoftLog.txt").c_str());
        WriteLog("%s", c.message.c_str());
        const std::string text = LogText();
        std::smatch stamp;
        ASSERT_TRUE(std::regex_search(text, stamp, std::regex(R"(^\[[^\]]+\] )"))) << text;
        EXPECT_EQ(22u, stamp.length(0));
        EXPECT_EQ(c.written, text.substr(stamp.length(0))) << c.message;
    }
}

// Another program's lock on the log (a viewer, a backup, a scanner) neither holds up the
// thread that logs nor stops the lines after it is let go.
TEST_F(LogTest, AnotherProgramsLockNeverHoldsTheLogUp)
{
    struct Case
    {
        const char* label;
        DWORD flags;
        DWORD lengthLow, lengthHigh;
    };
    // Two MAXDWORD halves stretch the lock over any possible length of the file. A shared lock
    // also bars writing, though not reading. The 4096 bytes reach well past the few lines written
    // here, so the place of the next line is locked too.
    const Case cases[] = {
        {"whole file, exclusive", LOCKFILE_EXCLUSIVE_LOCK, MAXDWORD, MAXDWORD},
        {"whole file, shared", 0, MAXDWORD, MAXDWORD},
        {"written bytes", LOCKFILE_EXCLUSIVE_LOCK, 4096, 0},
    };
    WriteLog("before");
    for (const Case& c : cases) {
        // Opened with sharing for reading and writing, so it is the lock that stands in the
        // logger's way and not the open handle.
        const HANDLE other =
            CreateFileW((m_folder / L"QuenvarSoftLog.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        OVERLAPPED whole{};
        // With LOCKFILE_FAIL_IMMEDIATELY a lock that cannot be had fails the test at once instead
        // of blocking it.
        ASSERT_TRUE(LockFileEx(other, c.flags | LOCKFILE_FAIL_IMMEDIATELY, 0, c.lengthLow, c.lengthHigh, &whole));
        const HANDLE written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // WriteLog runs on a thread of its own, so a call that hangs shows as a timeout and does
        // not stop the whole test program.
        std::thread logging([&] {
            WriteLog("while locked: %s", c.label);
            SetEvent(written);
        });
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(written, 1000)) << c.label;
        // Unlocking comes before the join: a logger that did wait for the lock is set free here
        // and the join can return. The event is closed last, since that thread still signals it.
        UnlockFileEx(other, 0, c.lengthLow, c.lengthHigh, &whole);
        CloseHandle(other);
        logging.join();
        CloseHandle(written);

        // Whether the line written under the lock was kept is left open. Required is that the
        // first line after the lock arrives whole and last.
        WriteLog("after: %s", c.label);
        const std::vector<std::string> lines = LogLines();
        ASSERT_FALSE(lines.empty());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines.back(), match, kLinePattern)) << lines.back();
        EXPECT_EQ(std::string("after: ") + c.label, match[2].str());
    }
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
    // Eight threads with 300 lines each make 2400. The number of lines shows that none is missing
    // or broken up, and the set of (thread, line) pairs below shows that none was written twice in
    // place of another.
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

// Used by the child processes and by the parent's threads alike; the expected total is worked out
// from it.
constexpr int kChildLines = 500;

// Run by the test below as a process of its own: writes its lines once every writer is ready.
TEST(LogWriterChild, DISABLED_WritesItsLines)
{
    // Both names come from the parent through the environment. The DISABLED_ prefix keeps this out
    // of an ordinary run, where the variables are not set and the checks below would fail.
    wchar_t name[64] = {}, writer[16] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"VELTRIX_LOG_START", name, ARRAYSIZE(name)));
    ASSERT_NE(0u, GetEnvironmentVariableW(L"VELTRIX_LOG_WRITER", writer, ARRAYSIZE(writer)));
    const HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, name);
    ASSERT_TRUE(start);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(start, 60000));
    CloseHandle(start);
    const int number = _wtoi(writer);
    for (int i = 0; i < kChildLines; ++i) WriteLog("writer %d line %d of this writer", number, i);
}

TEST_F(LogTest, ProcessesAndThreadsWriteWholeLines)
{
    constexpr int kProcesses = 3;
    constexpr int kThreads = 2;
    // The process identifier keeps two runs of the test program at the same time from sharing one
    // event.
    const std::wstring startName = L"VeltrixLogStart-" + std::to_wstring(GetCurrentProcessId());
    // Manual-reset, so a single SetEvent releases the waiting writers and also lets through a
    // child that opens the event later.
    const HANDLE start = CreateEventW(nullptr, TRUE, FALSE, startName.c_str());
    ASSERT_TRUE(start);
    SetEnvironmentVariableW(L"VELTRIX_LOG_START", startName.c_str());

    const std::wstring exe = testsupport::TestExePath();
    std::wstring commandLine = L"\"" + exe +
                               L"\" --gtest_filter=LogWriterChild.DISABLED_WritesItsLines "
                               L"--gtest_also_run_disabled_tests";
    std::vector<HANDLE> children;
    for (int p = 0; p < kProcesses; ++p) {
        // A child gets a copy of the environment when it is created, so changing the number for
        // the next one does not affect those already started.
        SetEnvironmentVariableW(L"VELTRIX_LOG_WRITER", std::to_wstring(p).c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES; // no output of the children's own test runs
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line it is given, so each call gets a
        // modifiable copy.
        std::wstring writable = commandLine;
        ASSERT_TRUE(CreateProcessW(exe.c_str(), &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        CloseHandle(process.hThread);
        children.push_back(process.hProcess);
    }
    // Cleared once the children are created, so that processes started by later tests do not
    // inherit them.
    SetEnvironmentVariableW(L"VELTRIX_LOG_WRITER", nullptr);
    SetEnvironmentVariableW(L"VELTRIX_LOG_START", nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, start] {
            WaitForSingleObject(start, 60000);
            // The children are numbered 0 to 2 and the threads continue with 3 and 4. The pattern
            // below reads a single digit, so the numbers must stay below ten.
            for (int i = 0; i < kChildLines; ++i) WriteLog("writer %d line %d of this writer", kProcesses + t, i);
        });
    // Children that are slow to start join in late; the lines must be whole all the same.
    Sleep(200);
    SetEvent(start);
    for (std::thread& thread : threads) thread.join();
    // The log may be read only after the last child has ended. Exit code 1 is preset, so a failed
    // query counts as a failure; GoogleTest itself returns 0 when the child's test passed.
    for (const HANDLE child : children) {
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child, 60000));
        DWORD exitCode = 1;
        GetExitCodeProcess(child, &exitCode);
        EXPECT_EQ(0u, exitCode);
        CloseHandle(child);
    }
    CloseHandle(start);

    const std::vector<std::string> lines = LogLines();
    const std::regex body(R"(^\[[^\]]+\] writer (\d) line (\d+) of this writer$)");
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, body)) << line;
        seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
    }
    // Three processes and two threads with 500 lines each make 2500, both as lines and as distinct
    // pairs.
    EXPECT_EQ(static_cast<size_t>((kProcesses + kThreads) * kChildLines), lines.size());
    EXPECT_EQ(static_cast<size_t>((kProcesses + kThreads) * kChildLines), seen.size());
}

TEST(LogWithoutFolder, TooLongTemporaryFolderLosesTheLine)
{
    TestFolder folder(L"veltrix-log-long");
    // A temporary folder past the classic path limit: the line is lost, nothing else happens.
    const std::wstring tooLong = folder.Path() + std::wstring(300, L'd') + L"\\";
    TemporaryFolderOverride temporary(tooLong);
    // An empty string stands for failure and is passed on by GetTemporaryFilePath. Returning the
    // bare file name instead would put the log into the current folder.
    EXPECT_TRUE(GetTemporaryFolder().empty());
    EXPECT_TRUE(GetTemporaryFilePath(L"QuenvarSoftLog.txt").empty());
    WriteLog("lost %d", 1);
    EXPECT_FALSE(FileExists(folder / L"QuenvarSoftLog.txt"));
}

TEST(LogWithoutFolder, FolderOutsideTheAnsiCodePage)
{
    TestFolder folder(L"veltrix-\x0416\x65E5\x672C-log");
    // The path holds characters beyond Latin letters, so the line arrives only if the folder is
    // handled as wide text all the way to opening the file.
    TemporaryFolderOverride temporary(folder.Path());
    WriteLog("wide %s", "folder");
    const std::vector<std::string> lines = SplitLines(ReadBytes(folder / L"QuenvarSoftLog.txt"));
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("] wide folder"));
}

// The exception code that the dump's exception stream records; 0 without one.
DWORD DumpExceptionCode(const std::string& dump)
{
    // Reads four bytes at an offset into the dump. A read past the end gives 0, so a dump that was
    // cut short yields no exception code. memcpy is used because the offset need not be aligned.
    const auto word = [&dump](size_t at) {
        DWORD value = 0;
        if (at + 4 <= dump.size()) memcpy(&value, dump.data() + at, 4);
        return value;
    };
    // The minidump header holds the number of streams at byte 8 and the offset of the stream
    // directory at byte 12.
    const DWORD streams = word(8), directory = word(12);
    for (DWORD i = 0; i < streams; ++i) {
        // A directory entry has 12 bytes: type, size and offset of the data. With the directory at
        // 32, entry 2 starts at 56. In the exception stream, the thread identifier and a padding
        // word come before the code, hence the final plus 8.
        const size_t entry = directory + i * 12u;
        if (word(entry) == 6 /* ExceptionStream */) return word(word(entry + 8) + 8);
    }
    return 0;
}

// Each fault of the helper leaves one dump of that fault and one register line, however many
// threads fault at once.
TEST_F(LogTest, CrashLeavesOneDumpAndOneRegisterLine)
{
    struct Case
    {
        const wchar_t* mode;
        int runs;
        DWORD exitCode;
        const char* registers;
    };
    // The exit codes are the Windows codes for an access violation and a stack overflow. With two
    // threads either one may be recorded, but its four values must belong together; the run is
    // repeated because the winner can change. After an overflow the registers are not predictable,
    // so any hexadecimal value will do.
    const Case cases[] = {
        {L"", 1, 0xC0000005u, "11111111   ebx   22222222   ecx   33333333   edx   44444444"},
        {L"two-threads", 3, 0xC0000005u,
         "(11111111   ebx   22222222   ecx   33333333   edx   44444444|"
         "55555555   ebx   66666666   ecx   77777777   edx   88888888)"},
        // This platform hands a thread that ran out of stack to the filter too.
        {L"overflow", 1, 0xC00000FDu, "[0-9a-f]+   ebx   [0-9a-f]+   ecx   [0-9a-f]+   edx   [0-9a-f]+"},
    };
    const std::wstring helper = testsupport::TestExeFolder() + L"CrashHelper.exe";
    for (const Case& c : cases) {
        for (int attempt = 0; attempt < c.runs; ++attempt) {
            SCOPED_TRACE(Utf8(c.mode) + " run " + std::to_string(attempt));
            // Both files are removed before a run, so a dump or line from the previous attempt
            // cannot pass for this one.
            DeleteFileW((m_folder / L"QuenvarDumpfile.dmp").c_str());
            DeleteFileW((m_folder / L"QuenvarSoftLog.txt").c_str());
            // Without its trailing backslash, which would escape the closing quote.
            const testsupport::ProcessRun child =
                testsupport::RunProcess(L"\"" + helper + L"\" \"" + m_folder.Trimmed() + L"\" " + c.mode, 60000);
            ASSERT_TRUE(child.started) << child.startError;
            ASSERT_TRUE(child.ended);
            EXPECT_EQ(c.exitCode, child.exitCode);

            const std::string dump = ReadBytes(m_folder / L"QuenvarDumpfile.dmp");
            // The header alone takes 32 bytes, so a larger file holds at least something besides
            // it.
            ASSERT_GT(dump.size(), 32u);
            EXPECT_EQ("MDMP", dump.substr(0, 4));
            // The process must end with the same code that its dump records, so the fault has to
            // reach the system unchanged after it was handled.
            EXPECT_EQ(c.exitCode, DumpExceptionCode(dump));

            const std::vector<std::string> lines = LogLines();
            ASSERT_EQ(1u, lines.size());
            std::smatch match;
            ASSERT_TRUE(std::regex_match(lines[0], match, kLinePattern)) << lines[0];
            // The "/n" belongs to the line's text.
            EXPECT_TRUE(std::regex_match(match[2].str(), std::regex(std::string("eax   ") + c.registers + "/n")))
                << match[2].str();
            // The text ends in a slash and the letter n, followed by one line end; a blank line
            // after it would mean that a second one was written.
            EXPECT_EQ(std::string::npos, LogText().find("/n\r\n\r\n"));
        }
    }
}

// A crash with no memory left still leaves its register line, written first; a dump that
// cannot be written whole is not left behind as a broken file, and the log says so.
TEST_F(LogTest, ACrashWithoutMemoryLeavesItsLineAndNoBrokenDump)
{
    const std::wstring helper = testsupport::TestExeFolder() + L"CrashHelper.exe";
    const testsupport::ProcessRun child =
        testsupport::RunProcess(L"\"" + helper + L"\" \"" + m_folder.Trimmed() + L"\" exhausted", 120000);
    ASSERT_TRUE(child.started) << child.startError;
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(0xC0000005u, child.exitCode);

    const std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, kLinePattern)) << lines[0];
    // Checked on the first line whatever became of the dump, since the register line has to be out
    // before the dump is tried.
    EXPECT_EQ("eax   11111111   ebx   22222222   ecx   33333333   edx   44444444/n", match[2].str());

    const std::wstring dumpPath = m_folder / L"QuenvarDumpfile.dmp";
    // Both outcomes are accepted, but they must agree with the log: a dump that exists is complete
    // and goes with a single line, while a missing one goes with a second line giving the error in
    // hexadecimal.
    if (FileExists(dumpPath)) {
        const std::string dump = ReadBytes(dumpPath);
        ASSERT_GT(dump.size(), 32u);
        EXPECT_EQ("MDMP", dump.substr(0, 4));
        EXPECT_EQ(0xC0000005u, DumpExceptionCode(dump));
        EXPECT_EQ(1u, lines.size());
    } else {
        ASSERT_EQ(2u, lines.size());
        ASSERT_TRUE(std::regex_match(lines[1], match, kLinePattern)) << lines[1];
        EXPECT_TRUE(std::regex_match(match[2].str(), std::regex("Crash dump not written, error [0-9a-f]+")))
            << match[2].str();
    }
}

TEST(OsVersionNames, Table)
{
    struct Case
    {
        DWORD major, minor;
        const char* name;
    };
    // Major and minor must both match, and the spelling, capitals included, is part of what is
    // checked. GetVersionEx reports 6.2 on Windows 8 and later to a program whose manifest does
    // not name the newer system. An unknown pair gives an empty string and not a null pointer,
    // which EXPECT_STREQ tells apart.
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
    // The order matters below: the adapter lines come first, five for each, and the system line is
    // last.
    LogDisplayAdapters();
    LogOsVersion();

    // What DXGI reports here, to hold the adapter lines against.
    std::vector<DXGI_ADAPTER_DESC> adapters;
    ComPtr<IDXGIFactory> factory;
    // If no factory can be made the list stays empty, and the log is then expected to hold the
    // system line alone.
    if (SUCCEEDED(CreateDXGIFactory(__uuidof(IDXGIFactory), factory.Out()))) {
        ComPtr<IDXGIAdapter> adapter;
        for (UINT i = 0; factory->EnumAdapters(i, adapter.Out()) == S_OK; ++i) {
            DXGI_ADAPTER_DESC description{};
            if (SUCCEEDED(adapter->GetDesc(&description))) adapters.push_back(description);
        }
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
        // Only the start of the line is compared, because the description is wide text in the
        // structure and its conversion is not repeated here.
        EXPECT_EQ(0u, bodies[i * 5].find("Device Desc:"));
        EXPECT_EQ("Device Id:" + std::to_string(d.DeviceId), bodies[i * 5 + 1]);
        // Shifting right by 20 turns bytes into whole megabytes and drops the rest: 134217728
        // bytes become 128, and anything below 1048576 becomes 0.
        EXPECT_EQ("System memory:" + std::to_string(d.DedicatedSystemMemory >> 20) + " M", bodies[i * 5 + 2]);
        EXPECT_EQ("Video memory:" + std::to_string(d.DedicatedVideoMemory >> 20) + " M", bodies[i * 5 + 3]);
        EXPECT_EQ("Share memory:" + std::to_string(d.SharedSystemMemory >> 20) + " M", bodies[i * 5 + 4]);
    }

    OSVERSIONINFOW version{};
    // GetVersionExW fails unless the size of the structure is filled in first.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExW(&version));
    // For version 6.2 the line reads "Os name:windows 10;", a tab, "MajorVersion:6;", a tab and
    // "MinorVersion2". The last label has no colon, and the comparison is exact.
    const std::string expected = std::string("Os name:") +
                                 OsVersionName(version.dwMajorVersion, version.dwMinorVersion) +
                                 ";\tMajorVersion:" + std::to_string(version.dwMajorVersion) + ";\tMinorVersion" +
                                 std::to_string(version.dwMinorVersion);
    EXPECT_EQ(expected, bodies.back());
}
} // namespace
