#pragma once
// What the shell tests share: each test gets a fresh folder of its own, and may make it the
// process's temporary folder, so the log and dump it writes are its own; the log's lines;
// the main window's children; texts in the encodings the tables are read in.

#include "MessagePump.h"
#include "ProgramProcess.h"
#include "TestFiles.h"
#include "WindowTree.h"

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace ShellTest
{
using testsupport::ChildRect;
using testsupport::DirectChildren;
using testsupport::FileExists;
using testsupport::PumpMessages;
using testsupport::ReadBytes;
using testsupport::SplitLines;
using testsupport::TemporaryFolderOverride;
using testsupport::TestExeFolder;
using testsupport::TestFolder;
using testsupport::WriteBytes;

inline std::string Utf8(const std::wstring& text)
{
    if (text.empty()) return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], length, nullptr, nullptr);
    return out;
}

inline std::string Utf16(const std::wstring& text, bool bigEndian)
{
    std::string out;
    for (const wchar_t c : text) {
        const char high = static_cast<char>((c >> 8) & 0xFF), low = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

// The bodies of the lines of the log in `temporary` (see testsupport::LogBodies).
inline std::vector<std::string> LogBodies(const TestFolder& temporary)
{
    return testsupport::LogBodies(temporary.Path());
}

// A rectangle as its corner and its size, compared and printed whole.
struct Box
{
    int x, y, width, height;
};
inline bool operator==(const Box& a, const Box& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ") " << b.width << " x " << b.height;
}
inline Box BoxOf(const RECT& r)
{
    return Box{r.left, r.top, r.right - r.left, r.bottom - r.top};
}
// A child's box in its parent's client coordinates.
inline Box BoxOf(HWND child)
{
    return BoxOf(ChildRect(child));
}

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
} // namespace ShellTest
