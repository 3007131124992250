// The continue handlers that exist only inside the machine's three dispatching functions, with
// the common exits they end in: the blocks of kCarriedHandlers (gen/opponent/machine.h), which the
// functions' register jumps land on in place.
#include "gen/guest.h"
#include "gen/opponent/machine.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen::opponent {
namespace {

constexpr u32 kAutomatic = 5;
constexpr u32 kWatchLimit = 35;
constexpr u32 kMarkWaitLimit = 170;
constexpr u32 kSequenceWalk = 0x8800f9a0;  // back-edge of the walk over a move's sequence
constexpr u32 kChoiceReturn = 0x8801001c;
constexpr u32 kGateRandomReturn = 0x8801020c;
constexpr u32 kMarkRandomReturn = 0x8800fa7c;
constexpr u32 kMarkFacingReturn = 0x8800fad0;
constexpr u32 kObjectScanReturn = 0x8800fe14;

}  // namespace

// OUTPUT: s4 as the held and newly pressed halves, nothing released, one frame counted.
kit::Transfer output(kit::Cpu& cpu) {
  const u32 state = cpu.r(k1);
  cpu.store32(cpu.r(a0), cpu.r(s4), kOutput);
  cpu.store16(cpu.r(a0) + 8, 0);
  cpu.store8(state + kStateContinueFrames, static_cast<u8>(cpu.load8(state + kStateContinueFrames) - 1));
  cpu.charge(6);
  return {kEndRun};
}

// HOLD: the action's whole input word again.
kit::Transfer hold(kit::Cpu& cpu) {
  cpu.set(s4, cpu.load32(cpu.r(k1) + kStateHoldInput, kHold));
  cpu.charge(1);
  return output(cpu);
}

// FINISH: the action ends; the next instruction is fetched in this run.
kit::Transfer finish(kit::Cpu& cpu) {
  cpu.store8(cpu.r(k1) + kStateContinueFrames, 0, kFinish);
  cpu.charge(2);
  return {kFetchReload};
}

// FINISH_AND_END: the action ends with no input this run.
kit::Transfer finish_and_end(kit::Cpu& cpu) {
  cpu.store8(cpu.r(k1) + kStateContinueFrames, 0, kFinishAndEnd);
  cpu.charge(2);
  return {kEndRun};
}

// GUARD: the held direction away from the other fighter (0x0100, or 0x0200 for a negative
// facing), 0x0080 as well when the other's kRecFlags has bit 0; nothing newly pressed.
kit::Transfer guard(kit::Cpu& cpu) {
  u32 input = 0x0100;
  const u32 other_flags = cpu.load8(cpu.r(gp) + kRecFlags, kGuard);
  cpu.charge(4);
  if ((other_flags & 1) != 0) {
    input |= 0x0080;
    cpu.charge(1);
  }
  const s8 facing = cpu.load_s8(cpu.r(fp) + kRecFacing);
  cpu.charge(3);
  if (facing < 0) {
    input ^= 0x0300;
    cpu.charge(1);
  }
  cpu.set(s4, input);
  return output(cpu);
}

// Opcode 5, and the landing step of opcodes 35 and 36: no input while the fighter is not ready.
kit::Transfer wait_ready(kit::Cpu& cpu) {
  const u32 record = cpu.r(fp);
  const u32 buttons = cpu.load8(record + kRecButtonMask, kWaitReady) & 0x3f;
  const u32 flags = cpu.load8(record + kRecFlags);
  cpu.charge(6);
  if (buttons == 0 && (flags & 0x04) != 0) return hold(cpu);
  return finish(cpu);
}

// Opcode 8: until the fighters are within the parameter plus the reach.
kit::Transfer hold_until_near(kit::Cpu& cpu) {
  const u32 range = (cpu.load8(cpu.r(k1) + kStateParameter, kHoldUntilNear) + cpu.ram8(kOpponentReachByte)) << 8;
  const s32 distance = cpu.ram_s32(kFighterDistance);
  cpu.charge(9);
  if (distance < static_cast<s32>(range)) return finish(cpu);
  return hold(cpu);
}

// Opcode 9: until an approaching object, or without one the other fighter, is near;
// kStateNearCount counts the runs without an object.
kit::Transfer hold_until_object_near(kit::Cpu& cpu) {
  cpu.charge(1);
  if (!cpu.call(func_8800fe68, kObjectScanReturn)) return cpu.in_turn();
  const u32 state = cpu.r(k1);
  cpu.charge(2);
  if (cpu.r(t3) == kNoObject) {
    const u8 runs = cpu.load8(state + kStateNearCount, kObjectScanReturn);
    cpu.store8(state + kStateNearCount, static_cast<u8>(runs + 1));
    cpu.set(s5, cpu.ram_s32(kFighterDistance) >> 8);
    cpu.mult(s5, s5);
    cpu.mflo(s5);
    cpu.charge(8);
  } else {
    cpu.store8(state + kStateNearCount, 0, kObjectScanReturn);
    cpu.charge(1);
  }
  cpu.charge(2);
  if (cpu.s(s5) < cpu.s(s4)) return finish(cpu);
  return hold(cpu);
}

// Opcode 10: until the other fighter is low (at most the parameter times 256) and falling.
kit::Transfer hold_until_other_low(kit::Cpu& cpu) {
  const s32 limit = static_cast<s32>(cpu.load8(cpu.r(k1) + kStateParameter, kHoldUntilOtherLow) << 8);
  const s32 height = cpu.load_s32(cpu.r(gp) + kRecAboveGround);
  cpu.charge(6);
  if (limit >= height) {
    const s32 motion = cpu.load_s32(cpu.r(gp) + kRecVelocity);
    cpu.charge(3);
    if (motion < -511) return finish(cpu);
  }
  return hold(cpu);
}

// Opcode 15: stops on the other's flag 0x40, guards while the own kRecLinkCountdown is set.
kit::Transfer hold_tagged_guard(kit::Cpu& cpu) {
  const u32 other_flags = cpu.load8(cpu.r(gp) + kRecFlags, kHoldTaggedGuard);
  cpu.charge(3);
  if ((other_flags & 0x40) != 0) return finish(cpu);
  const u32 guarding = cpu.load8(cpu.r(fp) + kRecLinkCountdown);
  cpu.charge(3);
  if (guarding != 0) return guard(cpu);
  return hold(cpu);
}

// Opcode 36: no input while airborne, then as opcode 5.
kit::Transfer wait_landed(kit::Cpu& cpu) {
  const u32 height = cpu.load32(cpu.r(fp) + kRecAboveGround, kWaitLanded);
  cpu.charge(3);
  if (height != 0) return hold(cpu);
  return wait_ready(cpu);
}

// Opcode 35: no input while the fighter performs move A or B, then as opcode 5.
kit::Transfer wait_while_move(kit::Cpu& cpu) {
  const u32 move = cpu.load8(cpu.r(fp) + kRecSequenceState, kWaitWhileMove);
  cpu.charge(3);
  if (move == 0) return wait_ready(cpu);
  const u32 move_a = cpu.load8(cpu.r(k1) + kStateMoveA);
  const u32 move_b = cpu.load8(cpu.r(k1) + kStateMoveB);
  cpu.charge(6);
  if (move != move_a && move != move_b) return wait_ready(cpu);
  return hold(cpu);
}

namespace {

// Any of the four pause values is set: the marks wait.
bool paused(kit::Cpu& cpu) {
  cpu.charge(12);
  return cpu.ram8(kTimerHoldByte) != 0 || cpu.ram8(kMatchFlashFlag) != 0 || cpu.ram16(kFightHaltWord) != 0 ||
         cpu.ram16(kFightFlag) != 0;
}

}  // namespace

// set_reaction: the range (the operand plus the reach, a byte) and code of hold_react.
kit::Transfer set_reaction(kit::Cpu& cpu) {
  const u32 state = cpu.r(k1);
  const u32 range = cpu.load8(cpu.r(t9) + 1, kSetReaction) + cpu.ram8(kOpponentReachByte);
  cpu.store8(state + kStateReactionRange, static_cast<u8>(range));
  const u8 code = cpu.load8(cpu.r(t9) + 2, 0x8800fb04);
  cpu.store8(state + kStateReactionCode, code);
  cpu.set(t9, cpu.r(t9) + 4);
  cpu.charge(9);
  return {kFetch};
}

namespace {

// The code and range of the automatic reaction against an airborne other fighter, by its kRecSpeed
// and its course; t4, t5 and ra are kept on the guest stack around it, the frame's stores and
// the speed's load all reporting the pc of the first.
void automatic_choice(kit::Cpu& cpu, u32& code, u32& range) {
  const u32 own = cpu.r(fp);
  const u32 other = cpu.r(gp);
  cpu.at_pc(0x88010070);
  cpu.push_frame(12, {t4, t5, ra});
  const s32 speed = cpu.load_s16(other + kRecSpeed);
  cpu.charge(3);
  if (speed < 0) {
    code = 27;
    cpu.charge(1);
  } else {
    code = 12;
    const s32 facing = cpu.load_s8(other + kRecFacing);
    const u32 offset = cpu.load32(other + kRecAxisPosition) - cpu.load32(own + kRecAxisPosition);
    const s32 motion = cpu.load_s32(other + kRecVelocity);
    cpu.charge(9);
    if ((facing ^ static_cast<s32>(offset)) < 0) {
      cpu.charge(2);
      if (speed == 0) {
        code = motion >= 1281 ? 26 : 21;
        cpu.charge(3);
      } else {
        const s32 d = cpu.ram_s32(kFighterDistance) >> 8;
        const s32 h = cpu.load_s32(other + kRecAboveGround);
        const bool low_and_near = d < 89 && h < 14337;
        cpu.charge(9);
        if (low_and_near) code = 26;
        if (motion < 0) {
          code = (h >> 8) - 64 < d ? 21 : 12;
          cpu.charge(5);
        } else if (!low_and_near) {
          code = d < 68 ? 12 : 21;
          cpu.charge(3);
        }
      }
    }
  }
  const u32 column = speed > 0 ? 0 : speed == 0 ? 1 : 2;
  const u32 character = cpu.load8(own + kRecState, 0x88010040);
  range = cpu.load8(kAutoReactionRanges + 4 * character + column);
  cpu.pop_frame(12, {t4, t5, ra});
  cpu.charge(8);
}

}  // namespace

// The reaction check of hold_react, on every frame of the action: a reaction of the set code
// (or, for code 5, of one chosen from the situation) once the other fighter comes within the
// set range; the action's input otherwise.
kit::Transfer reaction_check(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 state = cpu.r(k1);
  u32 code = cpu.load8(state + kStateReactionCode, kReactionCheck);
  cpu.charge(3);
  if (code == 0) return hold(cpu);
  u32 range = cpu.load8(state + kStateReactionRange);
  cpu.charge(3);
  if (code == kAutomatic) {
    const u32 height = cpu.load32(own + kRecAboveGround);
    bool rising = false;
    cpu.charge(3);
    if (height == 0) {
      rising = cpu.load_s32(own + kRecVelocity) > 0;
      cpu.charge(3);
      if (!rising) {
        const u32 other_flags = cpu.load8(cpu.r(gp) + kRecFlags);
        cpu.charge(3);
        if ((other_flags & 1) != 0) return hold(cpu);
      }
    }
    if (!rising) {
      const u32 delay = cpu.load8(own + kRecPendingDelay);
      cpu.charge(4);
      if (delay >= 1 && delay <= 24) return hold(cpu);
      const u32 other_height = cpu.load32(cpu.r(gp) + kRecAboveGround);
      cpu.charge(4);
      if (height == 0 && other_height != 0) {
        const u32 other_flags = cpu.load8(cpu.r(gp) + kRecFlags);
        cpu.charge(3);
        if ((other_flags & 0x10) != 0) return hold(cpu);
        automatic_choice(cpu, code, range);
      }
    }
  }
  cpu.set(s4, range);

  // The level gate: below 31 only one check in 16, 8 or 4 goes on.
  const u32 level = cpu.ram8(kOpponentLevel);
  cpu.charge(4);
  if (level < 31) {
    // The random step with a2, a3, t0 and ra kept on the guest stack; the stores report the pc of
    // the first, the loads that of the first load.
    cpu.at_pc(0x880101f8);
    cpu.push_frame(16, {a2, a3, t0, ra});
    if (!cpu.call(func_88005bdc, kGateRandomReturn)) return cpu.in_turn();
    const u32 mask = level < 18 ? 15 : level < 24 ? 7 : 3;
    const bool passes = (cpu.r(a2) & mask) == 0;
    cpu.at_pc(kGateRandomReturn);
    cpu.pop_frame(16, {a2, a3, t0, ra});
    cpu.charge(7);
    if (!passes) return hold(cpu);
  }
  cpu.charge(3);
  if (cpu.ram8(kReactionTakenFlag) != 0) return hold(cpu);

  u32 reach = cpu.ram8(kOpponentReachByte);
  const u32 airborne = cpu.load32(own + kRecAboveGround, 0x88010000);
  cpu.charge(5);
  if (airborne != 0) {
    reach += 32;
    cpu.charge(1);
  }
  const s32 distance = cpu.ram_s32(kFighterDistance);
  cpu.charge(6);
  if (distance < static_cast<s32>((cpu.r(s4) + reach) << 8)) {
    cpu.ram8(kReactionTakenFlag, 1);
    cpu.set(t3, code);
    cpu.charge(3);
    if (!cpu.call(func_8800f400, kChoiceReturn)) return cpu.in_turn();
    return {kFetch};
  }
  return hold(cpu);
}

// Opcode 4: holds until the other's kRecVitality and kRecPressCount are both 0, or, while the
// action presses a button and both fighters are on the ground, for 35 more frames (bits 6 and 7
// of the own kRecFlags restart it).
kit::Transfer hold_watch_other(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 other = cpu.r(gp);
  const u32 state = cpu.r(k1);
  const bool idle = cpu.load16(other + kRecVitality, kHoldWatchOther) == 0 && cpu.load8(other + kRecPressCount) == 0;
  cpu.charge(6);
  if (!idle) {
    const u32 pressed = cpu.load8(state + kStateHoldPressedLow) & 0x3f;
    cpu.charge(3);
    if (pressed == 0) return hold(cpu);
    cpu.charge(6);
    if (cpu.load32(own + kRecAboveGround) != 0 || cpu.load32(other + kRecAboveGround) != 0) return hold(cpu);
    const u32 flags = cpu.load8(own + kRecFlags);
    cpu.charge(3);
    if ((flags & 0xc0) != 0) {
      cpu.store8(state + kStateWatchCount, 0);
      cpu.charge(1);
    }
    const u32 count = cpu.load8(state + kStateWatchCount);
    cpu.store8(state + kStateWatchCount, static_cast<u8>(count + 1));
    cpu.charge(5);
    if (count < kWatchLimit) return hold(cpu);
  }
  // STOP, unless the own kRecBranchCondition is negative.
  const s16 branch = cpu.load_s16(own + kRecBranchCondition, 0x88010300);
  cpu.charge(3);
  if (branch < 0) return hold(cpu);
  cpu.store32(own + kRecBranchCondition, 0);
  cpu.charge(1);
  return finish_and_end(cpu);
}

// The airborne watch of opcodes 37 and 38 (t3 = 1: finish rather than drop the program).
kit::Transfer air_watch(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 other = cpu.r(gp);
  const u32 state = cpu.r(k1);
  const u32 guarding = cpu.load8(own + kRecLinkCountdown, kAirWatch);
  cpu.charge(3);
  if (guarding != 0) return guard(cpu);
  const s32 limit = static_cast<s32>(cpu.load8(state + kStateParameter) << 8);
  const s32 height = cpu.load_s32(other + kRecAboveGround);
  cpu.charge(6);
  if (limit >= height) {
    cpu.charge(2);
    if (height == 0) return finish(cpu);
    const s32 motion = cpu.load_s32(other + kRecVelocity);
    cpu.charge(4);
    if (motion < -511) {
      cpu.charge(2);
      if (cpu.r(t3) != 0) return finish(cpu);
      const u32 own_height = cpu.load32(own + kRecAboveGround);
      cpu.charge(3);
      if (own_height == 0) {
        // The program is dropped: no resume address, no opcode, no frames.
        cpu.store32(state + kStateCurrentOpcode, 0);
        cpu.store32(state + kStateProgramPointer, 0);
        cpu.charge(2);
        return {kEndRun};
      }
    }
  }
  cpu.set(s4, cpu.load32(state + kStateHoldInput) & 0xffff);
  cpu.charge(3);
  return output(cpu);
}

kit::Transfer hold_air_watch(kit::Cpu& cpu) {
  cpu.set(t3, 1);
  cpu.charge(1);
  return air_watch(cpu);
}

// Opcode 38: against a 0x40 other (its kRecFlags & 0xc0), the hold is cut to 3 frames (the count
// compared as a signed byte) and the watch finishes rather than drop the program.
kit::Transfer hold_air_watch_short(kit::Cpu& cpu) {
  const u32 state = cpu.r(k1);
  const u32 flags = cpu.load8(cpu.r(gp) + kRecFlags, kHoldAirWatchShort) & 0xc0;
  cpu.set(t3, 0);
  cpu.charge(5);
  if (flags == 0x40) {
    const s8 frames = cpu.load_s8(state + kStateContinueFrames);
    cpu.charge(3);
    if (frames > 3) {
      cpu.store8(state + kStateContinueFrames, 3);
      cpu.charge(2);
    }
    cpu.set(t3, 1);
    cpu.charge(1);
  }
  return air_watch(cpu);
}

// Opcode 39: walks to the character's range of the other fighter, marks the fighter within 8 of
// it, and walks back (the held direction swapped) when closer.
kit::Transfer hold_close_in(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 other = cpu.r(gp);
  const u32 state = cpu.r(k1);
  const u32 special = cpu.load8(other + kRecSpecialFlag, kHoldCloseIn);
  cpu.charge(3);
  if (special == 0) return finish(cpu);
  const u32 presses = cpu.load8(other + kRecPressCount);
  cpu.charge(3);
  if (presses == 0) return finish(cpu);
  const u32 countdown = cpu.load16(other + kRecSpecialCountdown);
  cpu.charge(3);
  if (countdown < 80) return finish(cpu);
  const u32 pair = kCloseRangePairs + 2 * cpu.load8(own + kRecState);
  const s32 range = cpu.load8(pair + 1);
  const s32 bias = cpu.load8(kCloseInBias + cpu.load8(other + kRecState));
  const s32 gap = (cpu.ram_s32(kFighterDistance) >> 8) - range + bias;
  cpu.charge(14);
  if (gap >= 0) return hold(cpu);
  if (gap >= -8) {
    cpu.charge(3);
    const bool ready = cpu.load32(own + kRecAboveGround) == 0 && cpu.load32(other + kRecAboveGround) == 0 &&
                       cpu.load_s32(own + kRecVelocity) < 257 &&
                       (cpu.load8(own + kRecButtonMask) & 0x3f) != 0;
    cpu.charge(12);
    if (ready && !paused(cpu)) {
      const u8 move = cpu.load8(pair, 0x88010530);
      cpu.store8(own + kRecQueuedMove, move);
      cpu.store8(own + kRecHoldCountdown, 150);
      cpu.store8(state + kStateContinueFrames, 0);
      cpu.charge(6);
    }
    return {kEndRun};
  }
  const u32 walling = cpu.load8(own + kRecWallCountdown);
  cpu.charge(3);
  if (walling != 0) return finish(cpu);
  cpu.set(s4, (cpu.load32(state + kStateHoldInput) & 0xffff) ^ 0x0300);
  cpu.charge(4);
  return output(cpu);
}

namespace {

// MARK of opcodes 6 and 12: kRecQueuedMove := x, the other's kRecHoldCountdown marked while it is
// in its flag-4 state, then the program moves on to the next instruction for the next frame.
kit::Transfer mark(kit::Cpu& cpu, u32 x) {
  const u32 own = cpu.r(fp);
  const u32 other = cpu.r(gp);
  const u32 state = cpu.r(k1);
  cpu.store8(own + kRecQueuedMove, static_cast<u8>(x), 0x8800fa28);
  const u32 count = cpu.load8(own + kRecCount);
  cpu.charge(5);
  if (count >= 3 && (cpu.load8(other + kRecFlags) & 0x10) != 0) {
    u32 value = 12;
    cpu.charge(8);
    const bool open = cpu.load8(other + kRecPressCount) == 0 && cpu.load32(other + kRecAboveGround) == 0 &&
                      cpu.load8(other + kRecSecondBar) != 0 && cpu.load16(other + kRecVitality) < 8192;
    cpu.charge(12);
    if (open) {
      if (!cpu.call(func_88005bdc, kMarkRandomReturn)) return cpu.in_turn();
      const u32 character = cpu.load8(own + kRecState, kMarkRandomReturn);
      cpu.charge(5);
      if ((cpu.r(a2) & 7) == 0 && character != 11) {
        cpu.store8(own + kRecQueuedMove, cpu.load8(kMarkMoveByte + character));
        value = 40;
        cpu.charge(4);
      }
    }
    cpu.store8(other + kRecHoldCountdown, static_cast<u8>(value), 0x8800fab0);
    cpu.charge(1);
  }
  cpu.set(t9, cpu.r(t9) + 2);
  cpu.store8(state + kStateContinueFrames, 0, 0x8800fabc);
  cpu.store8(state + kStateMarkCount, 0);
  cpu.store32(state + kStateProgramPointer, cpu.r(t9));
  cpu.charge(5);
  if (!cpu.call(func_880058a0, kMarkFacingReturn)) return cpu.in_turn();
  return {kEndRun};
}

}  // namespace

// Opcode 12: waits until the fighter is ready and nothing pauses the fight, then marks when its
// move's sequence holds x (for a move below 128; without x from 128 on), or after 170 frames.
kit::Transfer mark_on_move(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 state = cpu.r(k1);
  const u32 x = cpu.load8(cpu.r(t9) + 1, kMarkOnMove);
  const u32 buttons = cpu.load8(own + kRecButtonMask) & 0x3f;
  cpu.charge(6);
  if (buttons == 0) return {kEndRun};
  if (paused(cpu)) return {kEndRun};
  const u32 move = cpu.load8(own + kRecSequenceState, 0x8800f978);
  cpu.charge(3);
  if (move == 0) return mark(cpu, x);
  const u32 row = cpu.load32(kMoveSequenceTable + 4 * cpu.load8(own + kRecState));
  u32 item = cpu.load32(row + 4 * (move & 0x3f));
  cpu.charge(10);
  bool marks;
  for (;;) {
    const u32 b = cpu.load8(item, 0x8800f990);
    cpu.charge(3);
    if (move < 128) {
      if (b == 0) {
        marks = false;
        break;
      }
      if (b == x) {
        marks = true;
        break;
      }
    } else {
      if (b == x) {
        marks = false;
        break;
      }
      if (b == 0) {
        marks = true;
        break;
      }
    }
    item += 1;
    cpu.charge(3);
    cpu.flush();
    cpu.check(kSequenceWalk);
  }
  if (!marks) {
    // COUNT: the waiting count up to 170 frames.
    const u32 count = cpu.load8(state + kStateMarkCount, 0x8800fa10);
    cpu.store8(state + kStateMarkCount, static_cast<u8>(count + 1));
    cpu.charge(5);
    if (count < kMarkWaitLimit) return {kEndRun};
  }
  return mark(cpu, x);
}

// Opcode 6: waits while the fighter is in the air or rising, then as opcode 12.
kit::Transfer mark_after_landing(kit::Cpu& cpu) {
  const u32 own = cpu.r(fp);
  const u32 height = cpu.load32(own + kRecAboveGround, kMarkAfterLanding);
  cpu.charge(3);
  if (height != 0) return {kEndRun};
  const s32 motion = cpu.load_s32(own + kRecVelocity);
  cpu.charge(3);
  if (motion >= 257) return {kEndRun};
  return mark_on_move(cpu);
}

}  // namespace vt::gen::opponent
