// Animation-script commands that change how the record moves: its vertical velocity and height,
// its time scale and script speed (its own or both fighters'), its facing towards the other
// fighter, and the drive value kRecSpeed with the direction it applies along, set at once or ramped
// over frames. Each is entered from the interpreter's dispatch with a1 = the command's address.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using script::skip4;

// Tests bit 6 of kRecFlags for the conditional forms of the time-scale commands.
bool flag6(kit::Cpu& cpu, u32 pc) {
  cpu.lbu(t0, kRecFlags, fp, pc);
  cpu.set(t0, cpu.r(t0) & 0x40);
  cpu.charge(3);
  return cpu.r(t0) != 0;
}

// kRecTimeScale and kRecScriptSpeed of `record` = the u16 at `base` + the signed byte +2 and the
// u16 at base + 2 + the signed byte +3.
void scale_from(kit::Cpu& cpu, u32 record, u32 base, u32 pc) {
  cpu.lb(t0, 2, a1, pc);
  cpu.lb(t1, 3, a1);
  cpu.set(t2, cpu.load16(record + base));
  cpu.set(t3, cpu.load16(record + base + 2));
  cpu.addu(t2, t2, t0);
  cpu.addu(t3, t3, t1);
  cpu.store16(record + kRecTimeScale, static_cast<u16>(cpu.r(t2)));
  cpu.store16(record + kRecScriptSpeed, static_cast<u16>(cpu.r(t3)));
  cpu.charge(8);
}

}  // namespace

// Vertical velocity kRecVelocity = the signed halfword +2; 0x880067fc only while kRecAboveGround
// is below 256.
VT_ROUTINE(set_velocity, 0x880067fc, 0x8800681c) {
  if (pc() == 0x880067fc) {
    lw(t0, kRecAboveGround, fp, 0x880067fc);
    set(t0, s(t0) < 256 ? 1 : 0);
    charge(3);
    if (r(t0) == 0) return skip4(*this);
  }
  lh(t0, 2, a1, 0x8800680c);
  sw(t0, kRecVelocity, fp);
  charge(2);
  return skip4(*this);
}
VT_ENTRY(880067fc, set_velocity)
VT_ENTRY(8800680c, set_velocity)

// Puts the record on the ground: kRecHeight less the height kRecAboveGround, which becomes 0.
VT_ROUTINE(to_ground, 0x88007968, 0x88007984) {
  lw(t0, kRecHeight, fp, 0x88007968);
  lw(t1, kRecAboveGround, fp);
  subu(t0, t0, t1);
  sw(t0, kRecHeight, fp);
  sw(zero, kRecAboveGround, fp);
  addiu(a1, a1, 2);
  charge(7);
  return tail(func_880067a8);
}
VT_ENTRY(88007968, to_ground)

// Time scale and script speed from the bases kRecTimeScaleBase/kRecScriptSpeedBase (0x88007378;
// 0x88007368 only while bit 6 of kRecFlags is set).
VT_ROUTINE(scale_from_bases, 0x88007368, 0x8800739c) {
  if (pc() == 0x88007368 && !flag6(*this, 0x88007368)) return skip4(*this);
  scale_from(*this, r(fp), kRecTimeScaleBase, 0x88007378);
  return skip4(*this);
}
VT_ENTRY(88007368, scale_from_bases)
VT_ENTRY(88007378, scale_from_bases)

// Time scale and script speed changed by the operands (0x880073ac; 0x8800739c only while bit 6
// of kRecFlags is set).
VT_ROUTINE(scale_by, 0x8800739c, 0x880073d0) {
  if (pc() == 0x8800739c && !flag6(*this, 0x8800739c)) return skip4(*this);
  scale_from(*this, r(fp), kRecTimeScale, 0x880073ac);
  return skip4(*this);
}
VT_ENTRY(8800739c, scale_by)
VT_ENTRY(880073ac, scale_by)

// Both fighters' time scale and script speed from their own bases (0x880073e0; 0x880073d0 only
// while bit 6 of the record's kRecFlags is set).
VT_ROUTINE(scale_fighters, 0x880073d0, 0x88007420) {
  if (pc() == 0x880073d0 && !flag6(*this, 0x880073d0)) return skip4(*this);
  scale_from(*this, kObjectRecords, kRecTimeScaleBase, 0x880073e0);
  scale_from(*this, kObjectRecord1, kRecTimeScaleBase, 0x88007400);
  return skip4(*this);
}
VT_ENTRY(880073d0, scale_fighters)
VT_ENTRY(880073e0, scale_fighters)

// Facing kRecFacing towards the other fighter, by bit 26 of the difference of the kRecAxisPosition
// words, and the direction kRecDirectionX/kRecDirectionY from fighter_direction; 0x88006d34 is the
// 4-byte form.
VT_ROUTINE(face_other, 0x88006d34, 0x88006d88) {
  if (pc() == 0x88006d34) {
    addiu(a1, a1, 2);
    charge(1);
  }
  const u32 other = r(fp) == kObjectRecords ? kObjectRecord1 : kObjectRecords;
  set(t1, other);
  lw(t0, kRecAxisPosition, fp, 0x88006d48);
  lw(t2, kRecAxisPosition, t1);
  subu(t0, t0, t2);
  srl(t0, t0, 24);
  andi(t0, t0, 4);
  addiu(t0, t0, -2);
  sb(t0, kRecFacing, fp);
  lui(at, kDirectionX >> 16);
  lw(t0, kDirectionX);
  lw(t2, kDirectionY);
  sw(t0, kRecDirectionX, fp);
  sw(t2, kRecDirectionY, fp);
  addiu(a1, a1, 2);
  charge(17);
  return tail(func_880067a8);
}
VT_ENTRY(88006d34, face_other)
VT_ENTRY(88006d38, face_other)

// Halves the drive value kRecSpeed (arithmetic shift, towards minus infinity).
VT_ROUTINE(halve_drive, 0x88006c6c, 0x88006c80) {
  lh(t0, kRecSpeed, fp, 0x88006c6c);
  sra(t0, t0, 1);
  sh(t0, kRecSpeed, fp);
  addiu(a1, a1, 2);
  charge(5);
  return tail(func_880067a8);
}
VT_ENTRY(88006c6c, halve_drive)

// Drive value kRecSpeed = a2 (0x88006cbc: the signed halfword +2); the direction
// kRecDirectionX/kRecDirectionY takes
// fighter_direction unless it points against the old one (while the fight's halt word is set,
// always).
VT_ROUTINE(set_drive, 0x88006cbc, 0x88006d20) {
  if (pc() == 0x88006cbc) {
    lh(a2, 2, a1, 0x88006cbc);
    addiu(a1, a1, 4);
    charge(2);
  }
  sh(a2, kRecSpeed, fp, 0x88006cc4);
  lui(at, kDirectionX >> 16);
  lw(t0, kDirectionX);
  lw(t1, kDirectionY);
  lw(t2, kRecDirectionX, fp);
  lw(t3, kRecDirectionY, fp);
  const u32 halt = ram16(kFightHaltWord);
  charge(8);
  if (halt == 0) {
    mult(t0, t2);
    mflo(t2);
    mult(t1, t3);
    mflo(t3);
    addu(t2, t2, t3);
    charge(6);
    if (s(t2) < 0) return tail(func_880067a8);
  }
  sw(t0, kRecDirectionX, fp, 0x88006d0c);
  sw(t1, kRecDirectionY, fp);
  charge(4);
  return tail(func_880067a8);
}
VT_ENTRY(88006cbc, set_drive)
VT_ENTRY(88006cc4, set_drive)

// Drive ramp: from the start halfword +2 (0x7777: the current kRecSpeed) to the target +4 over
// the frames byte +6, counted in the script speed: kRecDriveFrames = the frames, kRecSpeedStep =
// the step; then the drive
// is set to the start.
VT_ROUTINE(drive_ramp, 0x880081e8, 0x88008240) {
  lbu(t0, 6, a1, 0x880081e8);
  lh(t1, kRecScriptSpeed, fp);
  sll(t0, t0, 8);
  // A speed of 0 leaves LO as the last division left it.
  div(t0, t1);
  lh(a2, 2, a1, 0x880081f8);
  lh(t2, 4, a1);
  mflo(t0);
  charge(8);
  if (r(a2) == 0x7777) {
    lh(a2, kRecSpeed, fp, 0x88008208);
    charge(1);
  }
  sb(t0, kRecDriveFrames, fp, 0x8800820c);
  subu(t2, t2, a2);
  set(t3, 0);
  charge(4);
  if (r(t0) != 0) {
    div(t2, t0);
    mflo(t3);
    charge(3);
  }
  sh(t3, kRecSpeedStep, fp, 0x88008228);
  addiu(a1, a1, 8);
  charge(4);
  return tail(func_88006cc4);
}
VT_ENTRY(880081e8, drive_ramp)

}  // namespace vt::gen
