// The main program's selection loop and fight hand-over. The loop runs the selection screen's
// steps once a frame until either player's picture stream is done, resetting both players for a
// two-player choice when a second player joins; the hand-over turns the choices into the fight's
// control words and jumps to the fight initialisation. The sliding choice glyphs are code of this
// routine, reached by local calls.
#include "gen/shell/glyphs.h"
#include "gen/shell/main_program.h"
#include "gen/shell/selection.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

using shell::block_of;

constexpr u32 kFrameHead = 0x8802b17c;  // the first instruction of a frame of the loop
constexpr u32 kGlyphStepCall = 0x8802b240;  // the local call of the glyph step
constexpr u32 kHandOver = 0x8802b5cc;

constexpr s16 kSelectTime = 1500;
constexpr s16 kChoiceHold = 10;
constexpr s16 kHoldStep = 10;  // the anim_step of a choice picture at its hold step
constexpr s32 kPromptPhases = 79;
constexpr s16 kGlyphRestX = 160;
constexpr s16 kPlayer1PanelX = -46;
constexpr s16 kPlayer2PanelX = 240;

constexpr s32 kBossId = 6;
constexpr u32 kBossChoice = 10;
constexpr u32 kComputerDriven = 0x10000000;
constexpr u32 kComboPairsRising = 6;  // pairs 0 to 5 must rise for the boss's other form
constexpr u32 kSoundComboPair6 = 1358;
constexpr u32 kSoundComboPair7 = 501;
constexpr u32 kSoundBossForm = 1382;
constexpr u32 kSoundFight = 1416;
constexpr u32 kGlyphAlone = 11;  // drawn as 13 when the other player's glyph differs
constexpr u32 kGlyphAloneFixed = 13;

// Player k's mark in combo pair n.
constexpr u32 combo_mark(u32 pair, u32 player) { return kComboMarks + 2 * pair + player; }

}  // namespace

using shell::MainProgram;

// A per-player step with t9 = the player's block.
bool MainProgram::per_player(GuestFn fn, u32 player, u32 return_address) {
  set(t9, block_of(player));
  charge(3);
  return call(fn, return_address);
}

// The JR ra that ends code reached by a local call: on after that call when ra holds its return
// address, else an ordinary return, which leaves the routine.
bool MainProgram::local_return(u32 return_address) {
  flush();
  if (r(ra) == return_address) return true;
  (void)ret_to(r(ra));
  return false;
}

// The glyph copier reached by a local call, returning to `return_address`.
bool MainProgram::glyph_copy_local(u32 return_address) {
  charge(1);
  link(ra, return_address);
  flush();
  check(return_address - 8);
  VT_HELD_ENTRY(8802b55c);
  shell::glyph_copy(*this, shell::kGlyphCopyPc);
  charge(2);
  return local_return(return_address);
}

// The glyph step reached by the local call at kGlyphStepCall.
bool MainProgram::glyph_step_local() {
  const u32 back = kGlyphStepCall + 8;
  link(ra, back);
  charge(2);
  flush();
  check(kGlyphStepCall);
  VT_HELD_ENTRY(8802b3f0);
  if (!shell::glyph_step_framed(*this, [this](u32 return_address) { return glyph_copy_local(return_address); })) {
    return false;
  }
  return local_return(back);
}

// One frame of the selection loop; false when the guest left the routine.
bool MainProgram::selection_frame() {
  // Vertical blank, page flip, join step and the two restart checks.
  if (!shell::call_each(*this, {{func_88012614, 0x8802b184},
                                {func_8802c8ec, 0x8802b18c},
                                {func_88023f1c, 0x8802b194},
                                {func_8802c580, 0x8802b19c},
                                {func_8802c5c0, 0x8802b1a4}})) {
    return false;
  }

  const u32 lockout = ram8(kInputLockoutTimer);
  charge(4);
  if (lockout != 0) {
    ram8(kInputLockoutTimer, static_cast<u8>(lockout - 1));
    charge(2);
  }

  // Decoding, per-player steps, backdrop, opponent column and choice panels.
  charge(2);
  if (!call(func_88024ea0, 0x8802b1c4)) return false;
  if (!per_player(func_88024a00, 0, 0x8802b1d0)) return false;
  if (!per_player(func_88024a00, 1, 0x8802b1dc)) return false;
  charge(2);
  if (!call(func_8802bee4, 0x8802b1e4)) return false;
  charge(2);
  if (!call(func_8802a6b8, 0x8802b1ec)) return false;
  if (!per_player(func_8802419c, 0, 0x8802b1f8)) return false;
  if (!per_player(func_8802419c, 1, 0x8802b204)) return false;

  // The prompt's phase, 0 to 78.
  const s32 phase = static_cast<s32>(ram32(kPromptPhase) + 1);  // the guest's wrapping addition
  ram32(kPromptPhase, phase < kPromptPhases ? static_cast<u32>(phase) : 0);
  charge(phase < kPromptPhases ? 6 : 7);

  // Strips, texts, glyphs, store counters, colour choice and combination marks.
  if (!per_player(func_880244fc, 0, 0x8802b22c)) return false;
  if (!per_player(func_880244fc, 1, 0x8802b238)) return false;
  charge(2);
  if (!call(func_8802c0e4, 0x8802b240)) return false;
  if (!glyph_step_local()) return false;
  if (!shell::call_each(*this, {{func_88025a18, 0x8802b250}, {func_88025c2c, 0x8802b258}, {func_88025e0c, 0x8802b260}})) {
    return false;
  }

  // The hold countdown once both choice pictures hold: in a one-player game at once, in a
  // two-player game once both glyphs have come to rest.
  const s32 step1 = ram_s16(kPlayerShellBlocks + kAnimStep);
  const s32 step2 = ram_s16(kPlayer2ShellBlock + kAnimStep);
  charge(6);
  if (step1 == kHoldStep && step2 == kHoldStep) {
    const s32 joined = ram_s16(kPlayerShellBlocks + kShellPlayerJoined) +
                       ram_s16(kPlayer2ShellBlock + kShellPlayerJoined);
    charge(5);
    bool count = joined != 2;
    if (!count) {
      auto at_rest = [this](u32 player) {
        return load8(kSelectGlyph + player, 0x8802b260) == 0 ||
               load_s16(kSelectGlyphX + 2 * player) == kGlyphRestX;
      };
      count = at_rest(0) && at_rest(1);
      charge(10);
    }
    const s32 hold = ram_s16(kChoiceHoldTimer);
    charge(3);
    if (count && hold != 0) {
      ram16(kChoiceHoldTimer, static_cast<u16>(hold - 1));
      charge(2);
    }
  }

  // While a choice is open the hold restarts and the countdown digit shows.
  const bool open = ram16(kPlayerShellBlocks + kChoiceFixed) == 0 || ram16(kPlayer2ShellBlock + kChoiceFixed) == 0;
  charge(8);
  if (open) {
    ram16(kChoiceHoldTimer, kChoiceHold);
    charge(2);
    if (!call(func_8802c1a8, 0x8802b2d8)) return false;
  }

  // Centre animation, and the rotation effect while it runs.
  charge(2);
  if (!call(func_88025034, 0x8802b2e0)) return false;
  charge(4);
  if (ram32(kRotationEffectActive) != 0) {
    charge(2);
    if (!call(func_88021048, 0x8802b2f8)) return false;
  }

  // The choice timer: the frame in which it runs out presses both players' buttons instead of
  // polling the inputs.
  const s32 timer = ram_s16(kSelectTimer);
  charge(4);
  if (timer == 0) {
    ram16(kSelectTimer, static_cast<u16>(-1));
    ram16(kPlayerShellBlocks + kButtonPressed, 1);
    ram16(kPlayer2ShellBlock + kButtonPressed, 1);
    ram8(kSelectTimeUp, 1);
    charge(9);
  } else {
    if (timer > 0) {
      ram16(kSelectTimer, static_cast<u16>(timer - 1));
      charge(3);
    }
    charge(2);
    if (!call(func_880125d4, 0x8802b320)) return false;
    charge(2);
    if (!call(func_88024c48, 0x8802b328)) return false;
    charge(2);
    if (!call(func_88024fe4, 0x8802b330)) return false;
  }
  return true;
}

// The selection reset after a second player joined: both players joined with their choices
// open, the streams stopped and the timer restarted.
void MainProgram::selection_reset() {
  const u8 mark = ram8(kJoinedPlayerMark);
  ram32(kShellPictureOff, 0);
  ram32(kPlayer1FixedFirst, 0);
  for (u32 player = 0; player < 2; ++player) {
    store16(block_of(player) + kStreamArmed, 0, 0x8802b380);
    store32(block_of(player) + kStreamState, 0);
  }
  ram32(kCentreAnimFrame, 0);
  ram16(kSelectTimer, kSelectTime);
  ram16(kCentreAnimDelay, mark);
  for (u32 player = 0; player < 2; ++player) {
    const u32 block = block_of(player);
    const s16 x = player == 0 ? kPlayer1PanelX : kPlayer2PanelX;
    store16(block + kChoiceFixed, 0);
    store16(block + kShellPlayerJoined, 1);
    store8(block + kStickMode, 0);
    store16(block + kLeavingPanelX, static_cast<u16>(x));
    store16(block + kPanelSideX, static_cast<u16>(x));
  }
  ram8(kJoinedPlayerMark, 0);
  charge(34);
}

u32 MainProgram::selection() {
  // Selection-loop head: the shell byte cleared, the set-up step and the combination flags.
  ram8(kAttractListWrapped, 0);
  charge(4);
  if (!call(func_88022d10, kSelection + 0x10)) return kLeft;
  charge(2);
  if (!call(func_88025dcc, kFrameHead)) return kLeft;

  for (;;) {
    if (!selection_frame()) return kLeft;
    charge(4);
    if (ram8(kJoinedPlayerMark) != 0) {
      selection_reset();
      charge(2);
      flush();
      check(0x8802b3e8);
      continue;
    }
    const bool done = ram16(kPlayerShellBlocks + kStreamDone) != 0 || ram16(kPlayer2ShellBlock + kStreamDone) != 0;
    charge(8);
    if (done) break;
    charge(2);
    flush();
    check(0x8802b378);
  }
  return fight_hand_over();
}

// The fight hand-over: each player's control word (character id, colour pair, the computer's
// bit for a player who did not join), the fight bytes from the combination marks, one sound
// command, the glyphs' halfword, then the fight initialisation.
u32 MainProgram::fight_hand_over() {
  ram8(kShellPictureLoaded, 0);
  ram8(kAttractListSelect, 1);
  ram32(kMatchResultWords + 0x14, 0);
  ram32(kMatchResultWords + 0x18, 0);
  ram8(kSoundDisable, 0);
  ram32(kRotationEffectActive, 0);
  ram32(kShellPictureOff, 0);
  ram8(kShellCounterWord, 0);
  ram8(kShellSoundLatch, 0);
  for (u32 player = 0; player < 2; ++player) store16(block_of(player) + kAnimStep, 0, kHandOver);
  charge(24);
  for (u32 player = 0; player < 2; ++player) {
    store8(block_of(player) + kRollAvoid, static_cast<u8>(load16(block_of(player) + kPlayerChoice)));
  }
  charge(6);

  bool boss_form = false;
  for (u32 player = 0; player < 2; ++player) {
    const u32 block = block_of(player);
    const s32 choice = load_s16(block + kPlayerChoice);
    u32 id = static_cast<u32>(load_s8(kCharacterIdTable + static_cast<u32>(choice)));
    charge(6);
    u32 word;
    if (load_s16(block + kShellPlayerJoined) == 1) {
      charge(3);
      if (static_cast<s32>(id) == kBossId) {
        // The other form when the player's first six marks rise from a non-zero first one.
        s32 previous = load_s8(combo_mark(0, player));
        bool rising = previous != 0;
        charge(4);
        for (u32 pair = 1; rising && pair < kComboPairsRising; ++pair) {
          const s32 mark = load_s8(combo_mark(pair, player));
          rising = previous < mark;
          previous = mark;
          charge(4);
        }
        if (rising) {
          id = kBossChoice;
          store16(block + kPlayerChoice, kBossChoice);
          boss_form = true;
          charge(3);
        }
      }
      word = id;
    } else {
      word = id | kComputerDriven;
      charge(3);
    }
    store32(player == 0 ? kPlayer1Control : kPlayer2Control, word);
    charge(3);
  }
  ram8(kPlayer1Control + 1, ram8(kPlayerShellBlocks + kColourPairIndex));
  ram8(kPlayer2Control + 1, ram8(kPlayer2ShellBlock + kColourPairIndex));
  charge(8);

  // The fight bytes of combination pairs 6 and 7.
  auto both_marked = [this](u32 pair) { return load8(combo_mark(pair, 0)) != 0 && load8(combo_mark(pair, 1)) != 0; };
  ram8(kShellMoveFlag, 0);
  ram8(kShellSequenceByte, 0);
  charge(4);
  if (both_marked(6)) ram8(kShellMoveFlag, 1);
  if (both_marked(7)) ram8(kShellSequenceByte, 1);
  charge(14);

  const u32 sound = ram8(kShellMoveFlag) != 0       ? kSoundComboPair6
                    : ram8(kShellSequenceByte) != 0 ? kSoundComboPair7
                    : boss_form                     ? kSoundBossForm
                                                    : kSoundFight;
  charge(8);
  if (!shell::send_sound(*this, sound, 0x8802b6f8)) return kLeft;

  if (ram_s16(kPlayerShellBlocks + kPlayerChoice) == kBossId ||
      ram_s16(kPlayer2ShellBlock + kPlayerChoice) == kBossId) {
    ram8(kShellCounterWord, 1);
  }
  ram8(kPlayerFightFlag, 1);
  charge(12);

  // The glyphs: a lone glyph 11 becomes 13; player 2 without a glyph takes player 1's.
  u32 glyph1 = ram8(kSelectGlyph);
  u32 glyph2 = ram8(kSelectGlyph + 1);
  charge(4);
  if (glyph1 != glyph2) {
    if (glyph1 == kGlyphAlone) glyph1 = kGlyphAloneFixed;
    if (glyph2 == kGlyphAlone) glyph2 = kGlyphAloneFixed;
    ram8(kSelectGlyph, static_cast<u8>(glyph1));
    ram8(kSelectGlyph + 1, static_cast<u8>(glyph2));
    charge(8);
  }
  if (glyph2 == 0) {
    ram8(kSelectGlyph + 1, static_cast<u8>(glyph1));
    charge(2);
  }
  ram16(kChainMode, ram16(kSelectGlyph));
  charge(6);
  (void)tail(func_88000398);
  return kLeft;
}

}  // namespace vt::gen
