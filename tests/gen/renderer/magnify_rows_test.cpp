// The x-magnified rows: whole draws from the row step through the record head, pixel decode, the
// nine plotters, the trailing-edge dispatch, the source steps and the clipped runs, magnified in x
// by every scale class and the looping plotter, scaled in y, in both directions and clipped at
// both edges, every pixel and the guest cycles against a reference model written from the
// family's description; the row step's paths, service points and faults with their pcs.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/service_sweep.h"
#include "tests/gen/renderer/rows_model.h"

namespace renderer_magnify_rows_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

// The plotters' long entries by class, left to right and mirrored; 0 is the looping plotter.
constexpr u32 kPlotter[2][5] = {{0x88011b80, 0x88011be4, 0x88011c20, 0x88011c60, 0x88011ca4},
                                {0x88011b80, 0x88011cec, 0x88011d28, 0x88011d68, 0x88011dac}};

struct Geometry {
  bool mirrored = false;
  bool clipped = false;
  int plotter = 1;  // scale class of the plotter in s7; 0 the looping plotter
  int rows = 6;     // s0
  s32 t2 = 4096;
  s32 t3 = 4096;
  s32 t1 = 6144;
  u32 fraction = 0;  // renderer_save_area +0x10
  int origin_x = 20;
  int clip_left = 0, clip_right = 320;
};

class MagnifyRows : public RowsTest {
 protected:
  MagnifyRows() { pixel_ops(0x88010d78, 0x88010d8c, 0x88010da8); }

  static RowRegisters registers(const Geometry& g) {
    return {g.mirrored, g.rows, g.t2, g.t3, g.t1, g.fraction, g.origin_x, g.clip_left, g.clip_right};
  }

  // The registers the x-magnify handler leaves for the row step.
  void load(const Geometry& g) {
    load_rows(registers(g));
    set32(Reg::s3, !g.clipped ? 0x88011b2c : g.mirrored ? 0x88011f2c : 0x88011e04);
    set32(Reg::s7, kPlotter[g.mirrored][g.plotter]);
  }

  // The plotter's cycles for one source pixel that writes n destination pixels.
  static u64 plot_cycles(const Geometry& g, bool first, bool last, int n) {
    if (g.plotter == 0) return (first ? 1 : 4) + 5 * static_cast<u64>(n) + 3;
    const int k = g.plotter;
    return static_cast<u64>((first ? k + 4 : k + 7) + (n > k ? 2 : 0) + 3 + (last ? 2 : 0));
  }

  // One record, the destination in page columns; false when the row ends at the far limit.
  bool record(const Geometry& g, const std::vector<u8>& row, std::size_t at, bool last, s32& t0, int& x,
              std::vector<u16>& line, u64& cycles) {
    const int dir = g.mirrored ? -1 : 1;
    const int op = static_cast<s8>(row[at]), skip = row[at + 1], count = row[at + 2];
    auto colour = [&](int i) { return colour_table[row[at + 3 + static_cast<std::size_t>(i)] / 2u]; };
    auto apply = [&](int code, u16 c, int p, u64 base) {
      if (code == 0) return;
      line[static_cast<std::size_t>(p)] = edge_op(code, c, line[static_cast<std::size_t>(p)]);
      cycles += base + kEdgeOpCycles[code];
    };
    // Record head: the skip through the x fraction.
    t0 += skip * g.t1;
    x += dir * (t0 >> 12);
    t0 &= 4095;
    cycles += g.mirrored ? 15 : 13;
    bool unclipped = !g.clipped;
    if (g.clipped) {
      cycles += 3;
      if (g.mirrored ? x <= g.clip_left : x >= g.clip_right) {
        cycles += 1;  // the give-up entry
        return false;
      }
      cycles += 10;
      const s32 sum = count * g.t1 + t0;
      const int end = x + dir * (sum >> 12);
      if (g.mirrored ? end >= g.clip_right : end <= g.clip_left) {
        cycles += 4 + (last ? 0 : 3);  // the source step
        x = end;
        t0 = sum & 4095;
        return true;
      }
      cycles += 3;
      const bool lead_in = g.mirrored ? x < g.clip_right : x > g.clip_left;
      if (lead_in) {
        cycles += 2;
        unclipped = g.mirrored ? end >= g.clip_left : end < g.clip_right;
      }
      if (!unclipped) {
        // Pixel by pixel against the limits.
        cycles += 5;
        bool shifted = false;
        if (lead_in) {
          shifted = true;
          cycles += 3;
          apply((op >> 1) & 3, colour(0), x - dir, 8);
          cycles += 2;
        }
        for (int i = 0; i < count; ++i) {
          cycles += (i == 0 ? 0 : 3) + 1;
          t0 += g.t1;
          do {
            const bool store = g.mirrored ? x < g.clip_right : x >= g.clip_left;
            cycles += 3 + (store ? 1 : 0);
            if (store) line[static_cast<std::size_t>(x)] = colour(i);
            x += dir;
            cycles += 3;
            if (x == (g.mirrored ? g.clip_left : g.clip_right)) {
              cycles += 1;
              return false;
            }
            cycles += 4;
            t0 -= 4096;
          } while (t0 > 4095);
          cycles += 3;
        }
        cycles += 3;
        apply(shifted ? (op >> 4) & 3 : (op >> 2) & 3, colour(count - 1), x, 6);
        cycles += 2 + (last ? 0 : 2);
        return true;
      }
    } else {
      cycles += 1;  // the count byte
    }
    // Pixel decode, plotter, trailing-edge dispatch.
    cycles += 7 + 2;
    apply((op >> 1) & 3, colour(0), x - dir, 8);
    for (int i = 0; i < count; ++i) {
      const int n = (t0 + g.t1) >> 12;
      for (int j = 0; j < n; ++j, x += dir) line[static_cast<std::size_t>(x)] = colour(i);
      t0 = (t0 + g.t1) & 4095;
      cycles += plot_cycles(g, i == 0, i == count - 1, n);
    }
    cycles += 3;
    apply((op >> 4) & 3, colour(count - 1), x, 6);
    cycles += 2 + (last ? 0 : 2);
    return true;
  }

  Expected model(const Sprite& sprite, const Geometry& g) {
    const auto draw = [&](const std::vector<u8>& row, std::size_t at, bool last, s32& t0, int& x,
                          std::vector<u16>& line, u64& cycles) { return record(g, row, at, last, t0, x, line, cycles); };
    return record_rows(sprite, registers(g), g.mirrored ? -2 : 2, 2, draw);
  }
};

// Narrow rows (at most 36 source pixels, so that 5.9 times them fits the page): every edge code,
// bits 2-3 set apart from bits 4-5 (read by the clipped runs when the leading edge is outside),
// skips of 0 and more, one-pixel runs, rows without records.
Sprite magnify_sprite() {
  Sprite s;
  s.add_row({{op(1, 2, 3), 3, pixels(5, 1)}, {op(0, 1, 2), 0, pixels(1, 20)}, {op(3, 3, 1), 2, pixels(6, 30)}});
  s.add_row({});
  s.add_row({{op(2, 1, 0), 0, pixels(12, 5)}, {op(1, 0, 1), 1, pixels(1, 9)}, {op(0, 3, 0), 2, pixels(7, 50)}});
  s.add_row({{op(3, 2, 2), 10, pixels(25, 60)}});
  s.add_row({{op(1, 1, 1), 0, pixels(1, 70)}, {op(2, 2, 0), 0, pixels(1, 71)}, {op(3, 0, 3), 0, pixels(2, 72)}});
  for (int i = 0; i < 12; ++i) {
    s.add_row({{op(i % 4, (i / 4) % 4, i % 3), static_cast<u8>(i), pixels(4 + 2 * i, 4 * i)},
               {op((i + 1) % 4, (i + 2) % 4, 1), static_cast<u8>(i % 3), pixels(5, 90 + i)}});
  }
  return s;
}

TEST_F(MagnifyRows, DrawsMagnifiedRowsByEveryPlotterClippedOrNot) {
  struct Case {
    const char* name;
    Geometry g;
  };
  const Case cases[] = {
      {"class 1 at 1.5", {false, false, 1, 17, 4096, 4096, 6144, 0, 10}},
      {"class 1 at 1.9, fraction 4095, mirrored", {true, false, 1, 17, 4096, 4096, 7800, 4095, 310}},
      {"class 2 at exactly 2.0", {false, false, 2, 17, 4096, 4096, 8192, 0, 10}},
      {"class 2 at 2.4, fraction 2048, mirrored", {true, false, 2, 17, 4096, 4096, 9830, 2048, 310}},
      {"class 3 at 3.2, y 2.0", {false, false, 3, 30, 4096, 8192, 13107, 100, 10}},
      {"class 3 at 3.9, mirrored, y 0.5", {true, false, 3, 8, 4096, 2048, 16000, 3000, 315}},
      {"class 4 at 4.5, y 0.7", {false, false, 4, 11, 8191, 2867, 18432, 0, 10}},
      {"class 4 at 4.0, mirrored", {true, false, 4, 17, 4096, 4096, 16384, 0, 315}},
      {"looping plotter at 5.5", {false, false, 0, 17, 4096, 4096, 22528, 0, 5}},
      {"looping plotter at 1.3, mirrored", {true, false, 0, 17, 4096, 4096, 5325, 1000, 300}},
      {"clipped class 2 at both edges", {false, true, 2, 17, 4096, 4096, 9000, 0, 60, 80, 140}},
      {"clipped class 2 at both edges, mirrored", {true, true, 2, 17, 4096, 4096, 9000, 0, 250, 160, 230}},
      {"clipped class 1 at 1.7, y 1.3", {false, true, 1, 20, 5000, 5325, 6963, 3000, 50, 62, 95}},
      {"clipped looping plotter at 6.0, mirrored", {true, true, 0, 17, 4096, 4096, 24576, 0, 300, 40, 250}},
      {"clipped window wider than the sprite", {false, true, 3, 17, 4096, 4096, 12500, 0, 20, 0, 320}},
      {"clipped left only, from the clip edge", {false, true, 1, 17, 4096, 4096, 6144, 0, 100, 100, 320}},
      {"clipped right only, mirrored, from the clip edge", {true, true, 1, 17, 4096, 4096, 6144, 0, 199, 0, 200}},
      {"nothing to draw", {false, false, 1, 0, 4096, 4096, 6144, 0, 10}},
  };
  const Sprite sprite = magnify_sprite();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pattern();
    put_sprite(sprite);
    const Expected e = model(sprite, c.g);
    load(c.g);
    const Result r = run(&gen::func_88011a98, Mode::Trampoline);
    ASSERT_FALSE(r.fault) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(r.cycles, e.cycles);
    EXPECT_TRUE(same_page(e));
  }
}

// The plotter of scale class 1 runs a record's source pixels on host values up to a service
// event: with events at its checks (every later check firing) and with none, the same checks at
// the same clocks, registers, cycles and page as with every check firing, where it takes its
// lines; in both directions, at the fight's scale of 4224 / 4096.
class MagnifyRowsOnHost : public ServiceSweep<MagnifyRows> {};

TEST_F(MagnifyRowsOnHost, ServiceEventsInsideTheClassOnePlotter) {
  const Sprite s = magnify_sprite();
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    const Geometry g{mirrored, false, 1, 17, 4096, 4096, 4224, 1000, mirrored ? 300 : 10};
    put_sprite(s);
    sweep(
        [&] {
          pattern();
          load(g);
          return run(&gen::func_88011a98, Mode::Trampoline);
        },
        GuestBytes{kPage[0], 240 * kPitch}, 7);
  }
}

// The class-1 plotter alone, from its fetch line to the trailing-edge dispatch, run both ways
// (on host values where it can be, and its lines): the same registers, cycles, pages, entry ring,
// board accesses and fault, for source steps up, down, by two and of zero, a count that traps, an
// odd pixel byte late in the run, and runs whose pixels or sources leave their RAM.
TEST_F(MagnifyRowsOnHost, TheClassOnePlotterAsItsLines) {
  struct Case {
    const char* name;
    u32 v1;
    s32 t5, s2;
    u32 v0;
    s32 t4;
    u32 t0, t1;
  };
  const u32 dram_end = 0x88800000, sram_end = 0x80080000;
  const Case cases[] = {
      {"left to right", kSpriteArea + 3, 1, 17, pixel_address(0, 10, kFirstRow), 2, 1000, 4224},
      {"mirrored", kSpriteArea + 3, 1, 23, pixel_address(0, 300, kFirstRow), -2, 4000, 6144},
      {"sources downwards", kSpriteArea + 40, -1, -20, pixel_address(0, 10, kFirstRow), 2, 0, 8191},
      {"every second source", kSpriteArea + 3, 2, 30, pixel_address(0, 10, kFirstRow), 2, 0, 5000},
      {"one pixel, no source step", kSpriteArea + 3, 0, 0, pixel_address(0, 10, kFirstRow), 2, 4095, 4096},
      {"the longest run", kSpriteArea, 1, 640, pixel_address(0, 0, kFirstRow - 8), 2, 0, 4100},
      {"longer than that", kSpriteArea, 1, 641, pixel_address(0, 0, kFirstRow - 8), 2, 0, 4100},
      {"a count that traps", kSpriteArea + 3, 2, static_cast<s32>(0x80000001u), pixel_address(0, 10, kFirstRow), 2,
       0, 4224},
      {"an odd byte late in the run", kSpriteArea + 1000, 1, 12, pixel_address(0, 10, kFirstRow), 2, 0, 4224},
      {"pixels past the frame RAM", kSpriteArea + 3, 1, 20, sram_end - 16, 2, 0, 6144},
      {"sources past the 8 MiB RAM", dram_end - 8, 1, 20, pixel_address(0, 10, kFirstRow), 2, 0, 6144},
  };
  std::vector<u8> sources(1100);
  for (std::size_t i = 0; i < sources.size(); ++i) sources[i] = static_cast<u8>((i * 6) % 250);
  sources[1000 + 9] = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_host_forms_unseen(
        [&] {
          write_bytes(kSpriteArea, sources);
          write_bytes(dram_end - 8, std::vector<u8>(8, 4));
          write_bytes(sram_end - 64, std::vector<u8>(64, 0x55));
          pattern();
          load({});
          set32(Reg::v1, c.v1);
          set32(Reg::t5, static_cast<u32>(c.t5));
          set32(Reg::s2, static_cast<u32>(c.s2));
          set32(Reg::v0, c.v0);
          set32(Reg::t4, static_cast<u32>(c.t4));
          set32(Reg::t0, c.t0);
          set32(Reg::t1, c.t1);
          set32(Reg::k0, 0xfff);
        },
        &gen::func_88011bd8);
  }
}

// The row step alone: the cycles of its paths and where each continues.
TEST_F(MagnifyRows, RowStepPathsAndTheirCycles) {
  Sprite s;
  s.add_row({{0, 0, {2}}});
  s.add_row({});
  put_sprite(s);
  struct Case {
    const char* name;
    GuestFn fn;
    s32 rows, t2, t3;
    u32 gp;  // the current row's first record
    u32 a0;  // its end
    u64 cycles;
    GuestFn next;
  };
  // The first row: length byte at +8, one record, end at +13; the second: empty, end at +14.
  const u32 image = kSpriteArea + 8, first = kSpriteArea + 9, second = kSpriteArea + 14;
  const Case cases[] = {
      {"finished", &gen::func_88011a98, 0, 4096, 4096, first, image, 3, &gen::func_88010d0c},
      {"takes a row with records", &gen::func_88011a98, 1, 4096, 4096, first, image, 20, &gen::func_88011af0},
      {"repeats a row with records", &gen::func_88011a98, 1, 8192, 4096, first, image, 15, &gen::func_88011af0},
      {"repeats an empty row, then finished", &gen::func_88011a98, 1, 8192, 4096, second, second, 13 + 3,
       &gen::func_88010d0c},
      {"drops a row", &gen::func_88011a98, 1, 4096, 1, first, image, 14, &gen::func_88011a8c},
      {"the drop step, then an empty row", &gen::func_88011a8c, 0, 1, 8192, first, image + 5, 2 + 6 + 1 + 3 + 3,
       &gen::func_88010d0c},
      {"the rest of the row given up", &gen::func_88011a94, 1, 4096, 4096, first, image, 1, &gen::func_88011a98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({false, false, 1, c.rows, c.t2, c.t3, 6144, 1234, 10});
    set32(Reg::gp, c.gp);
    set32(Reg::a0, c.a0);
    const Result r = run(c.fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.continuation, c.next);
  }
  // A pass that reaches the record head has the row's first record, end and start fraction.
  load({false, false, 1, 1, 4096, 4096, 6144, 1234, 10});
  run(&gen::func_88011a98);
  EXPECT_EQ(reg32(Reg::v1), kSpriteArea + 9);
  EXPECT_EQ(reg32(Reg::gp), kSpriteArea + 9);
  EXPECT_EQ(reg32(Reg::a0), kSpriteArea + 8 + 5);
  EXPECT_EQ(reg32(Reg::t0), 1234u);
  EXPECT_EQ(reg32(Reg::v0), pixel_address(0, 10, kFirstRow));
  EXPECT_EQ(reg32(Reg::a3), pixel_address(0, 10, kFirstRow - 1));
  EXPECT_EQ(reg32(Reg::a1), pixel_address(0, 0, kFirstRow));
}

TEST_F(MagnifyRows, ServicePointsOfEachPath) {
  struct Case {
    const char* name;
    Geometry g;
    Sprite sprite;
    std::vector<u32> pcs;
  };
  Sprite one;
  one.add_row({{0, 0, {2, 4}}});
  Sprite straddling;
  straddling.add_row({{0, 0, {2, 4}}});
  const Case cases[] = {
      {"class 2", {false, false, 2, 1, 4096, 4096, 8192, 0, 100}, one,
       {0x88011a98, 0x88011af0, 0x88011b24, 0x88011b30, 0x88011b6c, 0x88011c20, 0x88011c14, 0x88011ba4,
        0x88011a98, 0x88010d0c}},
      {"looping plotter", {false, false, 0, 1, 4096, 4096, 8192, 0, 100}, one,
       {0x88011a98, 0x88011af0, 0x88011b24, 0x88011b30, 0x88011b6c, 0x88011b80, 0x88011b90, 0x88011b74,
        0x88011b90, 0x88011ba4, 0x88011a98, 0x88010d0c}},
      {"clipped at the left edge", {false, true, 2, 1, 4096, 4096, 8192, 0, 99, 100, 200}, straddling,
       {0x88011a98, 0x88011af0, 0x88011b24, 0x88011e04, 0x88011ec8, 0x88011ed4, 0x88011ec8, 0x88011a98,
        0x88010d0c}},
      {"clipped at the right edge, mirrored", {true, true, 2, 1, 4096, 4096, 8192, 0, 200, 100, 200}, straddling,
       {0x88011a98, 0x88011af0, 0x88011b24, 0x88011f2c, 0x88011ff0, 0x88011ffc, 0x88011ff0, 0x88011a98,
        0x88010d0c}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pattern();
    put_sprite(c.sprite);
    const Expected e = model(c.sprite, c.g);
    load(c.g);
    service_everywhere();
    const Result r = run(&gen::func_88011a98, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.service_pcs, c.pcs);
    EXPECT_EQ(r.cycles, e.cycles);
    EXPECT_TRUE(same_page(e));
  }
}

TEST_F(MagnifyRows, FaultsStopAtTheirPcs) {
  struct Case {
    const char* name;
    bool clipped;
    std::vector<u8> row;
    int origin_x;
    u32 origin_offset;  // added to the row origin's address
    Fault kind;
    u32 pc;
  };
  const Case cases[] = {
      {"odd first colour", false, {0, 0, 2, 3, 4}, 100, 0, Fault::AddressLoad, 0x88011b48},
      {"odd later colour in the plotter", false, {0, 0, 2, 4, 3}, 100, 0, Fault::AddressLoad, 0x88011be0},
      {"odd destination in the plotter", false, {0, 0, 1, 4}, 100, 1, Fault::AddressStore, 0x88011be8},
      {"odd first colour, clipped", true, {0, 0, 2, 3, 4}, 0, 0, Fault::AddressLoad, 0x88011e5c},
      {"odd later colour, clipped", true, {0, 0, 2, 4, 3}, 0, 0, Fault::AddressLoad, 0x88011e9c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite s;
    s.add_raw_row(c.row);
    put_sprite(s);
    load({false, c.clipped, 1, 1, 4096, 4096, 6144, 0, c.origin_x, 1, 320});
    set32(Reg::a3, pixel_address(0, c.origin_x, kFirstRow) + c.origin_offset);
    const Result r = run(&gen::func_88011a98, Mode::Trampoline);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
  // The row count's trapping subtraction.
  load({false, false, 1, 1, 4096, 4096, 6144, 0, 100});
  set32(Reg::s0, 0x80000000u);
  const Result r = run(&gen::func_88011a98);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Overflow);
  EXPECT_EQ(r.fault->pc, 0x88011a98u);
  EXPECT_EQ(reg32(Reg::s0), 0x80000000u);
}

}  // namespace

namespace renderer_magnify_rows_test {

// A whole draw through the renderer entry: the x-magnified class of group 0 through the magnify
// handler, each source pixel 2 or 3 columns wide by the fraction.
TEST_F(MagnifyRows, ADrawThroughTheEntryReachesTheRowStepAndThePlotters) {
  typical_tables();
  pixel_ops(0x88010d78, 0x88010d8c, 0x88010da8);
  mode_record(16, 0x88010c6c, 0x88011b80, 0x88011b80);
  row_routine(16, 0x88011b2c);
  row_routine(20, 0x88011b2c);
  row_routine(24, 0x88011e04);
  row_routine(28, 0x88011f2c);
  draw_page(0);
  fill_page(0, 0x0421);
  Sprite s;
  s.width = 4;
  s.add_row({{0, 0, {2, 4, 6, 8}}});
  put_sprite(s);
  Draw d;
  d.x_scale = 9216;  // 2.25
  const Result r = draw(d);
  ASSERT_FALSE(r.fault) << std::hex << r.fault->pc;
  EXPECT_EQ(r.returned_to, kCallerRa);
  int changed_rows = 0;
  for (int y = 0; y < 240; ++y) {
    bool changed = false;
    for (int x = 0; x < 320; ++x) changed |= pixel(0, x, y) != 0x0421;
    if (!changed) continue;
    ++changed_rows;
    // Source pixel i covers the columns from floor((f + i t1) / 4096) on, f the start fraction
    // that the entry stored.
    const s32 f = static_cast<s32>(peek32(kSaveArea + 0x10));
    int first = 0;
    while (pixel(0, first, y) == 0x0421) ++first;
    int x = first;
    for (int i = 0; i < 4; ++i) {
      const int width = ((f + (i + 1) * d.x_scale) >> 12) - ((f + i * d.x_scale) >> 12);
      for (int j = 0; j < width; ++j, ++x) {
        EXPECT_EQ(pixel(0, x, y), colour_table[static_cast<std::size_t>(i + 1)]) << x;
      }
    }
    EXPECT_EQ(pixel(0, x, y), 0x0421);
    EXPECT_EQ(x - first, (f + 4 * d.x_scale) >> 12);
    EXPECT_NEAR(first, 100, 1);
  }
  EXPECT_EQ(changed_rows, 1);
}

}  // namespace
