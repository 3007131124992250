// The zoom transition: the set-up's descriptor and increments (and its divisions by a zero step
// count), the frames against a recorder of the scaled copy, and the scaled copy itself on a
// small source with a guard band around the destination.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/shell.h"

namespace shell_zoom_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Guest zoom code is driven through its registers and the descriptor at kZoomDescriptor. The
// set-up fills the descriptor with 16.16 positions and magnifications, a step count and
// increments. A frame call turns the current position into a destination address, passes it to the
// scaled copy and moves on; once no steps are left it draws from the end fields and returns 1 in
// v0. Frame tests therefore need a set-up or hand-poked fields first and stub the copy, while the
// copy's own test runs it for real.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
constexpr u32 kSource = 0x883d0000 + 640 * 10 + 2 * 20;

class ShellZoom : public GuestTest {
 protected:
  void SetUp() override {
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  // Start (0, 0) at 1.0 to end (100, 50) at 2.0 in `steps` steps, a 30 x 20 source.
  Result setup(u32 steps) {
    set32(R::a1, 30);
    set32(R::a2, 20);
    set32(R::s2, kSource);
    set32(R::s3, 0);
    set32(R::s4, 0);
    set32(R::s5, 0x10000);
    set32(R::s6, 100);
    set32(R::s7, 50);
    set32(R::t8, 0x20000);
    set32(R::t9, steps);
    return run(func_8802a2e8);
  }
  // Offsets 12 to 20 hold the current x, y and magnification, 24 to 32 the end values, 36 the
  // steps left and 40 to 48 the increments.
  auto field(u32 offset) { return peek32(kZoomDescriptor + offset).as<s32>(); }
};

TEST_F(ShellZoom, SetUpStoresThe1616FormsAndTheIncrements) {
  poke32(kZoomDescriptor + 4, 0xabcdef01);
  const Result r = setup(4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(peek16(kZoomDescriptor + 0), 30u);
  EXPECT_EQ(peek16(kZoomDescriptor + 2), 20u);
  EXPECT_EQ(peek32(kZoomDescriptor + 4), 0xabcdef01u);  // not the zoom's
  EXPECT_EQ(peek32(kZoomDescriptor + 8), kSource);
  // 819200 is 12.5 in 16.16, 50 rows over 4 steps; 16384 is 0.25, the rise of 1.0 over 4 steps.
  const s32 expected[] = {0, 0, 0x10000, 100 << 16, 50 << 16, 0x20000, 4, 25 << 16, 819200, 16384};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(field(12 + 4 * i), expected[i]) << "offset " << 12 + 4 * i;
  EXPECT_EQ(reg(R::k0), u64{25} << 16);
  EXPECT_EQ(reg(R::k1), 819200u);
  EXPECT_EQ(reg(R::gp), 16384u);
  EXPECT_EQ(reg(R::s6), u64{100} << 16);
  EXPECT_EQ(reg32(R::a0), kZoomDescriptor);
  // The magnification is divided last, so LO and HI keep its quotient and its zero remainder.
  EXPECT_EQ(ctx.lo, 16384u);
  EXPECT_EQ(ctx.hi, 0u);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(ShellZoom, SetUpWithZeroStepsKeepsHiAndLo) {
  // The divisions by zero leave HI and LO alone, so all three increments come out as the value
  // seeded in LO.
  ctx.lo = 0x1234567;
  ctx.hi = 0x7654321;
  const Result r = setup(0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(reg(R::k0), 0x1234567u);
  EXPECT_EQ(reg(R::k1), 0x1234567u);
  EXPECT_EQ(reg(R::gp), 0x1234567u);
  EXPECT_EQ(ctx.hi, 0x7654321u);
  EXPECT_EQ(field(36), 0);
}

TEST_F(ShellZoom, FramesStepFromTheStartToTheExactEnd) {
  ASSERT_FALSE(setup(4).fault);
  stub(func_8802a218, [](Context& c) { c.gpr[R::t0] = 0; c.gpr[R::v1] = 0; });
  constexpr u32 kPage = 0x80030000;
  struct Frame {
    u32 x, y, m, v0;
  };
  // A frame draws first and moves afterwards, so the first one sits at the start. Fractions are
  // cut: y 12.5 gives 12 and 37.5 gives 37. The fifth frame finds no steps left, and a further
  // call repeats it.
  const Frame frames[] = {{0, 0, 0x10000, 0},   {25, 12, 0x14000, 0},  {50, 25, 0x18000, 0},
                          {75, 37, 0x1c000, 0}, {100, 50, 0x20000, 1}, {100, 50, 0x20000, 1}};
  for (const Frame& f : frames) {
    SCOPED_TRACE(testing::Message() << "frame at " << f.x << ", " << f.y);
    set32(R::s1, kPage);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const std::size_t before = calls_of(func_8802a218).size();
    const Result r = run(func_8802a334);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(calls_of(func_8802a218).size(), before + 1);
    const Call& copy = calls_of(func_8802a218).back();
    // Registers are 64 bits wide and hold 32-bit addresses sign-extended, hence sx32. Frame (25,
    // 12) lies 640 * 12 + 2 * 25 = 7730 bytes into the page.
    EXPECT_EQ(copy.reg(R::t2), kit::sx32(kPage + 640 * f.y + 2 * f.x));
    EXPECT_EQ(copy.reg(R::t3), f.m);
    EXPECT_EQ(copy.reg(R::a0), kit::sx32(kSource));
    EXPECT_EQ(copy.reg(R::a1), 30u);
    EXPECT_EQ(copy.reg(R::a2), 20u);
    EXPECT_EQ(reg(R::v0), f.v0);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
    // The copy was given the source address in a0, so the frame has to put the descriptor's
    // address back.
    EXPECT_EQ(reg32(R::a0), kZoomDescriptor);
  }
  EXPECT_EQ(field(36), 0);  // steps left
  EXPECT_EQ(field(12), 100 << 16);
}

TEST_F(ShellZoom, DestinationTruncatesTowardMinusInfinity) {
  stub(func_8802a218);
  constexpr u32 kPage = 0x80040000;
  struct Case {
    s32 x, y;
    s32 offset;
  };
  // -0x8000 is -0.5 and must become -1, where rounding toward zero would give 0. -(5 << 16) - 1
  // lies just below -5 and becomes -6, or -12 bytes.
  const Case cases[] = {
      {3 << 16, 0, 6},
      {(3 << 16) + 0xffff, 1 << 16, 640 + 6},
      {-0x8000, 0, -2},
      {0, -0x8000, -640},
      {-(5 << 16) - 1, -(2 << 16), -2 * 640 - 12},
  };
  for (const Case& c : cases) {
    for (const bool end : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (end ? " end" : " step"));
      // The steps-left word selects the position: 0 takes the end fields at 24 and 28, 1 the
      // current ones at 12 and 16.
      poke32(kZoomDescriptor + (end ? 24 : 12), static_cast<u32>(c.x));
      poke32(kZoomDescriptor + (end ? 28 : 16), static_cast<u32>(c.y));
      poke32(kZoomDescriptor + 36, end ? 0 : 1);
      set32(R::s1, kPage);
      set32(R::sp, kStack);
      ASSERT_FALSE(run(func_8802a334).fault);
      EXPECT_EQ(calls_of(func_8802a218).back().reg(R::t2), kit::sx32(kPage + static_cast<u32>(c.offset)));
    }
  }
}

// A 10 x 4 source whose pixel (i, j) is 0x100 j + i + 1, drawn into a guarded destination.
class ShellZoomCopy : public GuestTest {
 protected:
  static constexpr u32 kSrc = 0x883d0000 + 640 * 4 + 2 * 8;
  static constexpr u32 kDestPage = 0x88300000;
  static constexpr u32 kDest = kDestPage + 640 * 30 + 2 * 40;
  static constexpr u16 kGuard = 0xeeee;

  void SetUp() override {
    for (u32 j = 0; j < 4; ++j) {
      // The value names its own row and column, and no source pixel equals the guard.
      for (u32 i = 0; i < 10; ++i) poke16(kSrc + 640 * j + 2 * i, static_cast<u16>(0x100 * j + i + 1));
    }
    for (u32 p = 0; p < 640 * 60; p += 2) poke16(kDestPage + p, kGuard);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  auto dest(u32 i, u32 j) { return peek16(kDest + 640 * j + 2 * i); }
};

TEST_F(ShellZoomCopy, MagnificationScalesByNearestNeighbour) {
  struct Case {
    u32 m;
    u32 width, rows;
    u32 (*source)(u32);
    u32 s;
  };
  // `s` is the source step per destination pixel, 1 / M in 16.16, so 2.0 gives 0x8000. At 2.0,
  // destination pixel (5, 3) comes from source pixel (2, 1), whose value is 0x103.
  const Case cases[] = {
      {0x10000, 10, 4, [](u32 v) { return v; }, 0x10000},
      {0x20000, 20, 8, [](u32 v) { return v >> 1; }, 0x8000},
      {0x8000, 5, 2, [](u32 v) { return 2 * v; }, 0x20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "M " << c.m);
    // Repaints the guard, since the previous case has drawn over part of it.
    SetUp();
    set32(R::a0, kSrc);
    set32(R::a1, 10);
    set32(R::a2, 4);
    set32(R::t2, kDest);
    set32(R::t3, c.m);
    const Result r = run(func_8802a218);
    ASSERT_FALSE(r.fault);
    for (s32 j = -1; j <= static_cast<s32>(c.rows); ++j) {
      // Both loops run from -1 to one past the size to check a ring of guard pixels. The -1 wraps
      // when cast to u32, and the address sum in dest() wraps back to the pixel or row before.
      for (s32 i = -1; i <= static_cast<s32>(c.width); ++i) {
        const bool inside = i >= 0 && j >= 0 && i < static_cast<s32>(c.width) && j < static_cast<s32>(c.rows);
        const u16 expected =
            inside ? static_cast<u16>(0x100 * c.source(static_cast<u32>(j)) + c.source(static_cast<u32>(i)) + 1) : kGuard;
        ASSERT_EQ(dest(static_cast<u32>(i), static_cast<u32>(j)), expected) << "pixel " << i << ", " << j;
      }
    }
    // t3 goes in as the magnification and comes out as its reciprocal.
    EXPECT_EQ(reg(R::t3), c.s);
    EXPECT_EQ(reg32(R::t2), kDest + 640 * c.rows);
    EXPECT_EQ(reg32(R::a0), kSrc);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(r.returned_to, kCaller);
  }
}

}  // namespace
