// The effect-table walk after the records: particles count down, fall, bounce and drift;
// circling entries follow their owner, shrink or fade, are steered to their slot's angle and
// bob; expired entries are cleared; free entries cost 6 cycles each.
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace fighter_effect_walk_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 entry(u32 n) { return kEffectTable + kEffectEntrySize * n; }
// The single entry most tests fill; the others stay free.
constexpr u32 kE = entry(5);
constexpr u32 kOwner = 4;

class FighterEffectWalk : public Motion {
 protected:
  s32 ground = 0;

  FighterEffectWalk() {
    poke32(kRoundTimer, 0x01020300);
    stub(func_88008528, [this](Context& c) { c.gpr[R::a2] = kit::sx32(static_cast<u32>(ground)); });
    // The rotation stand-in shows its inputs: a3 + 1 and the angle as t0.
    stub(func_8800c470, [](Context& c) {
      // The two results differ in kind, so x (radius plus 1) and y (the angle) show that each went
      // to its own coordinate.
      c.gpr[R::a3] = kit::sx32(static_cast<u32>(c.gpr[R::a3]) + 1);
      c.gpr[R::t0] = c.gpr[R::t1];
    });
  }

  // The walk from entry n on, then the match flow, which returns through the frame of the pass.
  harness::Result walk_from(u32 n = 0) {
    // The walk is entered in the middle of the pass, whose stack frame must already exist: the
    // return address is read from here at the end.
    poke32(kStack - 8, kCaller);
    poke32(kStack - 4, 0);
    set32(R::sp, kStack - 8);
    // The walk steps to the next entry before it looks at one, so it starts one entry early.
    set32(R::fp, entry(n) - kEffectEntrySize);
    set32(R::gp, kEffectTableEnd);
    ctx.continuation = nullptr;
    harness::Result result = run(func_880021fc, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    EXPECT_EQ(result.returned_to, kCaller);
    return result;
  }

  void particle(u8 type, u8 life, s16 rise, s16 gravity, s32 height, s16 sx, s16 sy, s32 x, s32 y) {
    poke8(kE + kEffectState, type);
    poke8(kE + kEffectLifetime, life);
    poke16(kE + kEffectRise, static_cast<u16>(rise));
    poke16(kE + kEffectGravity, static_cast<u16>(gravity));
    poke32(kE + kEffectHeight, static_cast<u32>(height));
    poke16(kE + kEffectSpeedX, static_cast<u16>(sx));
    poke16(kE + kEffectSpeedY, static_cast<u16>(sy));
    poke32(kE + kEffectX, static_cast<u32>(x));
    poke32(kE + kEffectY, static_cast<u32>(y));
  }
  auto s32_at(u32 a) { return peek32(a).as<s32>(); }
  auto s16_at(u32 a) { return peek16(a).as<s16>(); }
  // Clearing means that each byte of the entry is 0, not only its state.
  bool cleared(u32 a) {
    for (u8 b : read_bytes(a, kEffectEntrySize)) {
      if (b != 0) return false;
    }
    return true;
  }
};

// An entry that comes in with lifetime 0 is cleared before the ground is looked up. One with
// lifetime 1 still makes a full step, drops to 0 and is cleared on the next walk.
TEST_F(FighterEffectWalk, ParticleLifetime) {
  particle(2, 0, 5, 1, 0x1000, 1, 1, 7, 7);
  poke8(kE + 25, 0xaa);
  walk_from();
  EXPECT_TRUE(cleared(kE));
  EXPECT_TRUE(calls_of(func_88008528).empty());

  // State 0x83 is walked as a particle, whereas a plain 3, as in circling(), is a circling entry.
  particle(0x83, 1, 5, 1, 0x1000, 1, 1, 7, 7);
  walk_from();
  EXPECT_EQ(peek8(kE + kEffectLifetime), 0);
  EXPECT_EQ(peek8(kE + kEffectAge), 1);
  ASSERT_EQ(calls_of(func_88008528).size(), 1u);
  EXPECT_EQ(static_cast<u32>(calls_of(func_88008528)[0].reg(R::fp)), kE);
  // Gravity is taken off first and the new speed then moves the height: 0x1000 + (5 - 1) = 0x1004.
  EXPECT_EQ(static_cast<u32>(calls_of(func_88008528)[0].reg(R::a0)), 0x1004u);
  walk_from();
  EXPECT_TRUE(cleared(kE));
}

TEST_F(FighterEffectWalk, ParticleFallsAndDrifts) {
  // Far below the particle, so it falls freely.
  ground = -0x10000;
  particle(2, 30, 100, 30, 0x1000, -3, 0x40, 0x500, 0x600);
  poke8(kE + kEffectAge, 255);
  walk_from();
  EXPECT_EQ(s16_at(kE + kEffectRise), 70);
  EXPECT_EQ(s32_at(kE + kEffectHeight), 0x1000 + 70);
  EXPECT_EQ(s32_at(kE + kEffectX), 0x500 - 3);
  EXPECT_EQ(s32_at(kE + kEffectY), 0x640);
  // The age is one byte and wraps from 255 to 0.
  EXPECT_EQ(peek8(kE + kEffectAge), 0);
  EXPECT_EQ(peek8(kE + kEffectLifetime), 29);
}

// A bounce reverses and halves the speed. A rebound of 385 (from -770) keeps the lifetime, while
// 384 (from -768) cuts it to at most 12: 30 counts down to 29 and becomes 12, but 6 becomes 5 and
// stays. A height below -0x40000 clears the entry instead. In mode 5 there is ground only for y
// from 208 to 314 pixels.
TEST_F(FighterEffectWalk, ParticleOnTheGround) {
  const struct {
    const char* what;
    s16 rise;  // the speed after gravity 0
    s32 height;
    u8 mode;
    s32 y_pixels;
    u8 life;
    bool bounces;
    bool clears;
    u8 life_after;
  } cases[] = {
      {"strong bounce", -770, 0x100, 0, 100, 30, true, false, 29},
      {"weak bounce", -768, 0x100, 0, 100, 30, true, false, 12},
      {"weak bounce, short life", -768, 0x100, 0, 100, 6, true, false, 5},
      {"far below", -10, -0x40001 + 10, 0, 100, 30, false, true, 0},
      {"just above the clearing depth", -10, -0x40000 + 10, 0, 100, 30, true, false, 12},
      {"mode 5, above the band", -770, 0x100, 5, 207, 30, false, false, 29},
      {"mode 5, band start", -770, 0x100, 5, 208, 30, true, false, 29},
      {"mode 5, band end", -770, 0x100, 5, 314, 30, true, false, 29},
      {"mode 5, below the band", -770, 0x100, 5, 315, 30, false, false, 29},
  };
  ground = 0x200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(kGameMode, c.mode);
    particle(2, c.life, c.rise, 0, c.height, -5, 9, 0, c.y_pixels << 8);
    walk_from();
    if (c.clears) {
      EXPECT_TRUE(cleared(kE));
      continue;
    }
    // Used where there is no bounce: the particle keeps falling below the ground height.
    const s32 h = c.height + c.rise;
    EXPECT_EQ(peek8(kE + kEffectLifetime), c.life_after);
    if (c.bounces) {
      EXPECT_EQ(s32_at(kE + kEffectHeight), ground);
      EXPECT_EQ(s16_at(kE + kEffectRise), (-c.rise) >> 1);
      // The drift is halved with rounding down, so -5 becomes -3 and 9 becomes 4, and x already
      // moves by the halved speed in this step.
      EXPECT_EQ(s16_at(kE + kEffectSpeedX), -3);
      EXPECT_EQ(s16_at(kE + kEffectSpeedY), 4);
      EXPECT_EQ(s32_at(kE + kEffectX), -3);
    } else {
      EXPECT_EQ(s32_at(kE + kEffectHeight), h);
      EXPECT_EQ(s16_at(kE + kEffectRise), c.rise);
      EXPECT_EQ(s32_at(kE + kEffectX), -5);
    }
  }
}

// y stops at 0x18000 after the drift of 0x10, so 0x17fe0 is still free to move. The limit does not
// hold at ground level 1 or in mode 6. The comparison is signed: a far negative y just drifts on.
TEST_F(FighterEffectWalk, ParticleYLimit) {
  const struct {
    u8 mode;
    u16 level;
    s32 y;
    s32 expected;
  } cases[] = {{0, 0, 0x17ff0, 0x18000}, {0, 0, 0x17fe0, 0x17ff0}, {0, 0, 0x18000, 0x18000},
               {0, 1, 0x18000, 0x18010},  {6, 0, 0x18000, 0x18010}, {5, 0, 0x30000, 0x18000},
               {0, 0, -0x50000, -0x50000 + 0x10}};
  // Keeps the particle off the ground, since a bounce would halve the drift under test.
  ground = -0x10000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " level " << c.level << " y " << c.y);
    poke8(kGameMode, c.mode);
    poke16(kGroundLevel, c.level);
    particle(2, 30, 0, 0, 0, 0, 0x10, 0, c.y);
    walk_from();
    EXPECT_EQ(s32_at(kE + kEffectY), c.expected);
  }
}

// Adds an owner record and a row of target angles for the circling entries.
class FighterOrbit : public FighterEffectWalk {
 protected:
  FighterOrbit() {
    const u32 o = record(kOwner);
    poke32(o + kRecX, 0x10000);
    poke32(o + kRecY, 0x20000);
    poke32(o + kRecHeight, 0x3000);
    poke8(o + kRecColourTable, 0x12);
    poke8(o + kRecEffectCount, 3);
    // The counter turns the entries and moves the bob; its low byte, 0x34, appears in the expected
    // angles.
    poke32(kFrameCounter, 0x1234);
    // Row 3 of the angle table: slot s aims at 100 + s.
    for (u32 s = 1; s <= 5; ++s) poke8(kOrbitAngleTable - 1 + 8 * 3 + s, static_cast<u8>(100 + s));
  }
  void circling(u8 slot, u8 radius, u8 angle, u8 step = 10) {
    poke8(kE + kEffectState, 3);
    // Circling entries use some particle fields differently: the lifetime byte holds the owner's
    // number and the first byte of the x speed holds the angle.
    poke8(kE + kEffectLifetime, kOwner);
    poke8(kE + kEffectSlot, slot);
    poke8(kE + kEffectRadius, radius);
    poke8(kE + kEffectSpeedX, angle);
    poke8(kE + kEffectAge, step);
    poke32(kE + kEffectSmoothedHeight, 0);
  }
};

// Held entries shrink by 1 while above 192 and otherwise grow by 5. Entries not held close in by 4
// until they are at 32 or less, so 33 goes to 29. A slot above the owner's count gets bit 7 and
// from the next walk on fades, losing 1 a walk and turning at speed 20 instead of 3.
TEST_F(FighterOrbit, RadiusSpeedAndFading) {
  const struct {
    const char* what;
    u8 hold;
    u8 count;
    u8 slot;
    u8 radius;
    u8 slot_after;
    u8 radius_after;
    u32 speed;
  } cases[] = {
      {"held wide, shrinking", 1, 3, 2, 252, 2, 251, 3},
      {"held wide at 193", 1, 3, 2, 193, 2, 192, 3},
      {"held, growing", 1, 3, 2, 192, 2, 197, 3},
      {"closing in", 0, 3, 2, 100, 2, 96, 3},
      {"inner radius kept", 0, 3, 2, 32, 2, 32, 3},
      {"at 33", 0, 3, 2, 33, 2, 29, 3},
      {"fewer effects than the slot", 0, 1, 2, 100, 0x82, 96, 3},
      {"fading", 0, 3, 0x82, 10, 0x82, 9, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(record(kOwner) + kRecOrbitHold, c.hold);
    poke8(record(kOwner) + kRecEffectCount, c.count);
    // 102 is already the target of slot 2, so steering cannot change the angle checked below.
    circling(c.slot, c.radius, 102);
    const std::size_t calls = calls_of(func_8800c470).size();
    walk_from();
    EXPECT_EQ(peek8(kE + kEffectSlot), c.slot_after);
    EXPECT_EQ(peek8(kE + kEffectRadius), c.radius_after);
    ASSERT_EQ(calls_of(func_8800c470).size(), calls + 1);
    const harness::Call& rotation = calls_of(func_8800c470).back();
    EXPECT_EQ(static_cast<u32>(rotation.reg(R::a3)), u32{c.radius_after} << 8);
    EXPECT_EQ(rotation.reg(R::t0), 0u);
    // The angle is the entry's own plus speed times the frame counter, within one byte: 102 + 3 *
    // 0x34 = 258 gives 2.
    EXPECT_EQ(rotation.reg(R::t1), (102 + c.speed * 0x34) & 0xff);
    EXPECT_EQ(peek8(kE + kEffectAge), 9);
  }
}

// A fading entry with radius 0 has nothing left to shrink and is cleared before the rotation.
TEST_F(FighterOrbit, FadedOutEntryIsCleared) {
  circling(0x81, 0, 0);
  walk_from();
  EXPECT_TRUE(cleared(kE));
  EXPECT_TRUE(calls_of(func_8800c470).empty());
}

// Steering starts once the radius, after its step of 4, is 64 or less. It moves the angle by 2 and
// may overshoot, as 100 to 102 for target 101. The angles are compared as plain numbers: 255 goes
// down towards 103 although the way up through 0 is shorter.
TEST_F(FighterOrbit, Steering) {
  const struct {
    u8 radius;
    u8 slot;
    u8 angle;
    u8 angle_after;
  } cases[] = {
      {69, 2, 90, 90},     // radius 65 after the step: not steered
      {68, 2, 90, 92},     // 64: steered up towards 102
      {68, 2, 110, 108},   // down
      {68, 2, 102, 102},   // there
      {68, 3, 255, 253},   // down from the top towards 103
      {68, 1, 100, 102},   // 2 past the target of 101
      {40, 0x82, 90, 90},  // fading: not steered
      {40, 5, 90, 90},     // more slots than effects: starts to fade, not steered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << int{c.radius} << " slot " << int{c.slot} << " angle "
                                    << int{c.angle});
    circling(c.slot, c.radius, c.angle);
    walk_from();
    EXPECT_EQ(peek8(kE + kEffectSpeedX), c.angle_after);
  }
}

// The colour is the owner's table byte with bit 7 set, 0x12 to 0x92, except that a count of 5
// gives 165. The owner's flags and count choose the height offset.
TEST_F(FighterOrbit, ColourPositionHeightAndBob) {
  const struct {
    u8 count;
    u8 flags;
    u8 slot;
    u8 colour;
    u32 height_offset;
  } cases[] = {{3, 0, 2, 0x92, 0x2800}, {4, 1, 2, 0x92, 0x1800}, {5, 0, 2, 165, 0x2800}, {1, 1, 2, 0x92, 0x9700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << int{c.count});
    poke8(record(kOwner) + kRecEffectCount, c.count);
    poke8(record(kOwner) + kRecFlags, c.flags);
    // Radius 200 closes in to 196, far outside the steered range, so the angle stays 40.
    circling(c.slot, 200, 40);
    poke32(kE + kEffectSmoothedHeight, 0x800);
    walk_from();
    EXPECT_EQ(peek8(kE + kEffectColour), c.colour);
    const u32 d = (40 + 3 * 0x34) & 0xff;
    EXPECT_EQ(peek32(kE + kEffectX), 0x10000u + (196u << 8) + 1);
    EXPECT_EQ(peek32(kE + kEffectY), 0x20000u + d);
    // The smoothed height covers an eighth of the way to its target on each walk. For the first
    // row that is 0x800 + (0x5000 >> 3) = 0x1200.
    const s32 base = 0x800 + ((0x3000 + static_cast<s32>(c.height_offset) - 0x800) >> 3);
    EXPECT_EQ(s32_at(kE + kEffectSmoothedHeight), base);
    // Half the frame counter moves the bob. Values from 128 on are folded back, so it rises and
    // falls between 0 and 127 without a jump. Here 40 + 0x91a leaves 66 in the low byte, which
    // adds 66 << 5 = 2112.
    u32 bob = (40 + (0x1234 >> 1)) & 0xff;
    if (bob >= 128) bob ^= 0xff;
    EXPECT_EQ(s32_at(kE + kEffectHeight), base + static_cast<s32>(bob << 5));
  }
}

TEST_F(FighterEffectWalk, FreeEntriesCostSixAndServicePoints) {
  // The table is empty for both walks, so their difference is exactly the cost of the 199 further
  // free entries.
  const u64 all = walk_from(0).cycles;
  const u64 last = walk_from(199).cycles;
  EXPECT_EQ(all - last, 199u * 6);
  service_everywhere();
  // Lifetime 0 makes entry 5 the one that gets cleared in the walk below.
  particle(2, 0, 0, 0, 0, 0, 0, 0, 0);
  const harness::Result result = walk_from(4);
  // The start, then one point each for entries 4 and 5, then the six of the clearing loop, then
  // one for each entry from 6 to 199.
  std::vector<u32> expected{0x880021fc, 0x88002200, 0x88002200};
  expected.insert(expected.end(), 6, 0x8800582c);  // entry 5 cleared
  expected.insert(expected.end(), 199 - 5, 0x88002200);
  EXPECT_EQ(result.service_pcs, expected);
}

}  // namespace
