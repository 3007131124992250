// Guest variables of the computer opponent's decision programs and the game modes' set-up.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kBridgeNodes = 0x88087b80;  // 50 nodes of 48 bytes (f32 fields): mode 5's rope bridge
inline constexpr u32 kBridgeNodeSize = 48;
inline constexpr u32 kChanceTable = 0x8808a588;  // u8[64] notice chances by move-usage index, then u8[64] notice values

}  // namespace vt::gen
