// Rasteriser family 2: each shape through both entries against hand-worked pixels and texels,
// every vertex order, texture wrap, rejection, the zero-height triangle, a middle vertex below the
// page, a vertex far above it, registers, HI and LO, the state words and cycles; the span
// routines called directly for their clips, sub-pixel correction and row range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/raster/general_walker.h"
#include "tests/gen/harness/service_sweep.h"
#include "gen/vars/raster.h"

namespace raster_textured_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::raster;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u16 kBackground = 0x5294;
constexpr u32 kTile = 0x88100000;  // 64 by 64 texels, rows of 128 bytes (fp = 7)
constexpr u32 kWide = 0x88200000;  // 512 by 256 texels, rows of 1024 bytes (fp = 10)

u16 tile_texel(s32 u, s32 v) { return static_cast<u16>(0x8000 | (v & 63) << 6 | (u & 63)); }
u16 wide_texel(s32 u, s32 v) { return static_cast<u16>(((u & 511) * 0x9e37u) ^ ((v & 255) * 0x4f1bu)); }

struct Vertex {
  s32 x, y, u, v;
  bool operator<(const Vertex& o) const { return std::tie(x, y, u, v) < std::tie(o.x, o.y, o.u, o.v); }
};

struct Texture {
  GuestFn entry;
  u32 base, fp;
  u16 (*texel)(s32, s32);
};
const Texture kTextures[] = {{func_8801b0c0, kTile, 7, tile_texel}, {func_8801b164, kWide, 10, wide_texel}};

class Textured : public GeneralWalkerTest {
 protected:
  Textured() {
    clear_page();
    for (s32 v = 0; v < 64; ++v) {
      for (s32 u = 0; u < 64; ++u) poke16(kTile + 128 * v + 2 * u, tile_texel(u, v));
    }
    for (s32 v = 0; v < 256; ++v) {
      for (s32 u = 0; u < 512; ++u) poke16(kWide + 1024 * v + 2 * u, wide_texel(u, v));
    }
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }
  void clear_page() {
    for (u32 i = 0; i < 320 * 240; ++i) poke16(kPage + 2 * i, kBackground);
  }
  auto pixel(s32 x, s32 y) { return peek16(kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x)); }

  Result triangle(const Texture& t, std::array<Vertex, 3> v) {
    const Reg regs[3][4] = {{R::a0, R::a1, R::t2, R::t3}, {R::a2, R::a3, R::t4, R::t5}, {R::t0, R::t1, R::t6, R::t7}};
    for (int i = 0; i < 3; ++i) {
      const s32 values[4] = {v[i].x, v[i].y, v[i].u, v[i].v};
      for (int k = 0; k < 4; ++k) set32(regs[i][k], static_cast<u32>(values[k]));
    }
    set32(R::v0, kPage);
    set32(R::gp, t.base);
    set32(R::fp, t.fp);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(t.entry);
  }

  // Every pixel of the page against `want` (nullopt: the background).
  void expect_page(const std::function<std::optional<u16>(s32, s32)>& want) {
    u32 wrong = 0;
    for (s32 y = 0; y < 240; ++y) {
      for (s32 x = 0; x < 320; ++x) {
        const u16 w = want(x, y).value_or(kBackground);
        if (pixel(x, y) != w && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixel(x, y) << " want " << w;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
};

// ---- Shapes -------------------------------------------------------------------------------

TEST_F(Textured, ShapesByHandInEveryVertexOrder) {
  // Texture coordinates one texel a pixel from each left edge; pixels take the coordinates of
  // their left boundary, half a texel before the edge's vertex-aligned start: u = k - 1 at the
  // k-th pixel of a left-to-right row, u = k at the k-th pixel from the right of a right-to-left
  // row.
  struct Case {
    const char* name;
    std::array<Vertex, 3> v;
    std::function<std::optional<std::pair<s32, s32>>(s32, s32)> texel_of;  // (x, y) -> (u, v)
    u32 cycles;  // in the given order, both entries
  };
  const Case cases[] = {
      {"flat top",
       {{{10, 10, 0, 0}, {20, 10, 10, 0}, {10, 20, 0, 10}}},
       [](s32 x, s32 y) -> std::optional<std::pair<s32, s32>> {
         if (y < 10 || y > 20 || x < 10 || x > 30 - y) return std::nullopt;
         return std::pair{x - 11, y - 10};
       },
       // Two swaps of the equal top rows, shape 9, walker 60, span 12 + 11 rows of 40 and 66 pixels.
       41 + 30 + 6 + 3 + 3 + 24 + 9 + 60 + 12 + 11 * 40 + 14 * 66 + 33},
      {"flat bottom",
       {{{10, 10, 0, 0}, {20, 20, 10, 10}, {10, 20, 0, 10}}},
       [](s32 x, s32 y) -> std::optional<std::pair<s32, s32>> {
         if (y < 10 || y > 20 || x < 10 || x > y) return std::nullopt;
         return std::pair{x - 11, y - 10};
       },
       // Two swaps (vertices 2 and 3 of equal rows, then by x), shape 9, walker 58, return 2.
       41 + 30 + 6 + 3 + 3 + 24 + 9 + 58 + 12 + 11 * 40 + 14 * 66 + 2 + 33},
      {"general, long edge left",
       {{{10, 10, 0, 0}, {30, 20, 20, 10}, {10, 30, 0, 20}}},
       [](s32 x, s32 y) -> std::optional<std::pair<s32, s32>> {
         const s32 right = y <= 20 ? 10 + 2 * (y - 10) : 30 - 2 * (y - 20);
         if (y < 10 || y > 30 || x < 10 || x > right) return std::nullopt;
         return std::pair{x - 11, y - 10};
       },
       // Walker 52 + 14 + 5 + 15 + 25 + 4; upper rows 121 pixels, lower 100.
       41 + 30 + 6 + 3 + 3 + 6 + 115 + 12 + 11 * 40 + 14 * 121 + 12 + 10 * 40 + 14 * 100 + 2 + 33},
      {"general, long edge right",
       {{{30, 10, 0, 0}, {10, 20, 20, 10}, {30, 30, 0, 20}}},
       [](s32 x, s32 y) -> std::optional<std::pair<s32, s32>> {
         const s32 left = y <= 20 ? 30 - 2 * (y - 10) : 10 + 2 * (y - 20);
         if (y < 10 || y > 30 || x > 30 || x < left) return std::nullopt;
         return std::pair{30 - x, y - 10};
       },
       // w negated (+1), the right-to-left member (+3).
       41 + 30 + 6 + 3 + 3 + 6 + 114 + 12 + 11 * 40 + 14 * 121 + 12 + 10 * 40 + 14 * 100 + 2 + 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Texture& t : kTextures) {
      clear_page();
      const Result r = triangle(t, c.v);
      ASSERT_FALSE(r.fault.has_value());
      EXPECT_EQ(r.cycles, c.cycles);
      auto want = [&](s32 x, s32 y) -> std::optional<u16> {
        const auto uv = c.texel_of(x, y);
        if (!uv) return std::nullopt;
        return t.texel(uv->first, uv->second);
      };
      expect_page(want);
      std::array<Vertex, 3> v = c.v;
      std::sort(v.begin(), v.end());
      do {
        clear_page();
        triangle(t, v);
        expect_page(want);
      } while (std::next_permutation(v.begin(), v.end()));
    }
  }
}

TEST_F(Textured, TextureCoordinatesWrapByEachPairsMasks) {
  // A flat top whose coordinates run past 64 (tile) or past 512 and 256 (wide).
  struct Case {
    const Texture* texture;
    s32 u0, v0;
  };
  const Case cases[] = {{&kTextures[0], 60, 58}, {&kTextures[0], -3, -5}, {&kTextures[1], 508, 250},
                        {&kTextures[1], -2, 253}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u0);
    clear_page();
    triangle(*c.texture, {{{10, 10, c.u0, c.v0}, {20, 10, c.u0 + 10, c.v0}, {10, 20, c.u0, c.v0 + 10}}});
    expect_page([&](s32 x, s32 y) -> std::optional<u16> {
      if (y < 10 || y > 20 || x < 10 || x > 30 - y) return std::nullopt;
      return c.texture->texel(c.u0 + x - 11, c.v0 + y - 10);
    });
  }
}

TEST_F(Textured, RejectionZeroHeightAndVerticesOffThePage) {
  // Beyond each edge: nothing drawn, 102 to 114 cycles.
  const std::array<Vertex, 3> beyond[] = {{{{-1, 5, 0, 0}, {-300, 100, 0, 0}, {-2, 239, 0, 0}}},
                                          {{{320, 5, 0, 0}, {900, 100, 0, 0}, {400, 0, 0, 0}}},
                                          {{{0, -1, 0, 0}, {319, -100, 0, 0}, {100, -5, 0, 0}}},
                                          {{{0, 240, 0, 0}, {319, 500, 0, 0}, {-100, 241, 0, 0}}}};
  const u32 costs[] = {3 * 9 + 41 + 4 + 33, 3 * 11 + 41 + 4 + 33, 3 * 9 + 41 + 4 + 33, 32 + 41 + 4 + 33};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Result r = triangle(kTextures[0], beyond[i]);
    EXPECT_EQ(r.cycles, costs[i]);
    EXPECT_GE(r.cycles, 102u);
    EXPECT_LE(r.cycles, 114u);
    expect_page([](s32, s32) { return std::nullopt; });
  }
  // Zero height: three swaps of equal rows, the clamped extent 5..50 stepped, nothing drawn.
  Result r = triangle(kTextures[1], {{{5, 7, 1, 1}, {50, 7, 2, 2}, {20, 7, 3, 3}}});
  EXPECT_EQ(r.cycles, 41u + 30 + 6 + 3 + 3 + 36 + 7 + 11 + 3 * 45 + 33);
  expect_page([](s32, s32) { return std::nullopt; });
  r = triangle(kTextures[1], {{{-5, 7, 1, 1}, {-5, 7, 2, 2}, {0, 7, 3, 3}}});
  EXPECT_EQ(r.cycles, 41u + 4 + 5 + 4 + 5 + 5 + 5 + 6 + 3 + 3 + 36 + 12 + 7 + 14 + 33);
  expect_page([](s32, s32) { return std::nullopt; });

  // A vertex far above: rows stepped one by one; the coverage on the page is that of the edges.
  r = triangle(kTextures[0], {{{0, -1000, 0, 0}, {100, 100, 0, 0}, {0, 100, 0, 0}}});
  const s32 step = (100 << 16) / 1100;
  expect_page([&](s32 x, s32 y) -> std::optional<u16> {
    if (y > 100 || x > ((0x8000 + (y + 1000) * step) >> 16)) return std::nullopt;
    return tile_texel(0, 0);
  });

  // A middle vertex below row 239: the upper part stops at 239, the lower part draws nothing.
  clear_page();
  poke64(kPage + 640 * 240, 0x0123456789abcdefu);
  triangle(kTextures[0], {{{10, 200, 0, 0}, {110, 300, 0, 0}, {10, 400, 0, 0}}});
  expect_page([&](s32 x, s32 y) -> std::optional<u16> {
    if (y < 200 || x < 10 || x > 10 + (y - 200)) return std::nullopt;
    return tile_texel(0, 0);
  });
  EXPECT_EQ(peek64(kPage + 640 * 240), 0x0123456789abcdefu);
}

TEST_F(Textured, GeneralWalkerRegistersStateAndCycles) {
  for (const GuestFn member : {func_8801b9ac, func_8801baec}) {
    stub(member, [](Context& c) {
      const s64 a3 = static_cast<s64>(c.gpr[R::a3]);
      c.gpr[R::a3] = kit::sx32(static_cast<u32>(std::min<s64>(a3, 239) + 1));
      c.gpr[R::s7] = 0xdead;
    });
  }
  caller_registers();
  const Reg regs[12] = {R::a0, R::a1, R::t2, R::t3, R::a2, R::a3, R::t4, R::t5, R::t0, R::t1, R::t6, R::t7};
  const s32 values[12] = {10, 10, 0, 0, 30, 20, 20, 10, 10, 30, 0, 20};
  for (int k = 0; k < 12; ++k) set32(regs[k], static_cast<u32>(values[k]));
  set32(R::v0, kPage);
  set32(R::gp, kTile);
  set32(R::fp, 7);
  keep_registers();
  const Result r = run(func_8801b0c0);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.cycles, 41u + 30 + 6 + 3 + 3 + 6 + 115 + 2 + 33);
  EXPECT_EQ(r.returned_to, kReturn);
  expect_caller_kept();
  expect_state(kTexturedRasterState, 0x8801b9ac, 0x8801baec);
  EXPECT_TRUE(calls_of(func_8801baec).empty());
  expect_span_calls(calls_of(func_8801b9ac), {{R::v1, kPage + 6400, 0, false},
                                              {R::s4, 0, 0},
                                              {R::s5, 0, 0},
                                              {R::s0, 0, 0},
                                              {R::s1, 1 << 20, 1 << 20},
                                              {R::s2, 1 << 20, 1 << 20},
                                              {R::s3, 0, 0},
                                              {R::ra, 0x8801b7f8, 0x8801b85c}});
}

TEST_F(Textured, WalkerCallsAreServicePoints) {
  stub(func_8801b9ac, [](Context& c) { c.gpr[R::a3] = c.gpr[R::a3] + 1; });
  service_everywhere();
  Result r = triangle(kTextures[0], {{{10, 10, 0, 0}, {20, 20, 10, 10}, {10, 20, 0, 10}}});
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801b0c0, 0x8801b3e4}));
  r = triangle(kTextures[0], {{{10, 10, 0, 0}, {20, 10, 10, 0}, {10, 20, 0, 10}}});
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801b0c0, 0x8801b438}));
  r = triangle(kTextures[0], {{{10, 10, 0, 0}, {30, 20, 20, 10}, {10, 30, 0, 20}}});
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801b0c0, 0x8801b398}));
  // The flat-bottom walker from its own entry returns to its caller.
  set32(R::a0, 0);
  set32(R::a1, 0);
  set32(R::a2, 20);
  set32(R::a3, 10);
  set32(R::t0, 0);
  set32(R::t1, 10);
  for (const Reg z : {R::t2, R::t3, R::t4, R::t5, R::t6, R::t7}) set32(z, 0);
  set32(R::ra, kReturn);
  set32(R::sp, kStack);
  r = run(func_8801b4c4);
  EXPECT_EQ(r.returned_to, kReturn);
  EXPECT_EQ(r.cycles, 58u);
  EXPECT_EQ(calls_of(func_8801b9ac).back().reg(R::ra), kit::sx32(0x8801b59c));
  EXPECT_EQ(reg32(R::sp), kStack);
}

// ---- Span routines ------------------------------------------------------------------------

TEST_F(Textured, SpanClipsCorrectionAndRowRange) {
  struct Case {
    const char* name;
    GuestFn member;
    s32 a0, a2;  // 16.16
    s32 s2;      // u step per pixel, 12.20
    std::vector<std::pair<s32, s32>> pixels;  // (x, u)
    u32 cycles;  // of the row
  };
  const s32 half = 1 << 19;
  const Case cases[] = {
      // Left edge at -0.5: one pixel clipped, then half a pixel of correction.
      {"left clip", func_8801b9ac, -0x8000, 4 << 16 | 0x8000, 3 * half, {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 6}},
       40 + 12 + 14 * 5},
      // Right edge at 330.5 drawn right to left: pixel 319 takes what it would have had.
      {"right clip", func_8801baec, 330 << 16 | 0x8000, 317 << 16 | 0x8000, 2 * half, {{319, 11}, {318, 12}, {317, 13}},
       40 + 11 + 14 * 3},
      {"other side clipped", func_8801b9ac, 317 << 16 | 0x8000, 400 << 16, 2 * half, {{317, -1}, {318, 0}, {319, 1}},
       40 + 1 + 14 * 3},
      {"one pixel", func_8801b9ac, 7 << 16 | 0x8000, 7 << 16 | 0xffff, 2 * half, {{7, -1}}, 40 + 14},
      {"crossed", func_8801b9ac, 9 << 16 | 0x8000, 8 << 16, 2 * half, {}, 39},
      {"crossed, right to left", func_8801baec, 8 << 16, 9 << 16, 2 * half, {}, 39},
      {"wholly right", func_8801b9ac, 320 << 16, 330 << 16, 2 * half, {}, 17},
      {"wholly left", func_8801b9ac, -10 << 16, -1 << 16, 2 * half, {}, 19},
      {"wholly left, right to left", func_8801baec, -1 << 16, -10 << 16, 2 * half, {}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_page();
    set32(R::a0, static_cast<u32>(c.a0));
    set32(R::a2, static_cast<u32>(c.a2));
    set32(R::t0, 0);
    set32(R::t1, 0);
    set32(R::a1, 50);
    set32(R::a3, 50);
    set32(R::v1, kPage + 640 * 50);
    for (const Reg z : {R::s0, R::s1, R::s3, R::s4, R::s5}) set32(z, 0);
    set32(R::s2, static_cast<u32>(c.s2));
    set32(R::gp, kTile);
    set32(R::fp, 7);
    const Result r = run(c.member);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, 12 + c.cycles);
    expect_page([&](s32 x, s32 y) -> std::optional<u16> {
      if (y != 50) return std::nullopt;
      for (const auto& [px, u] : c.pixels) {
        if (px == x) return tile_texel(u, 0);
      }
      return std::nullopt;
    });
    EXPECT_EQ(reg(R::a1), 51u);
    EXPECT_EQ(reg(R::a3), 51u);
  }
}

TEST_F(Textured, SpanRowsAboveAndBelowThePage) {
  auto call = [&](s32 first, s32 last) {
    set32(R::a0, 0x8000);
    set32(R::a2, 2 << 16 | 0x8000);
    set32(R::t0, 1 << 16);
    set32(R::t1, 1 << 16);
    set32(R::a1, static_cast<u32>(first));
    set32(R::a3, static_cast<u32>(last));
    set32(R::v1, kPage + 640 * static_cast<u32>(first));
    for (const Reg z : {R::s0, R::s2, R::s3, R::s4, R::s5}) set32(z, 0);
    set32(R::s1, 1 << 20);
    set32(R::gp, kTile);
    set32(R::fp, 7);
    return run(func_8801b9ac);
  };
  // Rows -3..1: three stepped, then rows 0 and 1 three pixels each from column 3 on.
  service_everywhere();
  Result r = call(-3, 1);
  EXPECT_EQ(r.cycles, 12u + 3 * 9 + 2 * (40 + 14 * 3));
  expect_page([](s32 x, s32 y) -> std::optional<u16> {
    if (y > 1 || x < 3 + y || x > 5 + y) return std::nullopt;
    return tile_texel(0, 3 + y);
  });
  // The entry, the head of each row after the first, after each pixel but the last.
  const u32 row = 0x8801bad4, px = 0x8801bab8;
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801b9ac, row, row, row, px, px, row, px, px}));
  // a3 = 300 is clamped; a1 past it draws nothing and leaves the edges.
  clear_page();
  r = call(250, 300);
  EXPECT_EQ(r.cycles, 13u);
  EXPECT_EQ(reg(R::a3), 240u);
  EXPECT_EQ(reg(R::a1), 250u);
  EXPECT_EQ(reg32(R::a0), 0x8000u);
  expect_page([](s32, s32) { return std::nullopt; });
}

// ---- Pixel runs -----------------------------------------------------------------------------

class TexturedRuns : public ServiceSweep<Textured> {};

TEST_F(TexturedRuns, TrianglesStopAtEveryServicePoint) {
  // The long edge left and right, a corner beyond the left border, both texture layouts.
  const std::array<Vertex, 3> shapes[] = {{{{2, 1, 0, 0}, {12, 4, 20, 5}, {4, 9, 3, 30}}},
                                          {{{10, 1, 0, 0}, {1, 5, 10, 30}, {14, 8, 40, 3}}},
                                          {{{-3, 2, 5, 5}, {6, 3, 60, 9}, {1, 7, 7, 50}}}};
  for (const Texture& t : kTextures) {
    for (const auto& v : shapes) {
      sweep([&] {
        clear_page();
        return triangle(t, v);
      }, GuestBytes{kPage, 640 * 10});
    }
  }
}

TEST_F(TexturedRuns, RowPastTheEndOfARamStoresThroughTheBoard) {
  // One row of three pixels from edges on pixel boundaries, texels (0..2, 0), the last pixel past
  // the end of the 512 KiB RAM.
  constexpr u32 kRow = 0x80080000 - 4;
  set32(R::a0, 0);
  set32(R::a2, 2 << 16);
  set32(R::a1, 5);
  set32(R::a3, 5);
  set32(R::v1, kRow);
  for (const Reg z : {R::t0, R::t1, R::s0, R::s1, R::s3, R::s4, R::s5}) set32(z, 0);
  set32(R::s2, 1 << 20);
  set32(R::gp, kTile);
  set32(R::fp, 7);
  const Result r = run(func_8801b9ac);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(peek16(kRow), tile_texel(0, 0));
  EXPECT_EQ(peek16(kRow + 2), tile_texel(1, 0));
  ASSERT_EQ(r.accesses.size(), 1u);
  EXPECT_EQ(r.accesses[0].kind, 'w');
  EXPECT_EQ(r.accesses[0].address, 0x80000u);
  EXPECT_EQ(r.accesses[0].size, 2);
  EXPECT_EQ(r.accesses[0].value, tile_texel(2, 0));
  EXPECT_EQ(r.cycles, 12u + 40 + 14 * 3);
}

}  // namespace
