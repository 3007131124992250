// Prints, as its last line, how many translated entries the tables hold out of the game's 969 and
// the boot ROM's 20; fails when the tables hold fewer or more.
#include <cstdio>

#include "gen/functions.h"
#include "runtime/runtime.h"

int main() {
  constexpr std::size_t kGameEntries = 969;
  constexpr std::size_t kBootEntries = 20;
  std::printf("translated entries written: %zu of %zu game, %zu of %zu boot\n", vt::kFunctionTableSize, kGameEntries,
              vt::kBootFunctionTableSize, kBootEntries);
  return vt::kFunctionTableSize == kGameEntries && vt::kBootFunctionTableSize == kBootEntries ? 0 : 1;
}
