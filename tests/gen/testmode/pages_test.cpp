// The test mode's page routines and patterns on the real frame pages: the start clear and the
// page flips with their writes to the video control, the colour fills with their registers and
// a misaligned page, the colour chart's blocks, the crosshatch with its lines and dots (and a
// table of no lines), the plotters without clipping, and the banner strip.
#include "tests/gen/testmode/fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace testmode_pages_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

// Pages start 0x28000 bytes apart but hold 640 * 240 = 0x25800 bytes, so 0x2800 bytes of other RAM
// lie between the end of page 0 and the start of page 1. A store just past page 0 lands in that
// gap and not in page 1.
constexpr u32 kPage0 = 0x80030000;
constexpr u32 kPage1 = 0x80058000;

class Pages : public TestModeTest {
 protected:
  Pages() {
    // Register i holds byte i four times, for example 0x05050505 in register 5, so a swapped or
    // clobbered register shows up in the comparison. sp and ra are set after the loop because the
    // loop overwrites them too.
    for (u32 i = 1; i < 32; ++i) set32(static_cast<Reg>(i), 0x01010101u * i);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  // Runs `fn` and expects every register as before but `changed`.
  Result run_keeping(GuestFn fn, std::initializer_list<Reg> changed) {
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    // The registers in `changed` take their new value into the snapshot and so drop out of the
    // comparison. Nothing here checks what they became; a test that cares must check them itself
    // after the call.
    for (const Reg x : changed) before[x] = ctx.gpr[x];
    EXPECT_TRUE(same_registers(before, ctx.gpr));
    return r;
  }
  auto pixel(u32 page, u32 x, u32 y) { return peek16(page + 640 * y + 2 * x); }
  // Both pages and a margin around them filled with a pattern.
  void scribble() {
    // The pattern depends on the address, so a word copied from elsewhere is as visible as a
    // cleared one. The loop also crosses the gap between the pages. Around the pages the upper
    // half is near 0xda59, so a scribbled word is never 0.
    for (u32 a = kPage0 - 64; a < kPage1 + kPageBytes + 64; a += 4) poke32(a, 0x5a5a0000u ^ a);
  }
  // Takes the address of a whole word; a change to either of the two pixels in it makes this
  // false.
  bool scribbled(u32 a) { return peek32(a) == (0x5a5a0000u ^ a); }
  // The pixels of `page` that are white.
  std::vector<std::pair<u32, u32>> white(u32 page) {
    // The list runs row by row and from left to right. A test that compares it with == has to
    // build its expected list in the same order.
    std::vector<std::pair<u32, u32>> out;
    for (u32 y = 0; y < 240; ++y)
      for (u32 x = 0; x < 320; ++x)
        if (pixel(page, x, y) == 0x7fff) out.emplace_back(x, y);
    return out;
  }
};

TEST_F(Pages, TheStartClearAndThePageFlipsAlternateThePages) {
  scribble();
  // The toggle starts at 1 so that the 0 expected after the clear must have been written by the
  // routine.
  poke32(kTestPageToggle, 1);
  run_keeping(func_880206c0, {R::at});
  EXPECT_EQ(reg32(R::at), 0x88040000u);
  EXPECT_EQ(peek32(kTestPageToggle), 0u);
  for (u32 a = kPage1; a < kPage1 + kPageBytes; a += 4) ASSERT_EQ(peek32(a), 0u) << std::hex << a;
  // The words on either side of page 1 and the first word of page 0 keep the pattern, which bounds
  // the clear to page 1.
  EXPECT_TRUE(scribbled(kPage1 - 4));
  EXPECT_TRUE(scribbled(kPage1 + kPageBytes));
  EXPECT_TRUE(scribbled(kPage0));

  struct Flip {
    u32 shown;  // written to the video control
    u32 draw_page;
    u32 toggle;
  };
  // The toggle stays in memory from one flip to the next, so the order of these rows matters. The
  // first starts from the 0 that the clear left, and the third repeats the first to show that two
  // flips come back to the same state.
  for (const Flip& f : {Flip{0, kPage1, 1}, Flip{4, kPage0, 0}, Flip{0, kPage1, 1}}) {
    const Result r = run_keeping(func_880206f0, {R::at});
    EXPECT_EQ(peek32(kDrawPage), f.draw_page);
    EXPECT_EQ(peek32(kTestPageToggle), f.toggle);
    // Exactly two board accesses belong to a flip, a read of the switch register and then the
    // write to the video control. The assertion also guards the indexing below.
    ASSERT_EQ(r.accesses.size(), 2u);
    EXPECT_EQ(r.accesses[0].kind, 'r');
    EXPECT_EQ(r.accesses[0].address, board_map::kRegDipSwitches);
    // The cycle count is copied from the recorded access itself, so kind, address, size and value
    // are compared but not the timing.
    EXPECT_EQ(r.accesses[1], (Access{'w', board_map::kRegInput0Video, 4, f.shown, r.accesses[1].cycles}));
  }
}

TEST_F(Pages, TheFillsCoverThePageWithTheirColour) {
  struct Case {
    GuestFn fn;
    u64 pattern;
  };
  // A pattern is one 64-bit store of four 16-bit pixels, so 0x001f001f001f001f is the colour
  // 0x001f four times. The last routine stores zeros, and unlike the others it leaves t2 alone.
  const Case cases[] = {{func_8801e274, 0x001f001f001f001f}, {func_8801e27c, 0x03e003e003e003e0},
                        {func_8801e284, 0x7c007c007c007c00}, {func_88020654, 0}};
  for (const Case& c : cases) {
    // Each case scribbles again, since otherwise a store that one fill missed could be hidden by
    // what the previous fill left there.
    scribble();
    set32(R::v0, kPage0);
    const bool is_clear = c.fn == func_88020654;
    run_keeping(c.fn, is_clear ? std::initializer_list<Reg>{} : std::initializer_list<Reg>{R::t2});
    if (!is_clear) { EXPECT_EQ(reg(R::t2), c.pattern); }
    EXPECT_EQ(reg32(R::v0), kPage0);
    // 19200 doublewords of 8 bytes are 153600 bytes, which is 320 * 240 pixels of 2 bytes.
    for (u32 k = 0; k < 19200; ++k) ASSERT_EQ(peek64(kPage0 + 8 * k), c.pattern) << k;
    EXPECT_TRUE(scribbled(kPage0 - 4));
    EXPECT_TRUE(scribbled(kPage0 + kPageBytes));
  }
  // A page address that is no multiple of 8: the first store faults, nothing is written.
  scribble();
  set32(R::v0, kPage0 + 4);
  // Uses run and not run_keeping, because run_keeping expects that there is no fault.
  const Result r = run(func_8801e274);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->address, kPage0 + 4);
  EXPECT_TRUE(scribbled(kPage0 + 4));
}

TEST_F(Pages, TheColourChartDrawsItsBlocksOverThePage) {
  // Each table colour encodes its own place, 0x8000 | row << 8 | column, so a block drawn from the
  // wrong entry gives itself away. The top bit is set so that the sign extension of the halfword
  // load can be seen in s6.
  for (u32 row = 0; row < 15; ++row)
    for (u32 column = 0; column < 8; ++column)
      poke16(kColourChartTable + 16 * row + 2 * column, static_cast<u16>(0x8000 | (row << 8) | column));
  scribble();
  poke32(kDrawPage, kPage1);
  run_keeping(func_8801e28c, {R::t4, R::s5, R::s6, R::at});
  EXPECT_EQ(reg32(R::t4), 448u);
  // The last of the 15 * 8 halfwords is at 16 * 14 + 14 = 238, so s5 is left on the last entry and
  // not one past it.
  EXPECT_EQ(reg32(R::s5), kColourChartTable + 16 * 14 + 14);
  EXPECT_EQ(reg32(R::s6), 0xffff8e07u);  // the last colour, sign-extended
  // A block is 40 pixels wide and 16 high, and 8 by 15 of them fill the page. Pixel (279, 239) is
  // in column 279 / 40 = 6 and row 239 / 16 = 14, hence 0x8e06, while x = 280 begins column 7.
  for (u32 y = 0; y < 240; ++y)
    for (u32 x = 0; x < 320; ++x)
      ASSERT_EQ(pixel(kPage1, x, y), 0x8000 | ((y / 16) << 8) | (x / 40)) << x << ", " << y;
  EXPECT_EQ(pixel(kPage1, 280, 224), 0x8e07);
  EXPECT_EQ(pixel(kPage1, 279, 239), 0x8e06);
  EXPECT_TRUE(scribbled(kPage1 - 4));
  EXPECT_TRUE(scribbled(kPage1 + kPageBytes));
  EXPECT_TRUE(scribbled(kPage0 + kPageBytes - 4));
}

class Crosshatch : public Pages {
 protected:
  // Writes each table as a halfword count followed by its entries. The count is passed apart from
  // the list, so a test can make it smaller than the list, zero or negative and see that the
  // entries beyond it are left unread.
  void tables(std::initializer_list<s16> columns, s16 column_count, std::initializer_list<s16> rows, s16 row_count) {
    poke16(kCrosshatchColumnTable, static_cast<u16>(column_count));
    u32 at = kCrosshatchColumnTable + 2;
    for (const s16 c : columns) poke16(at, static_cast<u16>(c)), at += 2;
    poke16(kCrosshatchRowTable, static_cast<u16>(row_count));
    at = kCrosshatchRowTable + 2;
    for (const s16 r : rows) poke16(at, static_cast<u16>(r)), at += 2;
  }
};

TEST_F(Crosshatch, FiveColumnsARowAndSixteenDots) {
  tables({10, 70, 130, 190, 319}, 5, {100}, 1);
  poke32(kDrawPage, kPage0);
  for (u32 a = kPage0; a < kPage0 + kPageBytes; a += 4) poke32(a, 0);
  run_keeping(func_8801e414, {R::at});
  std::vector<std::pair<u32, u32>> expected;
  for (u32 y = 0; y < 240; ++y) {
    for (u32 x = 0; x < 320; ++x) {
      // No dot lies on a line, so a missing dot cannot be hidden. The lines give 5 * 240 + 320 - 5
      // = 1515 white pixels, with the five crossings counted once, and the dots add 16.
      const bool line = x == 10 || x == 70 || x == 130 || x == 190 || x == 319 || y == 100;
      const bool dot = (x == 40 || x == 120 || x == 200 || x == 280) && (y == 30 || y == 90 || y == 150 || y == 210);
      if (line || dot) expected.emplace_back(x, y);
    }
  }
  EXPECT_EQ(white(kPage0), expected);
}

TEST_F(Crosshatch, TheLinesComeBeforeTheDotsAndACountBelowOneDrawsNoLine) {
  std::vector<std::string> order;
  // The position is printed as a signed number, so the table entry -1 must arrive in a1
  // sign-extended and not as 65535.
  stub(func_8801e504, [&](Context& c) { order.push_back("column " + std::to_string(static_cast<s32>(c.gpr[R::a1]))); });
  stub(func_8801e534, [&](Context& c) { order.push_back("row " + std::to_string(static_cast<s32>(c.gpr[R::a1]))); });
  stub(func_8801e4d8, [&](Context& c) {
    order.push_back("dot " + std::to_string(c.gpr[R::a1]) + "," + std::to_string(c.gpr[R::a2]));
    c.gpr[R::a3] = 1;  // the plotters' own registers, which the frame restores
    c.gpr[R::t0] = 2;
    c.gpr[R::t1] = 3;
  });
  std::vector<std::string> dots;
  for (const u32 y : {30, 90, 150, 210})
    for (const u32 x : {40, 120, 200, 280}) dots.push_back("dot " + std::to_string(x) + "," + std::to_string(y));

  struct Case {
    const char* name;
    s16 columns, rows;
    std::vector<std::string> lines;
  };
  // The lists set up below are longer than these counts, so column 5 and row 7 must not appear.
  // Columns -1 and 400 are off the page and are still passed on, since the crosshatch routine does
  // not check positions.
  const Case cases[] = {
      {"two columns, one row", 2, 1, {"column -1", "column 400", "row 239"}},
      {"counts of 0", 0, 0, {}},
      {"negative counts", -3, -1, {}},
  };
  for (const Case& c : cases) {
    tables({-1, 400, 5}, c.columns, {239, 7}, c.rows);
    order.clear();
    run_keeping(func_8801e414, {R::at});
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.end(), dots.begin(), dots.end());
    EXPECT_EQ(order, expected) << c.name;
  }
}

TEST_F(Pages, ThePlottersLeaveTheirRegistersAndDoNotClip) {
  poke32(kDrawPage, kPage0);
  for (u32 a = kPage0; a < kPage0 + kPageBytes; a += 4) poke32(a, 0);
  // Row 239 is the last on the page, so a3 finishes at 640 * 239 + 640 = 153600, the first byte
  // after the page.
  set32(R::a1, 239);
  run_keeping(func_8801e534, {R::a3, R::t0, R::t1});
  EXPECT_EQ(reg32(R::a3), kPage0 + 640 * 239 + 640);
  EXPECT_EQ(reg(R::t0), 0u);
  EXPECT_EQ(reg(R::t1), 0x7fffu);
  set32(R::a1, 0);
  run_keeping(func_8801e534, {R::a3, R::t0, R::t1});
  set32(R::a1, 5);
  run_keeping(func_8801e504, {R::a3, R::t0, R::t1});
  // A column steps down by 640 bytes for 240 rows, so a3 ends one page beyond its start at byte
  // 10, which is x = 5.
  EXPECT_EQ(reg32(R::a3), kPage0 + 10 + kPageBytes);
  EXPECT_EQ(reg(R::t0), 0u);
  set32(R::a1, 300);
  set32(R::a2, 7);
  run_keeping(func_8801e4d8, {R::a3, R::t0, R::t1});
  EXPECT_EQ(reg32(R::a3), kPage0 + 640 * 7 + 600);
  // t0 keeps the byte offset of the pixel within its row, 2 * 300 = 600.
  EXPECT_EQ(reg(R::t0), 600u);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 y = 0; y < 240; ++y)
    for (u32 x = 0; x < 320; ++x)
      if (y == 0 || y == 239 || x == 5 || (x == 300 && y == 7)) expected.emplace_back(x, y);
  EXPECT_EQ(white(kPage0), expected);

  // Beyond the page: row 300 of page 0 is other RAM; a pixel below frame_page_1 lies past the
  // end of the 512 KiB RAM and reaches the board, which ignores it.
  set32(R::a1, 300);
  run_keeping(func_8801e534, {R::a3, R::t0, R::t1});
  // Row 300 begins 192000 bytes into page 0, at 0x8005ee00. That is 28160 bytes into page 1, so
  // the line is really drawn over row 44 of the other page.
  EXPECT_EQ(peek16(kPage0 + 640 * 300 + 2 * 319), 0x7fff);
  poke32(kDrawPage, kPage1);
  set32(R::a1, 0);
  set32(R::a2, 300);
  const Result r = run_keeping(func_8801e4d8, {R::a3, R::t0, R::t1});
  ASSERT_EQ(r.accesses.size(), 1u);
  // 0x80058000 + 192000 is 0x80086e00, above the RAM end at 0x80080000, so the store appears as a
  // board access of 2 bytes.
  EXPECT_EQ(r.accesses[0], (Access{'w', kseg_physical(kPage1 + 640 * 300), 2, 0x7fff, r.accesses[0].cycles}));
}

TEST_F(Pages, TheBannerStripFillsRows18To52) {
  constexpr u32 kStrip = 0x88600002;
  // The values go up by 3 and wrap at 16 bits, for example to 1 at i = 10923. They stay distinct
  // over all 11200 pixels, so a pixel taken from the wrong place is noticed. The strip's address
  // is a multiple of 2 but not of 4.
  for (u32 i = 0; i < 35 * 320; ++i) poke16(kStrip + 2 * i, static_cast<u16>(0x8000 + i * 3));
  poke32(kBannerSource, kStrip);
  poke32(kDrawPage, kPage0);
  scribble();
  // The empty list means that the routine must give back every register, scratch ones included.
  run_keeping(func_8801f34c, {});
  for (u32 y = 0; y < 240; ++y) {
    for (u32 x = 0; x < 320; ++x) {
      const u32 a = kPage0 + 640 * y + 2 * x;
      // 35 rows starting at row 18 end at row 52. Outside them just the even x are tested, because
      // scribbled reads a whole word and so covers the pixel at x + 1 as well.
      if (y >= 18 && y <= 52) {
        ASSERT_EQ(peek16(a), static_cast<u16>(0x8000 + ((y - 18) * 320 + x) * 3)) << x << ", " << y;
      } else if (x % 2 == 0) {
        ASSERT_TRUE(scribbled(a)) << x << ", " << y;
      }
    }
  }
}

}  // namespace
