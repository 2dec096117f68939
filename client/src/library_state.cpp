// library_state.cpp - the library's one instance of its state.
#include "library_state.h"

namespace keldbc {

namespace {
// Constant-initialised: the timeouts hold their defaults from load on, before
// any other code of the process can call in.
LibraryState state;
} // namespace

LibraryState &library() { return state; }

} // namespace keldbc
