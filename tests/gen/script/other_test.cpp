// The commands that reach beyond the running record: placing next to the other fighter, a byte
// of the other fighter, and the hold loop with the release of the owned objects.
#include <vector>

#include "tests/gen/script/script_fixture.h"

namespace {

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

}  // namespace
