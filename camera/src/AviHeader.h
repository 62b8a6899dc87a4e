#pragma once
// The picture sizes an AVI file states, read by the program itself before the file is handed
// to the platform, whose parsers trust them (a header that states -1280 x -720 has taken the
// process down inside the platform's media libraries).

#include <windows.h>

// The largest side an AVI picture may state: 8192 pixels (DCI 8K is 8192 x 4320).
constexpr LONG kLargestAviSide = 8192;

struct AviSizeCheck
{
    // A RIFF AVI file whose header list could be read within the bytes looked at.
    bool isAvi = false;
    // Every size stated is of 1..kLargestAviSide pixels; true too for a file that is no AVI
    // or whose header cannot be read: the platform then decides.
    bool sound = true;
    // The first size that is not, as stated.
    LONG width = 0;
    LONG height = 0;
};

// Reads at most the first 256 KB of the file: the main header's size ("avih") and the
// picture format ("strf") of every video stream. A file that cannot be read is no AVI here.
AviSizeCheck CheckAviPictureSizes(const wchar_t* path);

// The same over bytes in memory, for the file's first bytes.
AviSizeCheck CheckAviPictureSizes(const BYTE* bytes, size_t count);
