// The camera: angle arithmetic, heading, heading follow, side flag, constants and proximity,
// the camera update with its ring-out focus, the lateral offset and the value conversions.
// Tracked points, the view transform, the tangent table and the constants are written into
// guest RAM; the shake step and the cursor home are recorders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/scene/fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/raster.h"
#include "gen/vars/scene.h"

namespace scene_camera_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::scene_test;

// A whole turn, 2 pi, in 16.16 fixed-point radians: 2 pi * 65536 is 411774.8, cut to 411774. The
// yaw tests count in this unit, while the heading is kept in whole degrees.
constexpr u32 kTurn = 0x6487e;

// Shared setup of the camera tests. The derived fixtures below build on it, so a stub or table set
// here is also in force for the heading follow, path and update tests.
class Camera : public SceneFixture {
 protected:
  Camera() {
    // Replaces the cursor home by a recorder, so the side flag test can count its calls.
    stub(func_88013504);
    // Tangent thresholds at the middle of each degree.
    for (u32 i = 0; i < 90; ++i) {
      // Entry i is tan(i + 0.5 degrees) in 16.16, so the index of the first entry above a ratio is
      // the angle rounded to a whole degree. A ratio of 1 lies between tan 44.5 and tan 45.5 and
      // gives 45.
      const double t = std::tan((i + 0.5) * M_PI / 180.0) * 65536.0;
      poke32(kCameraTanTable + 4 * i, static_cast<u32>(std::lround(t)));
    }
  }
  // Sets only x and z of the two tracked points; the heights keep what they had, which the tests
  // that need them write separately.
  void points(s32 x1, s32 z1, s32 x2, s32 z2) {
    poke32(kCameraPositionA, static_cast<u32>(x1));
    poke32(kTrackedZ1, static_cast<u32>(z1));
    poke32(kCameraPositionB, static_cast<u32>(x2));
    poke32(kTrackedZ2, static_cast<u32>(z2));
  }
  // Reads a guest word as signed, so that negative positions, rates and steps compare directly
  // with s32 expectations.
  auto word(u32 address) { return peek32(address).as<s32>(); }
  // Counts how often one service point was recorded. A point inside a loop appears once for each
  // pass that reaches it, so the count gives the number of passes.
  size_t count_of(const std::vector<u32>& pcs, u32 pc) {
    size_t n = 0;
    for (const u32 p : pcs) n += p == pc;
    return n;
  }
};

// ---- Angle arithmetic ------------------------------------------------------------------------

TEST_F(Camera, CoarseArctangentByTheQuotientOfFourTimesTheRatio) {
  struct Case {
    u32 a0, v1, a1;
  };
  const Case cases[] = {
      {1, 3, 0},
      {1, 2, 0xc910},
      {3, 2, 0xc910},           // quotient 6
      {2, 1, 0x19220},
      {0x20000000, 1, 0},       // quotient 2^31: negative
      {0x40000001, 1, 0xc910},  // a0 << 2 = 4: the top bits are lost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a0);
    set32(R::a0, c.a0);
    set32(R::v1, c.v1);
    ASSERT_FALSE(run(func_880176b4).fault);
    EXPECT_EQ(reg32(R::a1), c.a1);
    // The shift by two is done in a0 itself and stays there, so a caller cannot count on its
    // argument after the call.
    EXPECT_EQ(reg32(R::a0), c.a0 << 2);
    EXPECT_EQ(reg32(R::at), c.a1 == 0x19220 ? 0u : 1u);
  }
  // A divisor of 0 keeps HI and LO: the previous quotient decides.
  ctx.lo = 9;
  // HI gets a value the routine has no reason to produce, to show that it is kept; the 9 in LO is
  // the quotient the comparison then sees, and 9 falls in the pi/2 step.
  ctx.hi = 5;
  set32(R::a0, 1);
  set32(R::v1, 0);
  ASSERT_FALSE(run(func_880176b4).fault);
  EXPECT_EQ(reg32(R::a1), 0x19220u);
  EXPECT_EQ(ctx.hi, 5u);
}

// The result lies between 0 and a whole turn, both included: a yaw of 0 has a turn added and stays
// at kTurn, while a yaw of kTurn has one subtracted and becomes 0. Only the wrapped copy is
// written.
TEST_F(Camera, YawWrapIncludesAWholeTurnAndLeavesTheYaw) {
  struct Case {
    s32 yaw;
    u32 wrapped;
    // The adding loop first reaches its check after one addition, so adds is one less than the
    // additions: -2 turns - 5 needs three and shows 2. The subtracting loop shows one check for
    // each subtraction.
    size_t adds, subs;  // service checks of each loop
  };
  const Case cases[] = {
      {0, kTurn, 0, 0},
      {-static_cast<s32>(kTurn), 0, 0, 0},
      {-2 * static_cast<s32>(kTurn) - 5, kTurn - 5, 2, 0},
      {static_cast<s32>(kTurn), 0, 0, 1},
      {static_cast<s32>(kTurn) - 1, kTurn - 1, 0, 0},
      {3 * static_cast<s32>(kTurn) + 5, 5, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    poke32(kCameraYaw, static_cast<u32>(c.yaw));
    service_everywhere();
    const Result result = run(func_8801714c);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(peek32(kCameraYawWrapped), c.wrapped);
    // The unwrapped yaw must survive, since the heading follow goes on accumulating into it.
    EXPECT_EQ(word(kCameraYaw), c.yaw);
    EXPECT_EQ(reg32(R::t0), c.wrapped);
    EXPECT_EQ(reg32(R::t1), kTurn);
    EXPECT_EQ(reg32(R::at), 0x88090000u);
    EXPECT_EQ(count_of(result.service_pcs, 0x88017168), c.adds);
    EXPECT_EQ(count_of(result.service_pcs, 0x8801718c), c.subs);
  }
}

// ---- Heading from the fighters ---------------------------------------------------------------

TEST_F(Camera, HeadingFromTheFightersLine) {
  struct Case {
    const char* name;
    u32 distance;
    s32 dx, dz;
    s32 heading, flip;
    s32 new_heading, new_flip;
  };
  // With the flip at 180, the direction 135 becomes 315. From heading 0 that is 45 degrees away
  // across the wrap, so it is accepted; from heading 45 it is 90 away, so the flip goes back to 0
  // instead.
  const Case cases[] = {
      {"too close", 8192, 100, 100, 125, 0, 125, 0},
      {"far enough", 8193, 100, 100, 125, 0, 135, 0},
      {"identical points", 10000, 0, 0, 125, 0, 125, 0},
      {"dx 0, dz > 0", 10000, 0, 50, 80, 0, 90, 0},
      {"dx 0, dz < 0", 10000, 0, -50, 260, 0, 270, 0},
      {"+x +z", 10000, 100, 100, 130, 0, 135, 0},
      {"+x -z", 10000, 100, -100, 220, 0, 225, 0},
      {"-x -z", 10000, -100, -100, 310, 0, 315, 0},
      {"-x +z", 10000, -100, 100, 40, 0, 45, 0},
      {"beyond the table", 10000, 1, 0x10000000, 80, 0, 90, 0},
      {"360 becomes 0", 10000, -100000, -1, 10, 0, 0, 0},
      {"360 + flip becomes 180", 10000, -100000, -1, 170, 180, 180, 180},
      {"90 away toggles the flip", 10000, 100, 100, 45, 0, 45, 180},
      {"flipped back", 10000, 100, 100, 45, 180, 45, 0},
      {"flipped direction", 10000, 100, 100, 0, 180, 315, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kFighterDistance, c.distance);
    // The first point is off the origin, so a result that used a coordinate in place of the
    // difference would miss the expected heading.
    points(-7, 3, -7 + c.dx, 3 + c.dz);
    poke32(kCameraHeading, static_cast<u32>(c.heading));
    poke32(kCameraHeadingFlip, static_cast<u32>(c.flip));
    const Result result = run(func_88017388);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(word(kCameraHeading), c.new_heading);
    EXPECT_EQ(word(kCameraHeadingFlip), c.new_flip);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

// Ties the table search to its service point, one check for each of the 45 thresholds passed over,
// and pins the instruction at which each kind of fault is raised.
TEST_F(Camera, HeadingSearchServicePointsAndFaults) {
  poke32(kFighterDistance, 10000);
  points(0, 0, 100, 100);  // a ratio of 1: index 45
  service_everywhere();
  Result result = run(func_88017388);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(count_of(result.service_pcs, 0x88017458), 45u);

  for (const bool x : {true, false}) {
    SCOPED_TRACE(x);
    // A difference of -2^31 has no positive counterpart in 32 bits, so the trapping arithmetic
    // faults. The two program counters tell the x case from the z case.
    if (x) points(0, 0, static_cast<s32>(0x80000000u), 5);
    if (!x) points(0, 0, 5, static_cast<s32>(0x80000000u));
    result = run(func_88017388);
    ASSERT_TRUE(result.fault);
    EXPECT_EQ(result.fault->kind, Fault::Overflow);
    EXPECT_EQ(result.fault->pc, x ? 0x88017404u : 0x88017414u);
  }
  // A stack pointer off by 2 is not word aligned, so the word access to the stack faults near the
  // routine's entry.
  set32(R::sp, kStack + 2);
  result = run(func_88017388);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x8801738cu);
}

// ---- Heading follow --------------------------------------------------------------------------

class HeadingFollow : public Camera {
 protected:
  // C3 = 180, C4 = pi, C5 = 65536: degrees / C3 * C4 * C5 is the 16.16 radian unit.
  HeadingFollow() {
    // The follow routine takes its constants from FPU registers and does not load them. These are
    // the registers that func_88016e24 fills, as the constants test below checks, so in the camera
    // update that routine has to run first.
    ctx.fpr[20] = fbits(180.0f);
    ctx.fpr[21] = fbits(static_cast<float>(M_PI));
    ctx.fpr[22] = fbits(65536.0f);
    ctx.fpr[27] = fbits(1.0f);
    poke32(kCameraYawWrapped, 0);
    poke32(kCameraYawRate, 0);
    poke32(kCameraYaw, 0);
  }
  // The documented target, in single precision, for heading h at fighter_distance f.
  static s32 target(s32 h, u32 f) {
    // The quarter changes between 45 and 46, 135 and 136, 225 and 226, 315 and 316. The last one
    // is 360 and not 0, so that blending with a heading such as 350 does not run back through the
    // whole circle.
    const s32 q = h < 46 ? 0 : h < 136 ? 90 : h < 226 ? 180 : h < 316 ? 270 : 360;
    // The subtraction is done unsigned and then read as signed, so a distance below 0xe000 becomes
    // negative and is clamped to 0.
    const s32 e = std::max<s32>(static_cast<s32>(f - 0xe000), 0);
    const float c3 = 180.0f, c4 = static_cast<float>(M_PI), c5 = 65536.0f;
    // The heading's weight: 1 up to a distance of 0xe000, and 1/2 at 0x1e000, where the excess is
    // 1.0 in 16.16. Heading 100 then gives 95, halfway to the quarter at 90.
    const float d = 1.0f / (static_cast<float>(e) / c5 + 1.0f);
    const float qq = static_cast<float>(q) / c3 * c4;
    const float hh = static_cast<float>(h) / c3 * c4;
    // Rounds to the nearest integer instead of truncating. The two loops after it leave a value
    // from 0 to kTurn - 1: a target of 0 is first raised to kTurn and then brought back to 0.
    s32 t = static_cast<s32>(std::nearbyint(((1.0f - d) * qq + d * hh) * c5));
    while (t <= 0) t += kTurn;
    while (t >= static_cast<s32>(kTurn)) t -= kTurn;
    return t;
  }
  // Marks a ring-out and names the fighter concerned, 0 or 1. The index counts only while the flag
  // is set.
  void ring_out(u32 fighter) {
    poke8(kArenaOutFlag, 1);
    poke8(kArenaOutIndex, static_cast<u8>(fighter));
  }
};

// Starting from yaw 0 and rate 0, the error equals the target and one call shows the gain. For
// heading 100 at distance 0xe000 the target is about 114382; shifted right by 5 that is 3574, and
// a 16th of it gives a rate of 223.
TEST_F(HeadingFollow, QuartersAndTheDistancePull) {
  struct Case {
    s32 heading;
    u32 distance;
  };
  // The huge distance leaves almost no heading in the target, so 45 against 46 and 315 against 316
  // show the quarter change alone. The smaller distances test the clamp, at and below 0xe000, and
  // the halfway blend.
  for (const Case c : {Case{45, 0x7fff0000}, Case{46, 0x7fff0000}, Case{315, 0x7fff0000},
                       Case{316, 0x7fff0000}, Case{100, 0xe000}, Case{100, 0x100}, Case{100, 0x1e000}}) {
    SCOPED_TRACE(c.heading);
    SCOPED_TRACE(c.distance);
    poke32(kCameraHeading, static_cast<u32>(c.heading));
    poke32(kFighterDistance, c.distance);
    poke32(kCameraYawRate, 0);
    ASSERT_FALSE(run(func_88016ef8).fault);
    s32 d = target(c.heading, c.distance);
    // An error above half a turn is replaced by the shorter way round in the other direction.
    if (d >= 205888) d -= kTurn;
    EXPECT_EQ(word(kCameraYawRate), (d >> 5) >> 4);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

// In a ring-out the target is a fixed diagonal chosen by the signs of the fighter's x and z, and
// the rate moves a 32nd of the way per call instead of a 16th.
TEST_F(HeadingFollow, RingOutDiagonalsErrorsAndTheRateLimit) {
  // The diagonal of the ring-out fighter's quadrant: the yaw error is 0 when the wrapped yaw is it.
  struct Diagonal {
    u32 fighter;
    s32 x, z;
    u32 target;
  };
  // The row (-5, 0) gets another diagonal than (-5, -5), so z = 0 does not count as negative.
  for (const Diagonal g : {Diagonal{0, 5, 5, 0xc90f}, Diagonal{0, 5, -5, 0x25b2f},
                           Diagonal{1, -5, -5, 0x3ed4d}, Diagonal{1, -5, 0, 0x57f6c}}) {
    SCOPED_TRACE(g.target);
    ring_out(g.fighter);
    // The other fighter is put at (999, 999). Except in the first row, where both share a
    // quadrant, reading the wrong fighter would select another diagonal.
    if (g.fighter == 0) points(g.x, g.z, 999, 999);
    if (g.fighter == 1) points(999, 999, g.x, g.z);
    poke32(kCameraYawWrapped, g.target);
    poke32(kCameraYawRate, 0);
    poke32(kCameraYaw, 77);
    ASSERT_FALSE(run(func_88016ef8).fault);
    EXPECT_EQ(word(kCameraYawRate), 0);
    EXPECT_EQ(word(kCameraYaw), 77);
  }

  // Yaw errors at the wrap: -205886 and 205887 stay, -205887 and 205888 are wrapped.
  ring_out(0);
  points(5, 5, 0, 0);
  struct Error {
    s32 d;
    s32 rate;  // (d' >> 5) >> 5 in a ring-out
  };
  for (const Error e : {Error{-205886, -202}, Error{-205887, 201}, Error{205887, 201},
                        Error{205888, -202}}) {
    SCOPED_TRACE(e.d);
    // The wrapped yaw is chosen so that target minus yaw is exactly e.d. For 205888 this is
    // negative, a value the wrap routine would not deliver, but it puts the error just past the
    // limit.
    poke32(kCameraYawWrapped, static_cast<u32>(0xc90f - e.d));
    poke32(kCameraYawRate, 0);
    poke32(kCameraYaw, 0);
    ASSERT_FALSE(run(func_88016ef8).fault);
    EXPECT_EQ(word(kCameraYawRate), e.rate);
    // The yaw starts at 0 and moves by the newly computed rate within the same call, so both words
    // end up equal.
    EXPECT_EQ(word(kCameraYaw), e.rate);
  }

  // A large rate: the step is 6882 while the stored rate decays by a 32nd.
  poke32(kCameraYawWrapped, 0xc90f);
  // The limit applies to the step, not to the stored rate: 10000 becomes 9687 and -10000 becomes
  // -9688, because the right shift rounds down, while the yaw moves by 6882 either way.
  for (const s32 rate : {10000, -10000}) {
    poke32(kCameraYawRate, static_cast<u32>(rate));
    // Close enough to 2^31 that the positive step passes it: the yaw addition must wrap and not
    // trap.
    poke32(kCameraYaw, 0x7fffff00);
    ASSERT_FALSE(run(func_88016ef8).fault);
    EXPECT_EQ(word(kCameraYawRate), rate + ((0 - rate) >> 5));
    EXPECT_EQ(peek32(kCameraYaw), 0x7fffff00u + static_cast<u32>(rate > 0 ? 6882 : -6882));
  }
}

// ---- Side flag -------------------------------------------------------------------------------

TEST_F(Camera, SideFlagComparesTheMidpointDirectionWithTheHeading) {
  struct Case {
    const char* name;
    s32 mx, mz;
    s32 heading;
    u8 flag;
  };
  const Case cases[] = {
      {"on the x axis", 100, 0, 0, 0},
      {"on the z axis", 0, -100, 0, 0},
      {"+x +z: pi/4, heading below", 100, 100, 51471, 0},
      {"+x +z: pi/4, heading above", 100, 100, 51473, 1},
      {"+x -z: 2 pi - pi/4", 100, -100, 0, 1},
      {"-x +z: pi - pi/4", -100, 100, 0, 0},
      {"-x -z: pi + pi/4", -100, -100, 0, 1},
      {"degrees against radians", 100, 100, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fighters stand on the same spot, which makes the midpoint exactly (mx, mz) without any
    // rounding.
    points(c.mx, c.mz, c.mx, c.mz);
    poke32(kCameraHeading, static_cast<u32>(c.heading));
    // A value that is neither 0 nor 1, so a case expecting 0 cannot pass unless the routine stores
    // the flag itself.
    poke8(kCameraSideFlag, 9);
    const size_t homes = calls_of(func_88013504).size();
    const Result result = run(func_88017588);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(peek8(kCameraSideFlag), c.flag);
    EXPECT_EQ(calls_of(func_88013504).size(), homes + 1);
    EXPECT_EQ(reg32(R::sp), kStack);
    // The nested cursor call overwrites ra, so the return address has to be saved and restored
    // around it.
    EXPECT_EQ(reg32(R::ra), 0x88001234u);
  }
}

// ---- Constants and proximity -----------------------------------------------------------------

TEST_F(Camera, ConstantsAndTheProximityTerm) {
  // C0 = 1, C1 = 8, C5 = 100; the others only loaded.
  const float constants[8] = {1.0f, 8.0f, 2.5f, 3.5f, 4.5f, 100.0f, 6.5f, 7.5f};
  for (u32 i = 0; i < 8; ++i) poke32(kCameraConstants + 4 * i, fbits(constants[i]));
  // The eye (-2, 2, 2), the corner offset 1 and the reference level 1: d2 = 1 + (1 + 1) = 3.
  write_words(kViewTransform, {fbits(-2.0f), fbits(2.0f), fbits(2.0f)});
  poke32(kSceneCornerOffsetF, fbits(1.0f));
  poke32(kSpriteInnerHeight, fbits(1.0f));
  const Result result = run(func_88016e24);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(peek32(kCameraProximity), fbits(3.0f));
  // The proximity term falls as d2 grows: d2 = 3 plus 1 is the divisor 4, 8 / 4 + 1 = 3, and 3 *
  // 100 = 300. FPR 0 holds the same converted integer, not the float 300.0.
  EXPECT_EQ(reg32(R::a0), 300u);  // (1/4 * 8 + 1) * 100
  EXPECT_EQ(static_cast<u32>(ctx.fpr[0]), 300u);
  // Entry i is the FPU register that receives constant i; the order is not consecutive. The values
  // must still be there on return, because the heading follow reads 20, 21, 22 and 27.
  const int regs[8] = {25, 24, 23, 20, 21, 22, 26, 28};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(static_cast<u32>(ctx.fpr[regs[i]]), fbits(constants[i])) << i;
  EXPECT_EQ(static_cast<u32>(ctx.fpr[27]), fbits(1.0f));
  EXPECT_EQ(reg32(R::sp), kStack);

  set32(R::sp, kStack + 2);
  const Result fault = run(func_88016e24);
  ASSERT_TRUE(fault.fault);
  // The misaligned stack access comes 0x8c bytes after the entry here, unlike in the heading
  // routine, where it is the second instruction.
  EXPECT_EQ(fault.fault->pc, 0x88016eb0u);
}

// ---- Lateral offset --------------------------------------------------------------------------

TEST_F(Camera, LateralOffsetIsTheSignedDistanceFromTheViewLine) {
  struct Case {
    const char* name;
    float x, z, a, b;
    s32 lateral;
  };
  // In the last row r2 and q are both about 8022, where neighbouring floats lie 0.00049 apart, so
  // three steps of rounding already make d2 -0.00146. The root of that would not be a number,
  // hence the required result of 0.
  const Case cases[] = {
      // a = 1, b = 0: c = x, p = z, q = z^2, d2 = x^2: d = |x| with the sign of x.
      {"off the line", 3.0f, 4.0f, 1.0f, 0.0f, (3 * 65536) >> 3},
      {"off the line, other side", -3.0f, 4.0f, 1.0f, 0.0f, -((3 * 65536) >> 3)},
      {"on the line", 0.0f, 4.0f, 1.0f, 0.0f, 0},
      // a = b = 0: n = 0, q = p^2 = 0 undivided, d = sqrt(r2) = 5, c = 0.
      {"no direction", 3.0f, 4.0f, 0.0f, 0.0f, (5 * 65536) >> 3},
      // The eye on the line, d2 below 0 by rounding (-0.00146): d = 0.
      {"d2 below 0", -23.040210723876953f, 86.55130004882812f, 0.9663464426994324f,
       -0.2572442591190338f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The transform begins with the eye's x, y and z, followed by the two direction components.
    // The y of 0 plays no part in the expected offsets.
    write_words(kViewTransform, {fbits(c.x), 0, fbits(c.z), fbits(c.a), fbits(c.b)});
    ASSERT_FALSE(run(func_880176f0).fault);
    EXPECT_EQ(word(kPanoramaLateral), c.lateral);
    EXPECT_EQ(reg32(R::v1), static_cast<u32>(c.lateral));
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

// ---- Value conversions -----------------------------------------------------------------------

TEST_F(Camera, TrackedPointConversion) {
  // World coordinates go from float to 16.16, so 1.5 becomes 0x18000. The last one, 40000 * 65536,
  // exceeds the signed range and must stop at 0x7fffffff instead of wrapping.
  write_words(kWorldPoints, {fbits(1.5f), fbits(-2.25f), fbits(0.0f), fbits(-0.5f), fbits(3.0f),
                             fbits(40000.0f)});
  // Screen x and y are 16.16 and are shifted down to whole pixels, rounding toward minus infinity:
  // 0xfff38000 is -12.5 and gives -13. The third word of each point is copied as it is.
  write_words(kScreenPoints, {0xfff38000, 0x00780000, 0x1234, 0x00a08000, 0xffff0000, 0x5678});
  const Result result = run(func_88017214);
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(result.cycles, 68u);
  EXPECT_EQ(peek32(kCameraPositionA), 0x00018000u);
  EXPECT_EQ(peek32(kTrackedY1), static_cast<u32>(-0x24000));
  EXPECT_EQ(peek32(kTrackedZ1), 0u);
  EXPECT_EQ(peek32(kCameraPositionB), static_cast<u32>(-0x8000));
  EXPECT_EQ(peek32(kTrackedY2), 0x30000u);
  EXPECT_EQ(peek32(kTrackedZ2), 0x7fffffffu);  // saturated
  EXPECT_EQ(word(kTrackedScreen), -13);       // a negative screen x
  EXPECT_EQ(word(kTrackedScreen + 4), 120);
  EXPECT_EQ(peek32(kTrackedW1), 0x1234u);
  EXPECT_EQ(word(kTrackedScreen + 8), 160);
  EXPECT_EQ(word(kTrackedScreen + 12), -1);
  EXPECT_EQ(peek32(kTrackedW2), 0x5678u);
  EXPECT_EQ(reg32(R::a0), 0x00018000u);
  EXPECT_EQ(reg32(R::t2), kScreenPoints);
  EXPECT_EQ(reg32(R::t3), kScreenPoints + 12);
  EXPECT_EQ(reg32(R::s1), 0x5678u);
  EXPECT_EQ(static_cast<u32>(ctx.fpr[26]), fbits(65536.0f));
}

// Takes the largest of three values: the height difference of the two points times the spread
// factor with its sign dropped, the fighter distance, and a floor of 60304.
TEST_F(Camera, DistanceRequirementIsTheLargestOfThree) {
  struct Case {
    float py, qy, spread;
    u32 distance;
    u32 result;
    // The cycle count reveals the path taken: 26 for the straight run, and one more for each
    // replacement, whether dropping the sign, taking the fighter distance or raising to the floor.
    // The first row needs the last two and takes 28.
    u64 cycles;
  };
  const Case cases[] = {
      {5.0f, 5.0f, 1000.0f, 100, 60304, 28},            // raised to the floor
      {1.0f, 2.0f, 100000.0f, 70000, 100000, 27},       // negative spread wins, sign dropped
      {2.0f, 1.0f, 100000.0f, 200000, 200000, 27},      // fighter_distance wins
      {2.0f, 1.0f, 100000.0f, 70000, 100000, 26},       // the spread wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    poke32(kWorldPoints + 4, fbits(c.py));
    poke32(kWorldPoints + 16, fbits(c.qy));
    poke32(kCameraSpreadFactor, fbits(c.spread));
    poke32(kFighterDistance, c.distance);
    const Result result = run(func_880171a0);
    ASSERT_FALSE(result.fault);
    EXPECT_EQ(peek32(kCameraDistanceTarget), c.result);
    EXPECT_EQ(reg32(R::a0), c.result);
    EXPECT_EQ(reg32(R::a1), c.distance);
    EXPECT_EQ(result.cycles, c.cycles);
  }
  // The product is below -2^31, so its converted value is the lowest 32-bit integer, which cannot
  // be negated. Dropping the sign therefore traps.
  poke32(kWorldPoints + 4, fbits(-3e9f));
  poke32(kWorldPoints + 16, fbits(0.0f));
  poke32(kCameraSpreadFactor, fbits(1.0f));
  const Result result = run(func_880171a0);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x880171d8u);
}

}  // namespace

namespace scene_camera_test {

// ---- Camera paths ----------------------------------------------------------------------------

class CameraPath : public Camera {
 protected:
  static constexpr u32 kRecord = 0x88320000;
  // The cycles of the busy wait: 299999 passes of three cycles each.
  static constexpr u64 kWait = 3 * 299999;

  // Path 1: N steps of yaw step y after `delay` frames, pitch flags f12 and f16.
  void path(s32 n, s32 y, s32 delay, u32 f12, u32 f16) {
    write_words(kRecord, {static_cast<u32>(n), static_cast<u32>(y), static_cast<u32>(delay), f12, f16});
    poke32(kCameraPathTable, kRecord);
    poke32(kCameraPathState, 0);
    set32(R::v1, 1);
    set32(R::a0, 0xa0a0);
    ASSERT_FALSE(run(func_880177b8).fault);
  }
  Result frame() {
    // Each frame starts from the same stack pointer, so a frame that ended in a fault cannot shift
    // the next one.
    set32(R::sp, kStack);
    return run(func_8801782c);
  }
};

TEST_F(CameraPath, StartSetsThePathUpOnlyWhenNoneIsActive) {
  poke32(kCameraPathPitchSum, 55);
  path(3, 800, 4, 0, 0);
  EXPECT_EQ(word(kCameraPathState), 1);
  EXPECT_EQ(word(kCameraPathDelay), 4);
  EXPECT_EQ(word(kCameraPathStep), 0);
  EXPECT_EQ(word(kCameraPathPitchSum), 0);
  EXPECT_EQ(word(kCameraPathPitchSpeed), 1800);
  EXPECT_EQ(reg32(R::v1), kRecord);
  EXPECT_EQ(reg32(R::a0), 0xa0a0u);
  EXPECT_EQ(reg32(R::sp), kStack);

  // Both a running path and an ending one refuse the start: the delay keeps its 9, where the
  // record would have written 4.
  for (const s32 state : {2, -1}) {
    poke32(kCameraPathState, static_cast<u32>(state));
    poke32(kCameraPathDelay, 9);
    set32(R::v1, 1);
    ASSERT_FALSE(run(func_880177b8).fault);
    EXPECT_EQ(word(kCameraPathState), state);
    EXPECT_EQ(word(kCameraPathDelay), 9);
  }

  poke32(kCameraPathState, 0);
  // The record pointer is off by 2, so the first word loaded through it faults.
  poke32(kCameraPathTable, 0x88320002);
  set32(R::v1, 1);
  const Result result = run(func_880177b8);
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->pc, 0x880177f4u);
}

TEST_F(CameraPath, NoPathOnlyClearsTheStep) {
  poke32(kCameraPathState, 0);
  poke32(kCameraPathStep, 7);
  const Result result = frame();
  ASSERT_FALSE(result.fault);
  EXPECT_EQ(word(kCameraPathStep), 0);
  // Far fewer cycles than kWait, which shows that the busy wait is skipped when no path is active.
  EXPECT_LT(result.cycles, 20u);
}

TEST_F(CameraPath, TheBusyWaitIsGuestTimeServicedOnEveryTurn) {
  path(2, 800, 3, 0, 0);
  const Result quiet = frame();  // a waiting frame
  ASSERT_FALSE(quiet.fault);
  EXPECT_GT(quiet.cycles, kWait);
  EXPECT_LT(quiet.cycles, kWait + 30);
  EXPECT_TRUE(quiet.service_pcs.empty());
  EXPECT_EQ(reg32(R::a0), 0u);
  EXPECT_EQ(word(kCameraPathDelay), 2);

  service_everywhere();
  const Result serviced = frame();
  EXPECT_EQ(serviced.cycles, quiet.cycles);
  // One less than the passes, because the last pass leaves the loop without returning to the
  // service point. The cycle count must not change with servicing.
  EXPECT_EQ(count_of(serviced.service_pcs, 0x88017850), 299998u);
}

// Each step adds the yaw step to the yaw and the pitch speed to a running sum, then lowers the
// speed by 80. The sums are 1800 and 1800 + 1720 = 3520, and the pitch is minus twice the sum:
// -3600, then -7040.
TEST_F(CameraPath, StepsThenTheThirtySixEndingFrames) {
  poke32(kCameraPathYaw, 1000);
  path(2, 800, 0, 1, 1);
  // Delay 0: the first step in the first frame; the pitch driven and doubled.
  ASSERT_FALSE(frame().fault);
  EXPECT_EQ(word(kCameraPathYaw), 1800);
  EXPECT_EQ(word(kCameraPathPitch), -3600);
  EXPECT_EQ(word(kCameraPathStepped), 1);
  EXPECT_EQ(word(kCameraPathStep), 1);
  EXPECT_EQ(reg32(R::sp), kStack);
  ASSERT_FALSE(frame().fault);
  EXPECT_EQ(word(kCameraPathYaw), 2600);
  EXPECT_EQ(word(kCameraPathPitch), -7040);
  EXPECT_EQ(word(kCameraPathPitchSpeed), 1640);
  // The last step starts the ending phase.
  EXPECT_EQ(word(kCameraPathState), -1);
  EXPECT_EQ(word(kCameraPathStep), 0);
  EXPECT_EQ(word(kCameraPathEndStep), 800);
  // The decay is an eighth of the yaw step, 800 / 8. The ending subtracts it from the step in each
  // frame until the step is -100, then holds it there.
  EXPECT_EQ(word(kCameraPathEndDecay), 100);

  // Nine frames of 700, 600, ..., -100, then 27 of -100: back to rest at 2600.
  std::vector<s32> yaws;
  for (int i = 0; i < 36; ++i) {
    ASSERT_EQ(word(kCameraPathState), -1) << i;
    ASSERT_FALSE(frame().fault);
    yaws.push_back(word(kCameraPathYaw));
  }
  EXPECT_EQ(yaws[0], 3300);
  // The first nine steps add 2700 to 2600 and reach 5300; the remaining 27 frames of -100 take
  // exactly 2700 off again. A change to the frame count or the decay would leave the yaw displaced
  // after the path.
  EXPECT_EQ(yaws[8], 3300 + 600 + 500 + 400 + 300 + 200 + 100 + 0 - 100);
  EXPECT_EQ(yaws[9], yaws[8] - 100);
  EXPECT_EQ(yaws[35], 2600);
  EXPECT_EQ(word(kCameraPathState), 0);
  EXPECT_EQ(word(kCameraPathStep), 0);
  EXPECT_EQ(word(kCameraPathPitch), -7040);  // kept
}

TEST_F(CameraPath, OneStepPathsAndTheUndrivenPitch) {
  // N = 1 and the pitch not driven: the pitch offset takes t4 as it was.
  path(1, 64, 0, 0, 1);
  set32(R::t4, 0x1234);
  ASSERT_FALSE(frame().fault);
  EXPECT_EQ(word(kCameraPathPitch), 0x1234);
  EXPECT_EQ(word(kCameraPathState), -1);
  EXPECT_EQ(word(kCameraPathStep), 0);
  EXPECT_EQ(word(kCameraPathEndDecay), 8);

  // The pitch driven, not doubled; the doubling of a sum of -2^31 traps.
  path(1, 64, 0, 1, 0);
  ASSERT_FALSE(frame().fault);
  EXPECT_EQ(word(kCameraPathPitch), 1800);
  path(1, 64, 0, 1, 1);
  // Chosen so that adding the first speed of 1800 wraps the sum to exactly -2^31, which puts the
  // trap on the doubling and not on an earlier instruction.
  poke32(kCameraPathPitchSum, static_cast<u32>(-0x7fffffff - 1) - 1800);
  const Result result = frame();
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88017920u);
}

// ---- Camera update ---------------------------------------------------------------------------

class CameraUpdate : public Camera {
 protected:
  // Results handed out by the two value-returning stubs below. The stubs read them at call time,
  // so a test can change them between frames.
  s32 shake = 0;
  s32 proximity = 0;

  CameraUpdate() {
    // The routines of their own tests are recorders here; the side flag runs (it homes the
    // cursor too).
    for (GuestFn fn : {func_88017214, func_880171a0, func_88017388, func_8801714c, func_8801782c,
                       func_880176f0, func_88016ef8}) {
      stub(fn);
    }
    stub(func_88000cdc, [this](Context& c) { c.gpr[R::t1] = kit::sx32(static_cast<u32>(shake)); });
    stub(func_88016e24, [this](Context& c) { c.gpr[R::a0] = kit::sx32(static_cast<u32>(proximity)); });
    poke32(kSpriteBaseHeight, 0x10000);
    poke32(kViewPitchCosine(), fbits(0.5f));
    poke32(kCameraDistanceTarget, 0x20000);
    poke32(kCameraFocusDistance, 0x1e000);
    poke32(kCameraHeightRate, 60);
    // The smoothed camera words, in order: x, height, z and distance.
    write_words(kFrameScaleBlock, {0, 0, 0, 0x10000});
  }
  // The sixth word of the view transform, after the eye's three coordinates and the two direction
  // components.
  static constexpr u32 kViewPitchCosine() { return kViewTransform + 0x14; }
  Result update() {
    set32(R::sp, kStack);
    return run(func_880168a0);
  }
};

// The update must preserve its caller's registers even though the subroutines do not, so the stubs
// here overwrite registers 1 to 28.
TEST_F(CameraUpdate, KeepsEveryRegisterAndCallsInOrder) {
  std::vector<GuestFn> order;
  for (GuestFn fn : {func_88017214, func_880171a0, func_88017388, func_8801714c, func_8801782c,
                     func_880176f0, func_88016ef8}) {
    stub(fn, [&order, fn](Context& c) {
      order.push_back(fn);
      for (int x = 1; x < 29; ++x) c.gpr[x] = 0xbad00000u + x;
    });
  }
  for (int x = 1; x < 32; ++x) {
    if (x != R::sp) set32(static_cast<R::Reg>(x), 0x88400000u + 0x111u * x);
  }
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result result = run(func_880168a0);
  ASSERT_FALSE(result.fault);
  // Register at is exempt: its final value is copied into the expectation, so it cannot fail the
  // comparison.
  before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
  EXPECT_EQ(order, (std::vector<GuestFn>{func_88017214, func_880171a0, func_88017388, func_8801714c,
                                         func_8801782c, func_880176f0, func_88016ef8}));
  EXPECT_EQ(calls_of(func_88013504).size(), 2u);  // through the side flag and directly
  // The frame is 120 bytes, and the word at offset 112 holds the stack pointer as it is after
  // being lowered.
  EXPECT_EQ(peek32(kStack - 120 + 112), kStack - 120);

  set32(R::sp, kStack + 2);
  const Result fault = run(func_880168a0);
  ASSERT_TRUE(fault.fault);
  EXPECT_EQ(fault.fault->pc, 0x880168a4u);
}

// Without a ring-out, the position closes an eighth of the remaining way per frame. The x midpoint
// is 0x60000, so from 0 the first frame reaches 0xc000. The third words are averaged rounding
// down: 7 and 10 give 8.
TEST_F(CameraUpdate, NoRingOutFollowsTheMidpoint) {
  poke32(kCameraPositionA, 0x40000);
  poke32(kCameraPositionB, 0x80000);
  poke32(kTrackedZ1, static_cast<u32>(-0x8000));
  poke32(kTrackedZ2, static_cast<u32>(-0x8000));
  poke32(kTrackedY1, 0x10000);
  poke32(kTrackedY2, 0x30000);
  poke32(kTrackedW1, 7);
  poke32(kTrackedW2, 10);
  ASSERT_FALSE(update().fault);
  EXPECT_EQ(word(kCameraFocusDistance), 0x1e000);
  EXPECT_EQ(word(kCameraDistanceTarget), 0x20000);
  EXPECT_EQ(word(kTrackedWMid), 8);
  EXPECT_EQ(word(kFrameScaleBlock), 0x60000 >> 3);
  EXPECT_EQ(word(kFrameScaleBlock + 8), -0x8000 >> 3);
  // Height: the midpoint 0x20000 is 0x10000 above the reference level, less than 0xf230 more:
  // the excess is 0x0dd0, the target ref + excess + 0x5400.
  EXPECT_EQ(word(kCameraHeightExcess), 0x20000 - 0x10000 - 0xf230);
  EXPECT_EQ(word(kFrameScaleBlock + 4), (0x10000 + 0x0dd0 + 0x5400) >> 3);
  EXPECT_EQ(word(kCameraHeightRate), 60);
  // Distance: 0x20000 * 0.5 = 0x10000 = c: no step.
  EXPECT_EQ(word(kFrameScaleBlock + 12), 0x10000);
  EXPECT_EQ(calls_of(func_88016ef8).size(), 1u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(peek8(kCameraFocusBytes + i), 0u) << i;
}

TEST_F(CameraUpdate, RingOutFocusClosesInAndTheHeightRateRises) {
  poke8(kArenaOutFlag, 1);
  poke8(kArenaOutIndex, 1);
  poke32(kCameraPositionB, 0x50000);
  poke32(kTrackedZ2, 0x60000);
  poke32(kTrackedY1, 0x20000);
  poke32(kTrackedY2, 0x8000);  // below the reference level
  std::vector<s32> focus, rates;
  // 190 frames are needed to see both limits hold. The focus distance drops 200 a frame from
  // 122880 and reaches 85880 in the 185th; the height rate rises by 3 from 60 and is cut from 501
  // to 500 in the 147th.
  for (int i = 0; i < 190; ++i) {
    ASSERT_FALSE(update().fault) << i;
    focus.push_back(word(kCameraFocusDistance));
    rates.push_back(word(kCameraHeightRate));
  }
  EXPECT_EQ(focus[0], 0x1df38);
  EXPECT_EQ(focus[184], 85880);
  EXPECT_EQ(focus[189], 85880);
  EXPECT_EQ(word(kCameraDistanceTarget), 85880);
  EXPECT_EQ(rates[0], 63);
  EXPECT_EQ(rates[145], 498);
  EXPECT_EQ(rates[146], 500);
  EXPECT_EQ(rates[189], 500);
  EXPECT_EQ(peek8(kCameraFocusBytes), 0u);
  EXPECT_EQ(peek8(kCameraFocusBytes + 1), 1u);
  EXPECT_EQ(peek8(kCameraFocusBytes + 2), 0u);
  EXPECT_EQ(peek8(kCameraFocusBytes + 3), 1u);
  EXPECT_EQ(word(kCameraTargetX), 0x50000);
  EXPECT_EQ(word(kCameraTargetZ), 0x60000);
  // The cosine is overwritten with 1, so the focus distance is used unscaled during the ring-out.
  EXPECT_EQ(peek32(kViewPitchCosine()), fbits(1.0f));
  // At rate 500 the height is the second fighter's plus 0x5400.
  EXPECT_EQ(word(kFrameScaleBlock + 4), 0x8000 + 0x5400);

  // The ring-out ends: back to the defaults in the next frame.
  poke8(kArenaOutFlag, 0);
  ASSERT_FALSE(update().fault);
  EXPECT_EQ(word(kCameraFocusDistance), 0x1e000);
  EXPECT_EQ(word(kCameraHeightRate), 60);
}

// The step is an eighth of the difference. When closing in, it is limited to a 64th of the current
// distance: 128000 allows 2000 and 128064 allows 2001. Opening has no such limit.
TEST_F(CameraUpdate, DistanceStepLimitsAndScaling) {
  struct Case {
    const char* name;
    s32 c;
    s32 wanted;  // the distance target (times the cosine 0.5)
    u8 display;
    u32 stepped;
    s32 after;
  };
  // In the last three rows the difference of -24 gives a step of -3. Doubled it is -6, and halved
  // after that -3 again. Halving -3 alone gives -2, since the shift rounds down.
  const Case cases[] = {
      {"closing, limit 2000", 128000, 0, 0, 0, 128000 - 2000},
      {"closing, limit 2001", 128064, 0, 0, 0, 128064 - 2001},
      {"closing within the limit", 128000, 2 * (128000 - 800), 0, 0, 128000 - 100},
      {"opening is not limited", 128000, 2 * 400000, 0, 0, 128000 + (400000 - 128000) / 8},
      {"doubled then halved", 1000, 2 * (1000 - 24), 1, 1, 1000 - 3},
      {"doubled", 1000, 2 * (1000 - 24), 1, 0, 1000 - 6},
      {"halved, odd negative", 1000, 2 * (1000 - 24), 0, 1, 1000 - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke32(kFrameScaleBlock + 12, static_cast<u32>(c.c));
    poke32(kCameraDistanceTarget, static_cast<u32>(c.wanted));
    poke8(kDisplayFlag, c.display);
    poke32(kCameraPathStepped, c.stepped);
    const size_t follows = calls_of(func_88016ef8).size();
    ASSERT_FALSE(update().fault);
    EXPECT_EQ(word(kFrameScaleBlock + 12), c.after);
    EXPECT_EQ(word(kCameraPathStepped), 0);
    // When the path moved the camera in this frame, the heading follow is left out, so the two do
    // not both turn the yaw. The mark is cleared for the next frame.
    EXPECT_EQ(calls_of(func_88016ef8).size(), follows + (c.stepped == 0 ? 1 : 0));
  }
}

TEST_F(CameraUpdate, PitchShakeAndHeightLimits) {
  // The pitch target: distance / 16 + excess / 4 + the proximity term; a 16th of the way.
  poke32(kFrameScaleBlock + 12, 0x10000);
  poke32(kCameraDistanceTarget, 0x20000);
  proximity = 100000;
  poke32(kCameraPitch, 80000);
  ASSERT_FALSE(update().fault);
  // Both points are at height 0, below the reference level, so the excess adds nothing: (4096 +
  // 100000 - 80000) / 16 = 1506, which gives 81506.
  EXPECT_EQ(word(kCameraPitch), 80000 + ((0x1000 + 100000 - 80000) >> 4));
  // The ceiling.
  proximity = 2000000;
  poke32(kCameraPitch, 83000);
  ASSERT_FALSE(update().fault);
  EXPECT_EQ(word(kCameraPitch), 83067);

  // A shake value of 3 lifts the height by 768 in its frame only.
  proximity = 0;
  poke32(kTrackedY1, 0x10000);
  poke32(kTrackedY2, 0x10000);
  // The height starts on its target, 0x10000 + 0x5400, so the shake alone moves it: 3 * 256 = 768.
  write_words(kFrameScaleBlock, {0, 0x15400, 0, 0x10000});
  shake = 3;
  ASSERT_FALSE(update().fault);
  EXPECT_EQ(word(kFrameScaleBlock + 4), 0x15400 + 768);
  EXPECT_EQ(static_cast<s16>(peek16(kCameraShake)), 3);
  shake = 0;
  ASSERT_FALSE(update().fault);
  // The lift stays in the stored height, and the smoothing takes an eighth of it off in the next
  // frame, 96 of 768.
  EXPECT_EQ(word(kFrameScaleBlock + 4), 0x15400 + 768 + ((0 - 768) >> 3));

  // A ring-out fighter below the reference level: the pitch drops by at most 2000 a frame.
  poke8(kArenaOutFlag, 1);
  poke8(kArenaOutIndex, 0);
  poke32(kTrackedY1, 0x8000);
  poke32(kCameraPitch, 50000);
  ASSERT_FALSE(update().fault);
  EXPECT_EQ(word(kCameraPitch), 48000);

  // The height target's trapping addition: the excess wraps to a large positive value.
  poke8(kArenaOutFlag, 0);
  poke32(kSpriteBaseHeight, 0x7fff0000);
  // The two heights add up to exactly -2^31, which still fits, so the midpoint does not trap. Less
  // the reference level and 0xf230, the excess wraps to 0x40000dd0, and adding that to 0x7fff0000
  // overflows.
  poke32(kTrackedY1, static_cast<u32>(-0x40000000));
  poke32(kTrackedY2, static_cast<u32>(-0x40000000));
  const Result result = update();
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, Fault::Overflow);
  EXPECT_EQ(result.fault->pc, 0x88016b94u);
}

}  // namespace
