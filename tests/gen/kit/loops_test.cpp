// Long guest loops through the kit: a loop written from a description services at the back-edge
// whose turn reaches the next event, the spans of turns that lie between two service points run
// in one go, the back-edge makes the service check between them, and a bulk fill inside a span
// faults at the exact access with the earlier ones done.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_loops_test {

using vt::Context;
using vt::u32;
using vt::u64;
using vt::u8;
using namespace vt::harness;
using R = vt::kit::Cpu;

std::vector<std::pair<u32, u32>> spans;

// Two cycles in, a0 turns of five cycles whose back-edge at 0x80003108 checks, two cycles out:
// nothing but charge() and check(), the turn's cycles never added to the clock by hand.
template <class C>
vt::kit::Exit charged_turns(C& cpu) {
  cpu.charge(2);
  for (u32 left = cpu.r(C::a0); left != 0; --left) {
    cpu.charge(5);
    cpu.check(0x80003108);
  }
  cpu.charge(2);
  return cpu.ret();
}
VT_ROUTINE(charged_loop, 0x80003100, 0x80003110) { return charged_turns(*this); }
VT_ROUTINE_HOLDING(charged_loop_held, 0x80003100, 0x80003110, a0) { return charged_turns(*this); }
void t_charged_loop(Context& ctx) { vt::kit::enter<charged_loop>(ctx, 0x80003100, &t_charged_loop); }
void t_charged_loop_held(Context& ctx) { vt::kit::enter<charged_loop_held>(ctx, 0x80003100, &t_charged_loop_held); }

// Fills a2 bytes from a0 with 0xab, three cycles a turn, the back-edge at 0x80003008.
VT_ROUTINE(span_fill, 0x80003000, 0x80003010) {
  const u32 at = r(a0);
  at_pc(0x80003004);
  vt::kit::run_spans(*this, r(a2), 3, 0x80003008, [&](u32 first, u32 n) {
    spans.emplace_back(first, n);
    fill<u8>(at + first, 0xab, n);
  });
  return ret();
}
void t_span_fill(Context& ctx) { vt::kit::enter<span_fill>(ctx, 0x80003000, &t_span_fill); }

class KitLoops : public GuestTest {
 protected:
  Result fill(u32 at, u32 count) {
    spans.clear();
    set(R::a0, at);
    set(R::a2, count);
    return run(t_span_fill);
  }
};

TEST_F(KitLoops, ACheckSeesTheCyclesChargedBeforeIt) {
  struct Case {
    const char* name;
    u64 event;  // the first event's cycle
    u64 every;  // and the board's next one that many cycles after each service
    std::vector<u64> service_cycles;
  };
  // The back-edges come at cycles 7, 12, ..., 32: each event is serviced at the first one that
  // has reached it.
  const Case cases[] = {
      {"due at a back-edge", 12, 1000, {12}},
      {"due inside a turn", 13, 1000, {17}},
      {"due every ten cycles", 12, 10, {12, 22, 32}},
      {"due after the last back-edge", 33, 1000, {}},
  };
  for (const auto& [routine, fn] : {std::pair{"plain", &t_charged_loop}, std::pair{"holding", &t_charged_loop_held}}) {
    for (const Case& c : cases) {
      ctx.cycles = 0;
      ctx.next_event_cycle = c.event;
      board.next = c.event;
      board.every = c.every;
      set(R::a0, 6);
      const Result r = run(fn);
      EXPECT_EQ(r.cycles, 34u) << routine << ", " << c.name;
      EXPECT_EQ(r.service_cycles, c.service_cycles) << routine << ", " << c.name;
      EXPECT_EQ(r.service_pcs, std::vector<u32>(c.service_cycles.size(), 0x80003108)) << routine << ", " << c.name;
    }
  }
}

TEST_F(KitLoops, SpansRunBetweenServicePoints) {
  struct Case {
    const char* name;
    u64 next_event;  // the Context's next-event cycle at the entry
    std::vector<std::pair<u32, u32>> spans;
    std::vector<u32> service_pcs;
  };
  const Case cases[] = {
      {"no event", ~u64{0}, {{0, 10}}, {}},
      // Due at cycle 10: four turns reach it, the back-edge services it, the rest run on.
      {"one event", 10, {{0, 4}, {4, 6}}, {0x80003008}},
  };
  for (const Case& c : cases) {
    ctx.cycles = 0;
    ctx.next_event_cycle = c.next_event;
    const Result r = fill(0x80010000, 10);
    EXPECT_FALSE(r.fault) << c.name;
    EXPECT_EQ(spans, c.spans) << c.name;
    EXPECT_EQ(r.service_pcs, c.service_pcs) << c.name;
    EXPECT_EQ(r.cycles, 30u) << c.name;
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(peek8(0x80010000 + i), 0xab) << c.name << i;
  }
  // An event due at every check: one turn a span, a service point at every back-edge.
  service_everywhere();
  const Result r = fill(0x80010000, 3);
  EXPECT_EQ(spans, (std::vector<std::pair<u32, u32>>{{0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x80003000, 0x80003008, 0x80003008}));
}

TEST_F(KitLoops, AFillInASpanFaultsAtTheExactAccess) {
  // 0xffe and 0xfff alias physical 0x08090ffe and 0x08090fff; 0x1000 is a bad address.
  const Result r = fill(0xffe, 4);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, vt::Fault::BadAddress);
  EXPECT_EQ(r.fault->pc, 0x80003004u);
  EXPECT_EQ(r.fault->address, 0x1000u);
  EXPECT_EQ(peek8(0x88090ffe), 0xab);
  EXPECT_EQ(peek8(0x88090fff), 0xab);
}

}  // namespace
