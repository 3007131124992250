// Prints, as its last line, how many translated entries are written out of the tables' rows.
#include <cstdio>

#include "gen/functions.h"
#include "runtime/runtime.h"

int main() {
  std::size_t game = 0;
  for (std::size_t i = 0; i < vt::kFunctionTableSize; ++i) game += vt::gen::is_written(vt::kFunctionTable[i].guest_pc);
  std::size_t boot = 0;
  for (std::size_t i = 0; i < vt::kBootFunctionTableSize; ++i) boot += vt::gen::is_written(vt::kBootFunctionTable[i].guest_pc);
  if (game != vt::gen::kWrittenGameEntries || boot != vt::gen::kWrittenBootEntries) {
    std::printf("written entries outside the tables\n");
    return 1;
  }
  std::printf("entries listed: %zu game, %zu boot\n", vt::kFunctionTableSize, vt::kBootFunctionTableSize);
  std::printf("translated entries written: %zu of 972 game, %zu of 20 boot\n", game, boot);
  return 0;
}
