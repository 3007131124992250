// The text console's test fixture: a synthetic font and message texts, a small window in the
// console state, the draw page and both clear targets in the 512 KiB RAM, a host model of the
// glyph drawing, and recorders that turn printed characters into a string.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/support.h"
#include "tests/gen/harness/harness.h"

namespace vt::console_test {

using namespace vt::harness;
using display_test::kReturn;
using display_test::kStack;
using R = kit::Cpu;

constexpr u32 kPage = 0x80030000;
constexpr u32 kOtherPage = 0x80058000;
constexpr u32 kDrawPageWord = 0x88040dc8;
constexpr u32 kFont = 0x88013a94;
constexpr u32 kBadCode = 0x88013a00;
constexpr u32 kBadFg = 0x88013a54;
constexpr u32 kBadBg = 0x88013a74;
constexpr u32 kState = 0x880356c0;
constexpr u32 kColumn = kState + 0;
constexpr u32 kRow = kState + 1;
constexpr u32 kFlags = kState + 2;
constexpr u32 kFg = kState + 4;
constexpr u32 kBg = kState + 6;
constexpr u32 kTargetA = kState + 8;
constexpr u32 kTargetB = kState + 12;
constexpr u32 kLeft = kState + 16;
constexpr u32 kBottom = kState + 17;
constexpr u32 kRight = kState + 18;
constexpr u32 kTop = kState + 19;
constexpr u32 kColumns = kState + 20;
constexpr u32 kRows = kState + 21;
constexpr u32 kGuard = kState + 22;
constexpr u32 kText = 0x88200000;  // where tests put their strings

// Row k of the synthetic glyph of code c: a different pattern for every code and row.
constexpr u8 font_row(u32 c, u32 k) { return static_cast<u8>(c * 37 + k * 101 + (k == 0 ? 0x80 : 0)); }

// A page of 320 by 240 pixels held on the host, to draw the expected picture into.
using Picture = std::vector<u16>;

class Console : public GuestTest {
 protected:
  Console() {
    for (u32 c = 32; c < 127; ++c) {
      for (u32 k = 0; k < 8; ++k) poke8(kFont + (c - 32) * 8 + k, font_row(c, k));
    }
    write_text(kBadCode, "?C");
    write_text(kBadFg, "?F");
    write_text(kBadBg, "?B");
    poke32(kDrawPageWord, kPage);
    // A window of 9 by 4 cursor cells from screen column 1, row 2.
    window(1, 2, 10, 6, 9, 4);
    poke8(kFlags, 0);
    poke16(kFg, 0x7c1f);
    poke16(kBg, 0x0421);
    poke32(kTargetA, kPage);
    poke32(kTargetB, kOtherPage);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }

  void window(s8 left, s8 top, s8 right, s8 bottom, s8 columns, s8 rows) {
    poke8(kLeft, static_cast<u8>(left));
    poke8(kTop, static_cast<u8>(top));
    poke8(kRight, static_cast<u8>(right));
    poke8(kBottom, static_cast<u8>(bottom));
    poke8(kColumns, static_cast<u8>(columns));
    poke8(kRows, static_cast<u8>(rows));
  }
  void cursor(u8 column, u8 row) {
    poke8(kColumn, column);
    poke8(kRow, row);
  }
  void write_text(u32 address, const std::string& text) {
    for (const char ch : text) poke8(address++, static_cast<u8>(ch));
    poke8(address, 0);
  }
  std::string read_text(u32 address) {
    std::string text;
    while (const u8 ch = peek8(address++)) text += static_cast<char>(ch);
    return text;
  }

  // Pages: every pixel of the first `rows` pixel rows set from `pattern(x, y)`, and read back.
  template <class Pattern>
  Picture paint(u32 page, u32 rows, Pattern pattern) {
    Picture picture(320 * rows);
    for (u32 y = 0; y < rows; ++y) {
      for (u32 x = 0; x < 320; ++x) {
        picture[y * 320 + x] = pattern(x, y);
        poke16(page + 640 * y + 2 * x, picture[y * 320 + x]);
      }
    }
    return picture;
  }
  Picture picture(u32 page, u32 rows) {
    Picture picture(320 * rows);
    for (u32 i = 0; i < picture.size(); ++i) picture[i] = peek16(page + 2 * i);
    return picture;
  }
  // The first differing pixel of two pictures, if any.
  static ::testing::AssertionResult same_picture(const Picture& expected, const Picture& actual) {
    for (u32 i = 0; i < expected.size(); ++i) {
      if (expected[i] != actual[i]) {
        return ::testing::AssertionFailure() << "pixel x " << i % 320 << " y " << i / 320 << ": expected "
                                             << std::hex << expected[i] << ", got " << actual[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // The glyph of `code` drawn into the model at screen cell (column, row), 7 pixels a column.
  static void draw_glyph(Picture& picture, u32 code, u32 column, u32 row, u16 fg, u16 bg, bool transparent) {
    for (u32 k = 0; k < 8; ++k) {
      for (u32 b = 0; b < 8; ++b) {
        u16& pixel = picture[(row * 8 + k) * 320 + column * 7 + b];
        if ((font_row(code, k) >> (7 - b)) & 1) {
          pixel = fg;
        } else if (!transparent) {
          pixel = bg;
        }
      }
    }
  }

  // Registers 1..31 set to distinct sign-extended words, sp and ra as the fixture has them.
  void distinct_registers() {
    display_test::distinct_registers(ctx);
    set32(R::sp, kStack);
    set32(R::ra, kReturn);
  }

  // The characters that reach print character (a0) and print string (the text at a0, in
  // brackets), in order; neither routine runs.
  std::string printed;
  void record_printing() {
    stub(gen::func_88012dd8, [this](Context& c) { printed += static_cast<char>(c.gpr[R::a0]); });
    stub(gen::func_88012cc4, [this](Context& c) {
      printed += '[';
      printed += read_text(static_cast<u32>(c.gpr[R::a0]));
      printed += ']';
    });
  }
};

}  // namespace vt::console_test
