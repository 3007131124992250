// Row family 2, sprites shrunk in x: whole draws from the row loop through the unclipped and the
// two clipped record routines over a patterned page, at several x and y scales and start
// fractions, in both directions and clipped at both edges, every pixel and the guest cycles
// against a reference model written from the family's description; service points and faults.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/renderer/rows_model.h"

namespace renderer_family2_rows_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::harness::renderer;

// The unclipped routine serves both directions, while the clipped one has a separate entry for
// mirrored rows; load picks the address.
enum class Routine { Unclipped, Clipped };

// The cases fill this struct by position, so the order of the fields matters and fields left out
// at the end keep their defaults. Scales and fractions are in 4096ths: a t1 of 2048 halves the
// width, a t3 of 8192 doubles the height.
struct Geometry {
  bool mirrored = false;
  Routine routine = Routine::Unclipped;
  int rows = 6;  // s0
  s32 t2 = 4096;
  s32 t3 = 4096;
  s32 t1 = 4096;
  u32 fraction = 0;  // renderer_save_area +0x10
  int origin_x = 120;
  // Columns from clip_left up to but not including clip_right are visible, in both directions.
  int clip_left = 0, clip_right = 320;
};

// Pairs the guest row loop with a model that works in plain pixel columns. Both start from the
// same Geometry, so a difference in pixels or cycles points at the routine or at the model's cycle
// sums.
class Family2Rows : public RowsTest {
 protected:
  // The half, quarter and three-quarter blends, in that order. The model's edge_op must number its
  // codes the same way, or edge pixels would differ.
  Family2Rows() { pixel_ops(0x88010d78, 0x88010d8c, 0x88010da8); }

  static RowRegisters registers(const Geometry& g) {
    return {g.mirrored, g.rows, g.t2, g.t3, g.t1, g.fraction, g.origin_x, g.clip_left, g.clip_right};
  }

  // Goes after the model in the tests, just before the run. The row loop jumps to the routine in
  // s3 for a row it takes, so s3 has to match the routine that the model assumes.
  void load(const Geometry& g) {
    load_rows(registers(g));
    const u32 routine = g.routine == Routine::Unclipped ? 0x880120a4 : g.mirrored ? 0x880122b0 : 0x88012198;
    set32(Reg::s3, routine);
  }

  // One record in destination pixel columns; false when the row is abandoned at the far limit.
  bool record(const Geometry& g, const std::vector<u8>& row, std::size_t at, bool last, s32& t0, int& x,
              std::vector<u16>& line, u64& cycles) {
    // From here near means the side where the row starts and far the side it moves towards, so
    // mirrored rows swap the two clip limits.
    const int dir = g.mirrored ? -1 : 1;
    const bool clipped = g.routine == Routine::Clipped;
    // A record is an operation byte, a skip, a pixel count and then that many colour bytes.
    const int op = row[at], skip = row[at + 1], count = row[at + 2];
    auto near_visible = [&](int p) { return g.mirrored ? p < g.clip_right : p >= g.clip_left; };
    auto beyond_far = [&](int p) { return g.mirrored ? p < g.clip_left : p >= g.clip_right; };
    // Code 0 leaves the pixel alone and costs nothing. Other codes blend the colour into what the
    // line already holds, so the order of stores matters.
    auto apply = [&](int code, u16 colour, int p, u64 base) {
      if (code == 0) return;
      line[static_cast<std::size_t>(p)] = edge_op(code, colour, line[static_cast<std::size_t>(p)]);
      cycles += base + kEdgeOpCycles[code];
    };
    // The skip is scaled together with the fraction left by earlier records. With t1 = 2048, t0 =
    // 0 and a skip of 3, the sum is 6144: x moves one column and 2048 stays in t0. Since t0 and x
    // are references, the next record goes on from there.
    t0 += skip * g.t1;
    x += dir * (t0 >> 12);
    t0 &= 4095;
    cycles += clipped ? 13 : 12 + (g.mirrored ? 2 : 0);
    // Only the far limit can end the record here. A start before the near limit goes on, because
    // its later pixels may still come into view.
    if (clipped && beyond_far(x)) {
      cycles += 1;  // the give-up entry
      return false;
    }
    // Edges belong to drawn pixels, not to stored ones: a record whose pixels are all dropped by
    // the scale gets neither edge. The colour keeps the last drawn pixel's value for the trailing
    // edge, even if dropped pixels follow it.
    bool any = false, shifted = false;
    u16 colour = 0;
    for (int i = 0; i < count; ++i) {
      cycles += 3 + 4;  // count down, accumulate
      t0 += g.t1;
      if (t0 < 4096) continue;
      // Colour bytes are byte offsets into a table of 16-bit entries, hence the division: byte 4
      // names entry 2.
      colour = colour_table[row[at + 3 + static_cast<std::size_t>(i)] / 2u];
      bool store = true;
      if (!clipped) {
        if (!any) {
          cycles += 6;
          apply((op >> 1) & 3, colour, x - dir, 8);
        } else {
          cycles += 3;
        }
        cycles += 3;
      } else if (!any) {
        cycles += 4;
        // The test looks at x, not at the leading edge's column x - dir. A first pixel exactly on
        // the near limit therefore blends its edge one column outside it. If this pixel is hidden,
        // the leading edge is lost for the whole record, even when later pixels show.
        store = near_visible(x);
        if (store) {
          shifted = true;
          cycles += 3;
          apply((op >> 1) & 3, colour, x - dir, 8);
          cycles += 4;
        }
      } else {
        // Hidden pixels still move x and use up the fraction; only the store is left out.
        store = near_visible(x);
        cycles += 3 + 3 + (store ? 1 : 0);
      }
      if (store) line[static_cast<std::size_t>(x)] = colour;
      x += dir;
      // The whole part is thrown away, so a source pixel is drawn at most once even above 1.0.
      // With t1 = 6144 the first pixel makes 6144 and leaves 2048, the second makes 8192 and
      // leaves 0, and each fills one column.
      t0 &= 4095;
      any = true;
      if (clipped) {
        cycles += 4;
        // Checked after the step, so the row ends as soon as the next column is out of view. With
        // clip_right = 125, drawing column 124 moves x to 125 and gives up the row, without a
        // trailing edge.
        if (beyond_far(x)) {
          cycles += 1;
          return false;
        }
        cycles += 1;
      }
    }
    cycles += 3;  // the count runs out
    if (any) {
      cycles += 3;
      if (!clipped) {
        // The far limit was already checked after the last drawn pixel, so only the near one is
        // left: a run can end while still hidden.
        apply((op >> 4) & 3, colour, x, 6);
      } else if (near_visible(x)) {
        cycles += 3;
        // The trailing code sits in bits 4-5 if the first drawn pixel was visible, otherwise in
        // bits 2-3.
        apply(shifted ? (op >> 4) & 3 : (op >> 2) & 3, colour, x, 6);
      }
    }
    // The extra two cycles are spent only when another record follows in the row.
    cycles += 2 + (last ? 0 : 2);
    return true;
  }

  // Call it before the guest code draws, since edge blends depend on the pixels that were there
  // before.
  Expected model(const Sprite& sprite, const Geometry& g) {
    const auto draw = [&](const std::vector<u8>& row, std::size_t at, bool last, s32& t0, int& x,
                          std::vector<u16>& line, u64& cycles) { return record(g, row, at, last, t0, x, line, cycles); };
    return record_rows(sprite, registers(g), 4095, 4, draw);
  }
};

// Runs with every edge code (and bits 2-3 set apart from bits 4-5, which the clipped routines
// read when the leading edge is outside), skips of 0 and more, records of no pixels, one-pixel
// runs, rows without records, long rows that the clip cuts on both sides.
Sprite shrink_sprite() {
  // Five fixed rows and twelve generated ones make 17, the row count of the cases that walk the
  // whole sprite at full height.
  Sprite s;
  s.add_row({{op(1, 2, 3), 3, pixels(9, 1)}, {op(0, 1, 2), 0, pixels(1, 20)}, {op(3, 3, 1), 4, pixels(12, 30)}});
  s.add_row({});
  s.add_row({{op(2, 1, 0), 0, pixels(40, 5)}, {op(1, 0, 1), 1, {}}, {op(0, 3, 0), 2, pixels(7, 50)}});
  s.add_row({{op(3, 2, 2), 10, pixels(25, 60)}});
  s.add_row({{op(1, 1, 1), 0, pixels(1, 70)}, {op(2, 2, 0), 0, pixels(1, 71)}, {op(3, 0, 3), 0, pixels(2, 72)}});
  for (int i = 0; i < 12; ++i) {
    // The first two codes run through twelve different pairs, while the skip grows from 0 to 22
    // and the run from 8 to 41 pixels, so rows start and end at different places against the clip.
    s.add_row({{op(i % 4, (i / 4) % 4, i % 3), static_cast<u8>(2 * i), pixels(8 + 3 * i, 4 * i)},
               {op((i + 1) % 4, (i + 2) % 4, 1), static_cast<u8>(i % 3), pixels(5, 90 + i)}});
  }
  return s;
}

TEST_F(Family2Rows, DrawsShrunkRowsWithEdgeOperationsClippedOrNot) {
  struct Case {
    const char* name;
    Geometry g;
  };
  // The numbers after the row count are t2, t3 and t1, so the y scale comes before the x scale:
  // 2867 / 4096 is about 0.7 and 1229 / 4096 about 0.3.
  const Case cases[] = {
      {"1.0 unclipped", {false, Routine::Unclipped, 17, 4096, 4096, 4096, 0, 80}},
      {"1.0 unclipped, mirrored", {true, Routine::Unclipped, 17, 4096, 4096, 4096, 0, 240}},
      {"0.5 in x, fraction 0", {false, Routine::Unclipped, 17, 4096, 4096, 2048, 0, 80}},
      {"0.5 in x, fraction 2048, mirrored", {true, Routine::Unclipped, 17, 4096, 4096, 2048, 2048, 240}},
      {"0.7 in x and y", {false, Routine::Unclipped, 11, 4096, 2867, 2867, 4095, 60}},
      {"0.3 in x, 2.0 in y, mirrored", {true, Routine::Unclipped, 30, 4096, 8192, 1229, 1000, 250}},
      {"1.5 in x (skips scaled, pixels once)", {false, Routine::Unclipped, 10, 4096, 4096, 6144, 0, 40}},
      {"clipped at both edges", {false, Routine::Clipped, 17, 4096, 4096, 4096, 0, 90, 100, 125}},
      {"clipped at both edges, mirrored", {true, Routine::Clipped, 17, 4096, 4096, 4096, 0, 150, 115, 140}},
      {"clipped, 0.6 in x, 0.5 in y", {false, Routine::Clipped, 8, 4096, 2048, 2458, 3000, 95, 101, 118}},
      {"clipped, 0.6 in x, mirrored", {true, Routine::Clipped, 17, 4096, 4096, 2458, 100, 140, 113, 131}},
      {"clipped, window wider than the sprite", {false, Routine::Clipped, 17, 4096, 4096, 3500, 0, 90, 0, 320}},
      {"clipped left only, from the clip edge", {false, Routine::Clipped, 17, 4096, 4096, 4096, 0, 100, 100, 320}},
      {"clipped right only, mirrored, from the clip edge", {true, Routine::Clipped, 17, 4096, 4096, 4096, 0, 139, 0, 140}},
      {"nothing to draw", {false, Routine::Unclipped, 0, 4096, 4096, 4096, 0, 80}},
  };
  const Sprite sprite = shrink_sprite();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for each case, or pixels drawn by the case before would remain on the page.
    pattern();
    put_sprite(sprite);
    const Expected e = model(sprite, c.g);
    load(c.g);
    const Result r = run(&gen::func_88012044, Mode::Trampoline);
    ASSERT_FALSE(r.fault) << std::hex << r.fault->pc;
    EXPECT_EQ(r.returned_to, kCallerRa);
    EXPECT_EQ(r.cycles, e.cycles);
    EXPECT_TRUE(same_page(e));
  }
}

// The record of the documented worked example: op 0x12, skip 1, two pixels, from the clip edge.
TEST_F(Family2Rows, ClippedRecordAtTheNearEdge) {
  pattern();
  Sprite s;
  // Op 0x12 has code 1 in bits 1-2 and in bits 4-5 but 0 in bits 2-3. The blend expected at column
  // 103 thus also proves that the trailing code came from bits 4-5.
  s.add_row({{0x12, 1, {2, 4}}});
  put_sprite(s);
  Geometry g{false, Routine::Clipped, 1, 4096, 4096, 4096, 0, 100, 100, 200};
  load(g);
  // Read before the run, because the blends overwrite their own inputs.
  const u16 at100 = pixel(0, 100, kFirstRow), at103 = pixel(0, 103, kFirstRow);
  Result r = run(&gen::func_88012044, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(pixel(0, 100, kFirstRow), edge_op(1, colour_table[1], at100));
  EXPECT_EQ(pixel(0, 101, kFirstRow), colour_table[1]);
  EXPECT_EQ(pixel(0, 102, kFirstRow), colour_table[2]);
  EXPECT_EQ(pixel(0, 103, kFirstRow), edge_op(1, colour_table[2], at103));
  EXPECT_EQ(reg32(Reg::t0), 0u);
  // Mirrored from a2 - 2 bytes: a2 - 2 (leading edge), a2 - 4, a2 - 6, a2 - 8 (trailing edge).
  pattern();
  put_sprite(s);
  // Column 199 is the last one inside clip_right = 200, the mirrored counterpart of starting at
  // column 100.
  g = {true, Routine::Clipped, 1, 4096, 4096, 4096, 0, 199, 100, 200};
  load(g);
  const u16 at199 = pixel(0, 199, kFirstRow), at196 = pixel(0, 196, kFirstRow);
  r = run(&gen::func_88012044, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(pixel(0, 199, kFirstRow), edge_op(1, colour_table[1], at199));
  EXPECT_EQ(pixel(0, 198, kFirstRow), colour_table[1]);
  EXPECT_EQ(pixel(0, 197, kFirstRow), colour_table[2]);
  EXPECT_EQ(pixel(0, 196, kFirstRow), edge_op(1, colour_table[2], at196));
}

TEST_F(Family2Rows, ServicePointsOfEachPath) {
  struct Case {
    const char* name;
    Geometry g;
    Sprite sprite;
    std::vector<u32> pcs;
  };
  // At half width from fraction 0, byte 2 is dropped and byte 4 drawn, which leaves t0 at 0. Byte
  // 6 is then dropped too, so the second record ends without a drawn pixel. The empty row covers
  // the loop's path for rows without records.
  Sprite unclipped;
  unclipped.add_row({{0, 0, {2, 4}}, {0, 0, {6}}});
  unclipped.add_row({});
  // A skip of 200 from column 100 lands on 300, past the limit of 200, so the row is given up
  // before its first pixel.
  Sprite far;
  far.add_row({{0, 200, {2}}});
  // Bytes 2 and 6 are dropped, 4 and 8 drawn: one drop comes before the first drawn pixel and one
  // after it.
  Sprite dropping;
  dropping.add_row({{0, 0, {2, 4, 6, 8}}});
  const Case cases[] = {
      {"unclipped, x 0.5", {false, Routine::Unclipped, 2, 4096, 4096, 2048, 0, 100}, unclipped,
       {0x88012044, 0x8801209c, 0x880120f0, 0x88012190, 0x880120f0, 0x88012188, 0x8801208c, 0x88010d0c}},
      {"skip past the far limit", {false, Routine::Clipped, 1, 4096, 4096, 4096, 0, 100, 0, 200}, far,
       {0x88012044, 0x8801209c, 0x88012040, 0x88012044, 0x88010d0c}},
      {"clipped, x 0.5", {false, Routine::Clipped, 1, 4096, 4096, 2048, 0, 100, 0, 200}, dropping,
       {0x88012044, 0x8801209c, 0x880121e0, 0x8801225c, 0x88012268, 0x880122a0, 0x88010d0c}},
      {"clipped mirrored, x 0.5", {true, Routine::Clipped, 1, 4096, 4096, 2048, 0, 150, 0, 200}, dropping,
       {0x88012044, 0x8801209c, 0x880122f8, 0x88012374, 0x88012380, 0x880123b8, 0x88010d0c}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pattern();
    put_sprite(c.sprite);
    const Expected e = model(c.sprite, c.g);
    load(c.g);
    // The cycles are still compared with the model, so passing a service point must not change the
    // count.
    service_everywhere();
    const Result r = run(&gen::func_88012044, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.service_pcs, c.pcs);
    EXPECT_EQ(r.cycles, e.cycles);
    EXPECT_TRUE(same_page(e));
  }
}

// The row loop alone: its paths' cycles and where each continues.
TEST_F(Family2Rows, RowLoopPathsAndTheirCycles) {
  Sprite s;
  s.add_row({{0, 0, {2}}});
  s.add_row({});
  put_sprite(s);
  struct Case {
    const char* name;
    s32 rows, t2, t3;
    u64 cycles;
    GuestFn next;
  };
  const Case cases[] = {
      {"finished", 0, 4096, 4096, 3, &gen::func_88010d0c},
      {"takes a row", 1, 4096, 4096, 22, &gen::func_88011004},
      {"repeats the row", 1, 8192, 4096, 17, &gen::func_88011004},
      {"skips a row into the skip entry", 1, 4096, 2048, 14, &gen::func_88012038},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({false, Routine::Unclipped, c.rows, c.t2, c.t3, 4096, 0, 100});
    // The rows start with a length byte at kSpriteArea + 8, so gp points just behind the first
    // one, as if that row had already been taken. The repeat case needs such a row.
    set32(Reg::gp, kSpriteArea + 9);
    set32(Reg::s3, 0x88011004);  // outside the family: the jump leaves through the runtime
    const Result r = run(&gen::func_88012044);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.continuation, c.next);
  }
}

TEST_F(Family2Rows, FaultsStopAtTheirPcs) {
  struct Case {
    const char* name;
    Routine routine;
    std::vector<u8> row;
    u32 pc;
  };
  const Case cases[] = {
      {"odd first colour", Routine::Unclipped, {0, 0, 2, 3, 4}, 0x8801210c},
      {"odd later colour", Routine::Unclipped, {0, 0, 2, 4, 3}, 0x88012160},
      {"odd first colour, clipped", Routine::Clipped, {0, 0, 2, 3, 4}, 0x880121f4},
      {"odd later colour, clipped", Routine::Clipped, {0, 0, 2, 4, 3}, 0x8801226c},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprite s;
    // Raw bytes, to place the odd colour exactly. An odd offset makes the 16-bit colour load
    // misaligned, and as the scale is 1.0 no pixel is dropped before its load. The first drawn
    // pixel and later ones load at different instructions, hence two addresses per routine.
    s.add_raw_row(c.row);
    put_sprite(s);
    load({false, c.routine, 1, 4096, 4096, 4096, 0, 100, 0, 320});
    const Result r = run(&gen::func_88012044, Mode::Trampoline);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, Fault::AddressLoad);
    EXPECT_EQ(r.fault->pc, c.pc);
  }
}

}  // namespace

namespace renderer_family2_rows_test {

// A whole draw through the renderer entry: the x-reduced class of group 0 through the family 2
// handler; at half width every second source pixel is drawn.
TEST_F(Family2Rows, ADrawThroughTheEntryReachesTheRowLoopAndTheRecordRoutine) {
  typical_tables();
  // An x scale below 4096 selects mode 32; mirroring adds 4 and crossing the clip adds 8. This
  // draw is neither mirrored nor clipped, so it uses the entry for 32.
  mode_record(32, 0x88010ca8, 0, 0);
  row_routine(32, 0x880120a4);
  row_routine(36, 0x880120a4);
  row_routine(40, 0x88012198);
  row_routine(44, 0x880122b0);
  draw_page(0);
  // The background must differ from the colours drawn, or the count of changed pixels would come
  // out short.
  fill_page(0, 0x0421);
  Sprite s;
  s.width = 8;
  s.add_row({{0, 0, {2, 4, 6, 8, 10, 12, 14, 16}}});
  put_sprite(s);
  Draw d;
  d.x_scale = 2048;
  const Result r = draw(d);
  ASSERT_FALSE(r.fault) << std::hex << r.fault->pc;
  EXPECT_EQ(r.returned_to, kCallerRa);
  int changed = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) changed += pixel(0, x, y) != 0x0421;
  }
  // Four of the eight colours, side by side, on one row: the second, fourth, ... or the first,
  // third, ... by the start fraction.
  EXPECT_EQ(changed, 4);
  for (int y = 0; y < 240; ++y) {
    // Either of the first two columns may hold the first drawn pixel, so a row is passed over only
    // if both still show the background.
    if (pixel(0, 100, y) == 0x0421 && pixel(0, 101, y) == 0x0421) continue;
    const int start = pixel(0, 100, y) == 0x0421 ? 101 : 100;
    // Bytes 2 to 16 name entries 1 to 8. Dropping every second pixel leaves 1, 3, 5, 7 or 2, 4, 6,
    // 8, and the first colour found tells which set to expect.
    const int first = pixel(0, start, y) == colour_table[1] ? 1 : 2;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(0, start + i, y), colour_table[static_cast<std::size_t>(first + 2 * i)]);
  }
}

}  // namespace
