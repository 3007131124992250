// The shell's hook into a running fight, called once a fight frame: it ends a demonstration
// (credits, a control pressed, its time up), lets a waiting player join a players' fight with a
// start press the credits pay for, and otherwise blinks the prompt. Every ending captures the
// screen for the rotation effect and restarts the game; a set select_request continues in the
// selection's choice-fixing tail.
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/board.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace vt::gen {
namespace {

using shell::block_of;
using shell::kJoinSound;

constexpr u32 kStartOrButton = 0x43f;
constexpr u32 kStart = 0x400;
constexpr u32 kPromptShown = 13;
constexpr u32 kPromptColours = 74;
constexpr u32 kImageJoin = 23;
constexpr u32 kImageInsertCredit = 24;
constexpr u32 kImageBlocked = 25;
constexpr u32 kCaptureMode = 2;

// Whether a start is paid for: always under free play (credits counted as 1000, the price 0).
bool affordable(kit::Cpu& cpu) {
  const bool free_play = cpu.ram32(kFreePlay) != 0;
  cpu.set(t0, free_play ? 1000 : cpu.ram32(kCreditCount));
  cpu.set(t1, free_play ? 0 : cpu.ram32(kStartCost));
  cpu.charge(free_play ? 6 : 7);
  return cpu.s(t0) >= cpu.s(t1);
}

// The prompt blinks 19 frames of 32: image 24 when a start is not paid for, else 23 (25 while
// joins are blocked), from the fight's sprite bank at (x, y).
bool prompt(kit::Cpu& cpu, u32 x, u32 y, bool paid) {
  const u32 phase = (cpu.ram32(kPromptPhase) + 1) & 31;
  cpu.ram32(kPromptPhase, phase);
  cpu.charge(6);
  if (phase < kPromptShown) return true;
  u32 image = kImageInsertCredit;
  if (paid) image = cpu.ram_s8(kComputerSignal) != 0 ? kImageBlocked : kImageJoin;
  cpu.set(v1, x);
  cpu.set(a0, y);
  cpu.set(a1, image);
  cpu.set(a2, cpu.ram32(kSpriteBankWordA));
  cpu.set(gp, kPromptColours);
  cpu.charge(paid ? 12 : 10);
  return cpu.call(func_88025ac8, 0x88023788);
}

// The screen captured for the rotation effect.
bool capture(kit::Cpu& cpu, u32 return_pc) {
  cpu.set(s4, kCaptureMode);
  cpu.charge(2);
  return cpu.call(func_88020ea0, return_pc);
}

// A join in the fight: the price taken, the join sound, select_request set; the fields of the
// player who joins (player 2 when player 1 takes part already) prepared for the selection.
bool join(kit::Cpu& cpu, u32 prompt_x) {
  if (cpu.ram32(kFreePlay) == 0) {
    cpu.ram32(kCreditCount, cpu.ram32(kCreditCount) - cpu.ram32(kStartCost));
    cpu.charge(6);
  }
  if (!shell::send_sound(cpu, kJoinSound, 0x88023664)) return false;
  cpu.ram16(kSelectRequest, 1);
  cpu.ram16(kFightJoinWord, 0);
  cpu.ram16(kFightJoinX, static_cast<u16>(prompt_x));
  const u32 player = cpu.ram_s16(kPlayerShellBlocks + kShellPlayerJoined) == 1 ? 1 : 0;
  cpu.charge(9);
  cpu.store32(kPlayerJoinWords + 4 * player, 0xffffffff, 0x88023664);
  cpu.store16(kJoinMessageTimers + 2 * player, 120);
  cpu.set(k1, player);
  cpu.charge(5);
  if (!cpu.call(func_880261f4, 0x880236b0)) return false;
  const u32 block = block_of(player);
  cpu.store16(kSlotCountHigh + 2 * player, 0, 0x880236b0);
  cpu.store8(block + kStripExtra, 0);
  cpu.store8(block + kColourPairIndex, cpu.load8(block_of(player ^ 1) + kColourPairIndex) == 0 ? 1 : 0);
  cpu.ram16(kPlayerShellBlocks + kShellPlayerJoined, 1);
  cpu.ram16(kPlayer2ShellBlock + kShellPlayerJoined, 1);
  cpu.charge(14);
  return true;
}

}  // namespace

VT_ROUTINE(fight_frame_driver, 0x88023420, 0x880237c8) {
  push_frame(8, {ra});
  (void)io_load(kRegDipSwitches, 4);
  const bool restart = (ram32(kSoundStatusFlag) | ram32(kTestModeRequest)) != 0;
  const bool demonstration = ram8(kRandomModeOnly) != 0;
  charge(10);

  if (demonstration) {
    // A demonstration ends on a restart request, credits, the end of its time or a control.
    bool end = restart;
    charge(2);
    if (!end) {
      end = ram32(kFreePlay) == 0 && (ram32(kCreditCount) != 0 || ram32(kUnitsLeft) != 0);
      charge(8);
    }
    if (!end) {
      const u32 left = ram32(kDemoFightTimer) - 1;
      charge(4);
      end = static_cast<s32>(left) <= 0;
      if (!end) {
        ram32(kDemoFightTimer, left);
        const u32 word1 = static_cast<u32>(io_load(kRegInput0Video, 4));
        const u32 word2 = static_cast<u32>(io_load(kRegInput1SoundReset, 4));
        end = ((~word2 | ~word1) & kStartOrButton) != 0;
        charge(9);
      }
    }
    if (end) {
      if (!capture(*this, 0x880234e8)) return in_turn();
      return tail(func_88000294);
    }
    if (!prompt(*this, 160, 30, affordable(*this))) return in_turn();
    return pop_frame_and_return(8, {ra}, 0x88023788);
  }

  // A players' fight.
  charge(2);
  bool leave = restart;
  if (!leave) {
    charge(3);
    if (ram_s16(kSelectRequest) != 0) return tail(func_88024750);

    // The player who may join: player 1 first.
    u32 input_register = kRegInput0Video;
    u32 prompt_x = 52;
    charge(4);
    if (ram_s16(kPlayerShellBlocks + kShellPlayerJoined) != 2) {
      input_register = kRegInput1SoundReset;
      prompt_x = 268;
      charge(4);
      if (ram_s16(kPlayer2ShellBlock + kShellPlayerJoined) != 2) {
        return pop_frame_and_return(8, {ra}, 0x88023788);
      }
    }
    u32 input = load32(input_register, 0x88023590);
    charge(3);
    if (ram_s8(kComputerSignal) != 0) {
      input = 0xffff;
      charge(1);
    }
    const bool paid = affordable(*this);
    charge(3);
    if (paid && (input & kStart) == 0) {
      if (!join(*this, prompt_x)) return in_turn();
      leave = true;
    } else {
      if (!prompt(*this, prompt_x, 20, paid)) return in_turn();
      return pop_frame_and_return(8, {ra}, 0x88023788);
    }
  }

  // Leaving a players' fight books its time and count in the audits.
  if (!capture(*this, 0x88023714)) return in_turn();
  ram32(kAuditFightsLeft, ram32(kAuditFightsLeft) + 1);
  ram32(kAuditPlayTime, ram32(kAuditPlayTime) + ram32(kSecondsCounter));
  ram32(kSecondsCounter, 0);
  charge(14);
  if (!call(func_88020d30, 0x88023750)) return in_turn();
  return tail(func_88000294);
}
VT_ENTRY(88023420, fight_frame_driver)

}  // namespace vt::gen
