// The shadow-box renderer: a rectangle of the page recoloured in place through a series of
// component tables whose number rises from the box's edges towards its inside, except for the
// part that a picture will cover.
#include "gen/guest.h"

namespace vt::gen {
namespace {

constexpr u32 kRowBytes = 640;
constexpr u32 kTableBytes = 32;

}  // namespace

// In: the box [a0, a1) x [a2, a3) of the page at t1, the tables at t9 (table max(t0, 0) in use),
// ramps of s2 columns and s3 rows, the untouched part of columns < s0 in rows < s1. It holds every
// register it works on.
VT_ROUTINE_HOLDING(shadow_box, 0x880294d0, 0x88029e04, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, t9, s0, s1,
                   s2, s3) {
  enum class Band { top, middle, bottom };

  // The host bytes of the row's pixels, [row_first, row_first + row_bytes), and of the table in
  // use, when each lies in one RAM (else null): a pixel inside both is done on them, any other
  // through the checked accesses, which fault where the guest would.
  u8* row = nullptr;
  u32 row_first = 0;
  u32 row_bytes = 0;
  const u8* table_bytes = nullptr;
  const auto take_row = [&](u32 columns) {
    row_first = r(t1);
    row_bytes = 2 * columns;
    row = columns != 0 && columns <= kRowBytes / 2 ? host_span(row_first, row_bytes, 2) : nullptr;
  };
  const auto take_table = [&] { table_bytes = host_span(r(t9), kTableBytes); };

  // The level and the table move together: table max(t0, 0).
  const auto level_up = [&] {
    if (s64_(t0) >= 0) {
      addiu(t9, t9, kTableBytes);
      take_table();
    }
    addi(t0, t0, 1);
    charge(4);
  };
  const auto level_down = [&] {
    addi(t0, t0, -1);
    if (s64_(t0) >= 0) {
      addiu(t9, t9, -static_cast<s32>(kTableBytes));
      take_table();
    }
    charge(4);
  };
  // The pixel at t1 (column t2) through the table at t9, unless it lies in the untouched part.
  const auto pixel = [&](bool untouched_row) {
    charge(2);
    if (untouched_row && s(t2) < s(s0)) return;
    const u32 at = r(t1) - row_first;
    if (row != nullptr && table_bytes != nullptr && at < row_bytes) {
      const u32 v = read_le<u16>(row + at);
      const u32 colour = table_bytes[v & 31] | table_bytes[(v >> 10) & 31] << 10 | table_bytes[(v >> 5) & 31] << 5;
      write_le<u16>(row + at, static_cast<u16>(colour));
      set(t6, v);
      set(t7, colour);
    } else {
      const u32 v = load16(r(t1), 0x88029520);
      const u32 table = r(t9);
      const u32 blue = load8(table + (v & 31));
      const u32 red = load8(table + ((v >> 10) & 31));
      const u32 green = load8(table + ((v >> 5) & 31));
      set(t6, v);
      set(t7, blue | red << 10 | green << 5);
      store16(r(t1), static_cast<u16>(r(t7)));
    }
    charge(18);
  };
  // The next column: t4 counts down the columns left, t2 up the column.
  const auto next_column = [&] {
    addi(t4, t4, -1);
    addi(t2, t2, 1);
    set(t1, r(t1) + 2);
    charge(4);
    flush();
    return r64(t4) == 0;
  };

  // In a row with an untouched part, the centre columns before s0 only count: a turn there adds
  // 8 cycles (the test, the step and the skipped pixel) and moves t1, t2 and t4 on by a column.
  // The turns that neither end the phase nor reach s0, and whose back-edge checks would not
  // fire, are added at once. A turn's check sees the clock up to its step, 6 cycles after the
  // turn began with the cycles still uncounted from before.
  const auto skip_untouched_centre = [&] {
    const s64 left = s64_(t4);
    if (left <= 0) return;
    s64 turns = std::min(left - 1, s64{s(s0)} - s(t2) - 1);
    if (s64_(s2) <= left) turns = std::min(turns, left - s64_(s2));
    if (turns <= 0) return;
    turns = std::min<s64>(turns, static_cast<s64>(quiet_turns(8, 6)));
    if (turns <= 0) return;
    const u32 n = static_cast<u32>(turns);
    set(t4, r(t4) - n);
    set(t2, r(t2) + n);
    set(t1, r(t1) + 2 * n);
    charge(8 * n - 2);
    flush();
    charge(2);
  };

  // Set-up: W and H by trapping subtractions, the first pixel's address, the counters.
  sub(t4, a1, a0);
  sub(t5, a3, a2);
  const u32 width = r(t4);
  sll(a0, a0, 1);
  sll(a1, t4, 1);
  set(a2, r(a2) * kRowBytes);
  set(a3, r(a3) * kRowBytes);
  set(t1, r(t1) + r(a0) + r(a2));
  set(t2, 0);
  set(t3, 0);
  charge(16);
  take_table();

  Band band = Band::top;
  for (;;) {
    take_row(width);
    const bool untouched_row = s(t3) < s(s1);
    charge(2);
    // Left ramp, centre and right ramp; the right ramp starts when the columns left equal s2.
    bool row_done = false;
    for (;;) {
      pixel(untouched_row);
      charge(2);
      if (beq(t2, s2)) break;
      level_up();
      if ((row_done = next_column())) break;
      check(0x88029580);
    }
    while (!row_done) {
      if (untouched_row) skip_untouched_centre();
      charge(2);
      if (beq(t4, s2)) break;
      if ((row_done = next_column())) break;
      // The back-edge follows the step; the next column's pixel comes after its check.
      check(0x880295c0);
      pixel(untouched_row);
    }
    while (!row_done) {
      level_down();
      if ((row_done = next_column())) break;
      check(0x88029600);
      pixel(untouched_row);
    }

    // Row end: the next row's first pixel; the level by the vertical band.
    set(t1, r(t1) + kRowBytes - r(a1));
    set(t4, width);
    set(t2, 0);
    charge(5);
    if (band == Band::top && beq(t3, s3)) band = Band::middle;
    if (band == Band::top) {
      level_up();
    } else if (band == Band::middle) {
      charge(2);
      if (beq(t5, s3)) band = Band::bottom;
    } else {
      level_down();
    }
    addi(t5, t5, -1);
    addi(t3, t3, 1);
    charge(4);
    flush();
    if (r64(t5) == 0) break;
    check(0x88029640);
  }
  charge(2);
  return ret();
}
VT_ENTRY(880294d0, shadow_box)

}  // namespace vt::gen
