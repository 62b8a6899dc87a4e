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

// Longest path the platform's file functions take (with the \\?\ form).
constexpr DWORD kLongestPath = 32768;

} // namespace

void ModuleEntry(HINSTANCE instance, DWORD reason, const FactoryTemplate* table, int count) noexcept
{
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

HRESULT GetModulePath(HMODULE module, std::wstring& path) noexcept
{
    try {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD length = GetModuleFileNameW(module, &buffer[0], size);
            if (length == 0) {
                const DWORD error = GetLastError();
                return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
            }
            // A name that fills the whole buffer has been cut short: try a larger one.
            if (length < size) {
                buffer.resize(length);
                path.swap(buffer);
                return S_OK;
            }
            if (size >= kLongestPath) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            buffer.assign(size * 2 > kLongestPath ? kLongestPath : size * 2, L'\0');
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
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
