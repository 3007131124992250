// The reactions of a hit that took damage: blocks of hit::ResolutionCode (the runner is in
// resolution.cpp). A knock-out zeroes the vitality and may start reaction 18 (for airborne
// reaction 20) and the alternate reaction of a built descriptor; a heavy projectile combo also
// starts the alternate reaction, which rewrites the built descriptor; the knock-out is recorded
// in the fight flag bytes and both fighters' kRecHitParameter; high stun or exhaustion counters start the
// stun reaction (reaction 47 for a knocked-out computer-driven character 11); then the launch.
#include "gen/hit/resolution_code.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen::hit {
namespace {

constexpr u32 kKnockOutReaction = 18;
constexpr u32 kCharacter11Reaction = 47;
constexpr u32 kHeavyCombo = 4;  // combo count from which a projectile's hit takes the alternate
constexpr u32 kKnockOutMark = 90;  // both fighters' kRecHitParameter: no longer tested as targets
constexpr s32 kStunLimit = 101;
constexpr u32 kExhaustionLimit = 350;
constexpr s32 kLightLaunch = 3;  // kDescLaunch below this allows the stun reaction
constexpr u32 kSlowMotion = 0x00600060;  // time scale and script speed both 96
constexpr u32 kPlayerControlStride = 4;  // kPlayer1Drive to kPlayer2Drive

// The record that is neither of the fighter pair's `target`.
constexpr u32 other_fighter(u32 target) { return target == kObjectRecords ? kObjectRecord1 : kObjectRecords; }

}  // namespace

// Standing: a projectile's heavy combo hit outside the special modes takes the alternate
// reaction; otherwise (and after it) the stun check.
kit::Transfer ResolutionCode::vitality_sign() {
  charge(2);
  if (s(t6) < 0) return {kKnockedOut};
  set(a0, ram8(kRenderParamBytes + kHitBuilt));
  charge(3);
  if (r(a0) != 0) return {kStunCheck, 0x88009c64};
  set(a0, load8(r(t4) + kRecState, 0x88009c6c));
  charge(3);
  if (r(a0) != kProjectileType) return {kStunCheck, 0x88009c70};
  set(a0, load8(other_fighter(r(fp)) + kRecState, 0x88009c80));
  charge(9);
  if (r(a0) == 10 || r(a0) == 7 || r(a0) == 6) return {kStunCheck, 0x88009c98};
  charge(6);
  if (ram8(kFightFlag) != 0 || ram16(kFightHaltWord) != 0) return {kStunCheck, 0x88009cb0};
  charge(4);
  if (ram8(kComboCount) < kHeavyCombo) return {kStunCheck, 0x88009cc0};
  set(a0, load8(r(t5) + kDescAlternate, 0x88009cd8));
  charge(3);
  if (r(a0) == 0) return {kStunCheck, 0x88009cdc};
  set(a2, 0);
  charge(1);
  return {kAlternate, 0x88009ce0};
}

// Knocked out: the vitality 0, and reaction 18 for a hit whose airborne reaction was 20.
kit::Transfer ResolutionCode::knocked_out() {
  store16(r(fp) + kRecVitality, 0, kKnockedOut);
  charge(4);
  if (ram8(kAirborneReaction) != kAirReaction20) return {kKnockOutAlternate};
  ram8(kAirborneReaction, kAirReaction20KnockedOut);
  set(a2, kKnockOutReaction);
  charge(4);
  return {kKnockOutAlternate, 0, func_88006598};
}

// Through the built descriptor the knock-out takes the alternate reaction (a2 non-zero).
kit::Transfer ResolutionCode::knock_out_alternate() {
  set(a2, ram8(kRenderParamBytes + kHitBuilt));
  charge(3);
  if (r(a2) == 0) return {kKnockOutFollowUp, 0x88009d2c};
  set(a0, load8(r(t5) + kDescAlternate, 0x88009d34));
  charge(3);
  if (r(a0) == 0) return {kKnockOutFollowUp, 0x88009d38};
  return {kAlternate};
}

// The alternate descriptor (number a0 of the attacker's array) rewrites the built descriptor,
// which stays in t5, and starts its reaction; a2 (kept on the stack) says which branch came.
kit::Transfer ResolutionCode::alternate() {
  set(t6, ram32(kDescriptorBase) + (r(a0) << 5));
  push_frame(8, {ra, a2}, 0x88009d54);
  set(t5, kBuiltDescriptor);
  charge(6);
  if (r(a2) != 0) {
    ram8(kFreezeRequest, static_cast<u8>(ram8(kFreezeRequest) + 10));
    charge(3);
  }
  for (u32 i = 0; i < 4; ++i) {
    const u8 b = load8(r(t6) + kDescPush + i, 0x88009d70 + 8 * i);
    store8(kBuiltDescriptor + kDescPush + i, b, 0x88009d74 + 8 * i);
  }
  set(a2, ram32(kChosenDescriptor));
  const u32 kept[] = {kDescAttackerSound, kDescAbsorb, kDescEffects};
  for (u32 i = 0; i < 3; ++i) {
    const u8 b = load8(r(a2) + kept[i], 0x88009d98 + 8 * i);
    store8(kBuiltDescriptor + kept[i], b, 0x88009d9c + 8 * i);
  }
  set(a2, load8(r(t6) + kDescReaction, 0x88009dc0));
  charge(18);
  return {kAlternateDone, 0, func_88006598};
}

kit::Transfer ResolutionCode::alternate_done() {
  pop_frame(8, {a2, ra}, kAlternateDone, Slots::kDown);
  charge(2);
  if (r(a2) == 0) return {kStunCheck, 0x88009dd4};
  return {kKnockOutFollowUp, 0x88009dd4};
}

// The knock-out recorded: the fight flag bytes and both fighters' kRecHitParameter; a computer-driven
// character 11 starts its own knock-out sequence.
kit::Transfer ResolutionCode::knock_out_follow_up() {
  const u32 target = r(fp);
  set(a0, load8(target + kRecKnockOutValue, kKnockOutFollowUp));
  charge(3);
  if (r(a0) == 0) return {kStunCheck, 0x88009de0};
  ram8(kTimerHoldByte, static_cast<u8>(r(a0)));
  ram8(kArenaOutMarks, static_cast<u8>(r(a0)));
  charge(7);
  if (ram8(kFightFlag) != 0) return {kStunCheck, 0x88009df8};
  ram8(kObjectRecords + kRecHitParameter, kKnockOutMark);
  ram8(kObjectRecord1 + kRecHitParameter, kKnockOutMark);
  const u32 character = load8(target + kRecState, 0x88009e0c);
  charge(8);
  if (character != 11) return {kStunReaction, 0x88009e10};
  set(a2, (target - kObjectRecords) >> 8);
  set(t7, load8(kPlayer1Drive + kPlayerControlStride * r(a2), 0x88009e20));
  charge(6);
  if (r(t7) == 0) return {kStunReaction, 0x88009e24};
  set(t7, 1);
  ram16(kGroundOverrideRecord, static_cast<u16>(r(a2)));
  ram16(kGroundLevel, 1);
  set(t6, load_s8(r(t5) + kDescLaunch, 0x88009e40));
  charge(9);
  if (s(t6) < kLightLaunch) {
    set(a2, kCharacter11Reaction);
    charge(2);
    return {kCountdownValue, 0, func_88006598};
  }
  ram8(kGroundOverrideFlag, 1);
  store32(target + kRecTimeScale, kSlowMotion, 0x88009e5c);
  const u32 flags = load8(target + kRecOutFlags, 0x88009e60);
  store8(target + kRecOutFlags, static_cast<u8>(flags | kOutFlagKnockedOut), 0x88009e68);
  store8(target + kRecLandingHold, 100, 0x88009e70);
  charge(12);
  return {kStunReaction, 0x88009e74};
}

// A high stun counter, or a high exhaustion counter on a combo's first hit, starts the stun
// reaction; otherwise the launch.
kit::Transfer ResolutionCode::stun_check() {
  charge(3);
  if (s(t7) >= kStunLimit) return {kStunReaction, 0x88009e9c};
  charge(3);
  if (ram8(kComboCount) >= 2) return {kLaunch, 0x88009ea8};
  const u32 exhaustion = load16(r(fp) + kRecExhaustion, 0x88009eb4);
  charge(4);
  if (exhaustion >= kExhaustionLimit) return {kStunReaction, 0x88009ebc};
  return {kLaunch, 0x88009ebc};
}

// Only a light launch takes the stun descriptor (kept in t5) and its reaction.
kit::Transfer ResolutionCode::stun_reaction() {
  const s32 launch = load_s8(r(t5) + kDescLaunch, kStunReaction);
  charge(4);
  if (launch >= kLightLaunch) return {kCountdownValue};
  set(t5, ram32(kStunDescriptor));
  set(a2, load8(r(t5) + kDescReaction, 0x88009ee0));
  charge(4);
  return {kCountdownValue, 0, func_88006598};
}

// The countdown request by the knock-out value (a zero one adds 10), and the chosen descriptor
// for the effects.
kit::Transfer ResolutionCode::countdown_value() {
  const u32 value = load8(r(fp) + kRecKnockOutValue, kCountdownValue);
  if (value >= 86) {
    set(a2, 8);
  } else if (value != 0) {
    set(a2, 2);
  } else {
    set(a2, ram8(kFreezeRequest) + 10);
  }
  ram8(kFreezeRequest, static_cast<u8>(r(a2)));
  ram32(kDescriptorInUse, ram32(kChosenDescriptor));
  charge(14);
  return {kLaunch};
}

}  // namespace vt::gen::hit
