#pragma once
// Per-module state of a COM server built on the filter layer: the module handle recorded
// at entry, the count of live objects and the count of server locks.

#include <windows.h>

#include <framework/ModulePath.h>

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

// The module path helper of the object model, used by the server exports.
using ::GetModulePath;

// Objects alive in this module and server locks taken through IClassFactory::LockServer.
void AddModuleObject() noexcept;
void RemoveModuleObject() noexcept;
void LockModule(bool lock) noexcept;
LONG ModuleObjectCount() noexcept;
LONG ModuleLockCount() noexcept;

// DllCanUnloadNow: S_OK when no object lives and no lock is held, else S_FALSE.
HRESULT CanUnloadModule() noexcept;

} // namespace filterbase
