/*
 * Checks how a guest address becomes a host function and how jumps to it run. The functions and
 * both tables come from the test guest program, which notes its runs in guest::record. A jump sets
 * ctx.continuation, and the trampoline, or call_indirect on its caller's behalf, runs what it
 * finds there until nothing is left.
 */
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "tests/runtime/guest.h"

namespace {

using vt::u32;

class Dispatch : public testing::Test {
 protected:
  void SetUp() override {
    guest::reset();
    vt::set_boot_function_table(nullptr, 0);
  }
  // The table registration outlives the Context, so it is undone here to keep one test's boot
  // table from showing up in the next.
  void TearDown() override { vt::set_boot_function_table(nullptr, 0); }
  vt::Context ctx;
};

TEST_F(Dispatch, LookupIsExactInGameTable) {
  struct Case {
    u32 pc;
    vt::GuestFn fn;
  };
  // Just the exact start of a function matches. Addresses before the first entry, after the last,
  // between two, or not aligned give null and are not rounded to a neighbour.
  const Case cases[] = {
      {0x88000000, guest::func_88000000}, {0x88000004, nullptr},
      {0x880266c8, guest::func_880266c8}, {0x880266f0, guest::func_880266f0},
      {0x880266f4, nullptr},              {0x87fffffc, nullptr},
      {0x88000102, nullptr},              {0x880266c9, nullptr},
      {0x00000000, nullptr},              {0xffffffff, nullptr},
      {0xbfc00000, nullptr},  // no boot table registered
  };
  for (const Case& c : cases) EXPECT_EQ(vt::lookup_function(c.pc), c.fn) << std::hex << c.pc;
}

TEST_F(Dispatch, BootTableFoundInBothViewsOnceRegistered) {
  vt::set_boot_function_table(vt::kBootFunctionTable, vt::kBootFunctionTableSize);
  EXPECT_EQ(vt::lookup_function(0xbfc00000), guest::func_bfc00000);
  // 0x9fc00000 and 0xbfc00000 are the cached and uncached views of the same physical address, and
  // the table holds the second form alone.
  EXPECT_EQ(vt::lookup_function(0x9fc00000), guest::func_bfc00000);
  EXPECT_EQ(vt::lookup_function(0xbfc00dec), guest::func_bfc00dec);
  EXPECT_EQ(vt::lookup_function(0x9fc00dec), guest::func_bfc00dec);
  EXPECT_EQ(vt::lookup_function(0xbfc00004), nullptr);
  // Only the boot ROM's kseg0 window is redirected.
  EXPECT_EQ(vt::lookup_function(0x9fd00000), nullptr);
  EXPECT_EQ(vt::lookup_function(0x88000200), guest::func_88000200);
}

TEST_F(Dispatch, CallIndirectRunsTargetAndItsTailJump) {
  vt::call_indirect(ctx, 0x88000100, 0x88000abc);
  EXPECT_EQ(ctx.gpr[guest::v0], 0x11u);  // 0x88000100 set 1, its tail target added 0x10
  EXPECT_EQ(guest::record.helper_runs, 1);
  EXPECT_EQ(ctx.continuation, nullptr);
  EXPECT_EQ(ctx.depth, 0u);
  EXPECT_EQ(ctx.entry_count, 2u);
  EXPECT_EQ(ctx.recent_entries[0], 0x88000100u);
  EXPECT_EQ(ctx.recent_entries[1], 0x88000200u);
}

TEST_F(Dispatch, TailIndirectLeavesTargetAsContinuation) {
  vt::tail_indirect(ctx, 0x88000200, 0x88000abc);
  EXPECT_EQ(ctx.continuation, guest::func_88000200);
  EXPECT_EQ(guest::record.helper_runs, 0);
  // A register jump inside a called function: the caller's trampoline runs its target.
  ctx.continuation = nullptr;
  // Sign-extended, as a 64-bit register holds such an address; func_88000300 narrows it to 32 bits
  // before the jump.
  ctx.gpr[guest::a0] = 0xffffffff88000200;
  vt::call_indirect(ctx, 0x88000300, 0x88000abc);
  EXPECT_EQ(guest::record.helper_runs, 1);
  EXPECT_EQ(ctx.continuation, nullptr);
}

TEST_F(Dispatch, MissingTargetFaultsUnsupported) {
  struct Case {
    const char* name;
    void (*jump)(vt::Context&, u32, u32);
  };
  const Case cases[] = {{"call_indirect", vt::call_indirect}, {"tail_indirect", vt::tail_indirect}};
  for (const Case& c : cases) {
    // A stale continuation shows whether a failed jump writes anything: it must still be there
    // after the fault, with no entry logged. The fault's pc is the jump and its address is the
    // target.
    ctx.continuation = guest::func_88000600;
    try {
      c.jump(ctx, 0x88000202, 0x88000318);
      ADD_FAILURE() << c.name << " did not fault";
    } catch (const vt::GuestFault& f) {
      EXPECT_EQ(f.kind, vt::Fault::Unsupported) << c.name;
      EXPECT_EQ(f.pc, 0x88000318u) << c.name;
      EXPECT_EQ(f.address, 0x88000202u) << c.name;
    }
    EXPECT_EQ(ctx.continuation, guest::func_88000600) << c.name;
    EXPECT_EQ(ctx.entry_count, 0u) << c.name;
  }
}

TEST_F(Dispatch, TrampolineRunsChainUntilEmpty) {
  // func_88000100 leaves func_88000200 as the next link, which leaves none, so the chain is two
  // entries long and v0 ends as 1 + 0x10.
  ctx.continuation = guest::func_88000100;
  vt::run_trampoline(ctx);
  EXPECT_EQ(ctx.gpr[guest::v0], 0x11u);
  EXPECT_EQ(ctx.continuation, nullptr);
  EXPECT_EQ(ctx.entry_count, 2u);
}

}  // namespace
