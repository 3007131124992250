// Small utilities that most guest modules call: the flush of the whole primary data cache and
// the two waits on the vertical blank by which the game paces its screens. Each keeps the
// registers it uses on the guest stack.
#include "gen/guest.h"

namespace vt::gen {

// Write back and invalidate the data cache: index operations over both 8 KiB halves. The
// runtime has no cache, so this costs guest time only.
VT_ROUTINE(dcache_flush, 0x880125d4, 0x88012614) {
  VT_BEGIN
  VT_I(880125d4) addiu(sp, sp, -12);
  VT_I(880125d8) sw(ra, 0, sp);
  VT_I(880125dc) sw(v0, 4, sp);
  VT_I(880125e0) sw(a0, 8, sp);
  VT_I(880125e4) lui(v0, 0x8000);
  VT_I(880125e8) addiu(a0, v0, 0x2000);
  // One line of each half.
  VT_L(880125ec) cache(1, 0, v0);
  VT_I(880125f0) cache(1, 0x2000, v0);
  VT_I(880125f4) addiu(v0, v0, 32);
  VT_BRANCH(880125f8, bne(v0, a0), nop(), VT_GOTO(880125ec))
  VT_I(88012600) lw(ra, 0, sp);
  VT_I(88012604) lw(v0, 4, sp);
  VT_I(88012608) lw(a0, 8, sp);
  VT_JR_RA(8801260c, addiu(sp, sp, 12))
  VT_END
}
VT_ENTRY(880125d4, dcache_flush)

// Wait for the start of a vertical blank (Cause bit 10, the board's line): first for the end of
// a blank already under way, then for the next one to begin. A pass costs 6 cycles (the Cause
// read counts two); the passes that would read the same Cause are added at once.
VT_ROUTINE(vblank_wait, 0x88012614, 0x88012660) {
  VT_BEGIN
  VT_I(88012614) addiu(sp, sp, -12);
  VT_I(88012618) sw(ra, 0, sp);
  VT_I(8801261c) sw(v0, 4, sp);
  VT_I(88012620) sw(v1, 8, sp);
  // While inside a blank.
  VT_L(88012624) mfc0(v0, kit::Cause);
  VT_I(88012628) nop();
  VT_I(8801262c) andi(v0, v0, 0x400);
  VT_BRANCH(88012630, bne(v0, zero), nop(), VT_GOTO_IDLE(88012624, idle_on_cause(6)))
  // Until the next blank begins.
  VT_L(88012638) mfc0(v0, kit::Cause);
  VT_I(8801263c) nop();
  VT_I(88012640) andi(v0, v0, 0x400);
  VT_BRANCH(88012644, beq(v0, zero), nop(), VT_GOTO_IDLE(88012638, idle_on_cause(6)))
  VT_I(8801264c) lw(ra, 0, sp);
  VT_I(88012650) lw(v0, 4, sp);
  VT_I(88012654) lw(v1, 8, sp);
  VT_JR_RA(88012658, addiu(sp, sp, 12))
  VT_END
}
VT_ENTRY(88012614, vblank_wait)

// Wait for a0 vertical blanks to begin (none for a0 <= 0), reading the switch word after each.
VT_ROUTINE(frame_wait, 0x88012660, 0x88012760) {
  VT_BEGIN
  VT_I(88012660) addiu(sp, sp, -8);
  VT_I(88012664) sw(ra, 0, sp);
  VT_I(88012668) sw(a0, 4, sp);
  VT_BRANCH(8801266c, blez(a0), nop(), VT_GOTO(88012690))
  // One frame.
  VT_LABEL(88012674)
  VT_JAL(88012674, func_88012614, nop())
  VT_I(8801267c) lui(at, 0xb000);
  VT_I(88012680) lw(zero, 0xa0, at);
  VT_I(88012684) addiu(a0, a0, -1);
  VT_BRANCH(88012688, bgtz(a0), nop(), VT_GOTO(88012674))
  VT_L(88012690) lw(ra, 0, sp);
  VT_I(88012694) lw(a0, 4, sp);
  VT_JR_RA(88012698, addiu(sp, sp, 8))
  VT_END
}
VT_ENTRY(88012660, frame_wait)

}  // namespace vt::gen
