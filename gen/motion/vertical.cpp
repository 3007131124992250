// Vertical motion of a record: one step of gravity and velocity (with or without a cap on the
// speed), the bounce, and the landing clamps that put a record back on the ground. All work on
// the record at fp in its height format (8 fractional bits), with 32-bit wrap-around.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kStandingVelocity = static_cast<u32>(-1536);

// The velocity after gravity with 8 more fractional bits, v * 256 - g * s (time scale s left
// in a2).
u32 scaled_velocity(kit::Cpu& c) {
  const u32 record = c.r(fp);
  c.set(a2, static_cast<u32>(c.load_s16(record + kRecTimeScale)));
  c.set(v1, static_cast<u32>(c.load_s16(record + kRecGravity)));
  c.set(a3, c.load32(record + kRecVelocity));
  c.mult(v1, a2);
  c.mflo(v1);
  c.set(a3, (c.r(a3) << 8) - c.r(v1));
  c.charge(7);
  return c.r(a3);
}

// The height moved by the velocity vs (8 more fractional bits) scaled by the time scale in a2:
// ((h << 8) + (low word of s * vs) >> 8) >> 8, stored and left in a0.
void move_height(kit::Cpu& c, u32 vs) {
  const u32 record = c.r(fp);
  c.set(v1, vs);
  c.mult(a2, v1);
  c.mflo(v1);
  c.set(v1, static_cast<u32>(c.s(v1) >> 8));
  c.set(a0, c.load32(record + kRecHeight));
  c.set(a0, static_cast<u32>(static_cast<s32>((c.r(a0) << 8) + c.r(v1)) >> 8));
  c.store32(record + kRecHeight, c.r(a0));
  c.charge(9);
}

}  // namespace

// One frame of vertical motion: the velocity loses g * s / 256 (floored as one value), then the
// height moves by the new velocity scaled by s / 256. Leaves a0 = height, a3 = velocity.
VT_ROUTINE(vertical_step, 0x8800842c, 0x88008474) {
  const u32 vs = scaled_velocity(*this);
  set(a3, static_cast<u32>(static_cast<s32>(vs) >> 8));
  store32(r(fp) + kRecVelocity, r(a3), 0x88008450);
  charge(2);
  move_height(*this, vs);
  charge(2);
  return ret();
}
VT_ENTRY(8800842c, vertical_step)

// The same with the stored velocity kept within [-t1, t1] (upper bound first; t1 is left
// negated); this frame's height still moves by the uncapped velocity.
VT_ROUTINE(vertical_step_capped, 0x88008474, 0x88008500) {
  const u32 vs = scaled_velocity(*this);
  s32 capped = static_cast<s32>(vs) >> 8;
  charge(3);
  if (!(capped < s(t1))) {
    capped = s(t1);
    charge(1);
  }
  set(t1, 0u - r(t1));
  charge(2);
  if (!(capped > s(t1))) {
    capped = s(t1);
    charge(1);
  }
  set(a3, static_cast<u32>(capped));
  store32(r(fp) + kRecVelocity, r(a3), 0x880084b4);
  charge(1);
  move_height(*this, vs);
  charge(2);
  return ret();
}
VT_ENTRY(88008474, vertical_step_capped)

// Rebound at height a0: the velocity reversed and halved, and -256 (sinking) once that is below
// 256. Leaves v1 = the new velocity.
VT_ROUTINE(bounce, 0x88008500, 0x88008528) {
  set(v1, static_cast<u32>(static_cast<s32>(0u - load32(r(fp) + kRecVelocity, 0x88008500)) >> 1));
  charge(4);
  if (s(v1) < 256) {
    set(v1, static_cast<u32>(-256));
    charge(1);
  }
  store32(r(fp) + kRecVelocity, r(v1), 0x88008518);
  store32(r(fp) + kRecHeight, r(a0));
  charge(4);
  return ret();
}
VT_ENTRY(88008500, bounce)

// Landing clamp of height a0 over the ground a2: at or below the ground the record stands on it
// with velocity -1536 (v1 too); then the height and the height above the ground (a3) are stored.
// 0x88008770 is that shared store, into which the clamp that keeps the velocity jumps.
VT_ROUTINE(landing_clamp, 0x88008754, 0x8800877c) {
  if (pc() == 0x88008754) {
    set(a3, r(a0) - r(a2));
    charge(2);
    if (s(a3) <= 0) {
      set(v1, kStandingVelocity);
      store32(r(fp) + kRecVelocity, r(v1), 0x88008760);
      set(a0, r(a2));
      set(a3, 0);
      charge(4);
    }
  }
  store32(r(fp) + kRecHeight, r(a0), 0x88008770);
  store32(r(fp) + kRecAboveGround, r(a3));
  charge(3);
  return ret();
}
VT_ENTRY(88008754, landing_clamp)
VT_ENTRY(88008770, landing_clamp)

// The landing clamp that leaves the velocity alone.
VT_ROUTINE(landing_clamp_keep, 0x8800877c, 0x88008794) {
  set(a3, r(a0) - r(a2));
  charge(2);
  if (s(a3) <= 0) {
    set(a0, r(a2));
    set(a3, 0);
    charge(2);
  }
  charge(1);
  return tail(func_88008770);
}
VT_ENTRY(8800877c, landing_clamp_keep)

}  // namespace vt::gen
