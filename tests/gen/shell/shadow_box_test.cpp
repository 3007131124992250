// The shadow-box renderer with tables in which table n maps every component to n, so that each
// pixel shows the table it went through: the level map of whole boxes (against the ramps as the
// rows and columns climb and fall), the untouched part, narrow rows and spilling table entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/harness/service_sweep.h"
#include "gen/vars/shell.h"

namespace shell_shadow_box_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kCaller = 0x8802b500;
constexpr u32 kPage = 0x80030000;
constexpr u16 kUntouched = 0x7fff;

struct Box {
  s32 x0, x1, y0, y1;
  s32 untouched_x, untouched_y;
  s32 ramp, level;
};

class ShellShadowBox : public GuestTest {
 protected:
  void SetUp() override {
    for (u32 n = 0; n < 12; ++n) {
      for (u32 v = 0; v < 32; ++v) poke8(kShadeMapTables + 32 * n + v, static_cast<u8>(n));
    }
    for (u32 p = 0; p < kPageBytes; p += 2) poke16(kPage + p, kUntouched);
    set32(R::ra, kCaller);
  }
  Result draw(const Box& b) {
    arguments(b);
    return run(func_880294d0);
  }
  void arguments(const Box& b) {
    set32(R::a0, static_cast<u32>(b.x0));
    set32(R::a1, static_cast<u32>(b.x1));
    set32(R::a2, static_cast<u32>(b.y0));
    set32(R::a3, static_cast<u32>(b.y1));
    set32(R::s0, static_cast<u32>(b.untouched_x));
    set32(R::s1, static_cast<u32>(b.untouched_y));
    set32(R::s2, static_cast<u32>(b.ramp));
    set32(R::s3, static_cast<u32>(b.ramp));
    set32(R::t0, static_cast<u32>(b.level));
    set32(R::t1, kPage);
    set32(R::t9, kShadeMapTables);
  }
  // The table that pixel (c, r) of the box went through, or -1 when it is unchanged.
  int table_at(const Box& b, s32 c, s32 r) {
    const u16 v = peek16(kPage + 640 * static_cast<u32>(b.y0 + r) + 2 * static_cast<u32>(b.x0 + c));
    if (v == kUntouched) return -1;
    EXPECT_EQ(v, (v & 31) * 0x421) << "pixel " << c << ", " << r;
    return v & 31;
  }
  // The ramps for a box of at least 2 ramps each way: a row starts at the level t0 + min(r, s3,
  // H - r + 1) and column c adds min(c, s2, W - c).
  static int expected_table(const Box& b, s32 c, s32 r) {
    const s32 w = b.x1 - b.x0;
    const s32 h = b.y1 - b.y0;
    const s32 row = b.level + std::min({r, b.ramp, h - r + 1});
    return std::max(0, row + std::min({c, b.ramp, w - c}));
  }
  std::vector<int> row_tables(const Box& b, s32 r) {
    std::vector<int> tables;
    for (s32 c = 0; c < b.x1 - b.x0; ++c) tables.push_back(table_at(b, c, r));
    return tables;
  }
};

TEST_F(ShellShadowBox, FixedBoxRampsFromTheEdgesToTheCentre) {
  const Box b{17, 46, 185, 222, 0, 0, 8, -8};
  const Result r = draw(b);
  ASSERT_FALSE(r.fault);
  for (s32 y = 0; y < 37; ++y) {
    for (s32 x = 0; x < 29; ++x) ASSERT_EQ(table_at(b, x, y), expected_table(b, x, y)) << x << ", " << y;
  }
  EXPECT_EQ(table_at(b, 0, 0), 0);
  EXPECT_EQ(peek16(kPage + 640 * 200 + 2 * 30), 0x2108u);  // the centre, table 8
  std::vector<int> row8 = {0, 1, 2, 3, 4, 5, 6, 7};
  row8.insert(row8.end(), 14, 8);
  for (int t = 7; t >= 1; --t) row8.push_back(t);
  EXPECT_EQ(row_tables(b, 8), row8);
  std::vector<int> last(7, 0);
  last.push_back(1);
  last.insert(last.end(), 14, 2);
  last.push_back(1);
  last.insert(last.end(), 6, 0);
  EXPECT_EQ(row_tables(b, 36), last);
  // Nothing outside the box.
  for (const auto& [x, y] : {std::pair{16, 185}, {46, 185}, {17, 184}, {17, 222}, {45, 222}}) {
    EXPECT_EQ(peek16(kPage + 640 * y + 2 * x), kUntouched) << x << ", " << y;
  }
  EXPECT_EQ(reg(R::a0), 34u);
  EXPECT_EQ(reg(R::a1), 58u);
  EXPECT_EQ(reg(R::a2), 118'400u);
  EXPECT_EQ(reg(R::a3), 142'080u);
  EXPECT_EQ(reg(R::t3), 37u);
  EXPECT_EQ(reg(R::t4), 29u);
  EXPECT_EQ(reg(R::t2), 0u);
  EXPECT_EQ(reg(R::t5), 0u);
  EXPECT_EQ(reg(R::s2), 8u);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(ShellShadowBox, TheWindowsShadowChangesOnlyTheRightAndBottomStrips) {
  const Box b{52, 296, 38, 214, 244 - 24, 176 - 16, 6, -6};
  ASSERT_FALSE(draw(b).fault);
  for (s32 y = 0; y < 176; ++y) {
    for (s32 x = 0; x < 244; ++x) {
      const int expected = x < b.untouched_x && y < b.untouched_y ? -1 : expected_table(b, x, y);
      ASSERT_EQ(table_at(b, x, y), expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(reg(R::s0), 220u);
  EXPECT_EQ(reg(R::s1), 160u);
}

TEST_F(ShellShadowBox, ARowNarrowerThanTwoRampsGetsNoRightRampAndLeavesTheLevelRaised) {
  const Box b{100, 110, 50, 51, 0, 0, 6, 0};
  set32(R::s3, 0);
  set32(R::a0, 100);
  set32(R::a1, 110);
  set32(R::a2, 50);
  set32(R::a3, 51);
  set32(R::s0, 0);
  set32(R::s1, 0);
  set32(R::s2, 6);
  set32(R::t0, 0);
  set32(R::t1, kPage);
  set32(R::t9, kShadeMapTables);
  ASSERT_FALSE(run(func_880294d0).fault);
  EXPECT_EQ(row_tables(b, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 6, 6, 6}));
  EXPECT_EQ(reg(R::t0), 6u);
  EXPECT_EQ(reg32(R::t9), kShadeMapTables + 6 * 32);
}

TEST_F(ShellShadowBox, ATableEntryAbove31SpillsIntoTheNeighbouringComponent) {
  for (u32 v = 0; v < 32; ++v) poke8(kShadeMapTables + v, 40);
  const Box b{0, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_FALSE(draw(b).fault);
  EXPECT_EQ(peek16(kPage), static_cast<u16>(40 | 40 << 10 | 40 << 5));
}

// The counting turns in front of the untouched part are added at once: each box draws the same
// pixels, registers, cycles and service points as when every turn is taken, with board events
// falling at many places of the rows, the edge of the untouched part at and around the ramps.
TEST_F(ShellShadowBox, UntouchedColumnsGiveTheSameRunCountedOrSkipped) {
  const Box boxes[] = {
      {52, 296, 40, 222, 244 - 24, 182 - 16, 6, -6},  // the picture window's shadow
      {17, 46, 185, 222, 0, 0, 8, -8},                // no untouched part
      {10, 40, 10, 30, 9, 5, 6, -6},                  // the edge inside the left ramp
      {10, 40, 10, 30, 24, 5, 6, -6},                 // the edge at the right ramp
      {10, 40, 10, 30, 40, 20, 6, -6},                // the edge past the box
      {10, 12, 10, 14, 5, 4, 6, -6},                  // rows narrower than the ramps
  };
  for (const Box& b : boxes) {
    for (const u64 every : {u64{0}, u64{37}, u64{1001}, u64{20'000}}) {
      SCOPED_TRACE(testing::Message() << b.x0 << " " << b.x1 << " " << b.untouched_x << " every " << every);
      expect_idle_turns_unseen(
          [&] {
            ctx = Context{};
            ctx.io = &board;
            SetUp();
            ctx.cycles = 5000;
            board.every = every;
            board.next = every == 0 ? ~u64{0} : 5000 + every / 2;
            schedule(ctx);
            arguments(b);
          },
          func_880294d0);
    }
  }
}

// The centre's and ramps' pixels run on host values between service events: with events at the
// rows' checks (every later check firing) and with none, the same checks at the same clocks,
// registers, cycles and page as its lines alone with every check firing (single pixels on host
// bytes included). The
// tables are the fixture's, or copied into the box's fourth row (each pixel stored there changes
// the tables the later pixels are looked up in), or copied up to the end of the 512 KiB RAM so
// that the higher levels' tables lie across it or past it (their bytes read from the board).
class ShadowBoxOnHost : public ServiceSweep<ShellShadowBox> {};

TEST_F(ShadowBoxOnHost, ServiceEventsInsideTheBox) {
  enum class Tables { fixture, in_rows, at_ram_end };
  struct Case {
    Box box;
    std::size_t stride;
    Tables tables = Tables::fixture;
  };
  const Case cases[] = {
      {{52, 296, 40, 222, 244 - 24, 182 - 16, 6, -6}, 997},  // the picture window's shadow
      {{92, 256, 80, 182, 140, 86, 6, -6}, 997},             // the attract's box
      {{17, 46, 185, 222, 0, 0, 8, -8}, 7},                  // no untouched part
      {{17, 46, 185, 222, 0, 0, 8, 2}, 7},                   // the tables moving from the first column
      {{10, 40, 10, 30, 3, 5, 6, -2}, 3},                    // the edge inside the left ramp
      {{10, 40, 10, 30, 24, 5, 6, -6}, 3},                   // the edge at the right ramp
      {{10, 40, 10, 30, 19, 5, 6, -6}, 3},                   // the edge inside the centre
      {{10, 40, 10, 30, 37, 5, 6, -6}, 3},                   // the edge inside the right ramp
      {{100, 110, 50, 60, 0, 0, 6, 0}, 2},                   // ramps wider than half the box
      {{10, 12, 10, 14, 5, 4, 6, -6}, 1},                    // rows narrower than the ramps
      {{17, 46, 185, 222, 0, 0, 8, -8}, 7, Tables::in_rows},
      {{10, 40, 10, 30, 19, 5, 6, -6}, 3, Tables::in_rows},
      {{17, 46, 185, 222, 0, 0, 8, -8}, 7, Tables::at_ram_end},
      {{10, 40, 10, 30, 24, 5, 6, 1}, 3, Tables::at_ram_end},
  };
  std::vector<u8> levels(12 * 32);
  for (u32 i = 0; i < levels.size(); ++i) levels[i] = peek8(kShadeMapTables + i);
  for (const Case& c : cases) {
    const Box& b = c.box;
    SCOPED_TRACE(testing::Message() << b.x0 << " " << b.x1 << " " << b.untouched_x << " " << b.level << " tables "
                                    << static_cast<int>(c.tables));
    const u32 first = kPage + 640 * static_cast<u32>(b.y0);
    const u32 bytes = 640 * static_cast<u32>(b.y1 - b.y0);
    const u32 in_rows = first + 640 * 3 + 2 * static_cast<u32>(b.x0);
    const u32 at_ram_end = 0x80080000 - 3 * 32 - 8;  // tables 0 to 2 in the RAM, 3 across its end
    sweep(
        [&] {
          for (u32 p = 0; p < bytes; p += 2) poke16(first + p, static_cast<u16>(p * 0x9e37u >> 1));
          arguments(b);
          if (c.tables == Tables::in_rows) {
            for (u32 i = 0; i < levels.size(); ++i) poke8(in_rows + i, levels[i]);
            set32(R::t9, in_rows);
          } else if (c.tables == Tables::at_ram_end) {
            for (u32 i = 0; at_ram_end + i < 0x80080000; ++i) poke8(at_ram_end + i, levels[i]);
            set32(R::t9, at_ram_end);
          }
          return run(func_880294d0);
        },
        GuestBytes{first, bytes}, c.stride);
  }
}

// A table across the end of the 512 KiB RAM: its entries past the end are read from the board,
// each pixel's in the guest's order (blue, red, green), and the pixel takes what the board answers;
// the same with host forms and without.
TEST_F(ShellShadowBox, ATableAcrossTheRamEndIsReadFromTheBoard) {
  const Box b{0, 2, 0, 1, 0, 0, 0, 0};
  const u32 table = 0x80080000 - 16;
  board.read_value = 3;
  const u16 pixels[] = {20 | 5 << 10 | 17 << 5, 2 | 31 << 10 | 9 << 5};
  const Result result = expect_host_forms_unseen(
      [&] {
        arguments(b);
        for (u32 i = 0; i < 16; ++i) poke8(table + i, static_cast<u8>(i + 1));
        set32(R::t9, table);
        poke16(kPage, pixels[0]);
        poke16(kPage + 2, pixels[1]);
      },
      func_880294d0);
  ASSERT_FALSE(result.fault);
  std::vector<std::pair<char, u32>> accesses;
  for (const Access& a : result.accesses) accesses.push_back({a.kind, a.address});
  const std::vector<std::pair<char, u32>> expected = {{'r', 0x00080000 + 4}, {'r', 0x00080000 + 1}, {'r', 0x00080000 + 15}};
  EXPECT_EQ(accesses, expected);
  EXPECT_EQ(peek16(kPage), static_cast<u16>(3 | 6 << 10 | 3 << 5));
  EXPECT_EQ(peek16(kPage + 2), static_cast<u16>(3 | 3 << 10 | 10 << 5));
}

// A box whose rows run past the end of the 512 KiB RAM: a row that lies in it recolours its
// pixels there, a row that straddles the end or lies past it reaches the board for the pixels
// past the end, each one read and written back in the guest's order; the same with host forms
// and without.
TEST_F(ShellShadowBox, RowsPastTheRamReachTheBoard) {
  const Box b{0, 8, 0, 4, 0, 0, 1, 0};
  const u32 first = 0x80080000 - 2 * 640 - 8;
  const Result result = expect_host_forms_unseen(
      [&] {
        arguments(b);
        for (u32 p = first; p < 0x80080000; p += 2) poke16(p, kUntouched);
        set32(R::t1, first);
      },
      func_880294d0);
  ASSERT_FALSE(result.fault);
  std::vector<std::pair<char, u32>> accesses;
  for (const Access& a : result.accesses) accesses.push_back({a.kind, a.address});
  std::vector<std::pair<char, u32>> expected;
  for (u32 c = 4; c < 8; ++c) {
    expected.push_back({'r', 0x00080000 + 2 * (c - 4)});
    expected.push_back({'w', 0x00080000 + 2 * (c - 4)});
  }
  for (u32 c = 0; c < 8; ++c) {
    expected.push_back({'r', 0x00080000 + 632 + 2 * c});
    expected.push_back({'w', 0x00080000 + 632 + 2 * c});
  }
  EXPECT_EQ(accesses, expected);
  for (u32 r = 0; r < 2; ++r) {
    for (u32 c = 0; c < 8; ++c) EXPECT_NE(peek16(first + 640 * r + 2 * c), kUntouched) << r << " " << c;
  }
  for (u32 c = 0; c < 4; ++c) EXPECT_NE(peek16(first + 1280 + 2 * c), kUntouched) << c;
}

}  // namespace
