// The continue handlers that exist only inside the machine's three dispatching functions, and the
// list of them that the functions' register jumps land on in place.
#include "gen/guest.h"
#include "gen/opponent/machine.h"

namespace vt::gen::opponent {

bool carries_handler(u32 target) {
  switch (target) {
    default:
      return false;
  }
}

Next run_handler(kit::Cpu& cpu, u32 block) {
  switch (block) {
    default:
      break;
  }
  // Only carried handlers are dispatched here.
  raise_fault(cpu.ctx, Fault::Unsupported, block, block);
}

}  // namespace vt::gen::opponent
