// Rasteriser family 1: the entries' rejection, sort, cases and one-row lines, the walkers' edges,
// the registers and frame, cycles; the six span routines called directly (ends, groups, clips,
// rows above and below the page, the third pair's open left end, darkening with masks that keep
// to their channels and masks that carry across pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "gen/vars/raster.h"

namespace raster_flat_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88014e00;
constexpr u16 kBackground = 0x5294;
constexpr u16 kColour = 0x1234;
// Each channel's bits 2..4: a quarter of each channel, no carries.
constexpr u64 kQuarterMask = 0x739c739c739c739cu;

struct Vertex {
  s32 x, y;
};

class Flat : public GuestTest {
 protected:
  Flat() {
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
    poke64(kShadowMask, kQuarterMask);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }

  auto pixel(s32 x, s32 y) { return peek16(kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x)); }

  Result triangle(GuestFn entry, std::array<Vertex, 3> v, u32 colour = kColour) {
    set32(R::a0, static_cast<u32>(v[0].x));
    set32(R::a1, static_cast<u32>(v[0].y));
    set32(R::a2, static_cast<u32>(v[1].x));
    set32(R::a3, static_cast<u32>(v[1].y));
    set32(R::t0, static_cast<u32>(v[2].x));
    set32(R::t1, static_cast<u32>(v[2].y));
    set32(R::v0, kPage);
    set(R::v1, colour);
    return run(entry);
  }

  // The covered columns [left, right] of each row, from a function of the row; every other
  // pixel keeps the background.
  void expect_rows(u16 colour, const std::function<std::pair<s32, s32>(s32)>& span) {
    u32 wrong = 0;
    for (s32 y = 0; y < 240; ++y) {
      const auto [l, r] = span(y);
      for (s32 x = 0; x < 320; ++x) {
        const u16 want = x >= l && x <= r ? colour : kBackground;
        if (pixel(x, y) != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << pixel(x, y);
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  u32 covered(u16 colour) {
    u32 n = 0;
    for (u32 i = 0; i < 320 * 240; ++i) n += peek16(kPage + 2 * i) == colour;
    return n;
  }
};

constexpr std::pair<s32, s32> kNone{1, 0};

// ---- Entries ------------------------------------------------------------------------------

TEST_F(Flat, TrianglesBeyondOneEdgeAreRejected) {
  struct Case {
    const char* name;
    std::array<Vertex, 3> v;
    u32 outcodes;  // cycles of the six outcodes
  };
  const Case cases[] = {
      {"left", {{{-1, 5}, {-300, 100}, {-2, 239}}}, 3 * (4 + 5)},
      {"right", {{{320, 5}, {1000, 100}, {400, 239}}}, 3 * (6 + 5)},
      {"above", {{{0, -1}, {319, -100}, {100, -5}}}, 3 * (5 + 4)},
      {"below", {{{0, 240}, {319, 500}, {-100, 241}}}, (5 + 6) * 2 + (4 + 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const GuestFn entry : {func_8801a280, func_8801a324, func_8801a3c8}) {
      poke32(kFlatRasterState, 0);
      poke32(kFlatRasterState + 4, 0);
      const Result r = triangle(entry, c.v);
      ASSERT_FALSE(r.fault.has_value());
      EXPECT_EQ(r.cycles, 41 + c.outcodes + 4 + 33);
      EXPECT_EQ(covered(kBackground), 320u * 240u);
      EXPECT_EQ(peek32(kStack - 0x80), kReturn);
      EXPECT_EQ(reg32(R::sp), kStack);
    }
    EXPECT_EQ(peek32(kFlatRasterState), 0x8801ae48u);
    EXPECT_EQ(peek32(kFlatRasterState + 4), 0x8801af80u);
  }
}

TEST_F(Flat, RightTriangleCoversTheSamePixelsInEveryVertexOrder) {
  std::array<Vertex, 3> v{{{0, 0}, {10, 0}, {0, 10}}};
  std::sort(v.begin(), v.end(), [](Vertex a, Vertex b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  int orders = 0;
  do {
    SCOPED_TRACE(orders);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
    triangle(func_8801a280, v);
    EXPECT_EQ(covered(kColour), 66u);
    expect_rows(kColour, [](s32 y) { return y <= 10 ? std::pair{0, 10 - y} : kNone; });
    ++orders;
  } while (std::next_permutation(v.begin(), v.end(),
                                 [](Vertex a, Vertex b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }));
  EXPECT_EQ(orders, 6);
}

TEST_F(Flat, EdgesFromAVertexFarAboveAndAMiddleVertexBelowThePage) {
  // Flat top at y = -1000: the right edge steps 1000 rows before row 0.
  triangle(func_8801a280, {{{100, -1000}, {0, -1000}, {0, 100}}});
  const s32 step = (-100 * 65536) / 1100;
  expect_rows(kColour, [&](s32 y) {
    if (y > 100) return kNone;
    return std::pair{0, ((100 << 16 | 0x8000) + (y + 1000) * step) >> 16};
  });

  // A middle vertex below row 239: the first span call stops at row 239, the second draws
  // nothing; nothing is written past the page.
  for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
  poke64(kPage + 640 * 240, 0x0123456789abcdefu);
  triangle(func_8801a280, {{{100, 300}, {10, 200}, {0, 400}}});
  const s32 long_step = (-10 * 65536) / 200;
  const s32 short_step = (90 * 65536) / 100;
  expect_rows(kColour, [&](s32 y) {
    if (y < 200) return kNone;
    const s32 start = 10 << 16 | 0x8000;
    return std::pair{(start + (y - 200) * long_step) >> 16, std::min((start + (y - 200) * short_step) >> 16, 319)};
  });
  EXPECT_EQ(peek64(kPage + 640 * 240), 0x0123456789abcdefu);
}

TEST_F(Flat, CollinearVerticesTakeTheSecondMemberAndDrawAThinLine) {
  const Result r = triangle(func_8801a280, {{{0, 0}, {10, 10}, {20, 20}}});
  expect_rows(kColour, [](s32 y) { return y <= 20 ? std::pair{y, y} : kNone; });
  // The general path with the second member, and its two span calls of 21 rows.
  const u32 rows = 11 * 28 + 11 * (3 + 4) + 10 * 28 + 10 * (3 + 4);
  EXPECT_EQ(r.cycles, 195 + 2 * (8 + 4) + rows);
}

TEST_F(Flat, OneRowTrianglesAreLinesInTheColourForEveryEntry) {
  struct Case {
    const char* name;
    std::array<Vertex, 3> v;
    std::pair<s32, s32> span;
    s32 row;
  };
  const Case cases[] = {
      {"inside", {{{20, 7}, {50, 7}, {5, 7}}}, {5, 50}, 7},
      {"clamped both ends", {{{-10, 7}, {400, 7}, {3, 7}}}, {0, 319}, 7},
      {"one pixel", {{{9, 0}, {9, 0}, {9, 0}}}, {9, 9}, 0},
      {"last row", {{{319, 239}, {300, 239}, {310, 239}}}, {300, 319}, 239},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const GuestFn entry : {func_8801a280, func_8801a324, func_8801a3c8}) {
      for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
      triangle(entry, c.v);
      expect_rows(kColour, [&](s32 y) { return y == c.row ? c.span : kNone; });
    }
  }
  // Rows 240 and -1: nothing (the three shared outcodes reject them).
  for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
  for (const s32 row : {240, -1}) {
    SCOPED_TRACE(row);
    triangle(func_8801a324, {{{5, row}, {400, row}, {-7, row}}});
    EXPECT_EQ(covered(kBackground), 320u * 240u);
  }
}

TEST_F(Flat, OneRowCycles) {
  // Equal rows exchange in all three compares (+21): (20,7), (50,7), (5,7); x0 <= x1 (no flat-top
  // exchange); the minimum replaced (5), the maximum kept (50); no clamp; 46 pixels.
  const Result r = triangle(func_8801a280, {{{5, 7}, {50, 7}, {20, 7}}});
  const u32 expected = 41 + 30 + 4 + 8 + 21 + 10 + 3 + 2 + 6 + 1 + 5 + 5 + 12 + 3 * 45 + 2 + 33;
  EXPECT_EQ(r.cycles, expected);
  expect_rows(kColour, [](s32 y) { return y == 7 ? std::pair{5, 50} : kNone; });
}

TEST_F(Flat, GeneralTriangleRegistersFrameAndCycles) {
  // The span routines are recorders that give a3 back as they would.
  for (const GuestFn member : {func_8801aa00, func_8801aaf0}) {
    stub(member, [](Context& c) {
      const s64 a3 = static_cast<s64>(c.gpr[R::a3]);
      c.gpr[R::a3] = kit::sx32(static_cast<u32>(std::min<s64>(a3, 239) + 1));
      c.gpr[R::t2] = 0xdead;
    });
  }
  struct Case {
    const char* name;
    std::array<Vertex, 3> v;
    GuestFn member;
    u32 cycles;
  };
  // V0 (10,10), V1 (100,50) or (0,50), V2 (40,100), given out of order.
  const Case cases[] = {{"long edge left", {{{100, 50}, {10, 10}, {40, 100}}}, func_8801aa00, 197 + 7},
                        {"long edge right", {{{0, 50}, {10, 10}, {40, 100}}}, func_8801aaf0, 195 + 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u64 before[32];
    for (int i = 1; i < 32; ++i) {
      if (i != R::sp && i != R::ra) ctx.gpr[i] = 0x5a5a5a5a00000000u | (0x80000000u + static_cast<u32>(i));
    }
    set32(R::a0, static_cast<u32>(c.v[0].x));
    set32(R::a1, static_cast<u32>(c.v[0].y));
    set32(R::a2, static_cast<u32>(c.v[1].x));
    set32(R::a3, static_cast<u32>(c.v[1].y));
    set32(R::t0, static_cast<u32>(c.v[2].x));
    set32(R::t1, static_cast<u32>(c.v[2].y));
    set32(R::v0, kPage);
    set(R::v1, 0x8001);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_8801a280);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    for (int i = 1; i < 32; ++i) EXPECT_EQ(ctx.gpr[i], kit::sx32(static_cast<u32>(before[i]))) << kGpr[i];
    // The frame: register n at 4n, the lowered sp at 0x74.
    EXPECT_EQ(peek32(kStack - 0x80), kReturn);
    for (int i = 1; i < 31; ++i) {
      const u32 want = i == R::sp ? kStack - 0x80 : static_cast<u32>(before[i]);
      EXPECT_EQ(peek32(kStack - 0x80 + 4 * i), want) << kGpr[i];
    }
    EXPECT_EQ(peek32(kFlatRasterState), 0x8801aa00u);
    EXPECT_EQ(peek32(kFlatRasterState + 4), 0x8801aaf0u);

    const auto& calls = calls_of(c.member);
    ASSERT_EQ(calls.size(), 2u);
    const s32 x1 = c.member == func_8801aa00 ? 100 : 0;
    const s32 long_step = (30 << 16) / 90;
    const s32 upper = ((x1 - 10) << 16) / 40;
    const s32 lower = ((40 - x1) << 16) / 50;
    const u32 start = 10 << 16 | 0x8000;
    const bool first = c.member == func_8801aa00;
    const Call& one = calls[0];
    EXPECT_EQ(one.reg(R::a0), kit::sx32(start));
    EXPECT_EQ(one.reg(R::a2), kit::sx32(start));
    EXPECT_EQ(one.reg(R::t0), kit::sx32(static_cast<u32>(long_step)));
    EXPECT_EQ(one.reg(R::t1), kit::sx32(static_cast<u32>(upper)));
    EXPECT_EQ(one.reg(R::a1), 10u);
    EXPECT_EQ(one.reg(R::a3), 50u);
    EXPECT_EQ(one.reg(R::v1), kit::sx32(kPage + 6400));
    EXPECT_EQ(one.reg(R::s4), 0xffffffff80018001u);
    EXPECT_EQ(one.reg(R::ra), kit::sx32(first ? 0x8801a85c : 0x8801a904));
    EXPECT_EQ(one.reg(R::sp), kit::sx32(kStack - 0x88));
    const Call& two = calls[1];
    EXPECT_EQ(two.reg(R::a2), kit::sx32((static_cast<u32>(x1) << 16 | 0x8000) + static_cast<u32>(lower)));
    EXPECT_EQ(two.reg(R::t0), kit::sx32(static_cast<u32>(long_step)));
    EXPECT_EQ(two.reg(R::t1), kit::sx32(static_cast<u32>(lower)));
    EXPECT_EQ(two.reg(R::a1), 51u);
    EXPECT_EQ(two.reg(R::a3), 100u);
    EXPECT_EQ(two.reg(R::ra), kit::sx32(first ? 0x8801a8c0 : 0x8801a968));
    // HI and LO: the lower short step's division.
    EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(lower)));
    EXPECT_EQ(ctx.hi, kit::sx32(static_cast<u32>(((40 - x1) << 16) % 50)));
    EXPECT_EQ(peek32(kFlatRasterState + 8), static_cast<u32>(x1));
    EXPECT_EQ(peek32(kFlatRasterState + 12), 40u);
    EXPECT_EQ(peek32(kFlatRasterState + 16), 100u);
    EXPECT_EQ(peek32(kFlatRasterState + 20), static_cast<u32>(long_step));
  }
}

TEST_F(Flat, WalkersServiceTheirCallsAndRunFromTheirOwnEntries) {
  stub(func_8801aa00, [](Context& c) { c.gpr[R::a3] = c.gpr[R::a3] + 1; });
  service_everywhere();
  // Flat bottom and flat top through the entry: the jal's service point.
  Result r = triangle(func_8801a280, {{{10, 10}, {50, 60}, {0, 60}}});
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801a280, 0x8801a614}));
  r = triangle(func_8801a280, {{{10, 10}, {0, 10}, {50, 60}}});
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801a280, 0x8801a650}));
  EXPECT_EQ(calls_of(func_8801aa00).size(), 2u);
  // The flat-bottom walker's own entry, returning to its caller.
  set32(R::a0, 0);
  set32(R::a1, 0);
  set32(R::a2, 20);
  set32(R::a3, 10);
  set32(R::t0, 0);
  set32(R::t1, 10);
  set32(R::v0, kPage);
  set32(R::ra, kReturn);
  set32(R::sp, kStack);
  r = run(func_8801a6dc);
  EXPECT_EQ(r.returned_to, kReturn);
  EXPECT_EQ(r.cycles, 25u + 4u);
  ASSERT_EQ(calls_of(func_8801aa00).size(), 3u);
  EXPECT_EQ(calls_of(func_8801aa00)[2].reg(R::t1), kit::sx32((20u << 16) / 10));
  EXPECT_EQ(calls_of(func_8801aa00)[2].reg(R::ra), kit::sx32(0x8801a740));
  EXPECT_EQ(reg32(R::sp), kStack);
}

TEST_F(Flat, MisalignedStackFaultsAtTheFirstStore) {
  set32(R::sp, kStack + 2);
  const Result r = triangle(func_8801a324, {{{0, 0}, {10, 0}, {0, 10}}});
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->pc, 0x8801a328u);
}

// ---- Span routines ------------------------------------------------------------------------

class Span : public Flat {
 protected:
  // One call: edges at columns `a` and `b` (a0 and a2) with zero steps, rows a1..a3.
  Result span(GuestFn member, s32 a, s32 b, s32 first, s32 last, s32 step_a = 0, s32 step_b = 0) {
    set32(R::a0, static_cast<u32>(a << 16 | 0x8000));
    set32(R::a2, static_cast<u32>(b << 16 | 0x8000));
    set32(R::t0, static_cast<u32>(step_a));
    set32(R::t1, static_cast<u32>(step_b));
    set32(R::a1, static_cast<u32>(first));
    set32(R::a3, static_cast<u32>(last));
    set32(R::v1, kPage + 640 * static_cast<u32>(first));
    set(R::s4, 0x1234123412341234u);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(member);
  }
};

u16 darken(u16 p, u64 mask) { return static_cast<u16>(p - ((p & mask) >> 2)); }

TEST_F(Span, OneRowEndsGroupsAndCycles) {
  struct Case {
    const char* name;
    GuestFn member;
    s32 a, b;  // columns of the edges in a0 and a2
    std::pair<s32, s32> drawn;
    u32 cycles;  // of the row, step included
  };
  const Case cases[] = {
      {"flat, full width", func_8801aa00, 0, 319, {0, 319}, 269},
      {"flat, clamped both ends", func_8801aa00, -40, 400, {0, 319}, 271},
      {"flat, columns 3 and 4", func_8801aa00, 3, 4, {3, 4}, 28 + 7},
      {"flat, one pixel", func_8801aa00, 17, 17, {17, 17}, 28 + 3 + 4},
      {"flat, three in a group", func_8801aa00, 8, 10, {8, 10}, 28 + 9 + 4},
      {"flat second, ends swapped", func_8801aaf0, 200, 5, {5, 200}, 28 + 3 * 48 + 7},
      {"flat, crossed", func_8801aa00, 9, 8, kNone, 28 + 3},
      {"flat second, crossed", func_8801aaf0, 5, 200, kNone, 28 + 3},
      {"left end beyond 319", func_8801aa00, 320, 330, kNone, 13},
      {"right end below 0", func_8801aa00, -10, -1, kNone, 15},
      {"open, beyond 318", func_8801ae48, 319, 330, kNone, 14},
      {"open, below 0", func_8801af80, -1, -10, kNone, 16},
      {"open, columns 2 to 4", func_8801ae48, 2, 4, {3, 4}, 30 + 7 * 0 + 15},
      {"open, two columns", func_8801ae48, 6, 7, kNone, 30 + 3},
      {"open, one column", func_8801af80, 6, 6, kNone, 30 + 3},
      {"open second, three columns", func_8801af80, 6, 4, {5, 6}, 30 + 7 * 2 + 4},
      {"open, from -1", func_8801ae48, -1, 2, {0, 2}, 30 + 7 * 3 + 4},
      {"open, from -2", func_8801ae48, -2, 2, {0, 2}, 31 + 7 * 3 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
    const Result r = span(c.member, c.a, c.b, 100, 100);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, 8 + c.cycles + 4);
    const bool dark = c.member != func_8801aa00 && c.member != func_8801aaf0;
    const u16 drawn = dark ? darken(kBackground, kQuarterMask) : kColour;
    expect_rows(drawn, [&](s32 y) { return y == 100 ? c.drawn : kNone; });
    EXPECT_EQ(reg(R::a3), 101u);
    EXPECT_EQ(reg(R::a1), 101u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
}

TEST_F(Span, ShadowFullWidthRowAndServicePoints) {
  service_everywhere();
  const Result r = span(func_8801abe0, 0, 319, 10, 11);
  EXPECT_EQ(r.cycles, 8 + 2 * 590 + 4);
  std::vector<u32> expected{0x8801abe0};
  for (int row = 0; row < 2; ++row) {
    expected.insert(expected.end(), 78, 0x8801aca0);
    if (row == 0) expected.push_back(0x8801acfc);
  }
  EXPECT_EQ(r.service_pcs, expected);
  const u16 dark = darken(kBackground, kQuarterMask);
  expect_rows(dark, [](s32 y) { return y == 10 || y == 11 ? std::pair{0, 319} : kNone; });
  // Pixel by pixel: one service point per pixel.
  const Result p = span(func_8801ad14, 6, 4, 20, 20);
  EXPECT_EQ(p.service_pcs, (std::vector<u32>{0x8801ad14, 0x8801ae1c, 0x8801ae1c, 0x8801ae1c}));
}

TEST_F(Span, RowRangeAboveAndBelowThePage) {
  // a3 = 300: rows up to 239, a3 back as 240.
  Result r = span(func_8801aa00, 0, 3, 230, 300);
  EXPECT_EQ(reg(R::a3), 240u);
  EXPECT_EQ(reg(R::a1), 240u);
  EXPECT_EQ(r.cycles, 8 + 1 + 10 * (28 + 3 * 4 + 4) + 4);
  expect_rows(kColour, [](s32 y) { return y >= 230 ? std::pair{0, 3} : kNone; });
  // a1 = 250, a3 = 260: nothing, a1 unchanged.
  for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
  r = span(func_8801aa00, 0, 3, 250, 260);
  EXPECT_EQ(reg(R::a3), 240u);
  EXPECT_EQ(reg(R::a1), 250u);
  EXPECT_EQ(r.cycles, 8 + 1 + 4);
  EXPECT_EQ(covered(kBackground), 320u * 240u);
  // a1 = -5: five rows stepped, the first drawn row is row 0 with the edges five steps on.
  r = span(func_8801aa00, 0, 10, -5, 2, 1 << 16, -(1 << 16));
  expect_rows(kColour, [](s32 y) { return y <= 2 ? std::pair{5 + y, 5 - y} : kNone; });
  EXPECT_EQ(reg32(R::a0), static_cast<u32>((8 << 16) | 0x8000));
  EXPECT_EQ(reg32(R::a2), static_cast<u32>((2 << 16) | 0x8000));
  EXPECT_EQ(reg32(R::v1), kPage + 640 * 3);
  EXPECT_EQ(r.cycles, 8 + 5 * 7 + (28 + 3 * 1 + 4) + (28 + 3) + (28 + 3) + 4);
}

TEST_F(Span, DarkeningOnTheWidePathCarriesAcrossPixels) {
  // Pixels of a row with bit 15 clear and set, under a mask that keeps to its channels and
  // one whose bits 0, 1 and 16, 17 carry into the neighbour's quarter.
  for (const u64 mask : {kQuarterMask, u64{0x0003ffff7fff0003}}) {
    SCOPED_TRACE(mask);
    poke64(kShadowMask, mask);
    std::vector<u16> row(320);
    for (u32 x = 0; x < 320; ++x) {
      row[x] = static_cast<u16>(x * 0x9e37 + 0x0101);
      poke16(kPage + 640 * 50 + 2 * x, row[x]);
    }
    // Wide path over columns 3..12: head group 0 from column 3, groups 1 and 2, tail to 12.
    span(func_8801abe0, 3, 12, 50, 50);
    // Pixel path in group 5: columns 21..22.
    span(func_8801abe0, 21, 22, 50, 50);
    // The model: four pixels a doubleword, the 64-bit shift over the whole group; the head and
    // tail keep the other bytes from s4 (here the head's old s4 is the pattern set by span()).
    auto group = [&](u32 g) {
      u64 x = 0;
      for (u32 i = 0; i < 4; ++i) x |= static_cast<u64>(row[4 * g + i]) << (16 * i);
      return x;
    };
    auto dark64 = [&](u64 x) { return x - static_cast<u64>(static_cast<s64>(mask & x) >> 2); };
    const u64 head = dark64((0x1234123412341234u & 0xffffffffffff0000u) | row[3]);
    std::vector<u16> want = row;
    want[3] = static_cast<u16>(head);
    for (const u32 g : {1u, 2u}) {
      const u64 d = dark64(group(g));
      for (u32 i = 0; i < 4; ++i) want[4 * g + i] = static_cast<u16>(d >> (16 * i));
    }
    const u64 last_middle = dark64(group(2));
    const u64 tail = dark64((last_middle & 0x0000ffffffffffffu) | static_cast<u64>(row[12]) << 48);
    want[12] = static_cast<u16>(tail >> 48);
    for (const u32 x : {21u, 22u}) {
      const s32 p = static_cast<s16>(row[x]);
      const s32 q = static_cast<s32>(static_cast<u32>(p) & static_cast<u32>(mask)) >> 2;
      want[x] = static_cast<u16>(p - q);
    }
    for (u32 x = 0; x < 320; ++x) EXPECT_EQ(peek16(kPage + 640 * 50 + 2 * x), want[x]) << "column " << x;
    if (mask == kQuarterMask) {
      // Each channel loses a quarter, and a zero pixel stays zero.
      for (const u32 x : {5u, 21u}) {
        if (row[x] & 0x8000) continue;
        for (const u32 shift : {0u, 5u, 10u}) {
          const u32 c = (row[x] >> shift) & 31;
          EXPECT_EQ((want[x] >> shift) & 31u, c - (c >> 2));
        }
      }
    }
  }
}

// ---- Runs through host bytes --------------------------------------------------------------

class FlatRuns : public ServiceSweep<Span> {};

TEST_F(FlatRuns, TrianglesStopAtEveryServicePoint) {
  // Rows of several groups with heads and tails at every offset, through the three entries.
  for (const GuestFn entry : {func_8801a280, func_8801a324, func_8801a3c8}) {
    sweep([&] {
      for (u32 i = 0; i < 320 * 12; ++i) poke16(kPage + 2 * i, kBackground);
      return triangle(entry, {{{1, 0}, {30, 5}, {9, 10}}});
    }, GuestBytes{kPage, 640 * 12});
  }
}

TEST_F(FlatRuns, RowEndsPastTheEndOfARamStoreThroughTheBoard) {
  // Columns 2..9 of a row whose last group lies past the end of the 512 KiB RAM: the head and
  // the group before it in RAM, the tail (columns 8 and 9, the doubleword's low half) through the
  // board.
  constexpr u32 kRow = 0x80080000 - 16;
  for (u32 i = 0; i < 8; ++i) poke16(kRow + 2 * i, kBackground);
  set32(R::a0, 2 << 16 | 0x8000);
  set32(R::a2, 9 << 16 | 0x8000);
  set32(R::t0, 0);
  set32(R::t1, 0);
  set32(R::a1, 7);
  set32(R::a3, 7);
  set32(R::v1, kRow);
  set(R::s4, 0x1234123412341234u);
  board.reply(0x80000, 0xaaaabbbbccccddddu);
  const Result r = run(func_8801aa00);
  ASSERT_FALSE(r.fault.has_value());
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(peek16(kRow + 2 * i), i < 2 ? kBackground : 0x1234) << i;
  ASSERT_EQ(r.accesses.size(), 2u);
  EXPECT_EQ(r.accesses[0], (Access{'r', 0x80000, 8, 0xaaaabbbbccccddddu, r.accesses[0].cycles}));
  EXPECT_EQ(r.accesses[1], (Access{'w', 0x80000, 8, 0xaaaabbbb12341234u, r.accesses[1].cycles}));
}

TEST_F(Flat, RegisterFrameAcrossTheEndOfARamSavesAndRestoresThroughTheBoard) {
  // The entry's frame from 0x8007ffc0: ra..t7 in RAM, s0..fp on the board, which gives each back.
  constexpr u32 kSp = 0x80080040;
  for (int i = 1; i < 32; ++i) {
    if (i != R::sp && i != R::ra) set32(static_cast<Reg>(i), 0x01010101u * static_cast<u32>(i));
  }
  set32(R::sp, kSp);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  // Rejected at once (all beyond the right border): the frame is stored and read back.
  set32(R::a0, 400);
  set32(R::a2, 400);
  set32(R::t0, 400);
  before[R::a0] = before[R::a2] = before[R::t0] = ctx.gpr[R::a0];
  std::vector<Reg> on_board = {R::k1};
  for (int i = R::s0; i <= R::fp; ++i) {
    if (i != R::k1) on_board.push_back(static_cast<Reg>(i));
  }
  for (const Reg reg : on_board) {
    board.reply(0x80000 + 4 * reg - 0x40, reg == R::sp ? kSp - 0x80 : reg32(reg));
  }
  const Result r = run(func_8801a280);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.returned_to, kReturn);
  std::vector<Access> writes;
  for (const Access& a : r.accesses) {
    if (a.kind == 'w') writes.push_back(a);
  }
  ASSERT_EQ(writes.size(), on_board.size());
  for (std::size_t k = 0; k < on_board.size(); ++k) {
    const Reg reg = on_board[k];
    EXPECT_EQ(writes[k].address, 0x80000u + 4 * reg - 0x40) << k;
    EXPECT_EQ(writes[k].value, reg == R::sp ? kSp - 0x80 : reg32(reg)) << k;
  }
  for (int i = R::v0; i <= R::t7; ++i) EXPECT_EQ(peek32(kSp - 0x80 + 4 * static_cast<u32>(i)), static_cast<u32>(before[i])) << i;
  for (int i = 1; i < 32; ++i) {
    if (i != R::ra) {
      EXPECT_EQ(ctx.gpr[i], before[i]) << i;
    }
  }
}

TEST_F(Flat, RegisterFrameOffTheRamsFaultsAtTheEntrysStoreOrTheRestoresLoad) {
  // Frames that do not lie in one RAM are stored and read back word by word: a store past the end
  // of kseg1 reports the entry's first store; the frame's fp read through a bad sp from the board
  // reports the restore.
  struct Case {
    const char* name;
    u32 sp;              // before the entry lowers it by 0x80
    u32 sp_slot;         // the board's reply for the sp slot, 0 when the frame faults first
    u32 pc, address;     // of the fault
  };
  const Case cases[] = {
      {"frame across the end of kseg1", 0xc0000010, 0, 0x8801a284, 0xc0000000},
      {"fp through a bad sp", 0x80080040, 0x00100000, 0x8801a658, 0x00100078},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(R::sp, c.sp);
    if (c.sp_slot != 0) board.reply(c.sp - 0x80 + 4 * R::sp, c.sp_slot);
    // All three vertices beyond the right border: rejected at once.
    const Result r = triangle(func_8801a280, {{{400, 0}, {400, 10}, {400, 20}}});
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, Fault::BadAddress);
    EXPECT_EQ(r.fault->pc, c.pc);
    EXPECT_EQ(r.fault->address, c.address);
  }
}

}  // namespace
