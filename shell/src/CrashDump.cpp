#include <shell/Log.h>

#include <dbghelp.h>

namespace
{
volatile LONG g_crashFlags = 0;

void WriteDump(EXCEPTION_POINTERS* exception)
{
    const std::wstring path = GetTemporaryFilePath(L"QuenvarDumpfile.dmp");
    if (path.empty()) return;
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    MINIDUMP_EXCEPTION_INFORMATION information{};
    information.ThreadId = GetCurrentThreadId();
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                      exception ? &information : nullptr, nullptr, nullptr);
    CloseHandle(file);
}
} // namespace

void InstallCrashHandler(DWORD flags)
{
    InterlockedExchange(&g_crashFlags, static_cast<LONG>(flags));
    if (flags & 1) SetUnhandledExceptionFilter(CrashDumpFilter);
}

LONG WINAPI CrashDumpFilter(EXCEPTION_POINTERS* exception)
{
    if (GetTemporaryFolder().empty()) return EXCEPTION_EXECUTE_HANDLER;
    WriteDump(exception);

    DWORD eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__i386__) || defined(_M_IX86)
    if (exception && exception->ContextRecord) {
        const CONTEXT& context = *exception->ContextRecord;
        eax = context.Eax;
        ebx = context.Ebx;
        ecx = context.Ecx;
        edx = context.Edx;
    }
#endif
    WriteLog("eax   %x   ebx   %x   ecx   %x   edx   %x/n", static_cast<unsigned>(eax), static_cast<unsigned>(ebx),
             static_cast<unsigned>(ecx), static_cast<unsigned>(edx));
    return EXCEPTION_EXECUTE_HANDLER;
}
