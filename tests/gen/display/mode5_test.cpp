// Game mode 5's background: the layer sequence, the run-length layer with its animation, shift
// and stretches, the edge stretch, the column layer and the row copy, compared pixel by pixel
// in a page in RAM; the sprite entries, panoramas and scene objects with recorders for the
// renderer, the panorama routine, the view builder and the sprite-object routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/fight_fixture.h"
#include "gen/vars/kernel.h"

namespace display_mode5_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using namespace vt::display_test;
using R = kit::Cpu;

constexpr u32 kGameMode = 0x88086238;
// Holds the guest address of the record; the constructor points it at kRecord and puts the same
// address in fp.
constexpr u32 kRecordWord = 0x88034f3c;
constexpr u32 kRecord = 0x88450000;
// A table of addresses: +4 is the source picture for the layer sequence, +0x14 and +0x18 are the
// image and overlay banks of the sprites, and +0x40 + 4 n is frame n of the run-length layer.
constexpr u32 kBuffer = 0x88600000;
constexpr u32 kPage = 0x80030000;
// A signed byte that counts up towards the record's frame delay (offset 24) and goes back to 0
// when the frame changes.
constexpr u32 kDelay = 0x88034f46;
constexpr u32 kFrame = 0x88087b18;
constexpr u32 kSource = 0x88460000;

// Puts the game in mode 5 with a record in RAM and the page in v1. Tests set the record through
// field(), run one routine through layer() and read the page back with pixel(); paint() first
// makes untouched pixels recognisable.
class Mode5 : public FightDisplays {
 protected:
  Mode5() {
    poke8(kGameMode, 5);
    poke32(kRecordWord, kRecord);
    set32(R::fp, kRecord);
    set32(R::v1, kPage);
  }
  // Offsets are in bytes and values are signed halfwords. Offset 4 is the source stride in bytes,
  // 18 and 20 are the first row and row count shared by the run-length layer and the edge stretch,
  // 22 is the number of frames and 24 the frame delay.
  void field(u32 offset, s16 value) { poke16(kRecord + offset, static_cast<u16>(value)); }
  // A page row is 320 pixels of 2 bytes, hence 640 bytes.
  auto pixel(u32 row, u32 column) { return peek16(kPage + 640 * row + 2 * column); }
  // Rows 0..39 of the page painted with a pattern of their own.
  static u16 pattern(u32 row, u32 column) { return static_cast<u16>(0x4000 + row * 331 + column); }
  // The row factor 331 exceeds the 320 columns, so no two of the 12800 painted pixels are equal
  // and a pixel copied from the wrong place shows up.
  void paint() {
    for (u32 row = 0; row < 40; ++row) {
      for (u32 column = 0; column < 320; ++column) poke16(kPage + 640 * row + 2 * column, pattern(row, column));
    }
  }
  // One layer routine on the record, the page and the source; the layers of the background
  // keep a0, the sprite layers need not.
  Result layer(GuestFn fn, bool keeps_a0 = true) {
    // The registers are set again on every call, so a test can run several layers in a row
    // whatever the last run left in them.
    set32(R::fp, kRecord);
    set32(R::v1, kPage);
    set32(R::a0, kSource);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kReturn);
    // The routine must balance its stack and hand back fp and v1, because the layer sequence
    // passes the same record and page base to one layer after another.
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::fp), kRecord);
    EXPECT_EQ(reg32(R::v1), kPage);
    if (keeps_a0) {
      EXPECT_EQ(reg32(R::a0), kSource);
    }
    return r;
  }
  // Counts the service checks recorded at one address. A check on a loop's way back is met once
  // less than the loop's passes, which is why many expected counts are n - 1.
  static long count(const Result& r, u32 pc) { return std::count(r.service_pcs.begin(), r.service_pcs.end(), pc); }
};

// ---- Layer sequence -----------------------------------------------------------------------

TEST_F(Mode5, TheLayersRunInOrderOnTheScrolledBases) {
  std::string order;
  // The order of this table does not matter: each stub adds its own letter when it is called, so
  // the string shows the order in which the routine under test calls them.
  const std::pair<GuestFn, char> layers[] = {{func_8800c87c, 'r'}, {func_8800cd14, 'e'}, {func_8800c7a8, 'c'},
                                             {func_8800c744, 'w'}, {func_8800cb38, 's'}, {func_8800cac0, 'p'},
                                             {func_8800ca04, 'o'}};
  for (const auto& [fn, letter] : layers) {
    // The letter is copied into the stub, while the string is shared by reference and must outlive
    // the runs.
    stub(fn, [&order, letter = letter](Context& c) {
      EXPECT_EQ(static_cast<u32>(c.gpr[R::fp]), kRecord);
      // 1920 bytes are three page rows of 640, so the layers work on a base three rows above the
      // one passed in.
      EXPECT_EQ(static_cast<u32>(c.gpr[R::v1]), kPage - 1920);
      EXPECT_EQ(static_cast<u32>(c.gpr[R::a0]), kSource + 440);
      order += letter;
    });
  }
  field(4, 1280);
  poke16(0x88088982, 100);
  poke32(kBuffer + 4, kSource);
  poke8(0x880884eb, static_cast<u8>(-6));
  // The last layer, 'o', runs when this byte is 0 and is left out when it is 1.
  for (const u8 flag : {0, 1}) {
    order.clear();
    poke8(0x88034f3a, flag);
    set32(R::v1, kPage);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
    const Result r = run(func_8800c674);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(order, flag == 0 ? "recwspo" : "recwsp");
    EXPECT_EQ(peek32(0x88034f40), 440u);
    // The stubs add no cycles of their own here, so this is the cost of the sequence itself: 51
    // with the last layer, 49 without it.
    EXPECT_EQ(r.cycles, 5 + 25 + 6 * 2 + 4 + (flag == 0 ? 2u : 0u) + 3);
    EXPECT_EQ(r.returned_to, kReturn);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  poke8(kGameMode, 7);
  order.clear();
  // In another mode the routine returns after 7 cycles without calling a layer.
  EXPECT_EQ(run(func_8800c674).cycles, 7u);
  EXPECT_EQ(order, "");
}

// ---- Run-length layer ---------------------------------------------------------------------

class RunLengthLayer : public Mode5 {
 protected:
  // The next free address for frame data; frame() moves it on, so several frames can lie one after
  // the other.
  u32 at = 0x88470000;
  // A frame: 4 bytes not read, then runs of (count, colour) with count + 1 pixels.
  void frame(u32 n, const std::vector<std::pair<u32, u16>>& runs) {
    // The address is stored before the 4 skipped bytes, so the routine itself has to step over
    // them.
    poke32(kBuffer + 0x40 + 4 * n, at);
    at += 4;
    for (const auto& [pixels, colour] : runs) {
      // One byte holds the count less 1, which limits a run to 1..256 pixels; a longer stretch of
      // one colour needs several runs.
      ASSERT_TRUE(pixels >= 1 && pixels <= 256);
      // The colour is stored high byte first, unlike the page's pixels, and runs of 3 bytes leave
      // it at any alignment.
      write_bytes(at, {static_cast<u8>(pixels - 1), static_cast<u8>(colour >> 8), static_cast<u8>(colour)});
      at += 3;
    }
    // Rounds up to a word for the next frame: two runs end at 4 + 6 = 10 bytes, so the next frame
    // starts at 12.
    at = (at + 3) & ~3u;
  }
};

// The delay grows by 1 a call, or by 2 when the byte at 0x8808622c is set. Once it reaches or
// passes the frame delay it returns to 0 and the frame advances, wrapping to 0 at the frame count.
// Third case: 1 + 2 = 3 meets the delay of 3, and frame 4 + 1 = 5 of 5 becomes 0.
TEST_F(RunLengthLayer, TheAnimationStepsByItsDelayAndFrameCount) {
  struct Case {
    s8 delay;
    u8 marked;
    s16 frame_delay, frame, frames;
    s8 next_delay;
    s16 next_frame;
  };
  const Case cases[] = {
      {0, 0, 3, 2, 5, 1, 2}, {2, 0, 3, 2, 5, 0, 3}, {1, 1, 3, 4, 5, 0, 0},
      {0, 0, 1, 0, 4, 0, 1}, {0, 0, 0, 3, 4, 0, 0}, {1, 0, 3, 1, 5, 2, 1},
  };
  // Each frame is a single row, 256 + 64 = 320 pixels, in a colour that carries its number, so one
  // pixel tells which frame was drawn.
  for (u32 n = 0; n < 5; ++n) frame(n, {{256, static_cast<u16>(0x100 + n)}, {64, static_cast<u16>(0x100 + n)}});
  field(18, 3);
  field(20, 1);
  for (const Case& c : cases) {
    poke8(kDelay, static_cast<u8>(c.delay));
    poke8(0x8808622c, c.marked);
    poke16(kFrame, static_cast<u16>(c.frame));
    field(24, c.frame_delay);
    field(22, c.frames);
    layer(func_8800c87c);
    EXPECT_EQ(static_cast<s8>(peek8(kDelay)), c.next_delay) << int{c.delay} << " " << c.frame;
    EXPECT_EQ(static_cast<s16>(peek16(kFrame)), c.next_frame) << int{c.delay} << " " << c.frame;
    // The picture shows the frame after the step, not the one before it.
    EXPECT_EQ(pixel(3, 0), 0x100 + c.next_frame);
    EXPECT_EQ(pixel(3, 319), 0x100 + c.next_frame);
  }
  poke8(0x8808622c, 0);
}

TEST_F(RunLengthLayer, RunsCrossRowsAndTheLayerEndsInsideARun) {
  // The runs hold 661 pixels and the layer takes 2 * 320 = 640. Colour 0x2222 covers 220 pixels of
  // row 10 and 80 of row 11, then 240 of the 256 pixels of 0x3333 fill the row; the rest must not
  // reach row 12.
  frame(0, {{100, 0x1111}, {256, 0x2222}, {44, 0x2222}, {256, 0x3333}, {5, 0x4444}});
  field(18, 10);
  field(20, 2);
  field(22, 1);
  field(24, 1);
  paint();
  const Result r = layer(func_8800c87c);
  for (u32 row = 0; row < 40; ++row) {
    for (u32 column = 0; column < 320; ++column) {
      u16 expected = pattern(row, column);
      if (row == 10) expected = column < 100 ? 0x1111 : 0x2222;
      if (row == 11) expected = column < 80 ? 0x2222 : 0x3333;
      ASSERT_EQ(pixel(row, column), expected) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(count(r, 0x8800c96c), 0);  // no service checks unless an event is due
}

TEST_F(RunLengthLayer, TheShiftMovesRowsLeftAndTheStretchesFillAboveAndBelow) {
  // One colour per decoded row; rows 10 and 11 of the layer.
  frame(0, {{256, 0x0aaa}, {64, 0x0aaa}, {256, 0x0bbb}, {64, 0x0bbb}});
  field(18, 10);
  field(20, 2);
  field(22, 1);
  field(24, 4);
  // Shift with a delay of 3 after the step: each row begins 6 pixels early.
  paint();
  poke8(kDelay, 2);
  field(32, 1);
  layer(func_8800c87c);
  EXPECT_EQ(pixel(9, 313), pattern(9, 313));
  EXPECT_EQ(pixel(9, 314), 0x0aaa);
  EXPECT_EQ(pixel(10, 313), 0x0aaa);
  EXPECT_EQ(pixel(10, 314), 0x0bbb);
  EXPECT_EQ(pixel(11, 313), 0x0bbb);
  // The whole layer moves as one block, so the last 6 columns of its last row are not written and
  // keep the page's pixels.
  EXPECT_EQ(pixel(11, 314), pattern(11, 314));

  // The stretch: layer rows 0..3 (two of them still the page's) three times each from 8 rows
  // above; then the 10 rows below repeat the row above them.
  paint();
  poke8(kDelay, 0);
  field(32, 0);
  field(30, 1);
  std::vector<std::vector<u16>> model(40, std::vector<u16>(320));
  for (u32 row = 0; row < 40; ++row) {
    for (u32 column = 0; column < 320; ++column) model[row][column] = pattern(row, column);
  }
  // The model follows the order of the steps: decoded rows first, then the stretch above, then the
  // one below. The order matters because each step reads what the one before it wrote.
  model[10].assign(320, 0x0aaa);
  model[11].assign(320, 0x0bbb);
  for (u32 k = 0; k < 4; ++k) {
    for (u32 j = 0; j < 3; ++j) model[2 + 3 * k + j] = model[10 + k];
  }
  // Row 11 was overwritten by the stretch with the page's row 13, so rows 11 to 21 all end up
  // showing that row and not the layer's colour 0x0bbb.
  for (u32 row = 12; row < 22; ++row) model[row] = model[row - 1];
  service_everywhere();
  const Result r = layer(func_8800c87c);
  for (u32 row = 0; row < 40; ++row) {
    for (u32 column = 0; column < 320; ++column) {
      ASSERT_EQ(pixel(row, column), model[row][column]) << "row " << row << " column " << column;
    }
  }
  // A row is copied in 80 steps, with 79 checks between them, for 4 * 3 = 12 target rows. The next
  // two counts are the returns between the three copies of a row and between the four source rows.
  EXPECT_EQ(count(r, 0x8800c9b0), 12 * 79);
  EXPECT_EQ(count(r, 0x8800c9bc), 4 * 2);
  EXPECT_EQ(count(r, 0x8800c9c8), 3);
  // The fill below is one unbroken copy: 10 rows of 80 steps give 800 steps and 799 checks between
  // them.
  EXPECT_EQ(count(r, 0x8800c9f4), 799);
  // Decoding checks between the pixels of a run, so the 4 runs take 4 from the 640 pixels; the two
  // counts after it are the returns between runs and between rows.
  EXPECT_EQ(count(r, 0x8800c950), 640 - 4);
  EXPECT_EQ(count(r, 0x8800c958), 3);
  EXPECT_EQ(count(r, 0x8800c96c), 1);
}

TEST_F(RunLengthLayer, PixelsRunsAndRowsCostAsGiven) {
  field(18, 3);
  field(22, 1);
  field(24, 1);
  // Each measurement writes its frame at the same address again. Only differences are compared, so
  // the fixed cost of the routine cancels out.
  auto cycles = [this](u32 rows, const std::vector<std::pair<u32, u16>>& runs) {
    at = 0x88470000;
    frame(0, runs);
    field(20, static_cast<s16>(rows));
    return layer(func_8800c87c).cycles;
  };
  const u64 two_runs = cycles(1, {{256, 1}, {64, 2}});
  const u64 three_runs = cycles(1, {{256, 1}, {32, 2}, {32, 3}});
  const u64 two_rows = cycles(2, {{256, 1}, {256, 2}, {128, 3}});
  // Both layers have 320 pixels in one row and differ by a single run, so the difference is the
  // cost of that run.
  EXPECT_EQ(three_runs - two_runs, 9u);
  // Both have three runs; the second layer has 320 more pixels at 5 cycles each and one more row
  // at 8.
  EXPECT_EQ(two_rows - three_runs, 5u * 320 + 8);
}

// ---- Edge stretch, column layer, row copy -------------------------------------------------

TEST_F(Mode5, EdgeStretchRepeatsColumns311To308ThreeTimesEach) {
  field(18, 10);
  field(20, 3);
  paint();
  // Offset 34 is the switch: at 0 the edge must stay as painted.
  field(34, 0);
  layer(func_8800cd14);
  EXPECT_EQ(pixel(10, 319), pattern(10, 319));
  field(34, 1);
  service_everywhere();
  const Result r = layer(func_8800cd14);
  for (u32 row = 9; row < 14; ++row) {
    for (u32 column = 300; column < 320; ++column) {
      const bool inside = row >= 10 && row < 13 && column >= 308;
      // Columns 317..319 take column 311 and 308..310 keep 308; column 313, for example, gives 311
      // - 6 / 3 = 309. Columns 308..311 are both source and target, so each must be read before it
      // is overwritten.
      const u32 from = inside ? 311 - (319 - column) / 3 : column;
      ASSERT_EQ(pixel(row, column), pattern(row, from)) << "row " << row << " column " << column;
    }
  }
  // The counts show the nesting: three copies innermost, then the 3 rows, and the 4 source columns
  // outermost with 3 returns.
  EXPECT_EQ(count(r, 0x8800cd6c), 12 * 2);
  EXPECT_EQ(count(r, 0x8800cd78), 4 * 2);
  EXPECT_EQ(count(r, 0x8800cd84), 3);
}

TEST_F(Mode5, ColumnLayerBlendsTheFirstOpaquePixelAndCopiesTheRest) {
  // Source rows of 330 pixels (660 bytes); rows -3 .. 6 lie in RAM.
  constexpr s16 kStride = 660;
  // A negative row wraps in the unsigned sum and gives an address below kSource, which the upward
  // case needs.
  auto source = [](s32 row, u32 column) { return kSource + static_cast<u32>(row * kStride) + 2 * column; };
  field(4, kStride);
  // Offset 12 is the first source row, 14 the first page row and 16 the row count, whose sign
  // gives the direction in both source and page.
  field(12, 1);
  field(14, 20);
  for (s32 row = -3; row < 7; ++row) {
    for (u32 column = 0; column < 330; ++column) poke16(source(row, column), 0);
  }
  // The mask clears the lowest bit of each 5-bit channel and bit 15, so the halved sum cannot
  // spill into the channel below. For 0x7c00 over 0x5b28: 0x7800 + 0x5b08 = 0xd308, halved 0x6984.
  auto blend = [](u16 s, u16 d) { return static_cast<u16>(((s & 0x7bde) + (d & 0x7bde)) >> 1); };
  // Column 1: opaque at its second row, then a 0 that is copied; column 2: opaque only at its
  // last row; column 3: opaque from the top; column 0 and the rest: transparent.
  poke16(source(2, 1), 0x7c00);
  poke16(source(4, 1), 0x001f);
  poke16(source(4, 2), 0x03e0);
  for (s32 row = 1; row < 5; ++row) poke16(source(row, 3), static_cast<u16>(0x1000 + row));
  struct Case {
    s16 rows;
    std::vector<std::vector<u16>> columns;  // rows from the destination row on, columns 1..3
  };
  const Case cases[] = {
      {4, {{pattern(20, 1), blend(0x7c00, pattern(21, 1)), 0, 0x001f},
           {pattern(20, 2), pattern(21, 2), pattern(22, 2), blend(0x03e0, pattern(23, 2))},
           {blend(0x1001, pattern(20, 3)), 0x1002, 0x1003, 0x1004}}},
      // Upward: page rows 20, 19, 18, 17 from source rows 1, 0, -1, -2.
      {-4, {{pattern(20, 1), pattern(19, 1), pattern(18, 1), pattern(17, 1)},
            {pattern(20, 2), pattern(19, 2), pattern(18, 2), pattern(17, 2)},
            {blend(0x1001, pattern(20, 3)), 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    paint();
    field(16, c.rows);
    const Result r = layer(func_8800c7a8);
    const s32 step = c.rows < 0 ? -1 : 1;
    for (u32 column = 0; column < 320; ++column) {
      for (u32 row = 14; row < 27; ++row) {
        u16 expected = pattern(row, column);
        // The distance from page row 20 in the direction of the copy; going up, row 17 gives -3 *
        // -1 = 3, the fourth pixel of the column.
        const s32 k = (static_cast<s32>(row) - 20) * step;
        if (column >= 1 && column <= 3 && k >= 0 && k < 4) expected = c.columns[column - 1][static_cast<u32>(k)];
        ASSERT_EQ(pixel(row, column), expected) << c.rows << ": row " << row << " column " << column;
      }
    }
    // 320 columns of 3 + 4 cycles and 6 a transparent pixel; column 1 (rows 4) pays 13 for its
    // blend and 5 for each copied pixel instead, column 3 likewise.
    u64 expected = 17 + (c.rows < 0 ? 2 : 0) + 320 * (3 + 4 + 6 * 4) + 2;
    // The terms are column 1 (+7 - 2), column 3 (+7 - 3) and column 2, whose last pixel is blended
    // (+7): 9939 + 16 = 9955. Going up, column 3 alone has an opaque pixel, giving 9941 + 4 =
    // 9945.
    if (c.rows > 0) expected += (13 - 6) + 2 * (5 - 6) + (13 - 6) + 3 * (5 - 6) + (13 - 6);
    if (c.rows < 0) expected += (13 - 6) + 3 * (5 - 6);
    EXPECT_EQ(r.cycles, expected) << c.rows;
  }
  service_everywhere();
  field(16, 4);
  const Result r = layer(func_8800c7a8);
  EXPECT_EQ(count(r, 0x8800c86c), 319);
  // Three columns meet an opaque pixel; the other 317 run out while still looking for one.
  EXPECT_EQ(count(r, 0x8800c824), 320 - 3);
  // A fully transparent column of 4 rows goes back 3 times; column 1 passes one transparent pixel
  // before its blend and column 2 passes three.
  EXPECT_EQ(count(r, 0x8800c814), 317 * 3 + 1 + 3);
  // Column 1 copies two pixels after its blend and column 3 copies three, so the copy loop goes
  // back once and twice.
  EXPECT_EQ(count(r, 0x8800c85c), 1 + 2);
}

TEST_F(Mode5, RowCopyReadsAnyByteAddress) {
  constexpr s16 kStride = 700;
  const u32 picture = kSource + 3;  // not aligned
  // The stride of 700 is longer than the 640 bytes copied, so the copy must skip 60 bytes after
  // each row. Offsets 6, 8 and 10 are the first source row, the first page row and the row count.
  field(4, kStride);
  field(6, 2);
  field(8, 5);
  field(10, 3);
  for (u32 i = 0; i < 6 * kStride; ++i) poke8(picture + i, static_cast<u8>(i * 7 + 1));
  paint();
  // Run by hand because layer() would put the aligned kSource into a0.
  set32(R::a0, picture);
  set32(R::fp, kRecord);
  set32(R::v1, kPage);
  set32(R::ra, kReturn);
  service_everywhere();
  const Result r = run(func_8800c744);
  ASSERT_FALSE(r.fault);
  for (u32 row = 4; row < 9; ++row) {
    for (u32 byte = 0; byte < 640; ++byte) {
      // Page row 5 shows source row 2, so page row 6 starts with byte 3 * 700 * 7 + 1 = 14701, cut
      // to 109. Outside the copied rows the painted pixel is compared low byte first.
      const u8 expected = row >= 5 && row < 8 ? static_cast<u8>((2 + row - 5) * kStride * 7 + byte * 7 + 1)
                                              : static_cast<u8>(pattern(row, byte / 2) >> (8 * (byte % 2)));
      ASSERT_EQ(peek8(kPage + 640 * row + byte), expected) << "row " << row << " byte " << byte;
    }
  }
  EXPECT_EQ(count(r, 0x8800c78c), 3 * 79);
  EXPECT_EQ(count(r, 0x8800c798), 2);
  // With the next event as far off as a u64 allows, the cycle count is that of the copy alone.
  board.next = ~u64{0};
  EXPECT_EQ(run(func_8800c744).cycles, 13u + 3 * (80 * 6 + 4) + 2);
}

// ---- Sprite entries, panoramas, scene objects ---------------------------------------------

class Mode5Sprites : public Mode5 {
 protected:
  // A count followed by that many entry addresses.
  static constexpr u32 kList = 0x88034f98;
  static constexpr u32 kEntries = 0x88480000;
  static constexpr u32 kImages = 0x88490000;
  static constexpr u32 kOverlays = 0x884a0000;
  Mode5Sprites() {
    stub(func_8801905c);
    poke32(kBuffer + 0x14, kImages);
    poke32(kBuffer + 0x18, kOverlays);
    poke32(kBuffer + 0x1c, 0x884b0000);
    // A bank's offsets start at +8 and are relative to the bank. Phases run from 0 to 47 and pick
    // an overlay each, while two phases share one image.
    for (u32 n = 0; n < 48; ++n) {
      poke32(kImages + 8 + 4 * n, 0x400 + 0x10 * n);
      poke32(kOverlays + 8 + 4 * n, 0x800 + 0x10 * n);
    }
  }
  struct Entry {
    s16 x, y, delay, phase, pause, speed, scale;
  };
  // Rewrites the whole list, since a run moves the entries and counts their delays down.
  void entries(const std::vector<Entry>& list) {
    poke32(kList, static_cast<u32>(list.size()));
    for (u32 i = 0; i < list.size(); ++i) {
      const u32 e = kEntries + 16 * i;
      poke32(kList + 4 + 4 * i, e);
      const Entry& v = list[i];
      for (const auto& [offset, value] : {std::pair<u32, s16>{0, v.x}, {2, v.y}, {4, v.delay}, {6, v.phase},
                                          {8, v.pause}, {10, v.speed}, {12, v.scale}}) {
        poke16(e + offset, static_cast<u16>(value));
      }
    }
  }
  auto half(u32 i, u32 offset) { return peek16(kEntries + 16 * i + offset).as<s16>(); }
};

TEST_F(Mode5Sprites, EntriesMoveAnimateAndRest) {
  // The same switch as for the edge stretch turns the sprite entries on.
  field(34, 1);
  entries({{3, 100, 0, 10, 4, 5, 0x800}, {400, 50, 3, 20, 4, 2, 0x1000}, {800, 60, 0, 47, 5, 8, 0x1000}});
  clobber = true;  // the loop's state survives a renderer that changes every register
  const Result r = layer(func_8800cb38, false);
  ASSERT_EQ(renders.size(), 4u);
  // Entry 0: x 3 - 5 wraps to 1278, whole pixel 319; image 5 then overlay 10 in mode 96.
  EXPECT_EQ(renders[0].v1, kit::sx32(kImages + 0x400 + 0x10 * 5));
  EXPECT_EQ(renders[0].s7, 319u * 256);
  EXPECT_EQ(renders[0].t8, 100u * 256);
  EXPECT_EQ(renders[0].t1, 0x800u);
  EXPECT_EQ(renders[0].t3, 0x800u);
  EXPECT_EQ(renders[0].s6, 0u);
  EXPECT_EQ(renders[1].v1, kit::sx32(kOverlays + 0x800 + 0x10 * 10));
  EXPECT_EQ(renders[1].s7, 319u * 256);
  EXPECT_EQ(renders[1].t8, 100u * 256);
  EXPECT_EQ(renders[1].t3, 0x800u);
  EXPECT_EQ(renders[1].s6, 96u);
  for (const Render& d : renders) {
    EXPECT_EQ(d.fp, 240u);
    EXPECT_EQ(d.k1, 320u);
    EXPECT_EQ(d.s2, 640u);
    EXPECT_EQ(d.t4, 2u);
  }
  EXPECT_EQ(peek16(0x880861fc), 2);
  // Positions are in quarter pixels and wrap at 1280 = 4 * 320; 1278 / 4 gives the whole pixel
  // 319.
  EXPECT_EQ(half(0, 0), 1278);
  EXPECT_EQ(half(0, 6), 11);
  EXPECT_EQ(half(0, 4), 0);
  // Entry 1 is resting: only its delay counts.
  EXPECT_EQ(half(1, 4), 2);
  EXPECT_EQ(half(1, 0), 400);
  // Entry 2 at the end of its phases: image 23, overlay 47, then a rest of pause - 1.
  EXPECT_EQ(renders[2].v1, kit::sx32(kImages + 0x400 + 0x10 * 23));
  EXPECT_EQ(renders[3].v1, kit::sx32(kOverlays + 0x800 + 0x10 * 47));
  EXPECT_EQ(renders[2].s7, ((792u << 6) & 0xffffff00));
  // Phase 47 + 1 reaches 48 and starts again at 0.
  EXPECT_EQ(half(2, 6), 0);
  EXPECT_EQ(half(2, 4), 4);
  EXPECT_EQ(calls_of(func_8801905c).back().reg(R::gp), kit::sx32(0x884b0000));
  (void)r;

  // A marked frame advances the phase by 2; the switch off draws nothing.
  poke8(0x8808622c, 1);
  layer(func_8800cb38, false);
  EXPECT_EQ(half(0, 6), 13);
  poke8(0x8808622c, 0);
  renders.clear();
  field(34, 0);
  // Remembered to show that with the switch off func_8801905c is not called either.
  const std::size_t loads = calls_of(func_8801905c).size();
  layer(func_8800cb38, false);
  EXPECT_TRUE(renders.empty());
  EXPECT_EQ(calls_of(func_8801905c).size(), loads);
}

TEST_F(Mode5Sprites, EntryCostsAndServicePoints) {
  field(34, 1);
  auto cycles = [this](const std::vector<Entry>& list) {
    entries(list);
    return layer(func_8800cb38, false).cycles;
  };
  const Entry hidden = {0, 0, 5, 0, 1, 0, 0x1000};
  const Entry drawn = {100, 0, 0, 4, 1, 1, 0x1000};
  const Entry wrapping = {2, 0, 0, 47, 1, 4, 0x1000};
  // The baseline holds the fixed cost and one resting entry; the differences below are the cost of
  // one more entry.
  const u64 one = cycles({hidden});
  EXPECT_EQ(cycles({hidden, hidden}) - one, 9u);
  // A drawn entry: 26 in the loop, 42 up to the first renderer call, 22 + 8 to the second, 8 back.
  EXPECT_EQ(cycles({hidden, drawn}) - one, 26u + 42 + 30 + 8);
  // Phase and position both wrapping: one more cycle each.
  EXPECT_EQ(cycles({hidden, wrapping}) - one, 27u + 43 + 30 + 8);
  service_everywhere();
  entries({hidden, hidden, hidden});
  EXPECT_EQ(count(layer(func_8800cb38, false), 0x8800cbc4), 2);
}

TEST_F(Mode5Sprites, PanoramasGoOneByOneToThePanoramaRoutine) {
  std::vector<u32> layers;
  stub(func_8801662c, [&layers](Context& c) {
    EXPECT_EQ(c.gpr[R::v0], c.gpr[R::v1]);
    layers.push_back(static_cast<u32>(c.gpr[R::a1]));
    // The stub spoils registers that the loop uses, so the walk through the list must keep its
    // state elsewhere, and layer() still expects fp and v1 back.
    for (const Reg x : {R::v1, R::a2, R::a3, R::fp, R::v0}) c.gpr[x] = 0x1234;
  });
  write_words(0x880352e0, {3, 0x884c0000, 0x884c0100, 0x884c0200});
  field(28, 0);
  const u64 off = layer(func_8800cac0, false).cycles;
  EXPECT_TRUE(layers.empty());
  field(28, 1);
  const u64 on = layer(func_8800cac0, false).cycles;
  EXPECT_EQ(layers, (std::vector<u32>{0x884c0000, 0x884c0100, 0x884c0200}));
  // Writes the count alone; the third address stays in RAM but is no longer visited, so the
  // difference is the cost of one panorama.
  write_words(0x880352e0, {2});
  EXPECT_EQ(on - layer(func_8800cac0, false).cycles, 18u);
  EXPECT_GT(on, off);
}

TEST_F(Mode5Sprites, SceneObjectsAreUpdatedProjectedAndDrawn) {
  std::string order;
  u32 projected = 0;
  stub(func_880194e0, [&order](Context&) { order += 'u'; });
  stub(func_88019f44, [&](Context& c) {
    order += 'v';
    projected = static_cast<u32>(c.gpr[R::a3]);
    EXPECT_EQ(static_cast<u32>(c.gpr[R::a0]), 0x8808dc38u);
    EXPECT_EQ(static_cast<u32>(c.gpr[R::a1]), 0x8808dd28u);
    EXPECT_EQ(static_cast<u32>(c.gpr[R::a2]), 0x880861c0u);
    // The value in a3 must already be in this word when the view builder runs.
    EXPECT_EQ(peek32(0x880861f0), projected);
    poke32(0x880861f0, 0xdead);  // whatever the view builder leaves there
  });
  stub(func_88019150, [&order](Context&) { order += 'd'; });
  poke32(0x88035008, 3);
  poke32(0x8803513c, 7);
  struct Case {
    s16 field;
    u8 marked;
    const char* order;
    u32 projected;
  };
  // Offset 26 picks the word to double: 1 gives 2 * 7 = 14, 2 gives 2 * 3 = 6, and 0 skips the
  // layer. A marked frame runs the update twice but draws once.
  for (const Case& c : {Case{1, 0, "uvd", 14}, {2, 0, "uvd", 6}, {1, 1, "uuvd", 14}, {0, 1, "", 0}}) {
    order.clear();
    projected = 0;
    field(26, c.field);
    poke8(0x8808622c, c.marked);
    poke32(0x880861f0, 0x00050004);
    layer(func_8800ca04, false);
    EXPECT_EQ(order, c.order) << c.field;
    EXPECT_EQ(projected, c.projected) << c.field;
    // The word is put back after the call, although the stub left 0xdead in it.
    EXPECT_EQ(peek32(0x880861f0), 0x00050004u) << c.field;
  }
  poke8(0x8808622c, 0);
}

}  // namespace
