// The main program's selection loop and fight hand-over.
#include "gen/shell/main_program.h"
#include "gen/vars/shell.h"

namespace vt::gen {

using shell::MainProgram;

u32 MainProgram::selection() {
  // Selection-loop head: the shell byte cleared, the set-up step, then the first selection step.
  at_pc(kSelection);
  ram8(kAttractListWrapped, 0);
  charge(3);
  if (!call(func_88022d10, kSelection + 0x10)) return kLeft;
  charge(1);
  if (!call(func_88025dcc, kSelection + 0x18)) return kLeft;
  // Placeholder until the selection loop is written.
  (void)tail(func_88000398);
  return kLeft;
}

}  // namespace vt::gen
