// The text console's setters and cell operations: colours, cursor and clear targets, the address
// of a character cell, the window clear, the scroll by one row, the cell invert and the cursor's
// blink. The cell operations work on 8 by 8 cells of 16 bytes a pixel row, four pixels a
// doubleword, in both clear targets.
#include "gen/guest.h"
#include "gen/vars/display.h"

namespace vt::gen {
namespace {

constexpr u32 kCellRowBytes = 5120;
constexpr u32 kPixelRowBytes = 640;

// The background colour in all four halfwords of a doubleword.
u64 fill_word(kit::Cpu& cpu) {
  const u64 colour = cpu.ram16(kTextBgColour);
  cpu.charge(6);
  return colour * 0x0001000100010001u;
}

// The pcs of one loop over the cells of a row of the window: the return point of its call of the
// cell address, its back-edges and the cost of one pixel row.
struct CellLoop {
  u32 call_return;
  u32 first_access;  // the first pixel row's accesses are at this pc and the words after it
  u32 line_cost;
  u32 line_edge;
  u32 column_edge;
};

// The cells from column t0 (in a0) up to the window's right column a1 (the body runs once even
// when the row is empty) in screen row a3; `line(p, q, pc)` does one pixel row at p in buffer A
// and q in buffer B. False when the guest did not come back from a call.
template <class Line>
bool cell_row(kit::Cpu& cpu, const CellLoop& loop, Line line) {
  for (;;) {
    cpu.charge(2);
    if (!cpu.call(func_88013728, loop.call_return)) return false;
    cpu.charge(1);
    u32 p = cpu.r(t1);
    u32 q = cpu.r(t2);
    for (u32 i = 0; i < 8; ++i) {
      line(p, q, loop.first_access);
      p += kPixelRowBytes;
      q += kPixelRowBytes;
      cpu.charge(loop.line_cost);
      cpu.flush();
      if (i != 7) cpu.check(loop.line_edge);
    }
    cpu.set(t1, p);
    cpu.set(t2, q);
    cpu.addiu(a0, a0, 1);
    cpu.charge(4);
    cpu.flush();
    if (cpu.s64_(a0) >= cpu.s64_(a1)) return true;
    cpu.check(loop.column_edge);
  }
}

// The rows from a3 up to the window's bottom row a2, each from column t0; the back-edge of the
// row loop at `row_edge`.
template <class Line>
bool cell_rows(kit::Cpu& cpu, const CellLoop& loop, u32 row_edge, Line line) {
  for (;;) {
    cpu.move(a0, t0);
    cpu.charge(1);
    if (!cell_row(cpu, loop, line)) return false;
    cpu.addiu(a3, a3, 1);
    cpu.charge(4);
    cpu.flush();
    if (cpu.s64_(a3) >= cpu.s64_(a2)) return true;
    cpu.check(row_edge);
  }
}

// One pixel row of a cell, 16 bytes at p and at q, set to `fill` by the stores from `pc` on.
void fill_line(kit::Cpu& cpu, u32 p, u32 q, u64 fill, u32 pc) {
  const u32 targets[] = {p, q, p + 8, q + 8};
  for (u32 i = 0; i < 4; ++i) {
    cpu.store64(targets[i], fill, pc + 4 * i);
  }
}

// The window's left, right and bottom in t0, a1 and a2.
void load_window(kit::Cpu& cpu) {
  cpu.lb(t0, kTextWindowLeft);
  cpu.lb(a1, kTextWindowRight);
  cpu.lb(a2, kTextWindowBottom);
  cpu.charge(3);
}

// Cell invert at the cursor (window-relative, signed bytes), called from `call_pc`.
bool invert_cursor(kit::Cpu& cpu, u32 call_pc) {
  cpu.lb(a0, kTextCursorColumn);
  cpu.lb(a3, kTextCursorRow);
  cpu.charge(4);
  return cpu.call(func_88013868, call_pc + 8);
}

constexpr Reg kCursorFrame[] = {ra, a0, a1, t1, t2};
constexpr Reg kHomeFrame[] = {ra, v0};
constexpr Reg kAddressFrame[] = {ra, v0, v1};
constexpr Reg kClearFrame[] = {ra, v1, a0, a1, a2, a3, t0, t1, t2, t3};
constexpr Reg kScrollFrame[] = {ra, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4};
constexpr Reg kInvertFrame[] = {ra, v0, v1, t0, t1, t2};
constexpr Reg kBlinkFrame[] = {ra, a0, a3};

// Cursor show and hide: the cell invert at the cursor when the blink phase s4 is on the side
// that `inverted` names (64 and above: the blink has inverted the cell).
kit::Exit invert_in_phase(kit::Cpu& cpu, u32 entry, bool inverted) {
  cpu.push_frame(12, kBlinkFrame, entry + 4);
  const bool phase_inverted = cpu.s64_(s4) >= 64;
  cpu.charge(3);
  if (phase_inverted == inverted && !invert_cursor(cpu, entry + 36)) return cpu.in_turn();
  return cpu.pop_frame_and_return(12, kBlinkFrame, entry + 44);
}

}  // namespace

// Set colours: foreground a0, background a1 (low 16 bits).
VT_ROUTINE(set_colours, 0x88013360, 0x880133b0) {
  ram16(kTextFgColour, static_cast<u16>(r64(a0)));
  ram16(kTextBgColour, static_cast<u16>(r64(a1)));
  charge(5);
  return ret();
}
VT_ENTRY(88013360, set_colours)

// Set cursor: column a0 and row a1 clamped into 0 .. count - 1 of the window (signed); a count
// of 0 or less leaves count - 1.
VT_ROUTINE(set_cursor, 0x880133b0, 0x88013504) {
  push_frame(20, kCursorFrame, 0x880133b4);
  const auto clamp = [this](s64 value, s64 count) {
    charge(3);
    if (value < 0) {
      value = 0;
      charge(1);
    }
    charge(4);
    if (value >= count) {
      value = count - 1;
      charge(1);
    }
    return value;
  };
  const s64 column = clamp(s64_(a0), ram_s8(kTextWindowColumns));
  const s64 row = clamp(s64_(a1), ram_s8(kTextWindowRows));
  ram8(kTextCursorColumn, static_cast<u8>(column));
  ram8(kTextCursorRow, static_cast<u8>(row));
  charge(3);
  return pop_frame_and_return(20, kCursorFrame, 0x880134e8);
}
VT_ENTRY(880133b0, set_cursor)

// Cursor home: column 0, row 0.
VT_ROUTINE(cursor_home, 0x88013504, 0x880135fc) {
  push_frame(8, kHomeFrame, 0x88013508);
  ram8(kTextCursorColumn, 0);
  ram8(kTextCursorRow, 0);
  charge(3);
  return pop_frame_and_return(8, kHomeFrame, 0x8801351c);
}
VT_ENTRY(88013504, cursor_home)

// Set clear targets: both buffers of the cell operations become a0.
VT_ROUTINE(set_clear_targets, 0x88013984, 0x88013994) {
  ram32(kTextClearTargetA, r(a0));
  ram32(kTextClearTargetB, r(a0));
  charge(4);
  return ret();
}
VT_ENTRY(88013984, set_clear_targets)

// Cell address: screen cell (a0, a3) at 16 bytes a column and 5120 a row into buffer A (t1) and
// buffer B (t2), in trapping additions.
VT_ROUTINE(cell_address, 0x88013728, 0x8801377c) {
  push_frame(12, kAddressFrame, 0x8801372c);
  set(v0, r(a0) * 16 + r(a3) * kCellRowBytes);
  lw(t1, kTextClearTargetA);
  lw(t2, kTextClearTargetB);
  at_pc(0x88013758);
  add(t1, t1, v0);
  at_pc(0x8801375c);
  add(t2, t2, v0);
  charge(12);
  return pop_frame_and_return(12, kAddressFrame, 0x88013768);
}
VT_ENTRY(88013728, cell_address)

// Window clear: every cell of the window, in both buffers, in the background colour.
VT_ROUTINE(window_clear, 0x880124a0, 0x880125d4) {
  push_frame(40, kClearFrame, 0x880124a4);
  const u64 fill = fill_word(*this);
  set64(v1, fill);
  load_window(*this);
  lb(a3, kTextWindowTop);
  charge(1);
  constexpr CellLoop kLoop = {0x88012504, 0x88012508, 7, 0x8801251c, 0x8801252c};
  const bool back = cell_rows(*this, kLoop, 0x8801253c,
                              [this, fill](u32 p, u32 q, u32 pc) { fill_line(*this, p, q, fill, pc); });
  if (!back) return in_turn();
  return pop_frame_and_return(40, kClearFrame, 0x88012544);
}
VT_ENTRY(880124a0, window_clear)

// Scroll: the window's rows but the first one row up, then its last row cleared. Both words of
// a pixel row are loaded before either is stored, so one buffer as both targets moves once.
VT_ROUTINE(scroll, 0x880135fc, 0x88013728) {
  push_frame(44, kScrollFrame, 0x88013600);
  lb(a3, kTextWindowTop);
  addiu(a3, a3, 1);
  charge(3);
  load_window(*this);
  constexpr CellLoop kMove = {0x88013650, 0x88013654, 11, 0x88013678, 0x88013688};
  const bool moved = cell_rows(*this, kMove, 0x88013698, [this](u32 p, u32 q, u32 pc) {
    const u64 a = load64(p, pc);
    const u64 b = load64(q, pc + 4);
    store64(p - kCellRowBytes, a, pc + 8);
    store64(q - kCellRowBytes, b, pc + 12);
    const u64 c = load64(p + 8, pc + 16);
    const u64 d = load64(q + 8, pc + 20);
    store64(p + 8 - kCellRowBytes, c, pc + 24);
    store64(q + 8 - kCellRowBytes, d, pc + 28);
  });
  if (!moved) return in_turn();

  // The row at which the move ended, cleared one row up.
  const u64 fill = fill_word(*this);
  set64(v1, fill);
  move(a0, t0);
  charge(1);
  constexpr CellLoop kClear = {0x880136c4, 0x880136c8, 7, 0x880136dc, 0x880136ec};
  const bool cleared = cell_row(*this, kClear, [this, fill](u32 p, u32 q, u32 pc) {
    fill_line(*this, p - kCellRowBytes, q - kCellRowBytes, fill, pc);
  });
  if (!cleared) return in_turn();
  return pop_frame_and_return(44, kScrollFrame, 0x880136f4);
}
VT_ENTRY(880135fc, scroll)

// Cell invert: every bit of window cell (a0, a3); a0 and a3 become the screen cell.
VT_ROUTINE(cell_invert, 0x88013868, 0x88013984) {
  push_frame(24, kInvertFrame, 0x8801386c);
  lb(v0, kTextWindowLeft);
  lb(v1, kTextWindowTop);
  at_pc(0x88013890);
  add(a0, a0, v0);
  at_pc(0x88013894);
  add(a3, a3, v1);
  charge(5);
  charge(2);
  if (!call(func_88013728, 0x880138a0)) return in_turn();
  charge(1);
  u32 p = r(t1);
  u32 q = r(t2);
  for (u32 i = 0; i < 8; ++i) {
    for (const u32 half : {0u, 8u}) {
      const u32 pc = 0x880138a4 + 3 * half;  // 0x880138a4 and 0x880138bc
      const u64 a = load64(p + half, pc);
      const u64 b = load64(q + half, pc + 4);
      store64(p + half, ~a, pc + 16);
      store64(q + half, ~b, pc + 20);
    }
    p += kPixelRowBytes;
    q += kPixelRowBytes;
    charge(16);
    flush();
    if (i != 7) check(0x880138dc);
  }
  set(t1, p);
  set(t2, q);
  return pop_frame_and_return(24, kInvertFrame, 0x880138e4);
}
VT_ENTRY(88013868, cell_invert)

// Cursor blink: s4 counts the calls; at 10 the cursor cell is inverted and s4 jumps to 64, from
// 80 on it is inverted back and s4 starts again at 0.
VT_ROUTINE(cursor_blink, 0x8801377c, 0x880137e8) {
  push_frame(12, kBlinkFrame, 0x88013780);
  at_pc(0x8801378c);
  addi(s4, s4, 1);
  charge(4);
  if (r64(s4) == 10) {
    if (!invert_cursor(*this, 0x880137a4)) return in_turn();
    set(s4, 64);
    charge(1);
  }
  charge(3);
  if (s64_(s4) >= 80) {
    if (!invert_cursor(*this, 0x880137c4)) return in_turn();
    set(s4, 0);
    charge(1);
  }
  return pop_frame_and_return(12, kBlinkFrame, 0x880137d0);
}
VT_ENTRY(8801377c, cursor_blink)

// Cursor show: invert the cursor cell while the blink leaves it normal.
VT_ROUTINE(cursor_show, 0x880137e8, 0x88013828) { return invert_in_phase(*this, 0x880137e8, false); }
VT_ENTRY(880137e8, cursor_show)

// Cursor hide: invert the cursor cell while the blink has inverted it.
VT_ROUTINE(cursor_hide, 0x88013828, 0x88013868) { return invert_in_phase(*this, 0x88013828, true); }
VT_ENTRY(88013828, cursor_hide)

}  // namespace vt::gen
