// Rasteriser family 2: triangles of 16-bit texels copied unchanged. One routine with two entries
// (a 64 by 64 tile, or 512 by 256 texels), the shared body that rejects, sorts vertices with
// their texture coordinates and picks the shape, the zero-height code, the three edge walkers
// (run in place after a local call, and entries of their own) and the register restore; then the
// four span routines, which clip each row, correct the texture coordinates for the edge's
// position in its first pixel and copy one texel a pixel.
#include <array>

#include "gen/guest.h"
#include "gen/raster/family.h"
#include "gen/vars/raster.h"

namespace vt::gen {
namespace {

using raster::row_address;
using raster::scaled_quotient;
using raster::span_call;

// The family's state words.
constexpr raster::StateWords kState = raster::state_words(kTexturedRasterState);

// ---- Span routines ------------------------------------------------------------------------

struct TexturedSpan {
  u32 entry;
  bool right_to_left;
  u32 u_mask, v_mask;
  u32 row_close;   // the branch that closes the row loop
  u32 pixel_back;  // the pixel loop's back edge
};

constexpr TexturedSpan kTileLeft{0x8801b9ac, false, 0x3f, 0x3f, 0x8801bad4, 0x8801bab8};
constexpr TexturedSpan kTileRight{0x8801baec, true, 0x3f, 0x3f, 0x8801bc10, 0x8801bbf4};
constexpr TexturedSpan kWideLeft{0x8801bc28, false, 0x1ff, 0xff, 0x8801bd50, 0x8801bd34};
constexpr TexturedSpan kWideRight{0x8801bd68, true, 0x1ff, 0xff, 0x8801be98, 0x8801be7c};

// rd += n * step (the low word of the product), n in t8.
void advance_by(kit::Cpu& cpu, Reg rd, Reg step) {
  cpu.mult(t8, step);
  cpu.mflo(t9);
  cpu.addu(rd, rd, t9);
}

// The sub-pixel correction of one coordinate: (f * step) >> 20 with the 64-bit product, f in t8;
// subtracted from rd when drawing left to right, added when right to left.
void correct(kit::Cpu& cpu, Reg rd, Reg step, bool add) {
  cpu.dmult(t8, step);
  cpu.mflo(t9);
  cpu.dsra(t9, t9, 20);
  if (add) {
    cpu.addu(rd, rd, t9);
  } else {
    cpu.subu(rd, rd, t9);
  }
}

// The cycles of a pixel of texel_span, its lines' and its host form's.
constexpr u32 kTexelCycles = 14;

// The pixels of texel_span on host locals, while the row and the whole texture lie in one RAM
// each and no service falls due: false (nothing done) when a run does not fit, else the pixels up
// to the end of the span or the first service point that fires, which it takes.
bool texel_run(kit::Cpu& cpu, const TexturedSpan& m, bool& finished) {
  const u32 first = cpu.r(t5), end = cpu.r(t6);
  const u32 bytes = m.right_to_left ? first - end : end - first;
  const u32 shift = cpu.r(fp) & 31;
  if ((bytes & 1) != 0 || shift == 0 || shift > 16) return false;
  u8* const page = cpu.host_span(m.right_to_left ? end + 2 : first, bytes, 2);
  const u32 texture = cpu.r(gp);
  const u8* const texels = cpu.host_span(texture, (m.v_mask << shift) + 2 * m.u_mask + 2, 2);
  if (page == nullptr || texels == nullptr) return false;
  const u32 count = bytes / 2;
  const u32 du = cpu.r(s2), dv = cpu.r(s3);
  u32 su = cpu.r(s6), sv = cpu.r(s7);
  u32 u = 0, offset = 0, done = 0;
  u16 texel = 0;
  bool due = false;
  kit::LoopClock clock(cpu);
  for (;;) {
    u = (static_cast<u32>(static_cast<s32>(su) >> 20) & m.u_mask) * 2;
    offset = ((static_cast<u32>(static_cast<s32>(sv) >> 20) & m.v_mask) << shift) + u;
    texel = read_le<u16>(texels + offset);
    su += du;
    sv += dv;
    write_le<u16>(page + (m.right_to_left ? bytes - 2 - 2 * done : 2 * done), texel);
    ++done;
    clock.charge(kTexelCycles);
    if (done == count) break;
    if ((due = clock.flush_due())) break;
  }
  cpu.set(t8, u);
  cpu.set(t9, texture + offset);
  cpu.set(k1, sx16(texel));
  cpu.set(s6, su);
  cpu.set(s7, sv);
  cpu.set(t5, m.right_to_left ? first - 2 * done : first + 2 * done);
  clock.hand_back();
  finished = !due;
  if (due) cpu.check(m.pixel_back);
  return true;
}

// The pixels from t5 to t6 (excluded), two bytes a step in the direction of drawing: each takes
// the texel at (s6, s7), which then step by (s2, s3), kTexelCycles a pixel.
void texel_span(kit::Cpu& cpu, const TexturedSpan& m) {
  const u32 delta = m.right_to_left ? static_cast<u32>(-2) : 2u;
  bool finished = false;
  if (texel_run(cpu, m, finished) && finished) return;
  for (;;) {
    const u32 u = (static_cast<u32>(cpu.s(s6) >> 20) & m.u_mask) * 2;
    const u32 v = (static_cast<u32>(cpu.s(s7) >> 20) & m.v_mask) << (cpu.r(fp) & 31);
    cpu.set(t8, u);
    cpu.set(t9, cpu.r(gp) + v + u);
    cpu.lh(k1, 0, t9, m.pixel_back - 0x24);
    cpu.addu(s6, s6, s2);
    cpu.addu(s7, s7, s3);
    cpu.sh(k1, 0, t5, m.pixel_back - 0x08);
    cpu.set(t5, cpu.r(t5) + delta);
    cpu.charge(kTexelCycles);
    if (cpu.r64(t5) == cpu.r64(t6)) return;
    cpu.flush();
    cpu.check(m.pixel_back);
  }
}

// One row at or below row 0: the ends, the off-screen tests, the clips, the sub-pixel correction
// and the span. The cycles exclude the 7 of the row step.
void textured_row(kit::Cpu& cpu, const TexturedSpan& m) {
  const s32 carrying = cpu.s(a0) >> 16;
  const s32 other = cpu.s(a2) >> 16;
  const s32 xl = m.right_to_left ? other : carrying;
  cpu.move(s6, s4);
  cpu.move(s7, s5);
  cpu.set(t5, 2 * static_cast<u32>(carrying));
  cpu.set(t6, 2 * static_cast<u32>(other));
  if (xl >= 320) {
    cpu.charge(10);
    return;
  }
  if ((m.right_to_left ? cpu.s(a0) : other) < 0) {
    cpu.charge(12);
    return;
  }
  u32 cost = 33;
  if (!m.right_to_left) {
    // Left clip on the carrying edge: the coordinates moved to pixel 0.
    if (cpu.s(a0) < 0) {
      cpu.sub(t8, zero, t5);
      cpu.sra(t8, t8, 1);
      advance_by(cpu, s6, s2);
      advance_by(cpu, s7, s3);
      cpu.move(t5, zero);
      cost += 12;
    }
    if (other >= 320) {
      cpu.set(t6, 638);
      cost += 1;
    }
  } else {
    if (cpu.s(a2) < 0) {
      cpu.move(t6, zero);
      cost += 1;
    }
    // Right clip on the carrying edge: the coordinates moved to pixel 319.
    if (carrying >= 320) {
      cpu.set(t8, static_cast<u32>(carrying - 319));
      advance_by(cpu, s6, s2);
      advance_by(cpu, s7, s3);
      cpu.set(t5, 638);
      cost += 11;
    }
  }
  // From the edge to the boundary of its pixel.
  cpu.andi(t8, a0, 0xffff);
  cpu.sll(t8, t8, 4);
  correct(cpu, s6, s2, m.right_to_left);
  correct(cpu, s7, s3, m.right_to_left);
  cpu.addu(t5, v1, t5);
  cpu.addu(t6, v1, t6);
  cpu.set(t6, cpu.r(t6) + (m.right_to_left ? static_cast<u32>(-2) : 2u));
  const bool any = m.right_to_left ? cpu.s(t6) < cpu.s(t5) : cpu.s(t5) < cpu.s(t6);
  if (!any) {
    cpu.charge(cost - 1);
    return;
  }
  cpu.charge(cost);
  texel_span(cpu, m);
}

// A span routine: rows a1..min(a3, 239), the texture coordinates carried by the edge in a0; rows
// above the screen are stepped one by one. ra is kept in a 4-byte frame.
kit::Exit textured_rows(kit::Cpu& cpu, const TexturedSpan& m) {
  return raster::span_rows(cpu, m.entry, m.row_close, [&] { textured_row(cpu, m); }, [&] {
    cpu.addu(s4, s4, s0);
    cpu.addu(s5, s5, s1);
    cpu.addiu(v1, v1, 640);
    cpu.addu(a0, a0, t0);
    cpu.addiu(a1, a1, 1);
    cpu.addu(a2, a2, t1);
    cpu.charge(7);
  });
}

}  // namespace

// 64 by 64 tile, left to right.
VT_ROUTINE(tile_span_left, 0x8801b9ac, 0x8801baec) { return textured_rows(*this, kTileLeft); }
VT_ENTRY(8801b9ac, tile_span_left)

// 64 by 64 tile, right to left.
VT_ROUTINE(tile_span_right, 0x8801baec, 0x8801bc28) { return textured_rows(*this, kTileRight); }
VT_ENTRY(8801baec, tile_span_right)

// 512 by 256 texels, left to right.
VT_ROUTINE(wide_span_left, 0x8801bc28, 0x8801bd68) { return textured_rows(*this, kWideLeft); }
VT_ENTRY(8801bc28, wide_span_left)

// 512 by 256 texels, right to left.
VT_ROUTINE(wide_span_right, 0x8801bd68, 0x8801beb0) { return textured_rows(*this, kWideRight); }
VT_ENTRY(8801bd68, wide_span_right)

// ---- Entries, shared body, walkers, restore -----------------------------------------------

namespace {

// The entries' routine with the shared body, the zero-height code, the walkers and the restore;
// the walkers are also entries of their own.
struct TexturedRaster final : raster::FamilyRoutine<TexturedRaster, 0x8801b0c0, 0x8801b9ac> {
  using FamilyRoutine::FamilyRoutine;

 private:
  friend FamilyRoutine;

  static constexpr raster::FamilyLayout kLayout{
      .flat_bottom_walker = 0x8801b4c4, .flat_top_walker = 0x8801b5ac, .general_walker = 0x8801b69c,
      .general_return = 0x8801b3a0, .flat_bottom_return = 0x8801b3ec, .restore = 0x8801b440,
      .top_call = 0x8801b438, .bottom_call = 0x8801b3e4, .general_call = 0x8801b398,
      .frame = 124, .state = kState};
  // The two entries and the span routines each stores: a 64 by 64 tile, 512 by 256 texels.
  static constexpr raster::PairEntry kEntries[] = {{0x8801b0c0, 0x8801b9ac, 0x8801baec},
                                                   {0x8801b164, 0x8801bc28, 0x8801bd68}};
  // The vertices' x, y, u and v.
  static constexpr Reg kVertex[3][4] = {{a0, a1, t2, t3}, {a2, a3, t4, t5}, {t0, t1, t6, t7}};

  void entry_block(const raster::PairEntry& e);
  kit::Exit body() { return sort_and_walk(); }
  bool flat_bottom_walker();
  bool flat_top_walker();
  bool general_walker();
  kit::Exit zero_height();

  // The carrying edge and texture coordinates on the top row: a0 = (x1 << 16) + 0x8000,
  // s4 = u1 << 20, s5 = v1 << 20, v1 = the page address of row y1.
  void top_of_walk() {
    sll(a0, a0, 16);
    set(a0, r(a0) + 0x8000);
    sll(s4, t2, 20);
    sll(s5, t3, 20);
    row_address(*this, t8, t9);
  }
  // s2, s3 := ((ua - ub) << 20) / s1 and ((va - vb) << 20) / s1 when s1 (a width) is not 0, else 0.
  void pixel_steps(Reg ua, Reg ub, Reg va, Reg vb) {
    if (r64(s1) == 0) {
      move(s2, zero);
      move(s3, zero);
      return;
    }
    scaled_quotient<20>(*this, s2, ua, ub, s1, t8);
    scaled_quotient<20>(*this, s3, va, vb, s1, t8);
    charge(12);
  }
};

// sp -= 124; ra and at, the left-to-right member into the state, v0..fp into the frame, the
// right-to-left member into the state from ra.
void TexturedRaster::entry_block(const raster::PairEntry& e) {
  addiu(sp, sp, -124);
  sw(ra, 0, sp, e.entry + 4);
  sw(at, 4, sp);
  set(at, e.first);
  sw(at, kState.first_member);
  set(ra, e.second);
  lui(at, 0x8803);
  raster::store_registers(*this, e.entry + 4, true);
  sw(ra, kState.second_member);
  charge(41);
}

// Flat bottom (y1 < y2 = y3, x2 >= x3): the left edge from vertex 1 to 3, the right edge from 1
// to 2, the coordinates along the bottom edge per pixel and along the left edge per row.
bool TexturedRaster::flat_bottom_walker() {
  VT_HELD_ENTRY(8801b4c4);
  subu(s1, a2, t0);
  subu(s4, a3, a1);
  scaled_quotient<16>(*this, t0, t0, a0, s4, t8);
  scaled_quotient<16>(*this, t1, a2, a0, s4, t8);
  pixel_steps(t4, t6, t5, t7);
  scaled_quotient<20>(*this, s0, t6, t2, s4, t8);
  scaled_quotient<20>(*this, s1, t7, t3, s4, t8);
  top_of_walk();
  move(a2, a0);
  push_frame(4, {ra}, 0x8801b4c4 + 4 * 40);
  charge(40);
  if (!span_call(*this, kState.first_member, 0x8801b594)) return false;
  raster::pop_ra(*this, 0x8801b59c, 4);
  return true;
}

// Flat top (y1 = y2 < y3, x1 <= x2): the left edge from vertex 1 to 3, the right edge from 2 to
// 3, the coordinates along the top edge per pixel and along the left edge per row.
bool TexturedRaster::flat_top_walker() {
  VT_HELD_ENTRY(8801b5ac);
  move(a3, t1);
  subu(s4, t1, a1);
  scaled_quotient<16>(*this, t8, t0, a0, s4, t9);
  scaled_quotient<16>(*this, t1, t0, a2, s4, t9);
  move(t0, t8);
  subu(s1, a2, a0);
  pixel_steps(t4, t2, t5, t3);
  scaled_quotient<20>(*this, s0, t6, t2, s4, t8);
  scaled_quotient<20>(*this, s1, t7, t3, s4, t8);
  sll(a2, a2, 16);
  set(a2, r(a2) + 0x8000);
  top_of_walk();
  push_frame(4, {ra}, 0x8801b5ac + 4 * 42);
  charge(42);
  if (!span_call(*this, kState.first_member, 0x8801b684)) return false;
  raster::pop_ra(*this, 0x8801b68c, 4);
  return true;
}

// General (y1 < y2 < y3): the long edge from vertex 1 to 3 carries the coordinates; the width at
// row y2 gives the steps per pixel towards vertex 2; rows y1..y2, then the rest to y3.
bool TexturedRaster::general_walker() {
  VT_HELD_ENTRY(8801b69c);
  sw(a2, kState.middle_x);
  sw(t0, kState.bottom_x);
  sw(t1, kState.bottom_y);
  subu(s5, t1, a1);
  scaled_quotient<16>(*this, t0, t0, a0, s5, t8);
  subu(s6, a3, a1);
  scaled_quotient<16>(*this, t1, a2, a0, s6, t8);
  scaled_quotient<20>(*this, s0, t6, t2, s5, t8);
  scaled_quotient<20>(*this, s1, t7, t3, s5, t8);
  // u and v on the long edge at row y2.
  mult(s6, s0);
  mflo(t8);
  sll(s4, t2, 20);
  addu(s4, s4, t8);
  mult(s6, s1);
  mflo(t8);
  sll(s5, t3, 20);
  addu(s5, s5, t8);
  // The width at row y2, made positive.
  mult(s6, t1);
  mflo(t8);
  sra(t8, t8, 16);
  mult(s6, t0);
  mflo(t9);
  sra(t9, t9, 16);
  subu(s7, t8, t9);
  charge(52);
  if (s64_(s7) <= 0) {
    sub(s7, zero, s7);
    charge(1);
  }
  if (r64(s7) == 0) {
    move(s2, zero);
    move(s3, zero);
    charge(4);
  } else {
    sll(t8, t4, 20);
    subu(t8, t8, s4);
    div(t8, s7);
    mflo(s2);
    sll(t8, t5, 20);
    subu(t8, t8, s5);
    div(t8, s7);
    mflo(s3);
    charge(14);
  }
  // The member, kept in t7 for both calls: left to right when the long edge lies left.
  const bool left = s64_(t0) < s64_(t1);
  set(t7, load32(left ? kState.first_member : kState.second_member));
  charge(left ? 5 : 3);
  // Upper part.
  top_of_walk();
  move(a2, a0);
  push_frame(4, {ra}, 0x8801b7e8);
  charge(13);
  set(t9, r(t7));
  link(ra, 0x8801b7f8);
  if (!call_indirect(r(t9), 0x8801b7f0, 0x8801b7f8)) return false;
  // Lower part, from the registers as the span routine left them.
  sw(t0, kState.long_step);
  addiu(a1, a3, -1);
  lw(a2, kState.middle_x);
  lw(t0, kState.bottom_x);
  lw(a3, kState.bottom_y);
  subu(t8, a3, a1);
  scaled_quotient<16>(*this, t1, t0, a2, t8, t9);
  sll(a2, a2, 16);
  set(a2, r(a2) + 0x8000);
  addu(a2, a2, t1);
  lw(t0, kState.long_step);
  addiu(a1, a1, 1);
  charge(25);
  set(t9, r(t7));
  link(ra, 0x8801b85c);
  if (!call_indirect(r(t9), 0x8801b854, 0x8801b85c)) return false;
  raster::pop_ra(*this, 0x8801b85c, 4);
  return true;
}

// All three vertices on one row: on a row of the page, a counter steps two bytes at a time over
// the clamped extent of the x values; nothing is read or drawn.
kit::Exit TexturedRaster::zero_height() {
  charge(5);
  if (s64_(a1) >= 0 && s64_(a1) < 240) {
    const s64 lo = std::max<s64>(std::min({s64_(a0), s64_(a2), s64_(t0)}), 0);
    const s64 hi = std::min<s64>(std::max({s64_(a0), s64_(a2), s64_(t0)}), 319);
    const u32 steps = hi > lo ? static_cast<u32>(hi - lo) : 1;
    charge(6);
    set(t8, static_cast<u32>(2 * lo));
    for (u32 i = 0; i < steps; ++i) {
      if (i != 0) {
        flush();
        check(0x8801b998);
      }
      addiu(t8, t8, 2);
      charge(3);
    }
  }
  flush();
  check(0x8801b9a0);
  return restore();
}

}  // namespace

// Triangle from a 64 by 64 tile.
VT_ENTRY(8801b0c0, TexturedRaster)
// Triangle from 512 by 256 texels.
VT_ENTRY(8801b164, TexturedRaster)
// The walkers entered at their own addresses.
VT_ENTRY(8801b4c4, TexturedRaster)
VT_ENTRY(8801b5ac, TexturedRaster)
VT_ENTRY(8801b69c, TexturedRaster)

}  // namespace vt::gen
