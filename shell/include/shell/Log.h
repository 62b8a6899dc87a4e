#pragma once
// The program's one log: "QuenvarSoftLog.txt" in the user's temporary folder, one line per
// call from any thread. The crash filter writes "QuenvarDumpfile.dmp" beside it.

#include <windows.h>

#include <string>

// Formats the message (printf style, narrow text) into at most 255 characters, prefixes the
// local time as "[%Y/%m/%d %X] " and appends the line, cut to 255 characters, with CR LF to
// the log; a line feed inside the message is written as CR LF too. Any thread may call it:
// lines of threads and processes writing at once stay whole. It never waits for a lock that
// another program holds on the file. Lines that cannot be written are lost without notice.
void WriteLog(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// The user's temporary folder with its trailing backslash, or an empty string when it cannot
// be read or is longer than the classic path limit.
std::wstring GetTemporaryFolder();

// The full path of a file in the temporary folder, or an empty string without one.
std::wstring GetTemporaryFilePath(const wchar_t* name);

// Keeps the flags; with bit 0 set, CrashDumpFilter becomes the process's unhandled-exception
// filter (the previous filter is not called). It also fixes the paths of the dump and of the
// log for the filter, in the temporary folder of that time, sets 8 MB of address space aside
// for the crash, and starts the thread that will write them (once per process; it waits
// until a crash).
void InstallCrashHandler(DWORD flags);

// Gives the set-aside address space back, has the register line and then the mini dump of
// the faulting thread written by that thread, waits for them, then lets the process end. A
// dump that fails (its writer faults, runs out of memory or takes more than a minute) is
// removed, and "Crash dump not written, error %x" follows the register line. It runs once per
// process: a thread that faults while another is in the filter waits there until the process
// ends. Nothing is written without a temporary folder.
LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception);

// Start-up diagnostics: five lines per display adapter, and the operating-system line.
void LogDisplayAdapters();
void LogOsVersion();

// The name that the operating-system line gives a version.
const char* OsVersionName(DWORD major, DWORD minor);
