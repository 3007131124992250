// The projectile contact scan: the type-18 records that touch the scanning record in the plane
// and in height get the contact marks, then a burst at their meeting point or, against class 22,
// a clash; the contact point and reach of one record; and the type-17 record that a clash or a
// projectile spawns at its position.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {


constexpr u32 kProjectile = 18;
constexpr u32 kClashing = 22;
constexpr u32 kReaching = 11;
constexpr u32 kRecordsEnd = kObjectRecords + kObjectRecordSize * kObjectRecordCount;
constexpr s32 kHeightReach = 24;
constexpr u32 kContactFlags = 64;
constexpr u32 kClashFlags = 224;

// The test of candidate v1 against fp, and what a contact does.
bool contact(kit::Cpu& c) {
  const u32 self = c.r(fp);
  // In the plane: both reaches against the distance of the points A, in whole units.
  c.set(t4, 0);
  c.move(t2, fp);
  if (!c.jal_to(func_8800a9f4, 0x8800a844)) return false;
  c.move(a2, t0);
  c.move(a3, t1);
  c.move(s3, s1);
  c.move(s4, s2);
  c.move(t2, v1);
  c.charge(5);
  if (!c.jal_to(func_8800a9f4, 0x8800a860)) return false;
  c.subu(t5, a2, t0);
  c.sra(t5, t5, 8);
  c.subu(t7, a3, t1);
  c.sra(t7, t7, 8);
  c.mult(t5, t5);
  c.mflo(t5);
  c.mult(t7, t7);
  c.mflo(t7);
  c.addu(t5, t5, t7);
  c.mult(t4, t4);
  c.mflo(t7);
  c.slt(at, t7, t5);
  c.charge(14);
  if (c.r(at) != 0) return true;

  const u32 other = c.r(v1);
  const u32 own_height = c.load32(self + kRecHeight, 0x8800a89c);
  const s32 h = static_cast<s32>(own_height - c.load32(other + kRecHeight)) >> 8;
  c.set(t5, static_cast<u32>(h));
  c.charge(8);
  if (h < -kHeightReach || h > kHeightReach) return true;

  c.store8(self + kRecFlags, kContactFlags, 0x8800a8bc);
  c.store8(other + kRecFlags, kContactFlags);
  c.store8(self + kRecParent, 1);
  c.store8(other + kRecParent, 1);
  c.set(s1, static_cast<u32>(static_cast<s32>(c.r(s3) + c.r(s1)) >> 1));
  c.set(s2, static_cast<u32>(static_cast<s32>(c.r(s4) + c.r(s2)) >> 1));
  c.set(t9, c.load8(other + kRecClass));
  c.charge(13);
  if (c.r(t9) != kClashing) return c.jal_to(func_8800aaa0, 0x8800a8f8);

  // A clash with a class-22 record.
  const u32 own_class = c.load8(self + kRecClass, 0x8800a900);
  c.charge(4);
  if (own_class == kClashing) {
    c.store32(other + kRecVelocity, 640);
    c.store32(self + kRecVelocity, static_cast<u32>(-640));
    c.store16(self + kRecLaunchSpeed, static_cast<u16>(-320));
    c.charge(6);
    if (!c.jal_to(func_8800a96c, 0x8800a930)) return false;
    c.store16(c.r(v1) + kRecLaunchSpeed, static_cast<u16>(-320), 0x8800a930);
    c.charge(2);
  } else {
    c.store16(other + kRecLaunchSpeed, 320);
    c.charge(2);
  }
  c.store8(c.r(fp) + kRecFlags, kClashFlags);
  c.charge(2);
  return true;
}

}  // namespace

// The scan over records 0 to 31 (v1 the candidate, t6 the end), its return address kept in
// saved_fp_slot. 0x8800a7c8 is the block of the loop that selects a candidate for a scanning
// record of another class than 22: it skips classes 20 and 21.
VT_ROUTINE(contact_scan, 0x8800a7c8, 0x8800a96c) {
  bool selected = false;
  if (pc() == 0x8800a7e8) {
    ram32(kSavedFpSlot, r(ra));
    set(v1, kObjectRecords);
    set(t6, kRecordsEnd);
    charge(6);
  } else {
    selected = true;
  }
  for (;;) {
    bool test = false;
    if (selected) {
      VT_HELD_ENTRY(8800a7c8);
      set(t9, load8(r(v1) + kRecClass, 0x8800a7c8));
      charge(5);
      test = r(t9) != 20 && r(t9) != 21;
      selected = false;
    } else {
      set(a1, load8(r(v1) + kRecState, 0x8800a7fc));
      charge(3);
      if (r(a1) == kProjectile && r(v1) != r(fp)) {
        const u32 own_class = load8(r(fp) + kRecClass);
        charge(5);
        if (own_class != kClashing) {
          selected = true;
          continue;
        }
        set(t9, load8(r(v1) + kRecClass));
        charge(3);
        if (r(t9) == kClashing) {
          test = load8(r(v1) + kRecOwner) != load8(r(fp) + kRecOwner);
          charge(4);
        }
      }
    }
    if (test && !contact(*this)) return in_turn();
    set(v1, r(v1) + kObjectRecordSize);
    charge(3);
    if (r(v1) == r(t6)) break;
    flush();
    check(0x8800a834);
  }
  set(ra, ram32(kSavedFpSlot));
  charge(4);
  return ret();
}
VT_ENTRY(8800a7c8, contact_scan)
VT_ENTRY(8800a7e8, contact_scan)

// The type-17 record at fp's position, 12 units lower, falling, at half size, with animation 1;
// ra and a2 kept on the guest stack.
VT_ROUTINE(spawn_type17, 0x8800a96c, 0x8800a9f4) {
  // Both stores report the pc of the first, both loads at the end that of the first load.
  at_pc(0x8800a970);
  push_frame(8, {ra, a2});
  charge(1);
  if (!call(func_880053f4, 0x8800a97c)) return in_turn();
  const u32 n = r(a2);
  const u32 self = r(fp);
  store8(n + kRecState, 17, 0x8800a97c);
  store8(n + kRecColourTable, 68);
  store32(n + kRecX, load32(self + kRecX));
  store32(n + kRecParent, self);
  store32(n + kRecY, load32(self + kRecY));
  store32(n + kRecVelocity, static_cast<u32>(-256));
  store32(n + kRecGravity, 96);
  store32(n + kRecHeight, load32(self + kRecHeight) - 0xc00);
  store32(n + kRecScaleX, 0x08000800);
  store32(n + kRecTimeScale, 0x01000100);
  set(t9, 0x01000100);
  set(t7, 0x08000800);
  move(t2, a2);
  set(s0, 1);
  charge(28);
  if (!jal_to(func_880063ac, 0x8800a9e0)) return in_turn();
  at_pc(0x8800a9e0);
  return pop_frame_and_return(8, {ra, a2});
}
VT_ENTRY(8800a96c, spawn_type17)

// The contact point A (t0, t1), the point B (s1, s2) and the reach added to t4 of the record at
// t2: its position and 12, or for class 11 points along its velocity by the reach byte of its
// frame (the byte past reach_table for frames above 23).
VT_ROUTINE(contact_point, 0x8800a9f4, 0x8800aa88) {
  const u32 record = r(t2);
  set(t0, load32(record + kRecX, 0x8800a9f4));
  set(t1, load32(record + kRecY));
  set(t3, load8(record + kRecClass));
  charge(5);
  if (r(t3) != kReaching) {
    move(s1, t0);
    move(s2, t1);
    set(t4, r(t4) + 12);
    charge(4);
    return ret();
  }
  const u32 frame = load8(record + kRecFrame, 0x8800aa18);
  const u32 b = load8(kReachTable + frame);
  set(t5, b);
  set(t7, load_s16(record + kRecPushX));
  set(s0, load_s16(record + kRecPushY));
  charge(6);
  set(t3, b - 81);
  mult(t7, t3);
  mflo(at);
  addu(t0, t0, at);
  mult(s0, t3);
  mflo(at);
  addu(t1, t1, at);
  mult(t7, t5);
  mflo(at);
  addu(s1, t0, at);
  mult(s0, t5);
  mflo(at);
  addu(s2, t1, at);
  set(t4, r(t4) + b - 5);
  charge(16);
  return ret();
}
VT_ENTRY(8800a9f4, contact_point)

}  // namespace vt::gen
