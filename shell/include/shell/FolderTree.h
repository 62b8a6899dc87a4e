#pragma once
// Folder trees with wide paths, so that folders outside the ANSI code page work.
#include <string>

// The first file named exactly `name` (case-sensitive) in the tree below `folder`, searched
// depth first in listing order; an empty string when there is none.
std::wstring FindFirstFileInTree(const std::wstring& folder, const std::wstring& name);

// Deletes the folder with everything below it, bottom-up; true when the folder itself was
// removed. A file that cannot be deleted stays, and the result is false.
bool DeleteFolderTree(const std::wstring& folder);
