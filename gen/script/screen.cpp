// Animation-script commands of the screen effects: the start of a screen effect (flags, marks on
// both fighters, a sound for kind 5, the cache flush and the disk command 0xF9), the two-step
// special-mode command, the fade parameters, and the helper that the first two share.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kEffectSound = 5520;  // sent by the start of a kind-5 effect
constexpr u32 kKindWithSound = 5;

}  // namespace

// Fade command: the two bytes of kFadeWord and the component mask from the operands.
VT_ROUTINE(fade_parameters, 0x88007cb8, 0x88007cdc) {
  lbu(t0, 2, a1, 0x88007cb8);
  lbu(t1, 3, a1);
  lhu(t2, 4, a1);
  ram8(kFadeWord, static_cast<u8>(r(t0)));
  ram8(kFadeWord + 1, static_cast<u8>(r(t1)));
  ram16(kFadeChannelMask, static_cast<u16>(r(t2)));
  addiu(a1, a1, 6);
  charge(9);
  return tail(func_880067a8);
}
VT_ENTRY(88007cb8, fade_parameters)

// Screen-effect start: the effect kind byte +2 of the command in kFightFlag; while kRecCount is
// below 3, kRecBonusCountdown = 250 with the sound 5520 and kScreenEffectExtra = 100 for kind 5,
// else 100; the other fighter's kRecSpecialCountdown = 200 and kRecSpecialPhase = 0, the record's
// kRecHitParameter = 200; sound_block_timer cleared; the helper; the focus record gp XOR 17; the
// data cache flushed twice and the disk command 0xF9 issued, with ra, v1, a0 and a1 kept on the
// stack around those three calls (the stores reporting the pc of the first, the loads that of the
// first load).
VT_ROUTINE(screen_effect, 0x88007d90, 0x88007e50) {
  set(at, 1);
  ram8(kScreenEffectStage, 1);
  lbu(t0, 2, a1, 0x88007d98);
  ram8(kFightFlag, static_cast<u8>(r(t0)));
  lbu(t1, kRecCount, fp, 0x88007da4);
  sltiu(at, t1, 3);
  charge(8);
  if (r(at) != 0) {
    set(at, kKindWithSound);
    charge(2);
    if (r(t0) == r(at)) {
      set(at, 100);
      ram8(kScreenEffectExtra, 100);
      set(a0, kEffectSound);
      charge(4);
      if (!call(func_88003e24, 0x88007dcc)) return in_turn();
      set(at, 250);
      sb(at, kRecBonusCountdown, fp, 0x88007dd0);
      charge(2);
    } else {
      set(at, 100);
      sb(at, kRecBonusCountdown, fp, 0x88007ddc);
      charge(2);
    }
  }
  set(t0, script::other_by_index(*this));
  set(at, 200);
  sh(at, kRecSpecialCountdown, t0, 0x88007df0);
  sb(at, kRecHitParameter, fp);
  sb(zero, kRecSpecialPhase, t0);
  ram8(kSoundBlockTimer, 0);
  charge(10);
  if (!call(func_88007e50, 0x88007e10)) return in_turn();
  at_pc(0x88007e14);
  push_frame(16, {ra, v1, a0, a1});
  xori(t0, gp, 17);
  ram8(kFightFocusRecord, static_cast<u8>(r(t0)));
  charge(3);
  if (!call(func_880125d4, 0x88007e34)) return in_turn();
  charge(1);
  if (!call(func_880125d4, 0x88007e38)) return in_turn();
  charge(1);
  if (!call(func_8802d90c, 0x88007e3c)) return in_turn();
  at_pc(0x88007e3c);
  pop_frame(16, {ra, v1, a0, a1});
  return script::skip4(*this);
}
VT_ENTRY(88007d90, screen_effect)

// Helper: kEffectHoldoff = 255, and round_timer = 1 when it is 0.
VT_ROUTINE(screen_effect_marks, 0x88007e50, 0x88007e80) {
  set(a0, 255);
  ram8(kEffectHoldoff, 255);
  set(at, ram32(kRoundTimer));
  charge(6);
  if (r(at) == 0) {
    set(a0, 1);
    ram32(kRoundTimer, 1);
    charge(3);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88007e50, screen_effect_marks)

// Special-mode step: kFightHaltWord at 1 becomes 2; otherwise kRecBonusCountdown = 200, the other
// fighter's kRecSpecialPhase = 0, kScreenEffectStage = 3, the helper, and kFightHaltWord = 1. Two
// bytes long.
VT_ROUTINE(special_mode_step, 0x88007e80, 0x88007ed8) {
  set(t0, ram16(kFightHaltWord));
  set(at, 1);
  charge(4);
  if (r(t0) == r(at)) {
    set(t0, 2);
    ram16(kFightHaltWord, 2);
    charge(2);
  } else {
    set(at, 200);
    sb(at, kRecBonusCountdown, fp, 0x88007e98);
    set(t0, script::other_by_index(*this));
    sb(zero, kRecSpecialPhase, t0, 0x88007ea4);
    set(at, 3);
    ram8(kScreenEffectStage, 3);
    charge(9);
    if (!call(func_88007e50, 0x88007ebc)) return in_turn();
    set(t0, 1);
    ram16(kFightHaltWord, 1);
    charge(3);
  }
  addiu(a1, a1, 2);
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88007e80, special_mode_step)

}  // namespace vt::gen
