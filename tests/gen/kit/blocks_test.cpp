// Transfers between the blocks of a routine written as blocks keyed by their first pc: straight
// on and forward without a service check, backward with the check of the jump's pc, and a call
// first that ends the routine when the guest does not come back to the block.
#include <gtest/gtest.h>

#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_blocks_test {

using vt::Context;
using vt::u32;
using namespace vt::harness;
using R = vt::kit::Cpu;

void t_callee(Context&) {}

// Block 0x80005000 counts a0 down and jumps back to itself from 0x80005008 while it is not 0;
// then block 0x80005010 calls the callee, which returns to 0x80005018, and the routine returns
// through the ra it kept in t9.
VT_ROUTINE(counting_blocks, 0x80005000, 0x80005020) {
  move(t9, ra);
  Transfer next{0x80005000};
  for (;;) {
    if (!follow(next)) return in_turn();
    switch (next.block) {
      case 0x80005000:
        set(a0, r(a0) - 1);
        charge(3);
        next = r(a0) != 0 ? Transfer{0x80005000, 0x80005008} : Transfer{0x80005010, 0x80005008};
        break;
      case 0x80005010:
        charge(2);
        next = {0x80005018, 0, t_callee};
        break;
      default:
        move(ra, t9);
        charge(1);
        return ret();
    }
  }
}
void t_counting_blocks(Context& ctx) { vt::kit::enter<counting_blocks>(ctx, 0x80005000, &t_counting_blocks); }

class KitBlocks : public GuestTest {};

TEST_F(KitBlocks, BackwardTransfersCheckAndCallsReturnToTheirBlock) {
  service_everywhere();
  set32(R::a0, 3);
  set32(R::ra, 0x80001234);
  stub(t_callee, [](Context& c) { c.gpr[R::a1] = 7; });
  const Result result = run(t_counting_blocks);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, 0x80001234u);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x80005000, 0x80005008, 0x80005008}));
  ASSERT_EQ(calls_of(t_callee).size(), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(t_callee)[0].reg(R::ra)), 0x80005018u);
  EXPECT_EQ(result.cycles, 3u * 3 + 2 + 1);
}

TEST_F(KitBlocks, ACallThatDoesNotComeBackEndsTheRoutine) {
  set32(R::a0, 1);
  set32(R::ra, 0x80001234);
  stub(t_callee, [](Context& c) { c.gpr[R::ra] = vt::kit::sx32(0x80009990); });
  const Result result = run(t_counting_blocks);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, 0x80009990u);
}

}  // namespace
