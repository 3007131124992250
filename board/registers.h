// The board's register map at the physical addresses the board decodes. The guest reaches them
// through kseg1 (physical + 0xa0000000: reg_input0_video is 0xb0000080), under the same names in
// gen/vars/board.h, which takes them from here; the board's tests use them as they stand.
#pragma once

#include "runtime/integers.h"

namespace vt::board_map {

inline constexpr u32 kBoardRegBase = 0x10000000;  // u32: no register (reads all ones, writes ignored)
inline constexpr u32 kRegInput0Video = 0x10000080;  // u32: input word 0 (read), video control (write)
inline constexpr u32 kRegInput1SoundReset = 0x10000088;  // u32: input word 1 (read), sound reset (write)
inline constexpr u32 kRegSoundControl = 0x10000090;  // u32: sound status (read), latch strobe (write)
inline constexpr u32 kRegSoundData = 0x10000098;  // u8: sound latch
inline constexpr u32 kRegDipSwitches = 0x100000a0;  // u32: switch word
inline constexpr u32 kRegMeterOutput = 0x100000b0;  // u32: coin meters (no register on this board)
inline constexpr u32 kIdeRegs = 0x10000100;  // u8: IDE task file, register n at +8 n up to kIdeRegsEnd
inline constexpr u32 kIdeRegsEnd = 0x10000140;
inline constexpr u32 kIdeAltStatus = 0x10000170;  // u8: alternate status (read), device control (write)
inline constexpr u32 kBootRomBase = 0x1fc00000;  // u32: the boot ROM image, read-only

// IDE task-file register n: 0 data, 1 error and features, 2 sector count, 3 sector, 4 and 5 the
// cylinder's low and high byte, 6 drive and head, 7 status and command. Both words of a
// register's 8 bytes address it.
inline constexpr u32 kIdeRegStride = 8;
constexpr u32 ide_reg(u32 n) { return kIdeRegs + kIdeRegStride * n; }
static_assert(ide_reg(8) == kIdeRegsEnd, "eight task-file registers");

}  // namespace vt::board_map
