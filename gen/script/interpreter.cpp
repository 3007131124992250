// The animation-script interpreter: the per-frame entry, the return-to-default command that lies
// inside it, the restart that gives a record a default script, the fetch of frame pairs and
// commands, the dispatch through anim_command_table, the timer step and the exit. It is one guest
// routine with eight entries, written as blocks keyed by those entries; each entry's function
// holds the blocks from its own address to the routine's end (gen/script/code.md).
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

// The interpreter from the entry it was entered at.
struct AnimInterpreter final : kit::Routine<0x88006670, 0x880067fc> {
  using Routine::Routine;
  VT_INLINE kit::Exit run() {
    entry_ = pc();
    return run_blocks<AnimInterpreter, kBlocks>(entry_);
  }

  // A function holds the blocks from its own entry on.
  bool holds(u32 block) const { return block >= entry_; }
  // A block in front of the entry continues in that block's own function; a dispatch to any other
  // address takes the indirect tail path.
  kit::Exit leave(const Transfer& to) {
    return tail_among(to.block, to.from,
                      {{kPerFrame, func_88006670}, {kToDefault, func_8800669c}, {kRestart, func_880066f8},
                       {kDispatch, func_88006788}, {kSkipCommand, func_880067a4}, {kFetch, func_880067a8},
                       {kTimer, func_880067e0}, {kExit, func_880067ec}});
  }

 private:
  u32 entry_ = 0;

  Transfer per_frame();
  Transfer to_default();
  Transfer restart();
  Transfer dispatch();
  Transfer skip_command();
  Transfer fetch();
  Transfer timer();
  Transfer exit_run();
  void restart_fields();
  void restart_pick();

 public:
  static constexpr kit::Block<AnimInterpreter> kBlocks[] = {
      {kPerFrame, &AnimInterpreter::per_frame, "per frame"},
      {kToDefault, &AnimInterpreter::to_default, "return to default"},
      {kRestart, &AnimInterpreter::restart, "restart"},
      {kDispatch, &AnimInterpreter::dispatch, "dispatch"},
      {kSkipCommand, &AnimInterpreter::skip_command, "skip 4"},
      {kFetch, &AnimInterpreter::fetch, "fetch"},
      {kTimer, &AnimInterpreter::timer, "timer"},
      {kExit, &AnimInterpreter::exit_run, "exit"},
  };
};

// Keeps the caller's return address, then: no script gets a default one; a timer that still
// covers a whole frame only counts down; otherwise the script is read.
kit::Transfer AnimInterpreter::per_frame() {
  lui(at, kAnimReturnSlot >> 16);
  ram32(kAnimReturnSlot, r(ra));
  lw(a1, kRecScript, fp, 0x88006678);
  lw(a0, kRecTimer, fp, 0x88006680);
  charge(5);
  if (r(a1) == 0) return {kRestart, 0x8800667c};
  set(at, s(a0) < 256 ? 1 : 0);
  charge(3);
  if (r(at) == 0) return {kTimer, 0x88006688};
  charge(2);
  return {kFetch, 0x88006690};
}

// The return-to-default command: held for 8 frames while the focus test holds, for one frame
// while bit 4 of kRecFlags and kRecHoldCountdown are set, else a default script.
kit::Transfer AnimInterpreter::to_default() {
  const u32 record = r(fp);
  set(t0, load8(kDefaultHoldGate, kToDefault));
  charge(2);
  if (r(t0) != 0) {
    set(t0, ram8(kMatchFlashFlag));
    charge(3);
    if (r(t0) != 0) {
      set(t0, ram8(kFightFocusRecord) - 16u);
      charge(5);
      if (r64(t0) == r64(gp)) {
        set(a0, 2048);
        charge(2);
        return {kTimer, 0x880066c0};
      }
    }
  }
  set(t0, load8(record + kRecFlags, 0x880066c8) & 0x10u);
  charge(3);
  if (r(t0) != 0) {
    set(a2, load8(record + kRecHoldCountdown, 0x880066d4));
    charge(2);
    if (r(a2) != 0) {
      set(a0, 256);
      charge(2);
      return {kTimer, 0x880066e4};
    }
  }
  store8(record + kRecContactFlags, 0, 0x880066f0);
  charge(2);
  return {kRestart};
}

// The fields that a default script starts from, before the random draw.
void AnimInterpreter::restart_fields() {
  const u32 record = r(fp);
  store8(record + kRecGravity, 96, kRestart);
  store16(record + kRecButtonMask, 255);
  store16(record + kRecButtonMask + 2, 255);
  set(a1, load32(record + kRecTimeScaleBase));
  store32(record + kRecFollowUp, 0);
  store8(record + kRecFlags, 0);
  store16(record + kRecLanding, 0);
  store16(record + kRecSequenceState, 0);
  store8(record + kRecStrikeGroup, 0);
  store32(record + kRecBranchCondition, 0);
  store8(record + kRecDrawMode, 0);
  store8(record + kRecTargetClass, 0);
  store8(record + kRecReflection, 0);
  store8(record + kRecMoveStartByte, 0);
  store32(record + kRecPendingScript, 0);
  store16(record + kRecMoveParam, 0);
  store16(record + kRecSpeed, 0);
  store32(record + kRecTimeScale, r(a1));
  charge(22);
}

// One of the n default scripts of the record's type, by the random value in a2. Its fourteen
// instructions from kRandomReturn, each access with its own pc: the type byte, the list word
// (after the index's shift and the table's address), the count byte, the mask and the index
// added, the script word, the clear of kRecEntryParam, and the jump to the fetch with the clear
// of kRecEntryWord in its slot.
void AnimInterpreter::restart_pick() {
  const u32 record = r(fp);
  const u32 type = load8(record + kRecState, kRandomReturn);
  const u32 list = load32(kDefaultScriptLists + 4 * type, 0x88006760);
  const u32 count = load8(list, 0x88006764);
  // A count of 0 gives the mask (0 - 1) * 4, as the guest computes it.
  set(t0, r(a2) & ((count - 1u) * 4u));
  set(a1, load32(list + 4 + r(t0), 0x88006778));
  store8(record + kRecEntryParam, 0, 0x8800677c);
  store32(record + kRecEntryWord, 0, 0x88006784);
  charge(14);
}

// The restart: the record's fields reset, then a default script picked by the random step.
kit::Transfer AnimInterpreter::restart() {
  restart_fields();
  if (!call(func_88005bdc, kRandomReturn)) return in_turn();
  restart_pick();
  return {kFetch};
}

// The handler of the command a0: word a0 of anim_command_table, reached by a register jump.
kit::Transfer AnimInterpreter::dispatch() {
  sll(a2, a0, 2);
  set(t8, load32(kAnimCommandTable + r(a2), 0x88006794));
  charge(6);
  return Transfer::register_jump(r(t8), kDispatchJump);
}

kit::Transfer AnimInterpreter::skip_command() {
  addiu(a1, a1, 4);
  charge(1);
  return {kFetch};
}

// Reads the item at a1: a command goes to the dispatch; a frame pair shows its frame and adds its
// duration, scaled by the script speed, to the timer's fraction.
kit::Transfer AnimInterpreter::fetch() {
  const u32 record = r(fp);
  set(a2, load8(r(a1), kFetch));
  set(a0, load8(r(a1) + 1));
  lh(t8, kRecScriptSpeed, fp, 0x880067b4);
  charge(4);
  if (r(a2) == 0) return {kDispatch, kFetchBranch};
  sll(a0, a0, 16);
  // A speed of 0 leaves LO as the last division left it.
  div(a0, t8);
  addiu(a1, a1, 2);
  store8(record + kRecFrame, static_cast<u8>(r(a2)), 0x880067c4);
  store32(record + kRecScript, r(a1));
  set(a2, load8(record + kRecTimer));
  mflo(a0);
  addu(a0, a0, a2);
  charge(8);
  return {kTimer};
}

// The new timer a0 - 256: negative reads on in this frame, otherwise the run ends.
kit::Transfer AnimInterpreter::timer() {
  addiu(a0, a0, -256);
  sw(a0, kRecTimer, fp, 0x880067e4);
  charge(4);
  if (s(a0) < 0) return {kFetch, kTimerBranch};
  return {kExit};
}

// The exit: back through the return address kept at the per-frame entry.
kit::Transfer AnimInterpreter::exit_run() {
  lui(at, kAnimReturnSlot >> 16);
  set(ra, ram32(kAnimReturnSlot));
  charge(4);
  return ret();
}

}  // namespace

VT_ENTRY(88006670, AnimInterpreter)
VT_ENTRY(8800669c, AnimInterpreter)
VT_ENTRY(880066f8, AnimInterpreter)
VT_ENTRY(88006788, AnimInterpreter)
VT_ENTRY(880067a4, AnimInterpreter)
VT_ENTRY(880067a8, AnimInterpreter)
VT_ENTRY(880067e0, AnimInterpreter)
VT_ENTRY(880067ec, AnimInterpreter)

}  // namespace vt::gen
