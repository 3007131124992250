// The arena-limit check: the clamp of one coordinate with and without the corner adjustment,
// the limits of x by game mode, the push-back of the other fighter in modes 5 and 6, the octagon
// of mode 6 with its walls and corners, the fall out of the arena, and anim_return_slot.
#include <bit>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace motion_arena_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr s32 kWall = 20000;  // mode 6 limits: -kWall..kWall for x and y
constexpr u32 kCorner = 10;   // mode 6 corner start, whole units (2560)

// The fixture writes its own limit tables into guest memory, so every expected position follows
// from the numbers here. A test sets mode, flags and directions, then check() runs the routine on
// fighter 0 and the test reads both records back.
class MotionArena : public Motion {
 protected:
  MotionArena() {
    // Modes 0 to 5: x in [-10000 - 1000 m, 10000 + 1000 m].
    for (u32 m = 0; m < 6; ++m) {
      poke32(kArenaLimits + 8 * m, static_cast<u32>(-10000 - 1000 * static_cast<s32>(m)));
      poke32(kArenaLimits + 8 * m + 4, static_cast<u32>(10000 + 1000 * m));
    }
    // Mode 6, arenas 6 to 9: the square of side 2 kWall, corners from kCorner.
    for (u32 n = 0; n < 4; ++n) {
      // An entry is a lower and an upper limit, 8 bytes apart per arena; the corner starts follow
      // the four pairs at +32 with the same stride. All four arenas get equal values, so a test
      // can change the arena number without moving the walls.
      poke32(kArenaLimits6 + 8 * n, static_cast<u32>(-kWall));
      poke32(kArenaLimits6 + 8 * n + 4, static_cast<u32>(kWall));
      poke32(kArenaLimits6 + 32 + 8 * n, kCorner);
    }
    poke8(kArenaNumber, 7);
    // A value the routine would not store, so the first check() of a test finds kCaller in the
    // slot only if the routine wrote it.
    poke32(kAnimReturnSlot, 0xdeadbeef);
    // The largest distance at which the other fighter is still pushed back: the mode 5 cases show
    // that 0x9201 no longer pushes.
    poke32(kFighterDistance, 0x9200);
    poke32(kDirectionX, 1000);
    poke32(kDirectionY, 0);
    place(1, 5000, 6000);
    // Both callees are stubbed, so their calls are recorded for calls_of() with the registers they
    // were given.
    stub(func_88003e08);
    stub(func_8800d8f0);
    set32(R::s2, kFighterPositionSnapshots);
  }
  void place(u32 n, s32 x, s32 y) {
    poke32(record(n) + kRecX, static_cast<u32>(x));
    poke32(record(n) + kRecY, static_cast<u32>(y));
  }
  auto x(u32 n) { return peek32(record(n) + kRecX).as<s32>(); }
  auto y(u32 n) { return peek32(record(n) + kRecY).as<s32>(); }
  // The check of fighter 0 moved to (ax, ay) from the snapshot (px, py).
  void check(s32 ax, s32 ay, s32 px = 0, s32 py = 0) {
    place(0, ax, ay);
    poke32(kFighterPositionSnapshots, static_cast<u32>(px));
    poke32(kFighterPositionSnapshots + 4, static_cast<u32>(py));
    poke8(record(0) + kRecWallCountdown, 0);
    enter_record(0);
    call(func_88008794);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(peek32(kAnimReturnSlot), kCaller);
  }
  auto wall_mark() { return peek8(record(0) + kRecWallCountdown); }
};

// Calls the clamp directly: t0 is the coordinate, t1 the mode, t2 the other coordinate and t3 the
// limits entry. Past a corner start, the excess of the other coordinate narrows both limits: 2760
// - 2560 = 200 gives -19800..19800, so 19900 becomes 19800. The sign of the other coordinate does
// not matter. Reaching a limit exactly sets the mark even though the value stays.
TEST_F(MotionArena, ClampOfOneCoordinate) {
  const u32 entry = kArenaLimits6;  // -20000..20000, corner 2560
  struct Case {
    const char* name;
    u32 mode;
    s32 value, other;
    s32 result;
    bool marked;
    bool corner;
    s32 excess;
  };
  const Case cases[] = {
      {"inside", 0, 500, 99999, 500, false, false, 0},
      {"at the upper limit", 0, 20000, 0, 20000, true, false, 0},
      {"beyond the upper limit", 0, 20001, 0, 20000, true, false, 0},
      {"at the lower limit", 0, -20000, 0, -20000, true, false, 0},
      {"beyond the lower limit", 0, -99999, 0, -20000, true, false, 0},
      {"mode 6 inside the corners", 6, 25000, 2559, 20000, true, false, 0},
      {"mode 6 inside the corners, below", 6, 25000, -2559, 20000, true, false, 0},
      {"mode 6 at the corner start", 6, 500, 2560, 500, false, true, 0},
      {"mode 6 at the corner start, below", 6, 500, -2560, 500, false, true, 0},
      {"mode 6 past the corner", 6, 19900, 2760, 19800, true, true, 200},
      {"mode 6 past the corner, below", 6, -19900, -3760, -20000 + 1200, true, true, 1200},
      {"mode 6 past the corner, inside the narrowed range", 6, 500, 5000, 500, false, true, 2440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enter_record(0);
    poke8(record(0) + kRecWallCountdown, 0);
    set32(R::t0, static_cast<u32>(c.value));
    set32(R::t1, c.mode);
    set32(R::t2, static_cast<u32>(c.other));
    set32(R::t3, entry);
    // Neither 0 nor 1, so both expected results show that the routine wrote s7.
    set32(R::s7, 7);
    call(func_88008b2c);
    EXPECT_EQ(sreg(R::t0), c.result);
    EXPECT_EQ(wall_mark(), c.marked ? 21 : 0);
    EXPECT_EQ(reg32(R::s7), c.corner ? 1u : 0u);
    const s32 e = c.corner ? c.excess : 0;
    EXPECT_EQ(sreg(R::a2), -20000 + e);
    EXPECT_EQ(sreg(R::a3), 20000 - e);
    // In a corner t2 comes back as the excess; otherwise it keeps the other coordinate.
    EXPECT_EQ(sreg(R::t2), c.corner ? c.excess : c.other);
    if (c.mode == 6) {
      EXPECT_EQ(reg32(R::t4), 2560u);
    }
  }
}

TEST_F(MotionArena, LimitsOfXByGameMode) {
  for (const u8 mode : {0, 3}) {
    SCOPED_TRACE(int{mode});
    poke8(kGameMode, mode);
    poke8(record(0) + kRecFlags, 0x18);  // no push-back outside modes 5 and 6 all the same
    const s32 upper = 10000 + 1000 * mode;
    const s32 lower = -10000 - 1000 * mode;
    check(upper + 50, 999999);
    EXPECT_EQ(x(0), upper);
    EXPECT_EQ(y(0), 999999);  // y is not limited
    EXPECT_EQ(wall_mark(), 21);
    // Standing exactly on the limit moves nothing but still sets the mark; one unit inside, below,
    // leaves it at 0.
    check(upper, 0);
    EXPECT_EQ(x(0), upper);
    EXPECT_EQ(wall_mark(), 21);
    check(lower - 1, 0);
    EXPECT_EQ(x(0), lower);
    check(upper - 1, 0);
    EXPECT_EQ(x(0), upper - 1);
    EXPECT_EQ(wall_mark(), 0);
    EXPECT_EQ(x(1), 5000);
    EXPECT_EQ(y(1), 6000);
  }
}

TEST_F(MotionArena, Mode5PushesTheOtherFighterBack) {
  poke8(kGameMode, 5);
  // Every node gets the same height, so the expected node value does not depend on which node lies
  // under the fighter.
  for (u32 i = 0; i < 50; ++i) poke32(kBridgeNodes + kBridgeNodeSize * i + 44, std::bit_cast<u32>(4.0f));
  ctx.fcr31 = 0x01000000;
  struct Case {
    u8 flags;
    u32 distance;
    s32 other_moves;
  };
  // The fighter overshoots the limit of 15000 by 100. Bit 4 pushes the other fighter by that much,
  // bit 3 by twice as much, also when both are set. The distance compares as signed, so -1 counts
  // as near.
  const Case cases[] = {{0x10, 0x9200, 100}, {0x18, 0x9200, 200}, {0x08, 0x9200, 200}, {0x00, 0x9200, 0},
                        {0x10, 0x9201, 0},   {0x10, static_cast<u32>(-1), 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.flags} << " at " << c.distance);
    // A push moves the stored position, so the other fighter is put back before each case.
    place(1, 5000, 6000);
    poke8(record(0) + kRecFlags, c.flags);
    poke32(kFighterDistance, c.distance);
    check(15000 + 100, 0);
    EXPECT_EQ(x(0), 15000);
    EXPECT_EQ(x(1), 5000 - c.other_moves);
    EXPECT_EQ(y(1), 6000);
    // Three quarters of the bridge's field +44 under the fighter: (4.0 - 3.0) * 65536.
    EXPECT_EQ(peek32(record(0) + kRecNodeValue), 49152u);
  }
  // Held at the limit exactly: no push.
  place(1, 5000, 6000);
  // The last case left flags 0x10 and distance -1, which do push, so the zero overshoot alone
  // keeps the other fighter still.
  check(15000, 0);
  EXPECT_EQ(x(1), 5000);
}

// Head-on, the fighter stops where its path meets the wall: from (15000, 0) to (25000, 2000) the
// wall is halfway, giving (20000, 1000), and the other fighter is pushed back by the overshoot of
// 5000. When the direction runs mainly along the wall, just the crossing coordinate is clamped and
// nobody is pushed.
TEST_F(MotionArena, Mode6WallsAndCorners) {
  poke8(kGameMode, 6);
  poke8(record(0) + kRecFlags, 0x10);
  struct Case {
    const char* name;
    s32 dx, dy;  // fighter_direction
    s32 ax, ay, px, py;
    s32 x, y;
    s32 other_dx, other_dy;  // how far the other fighter is pushed back
  };
  // In a corner each axis ends midway between the attempted value and its narrowed limit, and both
  // use the attempted other coordinate. For (18000, 5120), x has the limit 20000 - (5120 - 2560) =
  // 17440 and ends at 17720; y has 20000 - (18000 - 2560) = 4560 and ends at 4840.
  const Case cases[] = {
      {"inside", 1000, 0, 19999, 2000, 0, 0, 19999, 2000, 0, 0},
      {"head-on into the x wall", 1000, 100, 25000, 2000, 15000, 0, 20000, 1000, 5000, 0},
      {"along y into the x wall: slides", 100, 1000, 20500, 2000, 15000, 0, 20000, 2000, 0, 0},
      {"head-on into the y wall", 0, 1000, 0, 21000, 1000, 15000, 166, 20000, 0, 1000},
      {"into a corner: halfway on both axes", 1000, 1000, 18000, 5120, 0, 0, 17720, 4840, 0, 0},
      {"at the corner start: x halfway, then y past the corner of the attempted x", 1000, 0, 21000, 2560, 0, 0,
       20500, 2060, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place(1, 5000, 6000);
    poke32(kDirectionX, static_cast<u32>(c.dx));
    poke32(kDirectionY, static_cast<u32>(c.dy));
    check(c.ax, c.ay, c.px, c.py);
    EXPECT_EQ(x(0), c.x);
    EXPECT_EQ(y(0), c.y);
    EXPECT_EQ(x(1), 5000 - c.other_dx);
    EXPECT_EQ(y(1), 6000 - c.other_dy);
  }
}

TEST_F(MotionArena, Mode6WallWithAZeroDivisorKeepsLo) {
  // The snapshot already on the wall's side: the fraction is what LO held.
  poke8(kGameMode, 6);
  // The divisor is the attempted x minus the snapshot x, 25000 - 25000 = 0. The fraction is in
  // 4096ths, so 1024 is a quarter and y becomes 2000 / 4 = 500.
  ctx.lo = 1024;
  check(25000, 2000, 25000, 0);
  EXPECT_EQ(x(0), 20000);
  EXPECT_EQ(y(0), 500);
}

// Starts with every condition of the fall met, so a test needs to change just the one it is about.
class MotionArenaFall : public MotionArena {
 protected:
  MotionArenaFall() {
    poke8(kGameMode, 6);
    poke32(kRoundTimer, 1);
    poke32(kFallOutRecord, record(0));
    poke8(record(0) + kRecSpawnCount, 1);
    poke16(record(0) + kRecOwner, 0);
    poke8(record(0) + kRecFlags, 0x10);
  }
  // Recorded calls add up over a test, so this tells whether a fall happened at any point so far.
  bool fell() { return !calls_of(func_8800d8f0).empty(); }
};

TEST_F(MotionArenaFall, FallsOutPastAWall) {
  // The velocity is first raised to at least 512, then 768 is added: -200 gives 512 + 768 = 1280,
  // and 600 gives 1368.
  for (const auto& [before, after] : {std::pair<s32, s32>{-200, 1280}, {600, 1368}, {512, 1280}}) {
    SCOPED_TRACE(before);
    // A flag left set by the previous pass would keep the fall from starting again.
    poke8(kArenaOutFlag, 0);
    poke32(record(0) + kRecVelocity, static_cast<u32>(before));
    check(0, 30000);
    EXPECT_EQ(y(0), 30000);  // not held in
    EXPECT_EQ(peek8(kArenaOutFlag), 1);
    EXPECT_EQ(peek8(kArenaOutIndex), 0);
    EXPECT_EQ(peek8(kArenaOutMarks), 1);
    EXPECT_EQ(peek8(kArenaOutMarks + 1), 1);
    EXPECT_EQ(static_cast<s32>(peek32(record(0) + kRecVelocity)), after);
    EXPECT_EQ(peek32(record(0) + kRecPushScale), 0x00090500u);
  }
  ASSERT_EQ(calls_of(func_88003e08).size(), 3u);
  EXPECT_EQ(calls_of(func_88003e08)[0].reg(R::a0), 1317u);
  ASSERT_EQ(calls_of(func_8800d8f0).size(), 3u);
  EXPECT_EQ(calls_of(func_8800d8f0)[0].reg(R::s4), kit::sx32(record(0)));
  EXPECT_EQ(calls_of(func_8800d8f0)[0].reg(R::a2), kit::sx32(kFallOutEntries));
}

TEST_F(MotionArenaFall, ConditionsOfTheFall) {
  struct Case {
    const char* name;
    u8 arena, enable;
    u16 owner;
    u32 record_word, timer;
    u8 flags;
    bool falls;
  };
  // Apart from the arena 9 row, each case breaks one condition of the first row. Arena 9 falls
  // even with +143 clear and +84 set.
  const Case cases[] = {
      {"all set", 7, 1, 0, record(0), 1, 0x10, true},
      {"+143 clear", 7, 0, 0, record(0), 1, 0x10, false},
      {"+84 set", 7, 1, 1, record(0), 1, 0x10, false},
      {"arena 9 needs neither", 9, 0, 5, record(0), 1, 0x10, true},
      {"another record named", 7, 1, 0, record(1), 1, 0x10, false},
      {"round timer 0", 7, 1, 0, record(0), 0, 0x10, false},
      {"bit 4 clear", 7, 1, 0, record(0), 1, 0x08, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kArenaOutFlag, 0);
    poke8(kArenaNumber, c.arena);
    poke8(record(0) + kRecSpawnCount, c.enable);
    poke16(record(0) + kRecOwner, c.owner);
    poke32(kFallOutRecord, c.record_word);
    poke32(kRoundTimer, c.timer);
    poke8(record(0) + kRecFlags, c.flags);
    // Calls from earlier cases stay recorded, so the difference is what counts.
    const std::size_t before = calls_of(func_8800d8f0).size();
    check(25000, 0);
    EXPECT_EQ(calls_of(func_8800d8f0).size() - before, c.falls ? 1u : 0u);
    EXPECT_EQ(x(0), c.falls ? 25000 : 20000);
  }
  // Inside the walls nothing happens, all conditions met.
  poke8(kArenaOutFlag, 0);
  // The last case left bit 4 clear; all conditions are set again so that the position is the only
  // reason not to fall.
  poke8(kArenaNumber, 7);
  poke8(record(0) + kRecSpawnCount, 1);
  poke16(record(0) + kRecOwner, 0);
  poke32(kFallOutRecord, record(0));
  poke32(kRoundTimer, 1);
  poke8(record(0) + kRecFlags, 0x10);
  const std::size_t before = calls_of(func_8800d8f0).size();
  check(1000, -1000);
  EXPECT_EQ(calls_of(func_8800d8f0).size(), before);
  EXPECT_EQ(peek8(kArenaOutFlag), 0);
}

// The out flag with index 0 names fighter 0 as the fallen one: it is neither clamped nor marked,
// and it does not fall a second time.
TEST_F(MotionArenaFall, AfterTheFallOnlyTheOtherFighterIsHeld) {
  poke8(kArenaOutFlag, 1);
  poke8(kArenaOutIndex, 0);
  check(25000, 0);
  EXPECT_EQ(x(0), 25000);
  EXPECT_EQ(wall_mark(), 0);
  EXPECT_FALSE(fell());
  // The other fighter fell: this one is clamped as usual.
  poke8(kArenaOutIndex, 1);
  // With the flag already set this fighter is held at the wall, although the fixture's conditions
  // would otherwise let it fall.
  check(25000, 0);
  EXPECT_EQ(x(0), 20000);
  EXPECT_FALSE(fell());
}

}  // namespace
