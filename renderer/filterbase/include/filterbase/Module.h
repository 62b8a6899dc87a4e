#pragma once
// Per-module state of a COM server built on the filter layer: the module handle recorded
// at entry, the count of live objects and the count of server locks.

#include <windows.h>

#include <string>

namespace filterbase
{

struct FactoryTemplate;

// To be called from the module's DllMain with every notification. Records the module
// handle at process attach and runs the table's initialisation routines at attach and
// detach.
void ModuleEntry(HINSTANCE instance, DWORD reason, const FactoryTemplate* table, int count) noexcept;

// The module handle recorded at entry (null before, for instance in a program that links
// the layer statically).
HINSTANCE ModuleHandle() noexcept;

// The full wide-character file name of `module` (null: the process's executable). A name
// that does not fit the platform's longest path gives HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
// an allocation failure E_OUTOFMEMORY.
HRESULT GetModulePath(HMODULE module, std::wstring& path) noexcept;

// Objects alive in this module and server locks taken through IClassFactory::LockServer.
void AddModuleObject() noexcept;
void RemoveModuleObject() noexcept;
void LockModule(bool lock) noexcept;
LONG ModuleObjectCount() noexcept;
LONG ModuleLockCount() noexcept;

// DllCanUnloadNow: S_OK when no object lives and no lock is held, else S_FALSE.
HRESULT CanUnloadModule() noexcept;

} // namespace filterbase
