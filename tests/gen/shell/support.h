// Support shared by the game-shell tests.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "tests/gen/harness/harness.h"

namespace vt::shell_test {

// The guest registers at one moment, to check afterwards that a routine changed only the
// registers it may change.
struct Registers {
  u64 gpr[32];
  explicit Registers(const Context& ctx) { std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(gpr)); }
  ::testing::AssertionResult kept_except(const Context& ctx, std::initializer_list<harness::Reg> changed) const {
    u64 expected[32];
    std::copy(std::begin(gpr), std::end(gpr), std::begin(expected));
    for (const harness::Reg reg : changed) expected[reg] = ctx.gpr[reg];
    return harness::same_registers(expected, ctx.gpr);
  }
};

// Distinct 32-bit values, sign-extended, in every register but zero.
inline void fill_registers(Context& ctx, u32 step) {
  for (u32 i = 1; i < 32; ++i) ctx.gpr[i] = kit::sx32(step * i + (i % 2 != 0 ? 0x80000000u : 0));
}

}  // namespace vt::shell_test
