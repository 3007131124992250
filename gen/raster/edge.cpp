// Edge smoothing: the entry for one edge between two screen points (every register saved, the
// edge rejected by outcodes against the inner area 1..318 by 1..238, horizontal edges skipped,
// the ends ordered top to bottom), and the two rasterisers that walk the edge down and mix the
// pixels already in the page with their neighbours on one side in quarter steps: one pixel a
// row where the edge is steep, a run of pixels mixed into the neighbour row where it is shallow.
#include <algorithm>
#include <optional>

#include "gen/guest.h"
#include "gen/raster/family.h"

namespace vt::gen {
namespace {

// ---- Pixel mixes --------------------------------------------------------------------------

// A quarter and a half of each 5-bit channel, rounded down, of a pixel read as a signed halfword.
u32 quarter(u32 p) { return (p >> 2) & 0x1ce7; }
u32 half(u32 p) { return (p >> 1) & 0x3def; }
// Three quarters of a and a quarter of b, channel by channel; bit 15 of a passes through.
u32 mix31(u32 a, u32 b) { return a - quarter(a) + quarter(b); }
// The average of a and b, channel by channel, bit 15 clear.
u32 mix11(u32 a, u32 b) { return half(a) + half(b); }

// ---- Rasterisers --------------------------------------------------------------------------

// What tells the two rasterisers apart.
struct EdgeWalk {
  u32 entry;
  bool upward;      // edges given bottom to top: side column x - 1, runs toward larger x
  s32 row_offset;   // the neighbour row for a positive step (-row_offset for any other)
  u32 steep_back;   // the steep row loop's back-edge
  u32 row_back;     // the shallow row loop's back-edge
  u32 pixel_back;   // the shallow pixel loop's back-edge
};

constexpr EdgeWalk kUpward{0x8801cf0c, true, 640, 0x8801d04c, 0x8801d224, 0x8801d214};
constexpr EdgeWalk kDownward{0x8801d28c, false, -640, 0x8801d3d0, 0x8801d5a8, 0x8801d598};

// Register use: a0 the edge X (16.16), a1 the row, a3 the last row, v1 the row's address, t2 the
// step, t3 its magnitude, t4 the neighbour-row offset, t7 twice the run length, s0 the run
// fraction's step, s3 the run fraction.

// The row step: the next row, X advanced by the step (trapping), the row address; its cycles with
// the loop's branch. False after the last row, else the loop's back-edge checks for service.
constexpr u32 kRowStepCycles = 4;
bool next_row(kit::Cpu& cpu, u32 back_edge, bool last_inclusive) {
  cpu.addiu(a1, a1, 1);
  cpu.at_pc(back_edge - 8);
  cpu.add(a0, a0, t2);
  cpu.addiu(v1, v1, 640);
  cpu.charge(kRowStepCycles);
  cpu.flush();
  const bool more = last_inclusive ? cpu.s64_(a1) <= cpu.s64_(a3) : cpu.s64_(a1) < cpu.s64_(a3);
  if (more) cpu.check(back_edge);
  return more;
}

// The walk's start on row y1: v1 = v0 + 640 * y1, a3 = min(y2, 238) (one cycle more when
// lowered), X = (x1 << 16) + 0x8000.
void walk_start(kit::Cpu& cpu) {
  cpu.sll(t0, a1, 7);
  cpu.sll(t1, a1, 9);
  cpu.addu(t0, t0, t1);
  cpu.addu(v1, v0, t0);
  if (cpu.s64_(a3) >= 239) {
    cpu.set(a3, 238);
    cpu.charge(1);
  }
  cpu.sll(a0, a0, 16);
  cpu.ori(a0, a0, 0x8000);
}

// The pixel at twice-column `offset` of the row at v1 plus `row`, read as a signed halfword.
u32 read_pixel(kit::Cpu& cpu, u32 offset, s32 row, u32 pc) {
  return static_cast<u32>(cpu.load_s16(cpu.r(v1) + offset + static_cast<u32>(row), pc));
}

// Whether a steep row writes at fraction k, and the value it writes from its pixel p and side
// pixel s.
VT_INLINE bool steep_writes(const EdgeWalk& w, u32 k) { return k != 0 || !w.upward; }
VT_INLINE u32 steep_value(const EdgeWalk& w, u32 k, u32 p, u32 s) {
  switch (k) {
    case 0:
      return s;
    case 1:
      return w.upward ? mix31(p, s) : mix31(s, p);
    case 2:
      return mix11(s, p);
    default:
      return w.upward ? mix31(s, p) : mix31(p, s);
  }
}

// The cycles of a steep row that mixes at fraction k.
VT_INLINE u32 steep_cost(const EdgeWalk& w, u32 k) {
  static constexpr u32 kCost[4] = {17, 25, 24, 24};
  return k == 0 && !w.upward ? 18 : kCost[k];
}
// The cycles of a steep row that mixes nothing: above row 1, or with its edge column x at the
// right or the left of 1..318; 0 for a row that mixes.
VT_INLINE u32 steep_skip_cost(bool above, s32 x) { return above ? 2 : x >= 319 ? 7 : x <= 0 ? 9 : 0; }

// The rows of a steep walk on host locals while the rows it mixes lie in one RAM: false (nothing
// done) when they do not, else the rows up to the last or to the first service point that fires,
// which it takes (true after the last row).
bool steep_run(kit::Cpu& cpu, const EdgeWalk& w) {
  if (cpu.r64(a1) != kit::sx32(cpu.r(a1)) || cpu.r64(a3) != kit::sx32(cpu.r(a3))) return false;
  s32 y = cpu.s(a1);
  const s32 last = cpu.s(a3);
  u32 x16 = cpu.r(a0), row = cpu.r(v1);
  const s32 step = cpu.s(t2);
  // The rows from 1 on are read and written: their 640 bytes each in one run.
  const s32 first_drawn = std::max(y, 1);
  u8* drawn = nullptr;
  if (first_drawn <= last) {
    drawn = cpu.host_span(row + 640 * static_cast<u32>(first_drawn - y),
                          640 * static_cast<u32>(last - first_drawn + 1), 2);
    if (drawn == nullptr) return false;
  }
  u32 pixel = 0, side = 0;
  bool mixed = false, due = false, more = true;
  kit::LoopClock clock(cpu);
  // The walk's registers and clock back to the kit.
  auto hand_back = [&] {
    cpu.set(a1, static_cast<u32>(y));
    cpu.set(a0, x16);
    cpu.set(v1, row);
    if (mixed) {
      cpu.set(t5, pixel);
      cpu.set(t6, side);
    }
    clock.hand_back();
  };
  while (more) {
    const s32 x = static_cast<s32>(x16) >> 16;
    if (const u32 skip = steep_skip_cost(y <= 0, x); skip != 0) {
      clock.charge(skip);
    } else {
      u8* const line = drawn + 640 * static_cast<u32>(y - first_drawn);
      const u32 k = (x16 >> 14) & 3;
      const u32 offset = 2 * static_cast<u32>(x);
      pixel = sx16(read_le<u16>(line + offset));
      side = sx16(read_le<u16>(line + (w.upward ? offset - 2 : offset + 2)));
      mixed = true;
      clock.charge(steep_cost(w, k));
      if (steep_writes(w, k)) {
        pixel = steep_value(w, k, pixel, side);
        write_le<u16>(line + offset, static_cast<u16>(pixel));
      }
    }
    // The row step; X's trapping addition faults with the state of the guest's own loop.
    ++y;
    s32 next_x;
    if (__builtin_add_overflow(static_cast<s32>(x16), step, &next_x)) {
      hand_back();
      cpu.at_pc(w.steep_back - 8);
      cpu.add(a0, a0, t2);
    }
    x16 = static_cast<u32>(next_x);
    row += 640;
    clock.charge(kRowStepCycles);
    due = clock.flush_due();
    more = y <= last;
    if (more && due) break;
  }
  hand_back();
  if (!more) return true;
  cpu.check(w.steep_back);
  return false;
}

// Steep edges: on each row from 1 on whose edge column lies in 1..318, the pixel there mixed
// with its side pixel by the quarter of the edge's fraction.
void steep(kit::Cpu& cpu, const EdgeWalk& w) {
  cpu.charge(13);
  walk_start(cpu);
  // A contract breach (y1 below the last row) walks no row.
  if (cpu.s64_(a1) > cpu.s64_(a3)) return;
  if (steep_run(cpu, w)) return;
  do {
    const s32 x = cpu.s(a0) >> 16;
    if (const u32 skip = steep_skip_cost(cpu.s64_(a1) <= 0, x); skip != 0) {
      cpu.charge(skip);
    } else {
      const u32 k = (cpu.r(a0) >> 14) & 3;
      const u32 offset = 2 * static_cast<u32>(x);
      const u32 side_offset = w.upward ? offset - 2 : offset + 2;
      const u32 pc = w.steep_back - 0x40;
      const u32 p = read_pixel(cpu, offset, 0, pc);
      const u32 s = read_pixel(cpu, side_offset, 0, pc + 4);
      cpu.set(t5, p);
      cpu.set(t6, s);
      cpu.charge(steep_cost(w, k));
      if (steep_writes(w, k)) {
        const u32 value = steep_value(w, k, p, s);
        cpu.set(t5, value);
        cpu.store16(cpu.r(v1) + offset, static_cast<u16>(value), w.steep_back - 0x0c);
      }
    }
  } while (next_row(cpu, w.steep_back, true));
}

// Tests of a row whose edge column must lie in 1..318 (the shallow end row): the cycles when it
// does not, or nullopt.
std::optional<u32> end_row_skip(kit::Cpu& cpu, u32 above, u32 right, u32 left) {
  const s32 x = cpu.s(a0) >> 16;
  if (cpu.s64_(a1) <= 0) return above;
  if (x >= 319) return right;
  if (x <= 0) return left;
  return std::nullopt;
}

// The shallow end row: the same tests as a run row, both pixels read and averaged, nothing
// written.
void end_row(kit::Cpu& cpu, const EdgeWalk& w, u32 above, u32 right, u32 left, u32 full) {
  if (const auto skip = end_row_skip(cpu, above, right, left)) {
    cpu.charge(*skip);
    return;
  }
  const u32 offset = 2 * static_cast<u32>(cpu.s(a0) >> 16);
  const u32 pc = w.row_back - 0x90;
  const u32 l = read_pixel(cpu, offset, 0, pc);
  const u32 n = read_pixel(cpu, offset, cpu.s(t4), pc + 4);
  cpu.set(t5, mix11(l, n));
  cpu.charge(full);
}

// The value a run pixel writes from its edge-row pixel l and neighbour-row pixel nb at fraction
// k (1..3), and its cycles.
VT_INLINE u32 run_value(u32 k, u32 l, u32 nb) { return k == 1 ? mix31(nb, l) : k == 2 ? mix11(l, nb) : mix31(l, nb); }
VT_INLINE u32 run_cost(u32 k) { return k == 0 ? 11 : k == 1 ? 19 : 18; }

// The pixels of a run from column c to `last` on host locals while both rows' columns lie in one
// RAM each: false with c unchanged when they do not; else true after the last pixel, or false
// with c the next pixel after the first service point that fires, which it takes.
bool run_pixels(kit::Cpu& cpu, const EdgeWalk& w, s32& c, s32 last, s32 row) {
  const s32 delta = w.upward ? 1 : -1;
  if (w.upward ? last < c : last > c) return false;
  const s32 lo = std::min(c, last), hi = std::max(c, last);
  const u32 bytes = 2 * static_cast<u32>(hi - lo + 1);
  const u32 edge_row = cpu.r(v1) + 2 * static_cast<u32>(lo);
  const u8* const edge = cpu.host_span(edge_row, bytes, 2);
  u8* const neighbour = cpu.host_span(edge_row + static_cast<u32>(row), bytes, 2);
  if (edge == nullptr || neighbour == nullptr) return false;
  const s32 step = cpu.s(s0);
  u32 fraction = cpu.r(s3), mixed_value = 0;
  bool mixed = false, due = false;
  kit::LoopClock clock(cpu);
  // The run's registers and clock back to the kit.
  auto hand_back = [&] {
    if (mixed) cpu.set(t5, mixed_value);
    cpu.set(s3, fraction);
    clock.hand_back();
  };
  for (;;) {
    const u32 offset = 2 * static_cast<u32>(c - lo);
    const u32 k = (fraction >> 14) & 3;
    const u32 l = sx16(read_le<u16>(edge + offset));
    const u32 nb = sx16(read_le<u16>(neighbour + offset));
    if (k != 0) {
      mixed_value = run_value(k, l, nb);
      mixed = true;
      write_le<u16>(neighbour + offset, static_cast<u16>(mixed_value));
    }
    clock.charge(run_cost(k));
    s32 next;
    if (__builtin_add_overflow(static_cast<s32>(fraction), step, &next)) {
      hand_back();
      cpu.at_pc(w.pixel_back - 4);
      cpu.add(s3, s3, s0);
    }
    fraction = static_cast<u32>(next);
    if (c == last) break;
    c += delta;
    if ((due = clock.flush_due())) break;
  }
  hand_back();
  if (due) cpu.check(w.pixel_back);
  return !due;
}

// One shallow row with a run: the n + 1 columns from the edge's column in the run direction,
// clipped to 1..318; along them the neighbour row's pixels take in the edge row's by the quarter
// of the run fraction. The cycles exclude the row step.
void run_row(kit::Cpu& cpu, const EdgeWalk& w) {
  if (cpu.s64_(a1) <= 0) {
    cpu.charge(2);
    return;
  }
  const s32 c0 = cpu.s(a0) >> 16;
  const s32 n = cpu.s(t7) / 2;
  const s32 c1 = w.upward ? c0 + n : c0 - n;
  // Beyond the border the run goes toward, or ending before the one it comes from.
  if (w.upward ? c0 >= 319 : c0 <= 0) {
    cpu.charge(8);
    return;
  }
  if (w.upward ? c1 <= 0 : c1 >= 319) {
    cpu.charge(11);
    return;
  }
  u32 cost = 22;
  s32 first = c0, last = c1;
  if (w.upward ? first < 1 : first > 318) {
    first = w.upward ? 1 : 318;
    cost += 1;
  }
  if (w.upward ? last > 318 : last < 1) {
    last = w.upward ? 318 : 1;
    cost += 1;
  }
  cpu.charge(cost);
  cpu.move(s3, zero);
  const s32 delta = w.upward ? 1 : -1;
  const s32 row = cpu.s(t4);
  s32 c = first;
  if (run_pixels(cpu, w, c, last, row)) return;
  for (;; c += delta) {
    const u32 offset = 2 * static_cast<u32>(c);
    const u32 k = (cpu.r(s3) >> 14) & 3;
    const u32 l = read_pixel(cpu, offset, 0, w.pixel_back - 0x3c);
    const u32 nb = read_pixel(cpu, offset, row, w.pixel_back - 0x38);
    if (k != 0) {
      const u32 value = run_value(k, l, nb);
      cpu.set(t5, value);
      cpu.store16(cpu.r(v1) + offset + static_cast<u32>(row), static_cast<u16>(value), w.pixel_back - 0x08);
    }
    cpu.charge(run_cost(k));
    cpu.at_pc(w.pixel_back - 4);
    cpu.add(s3, s3, s0);
    if (c == last) return;
    cpu.flush();
    cpu.check(w.pixel_back);
  }
}

// Shallow edges: the rows of the runs, and the end row that receives none.
void shallow(kit::Cpu& cpu, const EdgeWalk& w, bool positive) {
  cpu.sra(t0, t3, 16);
  cpu.sll(t7, t0, 1);
  cpu.set(t1, 0xffff);
  cpu.div(t1, t0);
  cpu.mflo(s0);
  cpu.charge(21);
  walk_start(cpu);
  // Runs on y1 .. ylast - 1 when the run leads toward the row below with a positive step (or
  // above with a negative one), else on y1 + 1 .. ylast.
  if (w.upward == positive) {
    cpu.charge(4);
    if (cpu.s64_(a1) < cpu.s64_(a3)) {
      do {
        run_row(cpu, w);
      } while (next_row(cpu, w.row_back, false));
    }
    end_row(cpu, w, 4, 9, 11, 20);
    return;
  }
  end_row(cpu, w, 2, 7, 9, 19);
  if (next_row(cpu, w.row_back, true)) {
    do {
      run_row(cpu, w);
    } while (next_row(cpu, w.row_back, true));
  }
  cpu.charge(2);
}

// A rasteriser: the step by the guest division, its magnitude and the neighbour row by its
// sign, then the steep or the shallow walk; ra kept in a 4-byte frame.
kit::Exit edge_walk(kit::Cpu& cpu, const EdgeWalk& w) {
  cpu.at_pc(w.entry);
  cpu.sub(t0, a2, a0);
  cpu.at_pc(w.entry + 4);
  cpu.sub(t1, a3, a1);
  cpu.sll(t0, t0, 16);
  cpu.div(t0, t1);
  cpu.push_frame(4, {ra}, w.entry + 0x14);
  cpu.mflo(t2);
  cpu.move(t3, t2);
  cpu.set(t4, static_cast<u32>(w.row_offset));
  cpu.charge(9);
  const bool positive = cpu.s64_(t2) > 0;
  if (!positive) {
    cpu.at_pc(w.entry + 0x2c);
    cpu.sub(t3, zero, t2);
    cpu.set(t4, static_cast<u32>(-w.row_offset));
    cpu.charge(2);
  }
  cpu.charge(4);
  if (cpu.s64_(t3) < 0x20000) {
    steep(cpu, w);
  } else {
    shallow(cpu, w, positive);
  }
  raster::pop_ra(cpu, w.entry + 0x370, 4);
  return cpu.ret();
}

}  // namespace

// Edges given bottom to top: the left-hand side of the upward direction.
VT_ROUTINE(edge_smooth_upward, 0x8801cf0c, 0x8801d28c) { return edge_walk(*this, kUpward); }
VT_ENTRY(8801cf0c, edge_smooth_upward)

// Edges given top to bottom: the left-hand side of the downward direction.
VT_ROUTINE(edge_smooth_downward, 0x8801d28c, 0x8801d60c) { return edge_walk(*this, kDownward); }
VT_ENTRY(8801d28c, edge_smooth_downward)

// ---- Entry --------------------------------------------------------------------------------

namespace {

constexpr u32 kEdgeExit = 0x8801ce88;
constexpr u32 kUpwardReturn = 0x8801ce78;

// The outcode bits of one coordinate against the inner area: `low` when v <= 0, `high` when
// v >= far; 4, 5 or 6 cycles (`base` less for the first test, whose head lies in the frame).
u32 inner_code(kit::Cpu& cpu, Reg c, s64 far, u32 low, u32 high, u32 base) {
  const s64 v = cpu.s64_(c);
  if (v <= 0) {
    cpu.charge(4 - base);
    return low;
  }
  if (v >= far) {
    cpu.charge(6 - base);
    return high;
  }
  cpu.charge(5 - base);
  return 0;
}

}  // namespace

// One edge from (a0, a1) to (a2, a3) on the page v0: every register saved in a 124-byte frame
// and restored; no change when both ends lie beyond one border of the inner area or the edge is
// horizontal; otherwise the rasteriser of the direction the ends were given in, top to bottom.
VT_ROUTINE(edge_smooth, 0x8801cd40, 0x8801cf0c) {
  addiu(sp, sp, -124);
  sw(ra, 0, sp, 0x8801cd44);
  sw(at, 4, sp);
  raster::store_registers(*this, 0x8801cd44, true);
  move(s0, zero);
  charge(34);
  // The first test of x1 lies in the frame's 34 cycles.
  u32 code1 = inner_code(*this, a0, 319, 8, 4, 2);
  code1 |= inner_code(*this, a1, 239, 2, 1, 0);
  set(s0, code1);
  u32 code2 = inner_code(*this, a2, 319, 8, 4, 0);
  code2 |= inner_code(*this, a3, 239, 2, 1, 0);
  set(s1, code2);
  charge(3);
  if ((code1 & code2) != 0) return raster::restore_and_return(*this, kEdgeExit, 124);
  charge(2);
  if (r64(a1) == r64(a3)) return raster::restore_and_return(*this, kEdgeExit, 124);
  if (s64_(a1) < s64_(a3)) {
    charge(4);
    if (!call(func_8801d28c, kEdgeExit)) return in_turn();
    return raster::restore_and_return(*this, kEdgeExit, 124);
  }
  // Bottom to top: the ends exchanged.
  move(t0, a0);
  move(a0, a2);
  move(a2, t0);
  move(t0, a1);
  move(a1, a3);
  move(a3, t0);
  charge(9);
  if (!call(func_8801cf0c, kUpwardReturn)) return in_turn();
  charge(2);
  return raster::restore_and_return(*this, kEdgeExit, 124);
}
VT_ENTRY(8801cd40, edge_smooth)

}  // namespace vt::gen
