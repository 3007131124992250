// The three-character name-entry panel: one frame of input, cursor and selection on a working
// copy of the shell's record, the grid of character images, the cursor box and the underlines
// written straight into the page, the name with its blinking slot, and the countdown digit.
#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"

namespace vt::gen {
namespace {

// Fields of the record in name_entry_work.
constexpr u32 kWorkDelay = kNameEntryWork + kNameEntryDelay;
constexpr u32 kWorkCount = kNameEntryWork + kNameEntryCount;
constexpr u32 kWorkName = kNameEntryWork + kNameEntryName;
constexpr u32 kWorkButtons = kNameEntryWork + kNameEntryButtons;
constexpr u32 kWorkBlink = kNameEntryWork + kNameEntryBlink;
constexpr u32 kWorkColumn = kNameEntryWork + kNameEntryColumn;
constexpr u32 kWorkRow = kNameEntryWork + kNameEntryRow;
constexpr u32 kWorkPrevInput = kNameEntryWork + kNameEntryPrevInput;
constexpr u32 kWorkXBase = kNameEntryWork + kNameEntryXBase;
constexpr u32 kWorkInputPtr = kNameEntryWork + kNameEntryInputPtr;
constexpr u32 kWorkArmed = kNameEntryWork + kNameEntryArmed;
constexpr u32 kRecordWords = 13;
constexpr u32 kCells = kNameEntryGrid + 8;

constexpr s32 kDeleteCell = 36;
constexpr s32 kEndCell = 37;
constexpr u32 kCellStep = 17;
constexpr u32 kRowBytes = 640;
constexpr u16 kBoxColour = 0x03ff;
constexpr u16 kUnderlineColour = 0x0018;

// The 13 words from `from` to `to`, first to last: 5 cycles, 6 a word, 2 to return; v1 and a0
// are left past the record and the work copy, a1 = 0 and a2 = the last word.
kit::Exit copy_record(kit::Cpu& cpu, u32 from, u32 to, u32 record, u32 loop_pc) {
  cpu.set(a1, kRecordWords);
  cpu.charge(5);
  for (u32 k = 0; k < kRecordWords; ++k) {
    cpu.set(a2, cpu.load32(from + 4 * k, loop_pc));
    cpu.store32(to + 4 * k, cpu.r(a2), loop_pc + 8);
    cpu.set(a1, cpu.r(a1) - 1);
    cpu.charge(6);
    if (k + 1 < kRecordWords) {
      cpu.flush();
      cpu.check(loop_pc + 16);
    }
  }
  cpu.set(v1, record + 4 * kRecordWords);
  cpu.set(a0, kNameEntryWork + 4 * kRecordWords);
  cpu.charge(2);
  return cpu.ret();
}

}  // namespace

// Copy in: name_entry_record_ptr = v1, the record at v1 into name_entry_work.
VT_ROUTINE(name_entry_copy_in, 0x8802206c, 0x880220a0) {
  const u32 record = r(v1);
  set(at, 0x88090000);
  ram32(kNameEntryRecordPtr, record);
  return copy_record(*this, record, kNameEntryWork, record, 0x88022080);
}
VT_ENTRY(8802206c, name_entry_copy_in)

// Copy out: name_entry_work back into the record at name_entry_record_ptr.
VT_ROUTINE(name_entry_copy_out, 0x880220a0, 0x880220d4) {
  const u32 record = ram32(kNameEntryRecordPtr);
  return copy_record(*this, kNameEntryWork, record, record, 0x880220b4);
}
VT_ENTRY(880220a0, name_entry_copy_out)

// The countdown digit (timer x 10) / 900 at (x_base + 73, 200) in style 2, when the timer is
// positive and the digit 0..9.
VT_ROUTINE(name_entry_countdown, 0x880220d4, 0x88022154) {
  set(a2, ram32(kNameEntryTimer));
  ram32(kImageClipTop, 0);
  push_frame(8, {ra});
  set(a1, 2);
  ram32(kImageStyle, 2);
  set(t0, 900);
  charge(11);
  if (s(a2) > 0) {
    set(a3, r(a2) << 3);
    set(a2, r(a3) + (r(a2) << 1));
    div(a2, t0);
    mflo(a2);
    charge(8);
    if (s(a2) < 10) {
      charge(2);
      if (s(a2) >= 0) {
        set(v1, ram32(kWorkXBase) + 73);
        set(a0, 200);
        charge(5);
        if (!call(func_880227b8, 0x88022144)) return in_turn();
      }
    }
  }
  charge(1);
  return pop_frame_and_return(8, {ra});
}
VT_ENTRY(880220d4, name_entry_countdown)

// The grid: every cell's image at (x_base + 20 + 17c + its x offset, grid y + 17r), style 1, in
// the fixed layout; t3 = columns and t4 = rows are left for the caller.
VT_ROUTINE(name_entry_grid, 0x88022154, 0x8802220c) {
  ram8(kImageFixedLayout, 1);
  push_frame(8, {ra});
  ram32(kImageStyle, 1);
  set(t3, ram32(kNameEntryGrid));
  set(t4, ram32(kNameEntryGrid + 4));
  set(s0, ram32(kWorkXBase) + 20);
  set(a0, ram32(kNameEntryGridY));
  set(t2, kCells);
  set(t7, kImageXOffsets);
  move(a1, t4);
  charge(17);
  for (;;) {
    move(v1, s0);
    move(t6, t3);
    charge(4);
    for (;;) {
      set(a2, load_s16(r(t2), 0x880221c0));
      set(t5, load_s8(r(t7) + r(a2)));
      store32(r(sp) + 4, r(v1));
      set(v1, r(v1) + r(t5));
      charge(8);
      if (!call(func_880227b8, 0x880221d0)) return in_turn();
      set(v1, load32(r(sp) + 4, 0x880221d0) + kCellStep);
      set(t2, r(t2) + 2);
      set(t6, r(t6) - 1);
      charge(7);
      if (r(t6) == 0) break;
      flush();
      check(0x880221e4);
    }
    set(a0, r(a0) + kCellStep);
    set(a1, r(a1) - 1);
    charge(3);
    if (r(a1) == 0) break;
    flush();
    check(0x880221f0);
  }
  pop_frame(8, {ra});
  set(a3, 25);
  ram8(kImageFixedLayout, 0);
  charge(3);
  return ret();
}
VT_ENTRY(88022154, name_entry_grid)

namespace {

struct NameEntryFrame final : kit::Routine<0x88021ab0, 0x8802206c> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  s32 field(u32 address) { return load_s32(address); }
  void set_field(u32 address, s32 value) { store32(address, static_cast<u32>(value)); }
  void move_cursor(u32 edges, u32 columns, u32 rows);
  void draw_box(s32 x0, s32 y0);
  void draw_underlines(s32 x0, s32 y0, s32 hidden);
  bool selection();
  void end_entry();
};

// Cursor moves from the input edges, wrapping at every side.
void NameEntryFrame::move_cursor(u32 edges, u32 columns, u32 rows) {
  s32 column = field(kWorkColumn);
  s32 row = field(kWorkRow);
  charge(4);
  if ((edges & 0x100) != 0) {
    column -= 1;
    if (column < 0) column = static_cast<s32>(columns - 1);
    charge(5);
  }
  charge(2);
  if ((edges & 0x200) != 0) {
    column += 1;
    if (column >= static_cast<s32>(columns)) column = 0;
    charge(5);
  }
  charge(2);
  if ((edges & 0x40) != 0) {
    row -= 1;
    if (row < 0) row = static_cast<s32>(rows - 1);
    charge(5);
  }
  charge(2);
  if ((edges & 0x80) != 0) {
    row += 1;
    if (row >= static_cast<s32>(rows)) row = 0;
    charge(5);
  }
  set_field(kWorkColumn, column);
  set_field(kWorkRow, row);
  charge(2);
}

// The cursor box, 19 by 20 pixels with a 2-pixel border in 0x03ff, the inside untouched.
void NameEntryFrame::draw_box(s32 x0, s32 y0) {
  const s32 column = field(kWorkColumn);
  const s32 row = field(kWorkRow);
  const u32 top_left = ram32(kDrawPage) + kRowBytes * static_cast<u32>(y0 + 17 * row - 2) +
                       2 * static_cast<u32>(x0 + 17 * column + 17);
  set(t0, top_left);
  charge(14);
  for (u32 rows_left = 20; rows_left >= 1; --rows_left) {
    const u32 line = top_left + kRowBytes * (20 - rows_left);
    const bool edge_row = rows_left >= 19 || rows_left <= 2;
    for (u32 columns_left = 19; columns_left >= 1; --columns_left) {
      charge(5);
      if (edge_row || columns_left <= 2 || columns_left >= 18) {
        store16(line + 2 * (19 - columns_left), kBoxColour, 0x88021c2c);
        charge(1);
      }
      if (columns_left > 1) {
        flush();
        check(0x88021c3c);
      }
    }
    charge(3);
    if (rows_left > 1) {
      flush();
      check(0x88021c50);
    }
  }
}

// The underlines of the three slots but `hidden`, 16 by 3 pixels in 0x0018.
void NameEntryFrame::draw_underlines(s32 x0, s32 y0, s32 hidden) {
  const u32 page = ram32(kDrawPage);
  for (s32 i = 0; i < 3; ++i) {
    charge(3);
    if (i == hidden) continue;
    const u32 top_left = page + kRowBytes * static_cast<u32>(y0 + 94) + 2 * static_cast<u32>(x0 + 49 + 20 * i);
    charge(6);
    for (u32 line = 0; line < 3; ++line) {
      at_pc(0x88021f3c);
      fill<u16>(top_left + kRowBytes * line, kUnderlineColour, 16);
      charge(3 * 16 + 3);
      flush();
      check(0x88021f5c);
    }
  }
}

// Buttons held since the last selection and now all released make a selection; the button
// table may move the cursor to the cell of that button set.
bool NameEntryFrame::selection() {
  const u32 word = field(kWorkDelay) == 0 ? load32(static_cast<u32>(field(kWorkInputPtr))) : 0xffffffff;
  const u32 pressed = ~word & 0x3f;
  charge(6);
  if (pressed == 0) {
    set_field(kWorkArmed, 1);
    charge(2);
  }
  charge(3);
  if (field(kWorkArmed) == 0) return false;
  const u32 old = load32(kWorkButtons);
  const u32 held = old | pressed;
  store32(kWorkButtons, held);
  charge(5);
  if (pressed != 0 || old == 0) return false;
  for (u32 k = 0; k < 30; ++k) {
    const u32 entry = kNameEntryButtonTable + 4 * k;
    const u32 mask = load_s16(entry, 0x88021d20);
    charge(5);
    if (mask == held) {
      set_field(kWorkColumn, static_cast<s32>(load8(entry + 2)));
      set_field(kWorkRow, static_cast<s32>(load8(entry + 3)));
      charge(4);
      break;
    }
    flush();
    check(0x88021d34);
  }
  store32(kWorkButtons, 0);
  charge(2);
  return true;
}

// The entry ends: the delay starts at 30, the cursor goes home, and the name's bytes from
// name[3] down to name[count] are cleared.
void NameEntryFrame::end_entry() {
  set_field(kWorkDelay, 30);
  store32(kWorkButtons, 0);
  set_field(kWorkColumn, 0);
  set_field(kWorkRow, 0);
  set_field(kWorkBlink, 18);
  set(fp, kWorkName + 3);
  const s32 count = field(kWorkCount);
  charge(12);
  for (s32 left = 4 - count; left > 0; --left) {
    store8(r(fp), 0, 0x88021e40);
    set(fp, r(fp) - 1);
    charge(4);
    flush();
    check(0x88021e48);
  }
}

kit::Exit NameEntryFrame::run() {
  push_frame(8, {ra});
  charge(1);
  if (!call(func_8802206c, 0x88021ac0)) return in_turn();
  ram32(kImageLevelBias, 0);
  ram32(kImageColour, 0x7fff);
  charge(6);
  if (!call(func_88022154, 0x88021ad8)) return in_turn();
  const u32 columns = r(t3);
  const u32 rows = r(t4);
  const s32 x0 = field(kWorkXBase);
  const s32 y0 = ram_s32(kNameEntryGridY);

  const s32 delay = field(kWorkDelay);
  charge(4);
  if (delay != 0) {
    charge(2);
    if (delay != 1) {
      set_field(kWorkDelay, delay - 1);
      set_field(kWorkColumn, 6);
      set_field(kWorkRow, 3);
      charge(6);
    }
  } else {
    const u32 input = load32(static_cast<u32>(field(kWorkInputPtr)));
    const u32 edges = load32(kWorkPrevInput) & (input ^ 0xffff);
    store32(kWorkPrevInput, input);
    charge(7);
    move_cursor(edges, columns, rows);
    draw_box(x0, y0);
  }

  const bool selected = selection();
  const s32 column = field(kWorkColumn);
  const s32 row = field(kWorkRow);
  const s32 cell = load_s16(kCells + 2 * static_cast<u32>(column + row * static_cast<s32>(columns)), 0x88021d70);
  const s32 k = field(kWorkCount);
  store8(kWorkName + static_cast<u32>(k), static_cast<u8>(cell < 36 ? cell : 0));
  charge(14);

  // What the frame decides.
  bool ends = false;
  charge(3);
  if (ram_s32(kNameEntryTimer) == 0) {
    ends = true;
  } else if (selected) {
    charge(3);
    if (cell == kDeleteCell) {
      charge(2);
      if (k > 0) set_field(kWorkCount, k - 1);
    } else if (cell == kEndCell) {
      ends = true;
    } else if (k != 3) {
      set_field(kWorkCount, k + 1);
      charge(4);
      ends = k + 1 == 3;
    }
  }
  if (ends) end_entry();

  // Underlines: the current slot's hidden in the first 17 frames of each 32.
  const s32 blink = (field(kWorkBlink) + 1) & 31;
  set_field(kWorkBlink, blink);
  charge(5);
  draw_underlines(x0, y0, blink < 17 ? k : -1);

  // The name, the current slot blinking (shown 20 frames of each 32).
  ram32(kImageStyle, 1);
  ram32(kImageLevelBias, 0);
  const s32 n = k < 3 ? k + 1 : 3;
  charge(8);
  for (s32 i = 0; i < n; ++i) {
    push_frame(8, {ra, v1});
    set(a2, load_s8(kWorkName + static_cast<u32>(i), 0x88021fe0));
    set(v1, static_cast<u32>(x0 + 50 + 20 * i) + load_s8(kImageXOffsets + r(a2)));
    set(a0, static_cast<u32>(y0 + 80));
    charge(9);
    const bool blinking = i == n - 1 && k < 3 && blink >= 20;
    if (r(a2) != 0 && !blinking) {
      charge(2);
      if (!call(func_880227b8, 0x88022038)) return in_turn();
    }
    pop_frame(8, {ra, v1});
    charge(2);
    if (i + 1 < n) {
      flush();
      check(0x88022044);
    }
  }

  charge(2);
  if (!call(func_880220a0, 0x8802205c)) return in_turn();
  return pop_frame_and_return(8, {ra});
}

}  // namespace

VT_ENTRY(88021ab0, NameEntryFrame)

}  // namespace vt::gen
