// The decision program's tests and jumps: conditional jumps on distances, the level, chance,
// fighter flags, record fields and nearby objects, the unconditional jumps, the facing update and
// the wait on a pending reaction. Each is a start handler entered by the fetch with t9 at its
// opcode; it continues the fetch at the new t9 (most through the branch tail, which jumps when
// s5 >= s6), except the wait, which can end the run.
#include "gen/guest.h"
#include "gen/opponent/machine.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {
namespace {

using opponent::kNoObject;

// The instruction after a one-operand test (its target word is just before it).
u32 after_one_operand(kit::Cpu& cpu) { return (cpu.r(t9) + 8) & ~3u; }

// t9 := the target word of a one-operand instruction, at (t9 & ~3) + 4; its load reports `pc`.
void take_target(kit::Cpu& cpu, u32 pc) {
  cpu.set(t9, cpu.load32((cpu.r(t9) & ~3u) + 4, pc));
  cpu.charge(3);
}

// The object scan, for the object tests; false when the guest did not come back.
bool scan(kit::Cpu& cpu, u32 return_address) {
  cpu.charge(1);
  return cpu.call(func_8800fe68, return_address);
}

// (2n)^2 as the guest's low product word of (n << 1) times itself.
void double_squared(kit::Cpu& cpu, u32 n) {
  cpu.set(s5, n << 1);
  cpu.mult(s5, s5);
  cpu.mflo(s5);
  cpu.charge(3);
}

}  // namespace

// face: the facing update against the other fighter, then the next instruction.
VT_ROUTINE(face, 0x8800fae0, 0x8800faf0) {
  charge(1);
  if (!call(func_880058a0, 0x8800fae8)) return in_turn();
  set(t9, r(t9) + 2);
  charge(2);
  return tail(func_8800f394);
}
VT_ENTRY(8800fae0, face)

// if_other_field and if_own_field: (byte at record + offset) & mask == value jumps, the target
// word at ((t9 + 10) & ~3) - 4.
VT_ROUTINE(field_test, 0x8800fb14, 0x8800fb50) {
  set(s4, pc() == 0x8800fb14 ? r(gp) : r(fp));
  set(s5, load8(r(t9) + 1, 0x8800fb20));
  set(s6, load8(r(t9) + 2));
  set(s7, load8(r(t9) + 3));
  set(s4, load8(r(s4) + r(s5)));
  and_(s4, s4, s6);
  const u32 next = (r(t9) + 10) & ~3u;
  charge(11);
  if (r64(s4) == r64(s7)) {
    set(t9, load32(next - 4, 0x8800fb44));
    charge(2);
  } else {
    set(t9, next);
    charge(2);
  }
  return tail(func_8800f394);
}
VT_ENTRY(8800fb14, field_test)
VT_ENTRY(8800fb1c, field_test)

// if_within: (n + opponent_reach_byte) << 8 >= fighter_distance.
VT_ROUTINE(if_within, 0x8800fb50, 0x8800fb6c) {
  set(s5, (load8(r(t9) + 1, 0x8800fb50) + ram8(kOpponentReachByte)) << 8);
  set(s6, ram32(kFighterDistance));
  charge(7);
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fb50, if_within)

// if_beyond: fighter_distance >= n * 4096.
VT_ROUTINE(if_beyond, 0x8800fb88, 0x8800fb9c) {
  set(s6, load8(r(t9) + 1, 0x8800fb88) << 12);
  set(s5, ram32(kFighterDistance));
  charge(5);
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fb88, if_beyond)

// if_chance: n >= a random byte; 255 always, without a draw.
VT_ROUTINE(if_chance, 0x8800fb9c, 0x8800fbc0) {
  set(s5, load8(r(t9) + 1, 0x8800fb9c));
  set(s6, 0);
  charge(4);
  if (r(s5) != 255) {
    if (!call(func_88005bdc, 0x8800fbb0)) return in_turn();
    set(s6, r(a2) & 0xff);
    charge(2);
  }
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fb9c, if_chance)

// The level-gated flag tests: s4 = the flags tested, masked, s6 = the value wanted; the shared
// tail jumps when they are equal and the level reaches the operand. Their early fall-throughs
// leave through the exit 0x8800fc28.
namespace {
struct FlagTests final : kit::Routine<0x8800fbc0, 0x8800fccc> {
  using Routine::Routine;
  VT_INLINE kit::Exit run();

 private:
  // The four bytes of own_flags_history ORed together.
  u32 recent_flags() {
    const u32 history = load32(r(k1) + kStateFlagsHistory, 0x8800fc0c);
    charge(8);
    return (history | (history >> 8) | (history >> 16) | (history >> 24)) & 0xff;
  }
  kit::Exit fall_through() {
    charge(1);
    return tail(func_8800fc28);
  }
  // The shared tail at 0x8800fc9c.
  kit::Exit level_tail() {
    const u32 operand = load8(r(t9) + 1, 0x8800fc9c);
    set(t9, (r(t9) + 8) & ~3u);
    charge(6);
    if (r64(s4) == r64(s6) && ram8(kOpponentLevel) >= operand) {
      set(t9, load32(r(t9) - 4, 0x8800fcc8));
      charge(3);
    }
    return tail(func_8800f394);
  }
  // Opcode 21, also the end of opcode 31: no pause, the other on the ground, a recent bit 7.
  kit::Exit recent_flag_80() {
    charge(3);
    if (ram8(kTimerHoldByte) != 0) return fall_through();
    charge(3);
    if (load32(r(gp) + kRecAboveGround, 0x8800fc64) != 0) return fall_through();
    set(s5, 0x80);
    set(s6, 0x80);
    set(s4, recent_flags() & r(s5));
    charge(3);
    return level_tail();
  }
};
}  // namespace

kit::Exit FlagTests::run() {
  switch (pc()) {
    case 0x8800fbc0:  // if_other_flags_40
    case 0x8800fbd8:  // if_other_flags_00
      set(s5, 0xc0);
      set(s6, pc() == 0x8800fbc0 ? 0x40 : 0);
      set(s4, load8(r(gp) + kRecFlags, 0x8800fbe0) & r(s5));
      charge(5);
      return level_tail();
    case 0x8800fbcc:  // if_recent_flags_40
    case 0x8800fbe4:  // if_recent_flags_00
      set(s5, 0xc0);
      set(s6, pc() == 0x8800fbcc ? 0x40 : 0);
      set(s4, recent_flags() & r(s5));
      charge(3);
      return level_tail();
    case 0x8800fbf0: {  // if_chance_recent_flag_80
      charge(3);
      if (load32(r(gp) + kRecAboveGround, 0x8800fbf0) != 0) return fall_through();
      if (!call(func_88005bdc, 0x8800fc00)) return in_turn();
      const u32 draw = r(a2) & 0xff;
      charge(6);
      if (ram8(kOpponentLevel) * 5 < draw) return fall_through();
      return recent_flag_80();
    }
    case 0x8800fc28:  // the fall-through exit
      set(t9, (r(t9) + 8) & ~3u);
      charge(3);
      return tail(func_8800f394);
    case 0x8800fc38:  // if_other_flag_80
      charge(3);
      if (ram8(kTimerHoldByte) != 0) return fall_through();
      set(s5, 0x80);
      set(s6, 0x80);
      set(s4, load8(r(gp) + kRecFlags, 0x8800fc48) & r(s5));
      charge(5);
      return level_tail();
    default:  // 0x8800fc58, if_recent_flag_80
      return recent_flag_80();
  }
}
VT_ENTRY(8800fbc0, FlagTests)
VT_ENTRY(8800fbcc, FlagTests)
VT_ENTRY(8800fbd8, FlagTests)
VT_ENTRY(8800fbe4, FlagTests)
VT_ENTRY(8800fbf0, FlagTests)
VT_ENTRY(8800fc28, FlagTests)
VT_ENTRY(8800fc38, FlagTests)
VT_ENTRY(8800fc58, FlagTests)

// if_level: opponent_level >= n.
VT_ROUTINE(if_level, 0x8800fccc, 0x8800fcdc) {
  set(s6, load8(r(t9) + 1, 0x8800fccc));
  set(s5, ram8(kOpponentLevel));
  charge(4);
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fccc, if_level)

// if_other_flag_10: the level reaches n and the other fighter's kRecFlags has bit 4.
VT_ROUTINE(if_other_flag_10, 0x8800fcdc, 0x8800fd14) {
  const u32 operand = load8(r(t9) + 1, 0x8800fcdc);
  set(t9, after_one_operand(*this));
  charge(6);
  if (ram8(kOpponentLevel) >= operand) {
    const u32 flags = load8(r(gp) + kRecFlags, 0x8800fcf8);
    charge(3);
    if ((flags & 0x10) != 0) {
      set(t9, load32(r(t9) - 4, 0x8800fd04));
      charge(2);
    }
  }
  return tail(func_8800f394);
}
VT_ENTRY(8800fcdc, if_other_flag_10)

// goto: the target word.
VT_ROUTINE(goto_target, 0x8800fd14, 0x8800fd28) {
  take_target(*this, 0x8800fd14);
  return tail(func_8800f394);
}
VT_ENTRY(8800fd14, goto_target)

// wait_while_pending: while the pending delay is 1 and the pending reaction is one of the three
// operands, the run ends on this instruction; otherwise the next one.
VT_ROUTINE(wait_while_pending, 0x8800fd28, 0x8800fd70) {
  const u32 delay = load8(r(fp) + kRecPendingDelay, 0x8800fd28);
  charge(3);
  if (delay == 1) {
    const u32 pending = load8(r(fp) + kRecPendingReaction);
    charge(2);
    for (u32 k = 1; k <= 3; ++k) {
      const u32 operand = load8(r(t9) + k, 0x8800fd3c + 8 * (k - 1));
      charge(3);
      if (operand == pending) return tail(func_8800f3ec);
    }
  }
  set(t9, r(t9) + 4);
  charge(2);
  return tail(func_8800f394);
}
VT_ENTRY(8800fd28, wait_while_pending)

// if_object_kind_12: the scan saw an object of kind 12.
VT_ROUTINE(if_object_kind_12, 0x8800fd70, 0x8800fd90) {
  if (!scan(*this, 0x8800fd78)) return in_turn();
  set(s5, r(t5));
  set(s6, 12);
  charge(2);
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fd70, if_object_kind_12)

// if_second_object_within: 255 asks for any second object, else (2n)^2 >= the second distance.
VT_ROUTINE(if_second_object_within, 0x8800fd90, 0x8800fdd0) {
  if (!scan(*this, 0x8800fd98)) return in_turn();
  const u32 n = load8(r(t9) + 1, 0x8800fd98);
  charge(3);
  if (n == 255 && r(t4) != kNoObject) {
    charge(1);
    take_target(*this, 0x8800fd98);
    return tail(func_8800f394);
  }
  set(s6, r(t4));
  double_squared(*this, n);
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fd90, if_second_object_within)

// if_object_within: (2n)^2 >= the smallest distance.
VT_ROUTINE(if_object_within, 0x8800fdd0, 0x8800fde0) {
  if (!scan(*this, 0x8800fdd8)) return in_turn();
  set(s6, r(t3));
  double_squared(*this, load8(r(t9) + 1, 0x8800fdd8));
  return tail(func_8800fb6c);
}
VT_ENTRY(8800fdd0, if_object_within)

// goto_skip_byte: the target word; its operand and the own character are read and not used.
VT_ROUTINE(goto_skip_byte, 0x8800fde0, 0x8800fe0c) {
  set(s5, load8(r(t9) + 1, 0x8800fde0));
  set(s6, load8(r(fp) + kRecState, 0x8800fde4));
  charge(2);
  take_target(*this, 0x8800fde4);
  return tail(func_8800f394);
}
VT_ENTRY(8800fde0, goto_skip_byte)

}  // namespace vt::gen
