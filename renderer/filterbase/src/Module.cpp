/*
 * Keeps the state of the loaded DLL: its instance handle and the counts of live objects and server
 * locks that together decide whether it may unload. ModuleEntry records the handle on process
 * attach and runs the table's init functions on attach and detach.
 */
#include <filterbase/Module.h>

#include <filterbase/ClassFactory.h>

#include <new>

namespace filterbase
{
namespace
{

HINSTANCE g_module = nullptr;
volatile LONG g_objects = 0;
volatile LONG g_locks = 0;

} // namespace

void ModuleEntry(HINSTANCE instance, DWORD reason, const FactoryTemplate* table, int count) noexcept
{
    // Thread notifications are ignored, so init functions do not run for them.
    if (reason != DLL_PROCESS_ATTACH && reason != DLL_PROCESS_DETACH) return;
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    const BOOL loading = reason == DLL_PROCESS_ATTACH ? TRUE : FALSE;
    for (int i = 0; table && i < count; ++i) {
        if (table[i].init) table[i].init(loading, table[i].clsid);
    }
}

HINSTANCE ModuleHandle() noexcept
{
    return g_module;
}

void AddModuleObject() noexcept
{
    InterlockedIncrement(&g_objects);
}

void RemoveModuleObject() noexcept
{
    InterlockedDecrement(&g_objects);
}

void LockModule(bool lock) noexcept
{
    if (lock) {
        InterlockedIncrement(&g_locks);
    } else {
        InterlockedDecrement(&g_locks);
    }
}

LONG ModuleObjectCount() noexcept
{
    // Exchanging zero for zero changes nothing and serves as an atomic read.
    return InterlockedCompareExchange(&g_objects, 0, 0);
}

LONG ModuleLockCount() noexcept
{
    return InterlockedCompareExchange(&g_locks, 0, 0);
}

HRESULT CanUnloadModule() noexcept
{
    return ModuleObjectCount() == 0 && ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

} // namespace filterbase
