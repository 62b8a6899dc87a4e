#include <shell/Log.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace
{
constexpr size_t kMessageBytes = 256;
constexpr size_t kTimeBytes = 64;
constexpr size_t kLineBytes = 256;
constexpr DWORD kTemporaryFolderLimit = MAX_PATH; // 260 characters

const wchar_t kLogFileName[] = L"QuenvarSoftLog.txt";
constexpr ULONGLONG kLockWaitMilliseconds = 2000;

// Copies the temporary folder into a caller's buffer of kTemporaryFolderLimit + 1 characters;
// false when it cannot be read or does not fit.
bool ReadTemporaryFolder(wchar_t (&folder)[kTemporaryFolderLimit + 1])
{
    const DWORD length = GetTempPathW(kTemporaryFolderLimit + 1, folder);
    return length != 0 && length <= kTemporaryFolderLimit;
}

// Appends bytes to a file in one write, under a lock of the whole file that every writer
// of the log takes, so that lines of different threads and processes never overwrite or
// split each other. A lock that stays taken (such as by a thread that crashed while holding
// it) is waited for a bounded time; the line is then written without it.
void AppendToFile(const wchar_t* path, const char* bytes, DWORD count)
{
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    bool locked = false;
    const ULONGLONG deadline = GetTickCount64() + kLockWaitMilliseconds;
    for (int attempt = 0;; ++attempt) {
        locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) !=
                 FALSE;
        if (locked || GetTickCount64() >= deadline) break;
        Sleep(attempt < 16 ? 0 : 1);
    }
    LARGE_INTEGER end{};
    DWORD written = 0;
    if (SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END)) WriteFile(file, bytes, count, &written, nullptr);
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
}
} // namespace

std::wstring GetTemporaryFolder()
{
    wchar_t folder[kTemporaryFolderLimit + 1];
    if (!ReadTemporaryFolder(folder)) return std::wstring();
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
    int length = snprintf(line, kLineBytes, "[%s] %s", timeText, message);
    if (length < 0) return;
    if (length > static_cast<int>(kLineBytes) - 1) length = static_cast<int>(kLineBytes) - 1;
    line[length++] = '\r';
    line[length++] = '\n';

    wchar_t path[kTemporaryFolderLimit + 1 + ARRAYSIZE(kLogFileName)];
    wchar_t folder[kTemporaryFolderLimit + 1];
    if (!ReadTemporaryFolder(folder)) return;
    lstrcpyW(path, folder);
    lstrcatW(path, kLogFileName);
    AppendToFile(path, line, static_cast<DWORD>(length));
}
