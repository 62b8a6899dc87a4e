// A program that installs the crash filter and then faults writing to address 0 with known
// values in EAX, EBX, ECX and EDX. Its argument is the folder to use as temporary folder.
#include <shell/Log.h>

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc > 1) {
        SetEnvironmentVariableW(L"TMP", argv[1]);
        SetEnvironmentVariableW(L"TEMP", argv[1]);
    }
    InstallCrashHandler(1);
    __asm__ __volatile__("movl $0x11111111, %%eax\n\t"
                         "movl $0x22222222, %%ebx\n\t"
                         "movl $0x33333333, %%ecx\n\t"
                         "movl $0x44444444, %%edx\n\t"
                         "movl %%eax, 0\n\t" ::
                             : "eax", "ebx", "ecx", "edx", "memory");
    return 0;
}
