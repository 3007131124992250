// MotionVertical motion: the step with and without the speed cap over a table of (time scale,
// gravity, velocity, height), the bounce, and both landing clamps on, at and above the ground.
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace motion_vertical_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Each test writes a starting state into record 4 with body(), calls one routine and reads the
// result back through velocity() and height(), which go to guest memory and not to a copy. Both
// readers return signed values because falling speeds and heights under the ground are negative.
// The constructor enters the same record that rec() addresses; the two numbers have to stay equal,
// or the routines and the checks would work on different records.
class MotionVertical : public Motion {
 protected:
  MotionVertical() { enter_record(4); }
  u32 rec() const { return record(4); }
  void body(u16 scale, u16 gravity, s32 velocity, s32 height) {
    poke16(rec() + kRecTimeScale, scale);
    poke16(rec() + kRecGravity, gravity);
    poke32(rec() + kRecVelocity, static_cast<u32>(velocity));
    poke32(rec() + kRecHeight, static_cast<u32>(height));
  }
  auto velocity() { return peek32(rec() + kRecVelocity).as<s32>(); }
  auto height() { return peek32(rec() + kRecHeight).as<s32>(); }
};

// Velocity and height are worked out 256 times finer and floored at the end. Half speed shows it:
// -512 * 256 - 64 * 128 = -139264, which >> 8 is the new velocity -544; 128 * -139264 >> 8 =
// -69632, which >> 8 moves the height by -272, from 1000 to 728. The gravity is scaled by time
// once for the velocity, and the height then uses the velocity already changed.
TEST_F(MotionVertical, StepAppliesGravityThenMovesByTheScaledVelocity) {
  struct Case {
    const char* name;
    u16 scale, gravity;
    s32 velocity, height;
    s32 new_velocity, new_height;
  };
  const Case cases[] = {
      {"from rest", 256, 64, 0, 0, -64, -64},
      {"time stopped", 0, 64, 100, 5000, 100, 5000},
      {"gravity floored as one value", 1, 1, 0, 0, -1, -1},
      {"rising", 256, 64, 1000, 2560, 936, 3496},
      {"half speed", 128, 64, -512, 1000, -544, 728},
      {"time scale read signed", 0xff00, 64, 0, 0, 64, -64},
      {"gravity read signed", 256, 0xffc0, 0, 0, 64, 64},
      {"height wraps in 32 bits", 0, 0, 0, 0x00800000, 0, static_cast<s32>(0xff800000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body(c.scale, c.gravity, c.velocity, c.height);
    call(func_8800842c);
    EXPECT_EQ(velocity(), c.new_velocity);
    EXPECT_EQ(height(), c.new_height);
    EXPECT_EQ(sreg(R::a3), c.new_velocity);
    EXPECT_EQ(sreg(R::a0), c.new_height);
    EXPECT_EQ(reg(R::a2), kit::sx32(static_cast<u32>(static_cast<s16>(c.scale))));
    // HI:LO hold the product of the time scale and the finer velocity, v1 its low word >> 8.
    const s64 product = static_cast<s64>(static_cast<s16>(c.scale)) *
                        (static_cast<s64>(c.velocity) * 256 - static_cast<s16>(c.gravity) * static_cast<s16>(c.scale));
    EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(product)));
    EXPECT_EQ(ctx.hi, kit::sx32(static_cast<u32>(static_cast<u64>(product) >> 32)));
    EXPECT_EQ(sreg(R::v1), static_cast<s32>(static_cast<u32>(product)) >> 8);
  }
}

TEST_F(MotionVertical, CappedStepClampsTheStoredVelocityOnly) {
  struct Case {
    s32 velocity;
    s32 stored;
    s32 new_height;
  };
  // Time scale 256, no gravity, limit 2048, from height 0: the height moves by the uncapped
  // velocity.
  const Case cases[] = {{-3000, -2048, -3000}, {2048, 2048, 2048}, {-2048, -2048, -2048}, {5000, 2048, 5000},
                        {100, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.velocity);
    body(256, 0, c.velocity, 0);
    // The routine leaves the limit negated in t1, as the check below shows, so it has to be set
    // again before every call.
    set32(R::t1, 2048);
    call(func_88008474);
    EXPECT_EQ(velocity(), c.stored);
    EXPECT_EQ(sreg(R::a3), c.stored);
    EXPECT_EQ(height(), c.new_height);
    EXPECT_EQ(sreg(R::a0), c.new_height);
    EXPECT_EQ(sreg(R::t1), -2048);
  }
  // With gravity the cap applies to the velocity after it.
  body(256, 64, -2000, 0);
  set32(R::t1, 2048);
  call(func_88008474);
  // Gravity gives -2000 - 64 = -2064: the height moves by that, the stored velocity stops at
  // -2048.
  EXPECT_EQ(velocity(), -2048);
  EXPECT_EQ(height(), -2064);
}

// The new velocity is half the old one with its sign turned; a result under 256 becomes -256
// instead. So -512 gives 256 and still bounces, while -511 falls just short, and a record already
// rising at 300 ends at -256 too.
TEST_F(MotionVertical, BounceReversesAndHalvesUntilTooSlow) {
  const std::pair<s32, s32> cases[] = {{-1000, 500}, {-511, -256}, {-512, 256}, {300, -256}, {-100000, 50000}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    body(256, 64, before, 999);
    set32(R::a0, 4096);
    call(func_88008500);
    EXPECT_EQ(velocity(), after);
    EXPECT_EQ(sreg(R::v1), after);
    EXPECT_EQ(height(), 4096);
  }
}

// Both clamps take the new height in a0 and the ground in a2, and equal counts as landed. They
// differ in the velocity alone: func_88008754 replaces it by -1536 on landing, func_8800877c
// leaves it as it was.
TEST_F(MotionVertical, LandingClampsPutTheRecordOnTheGround) {
  struct Case {
    const char* name;
    s32 a0, ground;
    bool landed;
  };
  const Case cases[] = {{"below", -300, 256, true},
                        {"at", 256, 256, true},
                        {"one above", 257, 256, false},
                        {"high above", 40000, -512, false},
                        {"far below a raised ground", -16777216, 1024, true}};
  for (const bool keep : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (keep ? " keeping the velocity" : ""));
      // The stored height 12345 matches no expected result, so a clamp that read memory instead of
      // a0, or stored nothing, would fail.
      body(256, 64, -777, 12345);
      poke32(rec() + kRecAboveGround, 0x5555);
      set32(R::a0, static_cast<u32>(c.a0));
      set32(R::a2, static_cast<u32>(c.ground));
      set32(R::v1, 0x1111);
      call(keep ? func_8800877c : func_88008754);
      const s32 stored = c.landed ? c.ground : c.a0;
      EXPECT_EQ(height(), stored);
      EXPECT_EQ(sreg(R::a0), stored);
      EXPECT_EQ(static_cast<s32>(peek32(rec() + kRecAboveGround)), c.landed ? 0 : c.a0 - c.ground);
      EXPECT_EQ(sreg(R::a3), c.landed ? 0 : c.a0 - c.ground);
      const bool stands = c.landed && !keep;
      EXPECT_EQ(velocity(), stands ? -1536 : -777);
      EXPECT_EQ(sreg(R::v1), stands ? -1536 : 0x1111);
      EXPECT_EQ(sreg(R::a2), c.ground);
    }
  }
}

TEST_F(MotionVertical, StandingRecordStaysOnTheGround) {
  // Step, ground 0, clamp, over several frames: the height above the ground stays 0.
  body(256, 64, -1536, 0);
  for (int frame = 0; frame < 4; ++frame) {
    call(func_8800842c);
    EXPECT_LT(sreg(R::a0), 0);
    // The step leaves the new height in a0, where the clamp expects it, so the ground is all that
    // is set between the calls. The clamp restores -1536, which makes every frame start from the
    // same state.
    set32(R::a2, 0);
    call(func_88008754);
    EXPECT_EQ(height(), 0);
    EXPECT_EQ(peek32(rec() + kRecAboveGround), 0u);
    EXPECT_EQ(velocity(), -1536);
  }
}

}  // namespace
