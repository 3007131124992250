// The continue handlers that exist only inside the machine's three dispatching functions, with
// the common exits they end in, and the list of them that the functions' register jumps land on
// in place. Each runs with t9 = program_pointer and ends the run or goes on in the fetch.
#include "gen/guest.h"
#include "gen/opponent/machine.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"

namespace vt::gen::opponent {
namespace {

using R = kit::Cpu;

// The common exits.
constexpr u32 kHold = 0x88010270;
constexpr u32 kOutput = 0x88010274;
constexpr u32 kFinish = 0x88010384;
constexpr u32 kFinishAndEnd = 0x8801038c;
constexpr u32 kGuard = 0x88010450;
// The continue handlers.
constexpr u32 kHoldUntilObjectNear = 0x8800fe0c;
constexpr u32 kHoldUntilOtherLow = 0x8800ff98;
constexpr u32 kHoldUntilNear = 0x8800ffc8;
constexpr u32 kWaitLanded = 0x88010328;
constexpr u32 kWaitWhileMove = 0x8801033c;
constexpr u32 kWaitReady = 0x88010360;
constexpr u32 kHoldTaggedGuard = 0x88010394;

constexpr u32 kNoObject = 0x10000000;
constexpr u32 kObjectScanReturn = 0x8800fe14;

// OUTPUT: s4 as the held and newly pressed halves, nothing released, one frame counted.
Next output(kit::Cpu& cpu) {
  const u32 state = cpu.r(R::k1);
  cpu.at_pc(kOutput);
  cpu.store32(cpu.r(R::a0), cpu.r(R::s4));
  cpu.store16(cpu.r(R::a0) + 8, 0);
  cpu.store8(state + kStateContinueFrames, static_cast<u8>(cpu.load8(state + kStateContinueFrames) - 1));
  cpu.charge(6);
  return {kEndRun};
}

// HOLD: the action's whole input word again.
Next hold(kit::Cpu& cpu) {
  cpu.at_pc(kHold);
  cpu.set(R::s4, cpu.load32(cpu.r(R::k1) + kStateHoldInput));
  cpu.charge(1);
  return output(cpu);
}

// FINISH: the action ends; the next instruction is fetched in this run.
Next finish(kit::Cpu& cpu) {
  cpu.at_pc(kFinish);
  cpu.store8(cpu.r(R::k1) + kStateContinueFrames, 0);
  cpu.charge(2);
  return {kFetchReload};
}

// FINISH_AND_END: the action ends with no input this run.
Next finish_and_end(kit::Cpu& cpu) {
  cpu.at_pc(kFinishAndEnd);
  cpu.store8(cpu.r(R::k1) + kStateContinueFrames, 0);
  cpu.charge(2);
  return {kEndRun};
}

// GUARD: the held direction away from the other fighter (0x0100, or 0x0200 for a negative
// facing), 0x0080 as well when the other's +44 has bit 0; nothing newly pressed.
Next guard(kit::Cpu& cpu) {
  cpu.at_pc(kGuard);
  u32 input = 0x0100;
  const u32 other_flags = cpu.load8(cpu.r(R::gp) + kRecFlags);
  cpu.charge(4);
  if ((other_flags & 1) != 0) {
    input |= 0x0080;
    cpu.charge(1);
  }
  const s8 facing = static_cast<s8>(cpu.load8(cpu.r(R::fp) + kRecFacing));
  cpu.charge(3);
  if (facing < 0) {
    input ^= 0x0300;
    cpu.charge(1);
  }
  cpu.set(R::s4, input);
  return output(cpu);
}

// Opcode 5, and the landing step of opcodes 35 and 36: no input while the fighter is not ready.
Next wait_ready(kit::Cpu& cpu) {
  const u32 record = cpu.r(R::fp);
  cpu.at_pc(kWaitReady);
  const u32 buttons = cpu.load8(record + kRecButtonMask) & 0x3f;
  const u32 flags = cpu.load8(record + kRecFlags);
  cpu.charge(6);
  if (buttons == 0 && (flags & 0x04) != 0) return hold(cpu);
  return finish(cpu);
}

// Opcode 8: until the fighters are within the parameter plus the reach.
Next hold_until_near(kit::Cpu& cpu) {
  cpu.at_pc(kHoldUntilNear);
  const u32 range = (cpu.load8(cpu.r(R::k1) + kStateParameter) + cpu.ram8(kOpponentReachByte)) << 8;
  const s32 distance = static_cast<s32>(cpu.ram32(kFighterDistance));
  cpu.charge(9);
  if (distance < static_cast<s32>(range)) return finish(cpu);
  return hold(cpu);
}

// Opcode 9: until an approaching object, or without one the other fighter, is near; state byte
// +20 counts the runs without an object.
Next hold_until_object_near(kit::Cpu& cpu) {
  cpu.charge(1);
  if (!cpu.call(func_8800fe68, kObjectScanReturn)) return {kLost};
  const u32 state = cpu.r(R::k1);
  cpu.at_pc(kObjectScanReturn);
  cpu.charge(2);
  if (cpu.r(R::t3) == kNoObject) {
    cpu.store8(state + kStateNearCount, static_cast<u8>(cpu.load8(state + kStateNearCount) + 1));
    cpu.set(R::s5, static_cast<u32>(static_cast<s32>(cpu.ram32(kFighterDistance)) >> 8));
    cpu.mult(R::s5, R::s5);
    cpu.mflo(R::s5);
    cpu.charge(8);
  } else {
    cpu.store8(state + kStateNearCount, 0);
    cpu.charge(1);
  }
  cpu.charge(2);
  if (cpu.s(R::s5) < cpu.s(R::s4)) return finish(cpu);
  return hold(cpu);
}

// Opcode 10: until the other fighter is low (at most the parameter times 256) and falling.
Next hold_until_other_low(kit::Cpu& cpu) {
  cpu.at_pc(kHoldUntilOtherLow);
  const s32 limit = static_cast<s32>(cpu.load8(cpu.r(R::k1) + kStateParameter) << 8);
  const s32 height = static_cast<s32>(cpu.load32(cpu.r(R::gp) + kRecAboveGround));
  cpu.charge(6);
  if (limit >= height) {
    const s32 motion = static_cast<s32>(cpu.load32(cpu.r(R::gp) + kRecVelocity));
    cpu.charge(3);
    if (motion < -511) return finish(cpu);
  }
  return hold(cpu);
}

// Opcode 15: stops on the other's flag 0x40, guards while own +95 is set.
Next hold_tagged_guard(kit::Cpu& cpu) {
  cpu.at_pc(kHoldTaggedGuard);
  const u32 other_flags = cpu.load8(cpu.r(R::gp) + kRecFlags);
  cpu.charge(3);
  if ((other_flags & 0x40) != 0) return finish(cpu);
  const u32 guarding = cpu.load8(cpu.r(R::fp) + kRecLinkCountdown);
  cpu.charge(3);
  if (guarding != 0) return guard(cpu);
  return hold(cpu);
}

// Opcode 36: no input while airborne, then as opcode 5.
Next wait_landed(kit::Cpu& cpu) {
  cpu.at_pc(kWaitLanded);
  const u32 height = cpu.load32(cpu.r(R::fp) + kRecAboveGround);
  cpu.charge(3);
  if (height != 0) return hold(cpu);
  return wait_ready(cpu);
}

// Opcode 35: no input while the fighter performs move A or B, then as opcode 5.
Next wait_while_move(kit::Cpu& cpu) {
  cpu.at_pc(kWaitWhileMove);
  const u32 move = cpu.load8(cpu.r(R::fp) + kRecSequenceState);
  cpu.charge(3);
  if (move == 0) return wait_ready(cpu);
  const u32 move_a = cpu.load8(cpu.r(R::k1) + kStateMoveA);
  const u32 move_b = cpu.load8(cpu.r(R::k1) + kStateMoveB);
  cpu.charge(6);
  if (move != move_a && move != move_b) return wait_ready(cpu);
  return hold(cpu);
}

}  // namespace

bool carries_handler(u32 target) {
  switch (target) {
    case kHold: case kOutput: case kFinish: case kFinishAndEnd: case kGuard:
    case kHoldUntilObjectNear: case kHoldUntilOtherLow: case kHoldUntilNear:
    case kWaitLanded: case kWaitWhileMove: case kWaitReady: case kHoldTaggedGuard:
      return true;
    default:
      return false;
  }
}

Next run_handler(kit::Cpu& cpu, u32 block) {
  switch (block) {
    case kHold: return hold(cpu);
    case kOutput: return output(cpu);
    case kFinish: return finish(cpu);
    case kFinishAndEnd: return finish_and_end(cpu);
    case kGuard: return guard(cpu);
    case kHoldUntilObjectNear: return hold_until_object_near(cpu);
    case kHoldUntilOtherLow: return hold_until_other_low(cpu);
    case kHoldUntilNear: return hold_until_near(cpu);
    case kWaitLanded: return wait_landed(cpu);
    case kWaitWhileMove: return wait_while_move(cpu);
    case kWaitReady: return wait_ready(cpu);
    case kHoldTaggedGuard: return hold_tagged_guard(cpu);
    default: break;
  }
  // Only carried handlers are dispatched here.
  raise_fault(cpu.ctx, Fault::Unsupported, block, block);
}

}  // namespace vt::gen::opponent
