// Rasteriser family 3: each shape through the three entries against hand-worked pixels, every
// vertex order, the two half-bright entries on the two triangles of a quad, clipping, rejection,
// the zero-height triangle, registers, HI and LO, the state words, walker cycles and service
// points; the span routines called directly for their pixel operations, cuts and row range.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/raster/general_walker.h"
#include "tests/gen/harness/service_sweep.h"
#include "gen/vars/raster.h"

namespace raster_indexed_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::raster;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u32 kTable = 0x88100800;  // entries -1024..1023
constexpr u32 kBoardTable = 0xb0400000;  // a "table" on the board: any read shows as an access

// Entry i encodes i; every seventh entry is 0.
u16 entry(s32 i) { return i % 7 == 0 ? u16{0} : static_cast<u16>(0x4000 | (i & 0x3ff)); }
u16 background(s32 x, s32 y) { return static_cast<u16>(0x8000 | ((x * 37 + y * 101) & 0x7fff)); }
u16 half(u16 p) { return static_cast<u16>((p >> 1) & 0x3def); }

struct Vertex {
  s32 x, y, i;
  bool operator<(const Vertex& o) const { return std::tie(x, y, i) < std::tie(o.x, o.y, o.i); }
};

enum class Op { Copy, Keyed, Open };
struct Entry {
  GuestFn fn;
  Op op;
  const char* name;
};
const Entry kEntries[] = {{func_8801beb0, Op::Copy, "copy"},
                          {func_8801bf54, Op::Keyed, "keyed"},
                          {func_8801bff8, Op::Open, "keyed without the left pixel"}};

// What an entry writes at a pixel of index `index` over the page pixel p.
u16 operate(Op op, s32 index, u16 p) {
  const u16 e = entry(index);
  return op == Op::Copy || e != 0 ? e : half(p);
}

class Indexed : public GeneralWalkerTest {
 protected:
  Indexed() {
    clear_page();
    for (s32 i = -1024; i < 1024; ++i) poke16(kTable + 2 * static_cast<u32>(i), entry(i));
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }
  void clear_page() {
    for (s32 y = 0; y < 240; ++y) {
      for (s32 x = 0; x < 320; ++x) poke16(address(x, y), background(x, y));
    }
  }
  static u32 address(s32 x, s32 y) { return kPage + 640 * static_cast<u32>(y) + 2 * static_cast<u32>(x); }
  auto pixel(s32 x, s32 y) { return peek16(address(x, y)); }

  Result triangle(GuestFn fn, std::array<Vertex, 3> v, u32 table = kTable) {
    const Reg regs[3][2] = {{R::a0, R::a1}, {R::a2, R::a3}, {R::t0, R::t1}};
    const Reg index[3] = {R::t2, R::t3, R::t4};
    for (int k = 0; k < 3; ++k) {
      set32(regs[k][0], static_cast<u32>(v[k].x));
      set32(regs[k][1], static_cast<u32>(v[k].y));
      set32(index[k], static_cast<u32>(v[k].i));
    }
    set32(R::v0, kPage);
    set32(R::gp, table);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(fn);
  }

  // Every pixel of the page against `want` (nullopt: the background).
  void expect_page(const std::function<std::optional<u16>(s32, s32)>& want) {
    u32 wrong = 0;
    for (s32 y = 0; y < 240; ++y) {
      for (s32 x = 0; x < 320; ++x) {
        const u16 w = want(x, y).value_or(background(x, y));
        if (pixel(x, y) != w && wrong++ < 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << pixel(x, y) << " want " << w;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
};

// ---- Triangles ----------------------------------------------------------------------------

// A triangle's rows by hand: the ends of row y and the index at pixel x.
struct Shape {
  const char* name;
  std::array<Vertex, 3> v;
  s32 top, bottom;
  std::function<std::pair<s32, s32>(s32)> ends;  // y -> (xl, xr)
  std::function<s32(s32, s32)> index;             // (x, y) -> index
  bool left_to_right;                              // the member that draws the rows
  u32 copy_cycles;                                 // through the copy entry, in the given order
};

// Entry values: outcodes 30, sort 12 plus 9 per swap, shape, walker, spans, return, restore 33.
const Shape kShapes[] = {
    {"flat top",
     {{{10, 10, 0}, {20, 10, 10}, {10, 20, 100}}},
     10, 20,
     [](s32 y) { return std::pair{10, 30 - y}; },
     [](s32 x, s32 y) { return 10 * (y - 10) + (x - 10); },
     true,
     41 + 30 + 12 + 2 * 9 + 9 + 46 + 12 + 11 * 27 + 66 * 8 + 33},
    {"flat bottom",
     {{{10, 10, 0}, {20, 20, 60}, {10, 20, 50}}},
     10, 20,
     [](s32 y) { return std::pair{10, y}; },
     [](s32 x, s32 y) { return 5 * (y - 10) + (x - 10); },
     true,
     41 + 30 + 12 + 2 * 9 + 9 + 44 + 12 + 11 * 27 + 66 * 8 + 2 + 33},
    {"general, long edge left",
     {{{10, 10, 0}, {30, 20, 120}, {10, 30, 200}}},
     10, 30,
     [](s32 y) { return std::pair{10, y <= 20 ? 10 + 2 * (y - 10) : 30 - 2 * (y - 20)}; },
     [](s32 x, s32 y) { return 10 * (y - 10) + (x - 10); },
     true,
     // The walker: w negated, w not 0, the left-to-right member: 89 + 1 + 6 + 2.
     41 + 30 + 12 + 6 + 98 + 12 + 11 * 27 + 121 * 8 + 12 + 10 * 27 + 100 * 8 + 2 + 33},
    {"general, long edge right",
     {{{30, 10, 0}, {10, 20, 120}, {30, 30, 200}}},
     10, 30,
     [](s32 y) { return std::pair{y <= 20 ? 30 - 2 * (y - 10) : 10 + 2 * (y - 20), 30}; },
     [](s32 x, s32 y) { return 10 * (y - 10) + (30 - x); },
     false,
     41 + 30 + 12 + 6 + 95 + 12 + 11 * 28 + 121 * 8 + 12 + 10 * 28 + 100 * 8 + 2 + 33},
};

TEST_F(Indexed, ShapesThroughEachEntryInEveryVertexOrder) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    for (const Entry& e : kEntries) {
      SCOPED_TRACE(e.name);
      // The last pair leaves pixel xl; drawing left to right, each pixel then takes the index of
      // the pixel on its left.
      auto want = [&](s32 x, s32 y) -> std::optional<u16> {
        const auto [xl, xr] = s.ends(y);
        if (y < s.top || y > s.bottom || x < xl || x > xr) return std::nullopt;
        if (e.op == Op::Open && x == xl) return std::nullopt;
        const s32 index = e.op == Op::Open && s.left_to_right ? s.index(x - 1, y) : s.index(x, y);
        return operate(e.op, index, background(x, y));
      };
      clear_page();
      const Result r = triangle(e.fn, s.v);
      ASSERT_FALSE(r.fault.has_value());
      EXPECT_EQ(r.returned_to, kReturn);
      if (e.op == Op::Copy) {
        EXPECT_EQ(r.cycles, s.copy_cycles);
      }
      expect_page(want);
      std::array<Vertex, 3> v = s.v;
      std::sort(v.begin(), v.end());
      do {
        clear_page();
        triangle(e.fn, v);
        expect_page(want);
      } while (std::next_permutation(v.begin(), v.end()));
    }
  }
}

TEST_F(Indexed, QuadThroughBothHalfBrightEntriesHalvesTheSharedEdgeOnce) {
  // The polygon set-up's order with face_back_flag 0: (V0, V1, V2) without the left pixels, then
  // (V0, V3, V2). The diagonal V0-V2 is the first triangle's left edge, left to the second.
  const Vertex v0{10, 10, 0}, v1{30, 10, 40}, v2{30, 30, 0}, v3{10, 30, 0};
  triangle(func_8801bff8, {v0, v1, v2});
  triangle(func_8801bf54, {v0, v3, v2});
  expect_page([](s32 x, s32 y) -> std::optional<u16> {
    if (y < 10 || y > 30 || x < 10 || x > 30) return std::nullopt;
    const s32 k = y - 10;
    // The second triangle: all its indices 0, the diagonal included, halved once.
    if (x <= 10 + k) return half(background(x, y));
    // The first: two index steps a pixel from its left edge, each pixel the index on its left.
    return operate(Op::Open, 2 * (x - 11 - k), background(x, y));
  });
}

TEST_F(Indexed, VerticesOnBothSidesAreClippedToThePage) {
  // Edges of slope 1 from (150, -50) to row 250: rows 0..239, each clipped to 0..319.
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    clear_page();
    const Result r = triangle(e.fn, {{{150, -50, 3}, {450, 250, 3}, {-150, 250, 3}}});
    ASSERT_FALSE(r.fault.has_value());
    expect_page([&](s32 x, s32 y) -> std::optional<u16> {
      const s32 k = y + 50;
      const s32 xl = 150 - k;
      if (x < xl || x > 150 + k || (e.op == Op::Open && x == xl)) return std::nullopt;
      return entry(3);
    });
  }
}

TEST_F(Indexed, RejectionAndZeroHeightReadAndWriteNothing) {
  // Beyond each edge (zero height above the page included): 102 to 114 cycles, no table read.
  struct Rejected {
    std::array<Vertex, 3> v;
    u32 outcodes;
  };
  const Rejected rejected[] = {{{{{-1, 5, 0}, {-300, 100, 0}, {-2, 239, 0}}}, 27},
                               {{{{320, 5, 0}, {900, 100, 0}, {400, 0, 0}}}, 33},
                               {{{{0, -1, 0}, {319, -100, 0}, {100, -5, 0}}}, 27},
                               {{{{0, 240, 0}, {319, 500, 0}, {-100, 241, 0}}}, 32},
                               {{{{5, -3, 0}, {10, -3, 0}, {200, -3, 0}}}, 27},
                               {{{{5, 240, 0}, {10, 240, 0}, {200, 240, 0}}}, 33}};
  for (const Rejected& c : rejected) {
    SCOPED_TRACE(c.v[0].y);
    const Result r = triangle(func_8801bf54, c.v, kBoardTable);
    EXPECT_EQ(r.cycles, 41 + c.outcodes + 4 + 33);
    EXPECT_GE(r.cycles, 102u);
    EXPECT_LE(r.cycles, 114u);
    EXPECT_TRUE(r.accesses.empty());
    expect_page([](s32, s32) { return std::nullopt; });
  }

  // Zero height on a row of the page: the counter over the extent, 3 cycles a step, service
  // points on its backward branch and on the jump back to the restore.
  service_everywhere();
  struct Flat {
    const char* name;
    std::array<Vertex, 3> v;
    u32 before;  // outcodes, sort and shape tests
    u32 extent;  // the extent and the clamps
    u32 steps;
  };
  const Flat flat[] = {
      // Three swaps of equal rows, extent 5 (x3 replaces the left end) to 400, clamped to 638
      // bytes: (638 - 10) / 2 steps.
      {"right end clamped", {{{5, 7, 1}, {400, 7, 2}, {20, 7, 3}}}, 31 + 12 + 3 * 9 + 7, 6 + 1 + 7 + 3 + 1, 314},
      // The x-order swap too; the left end raised to 0, no step.
      {"left end raised", {{{-5, 7, 1}, {-5, 7, 2}, {0, 7, 3}}}, 28 + 12 + 4 * 9 + 7, 6 + 7 + 1 + 3, 0},
            // The right end replaced by x3.
      {"inside", {{{100, 239, 1}, {90, 239, 2}, {95, 239, 3}}}, 30 + 12 + 4 * 9 + 7, 6 + 1 + 7 + 3, 10},
  };
  for (const Flat& c : flat) {
    SCOPED_TRACE(c.name);
    const Result r = triangle(func_8801beb0, c.v, kBoardTable);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, 41 + c.before + c.extent + 12 + 3 * c.steps + 2 + 33);
    std::vector<u32> pcs{0x8801beb0};
    pcs.insert(pcs.end(), c.steps, 0x8801c730);
    pcs.push_back(0x8801c738);
    EXPECT_EQ(r.service_pcs, pcs);
    EXPECT_TRUE(r.accesses.empty());
    expect_page([](s32, s32) { return std::nullopt; });
  }
}

TEST_F(Indexed, RegistersFrameAndStateOfAGeneralTriangle) {
  for (const GuestFn member : {func_8801c740, func_8801c820}) {
    stub(member, [](Context& c) {
      const s64 a3 = static_cast<s64>(c.gpr[R::a3]);
      c.gpr[R::a3] = kit::sx32(static_cast<u32>(std::min<s64>(a3, 239) + 1));
      for (const Reg r : {R::at, R::t5, R::t6, R::s4, R::s5, R::s6, R::s7}) c.gpr[r] = 0xdead;
    });
  }
  caller_registers();
  const Reg regs[9] = {R::a0, R::a1, R::t2, R::a2, R::a3, R::t3, R::t0, R::t1, R::t4};
  const s32 values[9] = {10, 10, 0, 30, 20, 120, 10, 30, 200};
  for (int k = 0; k < 9; ++k) set32(regs[k], static_cast<u32>(values[k]));
  set32(R::v0, kPage);
  set32(R::gp, kTable);
  keep_registers();
  const Result r = run(func_8801beb0);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(r.cycles, 41u + 30 + 12 + 6 + 98 + 2 + 33);
  EXPECT_EQ(r.returned_to, kReturn);
  expect_caller_kept();
  expect_state(kIndexedRasterState, 0x8801c740, 0x8801c820);
  EXPECT_TRUE(calls_of(func_8801c820).empty());
  expect_span_calls(calls_of(func_8801c740), {{R::v1, kPage + 6400, kPage + 6400},
                                              {R::s3, 0, 0},
                                              {R::s1, 10 << 20, 10 << 20},
                                              {R::s2, 1 << 20, 1 << 20},
                                              {R::ra, 0x8801c59c, 0x8801c5fc}});
}

TEST_F(Indexed, WalkersFromTheirOwnEntriesAndServicePoints) {
  stub(func_8801c740, [](Context& c) { c.gpr[R::a3] = c.gpr[R::a3] + 1; });
  stub(func_8801c820, [](Context& c) { c.gpr[R::a3] = c.gpr[R::a3] + 1; });
  // The walker expects sorted vertices; it returns to its caller, sp and ra as they were.
  struct Case {
    const char* name;
    GuestFn walker;
    std::array<Vertex, 3> v;
    u32 cycles;
    GuestFn member;
    u32 calls;
  };
  const Case cases[] = {
      {"flat bottom, no width", func_8801c31c, {{{0, 0, 0}, {0, 10, 5}, {0, 10, 9}}}, 38, func_8801c740, 1},
      {"flat bottom", func_8801c31c, {{{0, 0, 0}, {20, 10, 5}, {0, 10, 9}}}, 44, func_8801c740, 1},
      {"flat top, no width", func_8801c3cc, {{{0, 0, 0}, {0, 0, 5}, {0, 10, 9}}}, 40, func_8801c740, 1},
      {"flat top", func_8801c3cc, {{{0, 0, 0}, {20, 0, 5}, {0, 10, 9}}}, 46, func_8801c740, 1},
      // The middle vertex on the long edge: w = 0, negated, right to left: 89 + 1.
      {"general, w = 0", func_8801c484, {{{10, 10, 0}, {15, 15, 5}, {20, 20, 9}}}, 90, func_8801c820, 2},
      // Long step 0, short step 21845: left to right, yet w = 0.
      {"general, w = 0, left to right", func_8801c484, {{{0, 0, 0}, {1, 3, 5}, {0, 10, 9}}}, 92, func_8801c740, 2},
      {"general, w > 0", func_8801c484, {{{30, 10, 0}, {10, 20, 120}, {30, 30, 200}}}, 95, func_8801c820, 2},
      {"general, w < 0", func_8801c484, {{{10, 10, 0}, {30, 20, 120}, {10, 30, 200}}}, 98, func_8801c740, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = calls_of(c.member).size();
    poke32(kIndexedRasterState, 0x8801c740);
    poke32(kIndexedRasterState + 4, 0x8801c820);
    const Reg regs[3][3] = {{R::a0, R::a1, R::t2}, {R::a2, R::a3, R::t3}, {R::t0, R::t1, R::t4}};
    for (int k = 0; k < 3; ++k) {
      set32(regs[k][0], static_cast<u32>(c.v[k].x));
      set32(regs[k][1], static_cast<u32>(c.v[k].y));
      set32(regs[k][2], static_cast<u32>(c.v[k].i));
    }
    set32(R::v0, kPage);
    set32(R::gp, kTable);
    set32(R::ra, kReturn);
    set32(R::sp, kStack);
    const Result r = run(c.walker);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::ra), kReturn);
    EXPECT_EQ(calls_of(c.member).size() - before, c.calls);
  }

  // The entry's own service point and that of each walker call.
  service_everywhere();
  const std::pair<std::array<Vertex, 3>, u32> calls[] = {{{{{10, 10, 0}, {20, 20, 1}, {10, 20, 2}}}, 0x8801c248},
                                                          {{{{10, 10, 0}, {20, 10, 1}, {10, 20, 2}}}, 0x8801c290},
                                                          {{{{10, 10, 0}, {30, 20, 1}, {10, 30, 2}}}, 0x8801c208}};
  for (const auto& [v, pc] : calls) {
    const Result r = triangle(func_8801beb0, v);
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801beb0, pc}));
  }
}

// ---- Span routines ------------------------------------------------------------------------

class IndexedSpan : public Indexed {
 protected:
  // One call of `member` on row 50 between the 16.16 edges a0 and a2, index s3 stepping by s2.
  Result row(GuestFn member, s32 a0, s32 a2, s32 s3, s32 s2, u32 table = kTable) {
    set32(R::a0, static_cast<u32>(a0));
    set32(R::a2, static_cast<u32>(a2));
    set32(R::t0, 0);
    set32(R::t1, 0);
    set32(R::a1, 50);
    set32(R::a3, 50);
    set32(R::v1, kPage + 640 * 50);
    set32(R::s1, 0);
    set32(R::s3, static_cast<u32>(s3));
    set32(R::s2, static_cast<u32>(s2));
    set32(R::gp, table);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    return run(member);
  }
};

constexpr s32 kOne = 1 << 20;

TEST_F(IndexedSpan, PixelOperationsCutsAndEmptyRows) {
  struct Case {
    const char* name;
    GuestFn member;
    Op op;
    s32 xl_or_a0, xr_or_a2;  // the 16.16 edges a0 and a2, whole pixels
    s32 first;               // index of the first pixel drawn, in s3 units
    std::vector<std::pair<s32, s32>> pixels;  // (x, index)
    u32 row_cycles;          // the row, without the call's 12
  };
  auto run_of = [](s32 from, s32 to, s32 index) {
    std::vector<std::pair<s32, s32>> p;
    for (s32 x = from; from <= to ? x <= to : x >= to; x += from <= to ? 1 : -1) p.push_back({x, index++});
    return p;
  };
  const Case cases[] = {
      // Copy: cut at pixel 0, pixel 0 taking s3 + 5 * s2; entry 7 written as black.
      {"copy, cut at 0", func_8801c740, Op::Copy, -5, 10, 1, run_of(0, 10, 6), 27 + 7 + 11 * 8},
      {"copy, cut at 319", func_8801c740, Op::Copy, 310, 400, 1, run_of(310, 319, 1), 27 + 1 + 10 * 8},
      {"copy right to left, cut at 319", func_8801c820, Op::Copy, 330, 300, 1, run_of(319, 300, 12), 28 + 6 + 20 * 8},
      {"copy right to left, cut at 0", func_8801c820, Op::Copy, 3, -4, 1, run_of(3, 0, 1), 28 + 1 + 4 * 8},
      // Keyed: entries 0 and 7 halve; 2 more when the row's last entry is written.
      {"keyed, last written", func_8801c900, Op::Keyed, 10, 16, 0, run_of(10, 16, 0), 28 + 13 + 6 * 10 + 2},
      {"keyed, last halved", func_8801c900, Op::Keyed, 10, 16, 1, run_of(10, 16, 1), 28 + 6 * 10 + 13},
      {"keyed right to left", func_8801ca10, Op::Keyed, 16, 10, 0, run_of(16, 10, 0), 28 + 13 + 6 * 10 + 2},
      {"keyed, one pixel at 319", func_8801c900, Op::Keyed, 319, 319, 1, run_of(319, 319, 1), 28 + 10 + 2},
      // Without pixel xl: one-pixel spans draw nothing, two-pixel spans one pixel with s3.
      {"open, one pixel", func_8801cb1c, Op::Open, 20, 20, 1, {}, 29},
      {"open, two pixels", func_8801cb1c, Op::Open, 20, 21, 1, run_of(21, 21, 1), 29 + 10 + 2},
      {"open right to left, one pixel", func_8801cc30, Op::Open, 20, 20, 1, {}, 27},
      {"open right to left, two pixels", func_8801cc30, Op::Open, 21, 20, 1, run_of(21, 21, 1), 27 + 10 + 2},
      // Left ends off the page: pixel 0 drawn by both.
      {"open, xl = -1", func_8801cb1c, Op::Open, -1, 1, 1, run_of(0, 1, 1), 29 + 2 * 10 + 2},
      {"open, cut at 0", func_8801cb1c, Op::Open, -3, 2, 1, run_of(0, 2, 3), 29 + 7 + 3 * 10 + 2},
      {"open right to left, cut at 0", func_8801cc30, Op::Open, 2, -3, 1, run_of(2, 0, 1), 27 + 1 + 3 * 10 + 2},
      {"open right to left, cut at 319", func_8801cc30, Op::Open, 322, 317, 1, run_of(319, 318, 4), 27 + 6 + 2 * 10 + 2},
      // Crossed ends and rows beside the page.
      {"crossed", func_8801c900, Op::Keyed, 9, 8, 1, {}, 28},
      {"crossed right to left", func_8801ca10, Op::Keyed, 8, 9, 1, {}, 28},
      {"beside, right", func_8801c740, Op::Copy, 320, 330, 1, {}, 15},
      {"beside, left", func_8801c740, Op::Copy, -10, -1, 1, {}, 17},
      {"beside right to left, right", func_8801ca10, Op::Keyed, 330, 320, 1, {}, 15},
      {"beside right to left, left", func_8801ca10, Op::Keyed, -1, -10, 1, {}, 17},
      {"open, beside from 319", func_8801cb1c, Op::Open, 319, 330, 1, {}, 16},
      {"open, beside left", func_8801cb1c, Op::Open, -10, -1, 1, {}, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_page();
    const Result r = row(c.member, c.xl_or_a0 << 16 | 0x8000, c.xr_or_a2 << 16 | 0x8000, c.first * kOne, kOne);
    ASSERT_FALSE(r.fault.has_value());
    EXPECT_EQ(r.cycles, 12 + c.row_cycles);
    EXPECT_EQ(r.returned_to, kReturn);
    expect_page([&](s32 x, s32 y) -> std::optional<u16> {
      if (y != 50) return std::nullopt;
      for (const auto& [px, index] : c.pixels) {
        if (px == x) return operate(c.op, index, background(x, y));
      }
      return std::nullopt;
    });
    EXPECT_EQ(reg(R::a1), 51u);
    EXPECT_EQ(reg(R::a3), 51u);
    EXPECT_EQ(reg32(R::sp), kStack);
  }

  // Halving: each field halved, bit 15 cleared.
  clear_page();
  const u16 page[3] = {0x7fff, 0xffff, 0x0001};
  for (s32 x = 0; x < 3; ++x) poke16(address(10 + x, 50), page[x]);
  row(func_8801c900, 10 << 16, 12 << 16, 0, 0);
  EXPECT_EQ(pixel(10, 50), 0x3def);
  EXPECT_EQ(pixel(11, 50), 0x3def);
  EXPECT_EQ(pixel(12, 50), 0);
}

TEST_F(IndexedSpan, RowsAboveAndBelowThePageAndServicePoints) {
  auto call = [&](GuestFn member, s32 first, s32 last) {
    set32(R::a0, 0x8000);
    set32(R::a2, 2 << 16 | 0x8000);
    set32(R::t0, 1 << 16);
    set32(R::t1, 1 << 16);
    set32(R::a1, static_cast<u32>(first));
    set32(R::a3, static_cast<u32>(last));
    set32(R::v1, kPage + 640 * static_cast<u32>(first));
    set32(R::s3, 0);
    set32(R::s1, kOne);
    set32(R::s2, 0);
    set32(R::gp, kTable);
    return run(member);
  };
  // Rows -3..1: three stepped, then rows 0 and 1 three pixels each from column 3 on.
  service_everywhere();
  Result r = call(func_8801c740, -3, 1);
  EXPECT_EQ(r.cycles, 12u + 3 * 8 + 2 * (27 + 3 * 8));
  expect_page([](s32 x, s32 y) -> std::optional<u16> {
    if (y > 1 || x < 3 + y || x > 5 + y) return std::nullopt;
    return entry(3 + y);
  });
  const u32 rows = 0x8801c808, px = 0x8801c7f0;
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801c740, rows, rows, rows, px, px, rows, px, px}));
  EXPECT_EQ(reg32(R::a0), 5u << 16 | 0x8000);
  EXPECT_EQ(reg32(R::a2), 7u << 16 | 0x8000);
  EXPECT_EQ(reg32(R::s3), 5u * kOne);
  EXPECT_EQ(reg32(R::v1), kPage + 640 * 2);
  EXPECT_EQ(reg32(R::a1), 2u);
  EXPECT_EQ(reg32(R::a3), 2u);

  // Keyed: the pixel loop's back-edge after a halved pixel, then after a written one.
  clear_page();
  r = row(func_8801c900, 10 << 16, 12 << 16, 0, kOne);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801c900, 0x8801c9e0, 0x8801c9bc}));
  r = row(func_8801cc30, 12 << 16, 9 << 16, 0, kOne);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x8801cc30, 0x8801cd08, 0x8801cce4}));

  // a3 = 300 is clamped; a1 past it draws nothing and leaves the edges.
  clear_page();
  r = call(func_8801ca10, 250, 300);
  EXPECT_EQ(r.cycles, 13u);
  EXPECT_EQ(reg(R::a3), 240u);
  EXPECT_EQ(reg(R::a1), 250u);
  EXPECT_EQ(reg32(R::a0), 0x8000u);
  expect_page([](s32, s32) { return std::nullopt; });
}

TEST_F(IndexedSpan, FaultsOfBadTableAndPageAddresses) {
  struct Case {
    const char* name;
    GuestFn member;
    u32 table;
    u32 page_offset;  // added to v1
    s32 first;
    Fault kind;
    u32 pc;
  };
  const Case cases[] = {
      {"odd table, copy", func_8801c740, kTable + 1, 0, 1, Fault::AddressLoad, 0x8801c7e4},
      {"odd table, keyed", func_8801c900, kTable + 1, 0, 1, Fault::AddressLoad, 0x8801c9a8},
      {"odd page, written", func_8801c900, kTable, 1, 1, Fault::AddressStore, 0x8801c9b4},
      {"odd page, halved", func_8801c900, kTable, 1, 0, Fault::AddressLoad, 0x8801c9cc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set32(R::a0, 10 << 16);
    set32(R::a2, 12 << 16);
    set32(R::t0, 0);
    set32(R::t1, 0);
    set32(R::a1, 50);
    set32(R::a3, 50);
    set32(R::v1, kPage + 640 * 50 + c.page_offset);
    set32(R::s3, static_cast<u32>(c.first * kOne));
    set32(R::s2, kOne);
    set32(R::gp, c.table);
    set32(R::sp, kStack);
    const Result r = run(c.member);
    ASSERT_TRUE(r.fault.has_value());
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
}

// ---- Pixel runs -----------------------------------------------------------------------------

class IndexedRuns : public ServiceSweep<IndexedSpan> {};

TEST_F(IndexedRuns, TrianglesStopAtEveryServicePoint) {
  // The long edge left and right, a corner beyond the left border; the indices cross zero entries.
  const std::array<Vertex, 3> shapes[] = {{{{2, 1, 0}, {12, 4, 30}, {4, 9, 9}}},
                                          {{{10, 1, 0}, {1, 5, 20}, {14, 8, 40}}},
                                          {{{-3, 2, 5}, {6, 3, 60}, {1, 7, -30}}}};
  for (const Entry& e : kEntries) {
    SCOPED_TRACE(e.name);
    for (const auto& v : shapes) {
      sweep([&] {
        clear_page();
        return triangle(e.fn, v);
      }, GuestBytes{kPage, 640 * 10});
    }
  }
}

TEST_F(IndexedRuns, EntriesAndPixelsPastTheEndOfARamGoThroughTheBoard) {
  // Row 50 from column 10 to 12, indices 0..2; entry 2 lies past the end of the 8 MiB RAM.
  constexpr u32 kEnd = 0x88800000;
  for (s32 i = 0; i < 2; ++i) poke16(kEnd - 4 + 2 * static_cast<u32>(i), entry(i + 1));
  board.reply(kEnd, 0x7abc);
  Result r = row(func_8801c740, 10 << 16, 12 << 16, 0, kOne, kEnd - 4);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(pixel(10, 50), entry(1));
  EXPECT_EQ(pixel(11, 50), entry(2));
  EXPECT_EQ(pixel(12, 50), 0x7abc);
  ASSERT_EQ(r.accesses.size(), 1u);
  EXPECT_EQ(r.accesses[0].kind, 'r');
  EXPECT_EQ(r.accesses[0].address, 0x08800000u);
  EXPECT_EQ(r.accesses[0].size, 2);

  // A keyed row whose last pixel, past the end of the 512 KiB RAM, is halved through the board.
  const u32 last = 0x80080000 - 4;
  set32(R::a0, 0);
  set32(R::a2, 2 << 16);
  set32(R::a1, 5);
  set32(R::a3, 5);
  set32(R::v1, last);
  poke16(last, 0x1234);
  poke16(last + 2, 0x1234);
  for (const Reg z : {R::t0, R::t1, R::s1, R::s2}) set32(z, 0);
  set32(R::s3, 0);  // entry 0 at every pixel: each halved
  set32(R::gp, kTable);
  board.reply(0x80000, 0x4210);
  r = run(func_8801c900);
  ASSERT_FALSE(r.fault.has_value());
  EXPECT_EQ(peek16(last), half(0x1234));
  EXPECT_EQ(peek16(last + 2), half(0x1234));
  ASSERT_EQ(r.accesses.size(), 2u);
  EXPECT_EQ(r.accesses[0], (Access{'r', 0x80000, 2, 0x4210, r.accesses[0].cycles}));
  EXPECT_EQ(r.accesses[1], (Access{'w', 0x80000, 2, half(0x4210), r.accesses[1].cycles}));
}

}  // namespace
