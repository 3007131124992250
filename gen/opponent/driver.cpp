// The computer opponent's driver and its decision program machine: the per-frame run for one
// computer-driven player (its input cleared, the statistics decayed and credited, the flags
// history and the two rings kept), the reaction checks that may start a reaction program, the
// program selection and start, the fetch and dispatch of instructions through the two opcode
// tables, the continue dispatch and the end of the run. The driver, the fetch and the continue
// dispatch are three entries of one body, whose blocks the kit's block runner runs from each
// entry's own address (gen/opponent/code.md). Also here: the copy of the end of the run at
// 0x8800f3ec, the branch tail of the test instructions and the two opcode tables, which are data.
#include "gen/guest.h"
#include "gen/opponent/machine.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

using namespace opponent;  // the block addresses and the carried handlers

// Return addresses of the calls.
constexpr u32 kStageOneRandomReturn = 0x8800ee48;
constexpr u32 kStageThreeRandomReturn = 0x8800eed0;
constexpr u32 kThreatScanReturn = 0x8800f1d0;
constexpr u32 kSelectionRandomReturn = 0x8800f2bc;
constexpr u32 kSelectionSecondRandomReturn = 0x8800f2f8;
constexpr u32 kChoiceReturn = 0x8800f38c;
// Back-edges of the loops.
constexpr u32 kDecayLoop = 0x8800ed2c;
constexpr u32 kQuietLoop = 0x8800f0d8;
constexpr u32 kThreatLoop = 0x8800f160;

// The end of the run: ra and v1 back from the driver's frame, which is popped, and the return; the
// loads report the pc of the first.
kit::Exit end_of_run(kit::Cpu& cpu) { return cpu.pop_frame_and_return(8, {ra, v1}); }

// The three dispatching functions of the machine, over the guest code from the driver's return
// code to the last continue handler. The driver's stages run before the blocks; a register jump
// lands in place on the blocks of the two tables only, carried code.
struct Machine final : kit::Routine<0x8800eb98, 0x88010598> {
  using Routine::Routine;
  VT_INLINE kit::Exit run() {
    return run_blocks<Machine, kBlocks, kCarriedHandlers>(pc() == kDriver ? set_up() : Transfer{pc()});
  }

 private:
  u32 level() { return ram8(kOpponentLevel); }
  // The random step; false when the guest did not come back.
  bool random(u32 return_address) { return call(func_88005bdc, return_address); }

  Transfer set_up();
  Transfer stages();
  Transfer reaction_checks();
  Transfer quiet_and_threat_checks();
  Transfer resume();
  Transfer selection();
  Transfer program_start(bool with_hold_off);
  Transfer fetch(bool reload);
  Transfer continue_dispatch(bool store);
  Transfer start(u32 code, u32 hold_off) {
    set(t3, code);
    set(t4, hold_off);
    charge(2);
    return {kProgramStartHeld};
  }
  // The driver's own copy of the end of the run, which no register jump lands on.
  Transfer driver_return() {
    at_pc(kDriverReturn);
    return end_of_run(*this);
  }

  Transfer start_program() { return program_start(false); }
  Transfer start_held_program() { return program_start(true); }
  Transfer fetch_reloading() { return fetch(true); }
  Transfer fetch_at_t9() { return fetch(false); }
  Transfer continue_storing() { return continue_dispatch(true); }
  Transfer continue_as_stored() { return continue_dispatch(false); }
  Transfer end_run() { return end_of_run(*this); }

 public:
  static constexpr kit::Block<Machine> kBlocks[] = {
      {kHandOver, &Machine::resume, "hand-over"},
      {kSelection, &Machine::selection, "program selection"},
      {kProgramStart, &Machine::start_program, "program start"},
      {kProgramStartHeld, &Machine::start_held_program, "program start with the hold-off"},
      {kFetchReload, &Machine::fetch_reloading, "fetch at program_pointer"},
      {kFetch, &Machine::fetch_at_t9, "fetch"},
      {kContinue, &Machine::continue_storing, "continue dispatch"},
      {kContinueNoStore, &Machine::continue_as_stored, "continue dispatch, t9 stored"},
      {kEndRun, &Machine::end_run, "end of the run"},
  };
};

// Step 1: the player's input cleared, the registers of the run, ra and v1 pushed.
kit::Transfer Machine::set_up() {
  const u32 player = r(v1);
  ram8(kReactionTakenFlag, 0);
  set(a0, kPlayerInputTable + 4 * player);
  store32(r(a0), 0, 0x8800ebbc);
  store16(r(a0) + 8, 0);
  set(gp, kObjectRecord1 - 256 * player);
  ram8(kComputerSignal, 0);
  // The driver's frame keeps ra and v1; both stores report the pc of the first.
  at_pc(0x8800ebd8);
  push_frame(8, {ra, v1});
  set(fp, kObjectRecords + 256 * player);
  set(k1, kOpponentStateBlocks + kOpponentStateSize * player);
  charge(13);

  // Step 2: the signal byte, when the other fighter is on its second bar (kRecSecondBar) with its
  // kRecVitality low. The two computer-control bytes are read on the way but decide nothing.
  const u32 other_state = load8(r(gp) + kRecSecondBar, 0x8800ebf4);
  charge(3);
  if (other_state != 0) {
    const u32 other_word = load16(r(gp) + kRecVitality);
    charge(3);
    if (other_word < 0x2000) {
      const u32 first = ram8(kPlayer1Drive);
      charge(3);
      if (first != 0) {
        (void)ram8(kPlayer2Drive);
        charge(2);
      }
      ram8(kComputerSignal, 1);
      charge(2);
    }
  }

  // Step 3: the early exits, with the input still cleared.
  charge(3);
  if (ram8(kSceneFlag) >= 33) return driver_return();
  charge(3);
  if (ram8(kRoundEndState) != 0) return driver_return();
  charge(3);
  if (ram8(kFightFlag) != 0) return driver_return();
  return stages();
}

// Steps 4 to 7: decay and credit of the reaction scores, the flags history and the rings.
kit::Transfer Machine::stages() {
  const u16 runs = static_cast<u16>(ram16(kStatsDecayCounter) + 1);
  ram16(kStatsDecayCounter, runs);
  charge(5);
  if ((runs & 0x3f) == 0) {
    // Each pair: a hold-off counts down first; only then does the score move towards 0.
    charge(2);
    for (u32 i = 0; i < kReactionStatsPairs; ++i) {
      // Every access of the loop reports the pc of its first.
      const u32 pair = kReactionStatsFirst + 2 * i;
      const u8 uses = load8(pair + 1, 0x8800ed10);
      charge(4);
      if ((uses & 0x0f) != 0) {
        store8(pair + 1, static_cast<u8>(uses - 1));
        charge(2);
      } else {
        const s8 score = load_s8(pair);
        charge(2);
        if (score > 0) {
          store8(pair, static_cast<u8>(score - 1));
          charge(2);
        } else if (score < 0) {
          store8(pair, static_cast<u8>(score + 1));
          charge(3);
        }
      }
      charge(2);
      flush();
      if (i + 1 < kReactionStatsPairs) check(kDecayLoop);
    }
  }

  // The credit of the last adaptive choice: the other fighter's bit 5 scores it up, the own one
  // down; either ends the watch, as does a timer that has run out.
  const u32 pointer = ram32(kReactionWatchPointer);
  charge(3);
  if (pointer != 0) {
    const u8 timer = ram8(kReactionWatchTimer);
    charge(3);
    if (timer == 0) {
      ram32(kReactionWatchPointer, 0);
      charge(1);
    } else {
      ram8(kReactionWatchTimer, static_cast<u8>(timer - 1));
      u8 score = load8(pointer, 0x8800ed68);
      const u32 other_flags = load8(r(gp) + kRecFlags);
      charge(6);
      if ((other_flags & 0x20) != 0) {
        ram32(kReactionWatchPointer, 0);
        score = static_cast<u8>(score + 8);
        charge(2);
      }
      const u32 own_flags = load8(r(fp) + kRecFlags);
      charge(3);
      if ((own_flags & 0x20) != 0) {
        ram32(kReactionWatchPointer, 0);
        score = static_cast<u8>(score - 8);
        charge(2);
      }
      store8(pointer, score, 0x8800eda0);
      charge(1);
    }
  }

  // The flags history, newest in the low byte.
  const u32 own_flags = load8(r(fp) + kRecFlags, 0x8800edac);
  store32(r(k1) + kStateFlagsHistory, (load32(r(k1) + kStateFlagsHistory) << 8) | own_flags);
  charge(5);

  // The rings: this run's threat byte and flags, and the threat eight runs back.
  set(t9, (load8(r(fp) + kRecRingIndex) + 1) & kRingMask);
  store8(r(fp) + kRecRingIndex, static_cast<u8>(r(t9)));
  charge(4);
  u32 threat = 0;
  const u32 linked = load8(r(fp) + kRecLinkCountdown);
  charge(3);
  if (linked != 0 && load8(r(fp) + kRecLink) != 0) {
    charge(3);
    if (load8(r(fp) + kRecMarkedAirborne) == 0) {
      threat = load8(r(fp) + kRecFollowUpIndex) | 0x10;
      charge(4);
    }
  }
  set(k0, kThreatRing + 128 * r(v1));
  store8(r(k0) + r(t9), static_cast<u8>(threat), 0x8800ee00);
  ram8(kDelayedThreat, load8(r(k0) + ((r(t9) - 8) & kRingMask)));
  const u32 flags = (load8(r(fp) + kRecFlags) & 0xf0) | (load8(r(gp) + kRecFlags) & 0x0f);
  store8(r(k0) + kFlagsRingOffset + r(t9), static_cast<u8>(flags));
  charge(16);
  return reaction_checks();
}

// Stages 1 to 6 of the reaction checks: the flag-4 state, the random press, the character
// checks, the pending start and the hold-off.
kit::Transfer Machine::reaction_checks() {
  const u32 record = r(fp);
  const u32 flags = load8(record + kRecFlags, 0x8800ee20);
  charge(3);
  if ((flags & 0x10) != 0) {
    // Stage 1: in some moves a chance of code 34, rising with the level.
    const u32 move = load8(record + kRecSequenceState) & 0x3f;
    charge(10);
    if ((move == 8 || move == 9 || move == 10 || move == 14) && load16(record + kRecVitality) != 0) {
      if (!random(kStageOneRandomReturn)) return in_turn();
      const u32 draw = r(a2) & 0xff;
      const u32 d = level();
      charge(5);
      if (d < 21) return driver_return();
      u32 chance = 1;
      charge(3);
      if (d >= 33) {
        chance = 2;
        charge(3);
        if (d >= 46) {
          chance = load8(r(fp)) == 11 ? 5 : 4;
          charge(4);
        }
      }
      charge(4);
      if (ram32(kFocusFighterAddress) == r(gp)) {
        const u32 first = chance;
        chance = 2 * first;
        charge(4);
        if (ram_s8(kOpponentStrength) >= 11) {
          chance = 8 * first;
          charge(1);
        }
      }
      charge(2);
      if (draw < chance) return start(34, 20);
      return driver_return();
    }
    // Stage 2: the program held while the fighter is not ready.
    const u32 buttons = load8(record + kRecButtonMask, 0x8800ee90) & 0x3f;
    charge(4);
    if (buttons == 0 && (load8(record + kRecLanding) & 0x02) == 0) {
      const u32 running = load8(r(k1) + kStateRunningCode);
      charge(7);
      if (running != 6 && running != 7) {
        store32(r(k1) + kStateProgramPointer, 0);
        store32(r(k1) + kStateCurrentOpcode, 0);
        charge(2);
      }
      charge(2);
      if ((flags & 0x20) != 0) {
        store16(record + kRecPendingReaction, 0);
        charge(1);
      }
      const u32 delay = load8(record + kRecPendingDelay);
      charge(3);
      if (delay >= 2) {
        store8(record + kRecPendingDelay, static_cast<u8>(delay - 1));
        charge(2);
      }
      return driver_return();
    }
  }

  // Stage 3: a random press of button bit 0, more likely the higher the level. The second value
  // derived from kRecPressCount is never compared.
  const u32 special = load8(record + kRecSpecialFlag, 0x8800eec0);
  charge(3);
  if (special != 0) {
    if (!random(kStageThreeRandomReturn)) return in_turn();
    const u32 draw = r(a2) & 0xff;
    const u32 d = level();
    (void)load8(r(fp) + kRecPressCount, 0x8800eed8);
    charge(9);
    if (draw <= 2 * d) {
      store16(r(a0) + 2, 1);
      charge(2);
    }
    return driver_return();
  }

  // Stage 4: nothing while kRecVitality is 0; the other character's reach; character 11's own
  // exits.
  const s32 word84 = load_s16(record + kRecVitality, 0x8800ef00);
  charge(3);
  if (word84 == 0) return driver_return();
  ram8(kOpponentReachByte, load8(kCharacterReach + load8(r(gp) + kRecState)));
  const u32 character = load8(record + kRecState);
  charge(8);
  if (character == 11 && load8(record + kRecEntryWord) == 32) {
    charge(9);
    const bool far_and_calm = (load8(r(gp) + kRecFlags) & 0x10) == 0 &&
                              (ram_s32(kFighterDistance) >> 8) < 256;
    if (static_cast<u32>(word84 & 0xffff) >= 0x7800 || load8(record + kRecPendingDelay) != 0 ||
        load8(record + kRecPressCount) != 0 || far_and_calm) {
      store32(record + kRecScript, 0);
      charge(2);
      return driver_return();
    }
  }

  // Stage 5: the queued reaction, once its delay has run out.
  const u32 delay = load8(record + kRecPendingDelay, 0x8800ef80);
  charge(3);
  if (delay != 0) {
    const u32 left = delay - 1;
    charge(2);
    if (left != 0) {
      store8(record + kRecPendingDelay, static_cast<u8>(left));
      charge(1);
    } else if (load_s16(record + kRecBranchCondition) < 0) {
      store8(record + kRecPendingDelay, 0);
      charge(4);
    } else if (load32(record + kRecAboveGround) != 0) {
      charge(6);  // stays 1: tried again in the next run
    } else {
      const u32 code = load8(record + kRecPendingReaction);
      store16(record + kRecPendingReaction, 0);
      store32(record + kRecBranchCondition, 0);
      charge(10);
      return start(code, 250);
    }
  }

  // Stage 6: the hold-off, and nothing more while either fighter is busy or airborne.
  const u32 hold_off = load8(record + kRecReactionHoldOff, 0x8800efd0);
  charge(3);
  if (hold_off != 0) {
    store8(record + kRecReactionHoldOff, static_cast<u8>(hold_off - 1));
    charge(3);
    if (hold_off - 1 != 0) return {kHandOver};
  }
  charge(9);
  if (load_s16(record + kRecBranchCondition) < 0 || load32(record + kRecAboveGround) != 0 ||
      load32(r(gp) + kRecAboveGround) != 0) {
    return {kHandOver};
  }
  return quiet_and_threat_checks();
}

// Stages 7 to 9: a quiet stretch in the rings starts code 4; a threat some frames back (the
// fewer the higher the level) starts code 6, 7 or, for an approaching object, 9.
kit::Transfer Machine::quiet_and_threat_checks() {
  const u32 record = r(fp);
  const u32 d = level();
  const u32 character = load8(record + kRecState, 0x8800f010);
  const u32 selected = load8(r(k1) + kStateSelectedCode);
  charge(6);
  if (selected != 4 && (ram_s32(kFighterDistance) >> 8) < 0x10f) {
    u32 count = (character == 11 ? 69 : 59) - d;
    u32 i = r(t9);
    charge(6);
    for (;;) {
      // Both loads of a turn report the pc of the first.
      const u32 threat = load8(r(k0) + i, 0x8800f0b0);
      const u32 flags = load8(r(k0) + kFlagsRingOffset + i);
      charge(6);
      if (threat != 0 || (flags & 1) == 0) break;
      count -= 1;
      charge(2);
      if (count == 0) {
        store32(record + kRecBranchCondition, 0);
        charge(1);
        return start(4, 12);
      }
      i = (i - 1) & kRingMask;
      charge(2);
      flush();
      check(kQuietLoop);
    }
  }

  const u32 linked = load8(record + kRecLinkCountdown, 0x8800f100);
  charge(3);
  if (linked == 0) return {kHandOver};
  u32 back = 61 - d;
  charge(3);
  if (d == 50 && character == 11) {
    back = 3;
    charge(1);
  }
  u32 i = (r(t9) - back) & kRingMask;
  u32 threat = 0;
  charge(3);
  for (u32 n = 0; n < 18; ++n) {
    threat = load8(r(k0) + i, 0x8800f140);
    charge(3);
    if (threat != 0) break;
    i = (i - 1) & kRingMask;
    charge(3);
    flush();
    if (n + 1 < 18) check(kThreatLoop);
  }
  if (threat == 0) return {kHandOver};

  store32(record + kRecBranchCondition, 0, 0x8800f180);
  const u32 other_flags = load8(r(gp) + kRecFlags);
  charge(4);
  if ((other_flags & 0x10) != 0) return {kHandOver};
  u32 code;
  charge(2);
  if (threat == 26) {
    if (!call(func_8800fe68, kThreatScanReturn)) return in_turn();
    charge(2);
    if (r(t3) == kNoObject) return {kHandOver};
    code = 9;
  } else {
    const u32 height = load32(r(gp) + kRecAboveGround, 0x8800f1e0);
    charge(3);
    if (height != 0) return {kHandOver};
    code = 6 + (load8(r(gp) + kRecFlags) & 1);
    charge(3);
  }
  store32(r(k1) + kStateReactionRange, 0, 0x8800f204);
  charge(1);
  return start(code, 12);
}

// The hand-over to the machine (resume): continue the current instruction, fetch at program_pointer, or
// select a program when there is none.
kit::Transfer Machine::resume() {
  const u32 frames = load8(r(k1) + kStateContinueFrames, kHandOver);
  charge(3);
  if (frames != 0) return {kContinueNoStore};
  set(t9, load32(r(k1) + kStateProgramPointer));
  charge(3);
  if (r(t9) == 0) return {kSelection};
  const u32 opcode = load8(r(t9), 0x8800f228);
  charge(3);
  if (opcode == 0) return {kSelection};
  return {kFetchReload};
}

// The program selection: a code from the distance and the fighters' state, started with no
// hold-off. t9 is the 0 opcode that ended the program, or 0 when there was none.
kit::Transfer Machine::selection() {
  const u32 record = r(fp);
  store8(r(k1) + kStateSelectedCode, 0, kSelection);
  store8(record + kRecReactionHoldOff, 0);
  const u32 distance = ram32(kFighterDistance);
  charge(6);
  u32 code = 0;
  if (distance < 0x13100) {
    const u32 character = load8(record + kRecState, 0x8800f250);
    const u32 chance = load8(kCloseCodeChance + character);
    charge(6);
    const bool ground_exception = (chance & 1) != 0 && load32(r(gp) + kRecAboveGround) == 0;
    if (!ground_exception) {
      const u32 other_flags = load8(r(gp) + kRecFlags);
      charge(4);
      if ((other_flags & 0x10) != 0) {
        code = 2;
      } else {
        const u32 after = load8(r(t9) + 1, 0x8800f290);
        charge(3);
        if (after == 1) {
          if (!random(kSelectionRandomReturn)) return in_turn();
          charge(4);
          if ((r(a2) & 0xff) < (chance & 0xfe)) code = 2;
        }
      }
    }
  }
  if (code == 0) {
    charge(3);
    if (load32(r(fp) + kRecAboveGround, 0x8800f2c0) != 0) {
      code = 1;
    } else {
      const u32 delay = load8(r(fp) + kRecPendingDelay);
      charge(4);
      if (delay >= 1 && delay <= 24) code = 1;
    }
  }
  if (code == 0) {
    if (!random(kSelectionSecondRandomReturn)) return in_turn();
    const u32 draw = r(a2) & 0xff;
    const u32 character = load8(r(fp) + kRecState, 0x8800f2f8);
    u32 chance = load8(kCloseInChance + character);
    const s32 now = ram_s32(kFighterDistance);
    charge(8);
    if (now < 0x4801) {
      chance += chance >> 1;
      charge(2);
    }
    charge(2);
    if (chance < draw) {
      code = 1;
    } else {
      charge(3);
      if ((load8(r(fp) + kRecButtonMask) & 0x3f) == 0) {
        code = 1;
      } else {
        charge(4);
        code = now < 0x4800 ? 17 : now < 0x9000 ? 18 : 19;
      }
    }
  }
  set(t3, code);
  charge(1);
  return {kProgramStart};
}

// The program start: the hold-off stored, the reaction program chosen (its address in t9) and
// made the program pointer; the fetch follows.
kit::Transfer Machine::program_start(bool with_hold_off) {
  if (!with_hold_off) {
    set(t4, 0);
    charge(1);
  }
  store8(r(fp) + kRecReactionHoldOff, static_cast<u8>(r(t4)), kProgramStartHeld);
  charge(2);
  if (!call(func_8800f400, kChoiceReturn)) return in_turn();
  store32(r(k1) + kStateProgramPointer, r(t9), kChoiceReturn);
  charge(1);
  return {kFetchReload};
}

// The fetch: opcode 0 ends the program; any other goes to its start handler with s7 = the
// opcode, s6 = 4 times it and t8 = the handler.
kit::Transfer Machine::fetch(bool reload) {
  if (reload) {
    set(t9, load32(r(k1) + kStateProgramPointer, kFetchReload));
    charge(1);
  }
  set(s7, load8(r(t9), kFetch));
  charge(3);
  if (r(s7) == 0) return {kSelection};
  store8(r(k1) + kStateCurrentOpcode, static_cast<u8>(r(s7)), 0x8800f3a0);
  set(s6, r(s7) << 2);
  // The table read is the guest's: an opcode above 39 reads whatever follows the tables.
  set(t8, load32(kOpcodeStartTable + r(s6), 0x8800f3b0));
  store32(r(k1) + kStateProgramPointer, r(t9));
  charge(7);
  return Transfer::register_jump(r(t8), kFetchJump);
}

// The continue dispatch: the handler of the current opcode, entered with t9 = program_pointer.
kit::Transfer Machine::continue_dispatch(bool store) {
  if (store) {
    store32(r(k1) + kStateProgramPointer, r(t9), kContinue);
    charge(1);
  }
  const u32 opcode = load8(r(k1) + kStateCurrentOpcode, kContinueNoStore);
  set(t8, load32(kOpcodeContinueTable + 4 * opcode, 0x8800f3d8));
  set(t9, load32(r(k1) + kStateProgramPointer, 0x8800f3dc));
  charge(7);
  return Transfer::register_jump(r(t8), kContinueJump);
}

}  // namespace

VT_ENTRY(8800ebac, Machine)
VT_ENTRY(8800f394, Machine)
VT_ENTRY(8800f3c4, Machine)

// The end of a run, the same code as the driver's own return: ra and v1 from the driver's frame.
VT_ROUTINE(shared_end_of_run, 0x8800f3ec, 0x8800f400) { return end_of_run(*this); }
VT_ENTRY(8800f3ec, shared_end_of_run)

// The branch tail of the test instructions: s5 >= s6 (signed) takes the target word after the
// instruction, otherwise the instruction after that word; the fetch goes on there.
VT_ROUTINE(branch_tail, 0x8800fb6c, 0x8800fb88) {
  const u32 next = (r(t9) + 8) & ~3u;
  charge(4);
  if (s(s5) < s(s6)) {
    set(t9, next);
    charge(1);
  } else {
    set(t9, load32(next - 4, 0x8800fb80));
    charge(2);
  }
  return tail(func_8800f394);
}
VT_ENTRY(8800fb6c, branch_tail)

// The two opcode tables are data that the function table lists because their bytes were taken
// for code: entering them is the missing-translation fault at their own address.
VT_ROUTINE(opcode_tables, 0x8800f634, 0x8800f770) {
  not_code();
}
VT_ENTRY(8800f634, opcode_tables)
VT_ENTRY(8800f6d0, opcode_tables)

}  // namespace vt::gen
