// Support shared by the guest-kernel tests.
#pragma once

#include "gen/kit.h"

namespace vt::kernel_test {

// vt::run_guest with the kit's trampoline instead of the runtime's, so that a recorder standing
// in for a callee (the game shell after a restart, say) is reached at the root too.
inline void run_from_root(Context& ctx, GuestFn entry) {
  run_guest(ctx, entry, [](Context& c) { kit::trampoline(c); });
}

}  // namespace vt::kernel_test
