// The burst spawner: a record whose fields are a template, creating one type-17 object a frame
// around the record it references, with a random launch angle, speed and upward velocity, until
// its count (capped by the operator setting) runs out or that record is in state 3.
#include "gen/fighter/in_place.h"
#include "gen/guest.h"
#include "gen/motion/objects.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

constexpr u32 kBurstObject = 17;
constexpr u32 kStopState = 3;
constexpr u32 kFullScale = 0x10001000;  // both draw-scale factors 4096
constexpr u32 kNormalSpeeds = 0x01000100;
constexpr u32 kObjectGravity = 80;

// The low byte of a fresh random number times the spread byte at `field` of the spawner, / 16.
bool spread(kit::Cpu& c, u32 field, u32 back, u32& out) {
  if (!c.jal_to(func_88005bdc, back)) return false;
  c.set(t1, c.load8(c.r(fp) + field, back));
  out = ((c.r(a2) & 0xff) * c.r(t1)) >> 4;
  c.charge(4);
  return true;
}

}  // namespace

VT_ROUTINE(burst_spawner, 0x8800420c, 0x88004408) {
  u32 rise_spread;
  u32 speed_spread;
  if (!spread(*this, kRecRiseSpread, 0x88004214, rise_spread)) return in_turn();
  if (!spread(*this, kRecSpeedSpread, 0x8800422c, speed_spread)) return in_turn();

  // The launch angle: kRecAngleLow plus the third random byte's share of the range up to
  // kRecAngleHigh.
  if (!jal_to(func_88005bdc, 0x88004244)) return in_turn();
  const u32 q = r(a2) & 0xff;
  lbu(t0, kRecAngleLow, fp, 0x88004244);
  lbu(t1, kRecAngleHigh, fp);
  subu(t1, t1, t0);
  charge(5);
  u32 angle = r(t0);
  if (r(t1) != 0) {
    angle += static_cast<u32>(static_cast<s32>(r(t1) * q) >> 8);
    charge(4);
  }

  // The referenced record; in state 3 the burst ends without an object.
  lbu(t2, kRecReferenced, fp, 0x88004264);
  const u32 ref = kObjectRecords + (r(t2) << 8);
  set(s1, ref);
  lbu(t3, kRecState, s1, 0x88004270);
  charge(7);
  if (r(t3) == kStopState) {
    if (!jal_to(func_880054d0, 0x88004288)) return in_turn();
    charge(2);
    return tail(func_880021c8);
  }

  if (!jal_to(func_880053f4, 0x88004298)) return in_turn();
  const u32 n = r(a2);
  set(t3, kBurstObject);
  sb(t3, kRecState, a2, 0x88004298);
  set(t3, kFullScale);
  sw(t3, kRecScaleX, a2);
  lbu(t3, kRecColourTable, fp);
  sb(t3, kRecColourTable, a2);
  charge(7);

  // The launch direction turned by the angle, mirrored with the referenced record.
  lb(t3, kRecFacing, s1, 0x880042b4);
  charge(3);
  if (s(t3) < 0) {
    angle = 0u - angle;
    charge(1);
  }
  set(t1, angle & 0xff);
  lh(a3, kRecPushX, fp, 0x880042c4);
  lh(t0, kRecPushY, fp);
  charge(4);
  if (!call(func_8800c470, 0x880042d4)) return in_turn();
  store16(n + kRecPushX, static_cast<u16>(r(a3)), 0x880042d4);
  store16(n + kRecPushY, static_cast<u16>(r(t0)));
  lhu(t3, kRecPushDecay, fp);
  store16(n + kRecPushDecay, static_cast<u16>(r(t3)));
  lh(t3, kRecPushScale, fp);
  store16(n + kRecPushScale, static_cast<u16>(r(t3) + speed_spread));
  charge(9);

  // The position: the offset in the low byte of kRecX along fighter_direction (negated by a
  // non-zero kRecReferenced) from the referenced record, and the height offset in the low byte of
  // kRecY (208 and above below it).
  lb(t3, kRecX, fp, 0x880042f8);
  lbu(t4, kRecReferenced, fp);
  charge(4);
  if (r(t4) != 0) {
    set(t3, 0u - r(t3));
    charge(1);
  }
  const u32 o = r(t3);
  store32(n + kRecX, load32(ref + kRecX, 0x8800430c) + o * ram32(kDirectionX));
  store32(n + kRecY, load32(ref + kRecY) + o * ram32(kDirectionY));
  charge(14);
  lbu(t3, kRecY, fp, 0x88004344);
  charge(3);
  u32 h = r(t3);
  if (h >= 208) {
    h = 0u - (h ^ 0xff);
    charge(2);
  }
  store32(n + kRecHeight, load32(ref + kRecHeight, 0x88004354) + (h << 8));
  charge(4);

  // An upward velocity brings gravity with it.
  lw(t3, kRecVelocity, fp, 0x88004360);
  charge(3);
  if (r(t3) != 0) {
    store32(n + kRecGravity, kObjectGravity);
    store32(n + kRecVelocity, r(t3) + rise_spread);
    charge(4);
  } else {
    store32(n + kRecGravity, 0);
    store32(n + kRecVelocity, 0);
    charge(2);
  }
  store32(n + kRecParent, ref, 0x88004380);
  store32(n + kRecReferenceDepth, load32(ref + kRecDepth));
  charge(4);

  lbu(s0, kRecScript, fp, 0x8800438c);
  move(t2, a2);
  charge(3);
  if (!call(func_880063ac, 0x88004398)) return in_turn();
  store32(n + kRecTimeScale, kNormalSpeeds, 0x88004398);
  store32(n + kRecTimeScaleBase, kNormalSpeeds);
  store32(n + kRecScreenY, 0);
  charge(5);

  // Record 31 handed out to its own spawner is now the last object.
  charge(2);
  if (n == r(fp)) return tail(func_880021c8);

  // The count, capped at 3 (settings 0 and 1) or 7 (setting 2); setting 3 leaves it.
  lbu(t3, kRecParent, fp, 0x880043b4);
  const u32 setting = ram8(kDipFlags);
  charge(5);
  u32 count = r(t3);
  if (setting != 3) {
    const u32 cap = setting == 2 ? 7 : 3;
    if (static_cast<s32>(cap) < static_cast<s32>(count)) count = cap;
    charge(5);
  }
  count -= 1;
  store8(r(fp) + kRecParent, static_cast<u8>(count), 0x880043e0);
  charge(3);
  if (count == 0) {
    if (!jal_to(func_880054d0, 0x880043f8)) return in_turn();
  }
  charge(2);
  return tail(func_880021c8);
}
VT_ENTRY(8800420c, burst_spawner)
VT_IN_PLACE(8800420c, burst_spawner)

}  // namespace vt::gen
