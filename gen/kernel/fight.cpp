// Per-fight set-up: the operator switches become option bytes, the game mode is chosen (from the
// mode chain, the computer player's mode pairs or at random), the computer opponent's level is
// formed from the level table, the fight's set-up routines run, and the fight's sound command
// is sent before the frame loop takes over. Reached by jumps from the game shell and by the
// start-up commands running into it; it never returns.
#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"

namespace vt::gen {

VT_ROUTINE(fight_setup, 0x88000398, 0x880007e8) {
  // Switch bytes into the option flags; last fight's results into the fighters' records.
  const u8 b1 = static_cast<u8>(io_load(kRegDipSwitches, 1));
  const u8 b2 = static_cast<u8>(io_load(kRegDipSwitches, 1));
  const u8 b3 = static_cast<u8>(io_load(kRegDipSwitches, 1));
  ram8(kDipFlags + 0, static_cast<u8>(b1 & 3));
  ram8(kDipFlags + 1, static_cast<u8>(~b2 & 0x20));
  ram8(kFightFlagByte, static_cast<u8>(~b3 & 8));
  ram32(kComputerSignal, 0);
  ram32(kObjectRecords + kRecScore, ram32(kMatchResultWords + 4));
  ram32(kObjectRecord1 + kRecScore, ram32(kMatchResultWords + 8));
  ram32(kScreenEffectStage, 0);
  charge(34);

  // The game mode: the chain, the computer player's mode pair, or a random draw.
  u32 mode = 0;
  bool chosen = false;
  if (ram8(kRandomModeOnly) == 0) {
    charge(4);
    if (ram8(kChainMode) != 0) {
      charge(7);
      if (ram8(kPlayer1Control + 3) == 0 && ram8(kPlayer2Control + 3) == 0) {
        // Next link of the chain; index 20 goes on at 8.
        u32 next = load8(kModeChainTable + ram8(kChainIndex));
        charge(10);
        if (next == 20) {
          next = 8;
          charge(1);
        }
        ram8(kChainIndex, static_cast<u8>(next));
        mode = load8(kModeChainTable + ram8(kChainMode));
        charge(4);
        chosen = true;
      } else {
        ram32(kChainMode, 0);
        charge(2);
      }
    }
    if (!chosen) {
      // The computer-driven player, player 1 first, and its mode pair entry.
      u32 drive = ram8(kPlayer1Control + 3);
      u32 pair = ram8(kPlayer1Control + 0);
      charge(6);
      if (drive == 0) {
        drive = ram8(kPlayer2Control + 3);
        pair = ram8(kPlayer2Control + 0);
        charge(4);
      }
      ram8(kComputerDrive, static_cast<u8>(drive));
      charge(3);
      if (drive != 0) {
        charge(2);
        if (!call(func_88005bdc, 0x88000508)) return in_turn();
        const u32 entry = kOpponentModePairs + 4 * pair + (r(a2) & 2);
        ram8(kChainIndex, load8(entry + 1));
        mode = load8(entry);
        charge(11);
        chosen = true;
      }
    }
  }
  // Random draw; with the shell's rules off, never the same mode twice in a row.
  while (!chosen) {
    charge(2);
    if (!call(func_88005bdc, 0x88000528)) return in_turn();
    mode = load8(kFightModeTable + (r(a2) & 31));
    charge(8);
    if (ram8(kRandomModeOnly) != 0) break;
    charge(4);
    if (mode != ram8(kDipFlags + 8)) {
      ram8(kDipFlags + 8, static_cast<u8>(mode));
      charge(2);
      break;
    }
    flush();
    check(0x88000550);
  }
  ram32(kGameMode, mode);

  // The computer opponent's level: base level of the table cell plus the clamped adjustment.
  u32 column = ram8(kLadderPosition);
  charge(7);
  if (column > 15) {
    column = 15;
    charge(2);
  }
  u32 row = ram8(kLevelRow);
  charge(7);
  if (row > 4) {
    row = 4;
    charge(1);
  }
  const u32 cells = kLevelRows + 16 * row;
  s32 adjust = ram_s8(kDipFlags + 14);
  const s32 lower = load_s8(cells + 14);
  charge(8);
  if (adjust < lower) {
    adjust = lower;
    charge(1);
  }
  const s32 upper = load_s8(cells + 15);
  charge(4);
  if (upper < adjust) {
    adjust = upper;
    charge(1);
  }
  ram8(kDipFlags + 14, static_cast<u8>(adjust));
  charge(5);
  if (column == 0) {
    ram8(kDipFlags + 14, 0);
    charge(2);
  }
  s32 level = static_cast<s32>(load8(cells + column)) + ram_s8(kDipFlags + 14);
  charge(5);
  if (level < 1) {
    level = 1;
    charge(1);
  }
  charge(3);
  if (level >= 51) {
    charge(2);
    if (level >= 60) {
      // A level this high also records the human player's fighter.
      charge(11);
      if (ram8(kPlayer2Control + 3) == 0) {
        charge(4);
        if (ram8(kPlayer1Control + 3) != 0) {
          ram32(kFocusFighterAddress, kObjectRecord1);
          charge(4);
        }
      } else {
        ram32(kFocusFighterAddress, kObjectRecords);
        charge(2);
      }
    }
    level = 50;
    charge(1);
  }
  ram8(kDipFlags + 12, static_cast<u8>(level));

  // Set-up routines of the fight; the blitter table only for the 2-D picture modes.
  charge(3);
  if (!call(func_8800e188, 0x88000694)) return in_turn();
  charge(2);
  if (!call(func_8800e1f4, 0x8800069c)) return in_turn();
  const u32 setup_mode = ram8(kGameMode);
  charge(5);
  if (setup_mode < 10) charge(2);
  if (setup_mode < 5 || setup_mode >= 10) {
    charge(2);
    if (!call(func_88030fd8, 0x880006c0)) return in_turn();
  }
  charge(2);
  if (!call(func_8800d7c8, 0x880006c8)) return in_turn();
  charge(2);
  if (!call(func_8800e76c, 0x880006d0)) return in_turn();
  charge(2);
  if (!call(func_8800e554, 0x880006d8)) return in_turn();

  // Modes 6 to 9 are the 3-D scene, played as mode 6; the number drawn picks the sound.
  const u32 drawn = ram8(kGameMode);
  ram8(kGameModeDrawn, static_cast<u8>(drawn));
  u32 sound_index = 4 * drawn;
  charge(7);
  if (drawn >= 6) {
    charge(3);
    if (drawn <= 9) {
      ram8(kGameMode, 6);
      charge(4);
      if (!call(func_88013d90, 0x88000720)) return in_turn();
      sound_index = 4 * ram8(kGameModeDrawn);
      charge(3);
    }
  }

  // Mode 5: the scene record chosen by the mode 5 byte, its sprite objects and its sound.
  charge(5);
  if (ram8(kGameMode) == 5) {
    const u32 scene = load32(kMode5SceneList + 4 * static_cast<u32>(ram_s8(kMode5Scene)));
    ram32(kMode5Record, scene);
    ram32(kMode5SceneWord, load32(scene));
    const s32 objects = load_s16(scene + kMode5SceneObjects);
    charge(16);
    if (objects > 0) {
      set(a0, static_cast<u32>(objects - 1));
      charge(2);
      if (!call(func_88019b94, 0x88000788)) return in_turn();
    }
    sound_index = 20;
    charge(5);
    if (ram8(kMode5Scene) != 0) {
      sound_index = 32;
      charge(1);
    }
  }

  // While the chain runs, its index picks the sound.
  charge(4);
  if (ram8(kChainMode) != 0) {
    sound_index = 4 * ram8(kChainIndex);
    charge(3);
  }

  // The fight's sound entry, the scene initialisation, the sound command; the command routine
  // returns straight into the frame loop.
  const u32 sound = load32(kFightSoundTable + sound_index);
  ram32(kFightSoundWords + 0, sound);
  ram32(kFightSoundWords + 4, sound);
  charge(8);
  if (!call(func_8800d248, 0x880007dc)) return in_turn();
  set(a0, ram8(kFightSoundWords));
  charge(3);
  if (!call(func_88003e08, 0x880007e8)) return in_turn();
  return tail(func_880007e8);
}
VT_ENTRY(88000398, fight_setup)

}  // namespace vt::gen
