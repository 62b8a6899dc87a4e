#pragma once
// Links in the file system for the tests: a name that leads to another folder or file.

#include <string>

namespace testsupport
{
// Makes `link` a link to the existing folder or file `target` while it lives, and removes the
// link (never the target) at its end. On Windows it is the platform's symbolic link (which
// needs the right to make one). Under Wine it is the host's symbolic link, made by the host's
// `ln`, which Wine lists with FILE_ATTRIBUTE_REPARSE_POINT as Windows lists a link: this Wine's
// own CreateSymbolicLinkW now and then leaves a link that leads nowhere, FSCTL_SET_REPARSE_POINT
// fails with error 50, and neither RemoveDirectoryW nor DeleteFileW removes a host link.
// Made() is false when no link could be made; a test then has nothing to look at.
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

// Removes a link, the platform's or the host's, never what it leads to; false when the name
// is no link or the link stays.
bool RemoveLink(const std::wstring& link);
} // namespace testsupport
