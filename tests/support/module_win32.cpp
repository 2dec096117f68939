// module_win32.cpp - run-time loading with LoadLibraryA.
#include "module.h"

#include <windows.h>

namespace kel::test {

// LoadLibraryA returns null on failure, which becomes a null Module.
Module loadModule(const char *path) { return reinterpret_cast<Module>(::LoadLibraryA(path)); }

void *moduleFunction(Module module, const char *name) {
  return reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

// FreeLibrary lowers the reference count; the DLL is unloaded at zero.
void unloadModule(Module module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

} // namespace kel::test
