// Shared by the tests of the menu's drawers: a cleared draw page, a menu colour table whose
// phase 1 holds known colours, the console routines replaced by one recorder of cursor, colours,
// strings and decimals, and writers of texts, lists, fields and frames in guest RAM.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/gen/testmode/fixture.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::testmode_test {

inline constexpr u32 kPage = 0x80030000;
inline constexpr u32 kRecords = 0x88072000;
inline constexpr u32 kLists = 0x88073000;
inline constexpr u16 kFg = 0x1234;  // menu colour 2
inline constexpr u16 kBg = 0x0321;  // menu colour 3
inline constexpr u16 kOutline = 0x7c1f;  // menu colour 5

using Pixels = std::map<std::pair<u32, u32>, u16>;

class MenuTest : public TestModeTest {
 protected:
  MenuTest() {
    // Colour k of phase p is 0x100 k + p, but colours 2, 3 and 5 of phase 1 are kFg, kBg and
    // kOutline; the pointer is at phase 1.
    for (u32 k = 0; k < 8; ++k)
      for (u32 p = 0; p < 8; ++p) poke16(kMenuColourTable + 16 * k + 2 * p, static_cast<u16>(0x100 * k + p));
    poke16(kMenuColourTable + 16 * 2 + 2, kFg);
    poke16(kMenuColourTable + 16 * 3 + 2, kBg);
    poke16(kMenuColourTable + 16 * 5 + 2, kOutline);
    poke32(kMenuColourPointer, kMenuColourTable + 2);
    poke32(kDrawPage, kPage);
    clear_page();
    stub(func_88013360, [this](Context& c) {
      console.push_back("colours " + hex(c.gpr[R::a0]) + " " + hex(c.gpr[R::a1]));
    });
    stub(func_880133b0, [this](Context& c) {
      console.push_back("cursor " + std::to_string(static_cast<s32>(c.gpr[R::a0])) + " " +
                        std::to_string(static_cast<s32>(c.gpr[R::a1])));
    });
    stub(func_88012cc4, [this](Context& c) { console.push_back("print \"" + text_at(static_cast<u32>(c.gpr[R::a0])) + "\""); });
    stub(func_88012898, [this](Context& c) {
      console.push_back("decimal " + std::to_string(static_cast<s32>(c.gpr[R::a0])));
    });
    for (u32 i = 1; i < 32; ++i) set32(static_cast<Reg>(i), 0x01010101u * i);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }

  static std::string hex(u64 v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
  }
  std::string text_at(u32 address) {
    std::string text;
    for (u32 a = address; peek8(a) != 0; ++a) text += static_cast<char>(peek8(a));
    return text;
  }
  void text(u32 at, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) poke8(at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  void clear_page() {
    for (u32 a = kPage; a < kPage + kPageBytes; a += 4) poke32(a, 0);
  }
  void field(u32 at, s8 column, s8 row, s8 half_width, s8 half_height, const std::string& s) {
    write_bytes(at, {static_cast<u8>(column), static_cast<u8>(row), 2, 3, static_cast<u8>(half_width),
                     static_cast<u8>(half_height)});
    text(at + 6, s);
  }
  void frame(u32 at, s8 left, s8 top, s8 right, s8 bottom, s8 thickness) {
    write_bytes(at, {static_cast<u8>(left), static_cast<u8>(top), static_cast<u8>(right), static_cast<u8>(bottom), 5,
                     static_cast<u8>(thickness)});
  }
  void list(u32 at, s32 count, std::initializer_list<u32> addresses) {
    poke32(at, static_cast<u32>(count));
    u32 slot = at + 4;
    for (const u32 a : addresses) poke32(slot, a), slot += 4;
  }
  // The pixels of the page that are not 0, with their colour.
  Pixels drawn() {
    Pixels out;
    for (u32 y = 0; y < 240; ++y)
      for (u32 x = 0; x < 320; ++x)
        if (const u16 p = peek16(kPage + 640 * y + 2 * x); p != 0) out[{x, y}] = p;
    return out;
  }
  static Pixels rect(u32 x0, u32 y0, u32 w, u32 h, u16 colour) {
    Pixels out;
    for (u32 y = y0; y < y0 + h; ++y)
      for (u32 x = x0; x < x0 + w; ++x) out[{x, y}] = colour;
    return out;
  }
  // The registers now, for comparisons after a run.
  void snapshot(u64 (&out)[32]) const { std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), out); }

  std::vector<std::string> console;
};

}  // namespace vt::testmode_test
