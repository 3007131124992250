// The per-frame record update: the dispatch of records through fighter_state_table in index
// order, the next-record step and its landings, the 266-cycle free pass, and the walk into the
// effect table.
#include <string>
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/script.h"

namespace fighter_pass_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kSavedV1 = 0x0badc0de;

class FighterPass : public Motion {
 protected:
  std::vector<u32> ran;  // gp of every handler call, in order

  FighterPass() {
    // The round timer runs and no round ends: the match flow returns at once.
    poke32(kRoundTimer, 0x01020300);
    set32(R::v1, kSavedV1);
    // States 1 and 2 are handlers that end in the next-record step and in the post-update (two
    // entries that the update does not hold as inline copies, so that recorders can stand in).
    table(1, 0x880045ac);
    table(2, 0x8800500c);
    handler(func_880045ac, func_880021c8);
    handler(func_8800500c, func_88002088);
  }

  void table(u32 state, u32 address) { poke32(kFighterStateTable + 4 * state, address); }

  // A handler stand-in that logs gp, runs `effect`, and ends with a tail jump to `next`.
  void handler(GuestFn fn, GuestFn next, std::function<void(Context&)> effect = {}) {
    stub(fn, [this, next, effect](Context& c) {
      ran.push_back(static_cast<u32>(c.gpr[R::gp]));
      if (effect) effect(c);
      c.continuation = next;
    });
  }
};

TEST_F(FighterPass, AllFreeCosts266UpToTheEffectWalk) {
  const harness::Result entry = run(func_88002038);
  EXPECT_EQ(entry.cycles, 13u);
  EXPECT_EQ(entry.continuation, func_880021c8);
  EXPECT_EQ(peek32(kStack - 8), kCaller);
  EXPECT_EQ(peek32(kStack - 4), kSavedV1);
  EXPECT_EQ(reg32(R::sp), kStack - 8);
  ctx.continuation = nullptr;
  const harness::Result rest = run(func_880021c8);
  // 5 + 31 x 8 to the walk, then its set-up (3) and the test of free entry 0 (3).
  EXPECT_EQ(entry.cycles + rest.cycles - 6, 266u);
  EXPECT_EQ(rest.continuation, func_880021fc);
  EXPECT_EQ(reg32(R::k1), 0x88087300u);
  EXPECT_EQ(reg32(R::fp), kEffectTable);
  EXPECT_EQ(reg32(R::gp), kEffectTableEnd);
}

TEST_F(FighterPass, RecordsRunInIndexOrderAndTheFrameReturns) {
  poke16(kFrameMoveFlag, 0x8181);
  u16 flag_at_first = 0xffff;
  handler(func_880045ac, func_88002088, [&](Context&) { flag_at_first = peek16(kFrameMoveFlag); });
  for (u32 n : {0u, 1u, 4u, 31u}) poke8(record(n), 1);
  poke8(record(2), 2);
  stub(func_88002088, [](Context& c) { c.continuation = func_880021c8; });
  const harness::Result result = run(func_88002038, harness::Mode::Trampoline);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(ran, (std::vector<u32>{0, 1, 2, 4, 31}));
  EXPECT_EQ(flag_at_first, 0);
  EXPECT_EQ(result.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::v1), kSavedV1);
  for (const harness::Call& call : calls_of(func_880045ac)) {
    const u32 gp = static_cast<u32>(call.reg(R::gp));
    SCOPED_TRACE(gp);
    EXPECT_EQ(static_cast<u32>(call.reg(R::fp)), record(gp));
    EXPECT_EQ(static_cast<u32>(call.reg(R::k1)), kPlayerInputTable + 4 * gp);
    EXPECT_EQ(static_cast<u32>(call.reg(R::a2)), 0x880045acu);
    EXPECT_EQ(static_cast<u32>(call.reg(R::a3)), kFighterStateTable);
  }
}

TEST_F(FighterPass, RecordsMadeOrChangedDuringThePass) {
  // Record 3 allocates record 9 (run in this pass) and record 1 (run from the next one), and
  // changes its own state, which runs from the next pass.
  table(3, 0x8800420c);
  handler(func_8800420c, func_880021c8, [this](Context& c) {
    if (static_cast<u32>(c.gpr[R::gp]) != 3) return;
    poke8(record(9), 1);
    poke8(record(1), 1);
    poke8(record(3), 1);
  });
  poke8(record(3), 3);
  run(func_88002038, harness::Mode::Trampoline);
  EXPECT_EQ(ran, (std::vector<u32>{3, 9}));
  ran.clear();
  run(func_88002038, harness::Mode::Trampoline);
  EXPECT_EQ(ran, (std::vector<u32>{1, 3, 9}));
  EXPECT_EQ(calls_of(func_8800420c).size(), 1u);
}

TEST_F(FighterPass, DispatchTargets) {
  // The next-record step lands in place on its own blocks; the entry's dispatch of record 0
  // sends a target that it holds no copy of through the indirect jump, the caller's address
  // returning.
  table(5, 0x880021c8);
  poke8(record(5), 5);
  set32(R::ra, 0x880021c8);  // the address the step was entered with: a return
  enter_record(4);
  harness::Result result = run(func_880021c8);
  EXPECT_EQ(result.continuation, nullptr);
  EXPECT_EQ(result.returned_to, 0x880021c8u);
  EXPECT_EQ(result.cycles, 5u + 10);

  set32(R::ra, kCaller);
  enter_record(4);
  result = run(func_880021c8);
  EXPECT_FALSE(result.fault);
  EXPECT_EQ(result.continuation, func_880021fc);
  EXPECT_EQ(result.cycles, 5u + 10 + 5 + 26 * 8 + 6);

  poke8(record(5), 0);
  poke8(record(0), 5);
  ctx.continuation = nullptr;
  set32(R::ra, kCaller);
  result = run(func_88002038);
  EXPECT_EQ(result.continuation, func_880021c8);
  EXPECT_EQ(reg32(R::gp), 0u);

  table(6, kCaller);
  poke8(record(0), 6);
  ctx.continuation = nullptr;
  set32(R::ra, kCaller);
  set32(R::sp, kStack);
  result = run(func_88002038);
  EXPECT_EQ(result.continuation, nullptr);
  EXPECT_EQ(result.returned_to, kCaller);

  table(7, 0x88001234);  // no translated entry
  poke8(record(0), 0);
  poke8(record(2), 7);
  enter_record(1);
  result = run(func_880021c8);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x88002080u);
  EXPECT_EQ(result.fault->address, 0x88001234u);

  // The record test is a block of the entry, but no landing for the entry's dispatch: its jump
  // there takes the indirect path, which has no function at 0x88002060.
  table(8, 0x88002060);
  poke8(record(0), 8);
  ctx.continuation = nullptr;
  set32(R::ra, kCaller);
  set32(R::sp, kStack);
  result = run(func_88002038);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x88002080u);
  EXPECT_EQ(result.fault->address, 0x88002060u);
}

TEST_F(FighterPass, ServicePoints) {
  service_everywhere();
  poke8(record(0), 1);
  harness::Result result = run(func_88002038);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88002038, 0x88002080}));
  enter_record(29);
  poke8(record(30), 1);
  ctx.continuation = nullptr;
  result = run(func_880021c8);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x880021c8, 0x880021d4, 0x88002080}));
  enter_record(30);
  ctx.continuation = nullptr;
  result = run(func_880021c8);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x880021c8, 0x880021d4}));
  EXPECT_EQ(result.continuation, func_880021fc);
}

}  // namespace
