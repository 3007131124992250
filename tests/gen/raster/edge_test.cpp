// Edge smoothing: the mixes on known pixels, steep edges with every quarter in both rasterisers,
// vertical edges, shallow runs with n = 2 and n = 3, the worked clipped runs, edges above and
// below the page, the page borders never written, edges wider than 32767; the entry's
// rejections, its horizontal test, the order of the ends, registers and cycles.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"

namespace raster_edge_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88014e00;
constexpr u32 kExit = 0x8801ce88;

u16 pattern(s32 x, s32 y) { return static_cast<u16>((x * 0x0421 + y * 0x1087 + (x * y) * 3) & 0xffff); }

u32 sx(u16 p) { return static_cast<u32>(static_cast<s32>(static_cast<s16>(p))); }
u16 m31(u16 a, u16 b) { return static_cast<u16>(sx(a) - ((sx(a) >> 2) & 0x1ce7) + ((sx(b) >> 2) & 0x1ce7)); }
u16 m11(u16 a, u16 b) { return static_cast<u16>(((sx(a) >> 1) & 0x3def) + ((sx(b) >> 1) & 0x3def)); }

// What a run pixel with fraction s makes of the neighbour-row pixel n below or above l.
std::optional<u16> run_mix(s32 s, u16 l, u16 n) {
  switch ((s >> 14) & 3) {
    case 0:
      return std::nullopt;
    case 1:
      return m31(n, l);
    case 2:
      return m11(l, n);
    default:
      return m31(l, n);
  }
}

using Pixels = std::map<std::pair<s32, s32>, u16>;  // (x, y) -> value expected

class Edge : public GuestTest {
 protected:
  Edge() {
    fill_page();
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }
  void fill_page() {
    for (s32 y = 0; y < 240; ++y) {
      for (s32 x = 0; x < 320; ++x) poke16(address(x, y), pattern(x, y));
    }
  }
  static u32 address(s32 x, s32 y) { return kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x); }
  auto pixel(s32 x, s32 y) { return peek16(address(x, y)); }
  u16 p(s32 x, s32 y) const { return pattern(x, y); }

  Result edge(GuestFn fn, s32 x1, s32 y1, s32 x2, s32 y2) {
    set32(R::a0, static_cast<u32>(x1));
    set32(R::a1, static_cast<u32>(y1));
    set32(R::a2, static_cast<u32>(x2));
    set32(R::a3, static_cast<u32>(y2));
    set32(R::v0, kPage);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(fn);
  }

  // Every pixel of the page: the changed ones as listed, all others the pattern.
  void expect_page(const Pixels& changed) {
    u32 wrong = 0;
    for (s32 y = 0; y < 240; ++y) {
      for (s32 x = 0; x < 320; ++x) {
        const auto it = changed.find({x, y});
        const u16 want = it != changed.end() ? it->second : pattern(x, y);
        if (pixel(x, y) != want && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixel(x, y) << " want " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
};

// ---- Rasterisers --------------------------------------------------------------------------

TEST_F(Edge, MixValuesOnKnownPixels) {
  // (50, 10)-(51, 14), a quarter column a row: fractions 0x8000, 0xc000, 0, 0x4000, 0x8000.
  poke16(address(50, 10), 0x7fff);
  poke16(address(51, 10), 0x0000);
  poke16(address(50, 11), 0x7fff);
  poke16(address(51, 11), 0x0000);
  poke16(address(51, 13), 0x7fff);
  poke16(address(52, 13), 0x0000);
  const Result r = edge(func_8801d28c, 50, 10, 51, 14);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(pixel(50, 10), 0x3def);  // M11(0x7fff, 0) with k = 2
  EXPECT_EQ(pixel(50, 11), 0x6318);  // M31(0x7fff, 0) with k = 3
  EXPECT_EQ(pixel(51, 13), 0x1ce7);  // M31(0, 0x7fff) with k = 1
  // Bit 15 of the first pixel passes through M31; M11 clears it.
  fill_page();
  poke16(address(50, 10), 0xffff);
  poke16(address(51, 10), 0xffff);
  poke16(address(50, 11), 0xffff);
  poke16(address(51, 11), 0x0000);
  edge(func_8801d28c, 50, 10, 51, 14);
  EXPECT_EQ(pixel(50, 10), 0x7bde);
  EXPECT_EQ(pixel(50, 11), 0xe318);
}

TEST_F(Edge, SteepEdgesEveryQuarterInBothRasterisers) {
  struct Case {
    const char* name;
    GuestFn fn;
    Pixels changed;
    u32 cycles;
  };
  const Case cases[] = {
      // Side column x + 1, its share shrinking with the fraction; k = 0 copies it.
      {"top to bottom",
       func_8801d28c,
       {{{50, 10}, m11(p(51, 10), p(50, 10))},
        {{50, 11}, m31(p(50, 11), p(51, 11))},
        {{51, 12}, p(52, 12)},
        {{51, 13}, m31(p(52, 13), p(51, 13))},
        {{51, 14}, m11(p(52, 14), p(51, 14))}},
       11 + 4 + 13 + 28 + 28 + 22 + 29 + 28 + 4},
      // Side column x - 1, its share growing with the fraction; k = 0 writes nothing.
      {"bottom to top",
       func_8801cf0c,
       {{{50, 10}, m11(p(49, 10), p(50, 10))},
        {{50, 11}, m31(p(49, 11), p(50, 11))},
        {{51, 13}, m31(p(51, 13), p(50, 13))},
        {{51, 14}, m11(p(50, 14), p(51, 14))}},
       11 + 4 + 13 + 28 + 28 + 21 + 29 + 28 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_page();
    const Result r = edge(c.fn, 50, 10, 51, 14);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    expect_page(c.changed);
  }
}

TEST_F(Edge, VerticalEdgesThroughTheEntry) {
  // Top to bottom: the average with column 51; bottom to top: with column 49.
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down);
    fill_page();
    const Result r = down ? edge(func_8801cd40, 50, 10, 50, 20) : edge(func_8801cd40, 50, 20, 50, 10);
    ASSERT_FALSE(r.fault.has_value());
    Pixels changed;
    for (s32 y = 10; y <= 20; ++y) changed[{50, y}] = m11(p(down ? 51 : 49, y), p(50, y));
    expect_page(changed);
    // Entry 34 + 3 + 5 + 5 + 5, tests 3 + 2, the call 4 (or 9 and 2), the exit 33; the
    // rasteriser 13 + 4 + 13 + 11 rows of 28 + 4.
    const u32 rasteriser = 13 + 4 + 13 + 11 * 28 + 4;
    EXPECT_EQ(r.cycles, 34u + 3 + 5 + 5 + 5 + 3 + 2 + (down ? 4 : 9 + 2) + 33 + rasteriser);
  }
  // 100 rows in the rasteriser alone: 2,834 cycles.
  fill_page();
  EXPECT_EQ(edge(func_8801d28c, 50, 10, 50, 109).cycles, 2834u);
}

TEST_F(Edge, ShallowRunsWithTwoAndThreeColumnsARow) {
  // Top to bottom with a positive step: the runs on rows 11..20 toward smaller x from the edge's
  // column, mixing into the row above; the end row 10 is read, not written.
  struct Case {
    s32 n;
    std::vector<std::pair<s32, char>> run;  // offset from the edge's column, mix ('-' none)
    u32 pixels;                             // cycles of a run's pixels
  };
  const Case cases[] = {
      // s0 = 0x7fff: s = 0, 0x7fff, 0xfffe.
      {2, {{0, '-'}, {-1, 'a'}, {-2, 'c'}}, 11 + 19 + 18},
      // s0 = 0x5555: s = 0, 0x5555, 0xaaaa, 0xffff.
      {3, {{0, '-'}, {-1, 'a'}, {-2, 'b'}, {-3, 'c'}}, 11 + 19 + 18 + 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    fill_page();
    const Result r = edge(func_8801d28c, 10, 10, 10 + 10 * c.n, 20);
    ASSERT_FALSE(r.fault.has_value());
    Pixels changed;
    for (s32 y = 11; y <= 20; ++y) {
      const s32 c0 = 10 + c.n * (y - 10);
      for (const auto& [offset, mix] : c.run) {
        const s32 x = c0 + offset;
        const u16 l = p(x, y), n = p(x, y - 1);
        if (mix == 'a') changed[{x, y - 1}] = m31(n, l);
        if (mix == 'b') changed[{x, y - 1}] = m11(l, n);
        if (mix == 'c') changed[{x, y - 1}] = m31(l, n);
      }
    }
    expect_page(changed);
    // Set-up 11 + 4 + 21; the end row 19 and its row step 4; ten rows of 22 + pixels + 4; 2; 4.
    EXPECT_EQ(r.cycles, 11u + 4 + 21 + 19 + 4 + 10 * (22 + c.pixels + 4) + 2 + 4);
  }
  // The run fraction's step is the last division.
  EXPECT_EQ(ctx.lo, kit::sx32(0x5555));
}

TEST_F(Edge, WorkedShallowEdgesWithClippedRuns) {
  // Given bottom to top from (200, 52) to (-100, 50): step 150.0, s0 = 436, runs on rows 50 and
  // 51 toward larger x, into the row below; row 50's run clipped to start at column 1.
  Result r = edge(func_8801cd40, 200, 52, -100, 50);
  ASSERT_FALSE(r.fault.has_value());
  Pixels changed;
  for (s32 c = 1; c <= 50; ++c) {
    if (const auto v = run_mix(436 * (c - 1), p(c, 50), p(c, 51))) changed[{c, 51}] = *v;
  }
  for (s32 c = 50; c <= 200; ++c) {
    // Column 50 of row 51 was mixed by row 50's run; its own run leaves it (s = 0 there).
    if (const auto v = run_mix(436 * (c - 50), p(c, 51), p(c, 52))) changed[{c, 52}] = *v;
  }
  expect_page(changed);
  // Entry 34 + 3 + 5 + 4 + 5 + 3 + 2 + 9 + 2 + 33; rasteriser: 11 + 4 + 21 + 4; row 50: 22 + 1,
  // 38 pixels k = 0 and 12 k = 1, 4; row 51: 22, 38, 38, 37 (k = 2) and 38 (k = 3), 4; end row
  // 52: 20; exit 4.
  const u32 rasteriser = 11 + 4 + 21 + 4 + (23 + 38 * 11 + 12 * 19 + 4) +
                         (22 + 38 * 11 + 38 * 19 + 75 * 18 + 4) + 20 + 4;
  EXPECT_EQ(r.cycles, 34u + 3 + 5 + 4 + 5 + 3 + 2 + 9 + 2 + 33 + rasteriser);

  // Given top to bottom from (400, 100) to (0, 102): step -200.0, s0 = 327, runs toward smaller
  // x into the row below, row 100's from column 318 to 200, row 101's from 200 to 1.
  fill_page();
  r = edge(func_8801d28c, 400, 100, 0, 102);
  ASSERT_FALSE(r.fault.has_value());
  changed.clear();
  for (s32 c = 318; c >= 200; --c) {
    if (const auto v = run_mix(327 * (318 - c), p(c, 100), p(c, 101))) changed[{c, 101}] = *v;
  }
  for (s32 c = 200; c >= 1; --c) {
    if (const auto v = run_mix(327 * (200 - c), p(c, 101), p(c, 102))) changed[{c, 102}] = *v;
  }
  expect_page(changed);
  // 11 + 2 + 4 + 21 + 4; row 100: 23, 51 / 50 / 18 pixels of k = 0 / 1 / 2, 4; row 101: 23,
  // 51 / 50 / 50 / 49, 4; the end row at column 0: 11; exit 4.
  EXPECT_EQ(r.cycles, 11u + 2 + 4 + 21 + 4 + (23 + 51 * 11 + 50 * 19 + 18 * 18 + 4) +
                          (23 + 51 * 11 + 50 * 19 + 99 * 18 + 4) + 11 + 4);
}

TEST_F(Edge, RowsAndColumnsOutsideTheInnerAreaStayUnchanged) {
  // A steep edge from (5, -20) to (10, 30): rows up to 0 stepped, one pixel on each of rows 1..30.
  Result r = edge(func_8801d28c, 5, -20, 10, 30);
  ASSERT_FALSE(r.fault.has_value());
  for (s32 y = 0; y < 240; ++y) {
    const s32 x = ((5 << 16) + 0x8000 + (y + 20) * 6553) >> 16;
    u32 changed = 0;
    for (s32 c = 0; c < 320; ++c) changed += pixel(c, y) != p(c, y) ? 1 : 0;
    EXPECT_EQ(changed, y >= 1 && y <= 30 ? 1u : 0u) << y;
    if (y >= 1 && y <= 30) {
      EXPECT_NE(pixel(x, y), p(x, y)) << y;
    }
  }
  // Ends below the page: rows down to 238 only (steep), the neighbour row of a shallow run at
  // most row 238 and at least row 0; columns 0 and 319 never written.
  struct Case {
    GuestFn fn;
    s32 x1, y1, x2, y2;
  };
  const Case cases[] = {{func_8801d28c, 100, 200, 100, 400}, {func_8801cf0c, 100, 200, 100, 400},
                        {func_8801d28c, 1, 0, 1, 400},       {func_8801cf0c, 1, 0, 1, 400},
                        {func_8801d28c, 318, 0, 318, 400},   {func_8801cf0c, 318, 0, 318, 400},
                        {func_8801cf0c, 100, 200, 1000, 400}, {func_8801d28c, 600, 200, -300, 400},
                        {func_8801d28c, -125, -2, 775, 10},  {func_8801cf0c, 325, -2, -575, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1 * 1000 + c.y1);
    fill_page();
    r = edge(c.fn, c.x1, c.y1, c.x2, c.y2);
    ASSERT_FALSE(r.fault.has_value());
    for (s32 y = 0; y < 240; ++y) {
      EXPECT_EQ(pixel(0, y), p(0, y));
      EXPECT_EQ(pixel(319, y), p(319, y));
    }
    for (s32 x = 0; x < 320; ++x) EXPECT_EQ(pixel(x, 239), p(x, 239));
  }
  // The last two reach row 0 through their runs on row 1.
  u32 row0 = 0;
  for (s32 x = 0; x < 320; ++x) row0 += pixel(x, 0) != p(x, 0) ? 1 : 0;
  EXPECT_GT(row0, 0u);
}

TEST_F(Edge, EdgesWiderThan32767KeepTheGuestArithmetic) {
  // 40,000 columns wide: the step wraps to 255.36 columns a row the other way; the runs near the
  // page stay inside columns 1..318 and rows 14..16.
  Result r = edge(func_8801cf0c, -1000, 10, -41000, 110);
  ASSERT_FALSE(r.fault.has_value());
  for (s32 y = 0; y < 240; ++y) {
    for (s32 x = 0; x < 320; ++x) {
      if (y < 14 || y > 16 || x == 0 || x == 319) {
        EXPECT_EQ(pixel(x, y), p(x, y)) << x << "," << y;
      }
    }
  }
  // From (20000, 10) to (-20000, 20): the edge position leaves 32 bits at the fifth row step.
  fill_page();
  r = edge(func_8801cd40, 20000, 10, -20000, 20);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x8801d5a0u);
  expect_page({});
  // A step of exactly -2^31 cannot be negated.
  r = edge(func_8801d28c, 0, 10, 32768, 11);
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x8801d2b8u);
}

TEST_F(Edge, ServicePointsOfTheLoops) {
  service_everywhere();
  // Steep: the row loop after each row but the last.
  Result r = edge(func_8801d28c, 50, 10, 50, 12);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801d28c, 0x8801d3d0, 0x8801d3d0}));
  r = edge(func_8801cf0c, 50, 10, 50, 11);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801cf0c, 0x8801d04c}));
  // Shallow, n = 2, two rows: the end row's step, then one run of three pixels.
  r = edge(func_8801d28c, 10, 10, 14, 12);
  const u32 row = 0x8801d5a8, px = 0x8801d598;
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801d28c, row, px, px, row, px, px}));
  // The upward rasteriser: runs on rows 10 and 11, then the end row.
  r = edge(func_8801cf0c, 10, 10, 14, 12);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801cf0c, 0x8801d214, 0x8801d214, 0x8801d224, 0x8801d214, 0x8801d214}));
}

// ---- Entry --------------------------------------------------------------------------------

TEST_F(Edge, EntryRejectsHorizontalAndOrdersTheEnds) {
  for (int i = 1; i < 32; ++i) {
    if (i != R::sp && i != R::ra) ctx.gpr[i] = kit::sx32(0x80000000u + 0x01010101u * static_cast<u32>(i));
  }
  ctx.hi = 0x1111;
  ctx.lo = 0x2222;
  // Both ends beyond one border (on it for the lines 0, 319, 0, 239), and a horizontal edge.
  struct Case {
    s32 x1, y1, x2, y2;
    u32 cycles;
  };
  const Case cases[] = {
      {0, 10, -5, 100, 34 + 2 + 5 + 4 + 5 + 3 + 33},      {319, 10, 400, 100, 34 + 4 + 5 + 6 + 5 + 3 + 33},
      {10, 0, 100, -5, 34 + 3 + 4 + 5 + 4 + 3 + 33},      {10, 239, 100, 300, 34 + 3 + 6 + 5 + 6 + 3 + 33},
      {0, 0, 0, 239, 34 + 2 + 4 + 4 + 6 + 3 + 33},         {10, 100, 200, 100, 34 + 3 + 5 + 5 + 5 + 3 + 2 + 33},
      {-50, 239, 400, 239, 34 + 2 + 6 + 6 + 6 + 3 + 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x1 * 1000 + c.y1);
    set32(R::a0, static_cast<u32>(c.x1));
    set32(R::a1, static_cast<u32>(c.y1));
    set32(R::a2, static_cast<u32>(c.x2));
    set32(R::a3, static_cast<u32>(c.y2));
    set32(R::v0, kPage);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_8801cd40);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_TRUE(same_registers(before, ctx.gpr));
    EXPECT_EQ(ctx.hi, 0x1111u);
    EXPECT_EQ(ctx.lo, 0x2222u);
    expect_page({});
  }

  // (-50, 100)-(400, 120) passes whole, in either order to the rasteriser of its direction.
  stub(func_8801d28c);
  stub(func_8801cf0c);
  struct Order {
    s32 x1, y1, x2, y2;
    GuestFn to;
    u32 ra, cycles;
  };
  const Order orders[] = {{-50, 100, 400, 120, func_8801d28c, kExit, 34 + 2 + 5 + 6 + 5 + 3 + 2 + 4 + 33},
                          {400, 120, -50, 100, func_8801cf0c, 0x8801ce78, 34 + 4 + 5 + 4 + 5 + 3 + 2 + 9 + 2 + 33}};
  service_everywhere();
  for (const Order& o : orders) {
    SCOPED_TRACE(o.x1);
    const Result r = edge(func_8801cd40, o.x1, o.y1, o.x2, o.y2);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, o.cycles);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801cd40}));
    ASSERT_EQ(calls_of(o.to).size(), 1u);
    const Call& call = calls_of(o.to)[0];
    EXPECT_EQ(call.reg(R::a0), kit::sx32(static_cast<u32>(-50)));
    EXPECT_EQ(call.reg(R::a1), 100u);
    EXPECT_EQ(call.reg(R::a2), 400u);
    EXPECT_EQ(call.reg(R::a3), 120u);
    EXPECT_EQ(call.reg(R::ra), kit::sx32(o.ra));
    EXPECT_EQ(call.reg(R::sp), kit::sx32(kStack - 124));
    EXPECT_EQ(reg32(R::a0), static_cast<u32>(o.x1));
  }
}

TEST_F(Edge, EntryRestoresEveryRegisterAfterARasteriser) {
  for (int i = 1; i < 32; ++i) {
    if (i != R::sp && i != R::ra) ctx.gpr[i] = 0x5a5a5a5a00000000u | (0x80000000u + static_cast<u32>(i));
  }
  set32(R::a0, 10);
  set32(R::a1, 10);
  set32(R::a2, 200);
  set32(R::a3, 30);
  set32(R::v0, kPage);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result r = run(func_8801cd40);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.returned_to, kReturn);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(ctx.gpr[i], kit::sx32(static_cast<u32>(before[i]))) << kGpr[i];
  for (int i = 1; i < 31; ++i) {
    const u32 want = i == R::sp ? kStack - 124 : static_cast<u32>(before[i]);
    EXPECT_EQ(peek32(kStack - 124 + 4 * i), want) << kGpr[i];
  }
  // HI and LO: the run fraction's step 0xffff / 9.
  EXPECT_EQ(ctx.lo, kit::sx32(0xffff / 9));
  // A misaligned stack faults at the frame's first store.
  set32(R::sp, kStack + 2);
  const Result bad = run(func_8801cd40);
  ASSERT_TRUE(bad.fault.has_value());
  EXPECT_EQ(bad.fault->kind, Fault::AddressStore);
  EXPECT_EQ(bad.fault->pc, 0x8801cd44u);
}

// ---- Runs through host bytes --------------------------------------------------------------

class EdgeRuns : public ServiceSweep<Edge> {};

TEST_F(EdgeRuns, WalksStopAtEveryServicePoint) {
  // Steep and shallow edges given either way, from above the page and past its borders.
  struct Ends {
    s32 x1, y1, x2, y2;
  };
  const Ends ends[] = {{50, 10, 53, 20}, {53, 20, 50, 10}, {10, 10, 40, 16}, {40, 16, 10, 10},
                       {5, -3, 0, 6},    {300, 4, 330, 8},  {2, 8, -12, 5}};
  for (const Ends& e : ends) {
    SCOPED_TRACE(e.x1);
    sweep([&] {
      fill_page();
      return edge(func_8801cd40, e.x1, e.y1, e.x2, e.y2);
    }, GuestBytes{kPage, 640 * 24});
  }
}

TEST_F(EdgeRuns, RowsPastTheEndOfARamReadAndWriteThroughTheBoard) {
  // A steep edge down column 5 whose last row lies past the end of the 512 KiB RAM (v0 placed so
  // that row 3 starts there): rows 1 and 2 mixed in RAM, row 3 read and written through the board.
  constexpr u32 kBase = 0x80080000 - 3 * 640;
  for (u32 i = 0; i < 3 * 320; ++i) poke16(kBase + 2 * i, static_cast<u16>(0x1000 + i));
  board.read_value = 0x3333;
  set32(R::a0, 5);
  set32(R::a1, 1);
  set32(R::a2, 5);
  set32(R::a3, 3);
  set32(R::v0, kBase);
  set32(R::sp, kStack);
  set32(R::ra, kReturn);
  const Result r = run(func_8801d28c);
  ASSERT_FALSE(r.fault.has_value());
  // Fraction 2 on every row: the average of the pixel and its right-hand neighbour.
  for (u32 y = 1; y < 3; ++y) {
    const u16 at = static_cast<u16>(0x1000 + 320 * y + 5), side = static_cast<u16>(at + 1);
    EXPECT_EQ(peek16(kBase + 640 * y + 10), m11(side, at)) << y;
  }
  ASSERT_EQ(r.accesses.size(), 3u);
  EXPECT_EQ(r.accesses[0], (Access{'r', 0x80000 + 10, 2, 0x3333, r.accesses[0].cycles}));
  EXPECT_EQ(r.accesses[1], (Access{'r', 0x80000 + 12, 2, 0x3333, r.accesses[1].cycles}));
  EXPECT_EQ(r.accesses[2], (Access{'w', 0x80000 + 10, 2, m11(0x3333, 0x3333), r.accesses[2].cycles}));
}

}  // namespace
