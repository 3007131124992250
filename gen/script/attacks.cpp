// Animation-script commands that say what a record does to others at this moment of its
// animation: the attack registration, which enters an attack of the record into attack_table for
// the hit resolution, and the proximity marking, which marks each fighter standing within a
// radius of the record. Both are entered from the interpreter's dispatch with a1 = the command.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

constexpr u32 kFreeTest = 0x88006954;  // the load of an entry's frame count in the walk
constexpr u32 kWalkBranch = 0x88006964;  // the walk's branch back to the next entry

// Walks attack_table in k0 for the first entry whose frame count is 0; false when none is free
// (k0 then holds the end of the table).
bool find_free_attack(kit::Cpu& cpu) {
  cpu.set(k0, kAttackTable);
  cpu.set(at, kAttackTableEnd);
  cpu.charge(4);
  for (;;) {
    cpu.lbu(a2, kAttackFrames, k0, kFreeTest);
    cpu.charge(3);
    if (cpu.r(a2) == 0) return true;
    cpu.addiu(k0, k0, kAttackEntrySize);
    cpu.charge(3);
    if (cpu.r(k0) == cpu.r(at)) return false;
    cpu.flush();
    cpu.check(kWalkBranch);
  }
}

// The record index of fp: (fp - record 0) >> 8.
u32 own_index(kit::Cpu& cpu) { return (cpu.r(fp) - kObjectRecords) >> 8; }

// rd = ((candidate t0's word - fp's word) >> 8) squared, the low word of the product; `scratch`
// holds fp's word. Both loads report `pc`.
void axis_square(kit::Cpu& cpu, Reg rd, Reg scratch, u32 offset, u32 pc) {
  cpu.set(rd, cpu.load32(cpu.r(t0) + offset, pc));
  cpu.set(scratch, cpu.load32(cpu.r(fp) + offset));
  cpu.subu(rd, rd, scratch);
  cpu.sra(rd, rd, 8);
  cpu.mult(rd, rd);
  cpu.mflo(rd);
}

}  // namespace

// Attack registration: the first free entry of attack_table takes the record's index, its owner
// (kRecOwner of a type-18 record), the frame count and descriptor halfword +2 and the four corners
// +4..+10 of the command with their bias; the record keeps the entry in kRecAttackEntry and its
// attack level kRecMoveParam in kRecEntryByte7.
// A full table is passed over. The command is 12 bytes long.
VT_ROUTINE(register_attack, 0x88006944, 0x880069d4) {
  const u32 record = r(fp);
  if (find_free_attack(*this)) {
    const u32 entry = r(k0);
    set(a2, own_index(*this));
    sb(a2, kAttackAttacker, k0, 0x88006970);
    lbu(a3, kRecState, fp, 0x88006980);
    sw(k0, kRecAttackEntry, fp);
    set(at, 18);
    charge(8);
    if (r(a3) == r(at)) {
      lbu(a2, kRecOwner, fp, 0x8800698c);
      charge(1);
    }
    sb(a2, kAttackOwner, k0, 0x88006990);
    lhu(a2, 2, a1);
    sh(a2, kAttackFrames, k0);
    // Two pointers into the entry: corners 0 and 1 around t9, 2 and 3 from k0.
    addiu(t9, k0, kAttackCorners + 2);
    addiu(k0, k0, kAttackCorners + 4);
    charge(5);
    for (u32 k = 0; k < 4; ++k) {
      set(a2, load16(r(a1) + 4 + 2 * k, 0x8800699c + 8 * k));
      set(a2, r(a2) + kAttackCornerBias);
      store16(entry + kAttackCorners + 2 * k, static_cast<u16>(r(a2)));
      charge(3);
    }
    lbu(a2, kRecMoveParam, fp, 0x880069bc);
    store8(record + kRecEntryByte7, static_cast<u8>(r(a2)));  // the attack level
    charge(2);
  }
  addiu(a1, a1, 12);
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88006944, register_attack)

// Proximity marking: each fighter other than the record itself (and other than the owner of a
// type-18 record) within the radius byte +2 of the command (255 = 300) gets the record's index + 1
// in kRecLink and kRecLink2, the parameters of byte +3 in kRecFollowUpIndex and
// kRecLinkCountdown, and kRecMarkedAirborne = whether it is off the ground.
VT_ROUTINE(mark_nearby, 0x88006a24, 0x88006b14) {
  const u32 record = r(fp);
  lbu(a2, 2, a1, 0x88006a24);
  set(at, 255);
  charge(3);
  if (r(a2) == r(at)) {
    set(a2, 300);
    charge(1);
  }
  mult(a2, a2);
  mflo(a2);
  set(t0, kObjectRecords);
  set(t5, 0);
  charge(5);
  for (;;) {
    const u32 candidate = r(t0);
    bool skip = candidate == record;
    charge(2);
    if (!skip) {
      lbu(t1, kRecState, fp, 0x88006a4c);
      set(at, 18);
      charge(3);
      if (r(t1) == r(at)) {
        lbu(t1, kRecOwner, fp, 0x88006a58);
        skip = r(t1) == r(t5);
        charge(3);
      }
    }
    if (!skip) {
      // The loads of both axes report the pc of the first.
      constexpr u32 kDistanceLoads = 0x88006a64;
      axis_square(*this, t1, t2, kRecX, kDistanceLoads);
      axis_square(*this, t2, t3, kRecY, kDistanceLoads);
      addu(t1, t1, t2);
      slt(at, a2, t1);
      charge(16);
      if (r(at) == 0) {
        lw(t2, kRecAboveGround, t0, 0x88006aa4);
        sltu(t3, zero, t2);
        sb(t3, kRecMarkedAirborne, t0);
        addiu(t2, gp, 1);
        sb(t2, kRecLink, t0);
        sb(t2, kRecLink2, t0);
        lbu(t3, 3, a1);
        andi(t4, t3, 15);
        sb(t4, kRecFollowUpIndex, t0);
        srl(t4, t3, 4);
        sll(t4, t4, 3);
        addiu(t4, t4, 10);
        sb(t4, kRecLinkCountdown, t0);
        charge(13);
      }
    }
    addiu(t0, t0, kObjectRecordSize);
    addiu(t5, t5, 1);
    charge(3);
    if (r(t5) == 2) break;
    flush();
    check(0x88006b04);
  }
  return script::skip4(*this);
}
VT_ENTRY(88006a24, mark_nearby)

}  // namespace vt::gen
