// The animation-script interpreter: the per-frame entry, the return-to-default command that lies
// inside it, the restart that gives a record a default script, the fetch of frame pairs and
// commands, the dispatch through anim_command_table, the timer step and the exit. It is one guest
// routine with eight entries; each entry's function holds the code from its own address to the
// routine's end (gen/script/code.md), so every block is written once below and run in place by
// every function that holds it.
#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"

namespace vt::gen {
namespace {

// The blocks of the routine, by the address at which each begins; every one is an entry.
constexpr u32 kPerFrame = 0x88006670;
constexpr u32 kToDefault = 0x8800669c;
constexpr u32 kRestart = 0x880066f8;
constexpr u32 kDispatch = 0x88006788;
constexpr u32 kSkipCommand = 0x880067a4;  // a1 past a 4-byte command, then the fetch
constexpr u32 kFetch = 0x880067a8;
constexpr u32 kTimer = 0x880067e0;
constexpr u32 kExit = 0x880067ec;

constexpr u32 kRandomReturn = 0x88006750;  // behind the call of the random-number step
constexpr u32 kDispatchJump = 0x88006798;  // the register jump to the handler
constexpr u32 kFetchBranch = 0x880067b0;  // the branch from the fetch back to the dispatch
constexpr u32 kTimerBranch = 0x880067e8;  // the branch from the timer step back to the fetch
constexpr u32 kNoBranch = 0;

// The next block to run and the pc of the transfer that leads there.
struct Next {
  u32 block;
  u32 from;
};

GuestFn function_of(u32 block) {
  switch (block) {
    case kPerFrame: return func_88006670;
    case kToDefault: return func_8800669c;
    case kRestart: return func_880066f8;
    case kDispatch: return func_88006788;
    case kSkipCommand: return func_880067a4;
    case kFetch: return func_880067a8;
    case kTimer: return func_880067e0;
    default: return func_880067ec;
  }
}

bool is_block(u32 target) {
  switch (target) {
    case kPerFrame: case kToDefault: case kRestart: case kDispatch:
    case kSkipCommand: case kFetch: case kTimer: case kExit:
      return true;
    default:
      return false;
  }
}

// Keeps the caller's return address, then: no script gets a default one; a timer that still
// covers a whole frame only counts down; otherwise the script is read.
Next per_frame(kit::Cpu& cpu) {
  cpu.lui(at, kAnimReturnSlot >> 16);
  cpu.ram32(kAnimReturnSlot, cpu.r(ra));
  cpu.lw(a1, kRecScript, fp, 0x88006678);
  cpu.lw(a0, kRecTimer, fp, 0x88006680);
  cpu.charge(5);
  if (cpu.r(a1) == 0) return {kRestart, 0x8800667c};
  cpu.set(at, cpu.s(a0) < 256 ? 1 : 0);
  cpu.charge(3);
  if (cpu.r(at) == 0) return {kTimer, 0x88006688};
  cpu.charge(2);
  return {kFetch, 0x88006690};
}

// The return-to-default command: held for 8 frames while the focus test holds, for one frame
// while bit 4 of +44 and the hold countdown are set, else a default script.
Next to_default(kit::Cpu& cpu) {
  const u32 record = cpu.r(fp);
  cpu.set(t0, cpu.load8(0x00000049, kToDefault));
  cpu.charge(2);
  if (cpu.r(t0) != 0) {
    cpu.set(t0, cpu.ram8(kMatchFlashFlag));
    cpu.charge(3);
    if (cpu.r(t0) != 0) {
      cpu.set(t0, cpu.ram8(kFightFocusRecord) - 16u);
      cpu.charge(5);
      if (cpu.r64(t0) == cpu.r64(gp)) {
        cpu.set(a0, 2048);
        cpu.charge(2);
        return {kTimer, 0x880066c0};
      }
    }
  }
  cpu.set(t0, cpu.load8(record + kRecFlags, 0x880066c8) & 0x10u);
  cpu.charge(3);
  if (cpu.r(t0) != 0) {
    cpu.set(a2, cpu.load8(record + kRecHoldCountdown, 0x880066d4));
    cpu.charge(2);
    if (cpu.r(a2) != 0) {
      cpu.set(a0, 256);
      cpu.charge(2);
      return {kTimer, 0x880066e4};
    }
  }
  cpu.store8(record + kRecContactFlags, 0, 0x880066f0);
  cpu.charge(2);
  return {kRestart, kNoBranch};
}

// The fields that a default script starts from, before the random draw.
void restart_fields(kit::Cpu& cpu) {
  const u32 record = cpu.r(fp);
  cpu.store8(record + kRecGravity, 96, kRestart);
  cpu.store16(record + kRecButtonMask, 255);
  cpu.store16(record + kRecButtonMask + 2, 255);
  cpu.set(a1, cpu.load32(record + kRecTimeScaleBase));
  cpu.store32(record + kRecFollowUp, 0);
  cpu.store8(record + kRecFlags, 0);
  cpu.store16(record + kRecLanding, 0);
  cpu.store16(record + kRecSequenceState, 0);
  cpu.store8(record + kRecStrikeGroup, 0);
  cpu.store32(record + kRecBranchCondition, 0);
  cpu.store8(record + kRecDrawMode, 0);
  cpu.store8(record + kRecTargetClass, 0);
  cpu.store8(record + kRecReflection, 0);
  cpu.store8(record + kRecMoveStartByte, 0);
  cpu.store32(record + kRecPendingScript, 0);
  cpu.store16(record + kRecMoveParam, 0);
  cpu.store16(record + kRecSpeed, 0);
  cpu.store32(record + kRecTimeScale, cpu.r(a1));
  cpu.charge(22);
}

// One of the n default scripts of the record's type, by the random value in a2.
void restart_pick(kit::Cpu& cpu) {
  const u32 record = cpu.r(fp);
  const u32 type = cpu.load8(record + kRecState, kRandomReturn);
  const u32 list = cpu.load32(kDefaultScriptLists + 4 * type);
  const u32 count = cpu.load8(list);
  // A count of 0 gives the mask (0 - 1) * 4, as the guest computes it.
  cpu.set(t0, cpu.r(a2) & ((count - 1u) * 4u));
  cpu.set(a1, cpu.load32(list + 4 + cpu.r(t0)));
  cpu.store8(record + kRecEntryParam, 0);
  cpu.store32(record + kRecEntryWord, 0);
  cpu.charge(14);
}

// Reads the item at a1: a command goes to the dispatch; a frame pair shows its frame and adds its
// duration, scaled by the script speed, to the timer's fraction.
Next fetch(kit::Cpu& cpu) {
  const u32 record = cpu.r(fp);
  cpu.set(a2, cpu.load8(cpu.r(a1), kFetch));
  cpu.set(a0, cpu.load8(cpu.r(a1) + 1));
  cpu.lh(t8, kRecScriptSpeed, fp, 0x880067b4);
  cpu.charge(4);
  if (cpu.r(a2) == 0) return {kDispatch, kFetchBranch};
  cpu.sll(a0, a0, 16);
  // A speed of 0 leaves LO as the last division left it.
  cpu.div(a0, t8);
  cpu.addiu(a1, a1, 2);
  cpu.store8(record + kRecFrame, static_cast<u8>(cpu.r(a2)), 0x880067c4);
  cpu.store32(record + kRecScript, cpu.r(a1));
  cpu.set(a2, cpu.load8(record + kRecTimer));
  cpu.mflo(a0);
  cpu.addu(a0, a0, a2);
  cpu.charge(8);
  return {kTimer, kNoBranch};
}

// The handler of the command a0: word a0 of anim_command_table, in t8.
u32 dispatch(kit::Cpu& cpu) {
  cpu.sll(a2, a0, 2);
  cpu.set(t8, cpu.load32(kAnimCommandTable + cpu.r(a2), 0x88006794));
  cpu.charge(6);
  return cpu.r(t8);
}

// The new timer a0 - 256: negative reads on in this frame, otherwise the run ends.
Next timer(kit::Cpu& cpu) {
  cpu.addiu(a0, a0, -256);
  cpu.sw(a0, kRecTimer, fp, 0x880067e4);
  cpu.charge(4);
  if (cpu.s(a0) < 0) return {kFetch, kTimerBranch};
  return {kExit, kNoBranch};
}

}  // namespace

// Runs the routine from the entry it was entered at. A block before that entry is not held by
// this function: it continues in that block's own function.
VT_ROUTINE(anim_interpreter, 0x88006670, 0x880067fc) {
  const u32 entry = pc();
  Next next{entry, kNoBranch};
  for (;;) {
    if (next.block < entry) return tail(function_of(next.block));
    if (next.from != kNoBranch && next.block <= next.from) {
      flush();
      check(next.from);
    }
    switch (next.block) {
      case kPerFrame:
        next = per_frame(*this);
        break;
      case kToDefault:
        next = to_default(*this);
        break;
      case kRestart:
        restart_fields(*this);
        if (!call(func_88005bdc, kRandomReturn)) return in_turn();
        restart_pick(*this);
        next = {kFetch, kNoBranch};
        break;
      case kDispatch: {
        const u32 target = dispatch(*this);
        flush();
        check(kDispatchJump);
        if (target >= entry && is_block(target)) {
          next = {target, kNoBranch};
          break;
        }
        return jr(target, kDispatchJump);
      }
      case kSkipCommand:
        addiu(a1, a1, 4);
        charge(1);
        next = {kFetch, kNoBranch};
        break;
      case kFetch:
        next = fetch(*this);
        break;
      case kTimer:
        next = timer(*this);
        break;
      default:
        // The exit: back through the return address kept at the per-frame entry.
        lui(at, kAnimReturnSlot >> 16);
        set(ra, ram32(kAnimReturnSlot));
        charge(4);
        return ret();
    }
  }
}
VT_ENTRY(88006670, anim_interpreter)
VT_ENTRY(8800669c, anim_interpreter)
VT_ENTRY(880066f8, anim_interpreter)
VT_ENTRY(88006788, anim_interpreter)
VT_ENTRY(880067a4, anim_interpreter)
VT_ENTRY(880067a8, anim_interpreter)
VT_ENTRY(880067e0, anim_interpreter)
VT_ENTRY(880067ec, anim_interpreter)

}  // namespace vt::gen
