// The colour-table loaders (copy, skip of the table loaded last, masking, save words, cycles)
// and the vector rotation over its four quadrants with a fixture quarter-wave table.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/support.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"

namespace display_colour_rotation_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

// The loaders under test copy 64 words to kActive and record the source address in the word at
// kZeroPageSource. The next load compares its address with that word and skips the copy when they
// match, so the tests watch both the table contents and this word.
constexpr u32 kActive = 0x88090000;
constexpr u32 kZeroPageSource = 0x880359c8;
constexpr u32 kSaveWords = 0x880359bc;
constexpr u32 kDirectoryWord = 0x880359dc;
constexpr u32 kTableA = 0x88300000;
constexpr u32 kTableB = 0x88300100;
constexpr u32 kDirectory = 0x88301000;

// Fixture with two source tables that differ in every word, so holds() can tell which one was
// copied. Directory entry 2 points one word into the second table, an address that is not a
// multiple of 8.
class ColourTables : public GuestTest {
 protected:
  ColourTables() {
    for (u32 i = 0; i < 64; ++i) {
      poke32(kTableA + 4 * i, 0xa0000000 + i);
      poke32(kTableB + 4 * i, 0xb0000000 + i);
    }
    write_words(kDirectory, {kTableA, kTableB, kTableB + 4});
    poke32(kDirectoryWord, kDirectory);
    // Matches neither table, so the first load of a test has to copy.
    poke32(kZeroPageSource, 0x88123400);
    distinct_registers(ctx);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }
  // Whether the active table holds the 64 words from `source`.
  bool holds(u32 source) {
    for (u32 i = 0; i < 64; ++i) {
      if (peek32(kActive + 4 * i) != peek32(source + 4 * i)) return false;
    }
    return true;
  }
};

// A copying load costs 12 + 3 + 64 * 6 + 8 = 407 cycles and a skipped one 12 + 2 + 8 = 22, so the
// cycle count also shows which path ran.
TEST_F(ColourTables, AddressLoadCopiesOnlyANewTableAndKeepsV1A0A1) {
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  // Clearing the low three bits turns 0x88300005 into 0x88300000.
  set32(R::gp, kTableA + 5);  // taken from the multiple of 8 below
  service_everywhere();
  Result r = run(func_8801905c);
  ASSERT_FALSE(r.fault);
  EXPECT_TRUE(holds(kTableA));
  EXPECT_EQ(peek32(kZeroPageSource), kTableA);
  EXPECT_EQ(r.cycles, 12u + 3 + 64 * 6 + 8);
  std::vector<u32> expected = {0x8801905c};
  // One service point at entry, then one between successive words: 63 for 64 words.
  expected.insert(expected.end(), 63, 0x880190a8);
  EXPECT_EQ(r.service_pcs, expected);
  // The copy advances gp through the source, leaving it 64 * 4 = 256 bytes past the start.
  before[R::gp] = kit::sx32(kTableA + 256);
  before[R::at] = kit::sx32(0x88030000);
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(peek32(kSaveWords), static_cast<u32>(before[R::v1]));
  EXPECT_EQ(peek32(kSaveWords + 4), static_cast<u32>(before[R::a0]));
  EXPECT_EQ(peek32(kSaveWords + 8), static_cast<u32>(before[R::a1]));

  // The same table again: no copy; gp is left as the cleared address.
  poke32(kActive, 0x12345678);
  set32(R::gp, kTableA + 7);
  r = run(func_8801905c);
  EXPECT_EQ(peek32(kActive), 0x12345678u);
  EXPECT_EQ(r.cycles, 12u + 2 + 8);
  EXPECT_EQ(reg(R::gp), kit::sx32(kTableA));

  // Another table and the first again: two copies.
  set32(R::gp, kTableB);
  // Only the latest source is remembered, so loading B makes A count as new again.
  run(func_8801905c);
  EXPECT_TRUE(holds(kTableB));
  set32(R::gp, kTableA);
  run(func_8801905c);
  EXPECT_TRUE(holds(kTableA));
}

// The index in gp selects a directory word that is used without masking: entry 2 stays 0x88300104,
// where the address loader would round it down to 0x88300100. The lookup brings the fixed cost
// from 12 to 15 cycles.
TEST_F(ColourTables, IndexLoadTakesTheDirectoryEntryUnchanged) {
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
  set32(R::gp, 2);  // kTableB + 4: not a multiple of 8
  service_everywhere();
  const Result r = run(func_880190d0);
  ASSERT_FALSE(r.fault);
  EXPECT_TRUE(holds(kTableB + 4));
  EXPECT_EQ(peek32(kZeroPageSource), kTableB + 4);
  EXPECT_EQ(r.cycles, 15u + 3 + 64 * 6 + 8);
  EXPECT_EQ(r.service_pcs.size(), 64u);
  EXPECT_EQ(r.service_pcs.back(), 0x88019128u);
  before[R::gp] = kit::sx32(kTableB + 4 + 256);
  before[R::at] = kit::sx32(0x88030000);
  EXPECT_TRUE(same_registers(before, ctx.gpr));

  set32(R::gp, 2);
  const Result again = run(func_880190d0);
  EXPECT_EQ(again.cycles, 15u + 2 + 8);
  EXPECT_EQ(reg(R::gp), kit::sx32(kTableB + 4));
}

// The kernel routine shares the source word with the loaders. After it records block 3, at
// 0x88090400, an address load of that block takes the 22-cycle skip, and the marker poked into the
// active table survives.
TEST_F(ColourTables, ABlockLoadedByTheKernelIsNotCopiedAgain) {
  constexpr u32 kBlock3 = 0x88090100 + 3 * 256;
  for (u32 i = 0; i < 64; ++i) poke32(kBlock3 + 4 * i, 0xc0000000 + i);
  set32(R::gp, 3);
  run(func_88001ffc);
  EXPECT_EQ(peek32(kZeroPageSource), kBlock3);
  poke32(kActive + 8, 0xdeadbeef);
  set32(R::gp, kBlock3);
  const Result r = run(func_8801905c);
  EXPECT_EQ(r.cycles, 22u);
  EXPECT_EQ(peek32(kActive + 8), 0xdeadbeefu);
}

// ---- Rotation -----------------------------------------------------------------------------


class Rotation : public GuestTest {
 protected:
  Rotation() {
    for (u32 i = 0; i < 64; ++i) poke8(kWave + i, wave(i));
    distinct_registers(ctx);
    set32(R::ra, kReturn);
  }
};

// Angles are compared as signed numbers and not reduced modulo 256: -100 falls in the first case
// and 300 in the last. Only the table index wraps.
TEST_F(Rotation, EachQuadrantTakesItsSineAndCosineAndCost) {
  struct Case {
    s64 angle;
    s32 cosine, sine;
    bool angle_becomes_p;
    u64 at;
    u64 cycles;
  };
  // p reads the quarter wave forwards and q backwards. For angle 300 the low six bits are 44, so p
  // reads entry 44 and q entry 19.
  auto p = [](s64 a) { return static_cast<s32>(wave(static_cast<u32>(a) & 63)); };
  auto q = [](s64 a) { return static_cast<s32>(wave(63 - (static_cast<u32>(a) & 63))); };
  std::vector<Case> cases;
  for (const s64 a : {0, 63, -1, -100}) cases.push_back({a, p(a), q(a), false, 1, 36});
  for (const s64 a : {64, 127}) cases.push_back({a, -q(a), p(a), true, 0, 40});
  for (const s64 a : {128, 191}) cases.push_back({a, -p(a), -q(a), false, 0, 36});
  for (const s64 a : {192, 255, 256, 300}) cases.push_back({a, q(a), -p(a), true, 0, 35});
  for (const Case& c : cases) {
    distinct_registers(ctx);
    const s32 x = -1234567;
    const s32 y = 7654321;
    set32(R::a3, static_cast<u32>(x));
    set32(R::t0, static_cast<u32>(y));
    set(R::t1, static_cast<u64>(c.angle));
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(func_8800c470);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, c.cycles) << c.angle;
    // Kept in 64 bits because x times sine is the product left in hi and lo, which are checked
    // below.
    const s64 xs = static_cast<s64>(x) * c.sine;
    u64 expected[32];
    std::copy(std::begin(before), std::end(before), std::begin(expected));
    expected[R::s4] = kit::sx32(static_cast<u32>(c.cosine));
    expected[R::s5] = kit::sx32(static_cast<u32>(c.sine));
    expected[R::s6] = kit::sx32(static_cast<u32>(x) * static_cast<u32>(c.cosine));
    expected[R::s7] = kit::sx32(static_cast<u32>(y) * static_cast<u32>(c.sine));
    expected[R::t8] = kit::sx32(static_cast<u32>(y) * static_cast<u32>(c.cosine));
    expected[R::t9] = kit::sx32(static_cast<u32>(xs));
    expected[R::t2] = (static_cast<u32>(c.angle) & 63) ^ 63;
    expected[R::at] = c.at;
    // The result is (x cos + y sin) >> 8 and (y cos - x sin) >> 8, with sums taken in unsigned
    // 32-bit arithmetic so that wrapping is well defined on the host.
    expected[R::a3] = kit::sx32(static_cast<u32>(static_cast<s32>(static_cast<u32>(expected[R::s6]) + static_cast<u32>(expected[R::s7])) >> 8));
    expected[R::t0] = kit::sx32(static_cast<u32>(static_cast<s32>(static_cast<u32>(expected[R::t8]) - static_cast<u32>(expected[R::t9])) >> 8));
    if (c.angle_becomes_p) expected[R::t1] = static_cast<u64>(p(c.angle));
    EXPECT_TRUE(same_registers(expected, ctx.gpr)) << "angle " << c.angle;
    EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(xs))) << c.angle;
    EXPECT_EQ(ctx.hi, kit::sx32(static_cast<u32>(static_cast<u64>(xs) >> 32))) << c.angle;
  }
}

// With x = -1, y = 0 and angle 0 the first sum is -wave(0), a small negative number. The
// arithmetic shift gives -1, where a division truncating toward zero would give 0.
TEST_F(Rotation, TheShiftRoundsTowardMinusInfinity) {
  set32(R::a3, static_cast<u32>(-1));
  set32(R::t0, 0);
  set32(R::t1, 0);
  run(func_8800c470);
  EXPECT_EQ(reg(R::a3), ~u64{0});
  EXPECT_EQ(reg(R::t0), kit::sx32(static_cast<u32>(static_cast<s32>(wave(63)) >> 8)));
}

}  // namespace
