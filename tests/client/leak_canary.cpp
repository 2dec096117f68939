// Loses one block on purpose. Registered in the sanitizer build only, where
// the test passes when LeakSanitizer reports the block: proof that the leak
// checking the whole suite relies on is really switched on.
#include <cstdio>

int main() {
  int *volatile lost = new int[4];
  std::printf("block at %p dropped\n", static_cast<void *>(lost));
  lost = nullptr;
  return 0;
}
