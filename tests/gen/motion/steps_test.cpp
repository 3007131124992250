// The random-number step against the Count it reads, and the easing step over its table of
// gaps and limits.
#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/motion.h"

namespace motion_steps_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

using MotionSteps = Motion;

TEST_F(MotionSteps, RandomMixesTheSeedWithCount) {
  struct Case {
    u32 seed;
    u64 cycles;
    u64 count_base;
  };
  const Case cases[] = {{0, 1000, 0}, {0, 0x123456789, 0x40}, {0x80000001, 5000, 7}, {0x9e3779b9, 77777, 0xfffffff0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    poke32(kRandomSeed, c.seed);
    ctx.cycles = c.cycles;
    ctx.count_base = c.count_base;
    const harness::Result r = call(func_88005bdc);
    // a3 is the Count read: somewhere in the routine's own time.
    const u32 count = reg32(R::a3);
    const u32 first = static_cast<u32>(c.count_base + c.cycles / 2);
    const u32 last = static_cast<u32>(c.count_base + (c.cycles + r.cycles) / 2);
    EXPECT_LE(count - first, last - first);
    const u32 expected = c.seed ^ (c.seed >> 9) ^ (c.seed << 23) ^ count;
    EXPECT_EQ(reg(R::a2), kit::sx32(expected));
    EXPECT_EQ(peek32(kRandomSeed), expected);
    EXPECT_EQ(reg32(R::t0), c.seed << 23);
    if (c.seed == 0) {
      EXPECT_EQ(reg32(R::a2), count);
    }
  }
}

TEST_F(MotionSteps, RandomValueFollowsTheGuestClock) {
  // The same seed drawn four cycles later reads Count two higher, and only Count's change
  // shows in the value.
  poke32(kRandomSeed, 0x12345678);
  ctx.cycles = 10000;
  call(func_88005bdc);
  const u32 first = reg32(R::a2);
  const u32 first_count = reg32(R::a3);
  poke32(kRandomSeed, 0x12345678);
  ctx.cycles = 10004;
  call(func_88005bdc);
  EXPECT_EQ(reg32(R::a3), first_count + 2);
  EXPECT_EQ(first ^ reg32(R::a2), first_count ^ (first_count + 2));
}

TEST_F(MotionSteps, EasingMovesASixteenthWithinTheLimits) {
  struct Case {
    s32 target, value;
    s32 step;
    u32 at;
  };
  const Case cases[] = {
      {15, 0, 0, 1},            // from below, short of the target by less than 16: no step
      {1, 0, 0, 1},             //
      {16, 0, 1, 1},            //
      {-1, 0, -1, 1},           // from above the step is never 0 ...
      {-16, 0, -1, 1},          // ... so the value reaches the target
      {-17, 0, -2, 1},          //
      {32767, 0, 2047, 1},      //
      {32768, 0, 2048, 0},      // upper limit
      {1000000, 0, 2048, 0},    //
      {-32752, 0, -2047, 1},    //
      {-32753, 0, -2048, 1},    // lower limit
      {-1000000, 0, -2048, 1},  //
      {0x7fffffff, -0x7fffffff, -1, 1},  // the gap wraps in 32 bits
      {5000, 3000, 125, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " from " << c.value);
    set32(R::t0, static_cast<u32>(c.target));
    set32(R::t1, static_cast<u32>(c.value));
    call(func_880053c4);
    EXPECT_EQ(sreg(R::t2), c.step);
    EXPECT_EQ(reg(R::t1), kit::sx32(static_cast<u32>(c.value) + static_cast<u32>(c.step)));
    EXPECT_EQ(reg32(R::at), c.at);
    EXPECT_EQ(sreg(R::t0), c.target);
  }
}

}  // namespace
