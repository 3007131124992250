// Shade ramps: the ten tables built by the builder (entries, pads, rounding under the FCSR) and
// one ramp call's registers, order of pad stores and cycles.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "gen/guest.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/scene.h"

namespace scene_ramps_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88200000;

class ShadeRamps : public GuestTest {
 protected:
  ShadeRamps() {
    set32(R::sp, kStack);
    set32(R::ra, 0x88001234);
    ctx.fcr31 = 0x01000000;
    // Guest RAM around the tables holds something other than the colours.
    for (u32 a = kShadeRamps - 32; a < kShadeRamps + 0xa00; a += 4) poke32(a, 0xa5a5a5a5);
  }
  auto entry(u32 table, s32 i) { return peek16(kShadeRamps + 256 * table + static_cast<u32>(2 * i)); }
};

TEST_F(ShadeRamps, BuilderFillsTheTenTables) {
  const Result result = run(func_88013f90);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 6720u);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(entry(0, 32), 0x1d4c);
  EXPECT_EQ(entry(0, 0), 0x2df1);
  EXPECT_EQ(entry(0, 63), 6 | 5 << 5 | 4 << 10);  // 50, 47, 35: the end colour is not reached
  struct Pad {
    u32 table;
    s32 first, last;  // entry indices
    u16 value;
  };
  for (const Pad p : {Pad{0, -10, -1, 0x2df1}, Pad{0, 64, 73, 6 | 5 << 5 | 4 << 10},
                      Pad{2, 14, 24, 0x0000}, Pad{4, -10, 0, 0x0000}}) {
    for (s32 i = p.first; i <= p.last; ++i) EXPECT_EQ(entry(p.table, i), p.value) << p.table << " " << i;
  }
  // The lower pad of table 1 sits at the top of table 0's slot; the rest between stays.
  EXPECT_EQ(entry(0, 118), 0x0000 | (20 >> 3) | (10 >> 3) << 5 | (7 >> 3) << 10);
  EXPECT_EQ(entry(0, 74), 0xa5a5);
  EXPECT_EQ(entry(0, 117), 0xa5a5);
}

TEST_F(ShadeRamps, RoundingFollowsTheGuestMode) {
  ctx.fcr31 = 0x01000001;
  ASSERT_FALSE(run(func_88013f90).fault);
  EXPECT_EQ(entry(0, 32), 0x1d4b);
}

TEST_F(ShadeRamps, OneRampsRegistersAndCycles) {
  struct Case {
    u32 n;
    u64 cycles;
  };
  for (const Case c : {Case{64, 1563}, Case{15, 436}}) {
    const u32 base = 0x8860f300;
    set32(R::v1, base);
    set32(R::a0, 8), set32(R::a1, 16), set32(R::a2, 24);
    set32(R::a3, 8), set32(R::t0, 16 + 8 * c.n), set32(R::t1, 24);
    set32(R::t2, c.n);
    const Result result = run(func_88018f6c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(result.cycles, c.cycles);
    // Green climbs one step of 8 per entry; the last entry's green is 16 + 8 (n - 1).
    const u32 green = (16 + 8 * (c.n - 1)) >> 3;
    const u32 last = 1 | green << 5 | 3 << 10;
    EXPECT_EQ(reg32(R::v1), base + 2 * c.n);
    EXPECT_EQ(reg32(R::t2), 0u);
    EXPECT_EQ(reg32(R::s3), base - 22);
    EXPECT_EQ(reg32(R::s4), base + 2 * c.n + 20);
    EXPECT_EQ(reg32(R::s5), 0u);
    EXPECT_EQ(reg32(R::s1), 1u | 2 << 5 | 3 << 10);
    EXPECT_EQ(reg32(R::s2), last);
    EXPECT_EQ(reg32(R::a0), last);
    EXPECT_EQ(reg32(R::a1), green << 5);
    EXPECT_EQ(reg32(R::a2), 3u << 10);
    EXPECT_EQ(peek16(base + 2 * c.n + 18), last);
  }
}

TEST_F(ShadeRamps, PadsAreWrittenOneBelowThenOneAbovePerStep) {
  // A one-entry ramp at the very end of RAM: its upper pads from the second on reach the board,
  // one per pad step (6 cycles apart), while the lower pads fill RAM below it.
  const u32 base = 0x887ffffc;
  for (u32 a = 0x887fffe0; a < 0x88800000; a += 4) poke32(a, 0xa5a5a5a5);
  set32(R::v1, base);
  set32(R::a0, 8), set32(R::a1, 8), set32(R::a2, 8);
  set32(R::a3, 8), set32(R::t0, 8), set32(R::t1, 8);
  set32(R::t2, 1);
  service_everywhere();
  const Result result = run(func_88018f6c);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 91u + 23);
  std::vector<Access> expected;
  for (u32 k = 2; k <= 10; ++k) expected.push_back({'w', 0x08800000 + 2 * (k - 2), 2, 0x0421, 22 + 23 + 7 + 6 * (k - 1)});
  EXPECT_EQ(result.accesses, expected);
  for (u32 a = base - 20; a <= base + 2; a += 2) EXPECT_EQ(peek16(a), 0x0421) << a;
  EXPECT_EQ(peek16(base - 22), 0xa5a5);
  EXPECT_EQ(result.service_pcs, (std::vector<u32>{0x88018f6c, 0x8801904c, 0x8801904c, 0x8801904c, 0x8801904c,
                                                  0x8801904c, 0x8801904c, 0x8801904c, 0x8801904c, 0x8801904c}));
}

}  // namespace
