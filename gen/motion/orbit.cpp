// The orbiting object of classes 20 and 21. Class 21 sinks or rises to a set height for a number
// of frames at 1.25 times its size, then turns into class 20, which hovers at a height that
// follows its owner, is pushed away while its launch countdown runs, and then circles a point
// that eases after the owner at a radius that eases towards its target.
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

constexpr u32 kDescending = 21;
constexpr u32 kOrbiting = 20;
constexpr u32 kOwnerLifted = 0x10;  // bit of the owner's kRecFlags
constexpr u32 kHoverFloor = 1024;
constexpr s32 kLiftedOwnerHeight = 8192;
constexpr u32 kCountdownLift = 0x3000;
constexpr u32 kPressDrop = 0x4000;
constexpr s32 kDescentScale = 5120;
constexpr s32 kHoverScale = 2048;
constexpr s32 kHoverSpeedCap = 768;
constexpr u32 kLaunchPushFrames = 26;
constexpr s32 kHighRadiusRow = 241;
constexpr s32 kLiftedOwnerAbove = 0x7000;
constexpr u32 kWideRadius = 20480;
constexpr u32 kDescentRadius = 1024;


// One axis of the anchor: eased a sixteenth of the way towards the owner's coordinate (offset by
// 64 direction units for class 21, towards the owner's far side for owner 1).
bool ease_anchor(kit::Cpu& c, u32 owner, u32 coordinate, u32 direction, u32 anchor, u32 back) {
  const u32 record = c.r(fp);
  c.set(t0, c.load32(owner + coordinate));
  c.charge(3);
  if (c.load8(record + kRecClass) == kDescending) {
    u32 offset = c.load32(direction) << 6;
    if (c.load8(record + kRecOwner) != 0) offset = 0u - offset;
    c.set(t0, c.r(t0) + offset);
    c.charge(8);
  }
  c.set(t1, c.load32(record + anchor));
  c.charge(1);
  if (!c.jal_to(func_880053c4, back)) return false;
  c.store32(c.r(fp) + anchor, c.r(t1), back);
  c.charge(1);
  return true;
}

// 8. Kept at or above the ground, the velocity left alone; then the common exit.
kit::Exit orbit_ground(kit::Cpu& c) {
  if (!c.jal_to(func_880085f4, 0x880053a4)) return c.in_turn();
  c.set(a0, c.load32(c.r(fp) + kRecHeight, 0x880053a4));
  c.charge(1);
  if (!c.jal_to(func_8800877c, 0x880053b0)) return c.in_turn();
  c.charge(2);
  return c.tail(func_88002088);
}

}  // namespace

namespace objects {

kit::Exit orbit(kit::Cpu& c, u32 from) {
  const u32 record = c.r(fp);

  // 1. The fixed script whenever none runs (at 0x880050d8 whatever kRecScript holds), one frame
  // of it.
  bool install = true;
  if (from == 0x880050c4) {
    install = c.load32(record + kRecScript, 0x880050c4) == 0;
    c.charge(3);
  }
  if (install) {
    c.store32(record + kRecScript, kOrbitScript, 0x880050d8);
    c.store32(record + kRecTimer, 0);
    c.charge(3);
  }
  if (!c.jal_to(func_88006670, 0x880050ec)) return c.in_turn();

  // 2. The class: 21 descends while its frame count lasts, then turns into 20.
  const s32 h = c.load_s32(record + kRecHeight, 0x880050ec);
  const u32 cls = c.load8(record + kRecClass);
  c.charge(4);
  s32 target_scale = kHoverScale;
  bool hover = true;
  if (cls == kDescending) {
    const u32 k = c.load8(record + kRecPhaseFrames);
    c.store8(record + kRecPhaseFrames, static_cast<u8>(k - 1));
    c.charge(5);
    if (k >= 2) {
      const u32 goal = c.load8(record + kRecCruiseHeight) << 8;
      const s32 rest = static_cast<s32>(goal - static_cast<u32>(h));
      c.store32(record + kRecHeight, static_cast<u32>(h) + static_cast<u32>(rest >> 5));
      target_scale = kDescentScale;
      hover = false;
      c.charge(8);
    } else {
      c.store8(record + kRecClass, kOrbiting, 0x88005128);
      c.store32(record + kRecScript, kOrbitScript);
      c.store32(record + kRecTimer, 0);
      c.charge(5);
      if (!c.jal_to(func_88005430, 0x88005140)) return c.in_turn();
    }
  }

  // 3. Hover: gravity towards a height that follows the owner, and the capped vertical step.
  if (hover) {
    const u32 owner = owner_of(c, 0x88005140);
    c.store8(record + kRecColourTable, c.load8(owner + kRecColourTable));
    c.store8(record + kRecFacing, 2);
    c.charge(10);
    u32 goal = kHoverFloor;
    if (c.load16(record + kRecLaunchSpeed) == 0) {
      goal = c.load16(record + kRecHoverHeight);
      const u32 owner_height = c.load32(owner + kRecHeight);
      c.charge(6);
      if ((c.load8(owner + kRecFlags) & kOwnerLifted) != 0 && static_cast<s32>(owner_height) >= kLiftedOwnerHeight) {
        goal += owner_height;
        c.charge(1);
      }
      c.charge(4);
      if (c.load8(record + kRecLaunchCountdown) != 0) {
        goal += kCountdownLift;
        c.charge(2);
      }
      c.charge(2);
      if (c.load8(owner + kRecPressCount) != 0) {
        goal -= kPressDrop;
        c.charge(2);
      }
    }
    c.store16(record + kRecGravity, static_cast<u16>(static_cast<s32>(goal) < h ? 96 : -96), 0x880051b0);
    c.set(t1, kHoverSpeedCap);
    c.charge(4);
    if (!c.jal_to(func_88008474, 0x880051c8)) return c.in_turn();
  }

  // 4. The scale steps by 64 towards its target, both factors alike.
  const s32 scale = c.load16(record + kRecScaleX, 0x880051c8);
  c.charge(3);
  if (scale != target_scale) {
    const s32 next = target_scale < scale + 64 ? scale - 64 : scale + 64;
    c.store16(record + kRecScaleX, static_cast<u16>(next));
    c.store16(record + kRecScaleY, static_cast<u16>(next));
    c.charge(6);
  }

  // 5. In front of the owner or behind it.
  const u32 owner = owner_of(c, 0x880051f0);
  const s32 owner_depth = c.load_s32(owner + kRecDepth);
  const s32 depth = c.load_s32(record + kRecDepth);
  c.set(t8, owner_depth < depth ? 1 : 30);
  c.charge(9);
  if (!c.jal_to(func_88006314, 0x8800521c)) return c.in_turn();

  // 6. The launch countdown: pushed while 26 or more, the push speed cleared when it runs out.
  const u32 p = c.load8(record + kRecLaunchCountdown, 0x8800521c);
  c.charge(3);
  if (p != 0) {
    c.store8(record + kRecLaunchCountdown, static_cast<u8>(p - 1));
    c.charge(3);
    if (p >= kLaunchPushFrames) {
      c.set(s6, static_cast<u32>(c.load_s16(record + kRecLaunchSpeed)));
      c.charge(3);
      if (c.r(s6) != 0) {
        if (!c.jal_to(func_880041a0, 0x88005250)) return c.in_turn();
        c.store32(record + kRecAnchorX, c.load32(record + kRecX, 0x88005250));
        c.store32(record + kRecAnchorY, c.load32(record + kRecY));
        c.charge(4);
      }
      return orbit_ground(c);
    }
    c.charge(2);
    if (p - 1 == 0) {
      c.store16(record + kRecLaunchSpeed, 0);
      c.charge(1);
    }
  }
  c.charge(3);
  if (c.load16(record + kRecLaunchSpeed, 0x88005270) != 0) return orbit_ground(c);

  // 7. Follow the owner and circle the anchor.
  if (!ease_anchor(c, owner_of(c, 0x8800527c), kRecX, kDirectionX, kRecAnchorX, 0x8800529c)) return c.in_turn();
  if (!ease_anchor(c, owner_of(c), kRecY, kDirectionY, kRecAnchorY, 0x880052c8)) return c.in_turn();
  const u32 old_phase = c.load16(record + kRecOrbitPhase, 0x880052cc);
  const u32 phase = old_phase + c.load16(record + kRecOrbitStep);
  c.store16(record + kRecOrbitPhase, static_cast<u16>(phase));
  c.charge(5);
  u32 radius_target = c.load16(record + kRecRadiusTarget);
  const u32 lifted_owner = owner_of(c);
  c.charge(6);
  const bool high = (c.load_s32(record + kRecHeight) >> 8) >= kHighRadiusRow;
  const bool owner_high = (c.load8(lifted_owner + kRecFlags) & kOwnerLifted) != 0 &&
                          c.load_s32(lifted_owner + kRecAboveGround) >= kLiftedOwnerAbove;
  c.charge(8);
  if (high || owner_high) {
    radius_target += kWideRadius;
    c.charge(1);
  }
  c.charge(3);
  if (c.load8(record + kRecClass) == kDescending) {
    radius_target = kDescentRadius;
    c.charge(1);
  }
  const u32 radius = c.load16(record + kRecRadius);
  const u32 eased = radius + static_cast<u32>(static_cast<s32>(radius_target - radius) >> 3);
  c.store16(record + kRecRadius, static_cast<u16>(eased));
  c.set(a3, eased);
  c.set(t0, 0);
  c.set(t1, (phase >> 8) & 0xff);
  c.charge(8);
  if (!c.jal_to(func_8800c470, 0x8800534c)) return c.in_turn();
  c.store32(record + kRecX, c.load32(record + kRecAnchorX, 0x8800534c) + c.r(a3));
  c.store32(record + kRecY, c.load32(record + kRecAnchorY) + c.r(t0));
  c.charge(8);
  return orbit_ground(c);
}

}  // namespace objects

VT_ROUTINE(orbiting_object, 0x880050c4, 0x880053c4) { return objects::orbit(*this, 0x880050c4); }
VT_ENTRY(880050c4, orbiting_object)
VT_IN_PLACE(880050c4, orbiting_object)

}  // namespace vt::gen
