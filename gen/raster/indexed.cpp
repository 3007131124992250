// Rasteriser family 3: triangles whose pixels take 16-bit entries of a colour table at an index
// interpolated from the three vertices. One routine with three entries (each stores its pair of
// span routines), the shared body that rejects, sorts vertices with their indices and picks the
// shape, the zero-height code, the three edge walkers (run in place after a local call, and
// entries of their own) and the register restore; then the six span routines, which clip each
// row and copy the entry, or halve the page pixel where the entry is 0.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "gen/guest.h"
#include "gen/raster/family.h"
#include "gen/vars/raster.h"

namespace vt::gen {
namespace {

using raster::row_address;
using raster::scaled_quotient;

// The family's state words.
constexpr raster::StateWords kState = raster::state_words(kIndexedRasterState);

// ---- Span routines ------------------------------------------------------------------------

// What tells the six members apart: direction, pixel operation, the left pixel left out, the row
// costs that differ (each including the 6 cycles of the step to the next row) and the pcs of the
// loops' back-edges.
struct IndexedSpan {
  u32 entry;
  bool right_to_left;
  bool keyed;      // an entry of 0 halves the page pixel
  bool skip_left;  // pixel xl is not drawn
  u32 beside;      // a row found beside the screen by the left-end test; +2 by the right-end test
  u32 reach;       // a row that reaches the pixel test
  u32 start_cut;   // the cut at the row's starting end
  u32 row_close;   // the row loop's back-edge
  u32 pixel_back;  // the pixel loop's back-edge after a written entry
  u32 half_back;   // ... after an entry of 0 (keyed members)
};

constexpr IndexedSpan kCopyLeft{0x8801c740, false, false, false, 15, 27, 7, 0x8801c808, 0x8801c7f0, 0};
constexpr IndexedSpan kCopyRight{0x8801c820, true, false, false, 15, 28, 6, 0x8801c8e8, 0x8801c8d0, 0};
constexpr IndexedSpan kKeyedLeft{0x8801c900, false, true, false, 15, 28, 7, 0x8801c9f8, 0x8801c9bc, 0x8801c9e0};
constexpr IndexedSpan kKeyedRight{0x8801ca10, true, true, false, 15, 28, 6, 0x8801cb04, 0x8801cac8, 0x8801caec};
constexpr IndexedSpan kOpenLeft{0x8801cb1c, false, true, true, 16, 29, 7, 0x8801cc18, 0x8801cbdc, 0x8801cc00};
constexpr IndexedSpan kOpenRight{0x8801cc30, true, true, true, 15, 27, 6, 0x8801cd20, 0x8801cce4, 0x8801cd08};

// The pixels from t5 to t6 (excluded), two bytes a step in the direction of drawing, the index in
// s4 stepping by s2: each reads its table entry and writes it, or in a keyed member halves the
// page pixel when the entry is 0. 8 cycles a pixel when copying; 10 for a written entry and 13 for
// a halved pixel when keyed, and 2 more after the row's last pixel when it was written.
// The table's bytes that the indices s4, s4 + s2, ... of `count` pixels read: from the first and
// last index when the sum does not wrap, else every entry the index's shift can reach.
std::pair<u32, u32> table_reach(u32 index, u32 step, u32 count) {
  const s64 a = static_cast<s32>(index);
  const s64 b = a + static_cast<s64>(count - 1) * static_cast<s32>(step);
  s64 lo = std::min(a, b), hi = std::max(a, b);
  if (lo < INT32_MIN || hi > INT32_MAX) lo = INT32_MIN, hi = INT32_MAX;
  const s32 first = static_cast<s32>(lo) >> 19 & ~1, last = static_cast<s32>(hi) >> 19 & ~1;
  return {static_cast<u32>(first), static_cast<u32>(last - first + 2)};
}

// The cycles of a pixel of indexed_span, its lines' and its host form's: a written entry, or (keyed)
// a zero entry's halving of the page's pixel; and the written path's jump over the halving path
// at the span's end.
VT_INLINE u32 pixel_cycles(const IndexedSpan& m, bool written) { return written ? (m.keyed ? 10 : 8) : 13; }
constexpr u32 kPastHalvingCycles = 2;

// The pixels of indexed_span on host locals, while the row and the entries it reads lie in one
// RAM each and no service falls due: false (nothing done) when a run does not fit, else the pixels
// up to the end of the span or the first service point that fires, which it takes.
bool indexed_run(kit::Cpu& cpu, const IndexedSpan& m, bool& finished) {
  const u32 first = cpu.r(t5), end = cpu.r(t6);
  const u32 bytes = m.right_to_left ? first - end : end - first;
  if ((bytes & 1) != 0) return false;
  const u32 count = bytes / 2;
  u32 index = cpu.r(s4);
  const u32 step = cpu.r(s2);
  const u32 table = cpu.r(gp);
  const auto [reach, reach_bytes] = table_reach(index, step, count == 0 ? 1 : count);
  u8* const page = cpu.host_span(m.right_to_left ? end + 2 : first, bytes, 2);
  const u8* const entries = cpu.host_span(table + reach, reach_bytes, 2);
  if (page == nullptr || entries == nullptr) return false;
  u32 offset = 0, value = 0, done = 0;
  bool written = true, due = false;
  kit::LoopClock clock(cpu);
  for (;;) {
    offset = static_cast<u32>(static_cast<s32>(index) >> 19) & ~1u;
    value = sx16(read_le<u16>(entries + (offset - reach)));
    u8* const pixel = page + (m.right_to_left ? bytes - 2 - 2 * done : 2 * done);
    written = !m.keyed || value != 0;
    if (written) {
      write_le<u16>(pixel, static_cast<u16>(value));
    } else {
      value = (sx16(read_le<u16>(pixel)) >> 1) & 0x3def;
      write_le<u16>(pixel, static_cast<u16>(value));
    }
    clock.charge(pixel_cycles(m, written));
    index += step;
    ++done;
    if (done == count) break;
    if ((due = clock.flush_due())) break;
  }
  cpu.set(s5, offset);
  cpu.set(s6, table + offset);
  cpu.set(s7, value);
  cpu.set(s4, index);
  cpu.set(t5, m.right_to_left ? first - 2 * done : first + 2 * done);
  clock.hand_back();
  finished = !due;
  if (due) {
    cpu.check(written ? m.pixel_back : m.half_back);
  } else if (written && m.keyed) {
    cpu.charge(kPastHalvingCycles);
  }
  return true;
}

void indexed_span(kit::Cpu& cpu, const IndexedSpan& m) {
  const u32 delta = m.right_to_left ? static_cast<u32>(-2) : 2u;
  const u32 table_load = m.pixel_back - (m.keyed ? 0x14 : 0x0c);
  bool finished = false;
  if (indexed_run(cpu, m, finished) && finished) return;
  for (;;) {
    cpu.sra(s5, s4, 19);
    cpu.set(s5, cpu.r(s5) & ~1u);
    cpu.addu(s6, gp, s5);
    cpu.lh(s7, 0, s6, table_load);
    u32 back = m.pixel_back;
    if (m.keyed && cpu.r64(s7) == 0) {
      // Each 5-bit field halved, bit 15 cleared.
      cpu.lh(s7, 0, t5, m.half_back - 0x14);
      cpu.srl(s7, s7, 1);
      cpu.andi(s7, s7, 0x3def);
      cpu.sh(s7, 0, t5, m.half_back - 0x08);
      back = m.half_back;
    } else {
      cpu.sh(s7, 0, t5, m.pixel_back - 0x08);
    }
    cpu.charge(pixel_cycles(m, back == m.pixel_back));
    cpu.set(t5, cpu.r(t5) + delta);
    cpu.addu(s4, s4, s2);
    if (cpu.r64(t5) == cpu.r64(t6)) {
      // The written path jumps over the halving path to the row step.
      if (back == m.pixel_back && m.keyed) cpu.charge(kPastHalvingCycles);
      return;
    }
    cpu.flush();
    cpu.check(back);
  }
}

// s4 := s3 + s2 * n, n in at: the index moved to the pixel at which a cut row starts.
void index_at_cut(kit::Cpu& cpu) {
  cpu.mult(at, s2);
  cpu.mflo(at);
  cpu.addu(s4, s3, at);
}

// One row at or below row 0: the ends, the tests of a row beside the screen, the cuts at either
// end and the span. The cycles exclude the 6 of the row step.
void indexed_row(kit::Cpu& cpu, const IndexedSpan& m) {
  const s32 carrying = cpu.s(a0) >> 16;
  const s32 other = cpu.s(a2) >> 16;
  const s32 xl = m.right_to_left ? other : carrying;
  const s32 xr = m.right_to_left ? carrying : other;
  cpu.set(t5, 2 * static_cast<u32>(carrying));
  cpu.set(t6, 2 * static_cast<u32>(other));
  cpu.move(s4, s3);
  // The left-pixel members of the last pair find a row beside the screen from x 319 on.
  if (2 * xl >= (m.skip_left && !m.right_to_left ? 637 : 639)) {
    cpu.charge(m.beside - 6);
    return;
  }
  if (xr < 0) {
    cpu.charge(m.beside - 4);
    return;
  }
  u32 cost = m.reach - 6;
  if (!m.right_to_left) {
    if (m.skip_left) cpu.addiu(t5, t5, 2);
    // Cut at pixel 0: the index moved by the pixels cut off.
    if ((m.skip_left ? cpu.s(t5) : cpu.s(a0)) < 0) {
      cpu.sub(at, zero, t5);
      cpu.sra(at, at, 1);
      index_at_cut(cpu);
      cpu.move(t5, zero);
      cost += m.start_cut;
    }
    if (xr >= 320) {
      cpu.set(t6, 638);
      cost += 1;
    }
    cpu.addu(t5, v1, t5);
    cpu.addu(t6, v1, t6);
    cpu.addiu(t6, t6, 2);
  } else {
    // Cut at pixel 319: the index moved by the pixels cut off.
    if (xr >= 320) {
      cpu.sra(at, t5, 1);
      cpu.addiu(at, at, -319);
      index_at_cut(cpu);
      cpu.set(t5, 638);
      cost += m.start_cut;
    }
    const bool clipped = cpu.s(a2) < 0;
    if (clipped) {
      cpu.move(t6, zero);
      cost += 1;
    }
    cpu.addu(t5, v1, t5);
    cpu.addu(t6, v1, t6);
    // Drawing stops before pixel xl, or past pixel xl when it is not left out.
    if (clipped || !m.skip_left) cpu.addiu(t6, t6, -2);
  }
  cpu.charge(cost);
  const bool any = m.right_to_left ? cpu.s64_(t6) < cpu.s64_(t5) : cpu.s64_(t5) < cpu.s64_(t6);
  if (any) indexed_span(cpu, m);
}

// A span routine: rows a1..min(a3, 239), the index carried by the edge in a0; rows above the
// screen are stepped one by one. ra is kept in a 4-byte frame.
kit::Exit indexed_rows(kit::Cpu& cpu, const IndexedSpan& m) {
  return raster::span_rows(cpu, m.entry, m.row_close, [&] { indexed_row(cpu, m); }, [&] {
    cpu.addiu(a1, a1, 1);
    cpu.addu(s3, s3, s1);
    cpu.addiu(v1, v1, 640);
    cpu.addu(a0, a0, t0);
    cpu.addu(a2, a2, t1);
    cpu.charge(6);
  });
}

}  // namespace

// Copy, left to right.
VT_ROUTINE(indexed_span_copy_left, 0x8801c740, 0x8801c820) { return indexed_rows(*this, kCopyLeft); }
VT_ENTRY(8801c740, indexed_span_copy_left)

// Copy, right to left.
VT_ROUTINE(indexed_span_copy_right, 0x8801c820, 0x8801c900) { return indexed_rows(*this, kCopyRight); }
VT_ENTRY(8801c820, indexed_span_copy_right)

// Keyed half-bright, left to right.
VT_ROUTINE(indexed_span_keyed_left, 0x8801c900, 0x8801ca10) { return indexed_rows(*this, kKeyedLeft); }
VT_ENTRY(8801c900, indexed_span_keyed_left)

// Keyed half-bright, right to left.
VT_ROUTINE(indexed_span_keyed_right, 0x8801ca10, 0x8801cb1c) { return indexed_rows(*this, kKeyedRight); }
VT_ENTRY(8801ca10, indexed_span_keyed_right)

// Keyed half-bright without the row's left pixel, left to right.
VT_ROUTINE(indexed_span_open_left, 0x8801cb1c, 0x8801cc30) { return indexed_rows(*this, kOpenLeft); }
VT_ENTRY(8801cb1c, indexed_span_open_left)

// Keyed half-bright without the row's left pixel, right to left.
VT_ROUTINE(indexed_span_open_right, 0x8801cc30, 0x8801cd40) { return indexed_rows(*this, kOpenRight); }
VT_ENTRY(8801cc30, indexed_span_open_right)

// ---- Entries, shared body, walkers, restore -----------------------------------------------

namespace {

// The entries' routine with the shared body, the zero-height code, the walkers and the restore;
// the walkers are also entries of their own.
struct IndexedRaster final : raster::FamilyRoutine<IndexedRaster, 0x8801beb0, 0x8801c740> {
  using FamilyRoutine::FamilyRoutine;

 private:
  friend FamilyRoutine;

  static constexpr raster::FamilyLayout kLayout{
      .flat_bottom_walker = 0x8801c31c, .flat_top_walker = 0x8801c3cc, .general_walker = 0x8801c484,
      .general_return = 0x8801c210, .flat_bottom_return = 0x8801c250, .restore = 0x8801c298,
      .top_call = 0x8801c290, .bottom_call = 0x8801c248, .general_call = 0x8801c208,
      .frame = 124, .state = kState};
  // The three entries and the span routines each stores: copied, keyed, keyed without the left pixel.
  static constexpr raster::PairEntry kEntries[] = {
      {0x8801beb0, 0x8801c740, 0x8801c820}, {0x8801bf54, 0x8801c900, 0x8801ca10}, {0x8801bff8, 0x8801cb1c, 0x8801cc30}};
  // The vertices' x, y and index.
  static constexpr Reg kVertex[3][3] = {{a0, a1, t2}, {a2, a3, t3}, {t0, t1, t4}};

  // The general walker's code after the member choice, one copy per member: the pcs of its two
  // span calls and of its return.
  struct GeneralTail {
    u32 member_word;
    u32 upper_cost;
    u32 upper_jalr, lower_jalr;
  };
  static constexpr GeneralTail kLongLeft{kState.first_member, 17, 0x8801c594, 0x8801c5f4};
  static constexpr GeneralTail kLongRight{kState.second_member, 15, 0x8801c640, 0x8801c6a0};

  kit::Exit body() { return sort_and_walk(); }
  bool flat_bottom_walker();
  bool flat_top_walker();
  bool general_walker();
  kit::Exit zero_height();

  // (x << 16) + 0x8000: an edge's start, half a pixel right of its vertex.
  void edge_start(Reg edge, Reg x) {
    sll(edge, x, 16);
    ori(edge, edge, 0x8000);
  }
  // The carrying edge and index on the top row: a0 = the edge of vertex 1, v1 = the page address
  // of row y1, s3 = i1 << 20.
  void top_of_walk() {
    edge_start(a0, a0);
    row_address(*this, at, s0);
    sll(s3, t2, 20);
  }
  // s2 := ((ia - ib) << 20) / s1 when s1 (a width) is not 0, else 0; 6 cycles more when dividing.
  void pixel_step(Reg ia, Reg ib) {
    move(s2, zero);
    if (r64(s1) == 0) return;
    scaled_quotient<20>(*this, s2, ia, ib, s1, at);
    charge(6);
  }
  // The walker's frame for ra, the call of the member in `member_word` by jalr at `jalr_pc`
  // (ra stored 12 bytes before it); false when the guest did not come back.
  bool push_and_call(u32 member_word, u32 jalr_pc, u32 cost) {
    push_frame(4, {ra}, jalr_pc - 12);
    charge(cost - 2);
    return raster::span_call(*this, member_word, jalr_pc, at);
  }
};

// Flat bottom (y1 < y2 = y3, x2 >= x3): the left edge from vertex 1 to 3, the right edge from 1
// to 2, the index along the bottom edge per pixel and along the left edge per row.
bool IndexedRaster::flat_bottom_walker() {
  VT_HELD_ENTRY(8801c31c);
  subu(s1, a2, t0);
  subu(s3, a3, a1);
  scaled_quotient<16>(*this, t0, t0, a0, s3, at);
  scaled_quotient<16>(*this, t1, a2, a0, s3, at);
  pixel_step(t3, t4);
  scaled_quotient<20>(*this, s1, t4, t2, s3, at);
  top_of_walk();
  move(a2, a0);
  if (!push_and_call(kState.first_member, 0x8801c3b4, 34)) return false;
  raster::pop_ra(*this, 0x8801c3bc, 4);
  return true;
}

// Flat top (y1 = y2 < y3, x1 <= x2): the left edge from vertex 1 to 3, the right edge from 2 to
// 3, the index along the top edge per pixel and along the left edge per row.
bool IndexedRaster::flat_top_walker() {
  VT_HELD_ENTRY(8801c3cc);
  move(a3, t1);
  subu(s3, t1, a1);
  scaled_quotient<16>(*this, s0, t0, a0, s3, at);
  scaled_quotient<16>(*this, t1, t0, a2, s3, at);
  move(t0, s0);
  subu(s1, a2, a0);
  pixel_step(t3, t2);
  scaled_quotient<20>(*this, s1, t4, t2, s3, at);
  edge_start(a2, a2);
  top_of_walk();
  if (!push_and_call(kState.first_member, 0x8801c46c, 36)) return false;
  raster::pop_ra(*this, 0x8801c474, 4);
  return true;
}

// General (y1 < y2 < y3): the long edge from vertex 1 to 3 carries the index; the width at row
// y2 gives the step per pixel towards vertex 2; rows y1..y2, then the rest to y3, both through
// the member that starts rows on the long edge's side.
bool IndexedRaster::general_walker() {
  VT_HELD_ENTRY(8801c484);
  sw(a2, kState.middle_x);
  sw(t0, kState.bottom_x);
  sw(t1, kState.bottom_y);
  subu(s3, t1, a1);
  scaled_quotient<16>(*this, t0, t0, a0, s3, at);
  subu(s4, a3, a1);
  scaled_quotient<16>(*this, t1, a2, a0, s4, at);
  scaled_quotient<20>(*this, s1, t4, t2, s3, at);
  // The index on the long edge at row y2.
  mult(s4, s1);
  mflo(at);
  sll(s6, t2, 20);
  addu(s6, s6, at);
  // The width at row y2, made positive.
  mult(s4, t0);
  mflo(s5);
  sra(s5, s5, 16);
  mult(s4, t1);
  mflo(at);
  sra(at, at, 16);
  subu(s7, s5, at);
  charge(41);
  if (s64_(s7) <= 0) {
    sub(s7, zero, s7);
    charge(1);
  }
  move(s2, zero);
  charge(2);
  if (r64(s7) != 0) {
    sll(at, t3, 20);
    subu(at, at, s6);
    div(at, s7);
    mflo(s2);
    charge(6);
  }
  // The member: left to right when the long edge lies left.
  charge(3);
  const GeneralTail& tail = s64_(t0) < s64_(t1) ? kLongLeft : kLongRight;
  // Upper part.
  top_of_walk();
  move(a2, a0);
  if (!push_and_call(tail.member_word, tail.upper_jalr, tail.upper_cost)) return false;
  // Lower part, from the registers as the span routine left them.
  sw(t0, kState.long_step);
  addiu(a1, a3, -1);
  lw(a2, kState.middle_x);
  lw(t0, kState.bottom_x);
  lw(a3, kState.bottom_y);
  subu(s0, a3, a1);
  scaled_quotient<16>(*this, t1, t0, a2, s0, at);
  edge_start(a2, a2);
  addu(a2, a2, t1);
  lw(t0, kState.long_step);
  addiu(a1, a1, 1);
  charge(24);
  if (!raster::span_call(*this, tail.member_word, tail.lower_jalr, at)) return false;
  raster::pop_ra(*this, tail.lower_jalr + 8, 4);
  return true;
}

// All three vertices on one row: on a row of the page, a counter steps two bytes at a time over
// the extent of the x values, clamped in byte offsets; nothing is read or drawn.
kit::Exit IndexedRaster::zero_height() {
  if (!raster::one_row_extent(*this, 0x8801c6d8, 0x8801c6e4)) return restore();
  // The raise and the lowering in byte offsets.
  sll(a0, a0, 1);
  sll(a2, a2, 1);
  charge(2);
  if (s64_(a0) < 0) {
    move(a0, zero);
    charge(1);
  }
  charge(3);
  if (s64_(a2) >= 639) {
    set(a2, 638);
    charge(1);
  }
  // The counter: 3 cycles a test, the backward branch taken while it lies below the right end.
  move(t5, a0);
  charge(9);
  for (;;) {
    const bool below = s64_(t5) < s64_(a2);
    addiu(t5, t5, 2);
    charge(3);
    if (!below) break;
    flush();
    check(0x8801c730);
  }
  charge(2);
  flush();
  check(0x8801c738);
  return restore();
}

}  // namespace

// Triangle in table colours, copied.
VT_ENTRY(8801beb0, IndexedRaster)
// Triangle in table colours, an entry of 0 halving the page.
VT_ENTRY(8801bf54, IndexedRaster)
// The same, each row without its leftmost pixel.
VT_ENTRY(8801bff8, IndexedRaster)
// The walkers entered at their own addresses.
VT_ENTRY(8801c31c, IndexedRaster)
VT_ENTRY(8801c3cc, IndexedRaster)
VT_ENTRY(8801c484, IndexedRaster)

}  // namespace vt::gen
