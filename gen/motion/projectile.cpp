// The type-18 projectile: its set-up on the owner's position and its per-frame body, which hands
// classes 20 and 21 to the orbiting object, steers class 22 after the target until it turns into
// a class-20 object, releases class 11 by the owner, bounces the fused sub-kind, takes impacts
// through projectile_impact_table, and leaves trails and bursts on its visible frames.
#include "gen/fighter/in_place.h"
#include "gen/guest.h"
#include "gen/motion/objects.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using objects::owner_of;

constexpr u32 kType18 = 18;
constexpr u32 kSeeking = 22;
constexpr u32 kReleased = 11;
constexpr u32 kTrail = 10;
constexpr u32 kBurstTrail = 0;
constexpr u32 kOrbiting = 20;
constexpr u32 kFused = 1;
constexpr u32 kTracking = 2;
constexpr u32 kStrongImpact = 0x80;
constexpr u32 kImpact = 0x40;
constexpr u32 kStrongVariant = 0x20;
constexpr u32 kOwnerLifted = 0x10;
constexpr u32 kObjectDrawMode = 96;
constexpr u32 kNormalSpeeds = 0x01000100;
constexpr u32 kStartAboveGround = 0x4000;
constexpr u32 kGroundImpactSound = 505;
constexpr u32 kFuseSpeed = 1664;
constexpr u32 kImpactSpeedBase = 1664;

u32 target_of(kit::Cpu& c) { return kObjectRecord1 - (c.load8(c.r(fp) + kRecOwner) << 8); }

// The end sequence at 0x8800459c: the attacks cancelled, every link to the record dropped, then
// on into 0x880045ac, which frees the record.
kit::Exit end_projectile(kit::Cpu& c) {
  if (!c.jal_to(func_88005430, 0x880045a4)) return c.in_turn();
  if (!c.jal_to(func_88005480, 0x880045ac)) return c.in_turn();
  return c.tail(func_880045ac);
}

// The conversion into a class-20 orbiting object with launch countdown p, continuing in the
// orbiting object's code at 0x880050d8. The guest re-reads kRecRadiusTarget until it is not 0; the loop keeps
// its service check, so that a record without it hangs as the game does while vertical blanks
// and the frame callback go on.
kit::Exit convert(kit::Cpu& c, u32 p) {
  const u32 record = c.r(fp);
  c.store8(record + kRecLaunchCountdown, static_cast<u8>(p), 0x880047d4);
  c.store8(record + kRecClass, kOrbiting);
  c.store8(record + kRecFlags, 0);
  c.store32(record + kRecAnchorX, c.load32(record + kRecX));
  c.store32(record + kRecAnchorY, c.load32(record + kRecY));
  c.charge(8);
  if (!c.jal_to(func_88005430, 0x880047f4)) return c.in_turn();
  for (;;) {
    c.lhu(a0, kRecRadiusTarget, fp, 0x880047f4);
    c.charge(3);
    if (c.r(a0) != 0) break;
    c.flush();
    c.check(0x880047f8);
  }
  c.charge(1);
  return objects::orbit(c, 0x880050d8);
}

// The off-screen rule: class 22 turns into a class-20 object, any other class ends.
kit::Exit off_screen(kit::Cpu& c) {
  const u32 cls = c.load8(c.r(fp) + kRecClass, 0x8800488c);
  c.charge(3);
  if (cls != kSeeking) return end_projectile(c);
  c.store16(c.r(fp) + kRecLaunchSpeed, 0);
  c.charge(1);
  return convert(c, 40);
}

// The particle burst at the projectile with t2..t4 = x, y, height + `lift`, both colour bytes from
// kRecParticleColour, s6, t9 and k0 as the caller left them; returns to `back`.
bool burst_here(kit::Cpu& c, u32 lift, u32 back) {
  const u32 record = c.r(fp);
  c.set(t2, c.load32(record + kRecX));
  c.set(t3, c.load32(record + kRecY));
  c.set(t4, c.load32(record + kRecHeight) + lift);
  c.set(t5, c.load8(record + kRecParticleColour) * 257);
  c.charge(7);
  return c.jal_to(func_8800ad0c, back);
}

// The impact table step, with s6, t9 and k0 set: the half of the record's entry chosen by bit 7
// gives the new script, a sound and a burst; no script ends the projectile.
kit::Exit impact_table(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const s32 flags = c.load_s8(record + kRecFlags, 0x88004b3c);
  const u32 half = kProjectileImpactTable + 16 * c.load8(record + kRecImpactIndex) + (flags >= 0 ? 8 : 0);
  c.set(s6, c.r(s6) & 0x7f80);
  c.store32(record + kRecScript, c.load32(half));
  const u32 sound = c.load16(half + 4);
  c.charge(12);
  if (sound != 0) {
    c.set(a0, sound);
    if (!c.jal_to(func_88003e08, 0x88004b64)) return c.in_turn();
  }
  const u32 quiet = c.load16(half + 6, 0x88004b64);
  c.charge(3);
  if (quiet == 0 && !burst_here(c, 1024, 0x88004b90)) return c.in_turn();
  c.charge(3);
  if (c.load32(record + kRecScript, 0x88004b90) == 0) return end_projectile(c);
  c.store8(record + kRecFlags, static_cast<u8>(c.load8(record + kRecFlags) & 0x3f));
  c.charge(3);
  if (!c.jal_to(func_88005480, 0x88004bac)) return c.in_turn();
  if (!c.jal_to(func_88005430, 0x88004bb4)) return c.in_turn();
  c.charge(2);
  return c.tail(func_88002088);
}

// The steps of the last push, shifted right by `shift`, into t9 and k0.
void push_steps(kit::Cpu& c, u32 shift) {
  c.set(t9, static_cast<u32>(c.ram_s32(kPushStep) >> shift));
  c.set(k0, static_cast<u32>(c.ram_s32(kPushStep + 4) >> shift));
  c.charge(4 + (shift != 0 ? 2 : 0));
}

// An impact of a projectile without a sub-kind of its own: the strong impact's extra pushes and
// burst velocity, then the impact table.
kit::Exit plain_impact(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const u32 f = c.load8(record + kRecFlags, 0x88004cf8);
  c.set(t9, 0);
  c.set(k0, 0);
  c.charge(5);
  if ((f & kStrongImpact) != 0 && (f & kStrongVariant) == 0) {
    c.set(s6, 6144);
    if (!c.jal_to(func_880041a0, 0x88004d34)) return c.in_turn();
    if (!c.jal_to(func_88004188, 0x88004d3c)) return c.in_turn();
    c.set(s6, c.load8(record + kRecImpactBonus, 0x88004d3c));
    push_steps(c, 0);
    c.charge(2);
    if (c.r(s6) != 0) {
      c.set(t9, c.r(t9) << 1);
      c.set(k0, c.r(k0) << 1);
      c.set(s6, c.r(s6) << 4);
      c.charge(3);
      return impact_table(c);
    }
  } else if ((f & kStrongImpact) != 0) {
    if (!c.jal_to(func_88004188, 0x88004d6c)) return c.in_turn();
    push_steps(c, 1);
  }
  c.set(s6, c.load16(record + kRecPushScale, 0x88004d70) + kImpactSpeedBase);
  c.charge(4);
  return impact_table(c);
}

// The trail particle of classes 10 and 11 along the push direction.
// The particle's three parameters go in s6, t8 and t9.
bool trail(kit::Cpu& c, u32 s6_value, u32 t8_value, u32 t9_value) {
  const u32 record = c.r(fp);
  c.set(s6, s6_value);
  c.set(t8, t8_value);
  c.set(t9, t9_value);
  c.set(s7, 7);
  c.set(s2, 15);
  c.set(t6, static_cast<u32>(c.load_s16(record + kRecPushX)));
  c.set(t7, static_cast<u32>(c.load_s16(record + kRecPushY)));
  c.charge(9);
  return c.jal_to(func_8800ae3c, 0x88004c3c);
}

// A visible frame: the owner's count, the front of the draw order, the script, the push, the
// arena square, the fuse, the steering, the vertical motion and the ground, the trails and the
// clash scan.
kit::Exit visible_frame(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const u32 owner = owner_of(c, 0x880048c8);
  c.store8(owner + kRecProjectileCount, static_cast<u8>(c.load8(owner + kRecProjectileCount) + 1));
  c.set(t8, 1);
  c.charge(8);
  if (!c.jal_to(func_88006314, 0x880048ec)) return c.in_turn();
  if (!c.jal_to(func_88006670, 0x880048f4)) return c.in_turn();
  c.charge(3);
  if (c.load32(record + kRecScript, 0x880048f4) == 0) return end_projectile(c);
  c.set(a2, c.load16(record + kRecPushImpulse));
  c.charge(1);
  if (!c.jal_to(func_88004188, 0x88004908)) return c.in_turn();
  c.charge(2);
  if (c.r(a2) == 0) {
    // The square arena of game mode 6: x = L is inside, y = L outside.
    c.charge(4);
    if (c.ram8(kGameMode) == 6) {
      // Compared as the guest's 32-bit signed values; -L of -2^31 wraps to itself.
      const s32 limit = c.load_s32(kArenaSquareLimits + 4 * (c.ram8(kArenaNumber) - 6u), 0x88004910);
      const s32 negated = static_cast<s32>(0u - static_cast<u32>(limit));
      const s32 x = c.load_s32(record + kRecX);
      const s32 y = c.load_s32(record + kRecY);
      c.charge(16);
      if (x < negated || x > limit || y < negated || y >= limit) {
        c.store8(record + kRecFlags, static_cast<u8>(c.load8(record + kRecFlags) | kImpact));
        c.charge(3);
      }
    }

    const u32 kind = c.load8(record + kRecSubKind, 0x88004984);
    c.charge(3);
    if (kind == kFused) {
      const u32 fuse = c.load8(record + kRecParent);
      c.store8(record + kRecParent, static_cast<u8>(fuse - 1));
      c.charge(4);
      if (fuse == 1) {
        // The fuse burst takes its centre from s1 and s2 as earlier code left them.
        c.store16(record + kRecPushScale, kFuseSpeed);
        c.store32(record + kRecHeight, c.load32(record + kRecHeight) + 1024);
        c.move(v1, fp);
        c.charge(6);
        if (!c.jal_to(func_8800aaa0, 0x880049c0)) return c.in_turn();
        return end_projectile(c);
      }
    } else {
      // Steering by the owner's up and down buttons.
      u32 v = 0;
      c.charge(3);
      if (c.load8(record + kRecSteering, 0x880049d0) != 0) {
        const u32 held = c.load16(kPlayerInputTable + 4 * c.load8(record + kRecOwner));
        v = (held & 0x40) != 0 ? static_cast<u32>(-24) : (held & 0x80) != 0 ? 24 : 0;
        c.charge(10);
      }
      c.store16(record + kRecGravity, static_cast<u16>(v));
      c.charge(1);
    }

    // Vertical motion: class 22 holds a band around its cruising height.
    const u32 cls = c.load8(record + kRecClass, 0x88004a10);
    c.charge(3);
    if (cls == kSeeking) {
      const s32 d = static_cast<s32>(c.load32(record + kRecAboveGround) - (c.load8(record + kRecCruiseHeight) << 8));
      u32 v = 0;
      c.charge(6);
      if (d < -768) {
        v = static_cast<u32>(-192);
      } else if (d >= 769) {
        v = 192;
      } else {
        c.store32(record + kRecVelocity, 0);
      }
      c.store16(record + kRecGravity, static_cast<u16>(v));
      c.set(t1, 640);
      c.charge(5);
      if (!c.jal_to(func_88008474, 0x88004a5c)) return c.in_turn();
    } else if (!c.jal_to(func_8800842c, 0x88004a6c)) {
      return c.in_turn();
    }
    if (!c.jal_to(func_880085f4, 0x88004a74)) return c.in_turn();
    const s32 above = static_cast<s32>(c.r(a0) - c.r(a2));
    c.store32(record + kRecAboveGround, static_cast<u32>(above), 0x88004a74);
    c.charge(3);
    if (above < 0) {
      c.charge(6);
      if (c.load8(record + kRecClass, 0x88004a80) == kSeeking) {
        c.store32(record + kRecAboveGround, 0);
        c.charge(1);
      } else if (c.load8(record + kRecSubKind) == kFused) {
        c.move(a0, a2);
        if (!c.jal_to(func_88008500, 0x88004ab0)) return c.in_turn();
        c.store16(record + kRecPushScale, static_cast<u16>(c.load16(record + kRecPushScale, 0x88004ab0) >> 1));
        c.charge(3);
      } else {
        // A ground impact: a load on the bridge, its sound, and the impact table.
        const s32 v = c.load_s16(record + kRecVelocity);
        c.set_fs(f0, static_cast<float>(384 - v));
        c.lwc1(f1, kGroundImpactDivisor);
        c.div_s(f2, f0, f1);
        c.mov_s(f3, f2);
        c.charge(9);
        if (!c.jal_to(func_88004104, 0x88004afc)) return c.in_turn();
        c.set(a0, kGroundImpactSound);
        if (!c.jal_to(func_88003e08, 0x88004b04)) return c.in_turn();
        push_steps(c, 2);
        c.set(s6, c.load16(record + kRecPushScale, 0x88004b14) << 1);
        c.charge(3);
        return impact_table(c);
      }
    }

    // Trails by class.
    const u32 trail_class = c.load8(record + kRecClass, 0x88004bbc);
    const u32 frame = c.ram8(kFrameCounter);
    c.charge(5);
    if (trail_class == kBurstTrail) {
      c.charge(2);
      if ((frame & 3) == 0) {
        push_steps(c, 0);
        c.set(s6, 896);
        c.charge(1);
        if (!burst_here(c, 0, 0x88004c88)) return c.in_turn();
      }
    } else if (trail_class == kTrail) {
      c.charge(4);
      if ((frame & 1) == 0 && !trail(c, 15, 10, 7)) return c.in_turn();
    } else if (trail_class == kReleased) {
      c.charge(8);
      if (c.load8(record + kRecTrailSwitch) != 0 && c.load16(record + kRecScaleX) <= 352) {
        return end_projectile(c);
      }
      if (!trail(c, 127, 2, 64)) return c.in_turn();
    }
  }

  if (!c.jal_to(func_8800a7e8, 0x88004c90)) return c.in_turn();
  c.charge(2);
  return c.tail(func_88002088);
}

// The impact of the record and then its on-screen test.
kit::Exit impact_and_screen(kit::Cpu& c) {
  const u32 record = c.r(fp);
  c.charge(3);
  if ((c.load8(record + kRecFlags, 0x88004c98) & kImpact) != 0) {
    const u32 kind = c.load8(record + kRecSubKind, 0x88004ca4);
    c.charge(3);
    if (kind == kTracking) {
      const u32 column = c.load16(target_of(c) + kRecScreenX);
      c.store16(record + kRecDisplayHalves + 2, static_cast<u16>(column));
      c.charge(8);
      if (c.load_s8(record + kRecFacing) < 0) {
        c.store32(record + kRecDisplayHalves, column);
        c.charge(1);
      }
    } else if (kind == kFused) {
      // The reversal.
      c.store32(record + kRecVelocity, 512);
      c.store16(record + kRecPushScale, 512);
      c.store8(record + kRecFlags, 0);
      c.store16(record + kRecPushX, static_cast<u16>(-c.load_s16(record + kRecPushX)));
      c.store16(record + kRecPushY, static_cast<u16>(-c.load_s16(record + kRecPushY)));
      c.charge(12);
    } else {
      return plain_impact(c);
    }
  }
  // On the screen: 48/4096 of kRecDepth widens the window on both sides.
  const s32 k = static_cast<s32>(48u * c.load32(record + kRecDepth, 0x88004860)) >> 12;
  const s32 sx = static_cast<s32>(static_cast<u32>(k) + static_cast<u32>(c.load_s16(record + kRecScreenX)));
  c.charge(10);
  if (sx < 0 || sx > static_cast<s32>(2u * static_cast<u32>(k) + 320u)) return off_screen(c);
  return visible_frame(c);
}

// Class 22 seeks the target with a growing speed; an impact turns it into a class-20 object.
kit::Exit seeking(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const u32 flags = c.load8(record + kRecFlags, 0x880046c0);
  c.charge(3);
  if ((flags & kImpact) != 0) {
    c.charge(3);
    if (c.load16(record + kRecLaunchSpeed, 0x8800472c) != 0) return convert(c, 40);
    c.charge(5);
    if ((flags & kStrongImpact) != 0 && c.ram8(kSceneFlag) < 33) {
      if (!c.jal_to(func_8800a96c, 0x88004750)) return c.in_turn();
      return convert(c, 32);
    }
    c.store16(record + kRecLaunchSpeed, 0xfc00);
    c.charge(2);
    return convert(c, 40);
  }
  const u32 speed = c.load32(record + kRecPushScale) + 16;
  c.charge(4);
  if (static_cast<s32>(c.load16(record + kRecSpeedLimit)) >= static_cast<s32>(speed)) {
    c.store32(record + kRecPushScale, speed);
    c.charge(1);
  }
  u32 dx = c.ram32(kDirectionX);
  u32 dy = c.ram32(kDirectionY);
  c.charge(6);
  if (c.load8(record + kRecOwner) != 0) {
    dx = 0u - dx;
    dy = 0u - dy;
    c.charge(2);
  }
  c.store16(record + kRecPushY, static_cast<u16>(dy));
  c.store16(record + kRecPushX, static_cast<u16>(dx));
  const u32 n = c.load8(record + kRecPassCounter);
  c.charge(3);
  if (n == 0) {
    const u32 gap = c.load32(target_of(c) + kRecAxisPosition) - c.load32(record + kRecAxisPosition);
    const s32 ahead = static_cast<s32>(static_cast<u32>(c.load_s8(record + kRecFacing)) ^ gap);
    c.charge(9);
    if (ahead >= 0) return impact_and_screen(c);
  }
  c.store8(record + kRecPassCounter, static_cast<u8>(n + 1));
  c.charge(3);
  if (n == 44) {
    c.store16(record + kRecLaunchSpeed, 0);
    c.charge(1);
    return convert(c, 40);
  }
  return impact_and_screen(c);
}

// Class 11 flies until the owner's flag or its own kRecParent releases it; then it counts out.
kit::Exit released(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const u32 state = c.load8(record + kRecParent, 0x88004810);
  c.charge(3);
  if (state == 0) {
    c.charge(4);
    if ((c.load8(owner_of(c) + kRecPrevFlags) & kOwnerLifted) == 0) return impact_and_screen(c);
    c.store8(record + kRecParent, 2);
    c.charge(2);
  } else if (state != 2) {
    c.store32(owner_of(c) + kRecScript, kReleaseOwnerScript);
    c.store8(record + kRecParent, 2);
    c.charge(8);
  }
  const u32 n = c.load8(record + kRecReleaseCountdown, 0x88004850);
  c.store8(record + kRecReleaseCountdown, static_cast<u8>(n + 2));
  c.charge(5);
  if (n < 29) {
    c.charge(2);
    return c.tail(func_88002088);
  }
  return off_screen(c);
}

// The per-frame body from 0x8800464c.
kit::Exit body(kit::Cpu& c) {
  const u32 record = c.r(fp);
  const u32 cls = c.load8(record + kRecClass, 0x8800464c);
  c.charge(5);
  if (cls == 20 || cls == 21) {
    c.set(a0, cls);
    return c.tail(func_880050c4);
  }
  c.charge(4);
  if (c.ram8(kSceneFlag) >= 32) {
    c.store8(record + kRecFlags, static_cast<u8>(c.load8(record + kRecFlags) | 0xc0));
    c.store8(record + kRecParent, 1);
    c.charge(5);
  }
  const u32 owner = owner_of(c, 0x88004684);
  c.charge(8);
  if (c.load8(owner) == 10 && c.load8(record + kRecEntryWord) == 23 &&
      (c.load8(owner + kRecFlags) & kOwnerLifted) != 0) {
    c.charge(4);
    return end_projectile(c);
  }
  c.charge(3);
  if (cls == kSeeking) return seeking(c);
  if (cls == kReleased) return released(c);
  return impact_and_screen(c);
}

}  // namespace

// The type-18 projectile: the set-up (0x880045bc) runs on into the per-frame body (0x8800464c).
VT_ROUTINE(projectile, 0x880045bc, 0x88004d90) {
  if (pc() == 0x880045bc) {
    // The creator's animation number, started from the character's list.
    lbu(a2, kRecScript, fp, 0x880045bc);
    move(t2, fp);
    charge(1);
    if (!jal_to(func_8800638c, 0x880045c8)) return in_turn();
    const u32 record = r(fp);
    lbu(t1, kRecOwner, fp, 0x880045c8);
    set(t0, kType18);
    sb(t0, kRecState, fp);
    const u32 owner = kObjectRecords + (r(t1) << 8);
    charge(6);
    store8(record + kRecFacing, load8(owner + kRecFacing));
    store32(record + kRecX, load32(owner + kRecX));
    const u32 lift = load8(record + kRecY) << 8;
    store32(record + kRecY, load32(owner + kRecY));
    store32(record + kRecHeight, load32(owner + kRecHeight) + lift);
    store32(record + kRecTimeScale, kNormalSpeeds);
    store32(record + kRecTimeScaleBase, kNormalSpeeds);
    u32 dx = load32(owner + kRecDirectionX);
    u32 dy = load32(owner + kRecDirectionY);
    charge(18);
    if (r(t1) != 0) {
      dx = 0u - dx;
      dy = 0u - dy;
      charge(2);
    }
    store8(record + kRecDrawMode, kObjectDrawMode);
    store16(record + kRecPushX, static_cast<u16>(dx));
    store16(record + kRecPushY, static_cast<u16>(dy));
    store32(record + kRecAboveGround, kStartAboveGround);
    charge(7);
  }
  return body(*this);
}
VT_ENTRY(880045bc, projectile)
VT_IN_PLACE(880045bc, projectile)
VT_ENTRY(8800464c, projectile)
VT_IN_PLACE(8800464c, projectile)

}  // namespace vt::gen
