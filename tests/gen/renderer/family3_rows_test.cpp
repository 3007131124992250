// Row family 3, sprites blended half and half with the page: whole draws from the row loop over a
// patterned page, scaled in y and mirrored, every pixel and the guest cycles against a reference
// model written from the family's description; service points and faults with their pcs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/renderer/rows_model.h"

namespace renderer_family3_rows_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

// The 50/50 blend channel by channel: each channel is the sum of the halves, bit 15 cleared.
u16 half_blend(u16 colour, u16 pixel) {
  u16 out = 0;
  for (int k = 0; k < 3; ++k) {
    const int c = (colour >> (5 * k)) & 31, d = (pixel >> (5 * k)) & 31;
    out = static_cast<u16>(out | ((c / 2 + d / 2) << (5 * k)));
  }
  return out;
}

struct Geometry {
  bool mirrored = false;
  int rows = 6;  // s0
  s32 t2 = 4096;
  s32 t3 = 4096;
  int origin_x = 120;
};

class Family3Rows : public RowsTest {
 protected:
  Family3Rows() {
    for (int y = kFirstRow - 30; y <= kFirstRow + 1; ++y) {
      for (int x = 60; x < 200; ++x) set_pixel(0, x, y, background(x, y));
    }
  }

  void load(const Geometry& g) {
    set32(Reg::s0, static_cast<u32>(g.rows));
    set32(Reg::t2, static_cast<u32>(g.t2));
    set32(Reg::t3, static_cast<u32>(g.t3));
    set32(Reg::t4, g.mirrored ? static_cast<u32>(-2) : 2u);
    set32(Reg::t5, 1);
    set32(Reg::k0, 4095);
    set32(Reg::k1, kPitch);
    set32(Reg::a3, pixel_address(0, g.origin_x, kFirstRow));
    set32(Reg::a1, pixel_address(0, 0, kFirstRow + 1));
    set32(Reg::a2, pixel_address(0, 320, kFirstRow + 1));
    set32(Reg::v1, kSpriteArea + 8);
    set32(Reg::a0, kSpriteArea + 8);
    set32(Reg::gp, kSpriteArea + 9);
    set32(Reg::s3, g.mirrored ? 0x8801242c : 0x88012440);
    set32(Reg::ra, kCallerRa);
  }

  // The reference over page rows kFirstRow - 30 .. kFirstRow.
  Expected model(const Sprite& sprite, const Geometry& g) {
    Expected e = page_before(31);
    const int dir = g.mirrored ? -1 : 1;
    step_rows(sprite, g.rows, g.t2, g.t3, g.mirrored ? -2 : 2, 2, e, [&](const std::vector<u8>& row, std::vector<u16>& line) {
      int x = g.origin_x;
      std::size_t at = 0;
      while (at < row.size()) {
        const int skip = row[at + 1], count = row[at + 2];
        x += dir * skip;
        for (int i = 0; i < count; ++i, x += dir) {
          line[static_cast<std::size_t>(x)] = half_blend(colour_table[row[at + 3 + i] / 2u], line[static_cast<std::size_t>(x)]);
        }
        at += 3 + static_cast<std::size_t>(count);
        e.cycles += (g.mirrored ? 9 : 8) + 12 * static_cast<u64>(count) + (at < row.size() ? 2 : 0);
      }
    });
    return e;
  }
};

// Records with skips of 0 and more, op bytes with every bit set (never read), rows without
// records, and a colour with bit 15 set over pixels with bit 15 set.
Sprite blend_sprite() {
  Sprite s;
  s.add_row({{0xff, 2, {2, 4, 6, 8}}, {0x36, 0, {10}}, {0x80, 5, {12, 14, 16}}});
  s.add_row({});
  s.add_row({{0, 0, {18, 20, 22, 24, 26, 28, 30, 32, 34, 36}}});
  s.add_row({{0x12, 9, {2}}, {0, 1, {254, 252}}});
  s.add_row({{0x24, 3, {100, 102, 104, 106, 108}}});
  s.add_row({});
  s.add_row({{0, 0, {40}}, {0, 0, {42}}, {0, 0, {44}}, {0, 0, {46}}});
  for (int i = 0; i < 10; ++i) s.add_row({{0, static_cast<u8>(i), {static_cast<u8>(2 * i + 60), static_cast<u8>(2 * i + 80)}}});
  return s;
}

TEST_F(Family3Rows, DrawsEveryPixelBlendedWithThePageAtEveryYScale) {
  struct Case {
    const char* name;
    Geometry g;
  };
  const Case cases[] = {
      {"one to one", {false, 17, 4096, 4096, 120}},
      {"one to one, mirrored", {true, 17, 4096, 4096, 160}},
      {"doubled rows", {false, 20, 4096, 8192, 100}},
      {"halved rows", {false, 8, 4096, 2048, 100}},
      {"halved rows, mirrored", {true, 9, 4096, 2048, 150}},
      {"0.7 with a late start", {false, 11, 8191, 2867, 90}},
      {"1.3, mirrored", {true, 20, 5000, 5325, 170}},
      {"nothing to draw", {false, 0, 4096, 4096, 120}},
  };
  const Sprite sprite = blend_sprite();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int y = kFirstRow - 30; y <= kFirstRow; ++y) {
      for (int x = 60; x < 200; ++x) set_pixel(0, x, y, background(x, y));
    }
    put_sprite(sprite);
    const Expected e = model(sprite, c.g);
    load(c.g);
    const Result r = run(&gen::func_880123d4, Mode::Trampoline);
    ASSERT_FALSE(r.fault) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(r.cycles, e.cycles);
    EXPECT_TRUE(same_page(e));
    EXPECT_EQ(reg32(Reg::s0), 0xffffffffu);
  }
}

TEST_F(Family3Rows, BlendOfTheExtremes) {
  EXPECT_EQ(half_blend(0x7fff, 0x0000), 0x3def);
  EXPECT_EQ(half_blend(0x7fff, 0x7fff), 0x7bde);
  Sprite s;
  s.add_row({{0, 0, {2, 2, 4}}});
  put_sprite(s);
  poke16(kColourTable + 2, 0x7fff);
  poke16(kColourTable + 4, 0xffff);
  set_pixel(0, 120, kFirstRow, 0x0000);
  set_pixel(0, 121, kFirstRow, 0x7fff);
  set_pixel(0, 122, kFirstRow, 0x8000);
  load({false, 1, 4096, 4096, 120});
  const Result r = run(&gen::func_880123d4, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(pixel(0, 120, kFirstRow), 0x3def);
  EXPECT_EQ(pixel(0, 121, kFirstRow), 0x7bde);
  EXPECT_EQ(pixel(0, 122, kFirstRow), 0x3def);  // bit 15 of both is dropped
}

// Service points of a small draw: the entry, the jumps through s3, the pixel loop, the row end
// and the empty-row branch back to the row loop, the exit's entry; a dropped row leaves the row
// loop's function for the skip entry.
TEST_F(Family3Rows, ServicePointsOfEachPath) {
  Sprite s;
  s.add_row({{0, 1, {2, 4}}, {0, 0, {6}}});
  s.add_row({});
  put_sprite(s);
  load({false, 2, 4096, 4096, 120});
  service_everywhere();
  Result r = run(&gen::func_880123d4, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880123d4, 0x88012424, 0x88012480, 0x88012490, 0x88012488,
                                              0x8801241c, 0x88010d0c}));
  // y scale 0.5: the second source row is dropped through 0x880123c8, whose function goes on.
  Sprite empty;
  for (int i = 0; i < 3; ++i) empty.add_row({});
  put_sprite(empty);
  const Geometry g{false, 2, 4096, 2048, 120};
  const Expected e = model(empty, g);
  load(g);
  r = run(&gen::func_880123d4, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880123d4, 0x8801241c, 0x880123c8, 0x8801241c, 0x88010d0c}));
  EXPECT_EQ(r.cycles, e.cycles);
  EXPECT_EQ(e.cycles, 18u + 26 + 7);
}

TEST_F(Family3Rows, FaultsStopAtTheirPcs) {
  struct Case {
    const char* name;
    std::vector<u8> row;
    u32 origin;
    s32 rows;
    Fault kind;
    u32 pc;
  };
  const u32 good = pixel_address(0, 120, kFirstRow);
  const Case cases[] = {
      {"odd colour byte", {0, 0, 2, 4, 5}, good, 1, Fault::AddressLoad, 0x88012464},
      {"odd destination", {0, 0, 1, 4}, good + 1, 1, Fault::AddressLoad, 0x8801245c},
      {"row count overflow", {0, 0, 1, 4}, good, static_cast<s32>(0x80000000), Fault::Overflow, 0x880123d4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite s;
    s.add_raw_row(c.row);
    put_sprite(s);
    load({false, 1, 4096, 4096, 120});
    set32(Reg::a3, c.origin);
    set32(Reg::s0, static_cast<u32>(c.rows));
    const Result r = run(&gen::func_880123d4, Mode::Trampoline);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
}

}  // namespace
