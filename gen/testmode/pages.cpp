// The test mode's pages and patterns: the three full-page colour fills (twin entries with one
// body each), the page clear, the clear at the start of the test mode, the page flip, the colour
// chart, the crosshatch with its pixel and line plotters, and the banner strip copy. Pages are
// 240 rows of 320 RGB555 pixels; every store goes through the checked path, so nothing clips.
#include "gen/guest.h"
#include "gen/testmode/words.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using kit::Exit;

constexpr u32 kRowBytes = 640;
constexpr u32 kWhite = 0x7fff;
constexpr u32 kHigh = 0x88040000;  // the upper half that at holds for the state words

// Steps 3 to 5 of the fill body: 240 rows of 80 doublewords of `pattern` from v0, in ascending
// order; the loops' pcs are those of each copy of the body.
struct FillPcs {
  u32 store, inner_back, outer_back;
};
void fill_page(kit::Cpu& c, u64 pattern, const FillPcs& pcs) {
  const u32 page = c.r(v0);
  c.set(a2, 80);
  c.set(a0, 240);
  c.set(a1, 80);
  c.charge(3);
  c.at_pc(pcs.store);
  for (u32 row = 0; row < 240; ++row) {
    const u32 first = page + kRowBytes * row;
    kit::run_spans(c, 80, 4, pcs.inner_back,
                   [&](u32 k, u32 n) { c.fill<u64>(first + 8 * k, pattern, n); });
    c.charge(3);
    c.flush();
    if (row != 239) c.check(pcs.outer_back);
  }
  c.set(v0, page + kPageBytes);
  c.set(a0, 0);
}

// The fill body at 0x8801e378 with its colour in t2: the colour in all four lanes of t2, the
// page filled, the registers but t2 restored.
constexpr FillPcs kFillPcs = {0x8801e3b8, 0x8801e3bc, 0x8801e3cc};
Exit colour_fill(kit::Cpu& c) {
  c.push_frame(40, {ra, v0, v1, a0, a1, a2, a3, t3, t4, t5});
  c.dsll32(t4, t2, 0);
  c.dsll32(t5, t2, 16);
  c.dsra32(t3, t5, 0);
  c.or_(t2, t2, t3);
  c.or_(t2, t2, t4);
  c.or_(t2, t2, t5);
  c.charge(6);
  fill_page(c, c.r64(t2), kFillPcs);
  c.at_pc(0x8801e3d8);
  return c.pop_frame_and_return(40, {ra, v0, v1, a0, a1, a2, a3, t3, t4, t5});
}

// Plots white lines through the plotter `line` at the positions of the table at `table` (a
// signed count, then the positions); a count below 1 draws no line.
bool table_lines(kit::Cpu& c, u32 table, GuestFn line, u32 return_address, u32 back_pc) {
  c.set(v1, table);
  c.set(a0, c.load_s16(table, back_pc - 16));
  c.set(v1, table + 2);
  c.charge(4);
  const s32 count = c.s(a0);
  for (s32 k = 0; k < count; ++k) {
    c.set(a1, c.load_s16(c.r(v1), back_pc - 16));
    c.charge(2);
    if (!c.call(line, return_address)) return false;
    c.set(v1, c.r(v1) + 2);
    c.set(a0, c.r(a0) - 1);
    c.charge(3);
    c.flush();
    if (k + 1 < count) c.check(back_pc);
  }
  return true;
}

}  // namespace

// ---- Fills and page routines -----------------------------------------------------------------

VT_ROUTINE(fill_red, 0x8801e274, 0x8801e27c) {
  ori(t2, zero, 0x001f);
  charge(2);
  return colour_fill(*this);
}
VT_ENTRY(8801e274, fill_red)

VT_ROUTINE(fill_green, 0x8801e27c, 0x8801e284) {
  ori(t2, zero, 0x03e0);
  charge(2);
  return colour_fill(*this);
}
VT_ENTRY(8801e27c, fill_green)

VT_ROUTINE(fill_blue, 0x8801e284, 0x8801e28c) {
  ori(t2, zero, 0x7c00);
  charge(2);
  return colour_fill(*this);
}
VT_ENTRY(8801e284, fill_blue)

// Page clear: the 153,600 bytes from v0 zero; every register kept.
VT_ROUTINE(page_clear, 0x88020654, 0x880206c0) {
  push_frame(32, {ra, v0, v1, a0, a1, a2, a3});
  fill_page(*this, 0, {0x88020688, 0x8802068c, 0x8802069c});
  at_pc(0x880206a0);
  return pop_frame_and_return(32, {ra, v0, v1, a0, a1, a2, a3});
}
VT_ENTRY(88020654, page_clear)

// Start clear: frame_page_1 cleared, and the page phase set so that the next flip draws it.
VT_ROUTINE(start_clear, 0x880206c0, 0x880206f0) {
  push_frame(8, {ra, v0});
  set(v0, kFramePage1);
  charge(2);
  if (!call(func_88020654, 0x880206d8)) return in_turn();
  at_pc(0x880206d8);
  pop_frame(8, {ra, v0});
  set(at, kHigh);
  ram32(kTestPageToggle, 0);
  charge(2);
  return ret();
}
VT_ENTRY(880206c0, start_clear)

// Page flip: draw the page not shown. Phase 0 draws frame_page_1 and shows page 0 (0 to the
// video control), phase 1 the reverse (4).
VT_ROUTINE(page_flip, 0x880206f0, 0x88020790) {
  push_frame(24, {ra, v0, v1, a0, a1, a2});
  set(at, kHigh);
  set(v1, ram32(kTestPageToggle));
  charge(2);
  (void)load32(kRegDipSwitches, 0x8802070c);
  set(a0, 1);
  set(a1, kBoardRegBase);
  set(a2, 4);
  charge(6);
  if (r(v1) == 0) {
    ram32(kTestPageToggle, r(a0));
    ram32(kDrawPage, kFramePage1);
    store32(kRegInput0Video, 0, 0x88020740);
    charge(6);
  } else {
    ram32(kTestPageToggle, 0);
    ram32(kDrawPage, kFramePage0);
    store32(kRegInput0Video, r(a2), 0x88020760);
    charge(6);
  }
  at_pc(0x88020768);
  return pop_frame_and_return(24, {ra, v0, v1, a0, a1, a2});
}
VT_ENTRY(880206f0, page_flip)

// ---- Patterns --------------------------------------------------------------------------------

// Colour chart: 15 rows of 8 blocks of 40 by 16 pixels over the draw page, each in its entry of
// colour_chart_table, row by row, each block top to bottom. t4, s5, s6 and at keep the last
// block's values.
VT_ROUTINE(colour_chart, 0x8801e28c, 0x8801e378) {
  push_frame(40, {ra, v0, v1, t2, t3, t5, t6, s4, s7, t8});
  set(v0, ram32(kDrawPage));
  set(at, kHigh);
  set(v1, kColourChartTable);
  charge(4);
  for (u32 row = 0; row < 15; ++row) {
    set(t2, row);
    set(s4, r(v1) + 16 * row);
    set(t5, r(v0) + 16 * kRowBytes * row);
    charge(4);
    for (u32 column = 0; column < 8; ++column) {
      set(t3, column);
      set(t4, 64 * column);
      set(s5, r(s4) + 2 * column);
      set(s6, load_s16(r(s5), 0x8801e2ec));
      set(t6, r(t5) + 80 * column);
      set(t8, 16);
      set(s7, 39);
      charge(8);
      const u16 colour = static_cast<u16>(r(s6));
      at_pc(0x8801e304);
      for (u32 line = 0; line < 16; ++line) {
        const u32 first = r(t6) + kRowBytes * line;
        kit::run_spans(*this, 40, 3, 0x8801e30c,
                       [&](u32 k, u32 n) { fill<u16>(first + 2 * k, colour, n); });
        set(t8, r(t8) - 1);
        charge(4);
        flush();
        if (line != 15) check(0x8801e320);
      }
      set(t6, r(t6) + 16 * kRowBytes);
      set(s7, 0);
      charge(3);
      flush();
      if (column != 7) check(0x8801e338);
    }
    charge(3);
    flush();
    if (row != 14) check(0x8801e350);
  }
  at_pc(0x8801e354);
  return pop_frame_and_return(40, {ra, v0, v1, t2, t3, t5, t6, s4, s7, t8});
}
VT_ENTRY(8801e28c, colour_chart)

// Crosshatch: a full-height white line at each column of the column table, a full-width one at
// each row of the row table, then white dots at x 40, 120, 200, 280 in rows 30, 90, 150, 210.
VT_ROUTINE(crosshatch, 0x8801e414, 0x8801e4d8) {
  push_frame(32, {ra, v1, a0, a1, a2, a3, t0, t1});
  set(at, kHigh);
  charge(1);
  if (!table_lines(*this, kCrosshatchColumnTable, func_8801e504, 0x8801e444, 0x8801e450)) return in_turn();
  if (!table_lines(*this, kCrosshatchRowTable, func_8801e534, 0x8801e470, 0x8801e47c)) return in_turn();
  set(a2, 30);
  charge(1);
  while (s(a2) < 240) {
    set(a1, 40);
    charge(1);
    while (s(a1) < 320) {
      if (!call(func_8801e4d8, 0x8801e494)) return in_turn();
      set(a1, r(a1) + 80);
      set(at, s(a1) < 320 ? 1 : 0);
      charge(3);
      flush();
      if (s(a1) < 320) check(0x8801e49c);
    }
    set(a2, r(a2) + 60);
    set(at, s(a2) < 240 ? 1 : 0);
    charge(3);
    flush();
    if (s(a2) < 240) check(0x8801e4ac);
  }
  at_pc(0x8801e4b4);
  return pop_frame_and_return(32, {ra, v1, a0, a1, a2, a3, t0, t1});
}
VT_ENTRY(8801e414, crosshatch)

// Pixel (a1, a2) of the draw page white; a3 its address, t0 = 2 a1, t1 = white.
VT_ROUTINE(plot_pixel, 0x8801e4d8, 0x8801e504) {
  set(a3, ram32(kDrawPage) + kRowBytes * r(a2) + 2 * r(a1));
  set(t0, 2 * r(a1));
  set(t1, kWhite);
  charge(9);
  store16(r(a3), static_cast<u16>(r(t1)), 0x8801e4fc);
  charge(2);
  return ret();
}
VT_ENTRY(8801e4d8, plot_pixel)

// Column a1 of the draw page white, rows 0 to 239; a3 ends one page below its first pixel.
VT_ROUTINE(plot_column, 0x8801e504, 0x8801e534) {
  set(a3, ram32(kDrawPage) + 2 * r(a1));
  set(t1, kWhite);
  set(t0, 239);
  charge(6);
  for (;;) {
    store16(r(a3), static_cast<u16>(r(t1)), 0x8801e518);
    set(a3, r(a3) + kRowBytes);
    charge(3);
    if (r(t0) == 0) break;
    set(t0, r(t0) - 1);
    charge(2);
    flush();
    check(0x8801e528);
  }
  charge(1);
  return ret();
}
VT_ENTRY(8801e504, plot_column)

// Row a1 of the draw page white, columns 0 to 319; a3 ends at the start of the next row.
VT_ROUTINE(plot_row, 0x8801e534, 0x8801e56c) {
  const u32 first = ram32(kDrawPage) + kRowBytes * r(a1);
  set(t1, kWhite);
  charge(7);
  at_pc(0x8801e550);
  kit::run_spans(*this, 320, 5, 0x8801e560, [&](u32 k, u32 n) { fill<u16>(first + 2 * k, kWhite, n); });
  set(a3, first + kRowBytes);
  set(t0, 0);
  charge(1);
  return ret();
}
VT_ENTRY(8801e534, plot_row)

// Banner strip copy: the 35 rows of 320 pixels at the address in shell_picture_buffer +0x34
// into rows 18 to 52 of the draw page; every register kept.
VT_ROUTINE(banner_strip, 0x8801f34c, 0x8801f3cc) {
  push_frame(24, {ra, v0, v1, a0, a1, a2});
  set(v0, ram32(kDrawPage) + 18 * kRowBytes);
  set(v1, ram32(kBannerSource));
  set(a0, 35);
  set(a1, 320);
  charge(8);
  at_pc(0x8801f37c);
  for (u32 row = 0; row < 35; ++row) {
    const u32 to = r(v0) + kRowBytes * row;
    const u32 from = r(v1) + kRowBytes * row;
    kit::run_spans(*this, 320, 6, 0x8801f390, [&](u32 k, u32 n) { copy<u16>(to + 2 * k, from + 2 * k, n); });
    charge(3);
    flush();
    if (row != 34) check(0x8801f39c);
  }
  at_pc(0x8801f3a4);
  return pop_frame_and_return(24, {ra, v0, v1, a0, a1, a2});
}
VT_ENTRY(8801f34c, banner_strip)

}  // namespace vt::gen
