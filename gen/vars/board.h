// Board registers as the guest sees them: the board's register map (board/registers.h, where
// each register's width and use are given) through kseg1.
#pragma once

#include "board/registers.h"
#include "runtime/ram_map.h"

namespace vt::gen {

inline constexpr u32 kBoardRegBase = kKseg1 | board_map::kBoardRegBase;
inline constexpr u32 kRegInput0Video = kKseg1 | board_map::kRegInput0Video;
inline constexpr u32 kRegInput1SoundReset = kKseg1 | board_map::kRegInput1SoundReset;
inline constexpr u32 kRegSoundControl = kKseg1 | board_map::kRegSoundControl;
inline constexpr u32 kRegSoundData = kKseg1 | board_map::kRegSoundData;
inline constexpr u32 kRegDipSwitches = kKseg1 | board_map::kRegDipSwitches;
inline constexpr u32 kRegMeterOutput = kKseg1 | board_map::kRegMeterOutput;
inline constexpr u32 kIdeRegs = kKseg1 | board_map::kIdeRegs;  // register n at +8 n
inline constexpr u32 kIdeAltStatus = kKseg1 | board_map::kIdeAltStatus;

}  // namespace vt::gen
