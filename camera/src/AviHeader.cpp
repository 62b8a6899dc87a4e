#include "AviHeader.h"

#include <cstring>
#include <vector>

namespace
{
constexpr size_t kBytesLookedAt = 256 * 1024;

DWORD ReadU32(const BYTE* at)
{
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) | (static_cast<DWORD>(at[2]) << 16) |
           (static_cast<DWORD>(at[3]) << 24);
}

bool IsFourCc(const BYTE* at, const char* code)
{
    return std::memcmp(at, code, 4) == 0;
}

bool SideIsSound(LONG side)
{
    return side >= 1 && side <= kLargestAviSide;
}

// Records the first size that is not sound.
void Check(AviSizeCheck& check, LONG width, LONG height)
{
    if (!check.sound || (SideIsSound(width) && SideIsSound(height))) return;
    check.sound = false;
    check.width = width;
    check.height = height;
}

// The chunks of one list, [begin, end): each a four-character code, a 32-bit size and its
// data, padded to an even length. A size past the end stops the walk at the bytes there are.
template <class Visit>
void ForEachChunk(const BYTE* begin, const BYTE* end, Visit&& visit)
{
    const BYTE* at = begin;
    while (end - at >= 8) {
        const DWORD size = ReadU32(at + 4);
        const BYTE* data = at + 8;
        const size_t available = static_cast<size_t>(end - data);
        const size_t length = size < available ? size : available;
        visit(at, data, length);
        if (size >= available) return;
        at = data + size + (size & 1);
    }
}

void CheckStreamList(AviSizeCheck& check, const BYTE* begin, const BYTE* end)
{
    bool video = false;
    ForEachChunk(begin, end, [&](const BYTE* chunk, const BYTE* data, size_t length) {
        // The stream header comes first and names the kind: 'vids' for video.
        if (IsFourCc(chunk, "strh") && length >= 4) video = IsFourCc(data, "vids");
        // BITMAPINFOHEADER: biSize, then biWidth and biHeight, signed.
        if (IsFourCc(chunk, "strf") && video && length >= 12)
            Check(check, static_cast<LONG>(ReadU32(data + 4)), static_cast<LONG>(ReadU32(data + 8)));
    });
}
} // namespace

AviSizeCheck CheckAviPictureSizes(const BYTE* bytes, size_t count)
{
    AviSizeCheck check;
    if (!bytes || count < 12 || !IsFourCc(bytes, "RIFF") || !IsFourCc(bytes + 8, "AVI ")) return check;
    ForEachChunk(bytes + 12, bytes + count, [&](const BYTE* chunk, const BYTE* data, size_t length) {
        if (!IsFourCc(chunk, "LIST") || length < 4 || !IsFourCc(data, "hdrl")) return;
        ForEachChunk(data + 4, data + length, [&](const BYTE* inner, const BYTE* innerData, size_t innerLength) {
            // MainAVIHeader: dwWidth and dwHeight at bytes 32 and 36, stated unsigned; a
            // value past 2^31 is the negative size its writer meant.
            if (IsFourCc(inner, "avih") && innerLength >= 40) {
                check.isAvi = true;
                Check(check, static_cast<LONG>(ReadU32(innerData + 32)), static_cast<LONG>(ReadU32(innerData + 36)));
            }
            if (IsFourCc(inner, "LIST") && innerLength >= 4 && IsFourCc(innerData, "strl"))
                CheckStreamList(check, innerData + 4, innerData + innerLength);
        });
    });
    // Sizes of a header that could not be found prove nothing.
    if (!check.isAvi) check = AviSizeCheck{};
    return check;
}

AviSizeCheck CheckAviPictureSizes(const wchar_t* path)
{
    if (!path) return AviSizeCheck{};
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return AviSizeCheck{};
    std::vector<BYTE> bytes(kBytesLookedAt);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok) return AviSizeCheck{};
    return CheckAviPictureSizes(bytes.data(), read);
}
