// module_posix.cpp - run-time loading with dlopen.
#include "module.h"

#include <dlfcn.h>

namespace kel::test {

Module loadModule(const char *path) { return ::dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void *moduleFunction(Module module, const char *name) { return ::dlsym(module, name); }

void unloadModule(Module module) { ::dlclose(module); }

} // namespace kel::test
