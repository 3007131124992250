// The two kinds of routine as gen/README.md shows them, written with the kit and run: one given
// instruction by instruction, one written from its description.
#include <gtest/gtest.h>

#include "gen/functions.h"
#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_examples_test {

using vt::Context;
using vt::u16;
using vt::u32;
using vt::u64;
using namespace vt::harness;
using R = vt::kit::Cpu;

// The 50/50 blend of the pixel t9 over the pixel fp, in RGB555.
VT_ROUTINE(blend_half, 0x88010d78, 0x88010d8c) {
  VT_BEGIN
  VT_I(88010d78) andi(t9, t9, 0x7bde);
  VT_I(88010d7c) andi(fp, fp, 0x7bde);
  VT_I(88010d80) addu(t9, t9, fp);
  VT_JR_RA(88010d84, srl(fp, t9, 1))
  VT_END
}
void t_blend(Context& ctx) { vt::kit::enter<blend_half>(ctx, 0x88010d78, &t_blend); }

// Freeze countdown: a pending request becomes the counter, which then counts down.
VT_ROUTINE(freeze_countdown, 0x88000964, 0x880009a4) {
  const u32 request = ram8(0x88087aed);
  set(a2, request);
  charge(4);
  if (request != 0) ram16(0x88087aec, static_cast<u16>(request));
  const u32 counter = ram8(0x88087aec);
  set(a2, counter);
  charge(4);
  if (counter != 0) ram8(0x88087aec, static_cast<vt::u8>(counter - 1));
  charge(2);
  return ret();
}
void t_freeze(Context& ctx) { vt::kit::enter<freeze_countdown>(ctx, 0x88000964, &t_freeze); }

// Writes Compare and returns from an interrupt, each with the clock up to date.
VT_ROUTINE(timer_and_eret, 0x80005000, 0x80005010) {
  VT_BEGIN
  VT_I(80005000) addiu(t0, zero, 100);
  VT_I(80005004) mtc0(t0, vt::kit::Compare);
  VT_I(80005008) addiu(t1, zero, 1);
  VT_ERET(8000500c)
  VT_END
}
void t_timer_and_eret(Context& ctx) { vt::kit::enter<timer_and_eret>(ctx, 0x80005000, &t_timer_and_eret); }

// JALR through t9, then on with v0.
VT_ROUTINE(calls_through_t9, 0x80005100, 0x80005118) {
  VT_BEGIN
  VT_I(80005100) move(s0, ra);
  VT_JALR(80005104, ra, t9, addiu(a0, zero, 9))
  VT_I(8000510c) addiu(v0, v0, 1);
  VT_JR(80005110, s0, nop())
  VT_END
}
void t_calls_through_t9(Context& ctx) { vt::kit::enter<calls_through_t9>(ctx, 0x80005100, &t_calls_through_t9); }

// A dispatcher over two known entries.
void t_case_a(Context& ctx) { ctx.gpr[R::v0] = 0xa; }
void t_case_b(Context& ctx) { ctx.gpr[R::v0] = 0xb; }
VT_ROUTINE(dispatcher, 0x80005200, 0x80005208) {
  const u32 target = r(t8);
  charge(2);
  return tail_among(target, 0x80005200, {{0x80005300, t_case_a}, {0x80005400, t_case_b}});
}
void t_dispatcher(Context& ctx) { vt::kit::enter<dispatcher>(ctx, 0x80005200, &t_dispatcher); }

class KitExamples : public GuestTest {};

TEST_F(KitExamples, DispatcherOverKnownEntriesActsAsTheIndirectTailJump) {
  set32(R::t8, 0x80005400);
  EXPECT_EQ(run(t_dispatcher).continuation, &t_case_b);
  ctx.continuation = nullptr;
  set32(R::t8, 0x88000000);
  EXPECT_EQ(run(t_dispatcher).continuation, vt::lookup_function(0x88000000));
  ctx.continuation = nullptr;
  set32(R::t8, 0x80005404);
  const Result r = run(t_dispatcher);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, vt::Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x80005200u);
  EXPECT_EQ(r.fault->address, 0x80005404u);
}

TEST_F(KitExamples, BlendAveragesEachComponent) {
  struct {
    u32 source, destination, blended;
  } cases[] = {{0x7fff, 0, 0x3def}, {0x7fff, 0x7fff, 0x7bde}, {0xffff8000u, 0x8000, 0}};
  for (const auto& c : cases) {
    set32(R::t9, c.source);
    set32(R::fp, c.destination);
    const Result r = run(t_blend);
    EXPECT_EQ(reg(R::fp), c.blended) << std::hex << c.source << " over " << c.destination;
    EXPECT_EQ(r.cycles, 5u);
  }
}

TEST_F(KitExamples, FreezeCountdownTakesTheRequestThenCounts) {
  poke8(0x88087aed, 3);
  poke8(0x88087aec, 9);
  const Result r = run(t_freeze);
  EXPECT_EQ(peek8(0x88087aec), 2u);
  EXPECT_EQ(peek8(0x88087aed), 0u);
  EXPECT_EQ(reg(R::a2), 3u);
  EXPECT_EQ(r.cycles, 10u);
}

TEST_F(KitExamples, MtcOfCompareAndEretSeeTheClockIncludingThemselves) {
  ctx.cycles = 1000;
  ctx.cop0[vt::kit::Status] = 0x2;  // EXL, as inside the interrupt handler
  const Result r = run(t_timer_and_eret);
  // Compare was written at cycle 1002 (addiu and the mtc0), so the last count seen is 501.
  EXPECT_EQ(ctx.last_count, 501u);
  EXPECT_EQ(ctx.cop0[vt::kit::Status], 0u);
  EXPECT_EQ(r.cycles, 4u);
  // The ERET's rescheduling at cycle 1004: Count 502, Compare 100.
  EXPECT_EQ(ctx.next_event_cycle, 1004 + 2 * u64{(100u - 502u) & 0xffffffffu});
}

TEST_F(KitExamples, IndirectCallsGoThroughTheSeamToo) {
  set32(R::ra, 0x88001234);
  set32(R::t9, 0x88000000);
  stub(vt::gen::func_88000000, [](Context& c) { c.gpr[R::v0] = 41; });
  const Result r = run(t_calls_through_t9);
  ASSERT_EQ(calls_of(vt::gen::func_88000000).size(), 1u);
  EXPECT_EQ(calls_of(vt::gen::func_88000000)[0].reg(R::a0), 9u);
  EXPECT_EQ(calls_of(vt::gen::func_88000000)[0].reg(R::ra), 0xffffffff8000510cu);
  EXPECT_EQ(reg(R::v0), 42u);
  EXPECT_EQ(r.returned_to, 0x88001234u);
}

}  // namespace
