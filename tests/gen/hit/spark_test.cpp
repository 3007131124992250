// The hit-spark spawner: the new type-16 record from the spark entry and pattern, the direction
// copied or negated by the spawning record, the colour rules, the +56 bonus by the switch
// setting, record 31 when none is free, and the fault of a pattern list outside RAM.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"

namespace hit_spark_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x8800a390;
constexpr u32 kStack = 0x88087258;
// Its second byte, 0x04, is also spark_bonus_table byte 15, which overlaps the first pointer.
constexpr u32 kPatterns = 0x88100400;

constexpr u32 record(u32 n) { return kObjectRecords + kObjectRecordSize * n; }

class HitSpark : public GuestTest {
 protected:
  HitSpark() {
    set32(R::sp, kStack);
    // Spark entry 3: +132 = -5, vertical speed -700, script byte 9, base +56 = 7, +116/+118.
    const u32 entry = kSparkEntryTable + 30;
    poke16(entry, static_cast<u16>(-5));
    poke16(entry + 2, static_cast<u16>(-700));
    poke8(entry + 4, 9);
    poke8(entry + 5, 7);
    poke16(entry + 6, 0x1111);
    poke16(entry + 8, 0x2222);
    // Types 0, 5 and 7 share a pattern list; pattern 2 is (11, 22, 68).
    for (u32 type : {0u, 5u, 7u}) poke32(kSparkPatternPointers + 4 * type, kPatterns);
    write_bytes(kPatterns + 6, {11, 22, 68});
    poke32(kDirectionX, 0x00010003);
    poke32(kDirectionY, static_cast<u32>(-2));
  }

  Result spark(u32 spawner) {
    set32(R::fp, spawner);
    set32(R::t6, 3);
    set32(R::t5, 2);
    set32(R::a1, 0x12345678);
    set32(R::t4, 0x4444);
    set32(R::ra, kCaller);
    ctx.continuation = nullptr;
    return run(func_8800a398, Mode::Trampoline);
  }
};

TEST_F(HitSpark, TheNewRecordTakesTheEntryThePatternAndTheDirection) {
  struct Case {
    u32 spawner;
    bool negated;
    u32 index;
  };
  for (const Case& c : {Case{record(0), false, 0}, Case{record(1), true, 1}}) {
    SCOPED_TRACE(c.index);
    write_bytes(record(2), std::vector<u8>(256, 0));
    const Result r = spark(c.spawner);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    const u32 n = record(2);
    EXPECT_EQ(reg(R::a2), kit::sx32(n));
    EXPECT_EQ(peek8(n), 16);
    EXPECT_EQ(peek8(n + 4), 11);
    EXPECT_EQ(peek8(n + 8), 22);
    EXPECT_EQ(peek32(n + 16), static_cast<u32>(-700));
    EXPECT_EQ(peek8(n + 32), 9);
    EXPECT_EQ(peek8(n + 56), 2);  // switch setting 0: the base 7 capped at 2
    EXPECT_EQ(peek8(n + 57), c.index);
    EXPECT_EQ(peek16(n + 116), 0x1111);
    EXPECT_EQ(peek16(n + 118), 0x2222);
    EXPECT_EQ(peek16(n + 124), c.negated ? 0xfffd : 0x0003);
    EXPECT_EQ(peek16(n + 128), c.negated ? 0x0002 : 0xfffe);
    EXPECT_EQ(peek16(n + 132), 0xfffb);
    EXPECT_EQ(peek16(n + 134), 8);
    EXPECT_EQ(peek8(n + 140), 68);
    EXPECT_EQ(reg(R::a1), 0x12345678u);
    EXPECT_EQ(reg(R::t4), 0x4444u);
    EXPECT_EQ(reg(R::fp), kit::sx32(c.spawner));
    EXPECT_EQ(reg(R::sp), kit::sx32(kStack));
  }
}

TEST_F(HitSpark, ColourRulesOfThePatternByte) {
  struct Case {
    u8 type;
    u8 switch1;
    u8 own140;
    u8 colour;
  };
  const Case cases[] = {{0, 0, 33, 68}, {0, 1, 33, 255}, {5, 1, 33, 33}, {7, 0, 44, 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.switch1);
    poke8(record(0), c.type);
    poke8(record(0) + 140, c.own140);
    poke8(kDipFlags + 1, c.switch1);
    write_bytes(record(2), std::vector<u8>(256, 0));
    ASSERT_FALSE(spark(record(0)).fault);
    EXPECT_EQ(peek8(record(2) + 140), c.colour);
  }
}

TEST_F(HitSpark, TheBonusByTheSwitchSetting) {
  struct Case {
    u8 setting;
    u8 level;
    u8 bonus;
  };
  // Setting 3 adds the table byte of min(level, 15) without a limit; the others cap at 2.
  const Case cases[] = {{0, 200, 2}, {1, 0, 2}, {2, 15, 2}, {3, 200, 11}, {3, 15, 11}, {3, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting * 1000 + c.level);
    poke8(kDipFlags, c.setting);
    poke8(kComboCount, c.level);
    write_bytes(record(2), std::vector<u8>(256, 0));
    ASSERT_FALSE(spark(record(0)).fault);
    EXPECT_EQ(peek8(record(2) + 56), c.bonus);
  }
}

TEST_F(HitSpark, RecordThirtyOneWhenNoneIsFree) {
  for (u32 n = 2; n < 32; ++n) poke8(record(n), 1);
  poke32(record(31) + 60, 0xffffffff);
  ASSERT_FALSE(spark(record(0)).fault);
  EXPECT_EQ(reg(R::a2), kit::sx32(record(31)));
  EXPECT_EQ(peek8(record(31)), 16);
  EXPECT_EQ(peek32(record(31) + 60), 0u);
}

TEST_F(HitSpark, APatternListOutsideRamFaultsAtTheFirstPatternByte) {
  poke32(kSparkPatternPointers, 0x00400000);
  const Result r = spark(record(0));
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->pc, 0x8800a420u);
  EXPECT_EQ(r.fault->address, 0x00400006u);
}

}  // namespace
