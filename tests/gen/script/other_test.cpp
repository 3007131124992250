// The commands that reach beyond the running record: placing next to the other fighter, a byte
// of the other fighter, the cue for the computer opponent, the hold loop with the release of the
// owned objects, catching and launching an owned object, and the fixed bonus.
#include <vector>

#include "tests/gen/script/script_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace script_other_test {

using namespace vt::script_test;

using ScriptOther = Script;

constexpr u32 kAt = kScript + 0x100;

TEST_F(ScriptOther, PlacingBesideTheOtherFighter) {
  struct Case {
    const char* name;
    u32 index;
    s8 o;
    s32 d;  // the distance that results, with the spacing 6
  };
  const Case cases[] = {
      {"record 1, o = 4", 1, 4, 10},
      {"record 1, o = 0: the spacing", 1, 0, 6},
      {"record 1, o = -10: the far side", 1, -10, -16},
      {"record 0, o = 4", 0, 4, 10},
      {"record 0, o = -10", 0, -10, -16},
  };
  const s32 dx = 0x30;
  const s32 dy = -0x20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    as_fighter(c.index);
    const u32 own = reg32(R::fp);
    const u32 other = c.index == 0 ? kRecordB : kRecord;
    poke8(other + kRecState, 5);
    poke8(kContactWidths + 5, 6);
    poke32(kDirectionX, static_cast<u32>(dx));
    poke32(kDirectionY, static_cast<u32>(dy));
    poke32(other + kRecX, 0x10000);
    poke32(other + kRecY, 0x20000);
    poke16(own + kRecSpeed, 0x1234);
    write_bytes(kAt, {0, 0, static_cast<u8>(c.o), 0});
    const harness::Result result = command_at(func_88007438, kAt);
    ASSERT_FALSE(result.fault.has_value());
    EXPECT_EQ(result.continuation, &func_880067a4);
    EXPECT_EQ(reg32(R::a1), kAt);
    // Record 0 goes along the negated direction.
    const s32 ex = c.index == 0 ? -dx : dx;
    const s32 ey = c.index == 0 ? -dy : dy;
    EXPECT_EQ(static_cast<s32>(peek32(own + kRecX)), 0x10000 + c.d * ex);
    EXPECT_EQ(static_cast<s32>(peek32(own + kRecY)), 0x20000 + c.d * ey);
    EXPECT_EQ(peek16(own + kRecSpeed), 0);
    EXPECT_EQ(static_cast<s32>(peek32(other + kRecX)), 0x10000 + (c.d < 0 ? 16 * ex : 0));
    EXPECT_EQ(static_cast<s32>(peek32(other + kRecY)), 0x20000 + (c.d < 0 ? 16 * ey : 0));
  }
}

TEST_F(ScriptOther, PlacingKeepsTheLowWordOfTheProduct) {
  as_fighter(1);
  poke8(kRecord + kRecState, 0);
  poke8(kContactWidths, 0);
  poke32(kDirectionX, 0x40000000);
  poke32(kDirectionY, 0);
  poke32(kRecord + kRecX, 5);
  poke32(kRecord + kRecY, 0);
  write_bytes(kAt, {0, 0, 5, 0});
  command_at(func_88007438, kAt);
  EXPECT_EQ(peek32(kRecordB + kRecX), 0x40000005u);  // 5 x 0x40000000 = 0x1_40000000
}

TEST_F(ScriptOther, ByteOfTheOtherFighter) {
  struct Case {
    u8 n, v, before, after;
  };
  const Case cases[] = {{220, 1, 3, 3}, {220, 1, 2, 1}, {220, 3, 0, 3}, {221, 1, 3, 1}, {40, 1, 3, 1}};
  for (const u32 index : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << index << ": " << int{c.n} << ", " << int{c.v} << ", " << int{c.before});
      as_fighter(index);
      const u32 other = index == 0 ? kRecordB : kRecord;
      poke8(other + c.n, c.before);
      poke8(reg32(R::fp) + c.n, 0x77);
      write_bytes(kAt, {0, 0, c.n, c.v});
      EXPECT_EQ(command_at(func_88007610, kAt).continuation, &func_880067a4);
      EXPECT_EQ(peek8(other + c.n), c.after);
      EXPECT_EQ(peek8(reg32(R::fp) + c.n), 0x77);
    }
  }
}

TEST_F(ScriptOther, HoldLoopRepeatsWhileHeldThenReleasesOwnedObjects) {
  as_fighter(1);
  set32(R::k1, kPlayerInputTable + 4);
  // Records 2 to 5: owned by 1 (type 18), owned by 0, owned by 1 but of type 17, owned by 1.
  const struct {
    u32 record;
    u8 type, owner;
    bool released;
  } objects[] = {{0x8808be00, 18, 1, true}, {0x8808bf00, 18, 0, false}, {0x8808c000, 17, 1, false},
                 {0x8808db00, 18, 1, true}};
  for (const auto& o : objects) {
    poke8(o.record + kRecState, o.type);
    poke8(o.record + kRecOwner, o.owner);
    poke8(o.record + kRecBranchCondition, 0x55);
  }
  write_bytes(kAt, {0, 0, 0x30, 0});
  // Not enabled: no button test, nothing released.
  poke8(kRecordB + kRecProjectileCount, 0);
  poke32(kPlayerInputTable + 4, 0x10);
  EXPECT_EQ(command_at(func_88007710, kAt).continuation, &func_880067a4);
  EXPECT_EQ(reg32(R::a1), kAt);
  for (const auto& o : objects) EXPECT_EQ(peek8(o.record + kRecBranchCondition), 0x55);
  // A held button of the mask: back six bytes.
  poke8(kRecordB + kRecProjectileCount, 1);
  for (const u32 input : {0x10u, 0x20u}) {
    poke32(kPlayerInputTable + 4, input);
    EXPECT_EQ(command_at(func_88007710, kAt).continuation, &func_880067a8);
    EXPECT_EQ(reg32(R::a1), kAt - 6);
  }
  for (const auto& o : objects) EXPECT_EQ(peek8(o.record + kRecBranchCondition), 0x55);
  // Released (the mask is a byte: newly pressed buttons in the high half do not count): the owned
  // type-18 records get +96 = 0.
  poke32(kPlayerInputTable + 4, 0x0030004f);
  EXPECT_EQ(command_at(func_88007710, kAt).continuation, &func_880067a4);
  EXPECT_EQ(reg32(R::a1), kAt);
  for (const auto& o : objects) EXPECT_EQ(peek8(o.record + kRecBranchCondition), o.released ? 0 : 0x55);
}

TEST_F(ScriptOther, CueUpdatesOddsAndValues) {
  struct Case {
    u8 cue;
    u8 index;  // the table index it selects
    u8 odds, value;
    u32 random;
    bool passed;
    u8 new_odds, new_value;
  };
  const Case cases[] = {
      {3, 40, 0, 8, 0x100, true, 36, 7},      // odds 0: passed only when r AND 255 is 0
      {3, 40, 0, 8, 0x101, false, 36, 8},     // a roll above the odds
      {3, 40, 100, 7, 100, true, 123, 7},     // equal passes; 7 loses nothing
      {3, 40, 252, 0, 5, true, 255, 0},       // the odds stop at 255
      {12, 12, 36, 16, 37, false, 67, 16},    // cue numbers from 11 are indexes
  };
  poke8(kCueIndexMap + 3, 40);
  for (const u32 index : {0u, 1u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << index << ": cue " << int{c.cue} << ", r " << c.random);
      as_fighter(index);
      const u32 other = index == 0 ? kRecordB : kRecord;
      random(c.random);
      poke8(kChanceTable + c.index, c.odds);
      poke8(kChanceTable + 64 + c.index, c.value);
      poke16(other + kRecNoticeIndex, 0xeeee);
      set32(R::sp, 0x88087200);
      set32(R::ra, kCaller);
      set32(R::v1, 0x1234);
      write_bytes(kAt, {0, 0, c.cue, 0});
      EXPECT_EQ(command_at(func_880079b4, kAt).continuation, &func_880067a4);
      EXPECT_EQ(peek8(kChanceTable + c.index), c.new_odds);
      EXPECT_EQ(peek8(kChanceTable + 64 + c.index), c.new_value);
      EXPECT_EQ(peek8(other + kRecNoticeIndex), c.passed ? c.index : 0xee);
      EXPECT_EQ(peek8(other + kRecNoticeValue), c.passed ? c.value : 0xee);
      EXPECT_EQ(reg32(R::ra), kCaller);
      EXPECT_EQ(reg32(R::v1), 0x1234u);
      EXPECT_EQ(reg32(R::sp), 0x88087200u);
    }
  }
}

// Owned objects of record 1: records 2 to 6 with their classes and stored positions.
TEST_F(ScriptOther, CatchAndLaunchTheFirstOwnedObject) {
  as_fighter(1);
  poke32(kRecordB + kRecX, 0x100000);
  poke32(kRecordB + kRecY, 0x200000);
  poke8(kRecordB + kRecFacing, 0xfe);
  struct Object {
    u32 record;
    u8 type, owner, cls;
    s32 dx, dy;  // the record's position minus the stored one
  };
  const Object objects[] = {
      {0x8808be00, 18, 0, 20, 0, 0},            // another owner's
      {0x8808bf00, 18, 1, 22, 0, 0},            // already launched
      {0x8808c000, 18, 1, 20, 0x3401, 0},       // one unit out of reach
      {0x8808c100, 18, 1, 20, -0x3400, 0x3400}, // at the edge of reach: caught
      {0x8808c200, 18, 1, 20, 0, 0},            // in reach, but the first one is taken
  };
  for (const Object& o : objects) {
    poke8(o.record + kRecState, o.type);
    poke8(o.record + kRecOwner, o.owner);
    poke8(o.record + kRecClass, o.cls);
    poke32(o.record + kRecSequenceState, static_cast<u32>(0x100000 - o.dx));
    poke32(o.record + kRecNodeValue, static_cast<u32>(0x200000 - o.dy));
    poke32(o.record + kRecScript, 0);
  }
  write_bytes(kAt, {0, 0, 0x33, 0x05});
  EXPECT_EQ(command_at(func_88007a64, kAt).continuation, &func_880067a4);
  for (const Object& o : objects) EXPECT_EQ(peek8(o.record + kRecClass), o.record == 0x8808c100 ? 21 : o.cls);
  EXPECT_EQ(peek8(0x8808c100 + kRecCatchCountdown), 25);
  EXPECT_EQ(peek8(0x8808c100 + kRecCatchValue), 0x33);
  EXPECT_EQ(peek32(0x8808c100 + kRecScript), kCaughtObjectScript);
  EXPECT_EQ(peek8(0x8808c100 + kRecFacing), 0xfe);
  EXPECT_EQ(peek32(0x8808c200 + kRecScript), 0u);
  // A second caught object behind it: only the first is launched.
  poke8(0x8808c200 + kRecClass, 21);
  poke32(0x8808c100 + kRecVelocity, 9);
  poke8(0x8808c100 + kRecLaunchByte, 9);
  EXPECT_EQ(command_at(func_88007b28, kAt).continuation, &func_880067a4);
  EXPECT_EQ(peek8(0x8808c100 + kRecClass), 22);
  EXPECT_EQ(peek8(0x8808c200 + kRecClass), 21);
  EXPECT_EQ(peek32(0x8808c100 + kRecPushScale), 512u);
  EXPECT_EQ(peek32(0x8808c100 + kRecVelocity), 0u);
  EXPECT_EQ(peek8(0x8808c100 + kRecLaunchByte), 0);
  EXPECT_EQ(peek32(0x8808c100 + kRecBranchScript), 0x50u);
  EXPECT_EQ(peek32(0x8808c100 + kRecX), static_cast<u32>(0x100000 + 0x3400));
  EXPECT_EQ(peek32(0x8808c100 + kRecY), static_cast<u32>(0x200000 - 0x3400));
}

TEST_F(ScriptOther, FixedBonusWritesTheOwnInterleavedEntry) {
  for (u32 b = 0; b < 24; ++b) poke8(kBonusDisplayBlocks + b, 0xee);
  as_fighter(1);
  poke32(kRecordB + kRecScore, 1000);
  write_bytes(kAt, {0, 0});
  EXPECT_EQ(command_at(func_88007bd8, kAt).continuation, &func_880067a8);
  EXPECT_EQ(reg32(R::a1), kAt + 2);
  EXPECT_EQ(peek32(kRecordB + kRecScore), 51000u);
  EXPECT_EQ(peek8(kBonusAwardFlag), 1);
  // Entry 1 at 0x88087b62: +0, +1 (a halfword of bytes), +4, +8, +16, +20; entry 0's halfwords
  // in between stay.
  const std::vector<u8> expected = {0xee, 0xee, 160, 99, 0xee, 0xee, 0x00, 0x05, 0xee, 0xee, 0x00, 0x08,
                                    0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0x50, 0xc3, 0xee, 0xee, 0x00, 0x00};
  EXPECT_EQ(read_bytes(kBonusDisplayBlocks, 24), expected);
}

}  // namespace
