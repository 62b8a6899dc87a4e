#include <shell/Log.h>

#include "LogFile.h"

#include <dbghelp.h>

namespace
{
const wchar_t kDumpFileName[] = L"QuenvarDumpfile.dmp";
// A dump that takes longer than this is given up, so that the process still ends.
constexpr DWORD kDumpWaitMilliseconds = 60000;

volatile LONG g_crashFlags = 0;

// Made at install time: the filter needs neither the heap nor the runtime for them. Empty
// without a temporary folder, and then nothing is written.
wchar_t g_dumpPath[LogFile::kPathCharacters];
wchar_t g_logPath[LogFile::kPathCharacters];

// The writer of the dump and the register line: a thread of its own, made at install time,
// that waits for the one crash of the process. The faulting thread may be short of stack.
enum WriterState : LONG
{
    kNoWriter,
    kMakingWriter,
    kWriterReady
};
volatile LONG g_writerState = kNoWriter;
HANDLE g_crashRequested = nullptr; // set by the filter once the request is filled in
HANDLE g_crashWritten = nullptr;   // set by the writer when both are written
HANDLE g_writer = nullptr;
DWORD g_writerId = 0;
EXCEPTION_POINTERS* g_requestException = nullptr;
DWORD g_requestThread = 0;

// The first thread in the filter; 0 until a crash.
volatile LONG g_filterThread = 0;

// Address space set aside at install time and given back as the crash begins, so that the
// line and the dump find room even when the crash came from memory running out (opening a
// file alone takes heap for its name).
constexpr SIZE_T kReserveBytes = 8u << 20;
void* volatile g_reserve = nullptr;

// The dump file while the writer writes it; taken by whoever gives the dump up.
HANDLE volatile g_dumpFile = nullptr;

void PreparePaths()
{
    LogFile::TemporaryFilePath(kDumpFileName, g_dumpPath);
    LogFile::TemporaryFilePath(LogFile::kFileName, g_logPath);
}

// The small formatting of the crash line, without the runtime.
void PutText(char* line, size_t& length, const char* text)
{
    while (*text && length < LogFile::kLineBytes - 1) line[length++] = *text++;
}

void PutDecimal(char* line, size_t& length, unsigned value, int digits)
{
    char text[8];
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
    text[digits] = '\0';
    PutText(line, length, text);
}

// As "%x" writes it: lower case, no leading zeros.
void PutHex(char* line, size_t& length, unsigned value)
{
    char text[9];
    int start = 8;
    text[8] = '\0';
    do {
        text[--start] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    PutText(line, length, text + start);
}

// The log's time stamp, "[%Y/%m/%d %X] ", of the local time.
void PutTimeStamp(char* line, size_t& length)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    PutText(line, length, "[");
    PutDecimal(line, length, now.wYear, 4);
    PutText(line, length, "/");
    PutDecimal(line, length, now.wMonth, 2);
    PutText(line, length, "/");
    PutDecimal(line, length, now.wDay, 2);
    PutText(line, length, " ");
    PutDecimal(line, length, now.wHour, 2);
    PutText(line, length, ":");
    PutDecimal(line, length, now.wMinute, 2);
    PutText(line, length, ":");
    PutDecimal(line, length, now.wSecond, 2);
    PutText(line, length, "] ");
}

void WriteRegisterLine(const EXCEPTION_POINTERS* exception)
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__i386__) || defined(_M_IX86)
    if (exception && exception->ContextRecord) {
        const CONTEXT& context = *exception->ContextRecord;
        eax = context.Eax;
        ebx = context.Ebx;
        ecx = context.Ecx;
        edx = context.Edx;
    }
#endif
    char line[LogFile::kLineBytes + 2];
    size_t length = 0;
    PutTimeStamp(line, length);
    PutText(line, length, "eax   ");
    PutHex(line, length, eax);
    PutText(line, length, "   ebx   ");
    PutHex(line, length, ebx);
    PutText(line, length, "   ecx   ");
    PutHex(line, length, ecx);
    PutText(line, length, "   edx   ");
    PutHex(line, length, edx);
    // Deliberately "/n", not a line break: the line has always ended so, and the readers of
    // crash logs look for it. The line's own CR LF follows as for every line.
    PutText(line, length, "/n");
    line[length++] = '\r';
    line[length++] = '\n';
    LogFile::Append(g_logPath, line, static_cast<DWORD>(length), LogFile::Writer::Crashing);
}

// "Crash dump not written, error %x", with the error of the step that failed.
void WriteDumpFailureLine(DWORD error)
{
    char line[LogFile::kLineBytes + 2];
    size_t length = 0;
    PutTimeStamp(line, length);
    PutText(line, length, "Crash dump not written, error ");
    PutHex(line, length, error);
    line[length++] = '\r';
    line[length++] = '\n';
    LogFile::Append(g_logPath, line, static_cast<DWORD>(length), LogFile::Writer::Crashing);
}

// Removes a dump that is not whole (the file goes when its handle is closed) and says why.
void DiscardDump(HANDLE file, DWORD error)
{
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(file);
    WriteDumpFailureLine(error);
}

// Gives up a dump that is being written, from a thread that is not its writer: the writer
// faulted in it or took too long.
void GiveUpDump(DWORD error)
{
    const HANDLE file = InterlockedExchangePointer(const_cast<HANDLE*>(&g_dumpFile), nullptr);
    if (file) DiscardDump(file, error);
}

void WriteDump(EXCEPTION_POINTERS* exception, DWORD threadId)
{
    const HANDLE file =
        CreateFileW(g_dumpPath, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        WriteDumpFailureLine(GetLastError());
        return;
    }
    InterlockedExchangePointer(const_cast<HANDLE*>(&g_dumpFile), file);
    MINIDUMP_EXCEPTION_INFORMATION information{};
    information.ThreadId = threadId;
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                                           exception ? &information : nullptr, nullptr, nullptr);
    const DWORD error = written ? ERROR_SUCCESS : GetLastError();
    // Already given up by the faulting thread: it closed the file.
    if (!InterlockedExchangePointer(const_cast<HANDLE*>(&g_dumpFile), nullptr)) return;
    if (written)
        CloseHandle(file);
    else
        DiscardDump(file, error);
}

// The register line first: it needs nothing but the buffers made at install time, and it is
// what is left when the dump cannot be written.
void WriteLineAndDump(EXCEPTION_POINTERS* exception, DWORD threadId)
{
    WriteRegisterLine(exception);
    WriteDump(exception, threadId);
}

DWORD WINAPI CrashWriterThread(void*)
{
    WaitForSingleObject(g_crashRequested, INFINITE);
    WriteLineAndDump(g_requestException, g_requestThread);
    SetEvent(g_crashWritten);
    return 0;
}

// True once the writer waits; the first caller makes it, a caller that finds it being made
// by another thread does not wait for that.
bool StartCrashWriter()
{
    if (InterlockedCompareExchange(&g_writerState, kMakingWriter, kNoWriter) == kNoWriter) {
        g_crashRequested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        g_crashWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (g_crashRequested && g_crashWritten)
            g_writer = CreateThread(nullptr, 0, CrashWriterThread, nullptr, 0, &g_writerId);
        if (!g_writer) {
            if (g_crashRequested) CloseHandle(g_crashRequested);
            if (g_crashWritten) CloseHandle(g_crashWritten);
            g_crashRequested = g_crashWritten = nullptr;
        }
        InterlockedExchange(&g_writerState, g_writer ? kWriterReady : kNoWriter);
    }
    return InterlockedCompareExchange(&g_writerState, kWriterReady, kWriterReady) == kWriterReady;
}

// Hands the dump and the line to the writer and waits until they are written (or the writer
// is gone). Without a writer, they are written here after all.
void WriteCrashFiles(EXCEPTION_POINTERS* exception)
{
    if (!StartCrashWriter()) {
        WriteLineAndDump(exception, GetCurrentThreadId());
        return;
    }
    g_requestException = exception;
    g_requestThread = GetCurrentThreadId();
    SetEvent(g_crashRequested);
    const HANDLE ends[] = {g_crashWritten, g_writer};
    if (WaitForMultipleObjects(ARRAYSIZE(ends), ends, FALSE, kDumpWaitMilliseconds) == WAIT_TIMEOUT)
        GiveUpDump(WAIT_TIMEOUT);
}
} // namespace

void InstallCrashHandler(DWORD flags)
{
    InterlockedExchange(&g_crashFlags, static_cast<LONG>(flags));
    if (!(flags & 1)) return;
    PreparePaths();
    if (!g_reserve) g_reserve = VirtualAlloc(nullptr, kReserveBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    StartCrashWriter();
    LogFile::Prepare();
    SetUnhandledExceptionFilter(CrashDumpFilter);
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception)
{
    const LONG self = static_cast<LONG>(GetCurrentThreadId());
    const LONG first = InterlockedCompareExchange(&g_filterThread, self, 0);
    if (first != 0) {
        // A fault inside the filter or in the writer: the process ends with what is written,
        // and a dump it was writing is given up.
        if (first == self || GetCurrentThreadId() == g_writerId) {
            GiveUpDump(exception && exception->ExceptionRecord ? exception->ExceptionRecord->ExceptionCode
                                                               : ERROR_GEN_FAILURE);
            return EXCEPTION_EXECUTE_HANDLER;
        }
        // The first thread writes the dump and the line, and then ends the process.
        for (;;) Sleep(INFINITE);
    }

    if (void* reserve = InterlockedExchangePointer(const_cast<void**>(&g_reserve), nullptr))
        VirtualFree(reserve, 0, MEM_RELEASE);
    if (!g_dumpPath[0]) PreparePaths(); // a filter that was never installed
    if (!g_dumpPath[0]) return EXCEPTION_EXECUTE_HANDLER;
    WriteCrashFiles(exception);
    return EXCEPTION_EXECUTE_HANDLER;
}
