// Polling loops that add their idle turns at once behave exactly as the same loops spinning: two
// small loops, one on Cause and one on Count, each plain and holding its registers, run both ways
// from the same start against a board whose lines change at cycles it announces and whose events
// change them too, with the timer interrupt among the service points.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gen/kit.h"
#include "tests/gen/harness/harness.h"

namespace kit_idle_test {

using vt::Context;
using vt::GuestFn;
using vt::u32;
using vt::u64;
using namespace vt::harness;
namespace kit = vt::kit;

// Until Cause bit 10 is set: a turn of 5 cycles (the Cause read counts two).
#define CAUSE_POLL_BODY                                                                     \
  VT_BEGIN                                                                                \
  VT_L(80005000) mfc0(v0, kit::Cause);                                                    \
  VT_I(80005004) andi(v0, v0, 0x400);                                                     \
  VT_BRANCH(80005008, beq(v0, zero), nop(), VT_GOTO_IDLE(80005000, idle_on_cause(5)))     \
  VT_JR_RA(80005010, nop())                                                               \
  VT_END

// Until Count has moved on by a1 from a0: a turn of 6 cycles that reads Count in its second.
#define COUNT_POLL_BODY                                                                               \
  VT_BEGIN                                                                                          \
  VT_L(80006000) mfc0(t0, kit::Count);                                                              \
  VT_I(80006004) subu(t0, t0, a0);                                                                  \
  VT_I(80006008) sltu(t1, t0, a1);                                                                  \
  VT_BRANCH(8000600c, bne(t1, zero), nop(), VT_GOTO_IDLE(80006000, idle_on_count(6, 1, r(a1) - r(t0)))) \
  VT_JR_RA(80006014, nop())                                                                         \
  VT_END

VT_ROUTINE(cause_poll_plain, 0x80005000, 0x80005018) { CAUSE_POLL_BODY }
VT_ROUTINE_HOLDING(cause_poll_held, 0x80005000, 0x80005018, v0) { CAUSE_POLL_BODY }
VT_ROUTINE(count_poll_plain, 0x80006000, 0x8000601c) { COUNT_POLL_BODY }
VT_ROUTINE_HOLDING(count_poll_held, 0x80006000, 0x8000601c, t0, t1, a0, a1) { COUNT_POLL_BODY }
void t_cause_plain(Context& c) { kit::enter<cause_poll_plain>(c, 0x80005000, &t_cause_plain); }
void t_cause_held(Context& c) { kit::enter<cause_poll_held>(c, 0x80005000, &t_cause_held); }
void t_count_plain(Context& c) { kit::enter<count_poll_plain>(c, 0x80006000, &t_count_plain); }
void t_count_held(Context& c) { kit::enter<count_poll_held>(c, 0x80006000, &t_count_held); }

// Bit 10 of its lines flips at each of `toggles` (announced through lines_steady_until), bit 11
// at each of `flips` once an update has passed it (a disk completion, say); its events are the
// flips and `events`. Counts the reads of its lines.
class ScriptBoard : public RecordingBoard {
 public:
  std::vector<u64> toggles;
  std::vector<u64> flips;
  std::vector<u64> events;
  std::vector<u64> updated_at;
  u32 flipped = 0;
  int line_reads = 0;

  u32 interrupt_lines(Context& ctx) override {
    line_reads += 1;
    const auto passed = std::upper_bound(toggles.begin(), toggles.end(), ctx.cycles) - toggles.begin();
    return (passed % 2 != 0 ? 0x400u : 0u) | flipped;
  }
  u64 lines_steady_until(Context&, u64 cycle) override {
    const auto next = std::upper_bound(toggles.begin(), toggles.end(), cycle);
    return next == toggles.end() ? ~u64{0} : *next;
  }
  u64 next_event(Context&) override {
    u64 next = ~u64{0};
    for (const u64 e : events) next = e > last_ && e < next ? e : next;
    for (const u64 f : flips) next = f > last_ && f < next ? f : next;
    return next;
  }
  void update(Context& ctx) override {
    for (const u64 f : flips) {
      if (f > last_ && f <= ctx.cycles) flipped ^= 0x800;
    }
    last_ = ctx.cycles;
    updated_at.push_back(ctx.cycles);
  }

 private:
  u64 last_ = 0;
};

struct IdleCase {
  const char* name;
  u64 start;
  std::vector<u64> toggles;
  std::vector<u64> flips = {};
  std::vector<u64> events = {};
  bool timer = false;  // an enabled timer interrupt falls due during the wait
  u32 counts = 0;      // for the Count loop: how far Count must move on
};
std::ostream& operator<<(std::ostream& out, const IdleCase& c) { return out << c.name; }

const IdleCase kIdleCases[] = {
    {"line_already_up", 1000, {900}},
    {"line_comes_up_later", 1000, {250'000}},
    {"line_comes_up_on_a_turn_start", 1000, {1000 + 5 * 4000}},
    {"line_comes_up_a_cycle_after_one", 1000, {1000 + 5 * 4000 + 1}},
    {"line_up_and_down_between_two_reads", 1000, {1002, 1004, 90'000}},
    {"events_before_the_line", 1000, {400'000}, {}, {5000, 5001, 1000 + 5 * 30, 200'000}},
    {"event_on_the_cycle_of_a_check", 1000, {400'000}, {}, {1000 + 5 * 17}},
    {"an_event_raises_another_line", 1000, {400'000}, {60'000}},
    {"timer_interrupt_during_the_wait", 1000, {700'000}, {}, {300'000}, true},
};

class KitIdle : public GuestTest, public ::testing::WithParamInterface<IdleCase> {
 protected:
  ScriptBoard script;

  // A fresh Context on the script board; the real interrupt handler takes the timer interrupt.
  void start(const IdleCase& c) {
    ctx = Context{};
    ctx.io = &script;
    script = ScriptBoard{};
    script.toggles = c.toggles;
    script.flips = c.flips;
    script.events = c.events;
    ctx.cycles = c.start;
    ctx.count_base = 0xfff00000u;  // Count wraps during the longer waits
    set32(Reg::ra, 0x80000800);
    set32(Reg::sp, 0x88087258);
    set32(Reg::v0, 0x1234);
    if (c.timer) {
      ctx.cop0[kit::Status] = 0x8001;
      ctx.cop0[kit::Compare] = vt::count_now(ctx) + 40'000;
    }
    vt::schedule(ctx);
  }
};

TEST_P(KitIdle, CauseLoopBothWays) {
  const IdleCase& c = GetParam();
  for (const GuestFn fn : {&t_cause_plain, &t_cause_held}) {
    std::vector<u64> updates[2];
    int reads[2] = {};
    int way = 0;
    const Result r = expect_idle_turns_unseen(
        [&] {
          if (way > 0) {
            updates[way - 1] = script.updated_at;
            reads[way - 1] = script.line_reads;
          }
          start(c);
          way += 1;
        },
        fn);
    updates[1] = script.updated_at;
    reads[1] = script.line_reads;
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(updates[0], updates[1]);
    // Skipping reads the lines a few times per service point, not once a turn.
    EXPECT_LE(reads[1], 3 * static_cast<int>(r.service_pcs.size() + c.toggles.size() + 2)) << reads[0];
    if (c.timer) {
      EXPECT_EQ(ctx.cop0[kit::Cause] & 0x8000, 0u);  // the handler took it
    }
  }
}

TEST_P(KitIdle, CountLoopBothWays) {
  const IdleCase& c = GetParam();
  for (const u32 counts : {0u, 1u, 2u, 3u, 70'001u, 1'000'000u}) {
    for (const GuestFn fn : {&t_count_plain, &t_count_held}) {
      SCOPED_TRACE(counts);
      const Result r = expect_idle_turns_unseen(
          [&] {
            start(c);
            set32(Reg::a0, vt::count_now(ctx));
            set32(Reg::a1, counts);
          },
          fn);
      ASSERT_FALSE(r.fault);
      EXPECT_GE(r.cycles, 2u * counts);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, KitIdle, ::testing::ValuesIn(kIdleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
