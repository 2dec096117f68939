// The shared library as its caller meets it: loaded at run time, called
// through the exported names, unloaded and loaded again.
#include "keldbc.h"
#include "module.h"

#include <gtest/gtest.h>

namespace {

using namespace kel::test;

using GetErrorFn = int32_t(KELDBC_CALL *)(char *, char *, int32_t, int32_t *);
using InitFn = int32_t(KELDBC_CALL *)(KelDBC_ErrorCallback);
using DisconnectFn = int32_t(KELDBC_CALL *)(KelDBC_Handle);

template <typename F> F exported(Module m, const char *name) {
  return reinterpret_cast<F>(moduleFunction(m, name));
}

// Every export of the interface, under its plain name.
TEST(LoadedLibrary, ExportsTheWholeInterfaceByPlainName) {
  Module m = loadModule(KELDBC_MODULE_PATH);
  ASSERT_NE(m, nullptr) << KELDBC_MODULE_PATH;
  for (const char *name :
       {"KelDBC_Init", "KelDBC_SetTimeout", "KelDBC_Stop", "KelDBC_GetError", "KelDBC_Connect",
        "KelDBC_Disconnect", "KelDBC_CreateStm", "KelDBC_DeleteStm", "KelDBC_CloseCursor",
        "KelDBC_SetCursorName", "KelDBC_GetCursorName", "KelDBC_Prepare", "KelDBC_Execute",
        "KelDBC_ExecDirect", "KelDBC_BindParam", "KelDBC_Cancel", "KelDBC_RowCount",
        "KelDBC_ColCount", "KelDBC_CursorNext", "KelDBC_GetColAttr", "KelDBC_GetValue",
        "KelDBC_SelTables", "KelDBC_SelColumns"})
    EXPECT_NE(moduleFunction(m, name), nullptr) << name;
  unloadModule(m);
}

// Errors still queued at unload are released with the library (the
// sanitizer build reports a leak otherwise), and a new load starts afresh.
TEST(LoadedLibrary, UnloadReleasesQueuedErrorsAndReloadStartsAfresh) {
  for (int load = 0; load < 2; ++load) {
    Module m = loadModule(KELDBC_MODULE_PATH);
    ASSERT_NE(m, nullptr);
    auto getError = exported<GetErrorFn>(m, "KelDBC_GetError");
    char state[6];
    EXPECT_EQ(getError(state, nullptr, 0, nullptr), 0) << "load " << load;
    EXPECT_STREQ(state, "00000");
    ASSERT_EQ(exported<InitFn>(m, "KelDBC_Init")(nullptr), 1);
    EXPECT_EQ(exported<DisconnectFn>(m, "KelDBC_Disconnect")(nullptr), 0);
    unloadModule(m); // with "Invalid connection id" still queued
  }
}

} // namespace
