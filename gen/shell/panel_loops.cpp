// The panel loops after a game, entered by a jump from the panel loop choice with its caller's
// ra on the guest stack: one panel for one player or two side by side, a frame a pass, each
// panel drawn by the after-fight screen builder from the shared panel words, until the outcome
// is known; then the outcome left in after_fight_choice and the frame popped. Also the panel
// reset, the restart check that ends the panels, and two empty routines.
#include <initializer_list>
#include <utility>

#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/board.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {
using shell::block_of;
using shell::send_sound;

constexpr u32 kOpeningSound = 14;
constexpr u32 kLostSound = 0x570;
constexpr u32 kClosingSound = 0x141d;
constexpr u32 kShortTimer = 80;
constexpr u32 kLongTimer = 900;  // a list to enter letters in, for a player who has just joined
constexpr u32 kJoinedStatus = 0xffffffff;
constexpr u32 kPanelWidth = 160;

constexpr u32 status_word(u32 player) { return kPlayerJoinWords + 4 * player; }
constexpr u32 result_entry(u32 player) { return kMatchResultWords + 4 + 4 * player; }
constexpr u32 input_word(u32 player) { return player == 0 ? kRegInput0Video : kRegInput1SoundReset; }


// Calls in order, each returning to the pc given with it.
bool call_all(kit::Cpu& cpu, std::initializer_list<std::pair<GuestFn, u32>> calls) {
  for (const auto& [fn, return_pc] : calls) {
    if (!cpu.jal_to(fn, return_pc)) return false;
  }
  return true;
}

// The record-store calls both loops open with.
bool open_store(kit::Cpu& cpu, u32 pc) {
  return call_all(cpu, {{func_88026054, pc}, {func_88027c0c, pc + 8}, {func_880263a8, pc + 16},
                        {func_88025f6c, pc + 24}, {func_88026078, pc + 32}});
}

// The store committed and closed.
bool close_store(kit::Cpu& cpu, u32 pc) { return call_all(cpu, {{func_88025f94, pc}, {func_88025fe0, pc + 8}}); }

// The player's list at `list` built for player k1.
bool build_list(kit::Cpu& cpu, u32 player, u32 list, u32 return_pc) {
  cpu.set(k1, player);
  cpu.set(gp, list);
  cpu.charge(3);
  return cpu.jal_to(func_88026240, return_pc);
}

// The letter-entry record `record` for the input word of `player` at x `x`.
bool set_up_record(kit::Cpu& cpu, u32 player, u32 x, u32 record, u32 return_pc) {
  cpu.set(a0, input_word(player));
  cpu.set(a1, x);
  cpu.set(v1, record);
  cpu.charge(5);
  return cpu.jal_to(func_88027be0, return_pc);
}

// A panel's starting timer: long when the player has a list and has just joined; `pc` is the
// reads' fault pc.
u32 panel_timer(kit::Cpu& cpu, u32 list, u32 player, u32 pc) {
  const bool long_timer = cpu.load32(list, pc) != 0 && cpu.load32(status_word(player)) == kJoinedStatus;
  cpu.charge(8);
  return long_timer ? kLongTimer : kShortTimer;
}

// Panel reset, screen save and page reset before the first frame.
bool prepare_screen(kit::Cpu& cpu, u32 pc) {
  return call_all(cpu, {{func_88027b80, pc}, {func_88023008, pc + 8}, {func_8802c8b0, pc + 16}});
}

// The head of every frame: the blank, the flip, the saved screen, the input and the restart check.
bool frame_head(kit::Cpu& cpu, u32 pc) {
  return call_all(cpu, {{func_88012614, pc}, {func_8802c8ec, pc + 8}, {func_8802309c, pc + 16},
                        {func_88024c48, pc + 24}, {func_88027c9c, pc + 32}});
}

// One panel's words for the builder: `player`'s status word, x, done flag and timer, k1, the
// cursor record, the press halfwords of `presses`, the list; then the builder runs and the timer
// and done flag go back.
struct Panel {
  u32 player;
  u32 x;
  u32 record;
  u32 presses;  // the block whose press halfwords the builder gets
  u32 list;
  u32 timer;  // where the panel's timer is kept between frames
  u32 done;  // where its done flag is kept
};

void load_panel(kit::Cpu& cpu, const Panel& panel, u32 status) {
  cpu.ram32(kEntrySlotValue, cpu.load32(status));
  cpu.ram32(kEntrySlotPointer, status);
  cpu.ram32(kAfterFightX, panel.x);
  cpu.ram8(kAfterFightStage, cpu.load8(panel.done));
  cpu.ram32(kNameEntryTimer, cpu.load32(panel.timer));
  cpu.set(k1, panel.player);
  cpu.ram32(kEntryRecordPointer, panel.record);
  cpu.ram16(kResultButtonCopy, cpu.load16(panel.presses + kButtonPressed));
  cpu.ram16(kAfterFightStartCopy, cpu.load16(panel.presses + kStartPressed));
  cpu.set(gp, panel.list);
  cpu.charge(26);
}

bool draw_panel(kit::Cpu& cpu, const Panel& panel, u32 return_pc) {
  if (!cpu.jal_to(func_880282d8, return_pc)) return false;
  cpu.store32(panel.timer, cpu.ram32(kNameEntryTimer), return_pc);
  cpu.store8(panel.done, cpu.ram8(kAfterFightStage));
  cpu.charge(8);
  return true;
}

// The rotation effect started (s4 = 0).
bool start_rotation(kit::Cpu& cpu, u32 return_pc) {
  cpu.set(s4, 0);
  cpu.charge(1);
  return cpu.jal_to(func_88020ea0, return_pc);
}

// The frame pushed by the panel loop choice released, and back to its caller.
kit::Exit leave(kit::Cpu& cpu, u32 pc) {
  cpu.set(ra, cpu.load32(cpu.r(sp), pc));
  cpu.set(sp, cpu.r(sp) + 8);
  cpu.charge(3);
  return cpu.ret();
}

s32 favoured(kit::Cpu& cpu) { return cpu.ram_s32(kMatchResultWords); }

// One more in the audit word `word`; `pc` is the fault pc of its load and store.
void count_outcome(kit::Cpu& cpu, u32 word, u32 pc) {
  cpu.store32(word, cpu.load32(word, pc) + 1);
  cpu.charge(4);
}

}  // namespace

// ---- One panel ----------------------------------------------------------------------------

VT_ROUTINE(one_player_panels, 0x88027628, 0x88027af0) {
  set(a0, static_cast<u32>(ram_s16(kPlayerShellBlocks + kShellPlayerJoined)));
  ram8(kPanelOpeningFlag, 0);
  ram16(kFightPlayerSide, static_cast<u16>(r(a0)));
  ram8(kShellSoundLatch, 0);
  ram8(kCaptionLayoutFlag, 1);
  charge(10);
  if (!open_store(*this, 0x8802765c)) return in_turn();

  set(a0, static_cast<u32>(ram_s16(kPlayerShellBlocks + kShellPlayerJoined)));
  const u32 player = s(a0) == 1 ? 0 : 1;
  const u32 other = 1 - player;
  const s32 number = static_cast<s32>(player + 1);
  s32 w = favoured(*this);
  charge(8);
  if (w == number) {
    if (ram_s32(kLadderPosition) >= 10) {
      ram8(kPanelOpeningFlag, 1);
      charge(4);
      if (!call_all(*this, {{func_8802bb44, 0x880276b4}, {func_8802be8c, 0x880276bc}, {func_8802bc50, 0x880276c4}}))
        return in_turn();
    } else {
      charge(3);
      if (!jal_to(func_88027af0, 0x880276d4)) return in_turn();
      if (!send_sound(*this, kOpeningSound, 0x880276dc)) return in_turn();
      if (!jal_to(func_8802be8c, 0x880276e4)) return in_turn();
    }
  } else {
    charge(1);
    if (!send_sound(*this, kOpeningSound, 0x880276f0)) return in_turn();
    if (!jal_to(func_8802be8c, 0x880276f8)) return in_turn();
  }

  store32(result_entry(other), 0, 0x880276f8);
  store16(block_of(other) + kShellPlayerJoined, 0);
  charge(6);
  if (!build_list(*this, player, kResultRowList, 0x88027714)) return in_turn();
  w = favoured(*this);
  charge(4);
  if (w != 0 && w != number) {
    store32(result_entry(player), 0);
    charge(3);
    if (!send_sound(*this, kLostSound, 0x8802773c)) return in_turn();
  }

  const u32 status = status_word(player);
  ram32(kPanelStatusPointer, status);
  ram32(kPanelPlayerIndex, player);
  ram32(kPanelXOrigin, 80);
  ram32(kAfterFightInput, input_word(player));
  charge(12);
  if (!set_up_record(*this, player, 80, kFirstCursorRecord, 0x88027778)) return in_turn();
  ram8(kFirstPanelDone, 0);
  ram32(kFirstPanelTimer, panel_timer(*this, kResultRowList, player, 0x88027778));
  charge(3);
  if (!prepare_screen(*this, 0x880277a4)) return in_turn();

  const Panel panel{0, 0, kFirstCursorRecord, kPlayerShellBlocks, kResultRowList, kFirstPanelTimer, kFirstPanelDone};
  for (;;) {
    if (!frame_head(*this, 0x880277c4)) return in_turn();
    at_pc(0x880277e4);
    Panel pass = panel;
    pass.player = ram32(kPanelPlayerIndex);
    pass.x = ram32(kPanelXOrigin);
    load_panel(*this, pass, ram32(kPanelStatusPointer));
    if (!draw_panel(*this, pass, 0x88027850)) return in_turn();
    w = favoured(*this);
    charge(6);
    const bool ended = w == number || ram32(kAfterFightChoice) != 0;
    charge(4);
    if (ended && ram8(kFirstPanelDone) != 0) break;
    check(0x880277bc);
  }

  if (!close_store(*this, 0x880278a8)) return in_turn();
  const u32 outcome = ram32(kAfterFightChoice);
  charge(4);
  if (outcome == 2) {
    ram32(status_word(0), kJoinedStatus);
    ram32(status_word(1), kJoinedStatus);
    ram16(kPlayerShellBlocks + kShellPlayerJoined, 0);
    ram16(kPlayer2ShellBlock + kShellPlayerJoined, 0);
    ram32(kLadderPosition, 0);
    charge(11);
  } else if (outcome == 1) {
    count_outcome(*this, kAuditOnePlayerOutcomes, 0x880278b0);
  } else {
    ram32(kAfterFightChoice, 1);
    ram32(kShellPictureOff, 1);
    ram8(kShellSoundLatch, 0);
    charge(8);
    if (!jal_to(func_8802c40c, 0x88027944)) return in_turn();
    return leave(*this, 0x88027944);
  }
  ram8(kShellSoundLatch, 0);
  charge(2);
  if (!jal_to(func_8802c40c, 0x8802797c)) return in_turn();
  if (!start_rotation(*this, 0x88027988)) return in_turn();
  if (!send_sound(*this, kClosingSound, 0x88027994)) return in_turn();
  return leave(*this, 0x88027994);
}
VT_ENTRY(88027628, one_player_panels)

// ---- Two panels ---------------------------------------------------------------------------

namespace {

// The words player `player`'s pass keeps between frames, beside its timer and done flag.
struct PanelSave {
  u32 result;
  u32 counter;
  u32 ticks;
};

constexpr PanelSave save_of(u32 player) {
  return {kSavedAfterFightChoices + 4 * player, kSavedCountdownValues + 4 * player, kSavedCountdownTicks + 4 * player};
}

bool two_player_pass(kit::Cpu& cpu, const Panel& panel, u32 return_pc) {
  const PanelSave save = save_of(panel.player);
  load_panel(cpu, panel, status_word(panel.player));
  cpu.ram32(kAfterFightInput, input_word(panel.player));
  cpu.ram32(kAfterFightChoice, cpu.load32(save.result));
  cpu.ram32(kCountdownValue, cpu.load32(save.counter));
  cpu.ram32(kCountdownTicks, cpu.load32(save.ticks));
  cpu.charge(14);
  if (!draw_panel(cpu, panel, return_pc)) return false;
  cpu.store32(save.result, cpu.ram32(kAfterFightChoice));
  cpu.store32(save.counter, cpu.ram32(kCountdownValue));
  cpu.store32(save.ticks, cpu.ram32(kCountdownTicks));
  cpu.charge(12);
  return true;
}

bool both_done(kit::Cpu& cpu) {
  cpu.charge(6);
  return cpu.ram8(kFirstPanelDone) != 0 && cpu.ram8(kSecondPanelDone) != 0;
}

}  // namespace

VT_ROUTINE(two_player_panels, 0x88027cf4, 0x880282d8) {
  ram8(kPanelOpeningFlag, 0);
  ram8(kShellSoundLatch, 0);
  ram8(kCaptionLayoutFlag, 0);
  charge(6);
  if (!jal_to(func_88027af0, 0x88027d10)) return in_turn();
  if (!send_sound(*this, kOpeningSound, 0x88027d18)) return in_turn();
  if (!jal_to(func_8802be8c, 0x88027d20)) return in_turn();
  if (!open_store(*this, 0x88027d28)) return in_turn();
  if (!build_list(*this, 0, kResultRowList, 0x88027d58)) return in_turn();
  if (!build_list(*this, 1, kSecondResultRowList, 0x88027d68)) return in_turn();

  const s32 w = favoured(*this);
  ram8(kShellSoundLatch, 0);
  charge(5);
  if (w == 1 || w == 2) {
    const u32 loser = w == 1 ? 1 : 0;
    store32(result_entry(loser), 0, 0x88027d68);
    set(a1, static_cast<u32>(load_s16(block_of(loser) + kPlayerChoice)));
    charge(6);
    if (!jal_to(func_88028984, 0x88027da8)) return in_turn();
  }
  if (!set_up_record(*this, 0, 3, kFirstCursorRecord, 0x88027dd0)) return in_turn();
  if (!set_up_record(*this, 1, 163, kSecondCursorRecord, 0x88027de8)) return in_turn();
  ram8(kFirstPanelDone, 0);
  ram8(kSecondPanelDone, 0);
  ram32(kFirstPanelTimer, panel_timer(*this, kResultRowList, 0, 0x88027de8));
  ram32(kSecondPanelTimer, panel_timer(*this, kSecondResultRowList, 1, 0x88027de8));
  charge(6);
  if (!prepare_screen(*this, 0x88027e44)) return in_turn();

  const Panel panels[2] = {
      {0, 0, kFirstCursorRecord, kPlayerShellBlocks, kResultRowList, kFirstPanelTimer, kFirstPanelDone},
      {1, kPanelWidth, kSecondCursorRecord, kPlayer2ShellBlock, kSecondResultRowList, kSecondPanelTimer,
       kSecondPanelDone},
  };
  for (;;) {
    if (!frame_head(*this, 0x88027e64)) return in_turn();
    if (!two_player_pass(*this, panels[0], 0x88027f18)) return in_turn();
    if (!two_player_pass(*this, panels[1], 0x88028010)) return in_turn();
    at_pc(0x88028058);
    const s32 now = favoured(*this);
    charge(3);
    if (now != 0) {
      const u32 result = load32(now == 1 ? kSavedAfterFightChoices + 4 : kSavedAfterFightChoices);
      charge(5);
      if (result != 0) {
        ram32(kAfterFightChoice, result);
        charge(2);
        if (both_done(*this)) break;
      }
    } else {
      const u32 first = ram32(kSavedAfterFightChoices);
      const u32 second = ram32(kSavedAfterFightChoices + 4);
      charge(6);
      if (first != 0 && second != 0 && both_done(*this)) {
        const u32 sum = first + second;
        charge(3);
        if (sum == 3 || sum == 2) {
          ram32(kAfterFightChoice, sum == 3 ? 2 : 1);
          count_outcome(*this, kAuditTwoPlayerOutcomes, 0x88028058);
          break;
        }
        // Neither outcome: the panels close without one, the audits saved before the store
        // is committed and closed.
        ram32(kAfterFightChoice, 0);
        charge(2);
        if (!send_sound(*this, kClosingSound, 0x880280f0)) return in_turn();
        if (!start_rotation(*this, 0x880280fc)) return in_turn();
        ram8(kShellSoundLatch, 0);
        charge(2);
        if (!jal_to(func_8802c2e0, 0x8802810c)) return in_turn();
        if (!close_store(*this, 0x88028114)) return in_turn();
        return leave(*this, 0x8802811c);
      }
    }
    check(0x88027e5c);
  }

  if (!close_store(*this, 0x88028134)) return in_turn();
  const bool first_outcome = ram32(kAfterFightChoice) == 1;
  charge(3);
  if (first_outcome) {
    count_outcome(*this, kAuditTwoPlayerOutcomes, 0x8802813c);
    ram32(kAfterFightChoice, 1);
    ram8(kShellSoundLatch, 0);
    charge(4);
    if (!jal_to(func_8802c2e0, 0x88028168)) return in_turn();
    if (!send_sound(*this, kClosingSound, 0x88028170)) return in_turn();
    if (!start_rotation(*this, 0x8802817c)) return in_turn();
    return leave(*this, 0x8802817c);
  }
  ram32(kShellPictureOff, 2);
  ram32(kAfterFightChoice, 1);
  ram8(kShellSoundLatch, 0);
  charge(7);
  if (!jal_to(func_8802c2e0, 0x880281a4)) return in_turn();
  return leave(*this, 0x880281a4);
}
VT_ENTRY(88027cf4, two_player_panels)

// ---- Small routines -----------------------------------------------------------------------

// Panel reset: the counters 9, the credit mark -1, the ticks -64, no result; v1 left at -64.
VT_ROUTINE(panel_reset, 0x88027b80, 0x88027be0) {
  set(v1, 9);
  ram32(kCountdownValue, r(v1));
  ram32(kSavedCountdownValues, r(v1));
  ram32(kSavedCountdownValues + 4, r(v1));
  set(v1, static_cast<u32>(-1));
  ram32(kCountdownCreditSeen, r(v1));
  set(v1, static_cast<u32>(-64));
  ram32(kCountdownTicks, r(v1));
  ram32(kAfterFightChoice, 0);
  ram32(kSavedAfterFightChoices, 0);
  ram32(kSavedAfterFightChoices + 4, 0);
  ram32(kSavedCountdownTicks, r(v1));
  ram32(kSavedCountdownTicks + 4, r(v1));
  charge(24);
  return ret();
}
VT_ENTRY(88027b80, panel_reset)

// Restart check of the panels: a test-mode or restart request zeroes the counters and both
// timers, so the panels finish on the next frames; v1 is the last request word read.
VT_ROUTINE(panel_restart_check, 0x88027c9c, 0x88027cf4) {
  set(v1, ram32(kTestModeRequest));
  charge(4);
  if (r(v1) == 0) {
    set(v1, ram32(kSoundStatusFlag));
    charge(4);
    if (r(v1) == 0) {
      charge(2);
      return ret();
    }
  }
  ram32(kCountdownValue, 0);
  ram32(kSavedCountdownValues, 0);
  ram32(kSavedCountdownValues + 4, 0);
  ram32(kFirstPanelTimer, 0);
  ram32(kSecondPanelTimer, 0);
  charge(12);
  return ret();
}
VT_ENTRY(88027c9c, panel_restart_check)

VT_ROUTINE(empty_panel_call, 0x88028984, 0x8802898c) {
  charge(2);
  return ret();
}
VT_ENTRY(88028984, empty_panel_call)

VT_ROUTINE(empty_countdown_call, 0x88028a14, 0x88028a1c) {
  charge(2);
  return ret();
}
VT_ENTRY(88028a14, empty_countdown_call)

}  // namespace vt::gen
