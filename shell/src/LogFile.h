#pragma once
// The log file itself: where it is and how a finished line is appended to it. Shared by the
// log writer and the crash filter, which builds its line without the runtime.

#include <windows.h>

namespace LogFile
{
constexpr DWORD kTemporaryFolderLimit = MAX_PATH; // 260 characters
// A line holds at most 255 characters; its CR LF follows in the two bytes after them.
constexpr size_t kLineBytes = 256;
// Room for the temporary folder and the name of any of the files written beside the log.
constexpr size_t kPathCharacters = kTemporaryFolderLimit + 1 + 32;

extern const wchar_t kFileName[];

// Copies the temporary folder into a buffer of kTemporaryFolderLimit + 1 characters; false
// when it cannot be read or does not fit.
bool ReadTemporaryFolder(wchar_t (&folder)[kTemporaryFolderLimit + 1]);

// The full path of a file in the temporary folder; false, with an empty path, without one.
// Uses neither the heap nor the runtime.
bool TemporaryFilePath(const wchar_t* name, wchar_t (&path)[kPathCharacters]);

// How the writer of a line goes on when another writer has the file.
enum class Writer
{
    Normal,  // waits for the other writers of the log, each busy for one write
    Crashing // never waits: a writer that is in the way may be the thread that crashed
};

// Appends one finished line (its line end included) to the file in one write, from any
// thread. Lines of the threads of this process and of other processes never overwrite or
// split each other. A lock that another program holds on the file is never waited for:
// where the platform then refuses the write, the line is lost without notice.
void Append(const wchar_t* path, const char* bytes, DWORD count, Writer writer);
// Makes what Append needs once, so that a crashing writer never has to.
void Prepare();
} // namespace LogFile
