// Animation-script commands that reach beyond the running record: placing it next to the other
// fighter, writing a byte of the other fighter, and the hold loop that repeats frames while a
// button is held and then releases the record's owned objects.
#include "gen/guest.h"
#include "gen/script/handback.h"

namespace vt::gen {
namespace {

using R = kit::Cpu;

constexpr u32 kOwnedType = 18;  // type byte of a projectile or effect object

}  // namespace

// Placing: the record at d = o +/- the other fighter's spacing byte (o = the signed byte +2, the
// spacing taken away for a negative o) direction units from the other fighter, along
// fighter_direction (negated for record 0); for a negative d the other fighter moves 16 units on.
VT_ROUTINE(place_by_other, 0x88007438, 0x880074e8) {
  xori(t0, gp, 1);
  sll(t0, t0, 8);
  set(t0, r(t0) + kObjectRecords);
  at_pc(0x88007448);
  lbu(t1, kRecState, t0);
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
  at_pc(0x88007480);
  mult(a0, a2);
  mflo(t4);
  lw(v0, kRecX, t0);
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
    at_pc(0x880074b4);
    sll(t4, a2, 4);
    lw(v0, kRecX, t0);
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

// The other fighter's byte +n (byte +2) = v (byte +3), except that a 3 at +220 stays against a 1.
VT_ROUTINE(set_other_byte, 0x88007610, 0x88007658) {
  at_pc(0x88007610);
  lbu(t0, 2, a1);
  lbu(t1, 3, a1);
  set(a0, script::other_by_index(*this) + r(t0));
  charge(6);
  if (r(t0) == 220 && r(t1) == 1) {
    at_pc(0x88007634);
    lbu(a2, 0, a0);
    charge(5);
    if (r(a2) == 3) return script::skip4(*this);
  }
  at_pc(0x88007644);
  sb(t1, 0, a0);
  charge(1);
  return script::skip4(*this);
}
VT_ENTRY(88007610, set_other_byte)

// Hold loop: while +166 is set and a button of the mask byte +2 is held or pressed, back to the
// item six bytes before the command; once none is, byte +96 of every type-18 record that the
// record owns is cleared.
VT_ROUTINE(hold_loop, 0x88007710, 0x88007778) {
  at_pc(0x88007710);
  lbu(t0, kRecProjectileCount, fp);
  charge(2);
  if (r(t0) == 0) return script::skip4(*this);
  at_pc(0x88007718);
  lbu(t0, 2, a1);
  lw(t1, 0, k1);
  and_(t0, t0, t1);
  charge(4);
  if (r(t0) != 0) {
    addiu(a1, a1, -6);
    charge(1);
    return tail(func_880067a8);
  }
  set(a0, kObjectRecord2);
  set(a3, kObjectRecords + kObjectRecordCount * kObjectRecordSize);
  charge(4);
  for (;;) {
    at_pc(0x88007740);
    lbu(t0, kRecState, a0);
    set(at, kOwnedType);
    charge(3);
    if (r(t0) == r(at)) {
      at_pc(0x8800774c);
      lbu(t1, kRecOwner, a0);
      charge(2);
      if (r(t1) == r(gp)) {
        at_pc(0x88007754);
        sb(zero, kRecBranchCondition, a0);
        charge(1);
      }
    }
    addiu(a0, a0, kObjectRecordSize);
    charge(2);
    if (r(a0) == r(a3)) break;
    flush();
    check(0x88007764);
  }
  return script::skip4(*this);
}
VT_ENTRY(88007710, hold_loop)

}  // namespace vt::gen
