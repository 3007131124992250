// The 8 by 8 text console: glyphs of the built-in one-bit font drawn into the draw page at a
// 7-pixel pitch, the character output with new line, tab, wrap and scroll, strings with colour
// escapes, and the console's own messages for unprintable codes and bad colours. Every routine
// keeps the registers it uses on the guest stack, so that its callers get all but at, HI and LO
// back unchanged.
#include <optional>

#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

constexpr u32 kCellRowBytes = 5120;  // 8 pixel rows of 640 bytes
constexpr u64 kTransparentBackground = 0xaaaa;

// ---- Glyph --------------------------------------------------------------------------------

constexpr Reg kGlyphFrame[] = {ra, v0, v1, a0, a1, a2, a3,
                               t0, t2, t3, t4, t5, t6};

// The pcs and costs of one of the glyph's two pixel loops.
struct PixelLoop {
  u32 row_load;      // the load of the glyph row's byte
  u32 fg_store;      // the store of a set bit
  u32 bg_store;      // the store of a clear bit (opaque only)
  u32 clear_cost;    // cycles of a clear bit; a set bit costs one more
  u32 pixel_edge;
  u32 row_edge;
};
constexpr PixelLoop kOpaqueLoop = {0x880130a4, 0x880130c0, 0x880130cc, 8, 0x880130dc, 0x880130ec};
constexpr PixelLoop kTransparentLoop = {0x880130fc, 0x88013114, 0, 7, 0x88013124, 0x88013134};

struct Glyph final : kit::Routine<0x88012fc4, 0x880131dc> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // The common end: the saved registers back.
  kit::Exit finish() {
    return pop_frame_and_return(52, kGlyphFrame, 0x8801313c);
  }
  // A console message instead of the glyph; its block branches back to the common end.
  kit::Exit message(u32 text, u32 return_address) {
    set(v0, text);
    charge(3);
    if (!call(func_880131dc, return_address)) return in_turn();
    charge(2);
    flush();
    check(return_address);
    return finish();
  }
  void draw(const PixelLoop& loop, bool transparent);
};

// Draws glyph a0 (32..126) in foreground a1 over background a2 (0xaaaa: transparent) at the
// cursor cell (v0, v1) of the window, or prints a console message for a bad code or colour.
kit::Exit Glyph::run() {
  push_frame(52, kGlyphFrame, 0x88012fc8);
  // Codes outside 32..126, unsigned tests of the whole register.
  const u64 code = r64(a0);
  charge(3);
  if (code < 32) return message(kConsoleMessageBadCode, 0x88013184);
  charge(3);
  if (code >= 127) return message(kConsoleMessageBadCode, 0x88013184);

  // The screen cell: the cursor plus the window's origin, in trapping additions.
  lb(t2, kTextWindowLeft);
  lb(t3, kTextWindowTop);
  at_pc(0x88013008);
  add(t2, v0, t2);
  at_pc(0x8801300c);
  add(t3, v1, t3);
  charge(5);
  // Cells right of or below the window (its signed bytes) are not drawn; unsigned tests, so
  // negative ones neither.
  charge(4);
  if (r64(t2) >= static_cast<u64>(ram_s8(kTextWindowRight))) return finish();
  charge(4);
  if (r64(t3) >= static_cast<u64>(ram_s8(kTextWindowBottom))) return finish();

  // Colours with bits above bit 15.
  charge(3);
  if ((r(a1) >> 16) != 0) return message(kConsoleMessageBadFg, 0x880131c0);
  charge(3);
  if ((r(a2) >> 16) != 0) return message(kConsoleMessageBadBg, 0x880131d4);

  // The destination, 14 bytes a column (the product by the multiplier) and 5120 a row, and the
  // glyph's 8 bytes in the font.
  lw(t5, kDrawPage);
  set(t6, r(t3) * kCellRowBytes);
  at_pc(0x88013038);
  add(t5, t5, t6);
  set(t6, 14);
  mult(t2, t6);
  mflo(t6);
  at_pc(0x88013044);
  add(t5, t5, t6);
  set(t4, (r(a0) - 32) * 8);
  set(at, kConsoleFont);
  at_pc(0x88013054);
  add(t4, t4, at);
  charge(15);

  const bool transparent = r64(a2) == kTransparentBackground;
  charge(3);
  if (transparent) {
    draw(kTransparentLoop, true);
  } else {
    draw(kOpaqueLoop, false);
    charge(2);  // the jump over the transparent loop
  }
  return finish();
}

// The 8 rows of 8 pixels, bit 7 leftmost; each row 640 bytes below the previous one.
void Glyph::draw(const PixelLoop& loop, bool transparent) {
  const u16 fg = static_cast<u16>(r64(a1));
  const u16 bg = static_cast<u16>(r64(a2));
  const u32 glyph = r(t4);
  u32 p = r(t5);
  for (u32 row = 0; row < 8; ++row) {
    const u32 bits = load8(glyph + row, loop.row_load);
    charge(3);
    for (u32 column = 0; column < 8; ++column) {
      const bool set_bit = ((bits >> (7 - column)) & 1) != 0;
      if (set_bit) {
        store16(p, fg, loop.fg_store);
      } else if (!transparent) {
        store16(p, bg, loop.bg_store);
      }
      p += 2;
      charge(loop.clear_cost + (set_bit ? 1 : 0));
      flush();
      if (column != 7) check(loop.pixel_edge);
    }
    p += 624;
    charge(4);
    flush();
    if (row != 7) check(loop.row_edge);
  }
}

}  // namespace

VT_ENTRY(88012fc4, Glyph)

// ---- Put character ------------------------------------------------------------------------
namespace {

constexpr Reg kPutFrame[] = {ra, v0, v1, a0, t1};
constexpr u32 kTabCall = 0x88012e64;
constexpr u32 kTabReturn = 0x88012e6c;

// Put character a0 in colours a1, a2 at the cursor: 10 and 13 are a new line, 9 a tab of spaces
// to the next multiple of 8; any other code is drawn by the glyph routine and moves the cursor
// on, wrapping to the next row and at the bottom scrolling or going back to row 0.
//
// The tab's spaces are calls of the routine to itself: a local call, run as a nested pass over
// the same code, whose return lands back in the tab loop.
struct PutCharacter final : kit::Routine<0x88012e10, 0x88012fc4> {
  using Routine::Routine;
  VT_INLINE kit::Exit run() { return *pass(); }

 private:
  u32 nested_ = 0;

  // One pass through the routine; empty when it returned into the tab loop of an outer pass.
  std::optional<kit::Exit> pass();
  std::optional<kit::Exit> tab();
  bool character();
  bool next_row(u32 scroll_return);
};

std::optional<kit::Exit> PutCharacter::pass() {
  push_frame(20, kPutFrame, 0x88012e14);
  const u64 code = r64(a0);
  if (code == 10 || code == 13) {
    charge(code == 10 ? 3 : 5);
    ram8(kTextCursorColumn, 0);
    charge(2);
    if (!next_row(0x88012f24)) return in_turn();
    charge(2);
  } else if (code == 9) {
    charge(6);
    if (std::optional<kit::Exit> gone = tab()) return gone;
    charge(2);
  } else {
    charge(6);
    if (!character()) return in_turn();
  }
  pop_frame(20, kPutFrame, 0x88012fa8);
  charge(1);  // the JR ra, with the raise of sp in its slot
  const u32 target = r(ra);
  if (nested_ > 0 && target == kTabReturn) {
    flush();
    return std::nullopt;
  }
  return ret_to(target);
}

// Spaces while the column (read once) is not a multiple of 8.
std::optional<kit::Exit> PutCharacter::tab() {
  set(t1, ram8(kTextCursorColumn) & 7);
  set(a0, 32);
  charge(5);
  while (r64(t1) != 0) {
    // The count goes on by one and wraps at 8 before the call, which keeps t1 and a0.
    set(t1, (r(t1) + 1) & 7);
    link(ra, kTabReturn);
    charge(3);
    flush();
    check(kTabCall);
    nested_ += 1;
    std::optional<kit::Exit> gone = pass();
    nested_ -= 1;
    if (gone) return gone;
    set(a0, 32);
    charge(2);
    flush();
    if (r64(t1) != 0) check(kTabReturn);
  }
  return std::nullopt;
}

// The glyph at the cursor, then the cursor one column on (the column stored after the row when
// it wraps).
bool PutCharacter::character() {
  set(v0, ram8(kTextCursorColumn));
  set(v1, ram8(kTextCursorRow));
  charge(5);
  if (!call(func_88012fc4, 0x88012e94)) return false;
  const u32 next = ram8(kTextCursorColumn) + 1u;
  charge(7);
  if (next < static_cast<u64>(ram_s8(kTextWindowColumns))) {
    ram8(kTextCursorColumn, static_cast<u8>(next));
    charge(3);
    return true;
  }
  if (!next_row(0x88012f88)) return false;
  ram8(kTextCursorColumn, 0);
  charge(3);
  return true;
}

// The cursor one row down; at the last row the window scrolls up (flag bit 0) or the cursor
// goes back to row 0.
bool PutCharacter::next_row(u32 scroll_return) {
  const u32 next = ram8(kTextCursorRow) + 1u;
  const s32 rows = ram_s8(kTextWindowRows);
  charge(7);
  if (next < static_cast<u64>(rows)) {
    ram8(kTextCursorRow, static_cast<u8>(next));
    charge(1);
    return true;
  }
  charge(4);
  if ((ram8(kTextConsoleFlags) & 1) == 0) {
    ram8(kTextCursorRow, 0);
    charge(1);
    return true;
  }
  ram8(kTextCursorRow, static_cast<u8>(rows - 1));
  charge(5);
  return call(func_880135fc, scroll_return);
}

}  // namespace

VT_ENTRY(88012e10, PutCharacter)

// ---- Printing -----------------------------------------------------------------------------
namespace {

constexpr Reg kPrintFrame[] = {ra, a1, a2};
constexpr Reg kStringFrame[] = {ra, a0, a1, a2, s5};
constexpr Reg kMessageFrame[] = {ra, a0, s5};
constexpr Reg kFixedFrame[] = {ra, a0};

// The five-bit channel of a digit 0..7 of the digit escape: 0 gives 0, 7 gives 31.
constexpr u32 digit_channel(u32 byte) {
  const u32 d = byte & 7;
  return (d << 2) | (d >> 1);
}

// Print character `code` through the print-character routine, keeping ra and a0 (print space
// and new line).
kit::Exit print_fixed(kit::Cpu& cpu, u32 entry, u32 code) {
  cpu.push_frame(8, kFixedFrame, entry + 4);
  cpu.set(a0, code);
  cpu.charge(2);
  if (!cpu.call(func_88012dd8, entry + 20)) return cpu.in_turn();
  return cpu.pop_frame_and_return(8, kFixedFrame, entry + 20);
}

}  // namespace

// Print character a0 in the stored colours.
VT_ROUTINE(print_character, 0x88012dd8, 0x88012e10) {
  push_frame(12, kPrintFrame, 0x88012ddc);
  lhu(a1, kTextFgColour);
  lhu(a2, kTextBgColour);
  charge(5);
  if (!call(func_88012e10, 0x88012dfc)) return in_turn();
  return pop_frame_and_return(12, kPrintFrame, 0x88012dfc);
}
VT_ENTRY(88012dd8, print_character)

// Print the zero-terminated string at a0 in the stored colours, with its colour escapes: 1 and
// three bytes of channels plus one, 12 and three digits 0..7, 13 back to the stored foreground.
// The escapes' bytes are taken without a test for the end.
VT_ROUTINE(print_string, 0x88012cc4, 0x88012dd8) {
  push_frame(20, kStringFrame, 0x88012cc8);
  lhu(a1, kTextFgColour);
  lhu(a2, kTextBgColour);
  move(s5, a0);
  charge(5);
  for (;;) {
    set(a0, load8(r(s5), 0x88012cf0));
    at_pc(0x88012cf4);
    addi(s5, s5, 1);
    const u32 byte = r(a0);
    if (byte == 0) {
      charge(4);
      break;
    }
    if (byte == 1) {
      charge(6);
      const u32 s = r(s5);
      const u32 red = load8(s, 0x88012d28) - 1u;
      const u32 green = load8(s + 1, 0x88012d2c) - 1u;
      const u32 blue = load8(s + 2, 0x88012d30) - 1u;
      set(a1, (blue & 31) << 10 | (green & 31) << 5 | (red & 31));
      at_pc(0x88012d58);
      addi(s5, s5, 3);
      charge(15);
      flush();
      check(0x88012d5c);
      continue;
    }
    if (byte == 12) {
      charge(8);
      const u32 s = r(s5);
      const u32 red = digit_channel(load8(s, 0x88012d64));
      const u32 green = digit_channel(load8(s + 1, 0x88012d68));
      const u32 blue = digit_channel(load8(s + 2, 0x88012d6c));
      set(a1, blue << 10 | green << 5 | red);
      at_pc(0x88012da4);
      addi(s5, s5, 3);
      charge(19);
      flush();
      check(0x88012da8);
      continue;
    }
    if (byte == 13) {
      charge(10);
      lhu(a1, kTextFgColour);
      charge(3);
      flush();
      check(0x88012db4);
      continue;
    }
    charge(12);
    if (!call(func_88012e10, 0x88012d20)) return in_turn();
    charge(2);
    flush();
    check(0x88012d20);
  }
  return pop_frame_and_return(20, kStringFrame, 0x88012dbc);
}
VT_ENTRY(88012cc4, print_string)

// Print the text at v0 unless a console message is being printed already (the guard byte).
VT_ROUTINE(guarded_message, 0x880131dc, 0x88013244) {
  charge(4);
  if (ram8(kTextMessageGuard) != 0) {
    charge(2);
    return ret();
  }
  push_frame(12, kMessageFrame, 0x880131ec);
  ram8(kTextMessageGuard, 1);
  move(s5, v0);
  charge(2);
  for (;;) {
    set(a0, load8(r(s5), 0x88013204));
    if (r(a0) == 0) {
      charge(3);
      break;
    }
    at_pc(0x88013210);
    addi(s5, s5, 1);
    charge(6);
    if (!call(func_88012dd8, 0x88013220)) return in_turn();
    charge(2);
    flush();
    check(0x88013220);
  }
  ram8(kTextMessageGuard, 0);
  charge(2);
  return pop_frame_and_return(12, kMessageFrame, 0x88013230);
}
VT_ENTRY(880131dc, guarded_message)

// Print a space.
VT_ROUTINE(print_space, 0x88013244, 0x880132e4) { return print_fixed(*this, 0x88013244, ' '); }
VT_ENTRY(88013244, print_space)

// Print a new line.
VT_ROUTINE(print_new_line, 0x880132e4, 0x88013360) { return print_fixed(*this, 0x880132e4, '\n'); }
VT_ENTRY(880132e4, print_new_line)

}  // namespace vt::gen
