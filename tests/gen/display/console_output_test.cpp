// The text console's output: glyphs against a model of the font at the 7-pixel pitch, their
// messages and clipping, put character's cursor, new line, tab, wrap and scroll, strings with
// colour escapes, the guarded message printer, and the registers every entry gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gen/display/console.h"

namespace display_console_output_test {

using namespace vt;
using namespace vt::console_test;
using namespace vt::gen;

// Cycles of the glyph routine outside its pixel loops: 72, and 2 more on the opaque path for
// its jump over the transparent loop.
constexpr u64 kGlyphOutside = 72;

u32 set_bits(u32 code) {
  u32 bits = 0;
  for (u32 k = 0; k < 8; ++k) bits += static_cast<u32>(__builtin_popcount(font_row(code, k)));
  return bits;
}

class Glyph : public Console {
 protected:
  Result glyph(u64 code, u32 column, u32 row, u64 fg, u64 bg) {
    set(R::a0, code);
    set32(R::v0, column);
    set32(R::v1, row);
    set(R::a1, fg);
    set(R::a2, bg);
    return run(func_88012fc4);
  }
};

TEST_F(Glyph, DrawsAtTheSevenPixelPitchOpaqueOrTransparent) {
  struct Case {
    u16 bg;
    bool transparent;
  };
  for (const Case c : {Case{0x0421, false}, Case{0xaaaa, true}}) {
    Picture model = paint(kPage, 64, [](u32 x, u32 y) { return static_cast<u16>(0x1000 + x + 3 * y); });
    // Two glyphs side by side at window cells 2 and 3 of row 1: screen cells 3 and 4 of row 3,
    // the second one over the first one's eighth pixel column.
    for (const auto& [code, column] : {std::pair<u32, u32>{'A', 2}, {'W', 3}}) {
      const Result r = glyph(code, column, 1, 0x7c1f, c.bg);
      ASSERT_FALSE(r.fault);
      draw_glyph(model, code, column + 1, 3, 0x7c1f, c.bg, c.transparent);
      const u64 per_pixel = c.transparent ? 7 : 8;
      EXPECT_EQ(r.cycles, kGlyphOutside + (c.transparent ? 0 : 2) + 8 * 7 + 64 * per_pixel + set_bits(code));
    }
    EXPECT_TRUE(same_picture(model, picture(kPage, 64))) << "background " << std::hex << c.bg;
  }
}

TEST_F(Glyph, LoopsAreServicePointsOnBothPaths) {
  struct Case {
    u64 bg;
    u32 pixel_edge;
    u32 row_edge;
  };
  for (const Case c : {Case{0x0421, 0x880130dc, 0x880130ec}, Case{0xaaaa, 0x88013124, 0x88013134}}) {
    service_everywhere();
    const Result r = glyph('K', 0, 0, 0x7fff, c.bg);
    std::vector<u32> expected = {0x88012fc4};
    for (u32 row = 0; row < 8; ++row) {
      expected.insert(expected.end(), 7, c.pixel_edge);
      if (row != 7) expected.push_back(c.row_edge);
    }
    EXPECT_EQ(r.service_pcs, expected);
  }
}

TEST_F(Glyph, BadCodesAndColoursPrintAMessageAndDrawNothing) {
  struct Case {
    u64 code;
    u64 fg;
    u64 bg;
    u32 message;
    u32 return_point;
  };
  const Case cases[] = {
      {31, 0x7fff, 0, kBadCode, 0x88013184},
      {127, 0x7fff, 0, kBadCode, 0x88013184},
      {200, 0x7fff, 0, kBadCode, 0x88013184},
      {0x100000041, 0x7fff, 0, kBadCode, 0x88013184},  // the whole register is compared
      {'A', 0x17fff, 0, kBadFg, 0x880131c0},
      {'A', 0x7fff, 0xffffffffffff8000, kBadBg, 0x880131d4},
  };
  stub(func_880131dc);
  u32 messages = 0;
  for (const Case& c : cases) {
    const Picture before = paint(kPage, 40, [](u32 x, u32 y) { return static_cast<u16>(x ^ y); });
    service_everywhere();
    const Result r = glyph(c.code, 0, 0, c.fg, c.bg);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(calls_of(func_880131dc).size(), ++messages) << c.code;
    EXPECT_EQ(calls_of(func_880131dc).back().reg(R::v0), kit::sx32(c.message));
    EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x88012fc4, c.return_point}));
    EXPECT_TRUE(same_picture(before, picture(kPage, 40)));
  }
}

TEST_F(Glyph, CellsOutsideTheWindowAreSkippedSilently) {
  stub(func_880131dc);
  // Window from screen column 1 to 9 and row 2 to 5; v0, v1 are window-relative.
  for (const auto& [column, row] : {std::pair<u32, u32>{9, 0}, {0, 4}, {0xfffffffe, 0}, {0, 0xfffffffd}, {40, 40}}) {
    const Picture before = paint(kPage, 80, [](u32 x, u32 y) { return static_cast<u16>(x + y); });
    const Result r = glyph('A', column, row, 0x7fff, 0);
    ASSERT_FALSE(r.fault);
    EXPECT_TRUE(same_picture(before, picture(kPage, 80))) << column << ", " << row;
  }
  EXPECT_TRUE(calls_of(func_880131dc).empty());
  // A negative right edge is a huge unsigned limit: a negative column then passes and the
  // multiplier gives HI and LO of its product by 14.
  window(-3, 2, -1, 6, 9, 4);
  poke32(kDrawPageWord, kPage + 640 * 8 + 600);
  const Result r = glyph('A', 0, 0, 0x7fff, 0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(ctx.lo, kit::sx32(static_cast<u32>(-42)));
  EXPECT_EQ(ctx.hi, ~u64{0});
}

TEST_F(Glyph, AnOddDrawPageFaultsAtTheFirstPixel) {
  poke32(kDrawPageWord, kPage + 1);
  const Result r = glyph('A', 0, 0, 0x7fff, 0x0421);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::AddressStore);
  EXPECT_EQ(r.fault->address, kPage + 1 + 2 * 5120 + 14);
}

// ---- Put character ------------------------------------------------------------------------

struct GlyphCall {
  u32 code, column, row;
};

class PutCharacter : public Console {
 protected:
  std::vector<GlyphCall> glyphs;
  std::vector<std::pair<u8, u8>> cursor_at_scroll;

  PutCharacter() {
    stub(func_88012fc4, [this](Context& c) {
      glyphs.push_back({static_cast<u32>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::v0]), static_cast<u32>(c.gpr[R::v1])});
    });
    stub(func_880135fc, [this](Context&) { cursor_at_scroll.push_back({peek8(kColumn), peek8(kRow)}); });
  }
  Result put(u64 code) {
    set(R::a0, code);
    set32(R::a1, 0x7fff);
    set32(R::a2, 0x0421);
    return run(func_88012e10);
  }
};

TEST_F(PutCharacter, AdvancesWrapsAndAtTheBottomScrollsOrGoesBackToTheTop) {
  struct Case {
    const char* name;
    u64 code;
    u8 column, row, flags;
    u8 next_column, next_row;
    bool drawn;
    std::vector<std::pair<u8, u8>> scrolls;  // the cursor that the scroll sees
  };
  const Case cases[] = {
      {"middle", 'A', 3, 1, 0, 4, 1, true, {}},
      {"last column", 'A', 8, 1, 0, 0, 2, true, {}},
      {"last cell, no scroll", 'A', 8, 3, 0, 0, 0, true, {}},
      {"last cell, scroll", 'A', 8, 3, 1, 0, 3, true, {{8, 3}}},  // the column is stored last
      {"beyond the columns", 'A', 200, 2, 0, 0, 3, true, {}},
      {"new line", 10, 5, 1, 0, 0, 2, false, {}},
      {"carriage return", 13, 5, 1, 0, 0, 2, false, {}},
      {"new line at the bottom", 10, 5, 3, 1, 0, 3, false, {{0, 3}}},
      {"new line at the bottom, no scroll", 13, 5, 3, 0xfe, 0, 0, false, {}},
      {"10 with upper bits", 0x10000000a, 5, 1, 0, 6, 1, true, {}},
  };
  for (const Case& c : cases) {
    glyphs.clear();
    cursor_at_scroll.clear();
    cursor(c.column, c.row);
    poke8(kFlags, c.flags);
    const Result r = put(c.code);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(peek8(kColumn), c.next_column) << c.name;
    EXPECT_EQ(peek8(kRow), c.next_row) << c.name;
    ASSERT_EQ(glyphs.size(), c.drawn ? 1u : 0u) << c.name;
    if (c.drawn) {
      EXPECT_EQ(glyphs[0].column, c.column) << c.name;
      EXPECT_EQ(glyphs[0].row, c.row) << c.name;
    }
    EXPECT_EQ(cursor_at_scroll, c.scrolls) << c.name;
  }
}

TEST_F(PutCharacter, TabPrintsSpacesToTheNextMultipleOfEight) {
  window(0, 0, 40, 30, 20, 4);
  cursor(5, 0);
  const u64 one_pass = put('A').cycles;  // a character that neither wraps nor scrolls
  for (const auto& [column, spaces] : {std::pair<u8, u32>{0, 0}, {3, 5}, {8, 0}, {9, 7}, {15, 1}}) {
    glyphs.clear();
    cursor(column, 1);
    service_everywhere();
    const Result r = put(9);
    ASSERT_FALSE(r.fault);
    ASSERT_EQ(glyphs.size(), spaces) << int{column};
    for (u32 i = 0; i < spaces; ++i) {
      EXPECT_EQ(glyphs[i].code, 32u);
      EXPECT_EQ(glyphs[i].column, column + i);
    }
    EXPECT_EQ(peek8(kColumn), column + spaces);
    // Each space is a local call: its check, and the loop's back-edge after all but the last.
    std::vector<u32> expected = {0x88012e10};
    for (u32 i = 0; i < spaces; ++i) {
      expected.push_back(0x88012e64);
      if (i + 1 != spaces) expected.push_back(0x88012e6c);
    }
    EXPECT_EQ(r.service_pcs, expected);
  }
  board.next = ~u64{0};
  ctx.next_event_cycle = ~u64{0};
  // Each space costs 5 cycles of the tab loop and a pass through the routine.
  std::vector<u64> at;
  stub(func_88012fc4, [&at](Context& c) { at.push_back(c.cycles); });
  cursor(3, 1);
  put(9);
  ASSERT_EQ(at.size(), 5u);
  for (u32 i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], one_pass + 5);
}

TEST_F(PutCharacter, ATabThatWrapsAndScrollsStillCountsItsSpaces) {
  // Column 6 of a window of 7 columns: the first space wraps, the rest go on the next row.
  window(0, 0, 40, 30, 7, 2);
  poke8(kFlags, 1);
  cursor(6, 1);
  const Result r = put(9);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(cursor_at_scroll.size(), 1u);
  EXPECT_EQ(peek8(kColumn), 1u);
  EXPECT_EQ(peek8(kRow), 1u);
}

// ---- Strings and messages -----------------------------------------------------------------

class Strings : public Console {
 protected:
  struct Put {
    char code;
    u32 fg, bg;
    u64 cycles;
  };
  std::vector<Put> puts;
  Strings() {
    stub(func_88012e10, [this](Context& c) {
      puts.push_back({static_cast<char>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::a1]), static_cast<u32>(c.gpr[R::a2]), c.cycles});
    });
  }
  Result print(const std::string& text) {
    puts.clear();
    write_text(kText, text);
    set32(R::a0, kText);
    return run(func_88012cc4);
  }
};

TEST_F(Strings, EscapesChangeTheForegroundForTheRestOfTheString) {
  struct Case {
    std::string text;
    std::string codes;
    std::vector<u32> fgs;
    u64 escape_cycles;  // between the first and second character
  };
  const Case cases[] = {
      {"A\x01\x20\x01\x01" "B", "AB", {0x7c1f, 0x001f}, 21},
      {"A\x0c" "700B", "AB", {0x7c1f, 0x001f}, 27},
      {"A\x0c" "077B", "AB", {0x7c1f, 0x7fe0}, 27},
      {"A\x0c" "777B", "AB", {0x7c1f, 0x7fff}, 27},
      {"\x0c" "777A\rB", "AB", {0x7fff, 0x7c1f}, 13},
      {"A\n\tB", "A\n\tB", {0x7c1f, 0x7c1f, 0x7c1f, 0x7c1f}, 0},
  };
  for (const Case& c : cases) {
    const Result r = print(c.text);
    ASSERT_FALSE(r.fault);
    std::string codes;
    for (const Put& p : puts) codes += p.code;
    EXPECT_EQ(codes, c.codes) << c.text;
    for (u32 i = 0; i < c.fgs.size() && i < puts.size(); ++i) {
      EXPECT_EQ(puts[i].fg, c.fgs[i]) << c.text << " character " << i;
      EXPECT_EQ(puts[i].bg, 0x0421u);
    }
    // An ordinary character costs 14 cycles, an escape its own.
    if (c.escape_cycles != 0) {
      EXPECT_EQ(puts[1].cycles - puts[0].cycles, 14 + c.escape_cycles) << c.text;
    }
  }
  // The next string starts in the stored foreground; the console's colours are unchanged.
  print("\x01\x20\x01\x01");
  print("C");
  EXPECT_EQ(puts[0].fg, 0x7c1fu);
  EXPECT_EQ(peek16(kFg), 0x7c1f);
}

TEST_F(Strings, TheBytesOfAnEscapeAreTakenEvenWhenTheyAreZero) {
  write_bytes(kText, {'A', 1, 0, 0, 0, 'B', 12, 0, '7', 0, 'C', 0});
  set32(R::a0, kText);
  service_everywhere();
  const Result r = run(func_88012cc4);
  ASSERT_EQ(puts.size(), 3u);
  EXPECT_EQ(puts[1].fg, 0x7fffu);  // 0 - 1 in every channel
  EXPECT_EQ(puts[2].fg, 0x001fu << 5);
  EXPECT_EQ(r.service_pcs,
            (std::vector<u32>{0x88012cc4, 0x88012d20, 0x88012d5c, 0x88012d20, 0x88012da8, 0x88012d20}));
}

TEST_F(Strings, TheGuardedPrinterPrintsOnceAndNotWhileItIsPrinting) {
  std::vector<u64> at;
  std::vector<u8> guard;
  stub(func_88012dd8, [&](Context& c) {
    at.push_back(c.cycles);
    guard.push_back(peek8(kGuard));
  });
  write_text(kText, "xyz");
  set32(R::v0, kText);
  service_everywhere();
  Result r = run(func_880131dc);
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[1] - at[0], 8u);
  EXPECT_EQ(at[2] - at[1], 8u);
  EXPECT_EQ(guard, (std::vector<u8>{1, 1, 1}));
  EXPECT_EQ(peek8(kGuard), 0u);
  EXPECT_EQ(r.service_pcs, (std::vector<u32>{0x880131dc, 0x88013220, 0x88013220, 0x88013220}));

  poke8(kGuard, 1);
  r = run(func_880131dc);
  EXPECT_EQ(at.size(), 3u);
  EXPECT_EQ(r.cycles, 6u);
  EXPECT_EQ(peek8(kGuard), 1u);
}

TEST_F(Console, AMessageThatHitsABadCodeOnlyAdvancesTheCursor) {
  // The message's second character is unprintable: its own message is not printed.
  write_text(kBadCode, "E\x7fR");
  window(0, 0, 40, 30, 40, 30);
  cursor(0, 0);
  const Picture blank = paint(kPage, 8, [](u32, u32) { return u16{0x5555}; });
  set32(R::a0, 0x7f);
  const Result r = run(func_88012dd8);
  ASSERT_FALSE(r.fault);
  Picture model = blank;
  draw_glyph(model, 'E', 0, 0, 0x7c1f, 0x0421, false);
  draw_glyph(model, 'R', 2, 0, 0x7c1f, 0x0421, false);
  EXPECT_TRUE(same_picture(model, picture(kPage, 8)));
  EXPECT_EQ(peek8(kColumn), 4u);  // three cells of the message and the skipped one
  EXPECT_EQ(peek8(kGuard), 0u);
}

TEST_F(Console, PrintingPastTheLastCellScrollsOrStartsAgainAtTheTop) {
  // A window of 3 by 2 cells at the page's corner; both clear targets are the page.
  window(0, 0, 3, 2, 3, 2);
  poke32(kTargetB, kPage);
  poke16(kBg, 0x0000);
  for (const u8 flags : {0, 1}) {
    paint(kPage, 16, [](u32, u32) { return u16{0x2222}; });
    cursor(0, 0);
    poke8(kFlags, flags);
    write_text(kText, "abcdefg");
    set32(R::a0, kText);
    const Result r = run(func_88012cc4);
    ASSERT_FALSE(r.fault);
    Picture model(320 * 16, 0x2222);
    if (flags == 0) {
      // g over a at the top left, over b's first pixel column too; nothing was cleared.
      for (u32 i = 0; i < 6; ++i) draw_glyph(model, "abcdef"[i], i % 3, i / 3, 0x7c1f, 0, false);
      draw_glyph(model, 'g', 0, 0, 0x7c1f, 0, false);
      EXPECT_EQ(peek8(kColumn), 1u);
      EXPECT_EQ(peek8(kRow), 0u);
    } else {
      // Each scroll moved 8-pixel cells up and cleared the last row's 24 pixels; g is on it.
      for (u32 column = 0; column < 3; ++column) draw_glyph(model, "abc"[column], column, 0, 0x7c1f, 0, false);
      for (u32 column = 0; column < 3; ++column) draw_glyph(model, "def"[column], column, 1, 0x7c1f, 0, false);
      // The first scroll (after f) moves the 24 pixels of row 1 up and clears them.
      for (u32 y = 0; y < 8; ++y) {
        for (u32 x = 0; x < 24; ++x) {
          model[y * 320 + x] = model[(y + 8) * 320 + x];
          model[(y + 8) * 320 + x] = 0;
        }
      }
      draw_glyph(model, 'g', 0, 1, 0x7c1f, 0, false);
      EXPECT_EQ(peek8(kColumn), 1u);
      EXPECT_EQ(peek8(kRow), 1u);
    }
    EXPECT_TRUE(same_picture(model, picture(kPage, 16))) << "flags " << int{flags};
  }
}

// ---- Register contracts -------------------------------------------------------------------

TEST_F(Console, EveryOutputRoutineGivesBackEveryRegisterButAt) {
  struct Case {
    const char* name;
    GuestFn fn;
    std::vector<std::pair<Reg, u64>> inputs;
  };
  write_text(kText, "a\x01\x02\x03\x04" "b\rc\td\n");
  const Case cases[] = {
      {"glyph", func_88012fc4, {{R::a0, 'A'}, {R::v0, 1}, {R::v1, 1}, {R::a1, 0x7fff}, {R::a2, 0x0421}}},
      {"glyph message", func_88012fc4, {{R::a0, 1}}},
      {"put character", func_88012e10, {{R::a0, 'A'}, {R::a1, 0x7fff}, {R::a2, 0xaaaa}}},
      {"tab", func_88012e10, {{R::a0, 9}, {R::a1, 0x7fff}, {R::a2, 0xaaaa}}},
      {"print character", func_88012dd8, {{R::a0, 'B'}}},
      {"print string", func_88012cc4, {{R::a0, kit::sx32(kText)}}},
      {"guarded message", func_880131dc, {{R::v0, kit::sx32(kText)}}},
      {"print space", func_88013244, {}},
      {"new line", func_880132e4, {}},
  };
  for (const Case& c : cases) {
    cursor(3, 3);
    poke8(kFlags, 1);  // the new lines scroll
    distinct_registers();
    for (const auto& [reg, value] : c.inputs) set(reg, value);
    u64 before[32];
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), std::begin(before));
    const Result r = run(c.fn);
    ASSERT_FALSE(r.fault) << c.name;
    before[R::at] = ctx.gpr[R::at];
    EXPECT_TRUE(same_registers(before, ctx.gpr)) << c.name;
    EXPECT_EQ(r.returned_to, kReturn) << c.name;
  }
  // Saved registers come back as the sign-extended words that were stored.
  set(R::a0, 0x1234567800000041);
  set(R::a1, 0x00000001ffff8000);
  run(func_88012dd8);
  EXPECT_EQ(reg(R::a0), 0x41u);
  EXPECT_EQ(reg(R::a1), 0xffffffffffff8000u);
}

}  // namespace
