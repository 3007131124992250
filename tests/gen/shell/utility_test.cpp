// The shell's random generator against known values and a host model of its shift-register
// step, the colour packing of single colours, and the clear of the input-combination flags over
// a small table written into guest memory.
#include <gtest/gtest.h>

#include <random>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/shell.h"

namespace shell_utility_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using shell_test::Registers;

constexpr u32 kStack = 0x88087258;

class ShellUtility : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, 0x88023500);
  }
};

// The generator step, bit by bit: bit 32 of the working value copies bit 31, the 33 bits rotate
// right by one, the seed shifted left by 12 is mixed in, then bits 20..31 into bits 0..11.
u64 model_random(u32 seed) {
  u64 value = seed;
  if ((seed >> 31) != 0) value |= u64{1} << 32;
  const u64 low_bit = value & 1;
  value = (value >> 1) | (low_bit << 32);
  value ^= static_cast<u32>(seed << 12);
  for (int bit = 0; bit < 12; ++bit) {
    if (((value >> (bit + 20)) & 1) != 0) value ^= u64{1} << bit;
  }
  return value;
}

TEST_F(ShellUtility, RandomStepsTheSeedAndLeavesThe33BitValueInT9) {
  struct Case {
    u32 seed;
    u64 t9;
    u32 stored;
  };
  const Case cases[] = {{0xaaaaaaaa, 0x7ffff2aa, 0x7ffff2aa}, {1, 0x100001000, 0x00001000}, {0, 0, 0}};
  shell_test::fill_registers(ctx, 0x03030303);
  set32(R::sp, kStack);
  for (const Case& c : cases) {
    poke32(kShellRandomSeed, c.seed);
    const Registers before(ctx);
    const Result r = run(func_880259b0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(reg(R::t9), c.t9) << std::hex << c.seed;
    EXPECT_EQ(peek32(kShellRandomSeed), c.stored) << std::hex << c.seed;
    EXPECT_TRUE(before.kept_except(ctx, {R::t9, R::at}));
  }
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) {
    const u32 seed = static_cast<u32>(random());
    poke32(kShellRandomSeed, seed);
    run(func_880259b0);
    const u64 expected = model_random(seed);
    ASSERT_EQ(reg(R::t9), expected) << std::hex << seed;
    ASSERT_EQ(peek32(kShellRandomSeed), static_cast<u32>(expected)) << std::hex << seed;
    ASSERT_EQ(reg(R::t9) >> 33, 0u);
  }
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(ShellUtility, ColourPackingSpreadsTheFieldsAndMarksTheNonZeroOnes) {
  const std::pair<u32, u32> cases[] = {
      {0x0000, 0},        {0x7fff, 0x5f5f5f}, {0x0001, 0x41},     {0x7c00, 0x5f0000},
      {0x03e0, 0x5f00},   {0x0421, 0x414141}, {0xffff8000, 0},    {0x12345555, 0x554a55},
  };
  constexpr u32 kSource = 0x8803c300;
  constexpr u32 kResult = 0x8808f000;
  set32(R::t2, kSource);
  set32(R::a2, kResult);
  for (const Reg reg : {R::a3, R::t0, R::t1}) set32(reg, 0x80000000u + reg);
  for (const auto& [colour, packed] : cases) {
    poke32(kSource, colour);
    poke32(kResult, 0xdeadbeef);
    poke32(kResult + 4, 0xdeadbeef);
    const Registers before(ctx);
    const Result r = run(func_88026128);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kResult), packed) << std::hex << colour;
    EXPECT_EQ(peek32(kResult + 4), 0xdeadbeefu);
    EXPECT_EQ(r.returned_to, 0x88023500u);
    EXPECT_TRUE(before.kept_except(ctx, {R::at}));
  }
}

TEST_F(ShellUtility, FlagListClearClearsTheSequenceAndBothFlagsOfEveryEntry) {
  constexpr u32 kFlags = 0x8808f460;
  const auto prepare = [this](u32 count) {
    poke32(kInputComboTable, count);
    for (u32 i = 0; i < 3; ++i) {
      write_words(kInputComboTable + 4 + 12 * i, {0xffffffffu, kFlags + 4 * i, kFlags + 4 * i + 2});
    }
    for (u32 i = 0; i < 16; ++i) poke8(kFlags + i, 0xee);
    poke8(kInputComboSequence, 9);
  };
  for (const u32 count : {3u, 2u, 0u}) {
    prepare(count);
    const Result r = run(func_88025dcc);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, 0x88023500u);
    EXPECT_EQ(peek8(kInputComboSequence), 0);
    for (u32 i = 0; i < 16; ++i) {
      const bool listed = i / 4 < count && (i % 4 == 0 || i % 4 == 2);
      EXPECT_EQ(peek8(kFlags + i), listed ? 0 : 0xee) << "count " << count << " byte " << i;
    }
  }
  // An entry addressing unmapped memory faults there, after the entries before it.
  prepare(3);
  poke32(kInputComboTable + 4 + 12 + 8, 0x40000000);
  const Result r = run(func_88025dcc);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->address, 0x40000000u);
  EXPECT_EQ(peek8(kFlags + 4), 0);
  EXPECT_EQ(peek8(kFlags + 8), 0xee);
}

}  // namespace
