// Control flow, cycle accounting and service points of code written with the kit, on small
// hand-written guest routines at addresses of their own (they are not game entries).
#include <gtest/gtest.h>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_control_test {

using vt::Context;
using vt::u32;
using vt::u64;
using namespace vt::harness;
using R = vt::kit::Cpu;

#define TEST_ENTRY(fn, pc, routine) \
  void fn(Context& ctx) { ::vt::kit::enter<routine>(ctx, pc, &fn); }

void t_next(Context& ctx);
void t_callee(Context& ctx);

// ---- Delay loop: a branch to itself, a0 decremented in its slot ---------------------------
VT_ROUTINE(delay_loop, 0x80001000, 0x80001010) {
  VT_BEGIN
  // Spin while a0 was non-zero before the decrement.
  VT_LABEL(80001000)
  VT_BRANCH(80001000, bne(a0, zero), addiu(a0, a0, -1), VT_GOTO(80001000))
  VT_JR_RA(80001008, nop())
  VT_END
}
TEST_ENTRY(t_delay_loop, 0x80001000, delay_loop)

// ---- A board store, then MFC0 of Count in the same block ----------------------------------
VT_ROUTINE(store_then_count, 0x80001100, 0x80001114) {
  VT_BEGIN
  VT_I(80001100) lui(t0, 0xb000);
  VT_I(80001104) sw(zero, 0x80, t0);
  VT_I(80001108) mfc0(v0, vt::kit::Count);
  VT_JR_RA(8000110c, nop())
  VT_END
}
TEST_ENTRY(t_store_then_count, 0x80001100, store_then_count)

// ---- ADDI that overflows ------------------------------------------------------------------
VT_ROUTINE(addi_overflow, 0x80001200, 0x80001214) {
  VT_BEGIN
  VT_I(80001200) lui(t1, 0x7fff);
  VT_I(80001204) ori(t1, t1, 0xffff);
  VT_I(80001208) addi(v0, t1, 1);
  VT_JR_RA(8000120c, nop())
  VT_END
}
TEST_ENTRY(t_addi_overflow, 0x80001200, addi_overflow)

// ---- JR through a register: a return, a landing inside the routine, or out ----------------
VT_ROUTINE(jump_register, 0x80001300, 0x80001320) {
  VT_BEGIN
  // Jump through t9, wherever it points.
  VT_I(80001300) addiu(v0, v0, 1);
  VT_JR(80001304, t9, addiu(v1, v1, 1))
  VT_I(8000130c) addiu(v0, v0, 0x10);
  VT_I(80001310) addiu(v0, v0, 0x100);
  VT_JR_RA(80001314, nop())
  VT_END
}
TEST_ENTRY(t_jump_register, 0x80001300, jump_register)

// ---- A local call, twice, and the return through the saved ra ----------------------------
VT_ROUTINE(local_call, 0x80001400, 0x80001434) {
  VT_BEGIN
  // Double v0 + 1 by two calls of the code at 0x80001428.
  VT_I(80001400) move(s0, ra);
  VT_I(80001404) addiu(v0, zero, 3);
  VT_JAL_LOCAL(80001408, 80001428, nop())
  VT_I(80001410) addiu(v0, v0, 1);
  VT_JAL_LOCAL(80001414, 80001428, nop())
  VT_JR(8000141c, s0, nop())
  VT_I(80001424) nop();
  // The called code: v0 doubled.
  VT_L(80001428) addu(v0, v0, v0);
  VT_JR_RA_LOCAL(8000142c, nop(), 0x80001410, 0x8000141c)
  VT_END
}
TEST_ENTRY(t_local_call, 0x80001400, local_call)

// ---- Running off the end into the next routine's entry ------------------------------------
VT_ROUTINE(falls_through, 0x80001500, 0x80001508) {
  VT_BEGIN
  VT_I(80001500) addiu(v0, zero, 7);
  VT_I(80001504) addu(zero, v0, v0);
  VT_FALL(t_next);
  VT_END
}
TEST_ENTRY(t_falls_through, 0x80001500, falls_through)

VT_ROUTINE(next_routine, 0x80001508, 0x80001510) {
  VT_BEGIN
  VT_JR_RA(80001508, addiu(v0, v0, 1))
  VT_END
}
TEST_ENTRY(t_next, 0x80001508, next_routine)

// ---- Twin entries into one written body ---------------------------------------------------
VT_ROUTINE(twins, 0x80001600, 0x80001614) {
  VT_BEGIN
  VT_I(80001600) addiu(v0, v0, 1);
  VT_I(80001604) addiu(v0, v0, 2);
  VT_L(80001608) addiu(v0, v0, 4);
  VT_JR_RA(8000160c, addiu(v0, v0, 8))
  VT_END
}
TEST_ENTRY(t_twin_a, 0x80001600, twins)
TEST_ENTRY(t_twin_b, 0x80001608, twins)

// ---- Branch-likely, a call of another routine, and a tail jump ----------------------------
VT_ROUTINE(likely_and_call, 0x80001700, 0x8000172c) {
  VT_BEGIN
  VT_I(80001700) move(s0, ra);
  VT_LIKELY(80001704, beq(a0, zero), addiu(v0, v0, 1), VT_GOTO(80001710))
  VT_I(8000170c) addiu(v1, v1, 1);
  VT_LABEL(80001710)
  VT_JAL(80001710, t_callee, addiu(a1, zero, 5))
  VT_I(80001718) move(ra, s0);
  VT_BRANCH(8000171c, bltz(a2), nop(), VT_TAIL(t_next))
  VT_JR_RA(80001724, nop())
  VT_END
}
TEST_ENTRY(t_likely_and_call, 0x80001700, likely_and_call)

VT_ROUTINE(callee, 0x80001800, 0x80001808) {
  VT_BEGIN
  VT_JR_RA(80001800, addu(a2, a1, a1))
  VT_END
}
TEST_ENTRY(t_callee, 0x80001800, callee)

// ---- One sequence of lines laid out twice, at pcs computed from its first ----------------
#define T_ADD_AND_RETURN(base)            \
  VT_I_AT((base) + 0) addiu(v0, v0, 1);   \
  VT_I_AT((base) + 4) lw(v1, 0, a0);      \
  VT_JR_RA_AT((base) + 8, addiu(v0, v0, 2))

VT_ROUTINE(copied_lines, 0x80001d00, 0x80001d20) {
  VT_BEGIN
  T_ADD_AND_RETURN(0x80001d00)
  T_ADD_AND_RETURN(0x80001d10)
  VT_END
}
TEST_ENTRY(t_copied_first, 0x80001d00, copied_lines)
TEST_ENTRY(t_copied_second, 0x80001d10, copied_lines)
#undef T_ADD_AND_RETURN

// ---- A body that holds an inline copy of another entry and runs it in place ----------------
VT_IN_PLACE(80001608, twins)
VT_ROUTINE(holder, 0x80001e00, 0x80001e04) {
  addiu(v0, v0, 16);
  charge(1);
  return run_copy(in_place_80001608);
}
TEST_ENTRY(t_holder, 0x80001e00, holder)

class KitControl : public GuestTest {};

TEST_F(KitControl, DelayLoopSpinsTwoCyclesPerTurnWithOneServiceCheckPerTakenTurn) {
  service_everywhere();
  for (u32 k : {0u, 1u, 5u}) {
    set(R::a0, k);
    const Result r = run(t_delay_loop);
    // k taken turns and the final one, two cycles each, then JR ra and its slot.
    EXPECT_EQ(r.cycles, 2 * (k + 1) + 2) << "k = " << k;
    std::vector<u32> expected = {0x80001000};  // the entry check
    for (u32 i = 0; i < k; ++i) expected.push_back(0x80001000);
    EXPECT_EQ(r.service_pcs, expected) << "k = " << k;
    EXPECT_EQ(reg(R::a0), ~u64{0});
  }
}

TEST_F(KitControl, BoardStoreSeesTheClockBeforeTheBlockAndCountIncludesItUpToTheMfc0) {
  ctx.cycles = 1000;
  const Result r = run(t_store_then_count);
  ASSERT_EQ(r.accesses.size(), 1u);
  EXPECT_EQ(r.accesses[0], (Access{'w', 0x10000080, 4, 0, 1000}));
  // lui, sw and the first cycle of the mfc0: Count = (1000 + 3) / 2.
  EXPECT_EQ(reg(R::v0), 501u);
  // lui, sw, mfc0 (two cycles), jr, nop.
  EXPECT_EQ(r.cycles, 6u);
}

TEST_F(KitControl, AddiOverflowFaultsAtItsPcAndLeavesTheDestination) {
  set(R::v0, 0x1234);
  const Result r = run(t_addi_overflow);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, vt::Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x80001208u);
  EXPECT_EQ(r.fault->address, 0u);
  EXPECT_EQ(reg(R::v0), 0x1234u);
  EXPECT_EQ(reg(R::t1), 0x7fffffffu);  // earlier instructions are in the Context
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(KitControl, JrToTheCallersReturnAddressThroughAnotherRegisterReturns) {
  service_everywhere();
  set32(R::ra, 0x88001234);
  set32(R::t9, 0x88001234);
  const Result r = run(t_jump_register);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, nullptr);
  EXPECT_EQ(r.returned_to, 0x88001234u);
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(reg(R::v1), 1u);  // the slot ran
  EXPECT_EQ(r.cycles, 3u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x80001300, 0x80001304}));
}

TEST_F(KitControl, JrIntoTheRoutineLandsOnThatInstruction) {
  service_everywhere();
  set32(R::ra, 0x88001234);
  set32(R::t9, 0x80001310);
  const Result r = run(t_jump_register);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 0x101u);  // 0x8000130c skipped
  // addiu, jr, slot; then addiu, jr ra, nop from the landing.
  EXPECT_EQ(r.cycles, 6u);
  EXPECT_EQ(r.returned_to, 0x88001234u);
}

TEST_F(KitControl, JrToAMisalignedTargetInRangeGoesToTheIndirectJump) {
  set32(R::ra, 0x88001234);
  set32(R::t9, 0x80001302);
  const Result r = run(t_jump_register);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, vt::Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x80001304u);
  EXPECT_EQ(r.fault->address, 0x80001302u);
  EXPECT_EQ(ctx.continuation, nullptr);
}

TEST_F(KitControl, JrOutOfTheRoutineToAnEntrySetsItsContinuation) {
  set32(R::ra, 0x88001234);
  set32(R::t9, 0x88000000);
  const Result r = run(t_jump_register);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, vt::lookup_function(0x88000000));
}

TEST_F(KitControl, LocalCallsReturnAfterTheirJalAndCheckForServiceThere) {
  service_everywhere();
  set32(R::ra, 0x88001234);
  const Result r = run(t_local_call);
  EXPECT_FALSE(r.fault);
  EXPECT_EQ(reg(R::v0), 14u);
  EXPECT_EQ(reg(R::ra), 0xffffffff8000141cu);
  EXPECT_EQ(r.returned_to, 0x88001234u);
  EXPECT_EQ(r.cycles, 15u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x80001400, 0x80001408, 0x80001414, 0x8000141c}));
}

TEST_F(KitControl, RunningOffTheEndLeavesTheNextEntryAsContinuation) {
  const Result r = run(t_falls_through);
  EXPECT_EQ(r.continuation, &t_next);
  EXPECT_EQ(reg(R::zero), 0u);  // the write to register 0 is dropped
  EXPECT_EQ(r.cycles, 2u);
  const Result chained = run(t_falls_through, Mode::Trampoline);
  EXPECT_EQ(chained.continuation, nullptr);
  EXPECT_EQ(reg(R::v0), 8u);
  EXPECT_EQ(chained.cycles, 4u);
}

TEST_F(KitControl, TwinEntriesShareTheBodyWithTheirOwnGuardAndEntryCheck) {
  service_everywhere();
  const Result a = run(t_twin_a);
  EXPECT_EQ(reg(R::v0), 15u);
  EXPECT_EQ(a.cycles, 5u);
  EXPECT_EQ(a.service_pcs, (std::vector<u32>{0x80001600}));
  EXPECT_EQ(ctx.recent_entries[0], 0x80001600u);
  set(R::v0, 0);
  const Result b = run(t_twin_b);
  EXPECT_EQ(reg(R::v0), 12u);
  EXPECT_EQ(b.cycles, 3u);
  EXPECT_EQ(b.service_pcs, (std::vector<u32>{0x80001608}));
  EXPECT_EQ(ctx.recent_entries[1], 0x80001608u);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(KitControl, AnInlineCopyRunsTheEntrysBodyWithoutAnEntryOfItsOwn) {
  service_everywhere();
  set(R::ra, 0x80009000);
  const Result result = run(t_holder);
  EXPECT_EQ(reg(R::v0), 16u + 4 + 8);
  EXPECT_EQ(result.cycles, 1u + 3);
  EXPECT_EQ(result.returned_to, 0x80009000u);  // the copy's return is the holder's
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x80001e00}));
  EXPECT_EQ(ctx.entry_count, 1u);
  EXPECT_EQ(ctx.recent_entries[0], 0x80001e00u);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(KitControl, LinesAtComputedPcsCountCyclesAndFaultAtTheirOwnPc) {
  set32(R::ra, 0x88001234);
  set32(R::a0, 0x80000100);
  poke32(0x80000100, 77);
  for (vt::GuestFn fn : {t_copied_first, t_copied_second}) {
    set(R::v0, 0);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(reg(R::v0), 3u);
    EXPECT_EQ(reg(R::v1), 77u);
    EXPECT_EQ(r.cycles, 4u);
    EXPECT_EQ(r.returned_to, 0x88001234u);
  }
  set32(R::a0, 0x80000102);
  const Result r = run(t_copied_second);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, vt::Fault::AddressLoad);
  EXPECT_EQ(r.fault->pc, 0x80001d14u);
}

TEST_F(KitControl, BranchLikelyRunsItsSlotOnlyWhenTaken) {
  set32(R::ra, 0x88001234);
  set(R::a2, 0);
  set(R::a0, 0);
  Result r = run(t_likely_and_call);
  // move, beql, slot; jal, slot; callee jr, slot; move, bltz, nop, jr, nop.
  EXPECT_EQ(reg(R::v0), 1u);
  EXPECT_EQ(reg(R::v1), 0u);
  EXPECT_EQ(r.cycles, 12u);
  set(R::a0, 1);
  set(R::v0, 0);
  r = run(t_likely_and_call);
  EXPECT_EQ(reg(R::v0), 0u);
  EXPECT_EQ(reg(R::v1), 1u);
  EXPECT_EQ(r.cycles, 12u);  // beql without its slot, plus the addiu
}

TEST_F(KitControl, CallWritesRaBeforeTheSlotAndGoesOnAfterTheCall) {
  set32(R::ra, 0x88001234);
  set(R::a0, 1);
  stub(t_callee, [](Context& c) { c.gpr[R::a2] = ~u64{0}; });
  const Result r = run(t_likely_and_call);
  ASSERT_EQ(calls_of(t_callee).size(), 1u);
  EXPECT_EQ(calls_of(t_callee)[0].reg(R::ra), 0xffffffff80001718u);
  EXPECT_EQ(calls_of(t_callee)[0].reg(R::a1), 5u);
  // The stub's a2 is negative: the branch leaves for the next routine.
  EXPECT_EQ(r.continuation, &t_next);
}

// ---- Returns that do not come back to the caller ------------------------------------------
// outer calls middle, which calls leaf through a tail jump; leaf returns with ra = outer's
// return address, which middle saved in s1. middle's code after its call must not run.
void t_middle(Context& ctx);
void t_to_leaf(Context& ctx);
void t_leaf(Context& ctx);

VT_ROUTINE(outer, 0x80001900, 0x80001918) {
  VT_BEGIN
  VT_I(80001900) move(s0, ra);
  VT_JAL(80001904, t_middle, nop())
  VT_I(8000190c) addiu(v1, v1, 1);
  VT_JR(80001910, s0, nop())
  VT_END
}
TEST_ENTRY(t_outer, 0x80001900, outer)

VT_ROUTINE(middle, 0x80001a00, 0x80001a18) {
  VT_BEGIN
  VT_I(80001a00) move(s1, ra);
  VT_JAL(80001a04, t_to_leaf, nop())
  VT_I(80001a0c) addiu(v1, v1, 0x100);
  VT_JR_RA(80001a10, nop())
  VT_END
}
TEST_ENTRY(t_middle, 0x80001a00, middle)

VT_ROUTINE(to_leaf, 0x80001b00, 0x80001b08) {
  VT_BEGIN
  VT_J(80001b00, nop(), VT_TAIL(t_leaf))
  VT_END
}
TEST_ENTRY(t_to_leaf, 0x80001b00, to_leaf)

VT_ROUTINE(leaf, 0x80001c00, 0x80001c0c) {
  VT_BEGIN
  VT_I(80001c00) move(ra, s1);
  VT_JR_RA(80001c04, addiu(v1, v1, 0x10))
  VT_END
}
TEST_ENTRY(t_leaf, 0x80001c00, leaf)

TEST_F(KitControl, AReturnPastTheCallerDoesNotResumeIt) {
  set32(R::ra, 0x88001234);
  const Result r = run(t_outer);
  EXPECT_FALSE(r.fault);
  // leaf ran (0x10) and outer resumed (1); middle's code after its call did not (0x100).
  EXPECT_EQ(reg(R::v1), 0x11u);
  EXPECT_EQ(r.returned_to, 0x88001234u);
  EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(KitControl, AnOrdinaryReturnResumesTheCaller) {
  set32(R::ra, 0x88001234);
  // In place of leaf, a recorder that returns to ra, as a normal leaf would.
  stub(t_leaf, [](Context& c) { c.gpr[R::v1] += 0x10; });
  const Result r = run(t_middle);
  EXPECT_EQ(reg(R::v1), 0x110u);
  EXPECT_EQ(r.returned_to, 0x80001a0cu);  // middle returns through ra as its call left it
  ASSERT_EQ(calls_of(t_leaf).size(), 1u);
  EXPECT_EQ(calls_of(t_leaf)[0].reg(R::ra), 0xffffffff80001a0cu);
}

// ---- An entry that resets the guest stack, reached from deep inside calls ----------------
// restart counts its runs in guest word 0x80000100 and, until it has run 30,000 times, goes
// down three calls whose innermost jumps back to restart. 30,000 restarts of four frames each
// would exceed the nesting limit many times over if the abandoned frames stayed.
void t_restart(Context& ctx);
void t_down1(Context& ctx);
void t_down2(Context& ctx);

VT_ROUTINE(restart, 0x80002000, 0x8000202c) {
  VT_BEGIN
  VT_I(80002000) lui(t0, 0x8000);
  VT_I(80002004) lw(t1, 0x100, t0);
  VT_I(80002008) addiu(t1, t1, 1);
  VT_I(8000200c) sw(t1, 0x100, t0);
  VT_I(80002010) addiu(t2, zero, 30000);
  VT_BRANCH(80002014, beq(t1, t2), nop(), VT_GOTO(80002024))
  VT_JAL(8000201c, t_down1, nop())
  VT_LABEL(80002024)
  VT_JR_RA(80002024, nop())
  VT_END
}
void t_restart(Context& ctx) { vt::kit::enter<restart, true>(ctx, 0x80002000, &t_restart); }

VT_ROUTINE(down1, 0x80002100, 0x80002108) {
  VT_BEGIN
  VT_JAL(80002100, t_down2, nop())
  VT_END
}
TEST_ENTRY(t_down1, 0x80002100, down1)

VT_ROUTINE(down2, 0x80002200, 0x80002208) {
  VT_BEGIN
  VT_J(80002200, nop(), VT_TAIL(t_restart))
  VT_END
}
TEST_ENTRY(t_down2, 0x80002200, down2)

TEST_F(KitControl, AStackResettingEntryReachedDeepUnwindsToTheRoot) {
  vt::run_guest(ctx, t_restart);
  EXPECT_EQ(peek32(0x80000100), 30000u);
  EXPECT_EQ(ctx.depth, 0u);
  EXPECT_EQ(ctx.continuation, nullptr);
}

TEST_F(KitControl, AStackResettingEntryAtTheRootRunsInPlace) {
  poke32(0x80000100, 29999);
  const Result r = run(t_restart);
  EXPECT_FALSE(r.stack_reset);
  EXPECT_EQ(peek32(0x80000100), 30000u);
}

TEST_F(KitControl, AStackResettingEntryWithFramesBelowAsksToUnwind) {
  poke32(0x80000100, 0);
  const Result r = run(t_down1);
  ASSERT_TRUE(r.stack_reset.has_value());
  EXPECT_EQ(*r.stack_reset, &t_restart);
  EXPECT_EQ(peek32(0x80000100), 0u);  // restart did not run in the deep frame
  EXPECT_EQ(ctx.depth, 0u);
}

}  // namespace
