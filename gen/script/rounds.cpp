// Animation-script commands of a fight's turning points: the knock-out command and the round-end
// event it raises, the landing check and the combo bonus, the exhaustion command and the recovery
// set-up that it shares with the fighter state machine.
#include "gen/fighter/bonus_block.h"
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kCharacterWithoutRecovery = 11;  // neither fighter may be this character for code 40
constexpr u32 kRecoveryCue = 40;
constexpr u32 kDefaultCue = 39;

constexpr u32 kFullVitality = 30720;
constexpr u32 kKnockOutFlags = 111;  // both scene flags at a first knock-out while the timer runs
constexpr u32 kWaitLimit = 100;  // waits for the other's kRecEntryWord before the round end goes on
constexpr u32 kWaitMark = 20;
constexpr u32 kWaitFrames = 768;  // the timer entry's a0 for three frames
constexpr u32 kFirstBarMark = 3;
constexpr u32 kAnnouncement = 1384;  // the knock-out's announcement when a player drives the other
constexpr u32 kAnnouncementOffset = 4000;
constexpr u32 kAnnouncementHoldoff = 80;
constexpr u32 kRoundEndBase = 8;
constexpr u32 kRoundEndFrames = 240;
constexpr u32 kDraw = 2;
constexpr u32 kLandingCharacter = 11;
constexpr s32 kLandingSpeed = -1536;
constexpr u32 kLandingScale = 0x00800080;  // kRecTimeScale and kRecScriptSpeed: both halved
constexpr u32 kLandingMark = 100;
constexpr u32 kComboCount = 3;  // hits from which a combo earns its bonus

// The other player's computer flag for gp (player 2's for fighter 0) and the own one.
u32 other_drive(kit::Cpu& c) { return c.r(gp) == 0 ? kPlayer2Drive : kPlayer1Drive; }
u32 own_drive(kit::Cpu& c) { return c.r(gp) == 0 ? kPlayer1Drive : kPlayer2Drive; }

// a1 moved by `delta`, then the fetch.
kit::Exit fetch_at(kit::Cpu& c, s32 delta) {
  c.set(a1, c.r(a1) + static_cast<u32>(delta));
  c.charge(2);
  return c.tail(func_880067a8);
}

}  // namespace

// Knock-out: at no vitality on the first bar the bar is refilled (the scene flags set to 111 while
// the timer runs, kKnockedOutIndex = gp); on the second bar, unless a round end is under way, the
// other fighter's script is stopped (after waiting up to 100 times three frames for its
// kRecEntryWord) and, with
// a knock-out value, the round-end event is raised, announced when a player drives the other
// fighter; the command then backs up to the frame pair before it.
VT_ROUTINE(knock_out, 0x88006df0, 0x88006e6c) {
  lhu(a0, kRecVitality, fp, 0x88006df0);
  sb(zero, kRecWidthOverride, fp);
  charge(3);
  if (r(a0) != 0) return fetch_at(*this, 2);
  sb(zero, kFrontRecordRequest);
  lbu(a0, kRecSecondBar, fp, 0x88006e08);
  sb(zero, kRecHitParameter, fp);
  sw(zero, kRecStunCounter, fp);
  charge(6);
  if (r(a0) == 0) {
    set(a0, 1);
    sb(a0, kRecSecondBar, fp, 0x88006e1c);
    set(a0, kFullVitality);
    sh(a0, kRecVitality, fp);
    charge(4);
    script::push_ra_a1(*this, 0x88006e2c);
    sb(zero, kRecKnockOutMark, fp, 0x88006e34);
    lw(a0, kRoundTimer);
    charge(4);
    if (r(a0) != 0) {
      set(a0, kKnockOutFlags);
      sb(a0, kSceneFlag);
      sb(a0, kSceneFlagHold);
      charge(4);
    }
    script::pop_ra_a1(*this, 0x88006e50);
    sb(gp, kKnockedOutIndex);
    charge(2);
    return fetch_at(*this, 2);
  }
  lbu(a0, kRoundEndState);
  charge(3);
  if (r(a0) != 0) return fetch_at(*this, -2);
  set(a2, script::other_by_index(*this));
  lbu(a0, kRecEntryWord, a2, 0x88006e84);
  charge(5);
  if (r(a0) != 0) {
    lbu(a0, kKnockOutWaitCounter);
    addiu(a0, a0, 1);
    sb(a0, kKnockOutWaitCounter);
    set(at, kWaitLimit);
    charge(6);
    if (r64(a0) != r64(at)) {
      set(a0, kWaitMark);
      sb(a0, kFightHoldFlag);
      set(a0, kWaitFrames);
      charge(5);
      return tail(func_880067e0);
    }
    sb(zero, kRecEntryWord, a2, 0x88006eb4);
    sb(zero, kRecFrame, a2);
    charge(2);
  }
  sw(zero, kRecScript, a2, 0x88006ebc);
  lbu(a0, kRecSecondBar, a2);
  charge(3);
  if (r(a0) == 0) {
    set(a0, kFirstBarMark);
    sb(a0, kScreenEffectStage);
    charge(3);
  }
  lhu(a0, kFightHaltWord);
  charge(3);
  if (r(a0) != 0) {
    set(a0, 1);
    sb(a0, kFightHoldFlag);
    sb(a0, kRecKnockOutValue, fp, 0x88006ef0);
    charge(4);
  }
  lbu(a0, kRecKnockOutValue, fp, 0x88006ef4);
  charge(2);
  if (r(a0) == 0) return fetch_at(*this, 2);
  move(a0, zero);
  set(a2, load8(other_drive(*this)));
  charge(6);
  if (r(a2) == 0) {
    set(a0, kAnnouncement);
    charge(1);
  }
  charge(2);
  if (!call(func_88006f5c, 0x88006f54)) return in_turn();
  return fetch_at(*this, -2);
}
VT_ENTRY(88006df0, knock_out)

// Round-end event: unless a round end is under way, the announcement a0 + 4000 (not in the special
// mode, not for a0 = 0; then the sound block for 80 frames), the round-end sound, round_end_state
// = gp + 8 with the countdown at 240, and the other fighter's entry of the finish table (the draw
// table after a draw). ra and v1 are kept on the stack.
VT_ROUTINE(round_end_event, 0x88006f5c, 0x8800700c) {
  // Both stores report the pc of the first, both loads at the end that of the first load.
  at_pc(0x88006f60);
  push_frame(8, {ra, v1});
  lbu(a2, kRoundEndState);
  charge(4);
  if (r(a2) == 0) {
    lhu(a2, kFightHaltWord);
    charge(5);
    if (r(a2) == 0 && r64(a0) != 0) {
      addiu(a0, a0, kAnnouncementOffset);
      charge(2);
      if (!call(func_88003e24, 0x88006f98)) return in_turn();
      set(a2, kAnnouncementHoldoff);
      sb(a2, kSoundBlockTimer);
      charge(3);
    }
    lbu(a0, kRoundEndSound);
    charge(4);
    if (!call(func_88003e08, 0x88006fb4)) return in_turn();
    addiu(a2, gp, kRoundEndBase);
    sb(a2, kRoundEndState);
    set(a2, kRoundEndFrames);
    sb(a2, kRoundEndCountdown);
    sll(a0, gp, 8);
    set(s4, kObjectRecord1);
    subu(s4, s4, a0);
    lbu(a2, kFightResultKind);
    charge(13);
    set(a2, r(a2) == kDraw ? kAnimationEntryTable : kFinishEntries);
    charge(5);
    if (!call(func_8800d8f0, 0x88006ff8)) return in_turn();
  }
  at_pc(0x88006ff8);
  return pop_frame_and_return(8, {ra, v1});
}
VT_ENTRY(88006f5c, round_end_event)

// Landing check: the script goes back by the operand byte +2 until the fighter falls (kRecVelocity
// < 0) at or below the height limit byte +3 x 256; then, in the special mode, a computer-driven
// character 11 lands softly: the ground selector set to it, half gravity and script speed, and the
// combo bonus with a1 - 4, so that the frame pair before the command is shown again.
VT_ROUTINE(landing_check, 0x88006bac, 0x88006c6c) {
  lw(a0, kRecAboveGround, fp, 0x88006bac);
  lbu(a2, 3, a1);
  sll(a2, a2, 8);
  slt(at, a2, a0);
  lw(a3, kRecVelocity, fp);
  charge(6);
  if (r(at) != 0 || s(a3) >= 0) {
    lbu(a2, 2, a1, 0x88006bcc);
    subu(a1, a1, a2);
    charge(4);
    return tail(func_880067a8);
  }
  lhu(a0, kFightHaltWord);
  charge(3);
  if (r(a0) == 0) return script::skip4(*this);
  lbu(a0, kRecState, fp, 0x88006be8);
  set(at, kLandingCharacter);
  charge(3);
  if (r64(a0) != r64(at)) return script::skip4(*this);
  set(a0, load8(own_drive(*this)));
  charge(5);
  if (r(a0) == 0) return script::skip4(*this);
  slti(at, a3, kLandingSpeed);
  charge(2);
  if (r(at) != 0) {
    set(a3, static_cast<u32>(kLandingSpeed));
    sw(a3, kRecVelocity, fp, 0x88006c14);
    charge(2);
  }
  sh(gp, kGroundOverrideRecord);
  set(a0, 1);
  sh(a0, kGroundLevel);
  sb(a0, kGroundOverrideFlag);
  set(a0, kLandingScale);
  sw(a0, kRecTimeScale, fp, 0x88006c38);
  lbu(a0, kRecOutFlags, fp);
  ori(a0, a0, 2);
  sb(a0, kRecOutFlags, fp);
  addiu(a1, a1, -4);
  set(a0, kLandingMark);
  sb(a0, kRecLandingHold, fp);
  charge(19);
  return tail(func_88007128);
}
VT_ENTRY(88006bac, landing_check)

// Combo bonus: a combo of 3 or more hits of the other fighter shows its points (with the bonus of
// the count added by the bonus step) in the other fighter's bonus display block and halves the own
// exhaustion counter, at most 150; the other's hit counter kRecCount and kRecComboMark are cleared
// in any case.
VT_ROUTINE(combo_bonus, 0x88007128, 0x880071f8) {
  set(t2, script::other_by_record(*this));
  lbu(a3, kRecCount, t2, 0x88007138);
  sltiu(at, a3, kComboCount);
  charge(6);
  if (r(at) == 0) {
    if (!fighter::fill_bonus_block(*this, 0x88007144, 0x88007194)) return in_turn();
    fighter::halve_stun_meter(*this, 0x880071a4);
  }
  sb(zero, kRecCount, t2, 0x880071b8);
  sh(zero, kRecComboMark, t2);
  charge(4);
  return tail(func_88006e6c);
}
VT_ENTRY(88007128, combo_bonus)

// Exhaustion: a fighter on its second bar with no vitality left enters the timed special state
// (unless the special mode kFightHaltWord runs); with kRecSpecialCountdown at 300 or more the
// recovery set-up runs and
// the script jumps to the word behind the header, otherwise it goes on behind it.
VT_ROUTINE(exhaustion, 0x88007228, 0x88007284) {
  lhu(a0, kRecVitality, fp, 0x88007228);
  sw(zero, kRecWalkPhase, fp);
  charge(3);
  if (r(a0) == 0) {
    lbu(a0, kRecSecondBar, fp, 0x88007238);
    charge(2);
    if (r(a0) != 0) {
      set(a0, ram16(kFightHaltWord));
      charge(3);
      if (r(a0) == 0 && !call(func_88003134, 0x88007250)) return in_turn();
    }
  }
  lhu(a0, kRecSpecialCountdown, fp, 0x88007250);
  set(a1, (r(a1) + 8) & ~3u);
  sltiu(at, a0, 300);
  charge(5);
  if (r(at) != 0) return tail(func_88007220);
  lw(a1, -4, a1, 0x88007268);
  charge(2);
  if (!call(func_88007284, 0x88007274)) return in_turn();
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88007228, exhaustion)

// Recovery set-up: the other fighter's cue kRecNoticeIndex = 40 when the random draw AND 7 is 0,
// kFightFlagByte is 0, neither fighter is character 11 and the knock-out value kRecKnockOutValue
// is set, else 39; its kRecNoticeValue = (level XOR 0x3f) + 20; then bit 4 of kRecFlags cleared,
// kRecSpecialFlag = 1, kRecRecovering = 1, kRecExhaustionHold = 180. Keeps a1.
VT_ROUTINE(recovery_setup, 0x88007284, 0x88007348) {
  const u32 record = r(fp);
  // a1 and ra kept on the guest stack, a1 stored first; both stores report the pc of the first.
  at_pc(0x88007288);
  push_frame(8, {a1, ra}, 0, Slots::kDown);
  set(a1, script::other_by_record(*this));
  charge(3);
  if (!call(func_88005bdc, 0x880072a4)) return in_turn();
  set(a0, kDefaultCue);
  andi(a3, a2, 7);
  charge(2);
  bool recovery = r(a3) == 0;
  if (recovery) {
    set(a3, ram8(kFightFlagByte));
    charge(3);
    recovery = r(a3) == 0;
  }
  if (recovery) {
    lbu(a3, kRecState, fp, 0x880072c0);
    charge(3);
    recovery = r(a3) != kCharacterWithoutRecovery;
  }
  if (recovery) {
    lbu(a3, kRecState, a1, 0x880072cc);
    charge(3);
    recovery = r(a3) != kCharacterWithoutRecovery;
  }
  if (recovery) {
    lbu(a3, kRecKnockOutValue, fp, 0x880072d8);
    charge(2);
    recovery = r(a3) != 0;
  }
  if (recovery) {
    set(a0, kRecoveryCue);
    charge(1);
  }
  sb(a0, kRecNoticeIndex, a1, 0x880072e8);
  set(a3, ram8(kOpponentLevel));
  xori(a3, a3, 0x3f);
  addiu(a3, a3, 20);
  sb(a3, kRecNoticeValue, a1);
  lbu(a3, kRecFlags, fp, 0x88007300);
  andi(a3, a3, 0xef);
  sb(a3, kRecFlags, fp);
  pop_frame(8, {ra, a1});
  set(a3, 1);
  store8(record + kRecSpecialFlag, 1);
  store8(record + kRecRecovering, 1);
  set(a3, 180);
  store8(record + kRecExhaustionHold, 180);
  charge(16);
  return ret();
}
VT_ENTRY(88007284, recovery_setup)

}  // namespace vt::gen
