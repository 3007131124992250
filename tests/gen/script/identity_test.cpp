// Taking and restoring a fighter's identity and the state change: the bytes saved and taken, the
// restore with nothing saved, the state entry reached with the move number; and a restore inside
// a run that a state handler started, after which neither the run nor the handler resumes.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_identity_test {

using namespace vt::script_test;

constexpr u32 kAt = kScript + 0x100;

class ScriptIdentity : public Script {
 protected:
  ScriptIdentity() {
    stub(func_88003838);
    for (u32 c = 0; c < 11; ++c) {
      for (u32 k = 0; k < 16; ++k) poke8(kIdentityByteTable + 16 * c + k, static_cast<u8>(16 * c + k));
    }
    fighter(kRecord, 2, 0x11);
    fighter(kRecordB, 7, 0x23);
  }

  void fighter(u32 record, u8 id, u8 colour) {
    poke8(record + kRecState, id);
    poke8(record + kRecColourTable, colour);
    poke32(record + kRecCharacterChange, 0);
  }

  harness::Result take(u8 column) {
    write_bytes(kAt, {0, 0, column, 0xff});
    return command_at(func_880078e8, kAt);
  }
  harness::Result restore(u8 move) {
    write_bytes(kAt, {0, 0, move, 0xff});
    return command_at(func_8800793c, kAt);
  }
};

TEST_F(ScriptIdentity, TakeBorrowsTheOtherFightersIdentity) {
  struct Case {
    u32 record, index;
    u8 own_id, own_colour, other_id, other_colour;
  };
  const Case cases[] = {{kRecordB, 1, 7, 0x23, 2, 0x11}, {kRecord, 0, 2, 0x11, 7, 0x23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    fighter(kRecord, 2, 0x11);
    fighter(kRecordB, 7, 0x23);
    as_fighter(c.index);
    const harness::Result result = take(3);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(peek8(c.record + kRecState), c.other_id);
    EXPECT_EQ(peek8(c.record + kRecColourTable), c.other_colour | 0x80);
    EXPECT_EQ(peek8(c.record + kRecCharacterChange), c.own_id);
    EXPECT_EQ(peek8(c.record + kRecSavedColourTable), c.own_colour);
    EXPECT_EQ(peek8(c.record + kRecQueuedMove), 16 * c.other_id + 3);
  }
}

TEST_F(ScriptIdentity, RestoreWithNothingSavedGoesOn) {
  as_fighter(1);
  poke8(kRecordB + kRecSavedColourTable, 0x44);
  const std::vector<u8> before = read_bytes(kRecordB, 256);
  const harness::Result result = restore(9);
  EXPECT_EQ(result.continuation, &func_880067a4);
  EXPECT_EQ(reg32(R::a1), kAt);
  EXPECT_EQ(read_bytes(kRecordB, 256), before);
  EXPECT_TRUE(calls_of(func_88003838).empty());
}

TEST_F(ScriptIdentity, RestoreAfterTakeGivesTheOwnIdentityBack) {
  as_fighter(1);
  take(3);
  restore(9);
  ASSERT_EQ(calls_of(func_88003838).size(), 1u);
  const harness::Call& entry = calls_of(func_88003838)[0];
  EXPECT_EQ(static_cast<u32>(entry.reg(R::a2)), 9u);
  EXPECT_EQ(static_cast<u32>(entry.reg(R::fp)), kRecordB);
  EXPECT_EQ(static_cast<u32>(entry.reg(R::gp)), 1u);
  EXPECT_EQ(peek8(kRecordB + kRecState), 7);
  EXPECT_EQ(peek8(kRecordB + kRecColourTable), 0x23);
  EXPECT_EQ(peek32(kRecordB + kRecCharacterChange), 0u);
}

TEST_F(ScriptIdentity, TwoTakesSaveTheBorrowedIdentity) {
  as_fighter(1);
  take(3);
  take(3);
  EXPECT_EQ(peek8(kRecordB + kRecCharacterChange), 2);
  EXPECT_EQ(peek8(kRecordB + kRecSavedColourTable), 0x91);
  restore(4);
  EXPECT_EQ(peek8(kRecordB + kRecState), 2);
  EXPECT_EQ(peek8(kRecordB + kRecColourTable), 0x91);
}

TEST_F(ScriptIdentity, StateChangeSetsTheStateAndStartsTheMove) {
  as_fighter(0);
  poke32(kRecord + kRecCharacterChange, 0x0000ab00);  // nothing saved, +189 = 0xab
  set32(R::a3, 5);
  set32(R::a2, 17);
  set32(R::ra, kCaller);
  run(func_8800794c, harness::Mode::Trampoline);
  ASSERT_EQ(calls_of(func_88003838).size(), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88003838)[0].reg(R::a2)), 17u);
  EXPECT_EQ(peek8(kRecord + kRecState), 5);
  EXPECT_EQ(peek8(kRecord + kRecColourTable), 0xab);
  EXPECT_EQ(peek32(kRecord + kRecCharacterChange), 0u);
}

// A restore inside a script run: the run was started by a state handler, itself called by the
// record update; the state entry that the restore reaches returns to the record update.
constexpr u32 kHandlerReturn = 0x88002480;  // behind the handler's call of the interpreter
constexpr u32 kUpdateReturn = 0x88002060;  // behind the record update's call of the handler
constexpr u8 kCmdTake = 20;
constexpr u8 kCmdRestore = 21;

bool handler_resumed = false;
bool update_resumed = false;

// A state handler: runs the record's script and would go on behind the call.
void state_handler(Context& ctx) {
  FrameGuard guard(ctx, 0x88002470);
  kit::Cpu cpu(ctx, static_cast<u32>(ctx.gpr[R::ra]), 0x88002470);
  if (!cpu.call(func_88006670, kHandlerReturn)) {
    (void)cpu.in_turn();
    return;
  }
  handler_resumed = true;
  (void)cpu.ret();
}

// The record update's call of the state handler.
void record_update(Context& ctx) {
  FrameGuard guard(ctx, 0x88002050);
  kit::Cpu cpu(ctx, static_cast<u32>(ctx.gpr[R::ra]), 0x88002050);
  update_resumed = cpu.call(state_handler, kUpdateReturn);
  (void)cpu.ret();
}

TEST_F(ScriptIdentity, RestoreLeavesTheRunAndTheHandler) {
  std::vector<u32> depths;
  stub(func_88003838, [&depths](Context& c) {
    depths.push_back(static_cast<u32>(c.depth));
    c.gpr[R::ra] = kit::sx32(kUpdateReturn);  // the state entry returns to the record update
  });
  command(kCmdTake, 0x880078e8);
  command(kCmdRestore, 0x8800793c);
  as_fighter(1);
  set32(R::k1, kPlayerInputTable + 4);
  poke16(kRecordB + kRecScriptSpeed, 256);
  write_bytes(kScript, {0, kCmdTake, 3, 0, 0, kCmdRestore, 9, 0});
  poke32(kRecordB + kRecScript, kScript);
  poke32(kRecordB + kRecTimer, 0);
  set32(R::sp, 0x801ffff0);
  const auto depth = ctx.depth;
  constexpr int kRounds = 3000;
  for (int i = 0; i < kRounds; ++i) {
    handler_resumed = false;
    update_resumed = false;
    set32(R::ra, kCaller);
    const harness::Result result = run(record_update, harness::Mode::Trampoline);
    ASSERT_FALSE(result.fault.has_value());
    ASSERT_TRUE(update_resumed);
    ASSERT_FALSE(handler_resumed);
    ASSERT_EQ(ctx.depth, depth);
    ASSERT_EQ(reg32(R::sp), 0x801ffff0u);
    ASSERT_EQ(peek8(kRecordB + kRecState), 7);
  }
  ASSERT_EQ(depths.size(), static_cast<size_t>(kRounds));
  for (const u32 d : depths) EXPECT_EQ(d, depths.front());
  EXPECT_EQ(peek32(kRecordB + kRecCharacterChange), 0u);
}

}  // namespace
