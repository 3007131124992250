// Animation-script commands that reach beyond the running record: placing it next to the other
// fighter, writing a byte of the other fighter, cueing the computer opponent, the hold loop that
// repeats frames while a button is held and then releases the record's owned objects, catching and
// launching an owned object, and the fixed bonus with its display.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kOwnedType = 18;  // type byte of a projectile or effect object
constexpr u32 kFreeClass = 20;  // classes of an owned object
constexpr u32 kCaughtClass = 21;
constexpr u32 kLaunchedClass = 22;
constexpr u32 kCatchReach = 0x3400;  // half the side of the square around the stored position
constexpr u32 kFixedBonus = 50000;

// Walks records 2 to 31 in a0 and runs `visit` on each of type 18 owned by gp, until it returns
// true; `pc` is the walk's back-edge.
template <class Visit>
void walk_owned(kit::Cpu& cpu, u32 pc, Visit visit) {
  cpu.set(a0, kObjectRecord2);
  cpu.set(a3, kObjectRecords + kObjectRecordCount * kObjectRecordSize);
  cpu.charge(4);
  for (;;) {
    cpu.lbu(t0, kRecState, a0, pc - 0x24);
    cpu.set(at, kOwnedType);
    cpu.charge(3);
    if (cpu.r(t0) == cpu.r(at)) {
      cpu.lbu(t1, kRecOwner, a0, pc - 0x18);
      cpu.charge(2);
      if (cpu.r(t1) == cpu.r(gp) && visit(cpu.r(a0))) return;
    }
    cpu.addiu(a0, a0, kObjectRecordSize);
    cpu.charge(2);
    if (cpu.r(a0) == cpu.r(a3)) return;
    cpu.flush();
    cpu.check(pc);
  }
}

}  // namespace

// Placing: the record at d = o +/- the other fighter's spacing byte (o = the signed byte +2 of the
// command, the spacing taken away for a negative o) direction units from the other fighter, along
// fighter_direction (negated for record 0); for a negative d the other fighter moves 16 units on.
VT_ROUTINE(place_by_other, 0x88007438, 0x880074e8) {
  xori(t0, gp, 1);
  sll(t0, t0, 8);
  set(t0, r(t0) + kObjectRecords);
  lbu(t1, kRecState, t0, 0x88007448);
  lb(a0, 2, a1);
  set(a2, load8(kContactWidths + r(t1)));
  charge(6);
  if (s(a0) >= 0) {
    addu(a0, a0, a2);
  } else {
    subu(a0, a0, a2);
  }
  set(a2, ram32(kDirectionX));
  set(a3, ram32(kDirectionY));
  charge(7);
  if (r(gp) == 0) {
    subu(a2, zero, a2);
    subu(a3, zero, a3);
    charge(2);
  }
  mult(a0, a2);
  mflo(t4);
  lw(v0, kRecX, t0, 0x88007480);
  addu(t4, t4, v0);
  sw(t4, kRecX, fp);
  sh(zero, kRecSpeed, fp);
  mult(a0, a3);
  mflo(t4);
  lw(v0, kRecY, t0);
  addu(t4, t4, v0);
  sw(t4, kRecY, fp);
  charge(12);
  if (s(a0) < 0) {
    sll(t4, a2, 4);
    lw(v0, kRecX, t0, 0x880074b4);
    addu(v0, v0, t4);
    sw(v0, kRecX, t0);
    sll(t4, a3, 4);
    lw(v0, kRecY, t0);
    addu(v0, v0, t4);
    sw(v0, kRecY, t0);
    charge(8);
  }
  return script::skip4(*this);
}
VT_ENTRY(88007438, place_by_other)

// The other fighter's byte +n (the command's byte +2) = v (byte +3), except that a 3 at
// kRecComboMark stays against a 1.
VT_ROUTINE(set_other_byte, 0x88007610, 0x88007658) {
  lbu(t0, 2, a1, 0x88007610);
  lbu(t1, 3, a1);
  set(a0, script::other_by_index(*this) + r(t0));
  charge(6);
  if (r(t0) == kRecComboMark && r(t1) == 1) {
    lbu(a2, 0, a0, 0x88007634);
    charge(5);
    if (r(a2) == 3) return script::skip4(*this);
  }
  sb(t1, 0, a0, 0x88007644);
  charge(1);
  return script::skip4(*this);
}
VT_ENTRY(88007610, set_other_byte)

// Hold loop: while kRecProjectileCount is set and a button of the mask byte +2 of the command is
// held or pressed, back to the item six bytes before the command; once none is, the byte
// kRecBranchCondition of every type-18 record that the record owns is cleared.
VT_ROUTINE(hold_loop, 0x88007710, 0x88007778) {
  lbu(t0, kRecProjectileCount, fp, 0x88007710);
  charge(2);
  if (r(t0) == 0) return script::skip4(*this);
  lbu(t0, 2, a1, 0x88007718);
  lw(t1, 0, k1);
  and_(t0, t0, t1);
  charge(4);
  if (r(t0) != 0) {
    addiu(a1, a1, -6);
    charge(1);
    return tail(func_880067a8);
  }
  walk_owned(*this, 0x88007764, [this](u32) {
    sb(zero, kRecBranchCondition, a0, 0x88007754);
    charge(1);
    return false;
  });
  return script::skip4(*this);
}
VT_ENTRY(88007710, hold_loop)

// Cue for the computer opponent: with a random draw r, the cue's index i (cue_index_map for cue
// numbers below 11), its odds c and value v in chance_table: when (r AND 255) <= c the other
// fighter gets i in kRecNoticeIndex and v in kRecNoticeValue, and v loses an eighth; the odds rise
// by an eighth of what is left to 256, plus 4, at most 255.
VT_ROUTINE(cue_opponent, 0x880079b4, 0x88007a64) {
  // The random step with ra and v1 kept on the guest stack; the stores report the pc of the first,
  // the loads (and the command's byte) that of the first load.
  at_pc(0x880079b8);
  push_frame(8, {ra, v1});
  if (!call(func_88005bdc, 0x880079c8)) return in_turn();
  at_pc(0x880079c8);
  pop_frame(8, {ra, v1});
  lbu(t0, 2, a1);
  sltiu(at, t0, 11);
  charge(3);
  if (r(at) != 0) {
    set(t0, load8(kCueIndexMap + r(t0), 0x880079e0));
    charge(3);
  }
  const u32 odds = kChanceTable + r(t0);
  const u32 value = kCueValueTable + r(t0);
  set(t1, load8(odds, 0x880079ec));
  andi(a2, a2, 255);
  sltu(at, t1, a2);
  charge(5);
  if (r(at) == 0) {
    set(a0, script::other_by_index(*this));
    sb(t0, kRecNoticeIndex, a0, 0x88007a08);
    set(a3, load8(value));
    sb(a3, kRecNoticeValue, a0);
    srl(t4, a3, 3);
    subu(a3, a3, t4);
    store8(value, static_cast<u8>(r(a3)));
    charge(11);
  }
  set(t4, 256);
  subu(t4, t4, t1);
  srl(t4, t4, 3);
  addu(t1, t1, t4);
  addiu(t1, t1, 4);
  sltiu(at, t1, 256);
  charge(7);
  if (r(at) == 0) {
    set(t1, 255);
    charge(1);
  }
  store8(odds, static_cast<u8>(r(t1)), 0x88007a50);
  charge(1);
  return script::skip4(*this);
}
VT_ENTRY(880079b4, cue_opponent)

// Catch: the first free (class 20) owned object whose stored position (kRecAnchorX, kRecAnchorY)
// lies within 0x3400 of the record on both axes becomes caught (class 21), with the countdown 25,
// the command's byte +2, the caught-object script and the record's facing step.
VT_ROUTINE(catch_owned, 0x88007a64, 0x88007b28) {
  const u32 record = r(fp);
  walk_owned(*this, 0x88007b10, [this, record](u32 object) {
    lbu(t1, kRecClass, a0, 0x88007a84);
    charge(3);
    if (r(t1) != kFreeClass) return false;
    // The four loads report the pc of the first.
    const u32 x = load32(record + kRecX, 0x88007a90);
    set(t1, x - load32(object + kRecAnchorX) + kCatchReach);
    const u32 y = load32(record + kRecY);
    set(t4, y - load32(object + kRecAnchorY) + kCatchReach);
    charge(10);
    if (r(t1) > 2 * kCatchReach || r(t4) > 2 * kCatchReach) return false;
    set(t1, kCaughtClass);
    sb(t1, kRecClass, a0, 0x88007ac0);
    set(t1, 25);
    sb(t1, kRecCatchCountdown, a0);
    lbu(t1, 2, a1);
    sb(t1, kRecCatchValue, a0);
    set(t1, kCaughtObjectScript);
    sw(t1, kRecScript, a0);
    lbu(t1, kRecFacing, fp);
    sb(t1, kRecFacing, a0);
    charge(12);
    return true;
  });
  return script::skip4(*this);
}
VT_ENTRY(88007a64, catch_owned)

// Launch: the first caught (class 21) owned object is launched (class 22) from its stored
// position, with kRecPushScale = 512, no vertical motion, kRecLaunchByte cleared and
// kRecBranchScript = 16 x the command's byte +3.
VT_ROUTINE(launch_owned, 0x88007b28, 0x88007bb4) {
  walk_owned(*this, 0x88007ba4, [this](u32) {
    lbu(t1, kRecClass, a0, 0x88007b48);
    charge(3);
    if (r(t1) != kCaughtClass) return false;
    set(t1, kLaunchedClass);
    sb(t1, kRecClass, a0, 0x88007b54);
    set(t1, 512);
    sw(t1, kRecPushScale, a0);
    sw(zero, kRecVelocity, a0);
    sb(zero, kRecLaunchByte, a0);
    lbu(t1, 3, a1);
    sll(t1, t1, 4);
    sw(t1, kRecBranchScript, a0);
    lw(t1, kRecAnchorX, a0);
    sw(t1, kRecX, a0);
    lw(t1, kRecAnchorY, a0);
    sw(t1, kRecY, a0);
    charge(15);
    return true;
  });
  return script::skip4(*this);
}
VT_ENTRY(88007b28, launch_owned)

// Fixed bonus: 50,000 points to kRecScore, shown by the record's own bonus_display_blocks entry
// (kBonusDisplayBlocks + 2 x gp) as kind 99, and kBonusAwardFlag = 1. Two bytes long.
VT_ROUTINE(fixed_bonus, 0x88007bd8, 0x88007c38) {
  sll(t0, gp, 1);
  set(t0, r(t0) + kBonusDisplayBlocks);
  set(t1, 160);
  sb(t1, kBonusTime, t0, 0x88007be8);
  set(t1, 0x500);
  sh(t1, kBonusMotionA, t0);
  set(t1, 0x800);
  sh(t1, kBonusMotionB, t0);
  set(t1, 99);
  sb(t1, kBonusKind, t0);
  set(t1, 1);
  ram8(kBonusAwardFlag, 1);
  lw(t1, kRecScore, fp, 0x88007c10);
  set(t1, r(t1) + kFixedBonus);
  sw(t1, kRecScore, fp);
  set(t1, kFixedBonus & 0xffff);
  sh(t1, kBonusAmountLow, t0);
  sh(zero, kBonusAmountHigh, t0);
  addiu(a1, a1, 2);
  charge(24);
  return tail(func_880067a8);
}
VT_ENTRY(88007bd8, fixed_bonus)

}  // namespace vt::gen
