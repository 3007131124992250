// The main program's attract cycle and title loop.
#include "gen/shell/main_program.h"

namespace vt::gen {

using shell::MainProgram;

// Placeholders until the attract cycle and the title loop are written.
u32 MainProgram::attract() { return kTitle; }
u32 MainProgram::title() {
  (void)tail(func_88000294);
  return kLeft;
}

}  // namespace vt::gen
