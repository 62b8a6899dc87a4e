#include <shell/Localization.h>

namespace
{
// Table files are a few kilobytes; anything past this is not a table.
constexpr DWORD kFileSizeLimit = 16u * 1024u * 1024u;

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kFileSizeLimit;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = bytes.empty() || ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(ok ? read : 0);
    }
    CloseHandle(file);
    return ok;
}

// The part between the quote at `open` (npos: none) and the next quote, or to the end.
std::wstring QuotedPart(const std::wstring& line, size_t open, size_t& close)
{
    close = std::wstring::npos;
    if (open == std::wstring::npos) return std::wstring();
    close = line.find(L'"', open + 1);
    return line.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
}
} // namespace

namespace StringsFile
{
void RemoveComment(std::wstring& line)
{
    const size_t open = line.find(L"/*");
    const size_t close = line.find(L"*/");
    if (open == std::wstring::npos && close == std::wstring::npos) return;
    if (close == std::wstring::npos) {
        line.erase(open);
    } else if (open == std::wstring::npos) {
        line.erase(0, close + 2);
    } else if (open < close) {
        line.erase(open, close + 2 - open);
    } else {
        // "*/" before "/*": the end of an earlier comment, then the start of another.
        line.erase(0, close + 2);
        RemoveComment(line);
    }
}

bool ParseEntry(const std::wstring& line, StringsEntry& entry)
{
    if (line.empty()) return false;
    size_t keyEnd = std::wstring::npos;
    entry.key = QuotedPart(line, line.find(L'"'), keyEnd);
    size_t textEnd = std::wstring::npos;
    const size_t textStart = keyEnd == std::wstring::npos ? std::wstring::npos : line.find(L'"', keyEnd + 1);
    entry.text = QuotedPart(line, textStart, textEnd);
    return true;
}

std::wstring Decode(const char* bytes, size_t count)
{
    const auto byte = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::wstring text;
    if (count >= 2 && byte(0) == 0xEF && byte(1) == 0xBB) {
        // UTF-8: the rest of the mark stays in the first line, before its first quote.
        const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), nullptr, 0);
        if (length > 0) {
            text.resize(static_cast<size_t>(length));
            MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), &text[0], length);
        }
    } else if (count >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool bigEndian = byte(0) == 0xFE;
        text.reserve((count - 2) / 2);
        for (size_t i = 2; i + 1 < count; i += 2) {
            const unsigned first = byte(i), second = byte(i + 1);
            text.push_back(static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
        }
    } else {
        text.reserve(count);
        for (size_t i = 0; i < count; ++i) text.push_back(static_cast<wchar_t>(byte(i)));
    }
    return text;
}

bool Read(const std::wstring& path, const std::function<void(StringsEntry&)>& sink)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    const std::wstring text = Decode(bytes.data(), bytes.size());

    StringsEntry entry;
    std::wstring line;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        const size_t next = end == std::wstring::npos ? text.size() : end + 1;
        if (end == std::wstring::npos) end = text.size();
        if (end > start && text[end - 1] == L'\r') --end;
        if (end - start > kLineLimit) break; // a line too long ends the file
        line.assign(text, start, end - start);
        RemoveComment(line);
        if (ParseEntry(line, entry)) sink(entry);
        start = next;
    }
    return true;
}
} // namespace StringsFile

bool IsThreeIntegerFormat(const std::wstring& text)
{
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') continue;
        if (i + 1 >= text.size()) return false;
        const wchar_t next = text[++i];
        if (next == L'd') {
            ++conversions;
        } else if (next != L'%') {
            return false;
        }
    }
    return conversions == 3;
}
