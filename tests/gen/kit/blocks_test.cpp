// Routines written as blocks keyed by their first pc, run through the kit's block runner: straight
// on and forward without a service check, backward with the check of the jump's pc, a call first
// that ends the routine when the guest does not come back to the block, register jumps that
// return, land on a block or leave, and blocks that a function does not hold.
#include <gtest/gtest.h>

#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_blocks_test {

using vt::Context;
using vt::u32;
using namespace vt::harness;
using vt::kit::Transfer;
using enum vt::kit::CpuBase::Reg;

void t_callee(Context&) {}
void t_elsewhere(Context&) {}

// The blocks of one routine over 0x80005000..0x80005040:
// - 0x80005000 counts a0 down and jumps back to itself from 0x80005008 while it is not 0;
// - 0x80005010 calls the callee, which returns to 0x80005018;
// - 0x80005018 jumps through t0 from 0x8000501c;
// - 0x80005024 (a function of the Cpu, as code that several routines carry) returns through the
//   ra kept in t9;
// - 0x80005030 loads the word at a1 and returns.
struct Counting : vt::kit::Routine<0x80005000, 0x80005040> {
  using Routine::Routine;
  vt::kit::Exit run() {
    move(t9, ra);
    return run_blocks<Counting, kBlocks>(pc());
  }

  Transfer count() {
    set(a0, r(a0) - 1);
    charge(3);
    return {r(a0) != 0 ? 0x80005000u : 0x80005010u, 0x80005008};
  }
  Transfer call_out() {
    charge(2);
    return {0x80005018, 0, t_callee};
  }
  Transfer jump() {
    charge(2);
    return Transfer::register_jump(r(t0), 0x8000501c);
  }
  Transfer load() {
    charge(3);
    set(v0, load32(r(a1)));
    return ret();
  }
  static Transfer done(vt::kit::Cpu& cpu) {
    cpu.move(ra, t9);
    cpu.charge(1);
    return cpu.ret();
  }

  static constexpr vt::kit::Block<Counting> kBlocks[] = {
      {0x80005000, &Counting::count, "count"},
      {0x80005010, &Counting::call_out, "call out"},
      {0x80005018, &Counting::jump, "jump"},
      {0x80005024, &done, "done"},
      {0x80005030, &Counting::load, "load"},
  };
};

// The same code as a function that does not hold the load: a transfer there leaves by a tail jump.
struct Partial : Counting {
  using Counting::Counting;
  bool holds(u32 block) const { return block != 0x80005030; }
  vt::kit::Exit leave(const Transfer&) { return tail(t_elsewhere); }
  vt::kit::Exit run() {
    move(t9, ra);
    return run_blocks<Partial, Counting::kBlocks>(pc());
  }
};

// A function that holds the counting block only where it enters it: the jump back to it leaves.
struct Entered : Counting {
  using Counting::Counting;
  bool entered = false;
  bool holds(u32 block) {
    if (block != 0x80005000) return true;
    const bool first = !entered;
    entered = true;
    return first;
  }
  vt::kit::Exit leave(const Transfer&) { return tail(t_elsewhere); }
  vt::kit::Exit run() { return run_blocks<Entered, Counting::kBlocks>(pc()); }
};

void t_counting(Context& ctx) { vt::kit::enter<Counting>(ctx, 0x80005000, &t_counting); }
void t_partial(Context& ctx) { vt::kit::enter<Partial>(ctx, 0x80005000, &t_partial); }
void t_entered(Context& ctx) { vt::kit::enter<Entered>(ctx, 0x80005000, &t_entered); }

class KitBlocks : public GuestTest {
 protected:
  void SetUp() override {
    set32(ra, 0x80001234);
    stub(t_callee);
  }
};

TEST_F(KitBlocks, BackwardTransfersCheckCallsReturnToTheirBlockAndRegisterJumpsLand) {
  service_everywhere();
  set32(a0, 3);
  set32(t0, 0x80005024);
  stub(t_callee, [](Context& c) { c.gpr[a1] = 7; });
  const Result result = run(t_counting);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, 0x80001234u);
  // The entry, the two backward jumps, none for the forward one, the register jump's own.
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x80005000, 0x80005008, 0x80005008, 0x8000501c}));
  ASSERT_EQ(calls_of(t_callee).size(), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(t_callee)[0].reg(ra)), 0x80005018u);
  EXPECT_EQ(result.cycles, 3u * 3 + 2 + 2 + 1);
}

TEST_F(KitBlocks, ACallThatDoesNotComeBackEndsTheRoutine) {
  set32(a0, 1);
  stub(t_callee, [](Context& c) { c.gpr[ra] = vt::kit::sx32(0x80009990); });
  const Result result = run(t_counting);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.returned_to, 0x80009990u);
}

TEST_F(KitBlocks, RegisterJumpsReturnLandOrLeave) {
  struct Case {
    const char* name;
    u32 target;
    bool returns;
    vt::Fault fault;
  };
  const Case cases[] = {
      {"to the entry's return address", 0x80001234, true, vt::Fault::Unsupported},
      {"to a block", 0x80005030, false, vt::Fault::BadAddress},  // the load of a1 = 0 faults
      {"between blocks: the indirect tail path", 0x80005004, false, vt::Fault::Unsupported},
      {"outside the routine", 0x80007000, false, vt::Fault::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(ra, 0x80001234);
    set32(a0, 1);
    set32(a1, 0x00002000);
    set32(t0, c.target);
    const Result result = run(t_counting);
    if (c.returns) {
      ASSERT_FALSE(result.fault);
      EXPECT_EQ(result.returned_to, 0x80001234u);
      continue;
    }
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, c.fault);
    if (c.fault == vt::Fault::BadAddress) {
      // A fault inside a block that gives no pc of its own reports the block's first pc.
      EXPECT_EQ(result.fault->pc, 0x80005030u);
    } else {
      EXPECT_EQ(result.fault->pc, 0x8000501cu);
      EXPECT_EQ(result.fault->address, c.target);
    }
  }
}

TEST_F(KitBlocks, ABlockTheFunctionDoesNotHoldLeavesThroughItsLeave) {
  set32(a0, 1);
  set32(t0, 0x80005030);
  const Result result = run(t_partial);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.continuation, &t_elsewhere);
}

TEST_F(KitBlocks, AJumpBackToABlockTheFunctionDoesNotHoldMakesNoCheck) {
  service_everywhere();
  set32(a0, 2);
  const Result result = run(t_entered);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.continuation, &t_elsewhere);
  // The entry's check only: the jump leaves, and the other function's entry check follows.
  EXPECT_EQ(result.service_pcs, std::vector<u32>{0x80005000});
  EXPECT_EQ(result.cycles, 3u);
}

}  // namespace kit_blocks_test
