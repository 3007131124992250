// vorthane: runs the recompiled game in a window with sound and controls.
#include "frontend/sdl/app.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  vt::ensure_guest_stack(argv);
  return vt::run_program(argc, argv);
}
