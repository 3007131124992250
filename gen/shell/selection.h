// Pieces shared by the selection screen's routines and the fight-frame driver: the two player
// blocks by index, the sound sender call and the settings they consult.
#pragma once

#include "gen/guest.h"
#include "gen/vars/shell.h"

namespace vt::gen::shell {

inline constexpr u32 kJoinSound = 1417;
inline constexpr s32 kCellWidth = 46;  // a cell of the choice strip

// Player 0's or player 1's block.
constexpr u32 block_of(u32 player) { return player == 0 ? kPlayerShellBlocks : kPlayer2ShellBlock; }

// Sound command `command` through the kernel's sender, returning to `return_pc`.
inline bool send_sound(kit::Cpu& cpu, u32 command, u32 return_pc) {
  cpu.set(a0, command);
  cpu.charge(2);
  return cpu.call(func_88003e08, return_pc);
}

}  // namespace vt::gen::shell
