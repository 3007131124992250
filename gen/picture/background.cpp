// The scrolling stage background: the fix-up of the package directory, the selection of the
// screen of a scroll step, the band decoder that hands the blitter 8 source rows at a time
// (decoding coded screens from 4 by 4 blocks of an atlas picture into band_buffer), and the
// blitter that moves every 8 by 8 block of the screen by its own rate for the fine scroll.
//
// The blitter's loop routine (0x88030b9c to 0x88030fd4) has five entries, each its own function:
// the loop set-up, the band head, the block loop with the three unrolled subroutines (the plain
// load, the mix load and the store), the same from the fine-offset-0 landing on, and the store
// alone. The block code is written once in the block_*.inc fragments; code.md says which
// function holds which of them.
#include "gen/guest.h"
#include "gen/picture/runs.h"
#include "gen/vars/kernel.h"
#include "gen/vars/picture.h"

namespace vt::gen {
namespace {

constexpr u32 kPictureBytes = 153600;  // 320 by 240 RGB555 pixels
using picture_runs::kRowBytes;
constexpr u32 kBandCodes = 80;  // 4 by 4 blocks in a strip of 4 rows

// The big-endian word at `address`, read byte by byte (any alignment), as the guest assembles
// it: sign-extended from bit 31. Its loads report `pc`.
u32 big_endian32(kit::Cpu& cpu, u32 address, u32 pc) {
  u32 value = cpu.load8(address, pc);
  for (u32 i = 1; i < 4; ++i) value = (value << 8) | cpu.load8(address + i);
  return value;
}

}  // namespace

// ---- Package directory and screen selection -----------------------------------------------

// Makes the 122 self-relative directory words absolute: each word plus its own address.
VT_ROUTINE(directory_fixup, 0x88030fd8, 0x88031004) {
  VT_BEGIN
  VT_I(88030fd8) lui(v1, 0x885b);
  VT_I(88030fdc) ori(v1, v1, 0x1000);
  VT_I(88030fe0) addiu(a0, zero, 122);
  // One word: itself plus its address.
  VT_L(88030fe4) lw(a1, 0, v1);
  VT_I(88030fe8) addiu(a0, a0, -1);
  VT_I(88030fec) addu(a1, a1, v1);
  VT_I(88030ff0) sw(a1, 0, v1);
  VT_BRANCH(88030ff4, bne(a0, zero), addiu(v1, v1, 4), VT_GOTO(88030fe4))
  VT_JR_RA(88030ffc, nop())
  VT_END
}
VT_ENTRY(88030fd8, directory_fixup)

// Selects the screen of step s4: the band decoder's state in f0, f1, f2, f4 and f5, the step in
// f20; every general register but at is kept.
VT_ROUTINE(select_screen, 0x88031004, 0x8803108c) {
  VT_BEGIN
  VT_I(88031004) addiu(sp, sp, -24);
  VT_I(88031008) sw(ra, 0, sp);
  VT_I(8803100c) sw(a0, 4, sp);
  VT_I(88031010) sw(a1, 8, sp);
  VT_I(88031014) sw(a2, 12, sp);
  VT_I(88031018) sw(s4, 16, sp);
  VT_I(8803101c) mtc1(s4, f20);
  // The step's ScreenEntry E; its picture's address from the picture number at E + 2.
  VT_I(88031020) lui(at, 0x885b);
  VT_I(88031024) ori(at, at, 0x1008);
  VT_I(88031028) sll(s4, s4, 2);
  VT_I(8803102c) addu(s4, s4, at);
  VT_I(88031030) lw(s4, 0, s4);
  VT_I(88031034) lh(a1, 2, s4);
  VT_I(88031038) lui(a2, 0x0002);
  VT_I(8803103c) ori(a2, a2, 0x5800);
  VT_I(88031040) mult(a1, a2);
  VT_I(88031044) lui(a2, 0x885b);
  VT_I(88031048) lw(a2, kBackgroundPictureBase);
  VT_I(8803104c) addiu(a0, s4, 4);
  VT_I(88031050) mtc1(a0, f0);
  VT_I(88031054) mtc1(zero, f1);
  VT_I(88031058) mtc1(k0, f5);
  VT_I(8803105c) mflo(a0);
  VT_I(88031060) addu(a0, a0, a2);
  VT_I(88031064) mtc1(a0, f2);
  VT_I(88031068) lh(a0, 0, s4);
  VT_I(8803106c) mtc1(a0, f4);
  // The caller's registers back.
  VT_I(88031070) lw(ra, 0, sp);
  VT_I(88031074) lw(s4, 16, sp);
  VT_I(88031078) lw(a1, 8, sp);
  VT_I(8803107c) lw(a2, 12, sp);
  VT_I(88031080) lw(a0, 4, sp);
  VT_JR_RA(88031084, addiu(sp, sp, 24))
  VT_END
}
VT_ENTRY(88031004, select_screen)

// ---- Band decoder ---------------------------------------------------------------------------

// The source of the band whose first destination row is k0, in gp. A stored screen is read in
// place; a coded one is decoded into band_buffer: 2 strips of 80 codes of 18 bits, most
// significant bit first, each the top-left pixel of a 4 by 4 block of the atlas picture.
VT_ROUTINE(band_decoder, 0x8803108c, 0x88031170) {
  mfc1(a0, f4);
  if (s64_(a0) < 0) {
    mfc1(a0, f5);
    mfc1(gp, f2);
    subu(a0, k0, a0);
    addu(gp, gp, a0);
    charge(9);
    return ret();
  }
  mfc1(a0, f0);
  mfc1(a1, f1);
  mfc1(a2, f2);
  set(t2, kBandBuffer);
  set(a3, 2);
  set(t0, kBandCodes);
  charge(11);
  for (;;) {
    // One code: the 18 bits at bit position a1 of the word at a0, the last ones from the next
    // word when fewer are left.
    const u32 position = r(a1);
    u32 code = (load32(r(a0), 0x880310cc) << (position & 31)) >> 14;
    charge(25);
    if (s(a1) >= 15) {
      set(t4, 46 - position);
      set(t3, load32(r(a0) + 4) >> (r(t4) & 31));
      code |= r(t3);
      charge(5);
    }
    set(t1, r(a2) + 2 * code);
    // The block's four rows into the strip.
    if (!picture_runs::code_rows(*this)) {
      ldr(t6, 0, t1);
      ldl(t6, 7, t1);
      sd(t6, 0, t2);
      ldr(t6, 640, t1);
      ldl(t6, 647, t1);
      sd(t6, 640, t2);
      ldr(t6, 1280, t1);
      ldl(t6, 1287, t1);
      sd(t6, 1280, t2);
      ldr(t6, 1920, t1);
      ldl(t6, 1927, t1);
      sd(t6, 1920, t2);
    }
    set(a1, position + 18);
    if (s(a1) >= 32) {
      set(a0, r(a0) + 4);
      set(a1, r(a1) & 31);
      charge(2);
    }
    set(t0, r(t0) - 1);
    set(t2, r(t2) + 8);
    if (r(t0) != 0) {
      flush();
      check(0x88031130);
      continue;
    }
    // The strip's end: the next strip starts 4 rows below this one's start.
    set(a3, r(a3) - 1);
    set(t2, r(t2) + 1920);
    if (r(a3) != 0) {
      set(t0, kBandCodes);
      charge(4);
      flush();
      check(0x8803113c);
      continue;
    }
    break;
  }
  mtc1(a0, f0);
  mtc1(a1, f1);
  set(gp, kBandBuffer);
  charge(8);
  return ret();
}
VT_ENTRY(8803108c, band_decoder)

// ---- Background blitter ---------------------------------------------------------------------

// Set-up: the scroll position k1 (wrapped in game mode 13, else clamped to 8W) selects the
// screen of its 8-pixel step and the step's shift map; the loop routine draws the 240 rows.
VT_ROUTINE(blitter_setup, 0x88030ac0, 0x88030b9c) {
  at_pc(0x88030ac0);
  addi(sp, sp, -8);
  sw(ra, 0, sp);
  // The step count W, big-endian at s7 + 8; the range 8W.
  set(s4, big_endian32(*this, r(s7) + 8, 0x88030ac0));
  sll(s5, s4, 3);
  lbu(v1, kGameMode);
  charge(17);
  if (r64(v1) == 13) {
    divu(k1, s5);
    mfhi(k1);
    charge(5);
  } else {
    charge(6);
    if (r64(s5) < r64(k1)) {
      move(k1, s5);
      charge(1);
    }
  }
  srl(s4, k1, 3);
  srl(s5, s5, 3);
  charge(2);
  if (!call(&func_88031004, 0x88030b3c)) return in_turn();
  // The step's shift map; on a step boundary the offset of entry 0 is read.
  andi(a1, k1, 7);
  const bool on_boundary = r64(a1) == 0;
  if (on_boundary) {
    move(s4, zero);
  } else {
    sll(s4, s4, 2);
  }
  at_pc(0x88030b4c);
  add(s4, s7, s4);
  set(a2, big_endian32(*this, r(s4) + 12, 0x88030b4c));
  andi(k1, k1, 7);
  add(s7, s7, a2);
  move(s4, zero);
  charge(on_boundary ? 20 : 19);
  if (!call(&func_88030b9c, 0x88030b8c)) return in_turn();
  lw(ra, 0, sp, 0x88030b8c);
  addi(sp, sp, 8);
  charge(4);
  return ret();
}
VT_ENTRY(88030ac0, blitter_setup)

// Loop set-up: the computed-jump target for the fine offset, the mix constants, the area's end
// and the first destination row.
VT_ROUTINE(blitter_loop_setup, 0x88030b9c, 0x88030c30) {
  at_pc(0x88030b9c);
  addi(sp, sp, -8);
  sw(ra, 0, sp);
  charge(4);
  if (s64_(k1) >= 8) {
    set(k1, 8);
    charge(1);
  }
  sll(at, k1, 2);
  set(k1, picture_runs::kShiftLine);
  sub(k1, k1, at);
  set64(s6, 0x7bde7bde7bde7bdeu);
  set64(fp, 0x0421042104210421u);
  set(at, kPictureBytes);
  add(v1, k0, at);
  andi(v0, v0, 7);
  set(at, r(v0) * kRowBytes);
  add(k0, k0, at);
  // The remaining offsets are computed from the cleared v0: both are 0.
  move(v0, zero);
  move(s4, zero);
  move(s5, zero);
  charge(32);
  return tail(&func_88030c30);
}
VT_ENTRY(88030b9c, blitter_loop_setup)

// Band head: the band's source from the band decoder, the end of its first destination row.
VT_ROUTINE(blitter_band_head, 0x88030c30, 0x88030c3c) {
  VT_BEGIN
  VT_JAL(88030c30, &func_8803108c, nop())
  VT_I(88030c38) addi(v0, k0, 640);
  VT_FALL(&func_88030c3c);
  VT_END
}
VT_ENTRY(88030c30, blitter_band_head)

// The block loop's back edge: inside the function that holds the block's head it lands there
// through the switch, in the one entered at the fine-offset-0 landing it continues in the block
// loop's own function.
#define VT_PICTURE_NEXT_BLOCK                           \
  do {                                                  \
    if constexpr (kBase <= picture_runs::kBlockHead) { \
      VT_LAND_AT(picture_runs::kBlockHead);             \
    } else {                                            \
      return tail(&func_88030c3c);                      \
    }                                                   \
  } while (0)

// The block loop, its computed jump landing on any of the routine's instructions.
VT_ROUTINE(blitter_blocks, picture_runs::kBlockHead, picture_runs::kBlocksEnd) {
  VT_BEGIN
#include "gen/picture/block_jump.inc"
#include "gen/picture/block_loop.inc"
#include "gen/picture/block_store.inc"
#include "gen/picture/block_loads.inc"
  VT_END
}
VT_ENTRY(88030c3c, blitter_blocks)

// The block loop from the landing of fine offset 0 (reached only through the function table).
VT_ROUTINE(blitter_blocks_unshifted, picture_runs::kShiftLine, picture_runs::kBlocksEnd) {
  VT_BEGIN
#include "gen/picture/block_loop.inc"
#include "gen/picture/block_store.inc"
#include "gen/picture/block_loads.inc"
  VT_END
}
VT_ENTRY(88030c68, blitter_blocks_unshifted)

#undef VT_PICTURE_NEXT_BLOCK

// The block store alone (reached only through the function table).
VT_ROUTINE(blitter_block_store, picture_runs::kStore, picture_runs::kPlainLoad) {
  VT_BEGIN
#include "gen/picture/block_store.inc"
  VT_END
}
VT_ENTRY(88030ccc, blitter_block_store)

}  // namespace vt::gen
