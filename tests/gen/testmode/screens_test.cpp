// The test mode's text screens: the both-page print through the real console into both frame
// pages and its twins through recorders, the disk-text screen, the audit page header and its
// steps at both ends with the menu page switch, and the block and summary pages reading the same
// audit table unsigned and signed.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace testmode_screens_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

// The console's state words the both-page print test sets up.
constexpr u32 kFont = 0x88013a94;  // 8 bytes a glyph from code 32
constexpr u32 kString = 0x88072000;

// Runs the print on the real console with a made-up font, so the test can look at pixels in the
// two frame pages and not just at recorded calls.
class BothPages : public TestModeTest {
 protected:
  BothPages() {
    for (u32 c = 32; c < 127; ++c)
      for (u32 k = 0; k < 8; ++k) poke8(kFont + (c - 32) * 8 + k, static_cast<u8>(c * 37 + k * 101));
    // A whole-screen window of 40 by 30 cells, colours 0x7c1f on 0x0421.
    write_bytes(kTextConsoleState + 16, {0, 30, 40, 0, 40, 30});
    poke8(kTextConsoleState + 2, 0);
    // Neither colour is 0 and both pages are cleared to 0 below. Any pixel the console draws, ink
    // or ground, can therefore be counted as a nonzero halfword.
    poke16(kTextFgColour, 0x7c1f);
    poke16(kTextBgColour, 0x0421);
    poke32(kTextClearTargetA, kFramePage0);
    poke32(kTextClearTargetB, kFramePage1);
    poke8(kTextCursorColumn, 5);
    poke8(kTextCursorRow, 3);
    // The draw page starts as page 1, and the tests expect to find it there again after the print
    // has switched it to page 0 and back.
    poke32(kDrawPage, kFramePage1);
    for (u32 a = 0; a < kPageBytes; a += 4) poke32(kFramePage0 + a, 0), poke32(kFramePage1 + a, 0);
    for (u32 i = 1; i < 32; ++i) set32(static_cast<Reg>(i), 0x01010101u * i);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  u64 before[32];
};

TEST_F(BothPages, AStringLandsInTheSameCellsOfBothPages) {
  write_bytes(kString, {'A', 'B', 'C', 0});
  set32(R::a0, kString);
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result r = run(func_8801e104, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  u32 drawn = 0;
  // Comparing the pages halfword by halfword shows that the second print used the same cells as
  // the first. The count beside it makes sure that two empty pages do not pass.
  for (u32 a = 0; a < kPageBytes; a += 2) {
    ASSERT_EQ(peek16(kFramePage0 + a), peek16(kFramePage1 + a)) << a;
    drawn += peek16(kFramePage0 + a) != 0;
  }
  // The first glyph covers 8 pixels across and each further one adds 7, since it overlaps its
  // neighbour by one pixel. That makes 22 columns by 8 rows, or 176 pixels.
  EXPECT_EQ(drawn, (8u + 7 + 7) * 8);  // glyphs 8 pixels wide, cells 7 apart
  EXPECT_EQ(peek32(kDrawPage), kFramePage1);
  // Three letters printed twice move the cursor from 5 to 8 and not to 11, so it was put back
  // before the second page.
  EXPECT_EQ(peek8(kTextCursorColumn), 8);
  EXPECT_EQ(peek8(kTextCursorRow), 3);
  EXPECT_EQ(reg32(R::fp), 0x88012cc4u);
  EXPECT_EQ(reg32(R::gp), kFramePage1);
  // These three registers are allowed to change. fp and gp have been checked just above, while the
  // value left in at is not checked.
  before[R::fp] = ctx.gpr[R::fp], before[R::gp] = ctx.gpr[R::gp], before[R::at] = ctx.gpr[R::at];
  EXPECT_TRUE(same_registers(before, ctx.gpr));
}

// Each entry must call its own print routine twice, with page 0 first. The recorder notes what the
// routine would see at each call.
TEST_F(BothPages, TheTwinsPrintWithTheirRoutineIntoEachPageFromTheSameCursor) {
  for (const auto& [entry, routine] : {std::pair<GuestFn, GuestFn>{func_8801e110, func_88012898}, std::pair<GuestFn, GuestFn>{func_8801e11c, func_88012c4c}}) {
    std::vector<std::vector<u32>> seen;  // draw page, column, row and a0 at each print
    stub(routine, [&](Context& c) {
      seen.push_back({peek32(kDrawPage), peek8(kTextCursorColumn), peek8(kTextCursorRow), static_cast<u32>(c.gpr[R::a0])});
      // Moves the cursor as a real print would. Without this step a cursor that was not restored
      // between the pages would go unnoticed; with it the second call must see 5 again and the end
      // result must be 7.
      poke8(kTextCursorColumn, static_cast<u8>(peek8(kTextCursorColumn) + 2));
    });
    // The previous pass left the column at 7, so it is set again for this one.
    poke8(kTextCursorColumn, 5);
    set32(R::a0, 0xfffffff3);
    const Result r = run(entry, Mode::Trampoline);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(seen, (std::vector<std::vector<u32>>{{kFramePage0, 5, 3, 0xfffffff3}, {kFramePage1, 5, 3, 0xfffffff3}}));
    EXPECT_EQ(peek8(kTextCursorColumn), 7);
    EXPECT_EQ(peek32(kDrawPage), kFramePage1);
    // The recorder holds a reference to `seen`, which ends with this pass, so the routine is
    // stubbed again without it.
    stub(routine);
  }
}

// Here the console calls are recorded as lines of text in `console`, and the tests compare those
// lines. The constructor lays out small menu pages, names and an empty audit table in scratch
// memory.
class Screens : public MenuTest {
 protected:
  static constexpr u32 kNames = kRecords + 0x400;
  static constexpr u32 kListPage = kRecords + 0x000;
  static constexpr u32 kItemPage = kRecords + 0x020;
  static constexpr u32 kItem = kRecords + 0x040;
  static constexpr u32 kBound = kRecords + 0x060;

  Screens() {
    // Short, distinct texts let a recorded print line tell which string was used.
    text(kTextAuditFirstTitle, "first");
    text(kTextBlockHeading1, "h1");
    text(kTextBlockHeading2, "h2");
    text(kTextPercent, "%");
    text(kTextDiskLine, "line");
    // Eleven names, one for each audit block, sit 8 bytes apart. The longest, "t10" with its
    // terminator, takes 4 bytes. The page name table holds pointers to them.
    for (u32 k = 0; k < 11; ++k) {
      text(kNames + 8 * k, "t" + std::to_string(k));
      poke32(kAuditPageNames + 4 * k, kNames + 8 * k);
    }
    write_words(kListPage, {0, 0, 0, 0, 0, 6});
    write_words(kItemPage, {1, 0, 0, kItem, 0, 0});
    // The item's first word points at a variable, here kBound with 77. A menu page whose first
    // word is 1 and whose fourth word is this item takes its menu value from there.
    write_words(kItem, {kBound});
    poke32(kBound, 77);
    // The two pages beyond the ends differ in their first word. This one has 0 there and gives its
    // menu value from its sixth word, 4, while the one before the first block goes through the
    // item to 77.
    write_words(kAuditPagesAfterLast, {0, 0, 0, 0, 0, 4});
    write_words(kAuditPagesBeforeFirst, {1, 0, 0, kItem, 0, 0});
    poke32(kMenuPage, kListPage);
    for (u32 w = 0; w < kAuditTableWords; ++w) poke32(kAuditTable + 4 * w, 0);
  }
  void header(u32 index) {
    // The header is three words: the name's address, the block index and the block's address. A
    // block is 88 bytes, which is 11 entries of 8 bytes.
    write_words(kAuditPageHeader, {kNames + 8 * index, index, kAuditTable + 88 * index});
  }
  std::vector<u32> header_now() { return {peek32(kAuditPageHeader), peek32(kAuditPageHeader + 4), peek32(kAuditPageHeader + 8)}; }
};

TEST_F(Screens, TheDiskTextScreenShowsSector0AndItsLine) {
  text(kPictureStreamBuffer, "VORTHANE DISK");
  const Result r = run(func_8801dda4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  // The whole record is compared, so the order of cursor, colours and prints is fixed as well as
  // their values.
  EXPECT_EQ(console, (Lines{"cursor 10 6", "colours ffff 0", "print \"VORTHANE DISK\"", "cursor 0 5", "print \"line\""}));
}

TEST_F(Screens, TheHeaderStepsThroughTheBlocksAndSwitchesTheMenuAtEitherEnd) {
  // A leftover index of 6 shows that the routine really sets it to 0. The title then is the
  // separate first-title text and not the "t0" from the name table.
  poke32(kAuditPageHeader + 4, 6);
  ASSERT_FALSE(run(func_8801e858).fault);
  EXPECT_EQ(header_now(), (std::vector<u32>{kTextAuditFirstTitle, 0, kAuditTable}));

  struct Case {
    const char* name;
    GuestFn step;
    u32 from;
    std::vector<u32> header;
    u32 page;  // 0: the menu stays
    u32 value;
  };
  // A step within the range moves all three header words together: from 9 to 10 the name is at 8 *
  // 10 = 80 and the block at 88 * 10 = 880. At index 10 or 0 the header stays as it is and the
  // menu page changes in its place.
  const Case cases[] = {
      {"next from 9", func_8801e884, 9, {kNames + 80, 10, kAuditTable + 880}, 0, 1},
      {"next from 10", func_8801e884, 10, {kNames + 80, 10, kAuditTable + 880}, kAuditPagesAfterLast, 4},
      {"previous from 5", func_8801e8fc, 5, {kNames + 32, 4, kAuditTable + 352}, 0, 1},
      {"previous from 0", func_8801e8fc, 0, {kNames, 0, kAuditTable}, kAuditPagesBeforeFirst, 77},
  };
  for (const Case& c : cases) {
    header(c.from);
    // Leaving the list page clears its sixth word, so the page and the menu variables are set up
    // again for each case.
    write_words(kListPage, {0, 0, 0, 0, 0, 6});
    poke32(kMenuPage, kListPage);
    poke32(kMenuValue, 1);
    poke8(kMenuPageSwitched, 0);
    const Result r = run(c.step);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    EXPECT_EQ(header_now(), c.header) << c.name;
    EXPECT_EQ(peek32(kMenuPage), c.page != 0 ? c.page : kListPage) << c.name;
    EXPECT_EQ(peek8(kMenuPageSwitched), c.page != 0 ? 1 : 0) << c.name;
    EXPECT_EQ(peek32(kListPage + 20), c.page != 0 ? 0u : 6u) << c.name;  // the list page left forgets its entry
    EXPECT_EQ(peek32(kMenuValue), c.value) << c.name;
  }
}

TEST_F(Screens, TheBlockPageReadsItsEntriesUnsignedAndTheSummarySigned) {
  // Block 1, entry 0: count_a 0xffff (-1 signed) part_a 5, count_b 8 part_b 3; entry 1: count_a
  // 1 part_a 7, count_b 0 part_b 5. Summed signed: A = 0 (a = 12 unscaled), B = 8 (b = 800 / 8).
  write_words(kAuditTable + 88, {0x0005ffff, 0x00030008, 0x00070001, 0x00050000});
  // Block 2, entry 0: count_b -2 (0xfffe) part_b 1: b = 100 / -2.
  write_words(kAuditTable + 176, {0, 0x0001fffe});
  // Selects block 1, so the title printed is "t1" and the entries come from 88 bytes into the
  // table.
  header(1);
  const Lines zero_half = {"decimal 0", "decimal 0", "print \"%\""};
  // One entry's row: count and percentage of the first half at columns 14 and 21, and of the
  // second half at 29 and 36.
  auto block_row = [](u32 row, const Lines& a, const Lines& b) {
    Lines out = {"cursor 14 " + std::to_string(row), a[0], "cursor 21 " + std::to_string(row), a[1], "print \"%\"",
                 "cursor 29 " + std::to_string(row), b[0], "cursor 36 " + std::to_string(row), b[1], "print \"%\""};
    return out;
  };
  Lines expected = {"colours 7fff 0", "cursor 16 2", "print \"t1\"", "colours 7c00 0", "cursor 14 5", "print \"h2\"",
                    "cursor 14 4", "print \"h1\"", "colours 7fff 0"};
  // A percentage is part * 100 / count with the fraction dropped, so 3 of 8 gives 37. A count of 0
  // divides as if it were 1, which turns part 5 into 500. The count 0xffff is taken as 65535, and
  // 500 / 65535 gives 0.
  const std::vector<std::pair<Lines, Lines>> entries = {
      {{"decimal 65535", "decimal 0"}, {"decimal 8", "decimal 37"}},
      {{"decimal 1", "decimal 700"}, {"decimal 0", "decimal 500"}},
  };
  for (u32 k = 0; k < 11; ++k) {
    const Lines zero = {"decimal 0", "decimal 0"};
    const Lines row = block_row(7 + k, k < 2 ? entries[k].first : zero, k < 2 ? entries[k].second : zero);
    expected.insert(expected.end(), row.begin(), row.end());
  }
  Result r = run(func_8801e6e4);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(console, expected);

  // The recorder keeps adding lines, so the block page's output must go before the summary is run.
  console.clear();
  r = run(func_8801e970);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  // One colour line and 12 lines for each of the 11 blocks. This has to hold before the slices
  // below index into the record.
  ASSERT_EQ(console.size(), 1u + 11 * 12);
  auto summary_row = [](u32 row, s32 A, s32 a, s32 B, s32 b) {
    const std::string at = " " + std::to_string(row);
    return Lines{"cursor 13" + at, "decimal " + std::to_string(A), "cursor 19" + at, "decimal " + std::to_string(a),
                 "print \"%\"", "cursor 25" + at, "decimal " + std::to_string(B), "cursor 31" + at,
                 "decimal " + std::to_string(b), "print \"%\"", "cursor 37" + at, "decimal " + std::to_string(A + B)};
  };
  EXPECT_EQ(console[0], "colours ffff 0");
  EXPECT_EQ(Lines(console.begin() + 1, console.begin() + 13), summary_row(7, 0, 0, 0, 0));
  // Block 1 sums to A = -1 + 1 = 0 with parts 5 + 7 = 12. With a total of 0 the parts are shown as
  // they are, 12 and not 1200, unlike a zero count on the block page. B = 8 with parts 3 + 5 gives
  // 800 / 8 = 100.
  EXPECT_EQ(Lines(console.begin() + 13, console.begin() + 25), summary_row(8, 0, 12, 8, 100));
  // The count 0xfffe is read as -2 here, so the percentage and the closing total A + B are
  // negative too.
  EXPECT_EQ(Lines(console.begin() + 25, console.begin() + 37), summary_row(9, 0, 0, -2, -50));
}

}  // namespace
