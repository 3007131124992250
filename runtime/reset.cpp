// Cold reset: the processor's power-on state, starting at the boot ROM's reset vector.
#include "runtime/runtime.h"

namespace vt {

u32 cold_reset(Context& ctx) {
  // A fresh Context: new zero-filled RAMs, every register and counter as constructed, no board.
  ctx = Context();
  ctx.cop0[12] = 0x00400004;  // Status: BEV and ERL set, interrupts disabled
  set_boot_function_table(kBootFunctionTable, kBootFunctionTableSize);
  return kBootEntry;
}

}  // namespace vt
