#pragma once
// What the shell tests share: each test gets a fresh folder of its own, and may make it the
// process's temporary folder, so the log and dump it writes are its own; the log's lines;
// the main window's children; texts in the encodings the tables are read in.

#include "MessagePump.h"
#include "TestFiles.h"

#include <windows.h>

#include <regex>
#include <string>
#include <vector>

namespace ShellTest
{
using testsupport::FileExists;
using testsupport::PumpMessages;
using testsupport::ReadBytes;
using testsupport::TemporaryFolderOverride;
using testsupport::TestExeFolder;
using testsupport::TestFolder;
using testsupport::WriteBytes;

// The lines of a text with CR LF line ends (each without its end); a last unterminated line
// is kept too.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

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

// The bodies of the lines of the log in `temporary` (the text after the time stamp); a line
// without the stamp is kept as "unformatted: " and the line.
inline std::vector<std::string> LogBodies(const TestFolder& temporary)
{
    std::vector<std::string> bodies;
    const std::regex line(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] (.*)$)");
    for (const std::string& text : SplitLines(ReadBytes(temporary / L"QuenvarSoftLog.txt"))) {
        std::smatch match;
        bodies.push_back(std::regex_match(text, match, line) ? match[1].str() : "unformatted: " + text);
    }
    return bodies;
}

// The children of a window, in the order of creation.
inline std::vector<HWND> DirectChildren(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// A child's rectangle in its parent's client coordinates.
inline RECT ChildRect(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
} // namespace ShellTest
