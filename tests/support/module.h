// module.h - loading a shared library at run time, as the library's real
// caller does. One implementation file per system.
#ifndef KEL_TEST_MODULE_H
#define KEL_TEST_MODULE_H

namespace kel::test {

using Module = void *;

// Loads the shared library at path; null on failure.
Module loadModule(const char *path);

// The address of the exported function name, or null.
void *moduleFunction(Module module, const char *name);

// Unloads the module; its static state is torn down when this was the last
// reference.
void unloadModule(Module module);

} // namespace kel::test

#endif
