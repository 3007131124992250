// The way into the selection screen: the join step that lets a player in on a start press the
// credits pay for, the new-game reset, the selection set-up run at every entry of the selection
// loop, and its two small helpers (the column-slide preparation and the set-up's marker words).
#include "gen/guest.h"
#include "gen/shell/selection.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"

namespace vt::gen {
namespace {

constexpr u32 kNewGameSound = 3135;
constexpr u32 kSelectionSound = 9;
constexpr s32 kSelectFrames = 1500;
constexpr s32 kJoinMessageFrames = 120;
constexpr s32 kLadderLength = 11;

using shell::block_of;
using shell::kCellWidth;
using shell::kJoinSound;
using shell::send_sound;

// The join step's frame: ra, the joining player's earlier shell_player_joined, the working
// credits and cost, and credit_count as it was under free play.
constexpr u32 kFramePrevious = 4;
constexpr u32 kFrameCredits = 8;
constexpr u32 kFrameCost = 12;
constexpr u32 kFrameSaved = 16;

// Player `player` joins when it has not joined yet, the working credits t0 cover the cost t1
// and its start was pressed: its press flags, choice state and session counters are reset, the
// join sound sent and the cost taken off t0. False when the guest did not come back from a call.
bool join_player(kit::Cpu& cpu, u32 player, u32 counters_return, u32 sound_return) {
  const u32 block = block_of(player);
  const u32 other = block_of(player ^ 1);
  cpu.set(a1, static_cast<u32>(cpu.load_s16(block + kShellPlayerJoined, 0x88023f50 + 0x68 * player)));
  cpu.charge(3);
  if (cpu.s(a1) == 1) return true;
  cpu.charge(2);
  if (cpu.s(t0) < cpu.s(t1)) return true;
  cpu.charge(3);
  if (cpu.load_s16(block + kStartPressed) == 0) return true;

  cpu.store16(block + kStartPressed, 0);
  cpu.store16(block + kButtonPressed, 0);
  cpu.ram16(kSelectTimer, static_cast<u16>(kSelectFrames));
  cpu.store32(cpu.r(sp) + kFramePrevious, cpu.r(a1));
  cpu.store32(cpu.r(sp) + kFrameCredits, cpu.r(t0));
  cpu.store32(cpu.r(sp) + kFrameCost, cpu.r(t1));
  cpu.set(k1, player);
  cpu.charge(10);
  if (!cpu.call(func_880261f4, counters_return)) return false;

  cpu.set(t0, cpu.load32(cpu.r(sp) + kFrameCredits, counters_return));
  cpu.set(t1, cpu.load32(cpu.r(sp) + kFrameCost));
  cpu.store16(kSlotCountHigh + 2 * player, 0);
  cpu.store8(block + kStripExtra, 2);
  const u8 colours = cpu.load8(other + kColourPairIndex) == 0 ? 1 : 0;
  cpu.store8(block + kColourPairIndex, colours);
  cpu.charge(10);
  cpu.ram16(kSelectGlyph, 0);
  cpu.ram8(kColumnSlideFlag, 0);
  cpu.store16(block + kStreamArmed, 0);
  cpu.ram8(kStreamPlaying, 0);
  cpu.store32(block + kStreamState, 0);
  cpu.store32(other + kStreamState, 0);
  cpu.store16(kJoinMessageTimers + 2 * player, static_cast<u16>(kJoinMessageFrames));
  cpu.charge(12);
  if (!send_sound(cpu, kJoinSound, sound_return)) return false;

  cpu.set(a1, cpu.load32(cpu.r(sp) + kFramePrevious, sound_return));
  cpu.charge(3);
  if (cpu.s(a1) == 2) {
    cpu.ram8(kJoinedPlayerMark, static_cast<u8>(player + 1));
    cpu.charge(2);
  }
  cpu.set(t0, cpu.r(t0) - cpu.r(t1));
  cpu.store16(block + kShellPlayerJoined, 1);
  cpu.charge(3);
  return true;
}

}  // namespace

// ---- Join step ----------------------------------------------------------------------------

// Player 1 and then player 2 may join: a start press that the credits pay for (or any under
// free play, which leaves credit_count as it was).
VT_ROUTINE(join_step, 0x88023f1c, 0x8802419c) {
  set(sp, r(sp) - 24);
  store32(r(sp), r(ra));
  set(t0, ram32(kCreditCount));
  set(t1, ram32(kStartCost));
  const bool free_play = ram32(kFreePlay) != 0;
  charge(9);
  if (free_play) {
    set(a3, ram32(kCreditCount));
    store32(r(sp) + kFrameSaved, r(a3));
    set(t0, 2);
    set(t1, 0);
    charge(5);
  }
  if (!join_player(*this, 0, 0x88023fa8, 0x88024024)) return in_turn();
  if (!join_player(*this, 1, 0x88024098, 0x88024114)) return in_turn();
  at_pc(0x88024150);
  charge(3);
  if (free_play) {
    set(t0, load32(r(sp) + kFrameSaved));
    charge(1);
  }
  ram32(kCreditCount, r(t0));
  charge(1);
  return pop_frame_and_return(24, {ra});
}
VT_ENTRY(88023f1c, join_step)

// ---- New-game reset -----------------------------------------------------------------------

// The volume sent, the rotation effect started on the current screen, the new-game sound; the
// choices back to their starting values and both players' session counters reset.
VT_ROUTINE(new_game_reset, 0x88022c48, 0x88022d10) {
  push_frame(8, {ra});
  charge(1);
  if (!call(func_8802c64c, 0x88022c54)) return in_turn();
  set(s4, 3);
  charge(2);
  if (!call(func_88020ea0, 0x88022c5c)) return in_turn();
  if (!send_sound(*this, kNewGameSound, 0x88022c68)) return in_turn();

  ram32(kPreviousLadderPosition, 0xffffffff);
  ram16(kPlayerShellBlocks + kPlayerChoice, 0);
  ram16(kPlayer2ShellBlock + kPlayerChoice, 9);
  ram32(kShellPictureOff, 0);
  ram32(kPlayerJoinWords, 0xffffffff);
  ram32(kPlayerJoinWords + 4, 0xffffffff);
  ram32(kMatchResultWords + 4, 0);
  ram32(kMatchResultWords + 8, 0);
  ram16(kJoinMessageTimers, 0);
  ram16(kJoinMessageTimers + 2, 0);
  ram8(kJoinedPlayerMark, 0);
  ram8(kPlayerShellBlocks + kStripExtra, 2);
  ram8(kPlayer2ShellBlock + kStripExtra, 2);
  ram16(kSlotCountHigh, 0);
  ram16(kSlotCountHigh + 2, 0);
  set(k1, 0);
  charge(30);
  if (!call(func_880261f4, 0x88022cf0)) return in_turn();
  set(k1, 1);
  charge(2);
  if (!call(func_880261f4, 0x88022cf8)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88022cf8);
}
VT_ENTRY(88022c48, new_game_reset)

// ---- Selection set-up ---------------------------------------------------------------------

// Column-slide preparation: the slide distance from the ladder position, the flag set and the
// slide-out sound not yet sent.
VT_ROUTINE(column_slide_prepare, 0x8802a7f4, 0x8802a848) {
  const u32 ladder = ram32(kLadderPosition);
  ram32(kPreviousLadderPosition, ladder);
  ram8(kSlideSoundDone, 0);
  ram8(kColumnSlideFlag, 0xff);
  ram16(kColumnSlide, static_cast<u16>((static_cast<u32>(kLadderLength) - ladder) * 56));
  charge(14);
  return ret();
}
VT_ENTRY(8802a7f4, column_slide_prepare)

// The selection set-up's marker words: v1 and -1.
VT_ROUTINE(selection_marks, 0x8802cc54, 0x8802cc7c) {
  push_frame(8, {ra});
  ram32(kSelectionParamWord, r(v1));
  ram32(kSelectionMarkWord, 0xffffffff);
  charge(5);
  return pop_frame_and_return(8, {ra}, 0x8802cc6c);
}
VT_ENTRY(8802cc54, selection_marks)

// Every entry of the selection loop: the selection state cleared, the countdown and the input
// lock-out started, the ladder advanced while shell_picture_off is 1 (a completed ladder leaves
// for the ladder's end, the frame left on the stack), the strips scrolled to the choices, the
// best counts raised and the inputs polled once.
VT_ROUTINE(selection_setup, 0x88022d10, 0x88023008) {
  push_frame(8, {ra});
  charge(1);
  if (!call(func_8802a7f4, 0x88022d1c)) return in_turn();

  constexpr u32 p1 = kPlayerShellBlocks;
  constexpr u32 p2 = kPlayer2ShellBlock;
  ram8(kSelectionDrawOff, 0);
  ram8(kStreamPlaying, 0);
  ram16(kSelectRequest, 0);
  ram32(kCentreAnimFrame, 0);
  ram32(kPlayer1FixedFirst, 0);
  ram8(kInputLockoutTimer, 30);
  ram16(kSelectTimer, static_cast<u16>(kSelectFrames));
  ram16(kCentreAnimDelay, 10);
  ram8(kSelectTimeUp, 0);
  ram32(kSecondsCounter, 0);
  ram32(kImageClipTop, 0);
  ram16(p1 + kPanelSideX, static_cast<u16>(-46));
  ram16(p1 + kLeavingPanelX, static_cast<u16>(-46));
  ram16(p2 + kPanelSideX, 245);
  ram16(p2 + kLeavingPanelX, 245);
  ram16(p1 + kChoiceFixed, 0);
  ram16(p1 + kStreamArmed, 0);
  ram32(p1 + kMoveActive, 0);
  ram8(p1 + kStickMode, 0);
  ram16(p2 + kStreamDone, 0);
  ram16(p2 + kChoiceFixed, 0);
  ram16(p2 + kStreamArmed, 0);
  ram32(p2 + kMoveActive, 0);
  ram8(p2 + kStickMode, 0);
  ram16(p1 + kStreamDone, 0);
  ram8(kJoinedPlayerMark, 0);
  ram32(p1 + kStreamState, 0);
  ram32(p2 + kStreamState, 0);
  ram8(p1 + kRollActive, 0);
  ram8(p2 + kRollActive, 0);
  ram8(p1 + kRollLeft, 0);
  ram8(p2 + kRollLeft, 0);
  ram8(kSelectGlyph, 0);
  ram8(kSelectGlyph + 1, 0);
  ram16(kSelectGlyphX, static_cast<u16>(-20));
  ram16(kSelectGlyphX + 2, 300);
  charge(60);

  // The selection sound, unless the title loop has just sent it.
  const u32 latch = ram8(kShellSoundLatch);
  charge(3);
  if (latch == 0) {
    if (!send_sound(*this, kSelectionSound, 0x88022e74)) return in_turn();
  }
  ram8(kShellSoundLatch, 0);
  charge(2);

  // The ladder: the next opponent, or its end after the last one.
  const u32 picture_off = ram32(kShellPictureOff);
  charge(4);
  if (picture_off == 1) {
    const u32 next = ram32(kLadderPosition) + 1;
    charge(5);
    if (static_cast<s32>(next) >= kLadderLength) return tail(func_8802be1c);
    ram32(kLadderPosition, next);
    charge(2);
  }
  charge(1);
  if (picture_off != 0) {
    ram16(p1 + kChoiceFixed, 1);
    ram16(p2 + kChoiceFixed, 1);
    charge(3);
  }

  // The strips: choice c under the centre, three cells from the strip's start.
  const s32 cells = ram_s16(kShellStripCount) + 2;
  charge(3);
  for (const u32 block : {p1, p2}) {
    const s32 choice = load_s16(block + kPlayerChoice);
    const s32 k = choice >= 3 ? choice - 3 : choice + cells - 3;
    store32(block + kStripScroll, static_cast<u32>(k) * static_cast<u32>(kCellWidth));
    charge(choice >= 3 ? 7 : 8);
  }

  // The best counts follow the players' counters.
  for (u32 player = 0; player < 2; ++player) {
    const u32 high = kSlotCountHigh + 2 * player;
    const s32 count = load_s32(kStoreSlots + 4 * player);
    charge(5);
    if (load_s16(high) < count) {
      store16(high, static_cast<u16>(count));
      charge(1);
    }
    store8(block_of(player) + kStripExtra, 2);
    charge(2);
  }

  set(v1, 35);
  charge(2);
  if (!call(func_8802cc54, 0x88022fe8)) return in_turn();
  charge(2);
  if (!call(func_88024c48, 0x88022ff0)) return in_turn();
  return pop_frame_and_return(8, {ra}, 0x88022ff0);
}
VT_ENTRY(88022d10, selection_setup)

}  // namespace vt::gen
