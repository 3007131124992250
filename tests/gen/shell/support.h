// Support shared by the game-shell tests.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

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

// A disk image whose sectors carry their own number: word i of sector n is disk_word(n, i).
constexpr u32 disk_word(u32 sector, u32 i) { return sector * 0x1000 + i; }
inline std::vector<u8> make_disk(u32 sectors) {
  std::vector<u8> disk(std::size_t{sectors} * 512);
  for (u32 n = 0; n < sectors; ++n) {
    for (u32 i = 0; i < 128; ++i) write_le<u32>(disk.data() + 512 * n + 4 * i, disk_word(n, i));
  }
  return disk;
}

}  // namespace vt::shell_test
