// The effects of a hit: blocks of hit::ResolutionCode (the runner is in resolution.cpp). The
// fighter that was hit gets the effect bytes that drive its particles, a spark through the spark
// spawner (whose own code lies between these blocks), maybe a type-20 record thrown from the
// attacker, one character sound each for it and the attacker, and the hit's points go to the
// credited fighter. Then the pass goes on with the next attack entry.
#include "gen/hit/resolution_code.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen::hit {
namespace {

constexpr u32 kThrownType = 20;
constexpr u32 kEffectEntrySize = 8;
constexpr u32 kEffectHeightFromDescriptor = 0x40;  // kDescAbsorb bit 6
constexpr s32 kQuietVelocity = 0xf01;  // from this upward velocity no random number is drawn
constexpr u32 kPopUpCombo = 4;
constexpr u32 kPopUp = 240;

}  // namespace

// The target's effect bytes by the descriptor's kDescEffects.
kit::Transfer ResolutionCode::effects() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 kind = load8(r(t5) + kDescEffects, kEffects);
  charge(3);
  if (kind == 0) return {kSpark};
  const u32 entry = kHitEffectEntries + (kind & 15) * kEffectEntrySize;
  const u8 frames = load8(entry, 0x8800a2fc);
  store8(target + kRecEffectFrames, frames, 0x8800a300);
  const u8 pacing = load8(entry + 1, 0x8800a304);
  store8(target + kRecEffectPacing, pacing, 0x8800a308);
  const u32 absorb = load8(r(t5) + kDescAbsorb, 0x8800a30c);
  charge(12);
  u32 h;
  if ((absorb & kEffectHeightFromDescriptor) != 0) {
    h = load8(r(t5) + kDescKindHeight, 0x8800a318);
    charge(2);
  } else {
    const s32 above = load_s32(attacker + kRecHeight, 0x8800a320);
    const s32 below = load_s32(target + kRecHeight, 0x8800a324);
    const s32 d = static_cast<s32>(static_cast<u32>(above) - static_cast<u32>(below));
    h = d < 0 ? 0 : static_cast<u32>(d) >> 8;
    charge(6);
  }
  store8(target + kRecEffectHeight, static_cast<u8>(h), 0x8800a33c);
  u32 colour;
  if ((kind >> 4) != 0) {
    colour = load8(kHitEffectColours + (kind >> 4), 0x8800a34c);
  } else {
    colour = load8(attacker + kRecParticleColour, 0x8800a354);
  }
  const u32 bank = load8(entry + 2, 0x8800a358);
  store8(target + kRecEffectColour, static_cast<u8>(colour + (bank << 5)), 0x8800a36c);
  charge(12);
  return {kSpark};
}

// The spark, when the descriptor has one: the spawner gets it in t6 and kDescSparkParam in t5.
kit::Transfer ResolutionCode::spark() {
  set(t6, load8(r(t5) + kDescSpark, kSpark));
  charge(3);
  if (r(t6) == 0) return {kThrown, 0x8800a380};
  set(t5, load8(r(t5) + kDescSparkParam, 0x8800a388));
  charge(2);
  return {kSparkDone, 0, func_8800a398};
}

// The descriptor of the effects back in t5; a type-20 record for a descriptor with a throw speed
// unless the target refuses it.
kit::Transfer ResolutionCode::thrown() {
  set(t5, ram32(kDescriptorInUse));
  const u32 refuses = load8(r(fp) + kRecNoThrow, 0x8800a534);
  charge(4);
  if (refuses != 0) return {kSounds, 0x8800a538};
  set(t7, load_s8(r(t5) + kDescKindSpeed, 0x8800a540));
  charge(3);
  if (r(t7) == 0) return {kSounds, 0x8800a544};
  charge(2);
  return {kThrownRecord, 0, func_880053f4};
}

// The type-20 record (in a2): thrown along the fighters' direction (away from the credited
// fighter), from the attacker's place at the descriptor's height offset.
kit::Transfer ResolutionCode::thrown_record() {
  const u32 record = r(a2);
  const u32 attacker = r(t4);
  set(t6, ram32(kDirectionX));
  set(s0, ram32(kDirectionY));
  charge(6);
  if (ram32(kReactionTakenFlag) != kObjectRecords) {
    set(t6, 0u - r(t6));
    set(s0, 0u - r(s0));
    charge(2);
  }
  set(t7, r(t7) << 8);
  charge(2);
  if (s(t7) < 0) {
    set(t7, 0u - r(t7));
    set(t6, 0u - r(t6));
    set(s0, 0u - r(s0));
    charge(3);
  }
  store16(record + kRecPushX, static_cast<u16>(r(t6)), 0x8800a590);
  store16(record + kRecPushImpulse, static_cast<u16>(r(t7)), 0x8800a594);
  store32(record + kRecPushY, r(s0), 0x8800a598);
  store8(record + kRecParticleColour, ram8(kRenderParamBytes + kHitBuilt), 0x8800a5a0);
  store8(record + kRecState, kThrownType, 0x8800a5a8);
  const u32 x = load32(attacker + kRecX, 0x8800a5ac);
  store32(record + kRecX, x, 0x8800a5b0);
  const u32 y = load32(attacker + kRecY, 0x8800a5b4);
  store32(record + kRecY, y, 0x8800a5b8);
  set(t0, load8(r(t5) + kDescKindHeight, 0x8800a5bc));
  charge(16);
  if (r(t0) >= 240) {
    set(t0, 0u - (r(t0) ^ 0xff));
    charge(2);
  }
  const u32 height = load32(attacker + kRecHeight, 0x8800a5d0);
  store32(record + kRecHeight, height + (r(t0) << 8), 0x8800a5dc);
  const u32 kind = load8(r(t5) + kDescKind, 0x8800a5e0);
  const u8 thrown_kind = load8(kHitKindTable + (kind & 15), 0x8800a5ec);
  store8(record + kRecThrownKind, thrown_kind, 0x8800a5f0);
  const u8 facing = load8(attacker + kRecFacing, 0x8800a5f4);
  store8(record + kRecFacing, facing, 0x8800a5f8);
  charge(14);
  if ((kind & 0xe0) != 0) {
    ram16(kShakeList, static_cast<u16>((kind >> 5) & 7));
    charge(4);
  }
  return {kSounds};
}

// A random number is drawn (and not used) unless a projectile hit or the target flies up fast.
kit::Transfer ResolutionCode::sounds() {
  const u32 type = load8(r(t4) + kRecState, kSounds);
  charge(3);
  if (type == kProjectileType) return {kTargetSound, 0x8800a634};
  const s32 velocity = load_s32(r(fp) + kRecVelocity, 0x8800a63c);
  charge(4);
  if (velocity >= kQuietVelocity) return {kTargetSound, 0x8800a644};
  charge(2);
  return {kTargetSound, 0, func_88005bdc};
}

// The target's sound: its character, player and the descriptor's group kDescTargetSound.
kit::Transfer ResolutionCode::target_sound() {
  set(a1, kObjectRecords - r(fp));
  set(v1, load8(r(fp) + kRecState, 0x8800a664));
  set(a0, load8(r(t5) + kDescTargetSound, 0x8800a66c));
  charge(6);
  return {kAttackerSound, 0, func_88003d7c};
}

// The attacker's sound (a projectile's owner's character and player), group kDescAttackerSound.
kit::Transfer ResolutionCode::attacker_sound() {
  const u32 attacker = r(t4);
  set(v1, load8(attacker + kRecState, kAttackerSound));
  set(a1, kObjectRecords - attacker);
  charge(5);
  if (r(v1) == kProjectileType) {
    set(v1, load8(attacker + kRecCharacter, 0x8800a690));
    set(a1, load8(attacker + kRecOwner, 0x8800a694));
    charge(3);
  }
  set(a0, load8(r(t5) + kDescAttackerSound, 0x8800a69c));
  charge(2);
  return {kPoints, 0, func_88003d7c};
}

// The forced-contact word cleared; the hit's points to the credited fighter (its points before
// the combo kept while the combo is young, the pop-up from the fourth hit).
kit::Transfer ResolutionCode::points() {
  ram32(kFightMarkByte, 0);
  const u32 n = load8(r(t5) + kDescPoints, 0x8800a6ac);
  charge(5);
  if (n == 0) return {kNextEntry, 0x8800a6b0};
  set(a1, ram32(kReactionTakenFlag));
  set(v1, load_s16(kHitPointTable + 2 * n, 0x8800a6c0));
  set(a0, load32(r(a1) + kRecCombatPoints, 0x8800a6c8));
  const u32 combo = ram8(kComboCount);
  charge(10);
  if (combo < 2) {
    store32(r(a1) + kRecComboStartPoints, r(a0), 0x8800a6dc);
    charge(1);
  }
  if (combo >= kPopUpCombo) {
    const u32 popup = load8(r(a1) + kRecPopUp, 0x8800a6e8);
    charge(4);
    if ((popup & 15) != 0) {
      store8(r(a1) + kRecPopUp, kPopUp, 0x8800a6f4);
      charge(2);
    }
  }
  store32(r(a1) + kRecCombatPoints, r(a0) + r(v1), 0x8800a710);
  charge(3);
  return {kNextEntry, 0x8800a6b0};
}

}  // namespace vt::gen::hit
