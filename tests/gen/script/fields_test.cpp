// The record field commands on their own: what each writes, where it hands back and with which
// a1; the misaligned halfword store; the move field of both records; the draw-order move.
#include <functional>
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace script_fields_test {

using namespace vt::script_test;

// Runs single record-field commands directly through command_at and compares the memory they
// write, the continuation they hand back and the value left in a1. Each test lays out operand
// bytes behind a two-byte head, seeds the record, runs the handler and then reads back. Rows of a
// table share one fixture, so memory carries over and a row has to seed whatever its expectation
// depends on. The accessors are made public because the table lambdas reach the fixture through a
// ScriptFields reference, where protected access from the derived test class would be refused.
class ScriptFields : public Script {
 public:
  using GuestTest::peek16;
  using GuestTest::peek32;
  using GuestTest::peek8;
  using GuestTest::poke16;
  using GuestTest::poke32;
  using GuestTest::poke8;
  using GuestTest::set32;
};

// The four-byte commands share this address, so a1 still equal to kAt means the handler left the
// advance to its continuation.
constexpr u32 kAt = kScript + 0x100;

// An empty setup is allowed because the loop tests it first; expect is called unconditionally and
// must be filled in.
struct FieldCase {
  const char* name;
  GuestFn handler;
  std::vector<u8> operands;  // from a1 + 2
  std::function<void(ScriptFields&)> setup;
  std::function<void(ScriptFields&)> expect;
};

TEST_F(ScriptFields, SettersWriteTheirFieldAndSkipFour) {
  // Byte add takes its operand as signed: 0xfb is -5, so 3 - 5 stops at 0, while 250 + 10 = 260 is
  // stored as 4. The mask bytes 0x3f, 0x01 form the little-endian halfword 0x013f; one command
  // writes it to both halves, the other only to the upper half, leaving 0xffff below.
  const FieldCase cases[] = {
      {"halfword at an even offset, high byte cleared", func_8800681c, {0x62, 0xff},
       [](ScriptFields& t) { t.poke16(kRecord + 0x62, 0xabcd); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kRecord + 0x62), 0x00ff); }},
      {"byte", func_88006d20, {0x63, 0x81}, {}, [](ScriptFields& t) { EXPECT_EQ(t.peek8(kRecord + 0x63), 0x81); }},
      {"byte add, clamped at 0", func_88007778, {0x70, 0xfb}, [](ScriptFields& t) { t.poke8(kRecord + 0x70, 3); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek8(kRecord + 0x70), 0); }},
      {"byte add, wraps above", func_88007778, {0x70, 10}, [](ScriptFields& t) { t.poke8(kRecord + 0x70, 250); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek8(kRecord + 0x70), 4); }},
      {"button masks", func_880069fc, {0x3f, 0x01},
       [](ScriptFields& t) { t.poke32(kRecord + kRecButtonMask, 0xffffffff); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek32(kRecord + kRecButtonMask), 0x013f013fu); }},
      {"second button mask", func_8800752c, {0x3f, 0x01},
       [](ScriptFields& t) { t.poke32(kRecord + kRecButtonMask, 0xffffffff); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek32(kRecord + kRecButtonMask), 0x013fffffu); }},
      {"draw mode", func_88007420, {9}, {}, [](ScriptFields& t) { EXPECT_EQ(t.peek8(kRecord + kRecDrawMode), 9); }},
      {"hit parameter", func_880074e8, {7}, {}, [](ScriptFields& t) { EXPECT_EQ(t.peek8(kRecord + kRecHitParameter), 7); }},
      {"energy of a player's fighter unchanged", func_88007f94, {100, 0},
       [](ScriptFields& t) {
         // With this byte 0 the energy command must leave 30700 alone, although the operand asks
         // for +100.
         t.poke8(kRecord + kRecComputerControl, 0);
         t.poke16(kRecord + kRecOwner, 30700);
       },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kRecord + kRecOwner), 30700); }},
      {"energy raised to the full bar at most", func_88007f94, {100, 0},
       [](ScriptFields& t) {
         t.poke8(kRecord + kRecComputerControl, 1);
         // 30700 + 100 = 30800 would pass the full bar, so the result stops at 30720.
         t.poke16(kRecord + kRecOwner, 30700);
       },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kRecord + kRecOwner), 30720); }},
      {"energy lowered", func_88007f94, {0x9c, 0xff},
       [](ScriptFields& t) {
         t.poke8(kRecord + kRecComputerControl, 1);
         // The operand bytes 0x9c, 0xff are the signed halfword -100, giving 30600.
         t.poke16(kRecord + kRecOwner, 30700);
       },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kRecord + kRecOwner), 30600); }},
      {"energy below 0 kept as its low half", func_88007f94, {0x9c, 0xff},
       [](ScriptFields& t) {
         t.poke8(kRecord + kRecComputerControl, 1);
         // There is no lower clamp here, unlike in the byte add: 50 - 100 = -50 is stored as
         // 0xffce.
         t.poke16(kRecord + kRecOwner, 50);
       },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kRecord + kRecOwner), 0xffce); }},
      {"shake selector", func_880074f4, {5}, [](ScriptFields& t) { t.poke16(kShakeList, 0x0303); },
       [](ScriptFields& t) { EXPECT_EQ(t.peek16(kShakeList), 5); }},
      {"contact suspend flag", func_88007f84, {6}, {}, [](ScriptFields& t) { EXPECT_EQ(t.peek8(kContactSuspendFlag), 6); }},
      {"fight mark byte", func_88008060, {9}, {}, [](ScriptFields& t) { EXPECT_EQ(t.peek8(kFightMarkByte), 1); }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The two zero bytes fill the command head so that the operands land at kAt + 2; the handler
    // is passed directly, so no opcode has to be encoded.
    std::vector<u8> bytes{0, 0};
    bytes.insert(bytes.end(), c.operands.begin(), c.operands.end());
    write_bytes(kAt, bytes);
    if (c.setup) c.setup(*this);
    const harness::Result result = command_at(c.handler, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    c.expect(*this);
  }
}

// The operand at +2 is the record offset and the one at +3 the value. Offset 0x63 makes the
// halfword store's address odd, which MIPS answers with an address error instead of splitting the
// access.
TEST_F(ScriptFields, HalfwordSetterAtAnOddOffsetFaults) {
  write_bytes(kAt, {0, 0, 0x63, 1});
  poke16(kRecord + 0x62, 0x1111);
  const harness::Result result = command_at(func_8800681c, kAt);
  ASSERT_TRUE(result.fault.has_value());
  EXPECT_EQ(result.fault->kind, Fault::AddressStore);
  EXPECT_EQ(result.fault->address, kRecord + 0x63);
  // The halfword at 0x62 covers the byte at 0x63, so an unchanged 0x1111 shows that no part of the
  // store went through before the fault.
  EXPECT_EQ(peek16(kRecord + 0x62), 0x1111);
}

TEST_F(ScriptFields, WordCommandsReadTheAlignedWord) {
  for (const u32 at : {kScript + 0x200, kScript + 0x202}) {
    SCOPED_TRACE(testing::Message() << std::hex << at);
    // The word follows the halfword operand at the next multiple of four. From 0x200 it lies at
    // 0x204 and the command ends at 0x208; from 0x202 two bytes of padding put it at 0x208 and the
    // end at 0x20c.
    const u32 end = (at + 10) & ~3u;
    // The branch operands: halfword +96 and word +100.
    write_bytes(at, {0, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0});
    // Has to come after write_bytes, whose twelve bytes would otherwise overwrite the word with
    // zeros.
    poke32(end - 4, 0x88123456);
    EXPECT_EQ(command_at(func_88006b8c, at).continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), end);
    EXPECT_EQ(peek16(kRecord + kRecBranchCondition), 0x1234);
    EXPECT_EQ(peek32(kRecord + kRecBranchScript), 0x88123456u);
    // The jump on a record byte: taken on equality, else on behind the word.
    for (const u8 value : {0x42, 0x43}) {
      // Only four bytes are rewritten, so the word at end - 4 survives from above and serves as
      // the jump target. The first operand is the record offset, the second the value to compare
      // with.
      write_bytes(at, {0, 0, 0x90, value});
      poke8(kRecord + 0x90, 0x42);
      EXPECT_EQ(command_at(func_88007984, at).continuation, &func_880067a8);
      EXPECT_EQ(reg32(R::a1), value == 0x42 ? 0x88123456u : end);
    }
  }
}

TEST_F(ScriptFields, TwoByteDrawModeClear) {
  poke8(kRecord + kRecDrawMode, 5);
  // Unlike the four-byte setters, this handler moves a1 on by itself and therefore hands back to
  // func_880067a8.
  EXPECT_EQ(command_at(func_8800742c, kAt).continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_EQ(peek8(kRecord + kRecDrawMode), 0);
}

TEST_F(ScriptFields, MoveFieldOfEitherRecord) {
  struct Case {
    const char* name;
    GuestFn handler;
    u32 gp;
    u8 m, character_change, shell_flag;
    u16 halt;
    u32 target;  // the record written
    u32 masks;  // +80 and +82 afterwards
    u8 move;
  };
  // The own-record command stores m as it is, the other-record one adds 64, or 75 with the shell
  // flag set: 3 becomes 67 or 78. A non-zero move puts 0x003f in both masks, while m = 0 for the
  // other record clears them. A refused own move leaves the masks at their seed and the move at 0.
  const Case cases[] = {
      {"own", func_88007538, 0, 5, 0, 0, 0, kRecord, 0x003f003f, 5},
      {"own while +188 is set", func_88007538, 0, 5, 1, 0, 0, kRecord, 0x12341234, 0},
      {"own while the halt word is set", func_88007538, 0, 5, 0, 0, 1, kRecord, 0x12341234, 0},
      {"other, m = 0", func_88007580, 0, 0, 0, 0, 0, kRecordB, 0, 0},
      {"other, m = 3", func_88007580, 0, 3, 0, 0, 0, kRecordB, 0x003f003f, 67},
      {"other, shell flag set", func_88007580, 0, 3, 0, 1, 0, kRecordB, 0x003f003f, 78},
      {"other of record 1", func_88007580, 1, 3, 0, 0, 0, kRecord, 0x003f003f, 67},
      {"other of record 5 is record 0", func_88007580, 5, 3, 0, 0, 0, kRecord, 0x003f003f, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u32 own = kRecord + 256 * c.gp;
    set32(R::fp, own);
    set32(R::gp, c.gp);
    // Both records get the same seeds, so a write to the wrong one shows up as a lost 0x99.
    for (const u32 record : {kRecord, kRecordB}) {
      poke32(record + kRecButtonMask, 0x12341234);
      poke8(record + kRecSequenceState, 0x99);
    }
    poke8(own + kRecCharacterChange, c.character_change);
    poke8(kShellMoveFlag, c.shell_flag);
    poke16(kFightHaltWord, c.halt);
    write_bytes(kAt, {0, 0, c.m, 0});
    const harness::Result result = command_at(c.handler, kAt);
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    EXPECT_EQ(peek32(c.target + kRecButtonMask), c.masks);
    EXPECT_EQ(peek8(c.target + kRecSequenceState), c.move);
    const u32 untouched = c.target == kRecord ? kRecordB : kRecord;
    // When one fighter writes the other, the remaining record is the caller's own and is left out;
    // the check applies to the own-record rows and to record 5.
    if (untouched != own) { EXPECT_EQ(peek8(untouched + kRecSequenceState), 0x99); }
  }
}

TEST_F(ScriptFields, DrawPositionMovesTheRecordOrTheOtherFighter) {
  struct Case {
    u32 gp;
    u8 position;
    bool moves;
    u32 moved_gp;
    u32 moved_to;
  };
  // Position 0 makes no call. From records 0 and 1, positions 12 and 10 move the other fighter to
  // position 1, while 9 stays with the caller; record 5 passes its 12 on unchanged.
  const Case cases[] = {{0, 0, false, 0, 0}, {0, 12, true, 1, 1}, {1, 10, true, 0, 1},
                        {0, 9, true, 0, 9}, {5, 12, true, 5, 12}};
  std::vector<std::pair<u32, u32>> calls;
  stub(func_88006314, [&calls](Context& c) {
    calls.emplace_back(static_cast<u32>(c.gpr[R::gp]), static_cast<u32>(c.gpr[R::t8]));
    c.gpr[R::gp] = 0x77;  // the contract lets the mover keep gp; the command restores it
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gp " << c.gp << " position " << int{c.position});
    calls.clear();
    set32(R::gp, c.gp);
    set32(R::fp, kRecord + 256 * c.gp);
    write_bytes(kAt, {0, 0, c.position, 0});
    const harness::Result result = command_at(func_88006c80, kAt);
    EXPECT_EQ(result.continuation, &func_880067a4);
    // The stub left 0x77 in gp, so this holds only if the command puts the caller's index back
    // after the call.
    EXPECT_EQ(reg32(R::gp), c.gp);
    if (c.moves) {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0], std::make_pair(c.moved_gp, c.moved_to));
      // The return address lies inside the command, so the mover comes back there and gp can be
      // restored before the hand-back.
      EXPECT_EQ(static_cast<u32>(calls_of(func_88006314).back().reg(R::ra)), 0x88006cb4u);
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

}  // namespace
