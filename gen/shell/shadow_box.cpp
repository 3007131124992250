// The shadow-box renderer: a rectangle of the page recoloured in place through a series of
// component tables whose number rises from the box's edges towards its inside, except for the
// part that a picture will cover.
#include <algorithm>
#include <cstring>
#include <limits>

#include "gen/guest.h"

namespace vt::gen {
namespace {

constexpr u32 kRowBytes = 640;
constexpr u32 kTableBytes = 32;

// The cycles of the routine's steps: each charged where its description runs it, and summed from
// the same names where its host forms do many turns at once.
constexpr u32 kSetUpCycles = 16;      // W, H, the first pixel's address, the counters
constexpr u32 kRowStartCycles = 2;    // the row's variant, by r < s1
constexpr u32 kPixelTestCycles = 2;   // the test of the untouched part
constexpr u32 kPixelCycles = 18;      // the pixel's load, three lookups, combination and store
constexpr u32 kPhaseTestCycles = 2;   // a column phase's end test (c = s2, t4 = s2)
constexpr u32 kLevelCycles = 4;       // t0 and t9 one level on
constexpr u32 kColumnCycles = 4;      // t4, t2 and t1 one column on, the row's end test
constexpr u32 kRowEndCycles = 5;      // the next row's first pixel and counters
constexpr u32 kBandTestCycles = 2;    // the middle band's test for the bottom band
constexpr u32 kRowCycles = 4;         // t5 and t3 one row on, the box's end test
constexpr u32 kReturnCycles = 2;

// A turn of a column phase: the cycles up to its back-edge's check and after it, with the pixel's
// work before the check (left ramp) or after it (centre, right ramp).
struct Turn {
  u32 to_check;
  u32 after_check;
  bool pixel_first;

  constexpr u32 cycles() const { return to_check + after_check; }
  // The turn at a column of the untouched part, whose pixel is tested and left.
  constexpr Turn untouched() const {
    return pixel_first ? Turn{to_check - kPixelCycles, after_check, true} : Turn{to_check, after_check - kPixelCycles, false};
  }
};
// Left ramp: the pixel, the phase test, the level up, the next column, the check.
constexpr Turn kLeftTurn{kPixelTestCycles + kPixelCycles + kPhaseTestCycles + kLevelCycles + kColumnCycles, 0, true};
// Centre: the phase test, the next column, the check, the pixel.
constexpr Turn kCentreTurn{kPhaseTestCycles + kColumnCycles, kPixelTestCycles + kPixelCycles, false};
// Right ramp: the level down, the next column, the check, the pixel.
constexpr Turn kRightTurn{kLevelCycles + kColumnCycles, kPixelTestCycles + kPixelCycles, false};

// The centre turns of a run from which the lookup of two components at once (Pairs) is built for
// the run's own table at once, rather than only when the run before used the same table: a run
// this long is a middle row of a box wide enough that the rows after it go through the same
// table, so that the building (1,088 entries) is repaid by the rows together. The figure is the
// one at which the attract's host instructions were fewest (bench/README.md, the shadow box).
constexpr u32 kTurnsForPairs = 48;

// Host bytes of the guest range [first, first + bytes) when it lies in one RAM (else null), and
// of any range inside it.
struct Span {
  u32 first = 0;
  u32 bytes = 0;
  u8* host = nullptr;

  VT_INLINE u8* inside(u32 address, u32 n) const {
    const u32 at = address - first;
    return host != nullptr && at <= bytes && n <= bytes - at ? host + at : nullptr;
  }
};

// A pixel's colour through a table's bytes, each component looked up.
VT_INLINE u32 shade(const u8* table, u32 v) {
  return table[v & 31] | table[(v >> 10) & 31] << 10 | table[(v >> 5) & 31] << 5;
}

// A table's 32 bytes as they were when the lookup was built from them, and the colours of every
// pixel's low ten bits (blue and green) and high six bits (red, the top bit dropped) through them.
struct Pairs {
  u8 table[kTableBytes];
  u16 low[1024];
  u32 high[64];
  bool built = false;
  // The bytes of the table of the last short run that did without the lookup.
  u8 passed[kTableBytes];
  bool passed_one = false;

  // Whether the lookup holds the colours of `bytes`: it is built anew for a long run, or for a
  // short one whose table the short run before used too (a band of rows through one table).
  bool take(const u8 (&bytes)[kTableBytes], bool long_run) {
    if (built && std::memcmp(bytes, table, kTableBytes) == 0) return true;
    if (!long_run && !(passed_one && std::memcmp(bytes, passed, kTableBytes) == 0)) {
      std::memcpy(passed, bytes, kTableBytes);
      passed_one = true;
      return false;
    }
    std::memcpy(table, bytes, kTableBytes);
    u16 blue[32];
    for (u32 b = 0; b < 32; ++b) blue[b] = table[b];
    for (u32 g = 0; g < 32; ++g) {
      const u16 green = static_cast<u16>(table[g] << 5);
      for (u32 b = 0; b < 32; ++b) low[g * 32 + b] = blue[b] | green;
    }
    for (u32 x = 0; x < 64; ++x) high[x] = u32{table[x & 31]} << 10;
    built = true;
    return true;
  }
  VT_INLINE u32 colour(u16 v) const { return low[v & 1023] | high[v >> 10]; }
};

// A row's pixels in the order it recoloured them, as runs of neighbouring pixels through one
// table each (offsets into the row, host bytes of the table), with the registers its columns
// start from and end with and its cycles: a row that starts from the same registers goes through
// the same columns, tables and cycles, so where none of its checks would fire it is done again
// from this, each run's pixels looked up in its table as they are then.
struct Row {
  struct Run {
    u32 at;
    u32 count;
    const u8* table;
  };
  // The registers that steer a row's columns, and whether it has an untouched part.
  struct Flow {
    u64 t0, t2, t4, t9, s0, s2;
    bool untouched;
    bool operator==(const Flow&) const = default;
  };
  static constexpr u32 kRuns = 64;
  Run runs[kRuns];
  u32 size = 0;
  bool whole = false;  // every pixel is in the runs: none took the checked accesses
  bool valid = false;
  Flow start{};
  Flow end{};
  u32 end_t1 = 0;  // from the row's first pixel
  const u8* end_table = nullptr;
  u64 cycles = 0;

  VT_INLINE void add(u32 at, u32 count, const u8* table) {
    if (size != 0) {
      Run& last = runs[size - 1];
      if (last.table == table && last.at + 2 * last.count == at) {
        last.count += count;
        return;
      }
    }
    if (size == kRuns) {
      whole = false;
      return;
    }
    runs[size++] = Run{at, count, table};
  }
};

// What the host forms keep from row to row: the lookup of two components and the last row's
// record.
struct Repeats {
  Pairs pairs;
  Row done;
};

}  // namespace

// In: the box [a0, a1) x [a2, a3) of the page at t1, the tables at t9 (table max(t0, 0) in use),
// ramps of s2 columns and s3 rows, the untouched part of columns < s0 in rows < s1. It holds every
// register it works on. Its steps are described one by one, and its host forms (the ramps', the
// centre's and the counting turns', a row done again from its record) do their turns from the
// same steps' cycles.
namespace {
struct ShadowBox final
    : kit::Routine<0x880294d0, 0x88029e04,
                   kit::held_set({a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7, t9, s0, s1, s2, s3})> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  enum class Band { top, middle, bottom };

  // ---- The host bytes of the row and the table ---------------------------------------------
  // The row's pixels [row_first_, row_first_ + row_bytes_) and the table in use, when each lies in
  // one RAM (else null): a pixel inside both is done on them, any other through the checked
  // accesses, which fault where the guest would. Each is found in the box's rows or the tables of
  // a ramp's last run, where they lie in one RAM, else on its own.
  VT_INLINE void take_row(u32 columns) {
    row_first_ = r(t1);
    row_bytes_ = 2 * columns;
    row_ = nullptr;
    if (columns == 0 || columns > kRowBytes / 2 || (row_first_ & 1) != 0) return;
    row_ = rows_.inside(row_first_, row_bytes_);
    if (row_ == nullptr) row_ = host_span(row_first_, row_bytes_, 2);
  }
  VT_INLINE void take_table() {
    table_ = tables_.inside(r(t9), kTableBytes);
    if (table_ == nullptr) table_ = host_span(r(t9), kTableBytes);
  }

  // ---- The steps -------------------------------------------------------------------------------
  // The level and the table move together: table max(t0, 0).
  VT_INLINE void level_up() {
    if (s64_(t0) >= 0) {
      addiu(t9, t9, kTableBytes);
      take_table();
    }
    addi(t0, t0, 1);
    charge(kLevelCycles);
  }
  VT_INLINE void level_down() {
    addi(t0, t0, -1);
    if (s64_(t0) >= 0) {
      addiu(t9, t9, -static_cast<s32>(kTableBytes));
      take_table();
    }
    charge(kLevelCycles);
  }
  // The pixel at t1 (column t2) through the table at t9, unless it lies in the untouched part.
  VT_INLINE void pixel(Row& done, bool untouched_row) {
    charge(kPixelTestCycles);
    if (untouched_row && s(t2) < s(s0)) return;
    const u32 at = r(t1) - row_first_;
    if (row_ != nullptr && table_ != nullptr && at < row_bytes_) {
      const u32 v = read_le<u16>(row_ + at);
      const u32 colour = shade(table_, v);
      write_le<u16>(row_ + at, static_cast<u16>(colour));
      set(t6, v);
      set(t7, colour);
      done.add(at, 1, table_);
    } else {
      done.whole = false;
      const u32 v = load16(r(t1), 0x88029520);
      const u32 table = r(t9);
      const u32 blue = load8(table + (v & 31));
      const u32 red = load8(table + ((v >> 10) & 31));
      const u32 green = load8(table + ((v >> 5) & 31));
      set(t6, v);
      set(t7, blue | red << 10 | green << 5);
      store16(r(t1), static_cast<u16>(r(t7)));
    }
    charge(kPixelCycles);
  }
  // The next column: t4 counts down the columns left, t2 up the column; true at the row's end.
  VT_INLINE bool next_column() {
    addi(t4, t4, -1);
    addi(t2, t2, 1);
    set(t1, r(t1) + 2);
    charge(kColumnCycles);
    flush();
    return r64(t4) == 0;
  }

  // ---- Turns at once ---------------------------------------------------------------------------
  // Of `wanted` turns of `turn`, the first one's check `turn.to_check` cycles from now, as many
  // from the first on as find no event due at their checks.
  VT_INLINE s64 unchecked_of(s64 wanted, Turn turn) {
    wanted = std::min<s64>(wanted, kRowBytes);
    if (wanted <= 0) return 0;
    if (quiet_for(turn.to_check + u64{turn.cycles()} * static_cast<u64>(wanted - 1))) return wanted;
    return std::min(wanted, static_cast<s64>(turns_unchecked(turn.cycles(), turn.to_check)));
  }
  // `n` turns of a row's columns at once: t1, t2 and t4 moved on by n columns, the clock flushed
  // at the last turn's check.
  VT_INLINE void columns_at_once(u32 n, Turn turn) {
    set(t4, r(t4) - n);
    set(t2, r(t2) + n);
    set(t1, r(t1) + 2 * n);
    charge(turn.cycles() * n - turn.after_check);
    flush();
    charge(turn.after_check);
  }
  // In a row with an untouched part, the centre columns before s0 only count: the turns that
  // neither end the phase nor reach s0, and whose back-edge checks would not fire, are added at
  // once.
  VT_INLINE void skip_untouched_centre() {
    const s64 left = s64_(t4);
    if (left <= 0) return;
    s64 turns = std::min(left - 1, s64{s(s0)} - s(t2) - 1);
    if (s64_(s2) <= left) turns = std::min(turns, left - s64_(s2));
    if (turns <= 0) return;
    constexpr Turn kTurn = kCentreTurn.untouched();
    turns = kit::skips_idle_turns() ? unchecked_of(turns, kTurn) : 0;
    if (turns <= 0) return;
    columns_at_once(static_cast<u32>(turns), kTurn);
  }

  // `n` neighbouring pixels recoloured through one table in the guest's order, the last one's
  // value and colour in `v` and `colour`. Where the table shares no byte with the pixels, it
  // cannot change under them: they look it up from a copy, a long run two components at once.
  VT_INLINE void recolour(Pairs& pairs, u8* const pixels, const u32 n, const u8* const table, u32& v, u32& colour) {
    const auto each = [&](auto look) {
      u8* const end = pixels + 2 * n;
      for (u8* at = pixels; at != end; at += 2) {
        v = read_le<u16>(at);
        colour = look(static_cast<u16>(v));
        write_le<u16>(at, static_cast<u16>(colour));
      }
    };
    if (n < 4 || kit::share_bytes(pixels, 2 * n, table, kTableBytes)) {
      each([&](u16 x) { return shade(table, x); });
      return;
    }
    u8 copy[kTableBytes];
    std::memcpy(copy, table, kTableBytes);
    if (pairs.take(copy, n >= kTurnsForPairs)) {
      const Pairs& lookup = pairs;
      each([&](u16 x) { return lookup.colour(x); });
    } else {
      each([&](u16 x) { return shade(copy, x); });
    }
  }

  // The centre's turns on host values: as many as end neither the centre nor the row, lie in the
  // row's host bytes past the untouched part and whose checks would not fire; the registers,
  // cycles and pixels of those turns, the clock flushed where their last check flushed it.
  VT_INLINE void centre_on_host(Repeats& kept, bool untouched_row) {
    const s64 left = s64_(t4);
    if (row_ == nullptr || table_ == nullptr || left <= 1) return;
    if (untouched_row && s(t2) + 1 < s(s0)) return;
    s64 turns = left - 1;
    if (s64_(s2) <= left) turns = std::min(turns, left - s64_(s2));
    const u32 first = r(t1) + 2 - row_first_;
    if (first >= row_bytes_) return;
    turns = std::min<s64>(turns, (row_bytes_ - first) / 2);
    turns = unchecked_of(turns, kCentreTurn);
    if (turns <= 0) return;
    const u32 n = static_cast<u32>(turns);
    u32 v = 0;
    u32 colour = 0;
    recolour(kept.pairs, row_ + first, n, table_, v, colour);
    kept.done.add(first, n, table_);
    set(t6, v);
    set(t7, colour);
    columns_at_once(n, kCentreTurn);
  }

  // A ramp's turns on host values, the level moving by one a column: the left ramp's (up) or the
  // right ramp's. As many as end neither the ramp nor the row, are all in the untouched part or
  // all past it, move the level without a trap, lie in the row's host bytes with their tables in
  // one RAM and whose checks would not fire: the registers, cycles and pixels of those turns, each
  // pixel read through its table after the pixels before it are stored, as the guest does.
  VT_INLINE void ramp_on_host(Row& done, bool up, bool untouched_row) {
    const s64 left = s64_(t4);
    if (row_ == nullptr || left <= 1 || r64(t0) != sx32(r(t0))) return;
    s64 turns = left - 1;
    const s64 column = s64_(t2) + (up ? 0 : 1);
    if (up && s64_(s2) >= s64_(t2)) turns = std::min(turns, s64_(s2) - s64_(t2));
    const bool skipped = untouched_row && column < s(s0);
    if (skipped) turns = std::min(turns, s(s0) - column);
    const s64 level = s(t0);
    turns = std::min(turns, up ? s64{std::numeric_limits<s32>::max()} - level
                               : level - std::numeric_limits<s32>::min());
    const Turn turn = skipped ? (up ? kLeftTurn : kRightTurn).untouched() : (up ? kLeftTurn : kRightTurn);
    const u32 first = r(t1) + (up ? 0 : 2) - row_first_;
    if (!skipped) {
      if (first >= row_bytes_) return;
      turns = std::min<s64>(turns, (row_bytes_ - first) / 2);
    }
    turns = unchecked_of(turns, turn);
    if (turns <= 0) return;
    const u32 n = static_cast<u32>(turns);
    // The turns that move t9: up, those from level 0 on; down, those that leave it at 0 or more.
    const u32 moves = up ? static_cast<u32>(std::max<s64>(0, n - std::max<s64>(0, -level)))
                         : static_cast<u32>(std::min<s64>(n, std::max<s64>(0, level)));
    if (!skipped) {
      // The tables of the pixels and the last one, from the lowest: up, t9 and the moves' tables
      // above it; down, the moves' tables below t9 (t9 itself where none moves), the pixels'
      // from the second lowest up.
      const u32 steps = up ? moves : moves - std::min(moves, 1u);
      const u32 lowest = up ? r(t9) : r(t9) - kTableBytes * moves;
      const Span span{lowest, kTableBytes * (steps + 1), host_span(lowest, kTableBytes * (steps + 1))};
      if (span.host == nullptr) return;
      tables_ = span;
      u8* const pixels = row_ + first;
      u32 table = up ? 0 : kTableBytes * steps;
      u32 v = 0;
      u32 colour = 0;
      for (u32 j = 0; j < n; ++j) {
        if (!up && j != 0 && level - j - 1 >= 0) table -= kTableBytes;
        v = read_le<u16>(pixels + 2 * j);
        colour = shade(span.host + table, v);
        write_le<u16>(pixels + 2 * j, static_cast<u16>(colour));
        done.add(first + 2 * j, 1, span.host + table);
        if (up && level + j >= 0) table += kTableBytes;
      }
      set(t6, v);
      set(t7, colour);
    }
    set(t0, static_cast<u32>(up ? level + n : level - n));
    if (moves != 0) {
      set(t9, up ? r(t9) + kTableBytes * moves : r(t9) - kTableBytes * moves);
      take_table();
    }
    columns_at_once(n, turn);
  }

  // ---- A row done again --------------------------------------------------------------------
  // The registers its columns start from.
  VT_INLINE Row::Flow flow(bool untouched_row) const {
    return Row::Flow{r64(t0), r64(t2), r64(t4), r64(t9), r64(s0), r64(s2), untouched_row};
  }
  // The row done again from the last one where it starts from the same registers, lies in one
  // RAM and none of its checks would fire: its pixels, registers and cycles, the clock flushed at
  // its last step.
  VT_INLINE bool row_again(Repeats& kept, bool untouched_row) {
    const Row& done = kept.done;
    if (!done.valid || row_ == nullptr || !(flow(untouched_row) == done.start) || !quiet_for(done.cycles)) return false;
    u32 v = 0;
    u32 colour = 0;
    for (u32 k = 0; k < done.size; ++k) {
      const Row::Run& run = done.runs[k];
      recolour(kept.pairs, row_ + run.at, run.count, run.table, v, colour);
    }
    if (done.size != 0) {
      set(t6, v);
      set(t7, colour);
    }
    set64(t0, done.end.t0);
    set64(t2, done.end.t2);
    set64(t4, done.end.t4);
    set64(t9, done.end.t9);
    set(t1, row_first_ + done.end_t1);
    table_ = done.end_table;
    charge(static_cast<u32>(done.cycles));
    flush();
    return true;
  }

  // ---- A row's columns -----------------------------------------------------------------------
  // Left ramp, centre and right ramp; the right ramp starts when the columns left equal s2. The
  // row is recorded, to be done again from its record where the next one starts the same.
  VT_INLINE void columns(Repeats& kept, bool untouched_row) {
    Row& done = kept.done;
    const u64 started = now() + pending();
    const u64 due = next_event();
    done.size = 0;
    done.whole = row_ != nullptr;
    done.start = flow(untouched_row);
    charge(kRowStartCycles);
    bool row_done = false;
    for (;;) {
      ramp_on_host(done, true, untouched_row);
      pixel(done, untouched_row);
      charge(kPhaseTestCycles);
      if (beq(t2, s2)) break;
      level_up();
      if ((row_done = next_column())) break;
      check(0x88029580);
    }
    while (!row_done) {
      if (untouched_row) skip_untouched_centre();
      centre_on_host(kept, untouched_row);
      charge(kPhaseTestCycles);
      if (beq(t4, s2)) break;
      if ((row_done = next_column())) break;
      // The back-edge follows the step; the next column's pixel comes after its check.
      check(0x880295c0);
      pixel(done, untouched_row);
    }
    while (!row_done) {
      ramp_on_host(done, false, untouched_row);
      level_down();
      if ((row_done = next_column())) break;
      check(0x88029600);
      pixel(done, untouched_row);
    }
    // A row none of whose checks fired (they all came before the event due at its start).
    done.valid = done.whole && now() < due && now() - started < (u64{1} << 31);
    if (done.valid) {
      done.end = flow(untouched_row);
      done.end_t1 = r(t1) - row_first_;
      done.end_table = table_;
      done.cycles = now() - started;
    }
  }

  u8* row_ = nullptr;
  u32 row_first_ = 0;
  u32 row_bytes_ = 0;
  const u8* table_ = nullptr;
  Span rows_;
  Span tables_;
};
}  // namespace

kit::Exit ShadowBox::run() {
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
  charge(kSetUpCycles);
  const s64 height = s64_(t5);
  if (width != 0 && width <= kRowBytes / 2 && height > 0 && height <= 2048) {
    const u32 bytes = kRowBytes * static_cast<u32>(height - 1) + 2 * width;
    rows_ = Span{r(t1), bytes, host_span(r(t1), bytes)};
  }
  take_table();

  Repeats kept;
  Band band = Band::top;
  for (;;) {
    take_row(width);
    const bool untouched_row = s(t3) < s(s1);
    if (!row_again(kept, untouched_row)) columns(kept, untouched_row);

    // Row end: the next row's first pixel; the level by the vertical band.
    set(t1, r(t1) + kRowBytes - r(a1));
    set(t4, width);
    set(t2, 0);
    charge(kRowEndCycles);
    if (band == Band::top && beq(t3, s3)) band = Band::middle;
    if (band == Band::top) {
      level_up();
    } else if (band == Band::middle) {
      charge(kBandTestCycles);
      if (beq(t5, s3)) band = Band::bottom;
    } else {
      level_down();
    }
    addi(t5, t5, -1);
    addi(t3, t3, 1);
    charge(kRowCycles);
    flush();
    if (r64(t5) == 0) break;
    check(0x88029640);
  }
  charge(kReturnCycles);
  return ret();
}
VT_ENTRY(880294d0, ShadowBox)

}  // namespace vt::gen
