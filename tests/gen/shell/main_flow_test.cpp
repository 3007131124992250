// The main program as a whole: endless restarts from inside its loops, run from the root with the
// real restart entry and test-switch check, keep the host stack and the nesting depth bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "gen/functions.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"
#include "tests/gen/kernel/support.h"
#include "tests/gen/shell/main_fixture.h"

namespace {

using namespace vt;
using namespace vt::gen;
using namespace vt::main_test;
using R = kit::Cpu;

class ShellMainFlow : public MainProgramTest {};

TEST_F(ShellMainFlow, RestartsFromInsideTheAttractLoopKeepTheStackBounded) {
  constexpr int kRestarts = 3000;
  for (const GuestFn fn : {func_8802c64c, func_8802be8c, func_88003e08, func_88020bdc, func_88030140,
                           func_8802c8b0, func_880237c8, func_8802c07c, func_88012614, func_8802c8ec}) {
    stub(fn);
  }
  // The test mode leaves its request set, so the attract loop's test-switch check restarts the
  // game every time; the last run ends the test.
  int runs = 0;
  u32 least_depth = ~0u, most_depth = 0;
  std::uintptr_t lowest = ~std::uintptr_t{0}, highest = 0;
  record(func_8801f250, "test mode", [&](Context& c) {
    runs += 1;
    const char probe = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&probe);
    lowest = std::min(lowest, here);
    highest = std::max(highest, here);
    least_depth = std::min(least_depth, c.depth);
    most_depth = std::max(most_depth, c.depth);
    if (runs == kRestarts) {
      poke32(kTestModeRequest, 0);
      c.gpr[R::ra] = kit::sx32(kStopped);
    }
  });
  poke8(kFirstRunFlag, 1);
  poke32(kTestModeRequest, 1);
  board.read_value = 0xffffffff;  // every switch open, no control held
  kernel_test::run_from_root(ctx, func_88000294);
  EXPECT_EQ(runs, kRestarts);
  EXPECT_EQ(least_depth, most_depth);
  EXPECT_LT(highest - lowest, 4096u);
  EXPECT_EQ(ctx.depth, 0u);
  // Every restart passed through the attract loop's check.
  EXPECT_EQ(calls_of(func_88012614).size(), static_cast<std::size_t>(kRestarts - 1));
}

}  // namespace
