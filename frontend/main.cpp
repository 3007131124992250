// vorthane: runs the recompiled game in a window with sound and controls.
#include <cstdio>
#include <string>

#include "frontend/sdl/app.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  // Without the host stack that the guest's nesting needs, the program does not start at all.
  if (const std::string shortfall = vt::ensure_guest_stack(argv); !shortfall.empty()) {
    std::fputs(shortfall.c_str(), stderr);
    return 1;
  }
  return vt::run_program(argc, argv);
}
