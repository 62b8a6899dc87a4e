#pragma once
// Helpers shared by the drawing surface's units.

#include <windows.h>

#include <string>

// The full path of a file below the program's Resources folder.
std::wstring SurfaceResourcePath(const wchar_t* name);

// Sets the cursor to an icon resource of the program; a missing icon keeps the cursor.
void SetSurfaceIconCursor(WORD id);
