// The start-up check of the host stack that vt::ensure_guest_stack (runtime/runtime.h) makes: a
// stack below kGuestStackNeed gives the reason, on which the program ends at once with it on
// stderr and exit code 1, rather than with a crash deep in a run.
#pragma once

#include <string>

#include "runtime/context.h"

namespace vt {

// Host stack bytes that kMaxDepth nested translated functions need.
extern const u64 kGuestStackNeed;

// The reason the check gives for `available` bytes of host stack; empty when they are enough.
std::string guest_stack_shortfall(u64 available);

}  // namespace vt
