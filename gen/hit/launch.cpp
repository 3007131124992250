// The launch and push of a hit: blocks of hit::ResolutionCode (the runner is in resolution.cpp).
// The fighter that was hit gets a vertical launch and a push from its descriptor, or one of the
// fixed sets of a knock-out of airborne reaction 20 or of reaction 20 itself; a flying attacker
// may damp both pushes; the push points away from the attacker (rotated a little in game mode 6);
// the attacker gets a follow-up push when its player holds the stick forwards, and its own launch.
#include "gen/hit/resolution_code.h"
#include "gen/vars/fighter.h"
#include "gen/vars/hit.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/scene.h"

namespace vt::gen::hit {
namespace {

constexpr u32 kObjectTypes = 16;  // record types from here on are objects, not characters
constexpr u32 kFlyingAttack = 0x30;  // attacker kRecFlags: both bits damp the pushes in the air
constexpr u32 kChasing = 0x04;  // attacker kRecFlags bit 2: reaction 20 carries on the attacker's motion
constexpr u32 kRotatingMode = 6;
constexpr s32 kRotatingLaunch = 4;
constexpr u32 kRotationHoldoff = 120;
constexpr u32 kRightHeld = 0x200;
constexpr u32 kLeftHeld = 0x100;

// The fixed pushes: continuing scale (low half) and its decrease (high half), velocity, gravity.
struct Launch {
  u32 push;
  u32 velocity;
  u32 gravity;
};
constexpr Launch kKnockOutLaunch{0x00100500, 0x700, 0x80};
constexpr Launch kCharacter11Launch{0x00020600, 0x500, 0x90};
constexpr Launch kGroundLaunch{0x00080400, 0x500, 0x70};
constexpr Launch kHeavyLaunch{0x00020300, 0x600, 0x60};
constexpr Launch kBackLaunch{0x00080300, 0x380, 0x78};

}  // namespace

// The target's launch and push by the descriptor's launch byte and the airborne reaction.
kit::Transfer ResolutionCode::launch() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  set(t6, load_s8(r(t5) + kDescLaunch, kLaunch));
  const u32 f = ram8(kAirborneReaction);
  charge(6);
  enum class Path { PushOnly, Launch, Fixed, Reaction20 } path;
  if (s(t6) == 0) {
    path = f == kAirReaction20KnockedOut ? Path::Fixed : f == kAirReaction20 ? Path::Reaction20 : Path::PushOnly;
    charge(4);
  } else if (s(t6) > 0 && s(t6) < 5) {
    path = f == kAirReaction20 ? Path::Reaction20 : f == kAirReaction20KnockedOut ? Path::Fixed : Path::Launch;
    charge(6);
  } else {
    path = Path::Launch;
    charge(2);
  }

  const auto three_values = [&](const Launch& l) -> kit::Transfer {
    store32(target + kRecPushScale, l.push, 0x88009f98);
    store32(target + kRecVelocity, l.velocity, 0x88009f9c);
    store32(target + kRecGravity, l.gravity, 0x88009fa0);
    charge(7);
    return {kDamping};
  };
  const auto push_only = [&]() -> kit::Transfer {
    const u32 b = load8(r(t5) + kDescPush, 0x88009f70);
    store16(target + kRecPushScale, static_cast<u16>((b & 15) << 8), 0x88009f7c);
    store16(target + kRecPushImpulse, static_cast<u16>((b >> 4) << 8), 0x88009f84);
    const u32 decay = load8(r(t5) + kDescPushDecay, 0x88009f88);
    store16(target + kRecPushDecay, static_cast<u16>(decay), 0x88009f8c);
    charge(10);
    return {kDamping};
  };

  switch (path) {
    case Path::Launch: {
      store32(target + kRecVelocity, r(t6) << 8, 0x88009f5c);
      const u32 half = load8(r(t5) + kDescGravity, 0x88009f64);
      store32(target + kRecGravity, half << 1, 0x88009f6c);
      charge(6);
      return push_only();
    }
    case Path::PushOnly:
      return push_only();
    case Path::Fixed:
      return three_values(kKnockOutLaunch);
    case Path::Reaction20:
      break;
  }

  const u32 type = load8(attacker + kRecState, 0x88009fb0);
  charge(4);
  if (type == 11) return three_values(kCharacter11Launch);
  const u32 above = load32(attacker + kRecAboveGround, 0x88009fc4);
  charge(5);
  if (above == 0 || type >= 17) return three_values(kGroundLaunch);
  const u32 gravity = load8(r(t5) + kDescGravity, 0x88009fd8);
  charge(4);
  if (gravity == 1) return three_values(kHeavyLaunch);
  const u32 flags = load8(attacker + kRecFlags, 0x88009fe8);
  charge(4);
  if ((flags & kChasing) == 0) return push_only();

  const s32 own = load_s32(attacker + kRecVelocity, 0x88009ff8);
  store32(attacker + kRecVelocity, static_cast<u32>((own + 0x300) >> 1), 0x8800a000);
  s32 v = (load_s32(target + kRecVelocity, 0x8800a004) + 0x500) >> 1;
  if (v < 0x141) v = 0x140;
  store32(target + kRecVelocity, static_cast<u32>(v), 0x8800a018);
  const s32 w = load_s16(attacker + kRecSpeed, 0x8800a01c);
  charge(14);
  if (w < 0) return three_values(kBackLaunch);
  store16(target + kRecPushScale, static_cast<u16>(w == 0 ? 0x3c0 : (w >> 1) + 0x240), 0x8800a040);
  store16(attacker + kRecSpeed, static_cast<u16>(w >> 2), 0x8800a048);
  store16(target + kRecPushDecay, 8, 0x8800a04c);
  store32(target + kRecGravity, 0x80, 0x8800a054);
  charge(12);
  return {kDamping};
}

// A flying attack damps both pushes by a quarter while either fighter is off the ground.
kit::Transfer ResolutionCode::damping() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  const u32 flags = load8(attacker + kRecFlags, kDamping);
  charge(5);
  if ((flags & kFlyingAttack) != kFlyingAttack) return {kPushDirection};
  bool airborne = load32(target + kRecAboveGround, 0x8800a108) != 0;
  charge(3);
  if (!airborne) {
    airborne = load32(attacker + kRecAboveGround, 0x8800a110) != 0;
    charge(3);
  }
  if (!airborne) return {kPushDirection};
  u32 pc = 0x8800a11c;
  for (const u32 record : {target, attacker}) {
    const s32 x = load_s16(record + kRecPushScale, pc);
    store16(record + kRecPushScale, static_cast<u16>(x - (x >> 2)), pc + 12);
    pc += 16;
  }
  charge(8);
  return {kPushDirection};
}

// An object attacker hands on its own direction; a fighter's points from it towards the target,
// rotated by a sixteenth of a turn in game mode 6 (held off by the countdown it sets).
kit::Transfer ResolutionCode::push_direction() {
  const u32 attacker = r(t4);
  const u32 type = load8(attacker + kRecState, kPushDirection);
  charge(4);
  if (type >= kObjectTypes) {
    const u32 x = load32(attacker + kRecPushX, 0x8800a14c);
    const u32 y = load32(attacker + kRecPushY, 0x8800a150);
    store32(r(fp) + kRecPushX, x, 0x8800a154);
    store32(r(fp) + kRecPushY, y, 0x8800a158);
    charge(5);
    return {kAttackerLaunch, 0x8800a15c};
  }
  set(t6, ram32(kDirectionX));
  set(t7, ram32(kDirectionY));
  charge(6);
  if (attacker != kObjectRecords) {
    set(t6, 0u - r(t6));
    set(t7, 0u - r(t7));
    charge(2);
  }
  set(a3, r(t6));
  set(t0, r(t7));
  charge(5);
  if (ram8(kGameMode) != kRotatingMode) return {kPushStore, 0x8800a180};
  const s32 launch = load_s8(r(t5) + kDescLaunch, 0x8800a188);
  charge(4);
  if (launch < kRotatingLaunch) return {kPushStore, 0x8800a18c};
  charge(3);
  if (ram8(kEffectHoldoff) != 0) return {kPushStore, 0x8800a198};

  set(sp, r(sp) - 40);
  store32(r(sp) + 8, r(t2), 0x8800a1a0);
  set(t2, ram8(kCameraSideFlag));
  ram8(kEffectHoldoff, kRotationHoldoff);
  const Reg saved[] = {ra, a2, t4, s4, s5, s6, s7, t8, t9};
  const u32 offsets[] = {0, 4, 12, 16, 20, 24, 28, 32, 36};
  for (u32 i = 0; i < 9; ++i) {
    store32(r(sp) + offsets[i], r(saved[i]), 0x8800a1b0 + 4 * i);
  }
  set(t1, r(t2) != 0 ? 240 : 16);
  charge(20);
  return {kRotated, 0, func_8800c470};
}

// The registers back from the rotation's frame.
kit::Transfer ResolutionCode::rotated() {
  pop_frame(40, {ra, a2, t2, t4, s4, s5, s6, s7, t8, t9}, kRotated);
  return {kPushStore};
}

// The target's push direction; the attacker's follow-up push (unrotated) when its player holds
// the stick the way it faces.
kit::Transfer ResolutionCode::push_store() {
  const u32 target = r(fp);
  const u32 attacker = r(t4);
  store16(target + kRecPushX, static_cast<u16>(r(a3)), kPushStore);
  store16(target + kRecPushY, static_cast<u16>(r(t0)), 0x8800a244);
  set(a3, load_s16(kPlayerInputTable + ((attacker - kObjectRecords) >> 6), 0x8800a250));
  const s32 facing = load_s8(attacker + kRecFacing, 0x8800a258);
  const u32 mask = facing > 0 ? kRightHeld : kLeftHeld;
  charge(12);
  if ((r(a3) & mask) == 0) return {kAttackerLaunch};
  const u32 b = load8(r(t5) + kDescFollowPush, 0x8800a26c);
  charge(3);
  if (b == 0) return {kAttackerLaunch};
  const u32 held = load8(target + kRecWallCountdown, 0x8800a274);
  charge(3);
  if (held != 0) return {kAttackerLaunch};
  store16(attacker + kRecPushX, static_cast<u16>(r(t6)), 0x8800a280);
  store16(attacker + kRecPushY, static_cast<u16>(r(t7)), 0x8800a284);
  const u32 decay = load8(r(t5) + kDescFollowDecay, 0x8800a288);
  store16(attacker + kRecPushDecay, static_cast<u16>(decay), 0x8800a28c);
  store16(attacker + kRecPushScale, static_cast<u16>((b & 15) << 8), 0x8800a298);
  store16(attacker + kRecPushImpulse, static_cast<u16>((b >> 4) << 8), 0x8800a2a0);
  charge(12);
  return {kAttackerLaunch};
}

// The attacker's own launch.
kit::Transfer ResolutionCode::attacker_launch() {
  const s32 v = load_s8(r(t5) + kDescAttackerLaunch, kAttackerLaunch);
  charge(3);
  if (v == 0) return {kEffects};
  store32(r(t4) + kRecVelocity, static_cast<u32>(v) << 8, 0x8800a2d0);
  const u32 half = load8(r(t5) + kDescAttackerGravity, 0x8800a2d4);
  store32(r(t4) + kRecGravity, half << 1, 0x8800a2dc);
  charge(6);
  return {kEffects};
}

}  // namespace vt::gen::hit
