#include <shell/Log.h>

#include "LogFile.h"
#include <framework/Lock.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

const wchar_t LogFile::kFileName[] = L"QuenvarSoftLog.txt";

namespace
{
using LogFile::kLineBytes;
using LogFile::kTemporaryFolderLimit;

constexpr size_t kMessageBytes = 256;
constexpr size_t kTimeBytes = 64;

// Every writer of the log, in this process or another, holds an exclusive lock of this one
// byte while it appends: appends of different processes are not kept apart by every
// platform. The byte lies far past any content, so that a reader's or a scanner's lock of
// written bytes never meets it.
constexpr ULONGLONG kWriterByte = 0x7FFFFFFF00000000ull;
// Past it, a byte of each process (by its id) that only that process locks, and only for a
// moment: when it is taken too, the lock in the way is another program's lock over the whole
// file, and that is never waited for.
ULONGLONG ProbeByte()
{
    return kWriterByte + 1 + GetCurrentProcessId();
}
// Another writer holds the byte for one write; one that does not let go (a process stopped
// in a debugger) is waited for this long, then the line is written without the byte.
constexpr ULONGLONG kWriterWaitMilliseconds = 100;

// The threads of this process append one at a time, so that they never meet at the bytes.
CriticalSection& ThreadsLock()
{
    static CriticalSection lock;
    return lock;
}

OVERLAPPED At(ULONGLONG offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

bool LockByte(HANDLE file, ULONGLONG offset)
{
    OVERLAPPED at = At(offset);
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

void UnlockByte(HANDLE file, ULONGLONG offset)
{
    OVERLAPPED at = At(offset);
    UnlockFileEx(file, 0, 1, 0, &at);
}

// Takes the writers' byte; false when it stays with someone else, after a bounded wait for
// another writer, at once for another program's lock or for a crashing writer.
bool TakeWriterByte(HANDLE file, LogFile::Writer writer)
{
    const ULONGLONG deadline = GetTickCount64() + kWriterWaitMilliseconds;
    for (int attempt = 0;; ++attempt) {
        if (LockByte(file, kWriterByte)) return true;
        if (writer == LogFile::Writer::Crashing || GetTickCount64() >= deadline) return false;
        if (!LockByte(file, ProbeByte())) return false;
        UnlockByte(file, ProbeByte());
        Sleep(attempt < 16 ? 0 : 1);
    }
}

void AppendToFile(const wchar_t* path, const char* bytes, DWORD count, LogFile::Writer writer)
{
    // Each write of an append-only handle goes to the end of the file, whoever wrote last.
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const bool marked = TakeWriterByte(file, writer);
    DWORD written = 0;
    WriteFile(file, bytes, count, &written, nullptr);
    if (marked) UnlockByte(file, kWriterByte);
    CloseHandle(file);
}

// Copies the formatted message after the prefix already in the line, as far as the line's
// 255 characters reach. A line feed without its carriage return gets one; the two are kept
// together or left out together.
size_t AppendMessage(char (&line)[kLineBytes + 2], size_t length, const char* message)
{
    const size_t limit = kLineBytes - 1;
    for (const char* c = message; *c && length < limit; ++c) {
        if (*c == '\n' && (c == message || c[-1] != '\r')) {
            if (length + 2 > limit) break;
            line[length++] = '\r';
        }
        line[length++] = *c;
    }
    return length;
}
} // namespace

bool LogFile::ReadTemporaryFolder(wchar_t (&folder)[kTemporaryFolderLimit + 1])
{
    const DWORD length = GetTempPathW(kTemporaryFolderLimit + 1, folder);
    return length != 0 && length <= kTemporaryFolderLimit;
}

bool LogFile::TemporaryFilePath(const wchar_t* name, wchar_t (&path)[kPathCharacters])
{
    path[0] = L'\0';
    wchar_t folder[kTemporaryFolderLimit + 1];
    if (!ReadTemporaryFolder(folder) || lstrlenW(folder) + lstrlenW(name) >= static_cast<int>(kPathCharacters))
        return false;
    lstrcpyW(path, folder);
    lstrcatW(path, name);
    return true;
}

void LogFile::Append(const wchar_t* path, const char* bytes, DWORD count, Writer writer)
{
    CriticalSection& threads = ThreadsLock();
    if (writer == Writer::Normal) {
        ScopedLock hold(threads);
        AppendToFile(path, bytes, count, writer);
    } else {
        // The thread in the way may be the one that crashed: its lock is not waited for.
        const bool held = threads.TryLock();
        AppendToFile(path, bytes, count, writer);
        if (held) threads.Unlock();
    }
}

void LogFile::Prepare()
{
    ThreadsLock();
}

std::wstring GetTemporaryFolder()
{
    wchar_t folder[kTemporaryFolderLimit + 1];
    if (!LogFile::ReadTemporaryFolder(folder)) return std::wstring();
    return folder;
}

std::wstring GetTemporaryFilePath(const wchar_t* name)
{
    std::wstring path = GetTemporaryFolder();
    if (!path.empty()) path += name;
    return path;
}

void WriteLog(const char* format, ...)
{
    char message[kMessageBytes];
    va_list arguments;
    va_start(arguments, format);
    const int formatted = vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    if (formatted < 0) message[0] = '\0';

    char timeText[kTimeBytes];
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_s(&local, &now) != 0 || strftime(timeText, sizeof timeText, "%Y/%m/%d %X", &local) == 0)
        timeText[0] = '\0';

    // The line and its line end: the line is cut to 255 characters, the end always follows.
    char line[kLineBytes + 2];
    const int prefix = snprintf(line, kLineBytes, "[%s] ", timeText);
    if (prefix < 0) return;
    size_t length = static_cast<size_t>(prefix) < kLineBytes - 1 ? static_cast<size_t>(prefix) : kLineBytes - 1;
    length = AppendMessage(line, length, message);
    line[length++] = '\r';
    line[length++] = '\n';

    wchar_t path[LogFile::kPathCharacters];
    if (!LogFile::TemporaryFilePath(LogFile::kFileName, path)) return;
    LogFile::Append(path, line, static_cast<DWORD>(length), LogFile::Writer::Normal);
}
