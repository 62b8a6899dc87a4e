#include "TestLinks.h"

#include "TestHandles.h"

#include <windows.h>

namespace testsupport
{
namespace
{
using UnixNameOf = char*(CDECL*)(LPCWSTR);
using DosNameOf = WCHAR*(CDECL*)(LPCSTR);

bool IsLink(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wine's own exports for the host's names of a path; null on Windows.
template <class Call>
Call WineCall(const char* name)
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

bool OnWine()
{
    return WineCall<UnixNameOf>("wine_get_unix_file_name") != nullptr;
}

std::string HostName(const std::wstring& path)
{
    const UnixNameOf unixNameOf = WineCall<UnixNameOf>("wine_get_unix_file_name");
    if (!unixNameOf) return std::string();
    char* name = unixNameOf(path.c_str());
    if (!name) return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a host program (Wine starts a program that is no Windows program as the host's)
// and waits until `done` answers true, for at most ten seconds. Wine hands out no handle
// that waits for such a program, so the outcome is what is looked for.
template <class Done>
bool RunHost(const char* program, const std::string& arguments, Done&& done)
{
    const DosNameOf dosNameOf = WineCall<DosNameOf>("wine_get_dos_file_name");
    if (!dosNameOf) return false;
    WCHAR* dosName = dosNameOf(program);
    if (!dosName) return false;
    std::wstring commandLine = L"\"" + std::wstring(dosName) + L"\" ";
    HeapFree(GetProcessHeap(), 0, dosName);
    // The host's names are UTF-8.
    const int length = MultiByteToWideChar(CP_UTF8, 0, arguments.c_str(), -1, nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, arguments.c_str(), -1, &wide[0], length);
    commandLine += wide.c_str();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    const UniqueHandle processHandle(process.hProcess);
    const UniqueHandle threadHandle(process.hThread);
    for (int waited = 0; waited < 10000; waited += 10) {
        if (done()) return true;
        Sleep(10);
    }
    return done();
}

// The host's name of a path whose last part need not exist yet (Wine names only what its
// folder holds).
std::string HostNameOfNew(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return std::string();
    const std::string folder = HostName(path.substr(0, slash));
    const std::wstring leaf = path.substr(slash + 1);
    const int length = WideCharToMultiByte(CP_UTF8, 0, leaf.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (folder.empty() || length <= 1) return std::string();
    std::string name(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, leaf.c_str(), -1, &name[0], length, nullptr, nullptr);
    return folder + "/" + name.c_str();
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}
} // namespace

TestLink::TestLink(const std::wstring& link, const std::wstring& target) : m_link(link)
{
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    if (targetAttributes == INVALID_FILE_ATTRIBUTES) return;
    const bool folder = (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (OnWine()) {
        const std::string hostLink = HostNameOfNew(link);
        const std::string hostTarget = HostName(target);
        if (hostLink.empty() || hostTarget.empty() || Exists(link)) return;
        // -T: a name that is there already is never taken for a folder to make the link in.
        m_made = RunHost("/bin/ln", "-sT " + Quoted(hostTarget) + " " + Quoted(hostLink),
                         [&] { return folder ? IsLink(link) : Exists(link); });
        return;
    }
    // 2: SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, for a computer in developer mode.
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 2;
    m_made = CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && IsLink(link);
}

TestLink::~TestLink()
{
    if (m_made) RemoveLink(m_link);
}

bool RemoveLink(const std::wstring& link)
{
    if (OnWine()) {
        // A host link is removed by the host: this Wine removes none, and DeleteFileW of a
        // link to a file deletes the file it leads to.
        const std::string hostLink = HostNameOfNew(link);
        return !hostLink.empty() && RunHost("/bin/rm", "-f " + Quoted(hostLink), [&] { return !Exists(link); });
    }
    if (!IsLink(link)) return false;
    return RemoveDirectoryW(link.c_str()) || DeleteFileW(link.c_str());
}
} // namespace testsupport
