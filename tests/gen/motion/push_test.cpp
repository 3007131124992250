// The positional push: the scale by entry (impulse read signed or unsigned, the lasting scale,
// the caller's), the decay of the lasting scale, and the steps left in push_step.
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/fighter.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace motion_push_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

// Record 6 is the current record in each test, and body() rewrites the fields the push works with,
// so several cases can run on the same record without carrying fields over.
class MotionPush : public Motion {
 protected:
  MotionPush() { enter_record(6); }
  u32 rec() const { return record(6); }
  void body(u16 impulse, u16 scale, u16 decay, s16 dx, s16 dy) {
    poke32(rec() + kRecX, 100000);
    poke32(rec() + kRecY, static_cast<u32>(-5000));
    poke16(rec() + kRecPushImpulse, impulse);
    poke16(rec() + kRecPushScale, scale);
    poke16(rec() + kRecPushDecay, decay);
    poke16(rec() + kRecPushX, static_cast<u16>(dx));
    poke16(rec() + kRecPushY, static_cast<u16>(dy));
    // Marker values in the two step words tell a step of 0 written by the push from words it left
    // alone.
    poke32(kPushStep, 0xabcdef01);
    poke32(kPushStep + 4, 0x23456789);
  }
  auto x() { return peek32(rec() + kRecX).as<s32>(); }
  auto y() { return peek32(rec() + kRecY).as<s32>(); }
};

TEST_F(MotionPush, ScaleByEntryTimesDirection) {
  struct Case {
    const char* name;
    GuestFn fn;
    u16 impulse, scale, decay;
    s16 dx, dy;
    u32 s6;  // for the entry that takes it
    s32 step_x, step_y;
    u16 scale_after;
  };
  // Directions are in 1/256 units, so a step is scale * direction / 256: 1280 with -128 gives
  // -640, and the caller's 3 with 512 gives 6. A nonzero impulse goes before the lasting scale,
  // yet the decay is still taken from the lasting scale: 1280 - 9 = 1271. Where the decay exceeds
  // what is left, as in 40 - 50, the result is 0 and does not wrap.
  const Case cases[] = {
      {"impulse read signed", func_88004180, 0xff00, 0, 0, 256, 0, 0, -256, 0, 0},
      {"impulse read unsigned", func_88004188, 0xff00, 0, 0, 256, 0, 0, 65280, 0, 0},
      {"lasting scale decays", func_88004188, 0, 1280, 9, 256, -128, 0, 1280, -640, 1271},
      {"lasting scale read unsigned", func_88004180, 0, 0x9000, 0, 256, 0, 0, 0x9000, 0, 0x9000},
      {"decay stops at 0", func_88004180, 0, 5, 9, 256, 256, 0, 5, 5, 0},
      {"impulse first, the lasting scale still decays", func_88004188, 100, 1280, 9, 256, 512, 0, 100, 200, 1271},
      {"negative direction", func_88004180, 1000, 0, 0, -128, 64, 0, -500, 250, 0},
      {"caller's scale", func_880041a0, 777, 40, 50, 512, -256, 3, 6, -3, 0},
      {"caller's scale 0 still clears and decays", func_880041a0, 777, 40, 10, 512, 256, 0, 0, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body(c.impulse, c.scale, c.decay, c.dx, c.dy);
    set32(R::s6, c.s6);
    call(c.fn);
    EXPECT_EQ(x(), 100000 + c.step_x);
    EXPECT_EQ(y(), -5000 + c.step_y);
    EXPECT_EQ(static_cast<s32>(peek32(kPushStep)), c.step_x);
    EXPECT_EQ(static_cast<s32>(peek32(kPushStep + 4)), c.step_y);
    EXPECT_EQ(peek16(rec() + kRecPushImpulse), 0);
    EXPECT_EQ(peek16(rec() + kRecPushScale), c.scale_after);
    // s6 comes back holding the decayed scale, not the one used for the step, so it has to be set
    // again before each call.
    EXPECT_EQ(reg32(R::s6), c.scale_after);
    EXPECT_EQ(reg32(R::s7), c.decay);
    EXPECT_EQ(sreg(R::t9), c.step_y);
  }
}

TEST_F(MotionPush, NothingWithoutAScale) {
  // func_880041a0 is left out because with a scale of 0 it still clears the impulse and decays, as
  // the last row above shows.
  for (GuestFn fn : {func_88004180, func_88004188}) {
    body(0, 0, 9, 256, 256);
    set32(R::s6, 99);
    set32(R::s7, 98);
    call(fn);
    EXPECT_EQ(x(), 100000);
    EXPECT_EQ(y(), -5000);
    EXPECT_EQ(peek32(kPushStep), 0xabcdef01u);
    EXPECT_EQ(peek32(kPushStep + 4), 0x23456789u);
    EXPECT_EQ(peek16(rec() + kRecPushDecay), 9);
    EXPECT_EQ(reg32(R::s6), 0u);
    // s7 keeps its marker: with no scale the push returns before it loads the decay.
    EXPECT_EQ(reg32(R::s7), 98u);
  }
}

TEST_F(MotionPush, LastingPushRunsOutAfter143Frames) {
  body(0, 1280, 9, 256, 0);
  s32 moved = 0;
  int frames = 0;
  while (peek16(rec() + kRecPushScale) != 0 && frames < 1000) {
    // Read before the call, since the push moves by the scale as it stands and decays it
    // afterwards; with direction 256 the step equals the scale.
    const u16 scale = peek16(rec() + kRecPushScale);
    call(func_88004188);
    moved += scale;
    ++frames;
    // 1280 = 142 * 9 + 2, so 2 is left after 142 calls; call 143 moves by that 2 and the scale
    // stops at 0.
    if (frames == 142) {
      EXPECT_EQ(peek16(rec() + kRecPushScale), 2);
    }
  }
  EXPECT_EQ(frames, 143);
  EXPECT_EQ(x(), 100000 + moved);
  call(func_88004188);  // no scale left: nothing moves
  EXPECT_EQ(x(), 100000 + moved);
}

}  // namespace
