// Animation-script commands that decide where a script goes on: jumps on a condition, the end of
// a script, repeats of the preceding frame pair, waits, the deferred jump, the returns to a
// default script and the button-held frame cycle. Each is entered from the interpreter's
// dispatch with a1 = the command's address and hands back through one of its entries.
#include "gen/guest.h"
#include "gen/script/handback.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

// The end of a command whose word target lies behind the header (`round` 8) or behind one
// operand byte (`round` 10): the first aligned address past the word.
u32 word_end(kit::Cpu& cpu, u32 round) { return (cpu.r(a1) + round) & ~3u; }

// Jumps to the word target in front of `end` when `taken`, else goes on behind it.
kit::Exit jump_or_skip(kit::Cpu& cpu, u32 end, bool taken, u32 word_pc) {
  cpu.set(a1, end);
  cpu.charge(2);
  if (taken) {
    cpu.lw(a1, -4, a1, word_pc);
    cpu.charge(1);
  }
  return cpu.tail(func_880067a8);
}

// A jump on bits of kRecFlags: taken when any bit of `mask` is set.
kit::Exit jump_on_flags(kit::Cpu& cpu, u32 mask, u32 pc) {
  cpu.lbu(t0, kRecFlags, fp, pc);
  cpu.set(t0, cpu.r(t0) & mask);
  cpu.charge(3);
  return jump_or_skip(cpu, word_end(cpu, 8), cpu.r(t0) != 0, pc + 12);
}

// A two-byte command passed over: a1 + 2, then the fetch.
kit::Exit pass(kit::Cpu& cpu) {
  cpu.addiu(a1, a1, 2);
  cpu.charge(2);
  return cpu.tail(func_880067a8);
}

// Ends the run; the script is read again from the last frame pair in the next game frame.
kit::Exit wait(kit::Cpu& cpu) {
  cpu.set(a0, 256);
  cpu.charge(2);
  return cpu.tail(func_880067e0);
}

}  // namespace

// Mask-test jump: jumps when the held buttons at k1 have a bit of the mask byte +2.
VT_ROUTINE(jump_on_buttons, 0x880069d4, 0x880069fc) {
  lbu(t0, 2, a1, 0x880069d4);
  lhu(t1, 0, k1);
  set(t0, r(t0) & r(t1));
  charge(4);
  return jump_or_skip(*this, word_end(*this, 10), r(t0) != 0, 0x880069ec);
}
VT_ENTRY(880069d4, jump_on_buttons)

// Unconditional jump; 0x88006a0c clears the word kRecBranchCondition first.
VT_ROUTINE(jump, 0x88006a0c, 0x88006a24) {
  if (pc() == 0x88006a0c) {
    sw(zero, kRecBranchCondition, fp);
    charge(1);
  }
  return jump_or_skip(*this, word_end(*this, 8), true, 0x88006a18);
}
VT_ENTRY(88006a0c, jump)
VT_ENTRY(88006a10, jump)

// Repeats the preceding pair while the stick points away from the record kRecLink2 refers to (left
// when it lies at a greater or equal kRecAxisPosition, else right); leaves the player's input word
// in v0.
VT_ROUTINE(repeat_while_away, 0x88006b14, 0x88006b8c) {
  const u32 record = r(fp);
  lbu(t0, kRecLink2, fp, 0x88006b14);
  lw(v0, 0, k1, 0x88006b18);
  addiu(a1, a1, 2);
  charge(4);
  if (r(t0) != 0) {
    const u32 other = kObjectRecords + kObjectRecordSize * (r(t0) - 1);
    set(t1, other);
    const u32 type = load8(other + kRecState, 0x88006b2c);
    charge(4);
    bool passed = false;
    if (type == 18) {
      passed = load8(other + kRecClass, 0x88006b38) == 20;
      charge(3);
    }
    if (!passed) {
      const u32 other_position = load32(other + kRecAxisPosition, 0x88006b48);
      const u32 d = other_position - load32(record + kRecAxisPosition);
      set(t2, d);
      set(t3, static_cast<s32>(d) >= 0 ? 256 : 512);
      set(t3, r(v0) & r(t3));
      charge(7);
      if (r(t3) != 0) {
        addiu(a1, a1, -4);
        charge(1);
      }
      charge(2);
      return tail(func_880067a8);
    }
  }
  sb(zero, kRecFollowUp, fp, 0x88006b7c);
  charge(3);
  return tail(func_880067a8);
}
VT_ENTRY(88006b14, repeat_while_away)

// End of script: no script from now on, and the run ends.
VT_ROUTINE(end_script, 0x88006d88, 0x88006d90) {
  sw(zero, kRecScript, fp, 0x88006d88);
  charge(2);
  return tail(func_880067ec);
}
VT_ENTRY(88006d88, end_script)

// The two-byte command that does nothing.
VT_ROUTINE(no_operation, 0x88006e6c, 0x88006e74) { return pass(*this); }
VT_ENTRY(88006e6c, no_operation)

// Jumps on bits 6 or 7 of kRecFlags (0x880071f8), on bit 7 alone (0x88007204).
VT_ROUTINE(jump_on_flag_bits, 0x880071f8, 0x88007220) {
  if (pc() == 0x880071f8) return jump_on_flags(*this, 0xc0, 0x880071f8);
  return jump_on_flags(*this, 0x80, 0x88007204);
}
VT_ENTRY(880071f8, jump_on_flag_bits)
VT_ENTRY(88007204, jump_on_flag_bits)

// The fetch with a1 unchanged (the tail of the exhaustion command).
VT_ROUTINE(fetch_again, 0x88007220, 0x88007228) {
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(88007220, fetch_again)

// Jumps when the exhaustion counter kRecSpecialCountdown is 70 or more.
VT_ROUTINE(jump_on_exhaustion, 0x88007348, 0x88007368) {
  lhu(t0, kRecSpecialCountdown, fp, 0x88007348);
  set(t0, r(t0) < 70 ? 1 : 0);
  charge(3);
  return jump_or_skip(*this, word_end(*this, 8), r(t0) == 0, 0x8800735c);
}
VT_ENTRY(88007348, jump_on_exhaustion)

// Repeats the preceding pair while v0 (left by an earlier command of the run) is non-zero.
VT_ROUTINE(repeat_while_v0, 0x88007504, 0x88007518) {
  charge(1);
  if (r64(v0) != 0) {
    addiu(a1, a1, -2);
    charge(2);
    return tail(func_880067a8);
  }
  return pass(*this);
}
VT_ENTRY(88007504, repeat_while_v0)

// A default script once the projectile count kRecProjectileCount is 0.
VT_ROUTINE(default_when_clear, 0x88007518, 0x8800752c) {
  lbu(t0, kRecProjectileCount, fp, 0x88007518);
  charge(2);
  if (r(t0) == 0) {
    charge(1);
    return tail(func_880066f8);
  }
  return pass(*this);
}
VT_ENTRY(88007518, default_when_clear)

// Deferred jump: the target is kept in kRecPendingScript with the mode kRecEntryWord in
// kRecPendingMode, and taken at once only when bits 6 and 7 of kRecFlags are 01.
VT_ROUTINE(deferred_jump, 0x880075d0, 0x88007610) {
  const u32 record = r(fp);
  const u32 end = word_end(*this, 8);
  set(t1, load32(end - 4, 0x880075d8));
  lbu(t0, kRecEntryWord, fp, 0x880075dc);
  sb(t0, kRecPendingMode, fp);
  sw(t1, kRecPendingScript, fp);
  lbu(t0, kRecFlags, fp);
  set(t0, r(t0) & 0xc0);
  charge(9);
  if (r(t0) == 0x40) {
    set(a1, r(t1));
    store32(record + kRecPendingScript, 0, 0x880075fc);
    store8(record + kRecPendingMode, 0);
    charge(4);
    return tail(func_880067a8);
  }
  set(a1, end);
  charge(2);
  return tail(func_880067a8);
}
VT_ENTRY(880075d0, deferred_jump)

// Jumps on the halfword kRecVitality being 0: 0x880077ec with the target behind the header;
// 0x880077a0 first sets kRecKnockOutValue while the fight's halt word is set and skips when
// kRecKnockOutValue is 0 and kRecSecondBar is not; 0x880077d8 is the test itself, with a1 already
// past the target.
VT_ROUTINE(jump_on_empty_meter, 0x880077a0, 0x88007800) {
  const u32 record = r(fp);
  if (pc() == 0x880077a0) {
    set(a1, word_end(*this, 8));
    lui(t0, kFightHaltWord >> 16);
    charge(4);
    if (ram16(kFightHaltWord) != 0) {
      set(t0, 1);
      store8(record + kRecKnockOutValue, 1, 0x880077b4);
      charge(2);
    }
    lbu(t0, kRecKnockOutValue, fp, 0x880077bc);
    charge(2);
    if (r(t0) == 0) {
      lbu(t0, kRecSecondBar, fp, 0x880077c4);
      charge(2);
      if (r(t0) != 0) return tail(func_880067a8);
    }
  } else if (pc() == 0x880077ec) {
    set(a1, word_end(*this, 8));
    charge(4);
    return tail(func_880077d8);
  }
  lhu(t0, kRecVitality, fp, 0x880077d8);
  charge(2);
  if (r(t0) == 0) {
    lw(a1, -4, a1, 0x880077e0);
    charge(1);
  }
  charge(1);
  return tail(func_880067a8);
}
VT_ENTRY(880077a0, jump_on_empty_meter)
VT_ENTRY(880077d8, jump_on_empty_meter)
VT_ENTRY(880077ec, jump_on_empty_meter)

// Waits while the animation-table halfword kRecAnimTableLength of the record at s4 is set:
// 0x88007c88 watches the record itself, 0x88007ca4 the other fighter.
VT_ROUTINE(wait_on_entry, 0x88007c88, 0x88007cb4) {
  if (pc() == 0x88007c88) {
    set(s4, r(fp));
    charge(1);
  } else if (pc() == 0x88007ca4) {
    sll(a2, gp, 8);
    set(s4, kObjectRecord1 - r(a2));
    charge(4);
    return tail(func_88007c8c);
  }
  lhu(a2, kRecAnimTableLength, s4, 0x88007c8c);
  set(a0, 256);
  charge(3);
  if (r(a2) != 0) return tail(func_880067e0);
  return pass(*this);
}
VT_ENTRY(88007c88, wait_on_entry)
VT_ENTRY(88007c8c, wait_on_entry)
VT_ENTRY(88007ca4, wait_on_entry)

// Jumps when the vitality kRecVitality is left or kRecSecondBar is 0.
VT_ROUTINE(jump_on_meter_or_first_bar, 0x88007f5c, 0x88007f84) {
  lhu(t0, kRecVitality, fp, 0x88007f5c);
  charge(2);
  bool taken = r(t0) != 0;
  if (!taken) {
    lbu(t0, kRecSecondBar, fp, 0x88007f64);
    charge(2);
    taken = r(t0) == 0;
  }
  return jump_or_skip(*this, word_end(*this, 8), taken, 0x88007f78);
}
VT_ENTRY(88007f5c, jump_on_meter_or_first_bar)

// Waits while an airborne record rises towards the other fighter, who stands on the ground within
// the margin byte +2 of the reach; the height limit is byte +3.
VT_ROUTINE(wait_for_approach, 0x88008130, 0x880081c0) {
  lbu(t0, 2, a1, 0x88008130);
  lbu(t1, 3, a1);
  lw(t2, kRecAboveGround, fp);
  sll(t1, t1, 8);
  charge(6);
  if (s(t1) < s(t2)) return tail(func_880067a4);
  lw(t2, kRecVelocity, fp, 0x88008148);
  charge(2);
  if (s(t2) < 1) return tail(func_880067a4);
  lh(t2, kRecSpeed, fp, 0x88008150);
  charge(2);
  if (s(t2) >= 0) return tail(func_880067a4);
  const u32 other = script::other_by_record(*this);
  set(t3, other);
  lw(t2, kRecAboveGround, t3, 0x88008168);
  charge(5);
  if (r(t2) != 0) return tail(func_880067a4);
  lbu(t2, kRecState, t3, 0x88008170);
  set(t4, kApproachMargins + r(t2));
  lbu(t4, 0, t4, 0x8800817c);
  set(t5, ram_s32(kFighterDistance) >> 8);
  set(t5, r(t5) - r(t4));
  charge(9);
  if (s(t5) > s(t0)) return tail(func_880067a4);
  return wait(*this);
}
VT_ENTRY(88008130, wait_for_approach)

// The move-field command on a flag condition: bits 6 or 7 of kRecFlags (0x880081c0), bit 7 alone
// (0x880081cc); a3 = the mask and a0 = the masked bits; otherwise the 4-byte command is skipped.
VT_ROUTINE(field_on_flags, 0x880081c0, 0x880081d8) {
  set(a3, pc() == 0x880081c0 ? 0xc0 : 0x80);
  lbu(a0, kRecFlags, fp, pc() + 4);
  set(a0, r(a0) & r(a3));
  charge(4);
  if (r(a0) != 0) return tail(func_88007538);
  return tail(func_880067a4);
}
VT_ENTRY(880081c0, field_on_flags)
VT_ENTRY(880081cc, field_on_flags)

// Button-held frame cycle: while the stick's down direction is held the record cycles through
// the frames of its type's descriptor (winding up to the wind-up frame first); released, it winds
// down one frame a game frame and after frame 1 gets a default script.
VT_ROUTINE(frame_cycle, 0x88006830, 0x88006944) {
  const u32 record = r(fp);
  lbu(t0, kRecState, fp, 0x88006830);
  const u32 type = r(t0);
  const bool mirrored = type == 6 || type == 7;
  const u32 descriptor = load32(kFrameCycleTable + 4 * type);
  set(t1, descriptor);
  const bool held = (load32(r(k1), 0x88006840) & 0x80) != 0;
  u32 v = load_s8(record + kRecFrame, 0x88006848);
  u32 mode = load_s16(record + kRecEntryWord, 0x8800684c);
  const u32 windup = load8(descriptor - 2, 0x88006850);
  charge(11);
  if (mirrored) {
    store8(record + kRecDrawMode, static_cast<u8>(mode), 0x88006860);
    charge(1);
  }
  if (!held) {
    charge(2);
    if (mode != 11) {
      mode = 11;
      store16(record + kRecEntryWord, 11, 0x8800686c);
      charge(3);
      if (mirrored) {
        store8(record + kRecDrawMode, 11, 0x88006878);
        charge(1);
      }
      v = windup + 1;
      charge(1);
    }
    charge(2);
    if (v == 1) {
      set(a1, v);
      return tail(func_880066f8);
    }
    v -= 2;
    charge(1);
  }
  charge(4);
  if (v != windup && mode == 11) {
    // Winding one frame up towards the wind-up frame, or down from it.
    store8(record + kRecFrame, static_cast<u8>(v + 1), 0x880068a4);
    set(a0, 257);
    charge(3);
    return tail(func_880067e0);
  }
  // Cycling: the phase steps by S/256 item a game frame and wraps at L items.
  const u32 length = load8(descriptor - 1, 0x880068b4);
  const u32 step = load8(descriptor - 3, 0x880068b8);
  u32 phase = step + load_s16(record + kRecCyclePhase, 0x880068bc);
  charge(6);
  if (static_cast<s32>(phase) >= static_cast<s32>(length * 256)) {
    phase -= length * 256;
    charge(1);
  }
  store16(record + kRecCyclePhase, static_cast<u16>(phase), 0x880068d4);
  const u32 frame = load8(descriptor + (phase >> 8), 0x880068dc);
  store8(record + kRecFrame, static_cast<u8>(frame), 0x880068e0);
  store16(record + kRecEntryWord, 10);
  charge(7);
  if (mirrored) {
    store8(record + kRecDrawMode, 10, 0x880068f0);
    charge(1);
  }
  return wait(*this);
}
VT_ENTRY(88006830, frame_cycle)

}  // namespace vt::gen
