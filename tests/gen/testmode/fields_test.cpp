// The menu's fields and frames on the real draw page, the console routines replaced by recorders
// of cursor, colours and strings: a field's box and centred text, the field-list walker's saved
// registers, frame outlines of several thicknesses, and a frame list with the banner strip.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace testmode_fields_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Fields = MenuTest;

// The box centre lies at x = 7 * (column + 2) - 4 and y = 8 * (row + 2) + 4, so column 10 and row
// 5 give (80, 60). The text starts at column - length / 2 - 1, with the division rounding down: 4
// and 5 bytes both start at 7.
TEST_F(Fields, AFieldIsABoxWithItsTextCentredOnTheColumn) {
  struct Case {
    const char* name;
    s8 half_width, half_height;
    std::string text;
    s32 cursor_column;
    std::map<std::pair<u32, u32>, u16> pixels;
  };
  // Half sizes of 6 and 3 give a box of 12 by 6 pixels from (74, 57). A half size of 0 still
  // covers one pixel in that direction.
  const Case cases[] = {
      {"empty text, no size", 0, 0, "", 9, {{{80, 60}, kBg}}},
      {"4 bytes", 6, 3, "ABCD", 7, rect(74, 57, 12, 6, kBg)},
      {"5 bytes", 6, 3, "ABCDE", 7, rect(74, 57, 12, 6, kBg)},
      {"3 bytes", 1, 0, "ABC", 8, rect(79, 60, 2, 1, kBg)},
  };
  for (const Case& c : cases) {
    // The page is wiped between cases so that drawn() does not find pixels of the case before.
    for (u32 a = kPage; a < kPage + kPageBytes; a += 4) poke32(a, 0);
    console.clear();
    field(kRecords, 10, 5, c.half_width, c.half_height, c.text);
    // The field routine takes its record in v1 and must hand v1 back unchanged, along with the
    // others compared below.
    set32(R::v1, kRecords);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_8801fd20);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    for (const Reg x : {R::a0, R::a1, R::a2, R::v1, R::ra, R::sp, R::s0, R::s7}) EXPECT_EQ(reg(x), before[x]) << c.name;
    EXPECT_EQ(console, (std::vector<std::string>{"colours 1234 321", "cursor " + std::to_string(c.cursor_column) + " 5",
                                                 "print \"" + c.text + "\""}))
        << c.name;
    EXPECT_EQ(drawn(), c.pixels) << c.name;
  }
}

TEST_F(Fields, TheFieldListWalkerDrawsEveryFieldAndKeepsEveryRegister) {
  field(kRecords, 10, 5, 0, 0, "X");
  field(kRecords + 32, 20, 10, 0, 0, "");
  // A count of 0 or below draws nothing. The count of 2 comes first and the page is not cleared
  // afterwards, so its pixels are still there for the checks after the loop.
  for (const s32 count : {2, 0, -1}) {
    console.clear();
    list(kLists, count, {kRecords, kRecords + 32});
    set32(R::a1, kLists);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_8801fc00);
    ASSERT_FALSE(r.fault) << count;
    EXPECT_EQ(r.returned_to, kCaller) << count;
    // The register at may change, so its new value is accepted before the comparison.
    before[R::at] = ctx.gpr[R::at];
    EXPECT_TRUE(same_registers(before, ctx.gpr)) << count;
    // Each field makes three console calls, for colours, cursor and text, so two fields make 6.
    EXPECT_EQ(console.size(), count == 2 ? 6u : 0u) << count;
  }
  // A row is 640 bytes and a pixel 2, so this is the pixel at (80, 60).
  EXPECT_EQ(peek16(kPage + 640 * 60 + 2 * 80), kBg);
  EXPECT_EQ(peek16(kPage + 640 * 100 + 2 * 150), kBg);  // (7 * 22 - 4, 8 * 12 + 4)
}

TEST_F(Fields, FramesAreOutlinesOfTheirThickness) {
  // Expected pixels of a one-pixel outline; x1 and y1 lie just outside it.
  auto outline = [](u32 x0, u32 y0, u32 x1, u32 y1) {
    std::map<std::pair<u32, u32>, u16> out;
    for (u32 y = y0; y < y1; ++y)
      for (u32 x = x0; x < x1; ++x)
        if (x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1) out[{x, y}] = kOutline;
    return out;
  };
  // Thickness 2 is two nested outlines, the inner one a pixel further in on every side.
  auto thick = outline(14, 16, 42, 48);
  for (const auto& [p, colour] : outline(15, 17, 41, 47)) thick[p] = colour;
  struct Case {
    const char* name;
    s8 left, top, right, bottom, thickness;
    std::map<std::pair<u32, u32>, u16> pixels;
  };
  // A corner lies at x = 7 * (column + 2) and y = 8 * (row + 2), so (0, 0)-(2, 2) covers x 14 to
  // 27 and y 16 to 31. Where the frame is too small for its thickness, just the top band is drawn,
  // and with left equal to right nothing is.
  const Case cases[] = {
      {"(0, 0)-(2, 2), thickness 1", 0, 0, 2, 2, 1, outline(14, 16, 28, 32)},
      {"(0, 0)-(4, 4), thickness 2", 0, 0, 4, 4, 2, thick},
      {"thickness 0", 0, 0, 2, 2, 0, {}},
      {"right = 1, thickness 7: top band only", 0, 0, 1, 2, 7, rect(14, 16, 7, 7, kOutline)},
      {"height twice the thickness: top band only", 0, 0, 2, 1, 4, rect(14, 16, 14, 4, kOutline)},
      {"no width", 3, 0, 3, 2, 1, {}},
  };
  // Checks the helper itself: 14 by 16 pixels have 2 * 14 + 2 * 16 - 4 = 56 on the edge.
  EXPECT_EQ(outline(14, 16, 28, 32).size(), 56u);
  for (const Case& c : cases) {
    for (u32 a = kPage; a < kPage + kPageBytes; a += 4) poke32(a, 0);
    frame(kRecords, c.left, c.top, c.right, c.bottom, c.thickness);
    set32(R::v1, kRecords);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_8801fea4);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    for (const Reg x : {R::a0, R::a1, R::v1, R::ra, R::sp, R::s0}) EXPECT_EQ(reg(x), before[x]) << c.name;
    EXPECT_EQ(drawn(), c.pixels) << c.name;
  }
}

TEST_F(Fields, AFrameAddressOf0CopiesTheBannerAndTheWalkerGoesOn) {
  constexpr u32 kStrip = 0x88600000;
  // Every pixel of the 35 rows of 320 gets its own non-zero value, so a copy shifted by a row or a
  // pixel would not match.
  for (u32 i = 0; i < 35 * 320; ++i) poke16(kStrip + 2 * i, static_cast<u16>(0x4000 + i));
  poke32(kBannerSource, kStrip);
  frame(kRecords, 0, 10, 2, 12, 1);  // rows 96 to 111
  // The 0 comes before a real frame, so the frame's pixels prove that the walker did not stop at
  // it.
  list(kLists, 2, {0, kRecords});
  set32(R::a1, kLists);
  u64 before[32];
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result r = run(func_8801fe54, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  for (const Reg x : {R::v1, R::a0, R::a1, R::ra, R::sp}) EXPECT_EQ(reg(x), before[x]);
  auto expected = rect(0, 0, 0, 0, 0);
  for (u32 y = 18; y <= 52; ++y)
    for (u32 x = 0; x < 320; ++x) expected[{x, y}] = static_cast<u16>(0x4000 + (y - 18) * 320 + x);
  for (u32 y = 96; y < 112; ++y)
    for (u32 x = 14; x < 28; ++x)
      if (x == 14 || x == 27 || y == 96 || y == 111) expected[{x, y}] = kOutline;
  EXPECT_EQ(drawn(), expected);
}

}  // namespace
