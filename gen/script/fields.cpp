// Animation-script commands that write fields: bytes and halfwords of the record chosen by the
// script, fixed fields of the record or of the other fighter, a few game-wide flags, the record's
// place in the draw order and a jump on a record byte. Each is entered from the interpreter's
// dispatch with a1 = the command's address and hands back through its skip-4 or fetch entry.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

using script::skip4;

// Byte operand +2 (t0) and +3 (t1).
void byte_operands(kit::Cpu& cpu, u32 pc) {
  cpu.lbu(t0, 2, a1, pc);
  cpu.lbu(t1, 3, a1);
  cpu.addu(t0, t0, fp);
  cpu.charge(3);
}

// Halfword operand +2 in t0.
void halfword_operand(kit::Cpu& cpu, u32 pc) {
  cpu.lhu(t0, 2, a1, pc);
  cpu.charge(1);
}

}  // namespace

// Record halfword at the offset byte +2 = the value byte +3 (an odd offset faults).
VT_ROUTINE(set_record_halfword, 0x8800681c, 0x88006830) {
  byte_operands(*this, 0x8800681c);
  sh(t1, 0, t0, 0x88006828);
  charge(1);
  return skip4(*this);
}
VT_ENTRY(8800681c, set_record_halfword)

// Record byte at the offset byte +2 = the value byte +3.
VT_ROUTINE(set_record_byte, 0x88006d20, 0x88006d34) {
  byte_operands(*this, 0x88006d20);
  sb(t1, 0, t0, 0x88006d2c);
  charge(1);
  return skip4(*this);
}
VT_ENTRY(88006d20, set_record_byte)

// Record byte at the offset byte +2 plus the signed delta byte +3, not below 0.
VT_ROUTINE(add_record_byte, 0x88007778, 0x880077a0) {
  lbu(t0, 2, a1, 0x88007778);
  lb(t1, 3, a1);
  addu(t0, t0, fp);
  lbu(t2, 0, t0, 0x88007784);
  addu(t2, t2, t1);
  charge(5);
  if (s(t2) < 0) {
    set(t2, 0);
    charge(1);
  }
  sb(t2, 0, t0, 0x88007794);
  charge(1);
  return skip4(*this);
}
VT_ENTRY(88007778, add_record_byte)

// The two button masks of kRecButtonMask = the halfword +2 (0x880069fc), the second alone
// (0x8800752c).
VT_ROUTINE(set_button_masks, 0x880069fc, 0x88006a0c) {
  halfword_operand(*this, 0x880069fc);
  sh(t0, kRecButtonMask, fp, 0x88006a00);
  sh(t0, kRecButtonMask + 2, fp);
  charge(2);
  return skip4(*this);
}
VT_ENTRY(880069fc, set_button_masks)

VT_ROUTINE(set_second_button_mask, 0x8800752c, 0x88007538) {
  halfword_operand(*this, 0x8800752c);
  sh(t0, kRecButtonMask + 2, fp, 0x88007530);
  charge(1);
  return skip4(*this);
}
VT_ENTRY(8800752c, set_second_button_mask)

// kRecBranchCondition = the halfword +2, kRecBranchScript = the aligned word behind it.
VT_ROUTINE(set_branch, 0x88006b8c, 0x88006bac) {
  halfword_operand(*this, 0x88006b8c);
  set(a1, (r(a1) + 10) & ~3u);
  lw(t1, -4, a1, 0x88006b98);
  sh(t0, kRecBranchCondition, fp);
  sw(t1, kRecBranchScript, fp);
  charge(6);
  return tail(func_880067a8);
}
VT_ENTRY(88006b8c, set_branch)

// Draw mode kRecDrawMode = the byte +2 (0x88007420), = 0 for the two-byte form (0x8800742c).
VT_ROUTINE(set_draw_mode, 0x88007420, 0x88007438) {
  if (pc() == 0x8800742c) {
    sb(zero, kRecDrawMode, fp, 0x8800742c);
    addiu(a1, a1, 2);
    charge(3);
    return tail(func_880067a8);
  }
  lbu(t0, 2, a1, 0x88007420);
  sb(t0, kRecDrawMode, fp);
  charge(2);
  return skip4(*this);
}
VT_ENTRY(88007420, set_draw_mode)
VT_ENTRY(8800742c, set_draw_mode)

// Hit parameter kRecHitParameter = the byte +2.
VT_ROUTINE(set_hit_parameter, 0x880074e8, 0x880074f4) {
  lbu(t0, 2, a1, 0x880074e8);
  sb(t0, kRecHitParameter, fp);
  charge(2);
  return skip4(*this);
}
VT_ENTRY(880074e8, set_hit_parameter)

// Energy kRecVitality of a computer-controlled fighter plus the signed halfword +2, at most 30720.
VT_ROUTINE(adjust_energy, 0x88007f94, 0x88007fc4) {
  lbu(t0, kRecComputerControl, fp, 0x88007f94);
  charge(2);
  if (r(t0) != 0) {
    lh(t1, 2, a1, 0x88007f9c);
    lhu(t2, kRecVitality, fp);
    addu(t2, t2, t1);
    set(t0, 30720);
    charge(5);
    if (s(t2) >= 30720) {
      set(t2, 30720);
      charge(1);
    }
    sh(t2, kRecVitality, fp, 0x88007fb4);
    charge(1);
  }
  return skip4(*this);
}
VT_ENTRY(88007f94, adjust_energy)

// The screen shake selector halfword = the byte +2 (the index byte becomes 0).
VT_ROUTINE(set_shake, 0x880074f4, 0x88007504) {
  lbu(t0, 2, a1, 0x880074f4);
  lui(at, kShakeList >> 16);
  ram16(kShakeList, static_cast<u16>(r(t0)));
  charge(3);
  return skip4(*this);
}
VT_ENTRY(880074f4, set_shake)

// The contact suspend flag = the byte +2.
VT_ROUTINE(set_contact_suspend, 0x88007f84, 0x88007f94) {
  lbu(t0, 2, a1, 0x88007f84);
  lui(at, kContactSuspendFlag >> 16);
  ram8(kContactSuspendFlag, static_cast<u8>(r(t0)));
  charge(3);
  return skip4(*this);
}
VT_ENTRY(88007f84, set_contact_suspend)

// The fight-state byte kFightMarkByte = 1.
VT_ROUTINE(set_fight_mark, 0x88008060, 0x88008070) {
  set(t0, 1);
  lui(at, kFightMarkByte >> 16);
  ram8(kFightMarkByte, 1);
  charge(3);
  return skip4(*this);
}
VT_ENTRY(88008060, set_fight_mark)

// Draw position p = the byte +2 (0: nothing): the record moves to position p, or a fighter's
// position of 10 or more moves the other fighter to the front.
VT_ROUTINE(draw_position, 0x88006c80, 0x88006cbc) {
  lbu(t8, 2, a1, 0x88006c80);
  charge(2);
  if (r(t8) == 0) return skip4(*this);
  const u32 own = r(gp);
  set(t0, own);
  charge(3);
  if (own < 2 && r(t8) >= 10) {
    set(t0, own ^ 1);
    set(t8, 1);
    charge(2);
  }
  set(gp, r(t0));
  if (!call(func_88006314, 0x88006cb4)) return in_turn();
  set(gp, own);
  charge(1);
  return skip4(*this);
}
VT_ENTRY(88006c80, draw_position)

// Jumps to the aligned word behind the offset byte +2 and the value byte +3 when the record byte
// at that offset equals the value.
VT_ROUTINE(jump_on_record_byte, 0x88007984, 0x880079b4) {
  byte_operands(*this, 0x88007984);
  set(a1, (r(a1) + 10) & ~3u);
  lbu(t2, 0, t0, 0x88007994);
  charge(3);
  if (r(t2) == r(t1)) {
    lw(a1, -4, a1, 0x880079a0);
    charge(1);
  }
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88007984, jump_on_record_byte)

// The move field: 0x88007538 for the record itself (cleared instead while kRecCharacterChange or
// the fight's halt word is set), 0x88007580 for the other fighter; both set through the shared body
// at 0x88007564 (a2 = 63) and 0x88007568: for the record at a3, both halves of kRecButtonMask = a2
// and kRecSequenceState = the byte +2 OR t0.
VT_ROUTINE(move_field, 0x88007538, 0x880075d0) {
  u32 entry = pc();
  if (entry == 0x88007580) {
    set(a3, r(gp) == 0 ? kObjectRecord1 : kObjectRecords);
    lbu(a0, 2, a1, 0x88007588);
    charge(5);
    if (r(a0) == 0) {
      set(a2, 0);
      set(t0, 0);
      charge(2);
      return tail(func_88007568);
    }
    lui(at, kShellMoveFlag >> 16);
    const u32 flag = ram8(kShellMoveFlag);
    charge(3);
    if (flag == 0) {
      set(t0, 64);
      charge(2);
      return tail(func_88007564);
    }
    set(a2, 63);
    set(t0, 78);
    sh(a2, kRecButtonMask, a3, 0x880075b8);
    sh(a2, kRecButtonMask + 2, a3);
    sb(t0, kRecSequenceState, a3);
    charge(5);
    return skip4(*this);
  }
  if (entry == 0x88007538) {
    lbu(t0, kRecCharacterChange, fp, 0x88007538);
    lui(at, kFightHaltWord >> 16);
    const u32 halt = ram16(kFightHaltWord);
    charge(5);
    if (r(t0) != 0 || halt != 0) {
      sb(zero, kRecSequenceState, fp, 0x88007558);
      charge(1);
      return skip4(*this);
    }
    set(a3, r(fp));
    set(t0, 0);
    charge(2);
    entry = 0x88007564;
    VT_HELD_ENTRY(88007564);
  }
  if (entry == 0x88007564) {
    set(a2, 63);
    charge(1);
    VT_HELD_ENTRY(88007568);
  }
  lbu(t1, 2, a1, 0x88007568);
  or_(t1, t1, t0);
  sh(a2, kRecButtonMask, a3);
  sh(a2, kRecButtonMask + 2, a3);
  sb(t1, kRecSequenceState, a3);
  charge(5);
  return skip4(*this);
}
VT_ENTRY(88007538, move_field)
VT_ENTRY(88007564, move_field)
VT_ENTRY(88007568, move_field)
VT_ENTRY(88007580, move_field)

}  // namespace vt::gen
