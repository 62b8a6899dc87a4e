// A program that installs the crash filter and then faults. Its first argument is the folder
// to use as temporary folder; the second chooses the fault:
// - none: the main thread writes to address 0 with 0x11111111, 0x22222222, 0x33333333 and
//   0x44444444 in EAX, EBX, ECX and EDX;
// - "two-threads": two threads do the same at once, the second with 0x55555555 to 0x88888888;
// - "overflow": the main thread runs out of stack;
// - "exhausted": the main thread first takes all the address space and heap it can get, then
//   writes to address 0 as with none.
#include <shell/Log.h>

#include <windows.h>

#include <cwchar>

namespace
{
volatile LONG g_arrived = 0;
volatile int g_sink = 0;

__attribute__((noinline)) void WriteToZero(unsigned eax, unsigned ebx, unsigned ecx, unsigned edx)
{
    __asm__ __volatile__("movl %%eax, 0" ::"a"(eax), "b"(ebx), "c"(ecx), "d"(edx) : "memory");
}

DWORD WINAPI FaultTogether(void* values)
{
    const unsigned first = *static_cast<const unsigned*>(values);
    // Both threads leave this loop within a few instructions of each other.
    InterlockedIncrement(&g_arrived);
    while (g_arrived < 2) {}
    WriteToZero(first, first + 0x11111111u, first + 0x22222222u, first + 0x33333333u);
    return 0;
}

// Takes every piece of address space down to 64 KB, then the heap down to 16 bytes; nothing
// is given back.
void ExhaustMemory()
{
    for (SIZE_T size = SIZE_T(1) << 30; size >= 0x10000; size /= 2)
        while (VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) {}
    for (SIZE_T size = 0x10000; size >= 16; size /= 2)
        while (HeapAlloc(GetProcessHeap(), 0, size)) {}
}

__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (g_sink < 0) return 0; // never: the stack runs out first
    return Recurse(depth + 1) + frame[0];
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc > 1) {
        SetEnvironmentVariableW(L"TMP", argv[1]);
        SetEnvironmentVariableW(L"TEMP", argv[1]);
    }
    InstallCrashHandler(1);
    const wchar_t* mode = argc > 2 ? argv[2] : L"";
    if (std::wcscmp(mode, L"two-threads") == 0) {
        static const unsigned kFirst[] = {0x11111111u, 0x55555555u};
        for (const unsigned& first : kFirst)
            CloseHandle(CreateThread(nullptr, 0, FaultTogether, const_cast<unsigned*>(&first), 0, nullptr));
        Sleep(INFINITE);
    }
    if (std::wcscmp(mode, L"overflow") == 0) return Recurse(1);
    if (std::wcscmp(mode, L"exhausted") == 0) ExhaustMemory();
    WriteToZero(0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
    return 0;
}
