// Routines that end or steer a shell loop from outside the main program: the restart checks of
// the test switch and of the restart request, the periodic audit save, the start of a
// demonstration fight and the end of a completed opponent ladder. A restart or a fight start is
// a jump: the restart entry and the fight initialisation reset the guest stack, abandoning the
// callers.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

// Bit 15 of the switch word is the test switch, 0 while pressed.
constexpr u32 kTestSwitch = 0x8000;
constexpr s32 kAuditSaveInterval = 300;
constexpr u32 kComputerDriven = 0x10000000;

}  // namespace

// Test-switch check: a pressed switch sets test_mode_request; a request, new or left from
// before, restarts the game. Leaves a0 = the switch bit, v1 = the request.
VT_ROUTINE(test_switch_check, 0x8802c580, 0x8802c5c0) {
  set(a0, static_cast<u32>(io_load(kRegDipSwitches, 4)) & kTestSwitch);
  charge(4);
  if (r(a0) == 0) {
    set(v1, 1);
    ram32(kTestModeRequest, 1);
    charge(3);
  }
  set(v1, ram32(kTestModeRequest));
  charge(4);
  if (r64(v1) != 0) return tail(func_88000294);
  charge(2);
  return ret();
}
VT_ENTRY(8802c580, test_switch_check)

// Restart check: the restart request (sound_status_flag, set by the interrupt handler) restarts
// the game. Leaves v1 = the request.
VT_ROUTINE(restart_check, 0x8802c5c0, 0x8802c5e0) {
  set(v1, ram32(kSoundStatusFlag));
  charge(4);
  if (r64(v1) != 0) return tail(func_88000294);
  charge(2);
  return ret();
}
VT_ENTRY(8802c5c0, restart_check)

// Periodic audit save: once the running time counter has passed the mark by 300 (signed
// difference), the mark follows it and the audits are saved.
VT_ROUTINE(periodic_audit_save, 0x8802c5e0, 0x8802c624) {
  set(a1, ram32(kAuditRunningTime));
  set(a2, ram32(kAuditSaveMark));
  set(a3, r(a1) - r(a2));
  set64(at, s(a3) < kAuditSaveInterval ? 1 : 0);
  charge(8);
  if (r64(at) != 0) {
    charge(2);
    return ret();
  }
  push_frame(8, {ra}, 0x8802c600);
  ram32(kAuditSaveMark, r(a1));
  charge(4);
  if (!call(func_88020d30, 0x8802c614)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x8802c614);
}
VT_ENTRY(8802c5e0, periodic_audit_save)

// Demonstration fight: both players driven by the computer with the characters of the next pair
// of demo_pair_table (the index wraps at the table's count), without sound, for 1200 frames.
VT_ROUTINE(demo_fight_start, 0x8802ba30, 0x8802badc) {
  ram8(kShellPictureLoaded, 0);
  ram32(kLadderPosition, 9);
  ram8(kPlayerFightFlag, 0);
  ram8(kSoundDisable, 1);
  ram32(kDemoFightTimer, 1200);
  charge(14);

  const u32 index = ram8(kDemoPairIndex);
  const u32 pair = kDemoPairTable + 1 + 2 * index;
  const u32 id1 = load_s8(pair, 0x8802ba6c);
  const u32 id2 = load_s8(pair + 1);
  ram32(kPlayer1Control, id1 | kComputerDriven);
  ram32(kPlayer2Control, id2 | kComputerDriven);
  charge(14);

  // The demonstration's flag: the next fight draws its game mode at random.
  ram8(kRandomModeOnly, 1);
  const u32 next = index + 1;
  const u32 count = ram8(kDemoPairTable);
  charge(9);
  ram8(kDemoPairIndex, static_cast<u8>(next < count ? next : 0));
  charge(next < count ? 3 : 4);
  return tail(func_88000398);
}
VT_ENTRY(8802ba30, demo_fight_start)

// A completed ladder: both players leave, the start and ladder audits count it and are saved,
// the steering flags are cleared and the game restarts.
VT_ROUTINE(ladder_complete, 0x8802be1c, 0x8802be8c) {
  ram16(kPlayerShellBlocks + kShellPlayerJoined, 0);
  ram16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
  ram32(kAuditLadders, ram32(kAuditLadders) + 1);
  ram32(kAuditOnePlayerGames, ram32(kAuditOnePlayerGames) + 1);
  charge(12);
  if (!call(func_88020d30, 0x8802be54)) return in_turn();
  ram32(kLadderPosition, 0);
  ram8(kPlayerFightFlag, 0);
  ram16(kSelectRequest, 0);
  ram32(kShellPictureOff, 0);
  ram32(kAfterFightChoice, 0);
  ram8(kPanelOpeningFlag, 0);
  charge(12);
  return tail(func_88000294);
}
VT_ENTRY(8802be1c, ladder_complete)

}  // namespace vt::gen
