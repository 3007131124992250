// Rasteriser family 1: triangles filled with one colour or darkened. One routine with three
// entries (each stores its pair of span routines), the shared body that rejects, sorts and picks
// the case, the one-row case, the three edge walkers (run in place after a local call, and
// entries of their own) and the exit; then the six span routines, which clip each row to the
// page and write it in aligned doublewords of four pixels, or pixel by pixel within one group.
#include <algorithm>

#include "gen/guest.h"
#include "gen/raster/family.h"
#include "gen/vars/raster.h"

namespace vt::gen {
namespace {

// The family's state words.
constexpr raster::StateWords kState = raster::state_words(kFlatRasterState);

constexpr u32 kRowBytes = 640;

// ---- Span routines ------------------------------------------------------------------------

// What tells the six members apart, and the pcs of their service points and helper calls.
struct SpanMember {
  u32 entry;
  bool left_in_a2;  // a second member: the left end is the edge in a2
  bool darken;
  bool skip_left;  // the third pair: each span starts one column right of its left end
  u32 group_head, pixel_head, row_close;
  u32 head_load, head_store, tail_load, tail_store;  // the loads only when darkening
};

constexpr SpanMember kFlatFirst{0x8801aa00, false, false, false, 0x8801aa9c, 0x8801aac4, 0x8801aad8,
                                0,          0x8801aa88, 0,    0x8801aaac};
constexpr SpanMember kFlatSecond{0x8801aaf0, true, false, false, 0x8801ab8c, 0x8801abb4, 0x8801abc8,
                                 0,          0x8801ab78, 0,    0x8801ab9c};
constexpr SpanMember kShadowFirst{0x8801abe0, false, true, false, 0x8801aca0, 0x8801ace8, 0x8801acfc,
                                  0x8801ac6c, 0x8801ac7c, 0x8801acac, 0x8801acc0};
constexpr SpanMember kShadowSecond{0x8801ad14, true, true, false, 0x8801add4, 0x8801ae1c, 0x8801ae30,
                                   0x8801ada0, 0x8801adb0, 0x8801ade0, 0x8801adf4};
constexpr SpanMember kOpenFirst{0x8801ae48, false, true, true, 0x8801af0c, 0x8801af54, 0x8801af68,
                                0x8801aed8, 0x8801aee8, 0x8801af18, 0x8801af2c};
constexpr SpanMember kOpenSecond{0x8801af80, true, true, true, 0x8801b044, 0x8801b08c, 0x8801b0a0,
                                 0x8801b010, 0x8801b020, 0x8801b050, 0x8801b064};

// The darkening of a doubleword in s4 through the mask in k0: s4 - ((k0 & s4) >> 2), the shift
// arithmetic over all 64 bits, the subtracted part left in s5.
void darken_doubleword(kit::Cpu& cpu) {
  cpu.and_(s5, k0, s4);
  cpu.dsra(s5, s5, 2);
  cpu.dsubu(s4, s4, s5);
}

// A span over several groups, left to right: the head from l (t2) to the end of its group, the
// whole groups between, and the tail from the start of the right group to r (t3).
// The head and tail stores go through the row's host bytes when its doublewords lie in one RAM.
void wide_span(kit::Cpu& cpu, const SpanMember& m, u32 gl, u32 gr) {
  const u32 groups = (gr - gl) / 8 - 1;
  const u32 tail = cpu.r(t3) + 1;
  u8* const row = cpu.host_span(gl, (tail & ~7u) + 8 - gl, 8);
  if (m.darken) {
    cpu.ldr(s4, 0, t2, m.head_load);
    darken_doubleword(cpu);
  }
  if (row != nullptr) {
    kit::host_sdr(row, cpu.r(t2), cpu.r64(s4));
  } else {
    cpu.sdr(s4, 0, t2, m.head_store);
  }
  cpu.charge(m.darken ? 15 : 7);
  if (groups != 0) {
    cpu.at_pc(m.group_head);
    const u64 mask = cpu.r64(k0);
    u64 value = cpu.r64(s4);
    u64 part = cpu.r64(s5);
    // The group loop's head makes the service check before every group, the first included.
    cpu.flush();
    cpu.check(m.group_head);
    kit::run_spans(cpu, groups, m.darken ? 7 : 3, m.group_head, [&](u32 first, u32 count) {
      const u32 g = gl + 8 + 8 * first;
      if (!m.darken) {
        cpu.fill<u64>(g, value, count);
        return;
      }
      cpu.modify<u64>(g, count, [&](u64 x) {
        part = static_cast<u64>(static_cast<s64>(mask & x) >> 2);
        value = x - part;
        return value;
      });
    });
    cpu.set64(s4, value);
    if (m.darken) cpu.set64(s5, part);
  }
  if (m.darken) {
    cpu.ldl(s4, 1, t3, m.tail_load);
    darken_doubleword(cpu);
  }
  if (row != nullptr) {
    kit::host_sdl(row + ((tail & ~7u) - gl), tail, cpu.r64(s4));
  } else {
    cpu.sdl(s4, 1, t3, m.tail_store);
  }
}

// The pixels from l (t2) to r (t3) of one group, one halfword each.
void pixel_span(kit::Cpu& cpu, const SpanMember& m, u32 count) {
  cpu.charge(4);
  for (u32 i = 0; i < count; ++i) {
    cpu.flush();
    cpu.check(m.pixel_head);
    if (m.darken) {
      cpu.lh(s4, 0, t2, m.pixel_head);
      cpu.and_(s5, s4, k0);
      cpu.sra(s5, s5, 2);
      cpu.subu(s4, s4, s5);
    }
    cpu.sh(s4, 0, t2, m.pixel_head);
    cpu.addiu(t2, t2, 2);
    cpu.charge(m.darken ? 7 : 3);
  }
}

// One row at or below row 0: the ends from the edges, the column tests and clamps, then the span.
void span_row(kit::Cpu& cpu, const SpanMember& m) {
  s32 left = cpu.s(m.left_in_a2 ? a2 : a0) >> 16;
  s32 right = cpu.s(m.left_in_a2 ? a0 : a2) >> 16;
  const u32 skip = m.skip_left ? 1 : 0;
  left += static_cast<s32>(skip);
  if (left > 319) {
    cpu.charge(8 + skip);
    return;
  }
  if (right < 0) {
    cpu.charge(10 + skip);
    return;
  }
  u32 fixed = 23 + (m.darken ? 1 : 0) + skip;
  if (left < 0) {
    left = 0;
    fixed += 1;
  }
  if (right > 319) {
    right = 319;
    fixed += 1;
  }
  cpu.charge(fixed);
  const u32 l = cpu.r(v1) + 2 * static_cast<u32>(left);
  const u32 r = cpu.r(v1) + 2 * static_cast<u32>(right);
  const u32 gl = l & ~7u;
  const u32 gr = r & ~7u;
  cpu.set(t2, l);
  cpu.set(t3, r);
  cpu.set(t8, gl);
  cpu.set(t9, gr);
  if (m.darken) cpu.ld(k0, kShadowMask);
  if (gl < gr) {
    wide_span(cpu, m, gl, gr);
  } else if (m.skip_left ? left >= right : left > right) {
    cpu.charge(3);
  } else {
    pixel_span(cpu, m, static_cast<u32>(right - left) + 1);
  }
}

// A span routine: rows a1..min(a3, 239) between the edges a0 and a2, stepped by t0 and t1; rows
// above the screen are stepped without drawing. ra is kept in an 8-byte frame.
kit::Exit span_rows(kit::Cpu& cpu, const SpanMember& m) {
  if (raster::span_rows_begin(cpu, m.entry, 8)) {
    for (;;) {
      // Rows above the screen: the step only, in one go up to row 0.
      if (cpu.s64_(a1) < 0) {
        const u32 above = static_cast<u32>(std::min<s64>(-cpu.s64_(a1), cpu.s64_(a3) - cpu.s64_(a1)));
        u32 y = cpu.r(a1), row = cpu.r(v1), left = cpu.r(a0), right = cpu.r(a2);
        const u32 left_step = cpu.r(t0), right_step = cpu.r(t1);
        kit::run_turns(cpu, above, 7, m.row_close, [&](u32) {
          y += 1;
          row += kRowBytes;
          left += left_step;
          right += right_step;
        });
        cpu.set(a1, y);
        cpu.set(v1, row);
        cpu.set(a0, left);
        cpu.set(a2, right);
      } else {
        span_row(cpu, m);
        cpu.addiu(a1, a1, 1);
        cpu.addiu(v1, v1, kRowBytes);
        cpu.addu(a0, a0, t0);
        cpu.addu(a2, a2, t1);
        cpu.charge(5);
        cpu.flush();
      }
      if (cpu.r64(a1) == cpu.r64(a3)) break;
      cpu.check(m.row_close);
    }
  }
  raster::pop_ra(cpu, m.row_close + 8, 8);
  return cpu.ret();
}

}  // namespace

// ---- Entries, shared body, walkers, exit ---------------------------------------------------

namespace {

// The entries' routine, with the shared body, the one-row case, the walkers and the exit (the
// restore). The walkers are also entries of their own (at their addresses), holding the same code.
struct FlatRaster final : raster::FamilyRoutine<FlatRaster, 0x8801a280, 0x8801aa00> {
  using FamilyRoutine::FamilyRoutine;

 private:
  friend FamilyRoutine;

  // Every register but ra goes into the 0x80-byte frame (ra at 0, register n at 4n).
  static constexpr raster::FamilyLayout kLayout{
      .flat_bottom_walker = 0x8801a6dc, .flat_top_walker = 0x8801a750, .general_walker = 0x8801a7cc,
      .general_return = 0x8801a5e8, .flat_bottom_return = 0x8801a61c, .restore = 0x8801a658,
      .top_call = 0x8801a650, .bottom_call = 0x8801a614, .general_call = 0x8801a5e0,
      .frame = 0x80, .state = kState};
  // The three entries and the span routines each stores: flat, darkened, darkened without the
  // left end pixel.
  static constexpr raster::PairEntry kEntries[] = {
      {0x8801a280, 0x8801aa00, 0x8801aaf0}, {0x8801a324, 0x8801abe0, 0x8801ad14}, {0x8801a3c8, 0x8801ae48, 0x8801af80}};

  kit::Exit body();
  void outcodes_and_sort(bool& rejected);
  kit::Exit one_row();
  // The walkers end with their jr ra; false when a span routine did not come back.
  bool flat_bottom_walker();
  bool flat_top_walker();
  bool general_walker();
  bool span_call(u32 member_word, u32 jalr_pc) { return raster::span_call(*this, member_word, jalr_pc); }

  void exchange(Reg x0, Reg y0, Reg x1, Reg y1) {
    const u64 x = r64(x0), y = r64(y0);
    set64(x0, r64(x1));
    set64(y0, r64(y1));
    set64(x1, x);
    set64(y1, y);
  }
  // ((xe - xs) << 16) / d by the guest division, the quotient into `step`.
  void edge_step(Reg step, Reg xe, Reg xs, Reg d) { raster::scaled_quotient<16>(*this, step, xe, xs, d, t2); }
  // (x << 16) | 0x8000: an edge's start, half a pixel right of its vertex.
  void edge_start(Reg edge, Reg x) {
    sll(edge, x, 16);
    ori(edge, edge, 0x8000);
  }
  void row_address() { raster::row_address(*this, t3, t2); }
};

// The outcodes of the three vertices (8 x < 0, else 4 x >= 320; 2 y < 0, else 1 y >= 240) and the
// test that all three lie beyond one edge; then the sort by y with three compare-exchanges.
void FlatRaster::outcodes_and_sort(bool& rejected) {
  const u32 all = raster::common_outcode(*this);
  charge(4);
  rejected = all != 0;
  if (rejected) return;
  charge(2);
  if (!(s64_(a1) < s64_(a3))) {
    exchange(a0, a1, a2, a3);
    charge(7);
  }
  charge(3);
  if (!(s64_(a3) < s64_(t1))) {
    exchange(a2, a3, t0, t1);
    charge(7);
  }
  charge(3);
  if (!(s64_(a1) < s64_(a3))) {
    exchange(a0, a1, a2, a3);
    charge(7);
  }
}

// All three vertices on row y0: a line from the smallest to the largest x in the colour s7,
// clamped to the page, one halfword a pixel; rows off the page draw nothing.
kit::Exit FlatRaster::one_row() {
  if (!raster::one_row_extent(*this, 0x8801a998, 0x8801a9a4)) return restore();
  charge(5);
  if (s64_(a0) < 0) {
    move(a0, zero);
    charge(1);
  }
  if (s64_(a2) >= 320) {
    set(a2, 319);
    charge(1);
  }
  row_address();
  sll(t2, a0, 1);
  addu(t2, v1, t2);
  sll(t3, a2, 1);
  addu(t3, v1, t3);
  charge(11);
  for (u32 column = r(a0);; ++column) {
    sh(s7, 0, t2, 0x8801a9ec);
    charge(1);
    if (column >= r(a2)) break;
    addiu(t2, t2, 2);
    charge(2);
    flush();
    check(0x8801a9f0);
  }
  charge(2);
  flush();
  check(0x8801a9f8);
  return restore();
}

// Flat bottom (y1 = y2, x2 <= x1): edges from V0 toward V2 (a0) and toward V1 (a2), rows y0..y1,
// through the first member.
bool FlatRaster::flat_bottom_walker() {
  VT_HELD_ENTRY(8801a6dc);
  subu(at, a3, a1);
  edge_step(t0, t0, a0, at);
  edge_step(t1, a2, a0, at);
  edge_start(a0, a0);
  move(a2, a0);
  row_address();
  push_frame(8, {ra}, 0x8801a71c);
  charge(23);
  if (!span_call(kState.first_member, 0x8801a738)) return false;
  raster::pop_ra(*this, 0x8801a740, 8);
  return true;
}

// Flat top (y0 = y1, x0 <= x1): edges from V0 toward V2 (a0) and from V1 toward V2 (a2), rows
// y0..y2, through the first member.
bool FlatRaster::flat_top_walker() {
  VT_HELD_ENTRY(8801a750);
  move(a3, t1);
  subu(at, t1, a1);
  edge_step(t8, t0, a0, at);
  edge_step(t1, t0, a2, at);
  move(t0, t8);
  edge_start(a0, a0);
  edge_start(a2, a2);
  row_address();
  push_frame(8, {ra}, 0x8801a798);
  charge(25);
  if (!span_call(kState.first_member, 0x8801a7b4)) return false;
  raster::pop_ra(*this, 0x8801a7bc, 8);
  return true;
}

// General (y0 < y1 < y2): the long edge V0 toward V2 in a0, the short edges in a2; the first
// member when the long edge lies left, else the second; rows y0..y1, then the rest down to y2.
bool FlatRaster::general_walker() {
  VT_HELD_ENTRY(8801a7cc);
  sw(a2, kState.middle_x);
  sw(t0, kState.bottom_x);
  sw(t1, kState.bottom_y);
  subu(at, t1, a1);
  edge_step(t8, t0, a0, at);  // long
  subu(at, a3, a1);
  edge_step(t1, a2, a0, at);  // upper short
  const bool first = s64_(t8) < s64_(t1);
  move(t0, t8);
  edge_start(a0, a0);
  move(a2, a0);
  row_address();
  push_frame(8, {ra}, first ? 0x8801a840 : 0x8801a8e8);
  charge(first ? 34 : 32);
  const u32 member = first ? kState.first_member : kState.second_member;
  if (!span_call(member, first ? 0x8801a854 : 0x8801a8fc)) return false;
  // The rows below the middle vertex, from the row after the last one processed.
  sw(t0, kState.long_step);
  addiu(a1, a3, -1);  // r
  lw(a2, kState.middle_x);
  lw(t3, kState.bottom_x);
  lw(a3, kState.bottom_y);
  subu(at, a3, a1);
  edge_step(t1, t3, a2, at);  // lower short
  edge_start(a2, a2);
  addu(a2, a2, t1);
  addiu(a1, a1, 1);
  lw(t0, kState.long_step);
  charge(25);
  if (!span_call(member, first ? 0x8801a8b8 : 0x8801a960)) return false;
  raster::pop_ra(*this, first ? 0x8801a8c0 : 0x8801a968, 8);
  return true;
}

// After the entry block: the rejection and the sort, the colour, then the one-row case or a walker.
kit::Exit FlatRaster::body() {
  bool rejected;
  outcodes_and_sort(rejected);
  if (rejected) return restore();

  // The colour v1 in s7, and as four pixels in s4 (on the whole 64-bit v1).
  move(s7, v1);
  sll(t2, v1, 16);
  dsll(t3, t2, 16);
  dsll32(t8, v1, 16);
  or_(s4, v1, t2);
  or_(s4, s4, t3);
  or_(s4, s4, t8);
  charge(10);

  if (r64(a1) == r64(a3)) {
    // Flat top, V0 the left one of the top pair.
    charge(3);
    if (s64_(a2) < s64_(a0)) {
      exchange(a0, a1, a2, a3);
      charge(6);
    }
    charge(2);
    if (r64(a3) == r64(t1)) return one_row();
    return call_walker<&FlatRaster::flat_top_walker>(kLayout.restore, 2, kLayout.top_call);
  }
  charge(2);
  if (r64(a3) == r64(t1)) {
    // Flat bottom, V2 the left one of the bottom pair.
    charge(3);
    if (s64_(a2) < s64_(t0)) {
      exchange(a2, a3, t0, t1);
      charge(6);
    }
    return call_walker<&FlatRaster::flat_bottom_walker>(kLayout.flat_bottom_return, 2, kLayout.bottom_call);
  }
  return call_walker<&FlatRaster::general_walker>(kLayout.general_return, 2, kLayout.general_call);
}

}  // namespace

// Triangle in the colour v1.
VT_ENTRY(8801a280, FlatRaster)
// Triangle darkened through shadow_mask.
VT_ENTRY(8801a324, FlatRaster)
// Triangle darkened, each span without its left end pixel.
VT_ENTRY(8801a3c8, FlatRaster)
// The walkers entered at their own addresses.
VT_ENTRY(8801a6dc, FlatRaster)
VT_ENTRY(8801a750, FlatRaster)
VT_ENTRY(8801a7cc, FlatRaster)

// Flat, left end in a0.
VT_ROUTINE(flat_span_first, 0x8801aa00, 0x8801aaf0) { return span_rows(*this, kFlatFirst); }
VT_ENTRY(8801aa00, flat_span_first)

// Flat, left end in a2.
VT_ROUTINE(flat_span_second, 0x8801aaf0, 0x8801abe0) { return span_rows(*this, kFlatSecond); }
VT_ENTRY(8801aaf0, flat_span_second)

// Darkened through shadow_mask, left end in a0.
VT_ROUTINE(shadow_span_first, 0x8801abe0, 0x8801ad14) { return span_rows(*this, kShadowFirst); }
VT_ENTRY(8801abe0, shadow_span_first)

// Darkened, left end in a2.
VT_ROUTINE(shadow_span_second, 0x8801ad14, 0x8801ae48) { return span_rows(*this, kShadowSecond); }
VT_ENTRY(8801ad14, shadow_span_second)

// Darkened without the left end pixel, left end in a0.
VT_ROUTINE(open_shadow_span_first, 0x8801ae48, 0x8801af80) { return span_rows(*this, kOpenFirst); }
VT_ENTRY(8801ae48, open_shadow_span_first)

// Darkened without the left end pixel, left end in a2.
VT_ROUTINE(open_shadow_span_second, 0x8801af80, 0x8801b0c0) { return span_rows(*this, kOpenSecond); }
VT_ENTRY(8801af80, open_shadow_span_second)

}  // namespace vt::gen
