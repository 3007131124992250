// The picture routine: one 44 x 46 picture from the shell's picture table drawn into the page,
// clipped to 320 x 240, copied or mixed 50 % with the page; with the shared epilogue and the four
// bodies that do the pixel work.
//
// All six are one guest area, 0x880250f4 to 0x88025674, written once here. What each function
// holds (the code reachable from its entry):
//   func_880250f4  the whole area: the routine, the epilogue and all four bodies, which its three
//                  register jumps reach through the area's own table (any other target leaves
//                  through the indirect tail path);
//   func_8802524c  the epilogue, 0x8802524c..0x880252c8;
//   func_880252cc  the doubleword mix body and its epilogue copy, 0x880252cc..0x880253a4;
//   func_880253a8  the doubleword copy body and its epilogue copy, 0x880253a8..0x88025454;
//   func_88025500  the pixel mix body and its epilogue copy, 0x88025500..0x880255c4;
//   func_880255c8  the pixel copy body and its epilogue copy, 0x880255c8..0x88025674.
// Each body ends in its own epilogue copy and returns to the ra saved in the frame: the picture
// routine's caller when reached through the routine, the frame's ra when entered on its own.
#include "gen/engine2d/frame.h"
#include "gen/guest.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {

namespace {

// The four bodies by what they do with a row: doublewords (11 a row, 44 pixels, the page 552
// bytes on after each) or pixels (t4 a row, the source t6 and the page t5 bytes on after each),
// each mixed with the page or copied.
enum class Body { doubleword_mix, doubleword_copy, pixel_mix, pixel_copy };

// A body's lines, from which its host form counts its cycles: from `first` its set-up, from `row`
// a row's count, from `turn` one doubleword or pixel of a row, from `tail` the row's step and
// branch, up to its epilogue copy at `end`.
struct BodyLines {
  u32 first, row, turn, tail, end;
  constexpr u32 cycles(u32 rows, u32 turns) const {
    return (row - first) / 4 + rows * ((turn - row) / 4 + turns * ((tail - turn) / 4) + (end - tail) / 4);
  }
};
constexpr BodyLines kBodyLines[4] = {
    {0x880252cc, 0x880252e0, 0x880252e4, 0x8802531c, 0x88025328},  // doubleword mix
    {0x880253a8, 0x880253ac, 0x880253b0, 0x880253cc, 0x880253d8},  // doubleword copy
    {0x88025500, 0x88025504, 0x88025508, 0x88025538, 0x88025548},  // pixel mix
    {0x880255c8, 0x880255cc, 0x880255d0, 0x880255e8, 0x880255f8},  // pixel copy
};
constexpr u32 kRowDoublewords = 11;

// A pixel mixed 50 % with the page: half of each channel of both, bit 15 dropped.
VT_INLINE u32 mixed(u32 source, u32 page) { return ((source & 0x7bde) >> 1) + ((page & 0x7bde) >> 1); }

// The body `body` from its first line (stepped) through its closing branch on host values, when
// its rows lie in one RAM each for the source and the page, the two share no byte, its loads are
// aligned and none of its service checks would fire; the registers, cycles and pixels of its
// lines, the epilogue copy left to them. False, with nothing done, otherwise.
bool body_on_host(kit::Cpu& cpu, Body body) {
  const bool doublewords = body == Body::doubleword_mix || body == Body::doubleword_copy;
  const bool mix = body == Body::doubleword_mix || body == Body::pixel_mix;
  const s32 rows = cpu.s(s4);
  const s32 width = doublewords ? 44 : cpu.s(t4);
  if (rows < 1 || rows > 240 || width < 1 || width > 320) return false;
  const u32 row_bytes = 2 * static_cast<u32>(width);
  const u32 source_step = row_bytes + (doublewords ? 0 : cpu.r(t6));
  const u32 page_step = row_bytes + (doublewords ? 552 : cpu.r(t5));
  if (source_step < row_bytes || source_step > 4096 || page_step < row_bytes || page_step > 4096) return false;
  const u32 n = static_cast<u32>(rows);
  const u64 cycles = kBodyLines[static_cast<int>(body)].cycles(n, doublewords ? kRowDoublewords : row_bytes / 2);
  if (!cpu.quiet_for(cycles)) return false;
  const u32 source_bytes = source_step * (n - 1) + row_bytes;
  const u32 page_bytes = page_step * (n - 1) + row_bytes;
  const u8* source = cpu.host_span(cpu.r(v1), source_bytes, doublewords ? 8 : 2);
  u8* page = cpu.host_span(cpu.r(v0), page_bytes, doublewords ? 1 : 2);
  if (source == nullptr || page == nullptr || kit::share_bytes(page, page_bytes, source, source_bytes)) return false;

  u64 last = 0;
  u64 last_page = 0;
  for (u32 row = 0; row < n; ++row) {
    const u8* from = source + source_step * row;
    u8* to = page + page_step * row;
    if (doublewords) {
      constexpr u64 kHalves = 0x7bde7bde7bde7bdeu;
      for (u32 i = 0; i < kRowDoublewords; ++i) {
        last = read_le<u64>(from + 8 * i);
        if (mix) {
          last_page = (read_le<u64>(to + 8 * i) & kHalves) >> 1;
          last = ((last & kHalves) >> 1) + last_page;
        }
        write_le<u64>(to + 8 * i, last);
      }
    } else {
      for (u32 i = 0; i < row_bytes; i += 2) {
        last = static_cast<u64>(sx32(sx16(read_le<u16>(from + i))));
        if (mix) {
          const u32 under = read_le<u16>(to + i);
          last_page = (static_cast<u32>(sx16(under)) >> 1) & 0x3def;
          last = mixed(static_cast<u32>(last), under);
        }
        write_le<u16>(to + i, static_cast<u16>(last));
      }
    }
  }
  cpu.set64(t2, last);
  if (mix) cpu.set64(t3, last_page);
  if (body == Body::doubleword_mix) {
    cpu.set(t5, 0x7bde7bde);
    cpu.set64(t4, 0x7bde7bde7bde7bdeu);
  }
  cpu.set(a2, 0);
  cpu.set(a3, 0);
  cpu.set(v1, cpu.r(v1) + source_step * n);
  cpu.set(v0, cpu.r(v0) + page_step * n);
  cpu.charge(static_cast<u32>(cycles) - 1);
  return true;
}

}  // namespace

VT_ROUTINE(picture_area, 0x880250f4, 0x88025678) {
  VT_BEGIN
  // Save every register in the frame, fp in the slot of the branch on the mode.
  VT_I(880250f4) addiu(sp, sp, -120);
  VT_I(880250f8) sw(ra, 0, sp);
  VT_I(880250fc) sw(v0, 4, sp);
  VT_I(88025100) sw(v1, 8, sp);
  VT_I(88025104) sw(a0, 12, sp);
  VT_I(88025108) sw(a1, 16, sp);
  VT_I(8802510c) sw(a2, 20, sp);
  VT_I(88025110) sw(a3, 24, sp);
  VT_I(88025114) sw(t0, 28, sp);
  VT_I(88025118) sw(t1, 32, sp);
  VT_I(8802511c) sw(t2, 36, sp);
  VT_I(88025120) sw(t3, 40, sp);
  VT_I(88025124) sw(t4, 44, sp);
  VT_I(88025128) sw(t5, 48, sp);
  VT_I(8802512c) sw(t6, 52, sp);
  VT_I(88025130) sw(t7, 56, sp);
  VT_I(88025134) sw(s0, 60, sp);
  VT_I(88025138) sw(s1, 64, sp);
  VT_I(8802513c) sw(s2, 68, sp);
  VT_I(88025140) sw(s3, 72, sp);
  VT_I(88025144) sw(s4, 76, sp);
  VT_I(88025148) sw(s5, 80, sp);
  VT_I(8802514c) sw(s6, 84, sp);
  VT_I(88025150) sw(s7, 88, sp);
  VT_I(88025154) sw(t8, 92, sp);
  VT_I(88025158) sw(t9, 96, sp);
  VT_I(8802515c) sw(k0, 100, sp);
  VT_I(88025160) sw(k1, 104, sp);
  VT_I(88025164) sw(gp, 108, sp);
  VT_I(88025168) sw(sp, 112, sp);
  VT_BRANCH(8802516c, beq(a1, zero), sw(fp, 116, sp), VT_GOTO(88025188))
  // Copy: the doubleword and pixel copy bodies.
  VT_I(88025174) lui(k1, 0x8802);
  VT_I(88025178) addiu(k1, k1, 0x53a8);
  VT_I(8802517c) lui(gp, 0x8802);
  VT_J(88025180, addiu(gp, gp, 0x55c8), VT_GOTO(88025198))
  // Mix: the doubleword and pixel mix bodies.
  VT_L(88025188) lui(k1, 0x8802);
  VT_I(8802518c) addiu(k1, k1, 0x52cc);
  VT_I(88025190) lui(gp, 0x8802);
  VT_I(88025194) addiu(gp, gp, 0x5500);
  // Wholly off the page: nothing drawn, straight to the epilogue.
  VT_L(88025198) slti(at, a2, -43);
  VT_BRANCH(8802519c, bne(at, zero), slti(at, a2, 320), VT_GOTO(8802524c))
  VT_BRANCH(880251a4, beq(at, zero), slti(at, a3, -45), VT_GOTO(8802524c))
  VT_BRANCH(880251ac, bne(at, zero), slti(at, a3, 240), VT_GOTO(8802524c))
  VT_BRANCH(880251b4, beq(at, zero), nop(), VT_GOTO(8802524c))
  // 46 rows of 88 source bytes, none cut off unless y < 0.
  VT_I(880251bc) addiu(s3, zero, 88);
  VT_I(880251c0) addiu(s4, zero, 46);
  VT_BRANCH(880251c4, bgez(a3), addiu(s5, zero, 0), VT_GOTO(880251e8))
  // Cut at the top: -y rows fewer, 88 x (-y) source bytes skipped, drawing from page row 0.
  VT_I(880251cc) sub(s5, zero, a3);
  VT_I(880251d0) mult(s5, s3);
  VT_I(880251d4) addiu(s4, a3, 46);
  VT_I(880251d8) addiu(a3, zero, 0);
  VT_I(880251dc) mflo(s5);
  VT_I(880251e0) nop();
  VT_I(880251e4) nop();
  // Cut at the bottom: 240 - y rows from y = 194 on.
  VT_L(880251e8) slti(at, a3, 194);
  VT_BRANCH(880251ec, bne(at, zero), nop(), VT_GOTO(880251fc))
  VT_I(880251f4) addiu(s4, zero, 240);
  VT_I(880251f8) subu(s4, s4, a3);
  // Cut at the right edge, or at the left.
  VT_L(880251fc) slti(at, a2, 277);
  VT_BRANCH(88025200, beq(at, zero), nop(), VT_GOTO(880254a8))
  VT_BRANCH(88025208, bltz(a2), nop(), VT_GOTO(88025458))
  // The whole width on the page: the doubleword body through k1.
  VT_I(88025210) sll(a0, a0, 2);
  VT_I(88025214) lui(v1, kShellPictureBuffer >> 16);
  VT_I(88025218) addu(v1, v1, a0);
  VT_I(8802521c) lw(v1, 0, v1);
  VT_I(88025220) lui(v0, kDrawPage >> 16);
  VT_I(88025224) lw(v0, kDrawPage);
  VT_I(88025228) sll(t0, a3, 9);
  VT_I(8802522c) sll(a3, a3, 7);
  VT_I(88025230) addu(a3, a3, t0);
  VT_I(88025234) sll(a2, a2, 1);
  VT_I(88025238) addiu(v1, v1, 8);
  VT_I(8802523c) addu(v1, v1, s5);
  VT_I(88025240) addu(v0, v0, a3);
  VT_JR(88025244, k1, addu(v0, v0, a2))

  VT_E2D_EPILOGUE(8802524c)

  // Doubleword mix body: four pixels at a time, halves of source and page added under M.
  VT_HOST_LINE(880252cc, kBodyLines[0].first);
  VT_I(880252cc) if (body_on_host(*this, Body::doubleword_mix)) goto L_88025328;
  lui(t5, 0x7bde);
  VT_I(880252d0) ori(t5, t5, 0x7bde);
  VT_I(880252d4) dsll32(t4, t5, 0);
  VT_I(880252d8) or_(t4, t4, t5);
  VT_I(880252dc) move(a3, s4);
  // One row of 11 doublewords.
  VT_HOST_LINE(880252e0, kBodyLines[0].row);
  VT_L(880252e0) addiu(a2, zero, kRowDoublewords);
  VT_HOST_LINE(880252e4, kBodyLines[0].turn);
  VT_L(880252e4) ldr(t3, 0, v0);
  VT_I(880252e8) ld(t2, 0, v1);
  VT_I(880252ec) ldl(t3, 7, v0);
  VT_I(880252f0) addiu(a2, a2, -1);
  VT_I(880252f4) and_(t3, t3, t4);
  VT_I(880252f8) dsrl(t3, t3, 1);
  VT_I(880252fc) and_(t2, t2, t4);
  VT_I(88025300) dsrl(t2, t2, 1);
  VT_I(88025304) daddu(t2, t2, t3);
  VT_I(88025308) sdr(t2, 0, v0);
  VT_I(8802530c) sdl(t2, 7, v0);
  VT_I(88025310) addiu(v0, v0, 8);
  VT_BRANCH(88025314, bne(a2, zero), addiu(v1, v1, 8), VT_GOTO(880252e4))
  VT_HOST_LINE(8802531c, kBodyLines[0].tail);
  VT_I(8802531c) addiu(a3, a3, -1);
  VT_BRANCH(88025320, bne(a3, zero), addiu(v0, v0, 552), VT_GOTO(880252e0))

  VT_HOST_LINE(88025328, kBodyLines[0].end);
  VT_E2D_EPILOGUE(88025328)

  // Doubleword copy body: aligned source doublewords stored unaligned into the page.
  VT_HOST_LINE(880253a8, kBodyLines[1].first);
  VT_I(880253a8) if (body_on_host(*this, Body::doubleword_copy)) goto L_880253d8;
  move(a3, s4);
  VT_HOST_LINE(880253ac, kBodyLines[1].row);
  VT_L(880253ac) addiu(a2, zero, kRowDoublewords);
  VT_HOST_LINE(880253b0, kBodyLines[1].turn);
  VT_L(880253b0) ld(t2, 0, v1);
  VT_I(880253b4) addiu(a2, a2, -1);
  VT_I(880253b8) addiu(v0, v0, 8);
  VT_I(880253bc) sdr(t2, -8, v0);
  VT_I(880253c0) addiu(v1, v1, 8);
  VT_BRANCH(880253c4, bne(a2, zero), sdl(t2, -1, v0), VT_GOTO(880253b0))
  VT_HOST_LINE(880253cc, kBodyLines[1].tail);
  VT_I(880253cc) addiu(a3, a3, -1);
  VT_BRANCH(880253d0, bne(a3, zero), addiu(v0, v0, 552), VT_GOTO(880253ac))

  VT_HOST_LINE(880253d8, kBodyLines[1].end);
  VT_E2D_EPILOGUE(880253d8)

  // Cut at the left edge: t4 = x + 44 pixels a row, from 2 x (-x) bytes into each source row.
  VT_L(88025458) sll(a0, a0, 2);
  VT_I(8802545c) lui(v1, kShellPictureBuffer >> 16);
  VT_I(88025460) addu(v1, v1, a0);
  VT_I(88025464) lw(v1, 0, v1);
  VT_I(88025468) addiu(t4, a2, 44);
  VT_I(8802546c) lui(v0, kDrawPage >> 16);
  VT_I(88025470) lw(v0, kDrawPage);
  VT_I(88025474) sll(t0, a3, 9);
  VT_I(88025478) sll(t7, t4, 1);
  VT_I(8802547c) addiu(t6, zero, 88);
  VT_I(88025480) subu(t6, t6, t7);
  VT_I(88025484) sll(a3, a3, 7);
  VT_I(88025488) addu(a3, a3, t0);
  VT_I(8802548c) addiu(t5, zero, 640);
  VT_I(88025490) subu(t5, t5, t7);
  VT_I(88025494) addiu(v1, v1, 8);
  VT_I(88025498) addu(v1, v1, s5);
  VT_I(8802549c) addu(v1, v1, t6);
  VT_JR(880254a0, gp, addu(v0, v0, a3))

  // Cut at the right edge: t4 = 320 - x pixels a row, from page column x.
  VT_L(880254a8) sll(a0, a0, 2);
  VT_I(880254ac) lui(v0, kDrawPage >> 16);
  VT_I(880254b0) lw(v0, kDrawPage);
  VT_I(880254b4) lui(v1, kShellPictureBuffer >> 16);
  VT_I(880254b8) addu(v1, v1, a0);
  VT_I(880254bc) lw(v1, 0, v1);
  VT_I(880254c0) sll(t0, a3, 9);
  VT_I(880254c4) sll(a3, a3, 7);
  VT_I(880254c8) addu(a3, a3, t0);
  VT_I(880254cc) addiu(t4, zero, 320);
  VT_I(880254d0) subu(t4, t4, a2);
  VT_I(880254d4) addu(v0, v0, a3);
  VT_I(880254d8) addu(v0, v0, a2);
  VT_I(880254dc) sll(t7, t4, 1);
  VT_I(880254e0) addiu(t6, zero, 88);
  VT_I(880254e4) subu(t6, t6, t7);
  VT_I(880254e8) addiu(t5, zero, 640);
  VT_I(880254ec) subu(t5, t5, t7);
  VT_I(880254f0) addiu(v1, v1, 8);
  VT_I(880254f4) addu(v1, v1, s5);
  VT_JR(880254f8, gp, addu(v0, v0, a2))

  // Pixel mix body: t4 pixels a row, each half the source plus half the page.
  VT_HOST_LINE(88025500, kBodyLines[2].first);
  VT_I(88025500) if (body_on_host(*this, Body::pixel_mix)) goto L_88025548;
  move(a3, s4);
  VT_HOST_LINE(88025504, kBodyLines[2].row);
  VT_L(88025504) move(a2, t4);
  VT_HOST_LINE(88025508, kBodyLines[2].turn);
  VT_L(88025508) lh(t2, 0, v1);
  VT_I(8802550c) lh(t3, 0, v0);
  VT_I(88025510) addiu(a2, a2, -1);
  VT_I(88025514) srl(t3, t3, 1);
  VT_I(88025518) andi(t3, t3, 0x3def);
  VT_I(8802551c) andi(t2, t2, 0x7bde);
  VT_I(88025520) srl(t2, t2, 1);
  VT_I(88025524) addu(t2, t2, t3);
  VT_I(88025528) sh(t2, 0, v0);
  VT_I(8802552c) addiu(v0, v0, 2);
  VT_BRANCH(88025530, bne(a2, zero), addiu(v1, v1, 2), VT_GOTO(88025508))
  VT_HOST_LINE(88025538, kBodyLines[2].tail);
  VT_I(88025538) addiu(a3, a3, -1);
  VT_I(8802553c) addu(v1, v1, t6);
  VT_BRANCH(88025540, bne(a3, zero), addu(v0, v0, t5), VT_GOTO(88025504))

  VT_HOST_LINE(88025548, kBodyLines[2].end);
  VT_E2D_EPILOGUE(88025548)

  // Pixel copy body: t4 pixels a row copied as they are.
  VT_HOST_LINE(880255c8, kBodyLines[3].first);
  VT_I(880255c8) if (body_on_host(*this, Body::pixel_copy)) goto L_880255f8;
  move(a3, s4);
  VT_HOST_LINE(880255cc, kBodyLines[3].row);
  VT_L(880255cc) move(a2, t4);
  VT_HOST_LINE(880255d0, kBodyLines[3].turn);
  VT_L(880255d0) lh(t2, 0, v1);
  VT_I(880255d4) addiu(a2, a2, -1);
  VT_I(880255d8) addiu(v0, v0, 2);
  VT_I(880255dc) addiu(v1, v1, 2);
  VT_BRANCH(880255e0, bne(a2, zero), sh(t2, -2, v0), VT_GOTO(880255d0))
  VT_HOST_LINE(880255e8, kBodyLines[3].tail);
  VT_I(880255e8) addiu(a3, a3, -1);
  VT_I(880255ec) addu(v1, v1, t6);
  VT_BRANCH(880255f0, bne(a3, zero), addu(v0, v0, t5), VT_GOTO(880255cc))

  VT_HOST_LINE(880255f8, kBodyLines[3].end);
  VT_E2D_EPILOGUE(880255f8)
  VT_END
}
VT_ENTRY(880250f4, picture_area)
VT_ENTRY(8802524c, picture_area)
VT_ENTRY(880252cc, picture_area)
VT_ENTRY(880253a8, picture_area)
VT_ENTRY(88025500, picture_area)
VT_ENTRY(880255c8, picture_area)

}  // namespace vt::gen
