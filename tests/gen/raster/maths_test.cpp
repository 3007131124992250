// The maths routines: cosine and sine (exact folding cases, a sweep against a model of their
// reduction, folds and polynomials, negative angles, service points), the data entry in front of
// them, the view transform with point projection (each rejection test and its cycles, rounding
// modes, view_transform words, the frame, counts) and the distance and direction routine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"
#include "gen/vars/raster.h"

namespace raster_maths_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001300;

// The constants as the tests lay them out: the Maclaurin coefficients, k = 1/65536, and limits
// chosen so that every test of the projection can be reached.
constexpr float kTwoPiValue = 6.2831855f;
// This value and kHalfPiValue are exactly a half and a quarter of kTwoPiValue as floats, so
// folding two pi, or pi, gives exactly 0. The exact results and cycles of the folding cases rest
// on that.
constexpr float kPiValue = 3.1415927f;
constexpr float kHalfPiValue = 1.5707964f;
// The digit is the power of x that the coefficient multiplies. Cosine takes 1/2! to 1/8!, while
// sine takes 1/3! to 1/7!, because one factor x is taken out and multiplied in last.
constexpr float kC2 = 1.0f / 2, kC4 = 1.0f / 24, kC6 = 1.0f / 720, kC8 = 1.0f / 40320;
constexpr float kS2 = 1.0f / 6, kS4 = 1.0f / 120, kS6 = 1.0f / 5040;
constexpr float kK = 1.0f / 65536;
// The biases are added to the integer screen centre. With a centre of (1000, 2000) they give
// 1000.5 and 2000.25, fractions that make the rounding modes tell apart.
constexpr float kBiasX = 0.5f, kBiasY = 0.25f;
// Length given to the direction vector: a component of 0.6 becomes 0.6 * 4096 = 2457.6 before it
// is rounded to an integer.
constexpr float kDirection = 4096.0f;
constexpr float kLimit = 1.0e6f;
// Smallest depth that is still projected. The bound is inclusive: a depth of exactly 0.5 is
// visible, with a scale of 65536 / 0.5 = 131072.
constexpr float kNear = 0.5f;
constexpr float kMin = 2.0f;

// Comparing bit patterns rather than floats lets the tests tell -0.0 from 0.0 and catch a
// difference in the last bit.
u32 bits(float f) { return std::bit_cast<u32>(f); }
float value(u32 w) { return std::bit_cast<float>(w); }

// The cosine or sine as its description gives it, with what its cycles depend on.
struct Trig {
  float result;
  // The argument after reduction and folds, which the routine leaves in f12.
  float reduced;
  // 1 when the result is negated. In the sine it combines the sign of the argument with the fold
  // past pi.
  u32 t0;
  u32 cycles;
};

// Folds the angle into 0 to pi/2 and evaluates there. For x = 4.0 the fold past pi gives 2.2832,
// the fold past pi/2 gives 0.8584 and sets t0, so the result is -cos(0.8584) = -0.6536 after 43 +
// 1 + 3 = 47 cycles.
Trig model_cos(float x) {
  u32 cycles = 43;
  x = std::fabs(x);
  // The comparison is strict, so exactly two pi is left to the fold below. The loop needs a finite
  // x, small enough for the subtraction to change it.
  while (kTwoPiValue < x) {
    x = x - kTwoPiValue;
    cycles += 4;
  }
  // Cosine is symmetric about pi, so this fold needs no change of sign, unlike the same fold in
  // the sine.
  if (kPiValue < x) {
    x = kTwoPiValue - x;
    cycles += 1;
  }
  u32 t0 = 0;
  if (kHalfPiValue < x) {
    x = kPiValue - x;
    t0 = 1;
    cycles += 3;
  }
  // The powers x^2, x^4, x^6 and x^8. Each product and sum is a float step of its own in a fixed
  // order; regrouping them could change the last bits, which the tests compare.
  const float q = x * x, r = q * q, u = r * q, w = r * r;
  const float a = q * kC2, b = r * kC4, c = u * kC6, d = w * kC8;
  float f = 1.0f - a;
  f = f + b;
  f = f - c;
  f = f + d;
  return {t0 != 0 ? -f : f, x, t0, cycles};
}

Trig model_sin(float x) {
  u32 cycles = 42;
  u32 t0 = 0;
  // Negative zero is not less than zero, so it skips this branch, keeps its sign through the final
  // multiplication and comes out as -0.0 with t0 = 0.
  if (x < 0.0f) {
    x = std::fabs(x);
    t0 = 1;
    cycles += 2;
  }
  while (kTwoPiValue < x) {
    x = x - kTwoPiValue;
    cycles += 4;
  }
  if (kPiValue < x) {
    x = kTwoPiValue - x;
    // Toggled, not set, so that a negative argument and this fold cancel: for x = -4.0 t0 goes to
    // 1 and back to 0, and the result is +0.7568.
    t0 ^= 1;
    cycles += 2;
  }
  // Sine has the same value at x and pi - x, so t0 stays as it is here.
  if (kHalfPiValue < x) {
    x = kPiValue - x;
    cycles += 1;
  }
  const float q = x * x, r = q * q, u = r * q;
  const float a = q * kS2, b = r * kS4, c = u * kS6;
  float p = 1.0f - a;
  p = p + b;
  p = p - c;
  const float f = p * x;
  // The negation itself costs one cycle, so the count depends on the final t0, not on which
  // branches toggled it.
  cycles += t0;
  return {t0 != 0 ? -f : f, x, t0, cycles};
}

// Fixture that lays the constants into guest memory and sets the stack pointer, return address and
// rounding mode before each test. Its helpers load float arguments and check which registers a
// routine disturbed.
class Maths : public GuestTest {
 protected:
  Maths() {
    // Thirteen consecutive words from offset 0 to 0x30, cosine and sine coefficients interleaved.
    // The order is the layout the routines read, so an entry can't be moved or inserted without
    // shifting those after it.
    const float table[] = {kTwoPiValue, kPiValue, kHalfPiValue, kC2, kS2, kC4, kS4, kC6, kS6, kC8, kK, kBiasX, kBiasY};
    for (u32 i = 0; i < std::size(table); ++i) poke32(kMathsConstants + 4 * i, bits(table[i]));
    poke32(kMathsConstants + 0x38, bits(kDirection));
    poke32(kMathsConstants + 0x44, bits(kLimit));
    poke32(kMathsConstants + 0x48, bits(kNear));
    poke32(kMathsConstants + 0x4c, bits(kMin));
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    // The low two bits are the rounding mode; 0 is round to nearest.
    ctx.fcr31 = 0x01000000;
  }

  // Writes the whole 64-bit register and so clears its upper half. Snapshots for
  // expect_only_changed must therefore be taken after the arguments are set.
  void setf(Fpr f, float v) { ctx.fpr[f] = bits(v); }
  float getf(Fpr f) const { return value(static_cast<u32>(ctx.fpr[f])); }
  u32 getw(Fpr f) const { return static_cast<u32>(ctx.fpr[f]); }

  // Every register gets a pattern of its own, so that a change to one outside `gprs` / `fprs`
  // shows.
  void fill_registers() {
    // Call this before setting arguments, since it overwrites the argument registers too. Register
    // 0, sp and ra are left alone. The upper half of each general register pattern is not a sign
    // extension of the lower, so even a 32-bit write of the same low word shows.
    for (int i = 1; i < 32; ++i) {
      if (i != R::sp && i != R::ra) ctx.gpr[i] = 0x5a5a000000000000u | static_cast<u64>(i) * 0x01010101u;
    }
    for (int i = 0; i < 32; ++i) ctx.fpr[i] = 0xdead000000000000u | static_cast<u64>(i + 1) * 0x11111u;
  }
  // The two sets list registers that may change, not ones that must. The upper-half check also
  // covers the listed float registers, so a routine that wrote a full 64-bit value into one would
  // fail.
  void expect_only_changed(const u64 (&gpr)[32], const u64 (&fpr)[32], std::set<int> gprs, std::set<int> fprs) {
    for (int i = 0; i < 32; ++i) {
      if (gprs.count(i) == 0) {
        EXPECT_EQ(ctx.gpr[i], gpr[i]) << kGpr[i];
      }
      if (fprs.count(i) == 0) {
        EXPECT_EQ(ctx.fpr[i], fpr[i]) << "f" << i;
      }
      // Single-precision results change only the low word.
      EXPECT_EQ(ctx.fpr[i] >> 32, fpr[i] >> 32) << "f" << i;
    }
  }

  Result angle(GuestFn fn, float x) {
    setf(R::f12, x);
    return run(fn);
  }
};

// ---- Sine and cosine ----------------------------------------------------------------------

TEST_F(Maths, CosineAndSineOfTheFoldingAngles) {
  struct Case {
    const char* name;
    float x;
    float cos;
    u32 cos_t0, cos_cycles;
    float sin;
    u32 sin_t0, sin_cycles;
  };
  const float four_pi = 2 * kTwoPiValue;
  const Case cases[] = {
      {"zero", 0.0f, 1.0f, 0, 43, 0.0f, 0, 42},
      {"negative zero", -0.0f, 1.0f, 0, 43, -0.0f, 0, 42},
      // Not reduced by the loop; the fold past pi gives 0.
      {"two pi", kTwoPiValue, 1.0f, 0, 44, -0.0f, 1, 45},
      // Not folded past pi; the fold past pi/2 gives 0.
      {"pi", kPiValue, -1.0f, 1, 46, 0.0f, 0, 43},
      {"minus pi", -kPiValue, -1.0f, 1, 46, -0.0f, 1, 46},
      // One turn of the loop leaves two pi.
      {"four pi", four_pi, 1.0f, 0, 48, -0.0f, 1, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = angle(func_88019d50, c.x);
    EXPECT_EQ(getw(R::f0), bits(c.cos));
    EXPECT_EQ(reg(R::t0), c.cos_t0);
    EXPECT_EQ(r.cycles, c.cos_cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    r = angle(func_88019e1c, c.x);
    EXPECT_EQ(getw(R::f0), bits(c.sin));
    EXPECT_EQ(reg(R::t0), c.sin_t0);
    EXPECT_EQ(r.cycles, c.sin_cycles);
    EXPECT_EQ(getf(R::f12), 0.0f);
  }
}

TEST_F(Maths, CosineAndSineFollowTheirReductionFoldsAndPolynomials) {
  // The list holds pi/2 itself, which is not folded, and values on both sides of the folds. The
  // square of 1.0e-20 lies below the normal float range and vanishes against 1 in the polynomial.
  const float angles[] = {0.1f, 0.7f, 1.2f, kHalfPiValue, 1.6f, 2.0f, 3.0f, 3.2f, 4.0f, 4.7f,
                          5.5f, 6.2f, 7.0f, 10.0f, 25.0f, 100.0f, 1000.0f, 1.0e-20f};
  for (const float a : angles) {
    for (const float x : {a, -a}) {
      SCOPED_TRACE(x);
      fill_registers();
      setf(R::f12, x);
      u64 gpr[32], fpr[32];
      // Taken after f12 is set and before the run, so the argument counts as part of the starting
      // state.
      std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), gpr);
      std::copy(std::begin(ctx.fpr), std::end(ctx.fpr), fpr);
      const Trig c = model_cos(x);
      Result r = run(func_88019d50);
      EXPECT_EQ(getw(R::f0), bits(c.result));
      EXPECT_EQ(getw(R::f12), bits(c.reduced));
      EXPECT_EQ(reg(R::t0), c.t0);
      EXPECT_EQ(reg(R::at), 0xffffffff88030000u);
      EXPECT_EQ(r.cycles, c.cycles);
      // The library comparison stops at 30 because the rounding of each subtraction adds up over
      // many turns; larger angles are held to the model alone. The tolerance covers the cut-off
      // series, whose first missing sine term is about 0.00016 at pi/2.
      if (a < 30) {
        EXPECT_NEAR(getf(R::f0), std::cos(static_cast<double>(x)), 1e-3);
      }
      expect_only_changed(gpr, fpr, {R::at, R::t0}, {0, 2, 4, 6, 8, 10, 12, 14, 16});

      setf(R::f12, x);
      std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), gpr);
      std::copy(std::begin(ctx.fpr), std::end(ctx.fpr), fpr);
      const Trig s = model_sin(x);
      r = run(func_88019e1c);
      EXPECT_EQ(getw(R::f0), bits(s.result));
      EXPECT_EQ(getw(R::f12), bits(s.reduced));
      EXPECT_EQ(reg(R::t0), s.t0);
      EXPECT_EQ(reg(R::at), 0xffffffff88030000u);
      EXPECT_EQ(r.cycles, s.cycles);
      if (a < 30) {
        EXPECT_NEAR(getf(R::f0), std::sin(static_cast<double>(x)), 1e-3);
      }
      // f8 is absent here though the cosine may change it: the sine must leave it as it found it.
      expect_only_changed(gpr, fpr, {R::at, R::t0}, {0, 2, 4, 6, 10, 12, 14, 16});
      EXPECT_EQ(reg32(R::sp), kStack);
    }
    // Cosine even and sine odd, bit for bit; t0 tells whether the result was negated.
    angle(func_88019d50, a);
    const u32 cos_pos = getw(R::f0);
    angle(func_88019d50, -a);
    EXPECT_EQ(getw(R::f0), cos_pos);
    angle(func_88019e1c, a);
    const u32 sin_pos = getw(R::f0);
    const u64 t0_pos = reg(R::t0);
    angle(func_88019e1c, -a);
    // Only the sign bit may differ, which holds because the sign is applied after the polynomial
    // has been evaluated on the magnitude.
    EXPECT_EQ(getw(R::f0), sin_pos ^ 0x80000000u);
    EXPECT_EQ(reg(R::t0), t0_pos ^ 1);
  }
}

TEST_F(Maths, CosineAndSineOfNotANumber) {
  for (const GuestFn fn : {func_88019d50, func_88019e1c}) {
    const Result r = angle(fn, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(getf(R::f0)));
    // Comparisons with a NaN are false, so no loop turn, fold or negation happens and the cycles
    // are the bare 43 and 42.
    EXPECT_EQ(reg(R::t0), 0u);
    EXPECT_EQ(r.cycles, fn == func_88019d50 ? 43u : 42u);
  }
}

TEST_F(Maths, ReductionLoopsServiceTheirBackEdgeBetweenTurns) {
  service_everywhere();
  // 100 takes 15 turns of two pi: the back edge is taken 14 times.
  Result r = angle(func_88019d50, 100.0f);
  // The entry of the routine is the first service point; the back edges follow it.
  std::vector<u32> expected(1, 0x88019d50);
  expected.insert(expected.end(), 14, 0x88019d74);
  EXPECT_EQ(r.service_pcs, expected);
  // The sine takes the magnitude before its loop, so -100 needs the same 15 turns as 100.
  r = angle(func_88019e1c, -100.0f);
  expected.assign(1, 0x88019e1c);
  expected.insert(expected.end(), 14, 0x88019e58);
  EXPECT_EQ(r.service_pcs, expected);
  // No turn, no back edge.
  r = angle(func_88019e1c, 1.0f);
  EXPECT_EQ(r.service_pcs, std::vector<u32>{0x88019e1c});
}

TEST_F(Maths, DataWordsBeforeTheCosineFaultAtTheirCall) {
  set32(R::v1, 0x12345);
  const Result r = run(func_88019d04);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->pc, 0x88019d04u);
  EXPECT_EQ(r.fault->address, 0u);
  EXPECT_EQ(r.cycles, 2u);
  // The shift into at takes effect although the fault is reported at the entry address. 0x12345
  // shifted left by 21 keeps only its low 11 bits, 0x345, giving 0x68a00000.
  EXPECT_EQ(reg(R::at), kit::sx32(0x12345u << 21));
}

// ---- View transform and point projection --------------------------------------------------

constexpr u32 kPointsIn = 0x88084c00;
// The output starts 0xae0 bytes after the input, room for 232 points of 12 bytes before the two
// would overlap.
constexpr u32 kPointsOut = 0x880856e0;
constexpr s32 kOne = 65536;  // 1.0 in 16.16

// Host-side view parameters. Positions, distance, angles, focal and zoom are 16.16 fixed point,
// while the centre is in whole units. The defaults put the eye at z = 150 - 50 = 100, looking
// along increasing z.
struct Record {
  s32 x = 0, y = 0, z = 150 * kOne;  // target
  s32 distance = 50 * kOne;
  s32 yaw = 0, pitch = 0;
  s32 focal = kOne, zoom = kOne;
  s32 centre_x = 1000, centre_y = 2000;
  u16 count = 1;
};

class View : public Maths {
 protected:
  void write_record(const Record& v) {
    // The order of the words is the guest layout. The two 0xaaaa words fill places with no
    // parameter and carry their own offset, 0x18 and 0x24, so a stray read of one can be
    // recognised.
    write_words(kFrameScaleBlock, {static_cast<u32>(v.x), static_cast<u32>(v.y), static_cast<u32>(v.z),
                                   static_cast<u32>(v.distance), static_cast<u32>(v.yaw), static_cast<u32>(v.pitch),
                                   0xaaaa0018, static_cast<u32>(v.focal), static_cast<u32>(v.zoom), 0xaaaa0024,
                                   static_cast<u32>(v.centre_x), static_cast<u32>(v.centre_y)});
    // The count is only the low half of its word. The filler above it would turn a full-word read
    // into a huge count.
    poke32(kFrameScaleBlock + 48, 0xbbbb0000u | v.count);
  }
  void write_point(u32 i, float x, float y, float z) {
    // Input and output both step by 12 bytes. The output starts with marker words, so a word that
    // the routine leaves alone can be told from one it writes.
    write_words(kPointsIn + 12 * i, {bits(x), bits(y), bits(z)});
    write_words(kPointsOut + 12 * i, {0x11111111, 0x22222222, 0x33333333});
  }
  Result project() {
    set32(R::a0, kPointsIn);
    set32(R::a1, kPointsOut);
    set32(R::a2, kFrameScaleBlock);
    return run(func_88019f44);
  }
};

// Cosines and sines of angle 0 (43 and 42 cycles) around the routine's own 113.
constexpr u32 kCallAtZero = 113 + 2 * 43 + 2 * 42;

TEST_F(View, EachPointTestHasItsCyclesAndKeepsARejectedPointsPosition) {
  // Yaw and pitch 0, the eye 50 back from the target at z 150: depth is z - 100. F = 1 gives a
  // scale of 65536 / depth; the centre is (1000.5, 2000.25).
  struct Case {
    const char* name;
    s32 focal;
    float x, y, z;
    u32 cycles;  // of the point
    bool visible;
    // Screen position and scale, expected only of a visible point. A rejected one keeps the
    // markers in its first two words and gets a scale of 0.
    s32 sx, sy, scale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The largest float below 100.5, so its depth falls short of 0.5 by the smallest possible step.
  const float below_near = std::nextafter(100.5f, 0.0f);
  // The reciprocal is taken first and then multiplied, which fixes the rounding of 655.36 that the
  // last row builds on.
  const float s100 = (1.0f / 100.0f) * 65536.0f;
  // The cycles show the order of the tests: depth leaves at 29, screen x at 41, screen y at 45, a
  // negative scale at 48, a scale too large at 51, and a visible point runs to 56. An offset of
  // 2000 gives 2000 * 655.36 = 1310720, past the limit of 1000000; in y it is subtracted, so a
  // large negative position is rejected as well. A NaN in x leaves at the x test.
  const Case cases[] = {
      {"straight ahead", kOne, 0, 0, 200, 56, true, 1000, 2000, 655},
      {"at the near depth", kOne, 0, 0, 100.5f, 56, true, 1000, 2000, 131072},
      {"just below the near depth", kOne, 0, 0, below_near, 29, false, 0, 0, 0},
      {"screen x beyond the limit", kOne, 2000, 0, 200, 41, false, 0, 0, 0},
      {"screen y beyond the limit", kOne, 0, 2000, 200, 45, false, 0, 0, 0},
      {"negative scale", -kOne, 0, 0, 200, 48, false, 0, 0, 0},
      {"scale at the limit", 10000 * kOne, 0, 0, 200, 51, false, 0, 0, 0},
      {"not a number", kOne, nan, 0, 200, 41, false, 0, 0, 0},
      // World y below the eye: screen y grows.
      {"below and right", kOne, 3, -10, 200, 56, true, static_cast<s32>(std::nearbyint((s100 * 3.0f) * 1.0f + 1000.5f)),
       static_cast<s32>(std::nearbyint(2000.25f - (s100 * -10.0f) * 1.0f)), 655},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record v;
    v.focal = c.focal;
    write_record(v);
    write_point(0, c.x, c.y, c.z);
    const Result r = project();
    ASSERT_FALSE(r.fault.has_value());
    // With both angles 0 the fixed part is 113 + 86 + 84 = 283 cycles, so a visible point makes
    // 339 in all.
    EXPECT_EQ(r.cycles, kCallAtZero + c.cycles);
    EXPECT_EQ(peek32(kPointsOut + 0), c.visible ? static_cast<u32>(c.sx) : 0x11111111u);
    EXPECT_EQ(peek32(kPointsOut + 4), c.visible ? static_cast<u32>(c.sy) : 0x22222222u);
    EXPECT_EQ(peek32(kPointsOut + 8), static_cast<u32>(c.scale));
  }
}

TEST_F(View, ConversionsRoundByTheFloatingPointMode) {
  // Screen (1000.5, 2000.25), scale 655.36, under each rounding mode.
  struct Case {
    u32 mode;
    s32 x, y, scale;
  };
  // 1000.5 is a tie, and rounding to nearest takes it to the even 1000; only mode 2, upward, moves
  // all three values. Modes 1 and 3 agree because the values are positive.
  const Case cases[] = {{0, 1000, 2000, 655}, {1, 1000, 2000, 655}, {2, 1001, 2001, 656}, {3, 1000, 2000, 655}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ctx.fcr31 = 0x01000000 | c.mode;
    write_record(Record{});
    write_point(0, 0, 0, 200);
    project();
    EXPECT_EQ(peek32(kPointsOut + 0), static_cast<u32>(c.x));
    EXPECT_EQ(peek32(kPointsOut + 4), static_cast<u32>(c.y));
    EXPECT_EQ(peek32(kPointsOut + 8), static_cast<u32>(c.scale));
    // The routine must leave the rounding mode as its caller set it.
    EXPECT_EQ(ctx.fcr31 & 3, c.mode);
  }
}

TEST_F(View, TransformWordsFrameAndRegisters) {
  // The cosines and sines are recorders that answer values of their own.
  const float cosines[] = {0.6f, 0.28f};
  // Paired with the cosines these lie on the unit circle: 0.6 with 0.8 and 0.28 with 0.96. All
  // four differ, so a swapped factor shows in the transform words.
  const float sines[] = {0.8f, 0.96f};
  std::vector<float> cos_args, sin_args;
  stub(func_88019d50, [&](Context& c) {
    // Replaces only the low word of f0, as the real routine does, so the upper-half check still
    // holds. The index is the number of earlier calls, which is why the argument is recorded
    // afterwards; the two answers allow for exactly two calls.
    c.fpr[0] = (c.fpr[0] & ~u64{0xffffffff}) | bits(cosines[cos_args.size()]);
    cos_args.push_back(value(static_cast<u32>(c.fpr[12])));
  });
  stub(func_88019e1c, [&](Context& c) {
    c.fpr[0] = (c.fpr[0] & ~u64{0xffffffff}) | bits(sines[sin_args.size()]);
    sin_args.push_back(value(static_cast<u32>(c.fpr[12])));
  });
  Record v;
  v.x = 3 * kOne;
  v.y = 5 * kOne;
  v.z = 7 * kOne;
  v.distance = 10 * kOne;
  v.yaw = 0x12345;
  // A negative angle checks that the fixed-point word is converted as signed: -0x6789 / 65536 is
  // about -0.404.
  v.pitch = -0x6789;
  v.focal = 2 * kOne;
  v.zoom = 3 * kOne;
  v.centre_x = 100;
  v.centre_y = -200;
  v.count = 0;
  write_record(v);
  // Marker in the one word of the twelve that the routine must not write; it is checked again
  // after the run.
  poke32(kViewTransform + 0x24, 0xcafef00d);
  const float d = 10.0f;
  // The first three words are the eye: 3 - 8 * 0.28 = 0.76, 5 + 9.6 = 14.6 and 7 - 6 * 0.28 =
  // 5.32. Then come cosine and sine of yaw, those of pitch, focal, zoom, the untouched word and
  // the biased centre. The brackets fix the order of rounding, since the words are compared bit
  // for bit.
  const float expected[12] = {3.0f - (d * 0.8f) * 0.28f, 5.0f + d * 0.96f, 7.0f - (d * 0.6f) * 0.28f,
                              0.6f, 0.8f, 0.28f, 0.96f, 2.0f, 3.0f, 0, kBiasX + 100.0f, kBiasY + -200.0f};
  // The one point lies at the eye, so behind the near depth.
  write_point(0, expected[0], expected[1], expected[2]);
  fill_registers();
  // Distinct patterns in f20 to f30, so that the saved words in the frame can be matched to their
  // registers one by one.
  for (int i = 20; i <= 30; i += 2) ctx.fpr[i] = 0x7777000000000000u | static_cast<u64>(i) * 0x1010101u;
  ctx.fcr31 = 0x01000000;
  u64 gpr[32], fpr[32];
  set32(R::a0, kPointsIn);
  set32(R::a1, kPointsOut);
  set32(R::a2, kFrameScaleBlock);
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), gpr);
  std::copy(std::begin(ctx.fpr), std::end(ctx.fpr), fpr);
  const Result r = run(func_88019f44);
  ASSERT_FALSE(r.fault.has_value());

  // Each angle to both of its calls, with their return addresses.
  const float a = static_cast<float>(0x12345) * kK;
  const float b = static_cast<float>(-0x6789) * kK;
  EXPECT_EQ(cos_args, (std::vector<float>{a, b}));
  EXPECT_EQ(sin_args, (std::vector<float>{a, b}));
  const auto& cos_calls = calls_of(func_88019d50);
  const auto& sin_calls = calls_of(func_88019e1c);
  ASSERT_EQ(cos_calls.size(), 2u);
  ASSERT_EQ(sin_calls.size(), 2u);
  // The return addresses rise from cosine to sine of yaw and then cosine to sine of pitch, which
  // pins the interleaving that the separate argument lists can't show.
  EXPECT_EQ(cos_calls[0].reg(R::ra), kit::sx32(0x88019f80));
  EXPECT_EQ(sin_calls[0].reg(R::ra), kit::sx32(0x88019f90));
  EXPECT_EQ(cos_calls[1].reg(R::ra), kit::sx32(0x88019fac));
  EXPECT_EQ(sin_calls[1].reg(R::ra), kit::sx32(0x88019fbc));
  EXPECT_EQ(cos_calls[0].reg(R::sp), kit::sx32(kStack - 72));

  for (u32 i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    if (i == 9) {
      EXPECT_EQ(peek32(kViewTransform + 0x24), 0xcafef00du);
    } else {
      EXPECT_EQ(peek32(kViewTransform + 4 * i), bits(expected[i]));
    }
  }

  // The frame holds ra and f20..f30; all come back, as does sp.
  EXPECT_EQ(peek32(kStack - 72 + 44), kReturn);
  // Only the low word of each even register is saved, four bytes apart.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(peek32(kStack - 72 + 48 + 4 * i), static_cast<u32>(fpr[20 + 2 * i]));
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(r.returned_to, kReturn);
  // A count of 0 projects one point.
  EXPECT_EQ(reg32(R::a0), kPointsIn + 12);
  EXPECT_EQ(reg32(R::a1), kPointsOut + 12);
  // The counter drops by one per point, so a count of 0 ends at -1, whereas the run with three
  // points below ends at 0.
  EXPECT_EQ(reg(R::a3), ~u64{0});
  EXPECT_EQ(reg(R::t1), 0x40000000u);
  EXPECT_EQ(reg(R::at), 0xffffffff88030000u);
  // a2, sp, ra and f20 to f30 are not listed, so they must come back whole.
  expect_only_changed(gpr, fpr, {R::at, R::t0, R::t1, R::a0, R::a1, R::a3},
                      {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 29});
  // The recorders cost nothing: the routine's own stretches and the rejected point.
  EXPECT_EQ(peek32(kPointsOut + 8), 0u);
  EXPECT_EQ(r.cycles, 113u + 29u);
}

TEST_F(View, PointsInOrderWithServicePointsBetweenThem) {
  service_everywhere();
  Record v;
  v.count = 3;
  write_record(v);
  write_point(0, 0, 0, 100.25f);  // behind the near depth
  write_point(1, 0, 0, 200);      // visible
  write_point(2, 2000, 0, 200);   // beyond the limit in x
  write_point(3, 0, 0, 200);      // past the count
  const Result r = project();
  // The entry, the four cosine and sine entries, then two back edges: three points need only two
  // returns to the top of the loop.
  EXPECT_EQ(r.service_pcs,
            (std::vector<u32>{0x88019f44, 0x88019d50, 0x88019e1c, 0x88019d50, 0x88019e1c, 0x8801a1bc, 0x8801a1bc}));
  EXPECT_EQ(r.cycles, kCallAtZero + 29 + 56 + 41);
  // The rejected first and third points have only their third word cleared, and the fourth, past
  // the count, keeps all its markers.
  const u32 expected[12] = {0x11111111, 0x22222222, 0, 1000, 2000, 655, 0x11111111, 0x22222222, 0,
                            0x11111111, 0x22222222, 0x33333333};
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(peek32(kPointsOut + 4 * i), expected[i]) << "word " << i;
  EXPECT_EQ(reg32(R::a0), kPointsIn + 36);
  EXPECT_EQ(reg32(R::a1), kPointsOut + 36);
  EXPECT_EQ(reg(R::a3), 0u);
}

// The point must be a visible one: a rejected point leaves its first two output words alone, so
// the first store would be to a different address.
TEST_F(View, MisalignedOutputFaultsAtItsFirstStore) {
  write_record(Record{});
  write_point(0, 0, 0, 200);
  set32(R::a0, kPointsIn);
  set32(R::a1, kPointsOut + 2);
  set32(R::a2, kFrameScaleBlock);
  const Result r = run(func_88019f44);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->address, kPointsOut + 2);
}

// ---- Distance and direction ---------------------------------------------------------------

TEST_F(Maths, DistanceAndDirection) {
  struct Case {
    const char* name;
    s32 px, py, qx, qy;
    u32 mode;
    bool too_close;
    // Rounded distance, then the components of the direction from p to q scaled to 4096.
    s32 d, ux, uy;
  };
  const s32 big = 1 << 24;
  // A distance of exactly 2 is accepted, as the minimum is inclusive. The last row shows that the
  // direction uses the unrounded distance: 2 / 2.828 * 4096 = 2896.3 gives 2896, while dividing by
  // the rounded 3 would give 2731.
  const Case cases[] = {
      {"same point", 5, 7, 5, 7, 0, true, 0, 0, 0},
      {"below the minimum", -5, 7, -4, 8, 0, true, 0, 0, 0},
      {"at the minimum", 5, 7, 7, 7, 0, false, 2, 4096, 0},
      {"64 along x", 10, 20, 74, 20, 0, false, 64, 4096, 0},
      {"64 back along x", 74, 20, 10, 20, 0, false, 64, -4096, 0},
      {"64 along y", -3, -100, -3, -36, 0, false, 64, 0, 4096},
      {"64 back along y", -3, -36, -3, -100, 0, false, 64, 0, -4096},
      // The points lose their low bits before the difference: 2^24 + 1 -> 2^24, 2^24 + 67 -> 2^24 + 68.
      {"beyond 2^24", big + 1, -big, big + 67, -big, 0, false, 68, 4096, 0},
      // 3-4-5: 0.6 and 0.8 of 4096 are 2457.6 and 3276.8.
      {"to nearest", 0, 0, 3, 4, 0, false, 5, 2458, 3277},
      {"toward zero", 0, 0, 3, 4, 1, false, 5, 2457, 3276},
      {"toward minus infinity", 0, 0, -3, -4, 3, false, 5, -2458, -3277},
      {"to nearest, diagonal", 0, 0, 2, 2, 0, false, 3, 2896, 2896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.fcr31 = 0x01000000 | c.mode;
    fill_registers();
    set32(R::v0, static_cast<u32>(c.px));
    set32(R::v1, static_cast<u32>(c.py));
    set32(R::a0, static_cast<u32>(c.qx));
    set32(R::a1, static_cast<u32>(c.qy));
    u64 gpr[32], fpr[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), gpr);
    std::copy(std::begin(ctx.fpr), std::end(ctx.fpr), fpr);
    const Result r = run(func_8801a1e8);
    EXPECT_EQ(r.returned_to, kReturn);
    // Below the minimum the routine leaves early with 0 in f0. f1 and f2 then hold working values,
    // the minimum and the first x coordinate, and not a direction.
    if (c.too_close) {
      EXPECT_EQ(getw(R::f0), 0u);
      EXPECT_EQ(getw(R::f1), bits(kMin));
      EXPECT_EQ(getw(R::f2), bits(static_cast<float>(c.px)));
      EXPECT_EQ(reg(R::at), 0x3f800000u);
      EXPECT_EQ(r.cycles, 25u);
    } else {
      // The results are integers held in float registers, so they are read as raw words and not
      // through getf.
      EXPECT_EQ(static_cast<s32>(getw(R::f0)), c.d);
      EXPECT_EQ(static_cast<s32>(getw(R::f1)), c.ux);
      EXPECT_EQ(static_cast<s32>(getw(R::f2)), c.uy);
      EXPECT_EQ(reg(R::at), 0xffffffff88030000u);
      EXPECT_EQ(r.cycles, 34u);
    }
    // Only at may change among the general registers, so the four coordinates are still in v0, v1,
    // a0 and a1 afterwards.
    expect_only_changed(gpr, fpr, {R::at}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  }
}

}  // namespace
