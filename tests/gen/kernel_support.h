// Support shared by the guest-kernel tests.
#pragma once

#include "gen/kit.h"

namespace vt::kernel_test {

// The run loop of vt::run_guest, with the kit's trampoline instead of the runtime's, so that a
// recorder standing in for a callee (the game shell after a restart, say) is reached at the root
// too: runs `entry` at the current depth and, whenever an entry that resets the guest stack asks
// to unwind the host frames below it, runs that entry afresh from here.
inline void run_from_root(Context& ctx, GuestFn entry) {
  const u32 outer_root = ctx.root_depth;
  ctx.root_depth = ctx.depth;
  GuestFn next = entry;
  for (;;) {
    try {
      next(ctx);
      kit::trampoline(ctx);
      break;
    } catch (const StackReset& reset) {
      ctx.continuation = nullptr;
      next = reset.entry;
    } catch (...) {
      ctx.root_depth = outer_root;
      throw;
    }
  }
  ctx.root_depth = outer_root;
}

}  // namespace vt::kernel_test
