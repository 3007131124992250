// The main program's entries, the order of its parts and its head: the per-entry clears, the
// one-time set-up of a power-on, the audit threshold save, the operator's requests (test mode,
// volume screen) and the choice between the selection loop and the attract cycle. Also the clear
// of the shell's state that the one-time set-up calls.
#include "gen/shell/main_program.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

constexpr u32 kThresholdUnit = 5000;
constexpr u32 kSeedBits = 0xaaaaaaaa;

}  // namespace

using shell::MainProgram;

kit::Exit MainProgram::run() {
  const u32 entry = pc();
  u32 part = entry;
  for (;;) {
    switch (part) {
      case kHead:
        part = head();
        break;
      case kAttract:
        VT_HELD_ENTRY(8802ad28);
        part = attract();
        // The entry at the attract-cycle head holds only the attract cycle.
        if (part == kTitle && entry == kAttract) return tail(func_8802af78);
        break;
      case kTitle:
        VT_HELD_ENTRY(8802af78);
        part = title();
        if (part == kAttract) {
          // The title loop's own entry falls back through the attract-cycle entry; the whole
          // routine jumps back inside itself.
          if (entry == kTitle) return tail(func_8802ad28);
          check(back_edge_);
        }
        break;
      case kSelection:
        part = selection();
        break;
      default:
        return in_turn();
    }
  }
}

VT_ENTRY(8802aa24, MainProgram)
VT_ENTRY(8802ad28, MainProgram)
VT_ENTRY(8802af78, MainProgram)

// The clears of every entry, then the one-time set-up of a power-on.
bool MainProgram::head_setup() {
  ram8(kLowerClearRequest, 0);
  ram8(kCoinInputsOff, 0);
  ram8(kSoundDisable, 0);
  ram8(kInputLockoutTimer, 0);
  ram8(kCoinEventByte, 0);
  ram16(kStatusLineCounter, 0);
  set(v0, kFramePage0);
  ram32(kDrawPage, r(v0));
  charge(14);
  set(v0, ram8(kFirstRunFlag));
  charge(4);
  if (r(v0) != 0) return true;

  set(v0, 1);
  ram8(kFirstRunFlag, 1);
  charge(3);
  if (!shell::call_each(*this, {{func_8802cf34, 0x8802aa80},
                                {func_8802ce00, 0x8802aa88},
                                {func_88025fb8, 0x8802aa90},
                                {func_88026030, 0x8802aa98},
                                {func_88020790, 0x8802aaa0},
                                {func_88020cb0, 0x8802aaa8},
                                {func_88026470, 0x8802aab0}})) {
    return false;
  }
  // The seed: Count OR 0xaaaaaaaa (the read costs two cycles, the first before it).
  at_pc(0x8802aab0);
  charge(1);
  mfc0(v0, kit::Count);
  set(v0, r(v0) | kSeedBits);
  ram32(kShellRandomSeed, r(v0));
  charge(5);
  ram8(kAttractListSelect, 0);
  ram8(kShellPictureLoaded, 0);
  ram32(kLadderPosition, 0);
  ram8(kDemoFightFlag, 0);
  ram8(kDemoPairIndex, 0);
  ram16(kPlayerShellBlocks + kShellPlayerJoined, 0);
  ram16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
  charge(14);
  return true;
}

// The audit threshold: once the two start counters have grown by the threshold since the last
// save (a signed difference), the sum is kept, the audits saved and the record store rewritten.
bool MainProgram::head_threshold() {
  set(v0, ram32(kAuditThreshold));
  charge(4);
  if (r(v0) == 0) return true;
  set(v1, kThresholdUnit);
  mult(v0, v1);
  mflo(v0);
  set(a0, ram32(kAuditOnePlayerGames) + ram32(kAuditTwoPlayerGames));
  set(a1, r(a0) - ram32(kAuditThresholdSum));
  slt(at, a1, v0);
  charge(13);
  if (r(at) != 0) return true;
  ram32(kAuditThresholdSum, r(a0));
  charge(3);
  if (!call(func_88020d30, 0x8802ab50)) return false;
  charge(2);
  return call(func_88025e9c, 0x8802ab58);
}

// The steering flags cleared after the test mode or the volume screen.
void MainProgram::head_clear_requests() {
  ram16(kSelectRequest, 0);
  ram8(kPlayerFightFlag, 0);
  ram32(kAfterFightChoice, 0);
  ram8(kDemoFightFlag, 0);
  ram32(kShellPictureOff, 0);
  ram16(kPlayerShellBlocks + kShellPlayerJoined, 0);
  ram16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
  charge(12);
}

// An operator request: the shell picture, then `screen` (after sound command 0 for the test
// mode), the settings saved and the session counters reset, the steering flags cleared. Return
// addresses from `base` on.
bool MainProgram::head_request(GuestFn screen, bool silence, u32 base) {
  charge(2);
  if (!call(func_8802be8c, base)) return false;
  u32 back = base;
  if (silence) {
    set(a0, 0);
    charge(2);
    back += 8;
    if (!call(func_88003e08, back)) return false;
  }
  charge(2);
  if (!call(screen, back + 8)) return false;
  charge(2);
  if (!call(func_88020bdc, back + 16)) return false;
  charge(2);
  if (!call(func_88026030, back + 24)) return false;
  head_clear_requests();
  return true;
}

u32 MainProgram::head() {
  if (!head_setup()) return kLeft;
  if (!head_threshold()) return kLeft;

  // The volume setting, unless a demonstration fight has just ended.
  charge(4);
  if (ram8(kDemoFightFlag) == 0) {
    charge(2);
    if (!call(func_8802c64c, 0x8802ab70)) return kLeft;
  }
  // The shell picture, unless a players' fight ended without a selection request.
  const bool after_fight = ram16(kSelectRequest) == 0 && ram8(kPlayerFightFlag) != 0;
  charge(after_fight ? 8 : 4);
  if (!after_fight) {
    charge(2);
    if (!call(func_8802be8c, 0x8802ab98)) return kLeft;
  }

  // The operator's requests: the test mode clears both, so the volume screen does not follow it.
  charge(4);
  if (ram32(kTestModeRequest) != 0) {
    if (!head_request(func_8801f250, true, 0x8802abb0)) return kLeft;
    ram8(kCoinInputsOff, 0);
    charge(2);
  }
  charge(4);
  if (ram32(kSoundStatusFlag) != 0) {
    if (!head_request(func_8802c680, false, 0x8802ac20)) return kLeft;
  }

  // Where to go on.
  charge(4);
  if (ram8(kDemoFightFlag) != 0) return kAttract;
  charge(5);
  if (ram_s16(kSelectRequest) == 1) {
    charge(2);
    if (!call(func_8802c8b0, 0x8802ac90)) return kLeft;
    charge(2);
    return kSelection;
  }
  charge(4);
  if (ram8(kPlayerFightFlag) != 0) {
    charge(2);
    if (!call(func_8802badc, 0x8802acb0)) return kLeft;
  }
  charge(5);
  if (ram32(kAfterFightChoice) == 1) return kSelection;

  // The service-word adjustment: the credit units divided down, by the guest's division, when a
  // divisor is set.
  charge(4);
  if (ram32(kServiceAdjustSwitch) == 0) {
    ram32(kUnitsLeft, 0);
    set(v1, ram32(kServiceAdjustDivisor));
    charge(4);
    if (r(v1) != 0) {
      set(v0, ram32(kCreditUnits));
      div(v0, v1);
      mflo(v0);
      ram32(kCreditUnits, r(v0));
      charge(5);
    }
  }
  ram32(kBonusUnits, 0);
  charge(2);
  return kAttract;
}

// The shell's state cleared once per power-on: zero words from image_draw_state upward while the
// next address lies below 0x8808f630.
VT_ROUTINE(shell_state_clear, 0x8802cf34, 0x8802cf60) {
  set(v1, kImageDrawState);
  set(a0, kShellStateEnd);
  charge(4);
  const u32 words = (kShellStateEnd - kImageDrawState) / 4;
  kit::run_spans(*this, words, 4, 0x8802cf4c, [this](u32 first, u32 n) {
    fill<u32>(kImageDrawState + 4 * first, 0, n);
  });
  set(v1, kShellStateEnd);
  charge(2);
  return ret();
}
VT_ENTRY(8802cf34, shell_state_clear)

}  // namespace vt::gen
