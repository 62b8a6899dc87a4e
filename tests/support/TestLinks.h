#pragma once
// Links in the file system for the tests: a name that leads to another folder or file.

#include <string>

namespace testsupport
{
// Makes `link` a link to the existing folder or file `target` while it lives, and removes the
// link (never the target) at its end. On Windows it is the platform's symbolic link (which
// needs the right to make one). Under Wine it is the host's symbolic link, made by the host's
// `ln`: this Wine's own CreateSymbolicLinkW now and then leaves a link that leads nowhere, and
// FSCTL_SET_REPARSE_POINT fails with error 50. Wine lists a host link to a folder with
// FILE_ATTRIBUTE_REPARSE_POINT, as Windows lists a link, and a host link to a file as a plain
// file (opening it opens what it leads to); it removes neither. Made() is false when no link
// could be made; a test then has nothing to look at.
class TestLink
{
public:
    TestLink(const std::wstring& link, const std::wstring& target);
    ~TestLink();
    TestLink(const TestLink&) = delete;
    TestLink& operator=(const TestLink&) = delete;

    bool Made() const { return m_made; }
    const std::wstring& Path() const { return m_link; }

private:
    std::wstring m_link;
    bool m_made = false;
};

// Removes a link, the platform's or the host's, never what it leads to; false when the link
// stays. Under Wine whatever stands at the name goes (a host link to a file cannot be told
// from a file there).
bool RemoveLink(const std::wstring& link);
} // namespace testsupport
