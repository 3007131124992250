// Guest variables of the fighter state handlers, move matching and motion.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kPlatformHalfWidths = 0x880085e0;  // u16 per arena: mode 6 platform, whole units
inline constexpr u32 kChainCentreLoad = 0x880354d8;  // f32: a fighter's load on the node under it
inline constexpr u32 kChainNeighbourLoad = 0x880354dc;  // f32: its load on the two neighbours
inline constexpr u32 kRandomSeed = 0x88087268;  // u32: state of the random-number step
inline constexpr u32 kPlayerInputTable = 0x88087280;  // 16 bytes: held, newly pressed and released buttons per player
inline constexpr u32 kPlayerReleased = 0x88087288;  // u16 per player, 4 bytes apart
inline constexpr u32 kPushStep = 0x88087b20;  // s32[2]: x and y steps of the last push
inline constexpr u32 kGroundLevel = 0x88089f2c;  // u16: the override record's height above its ground, in 1024ths
inline constexpr u32 kGroundOverrideRecord = 0x88089f2e;  // u8: record index of the override record
inline constexpr u32 kGroundOverrideFlag = 0x88089f2f;  // u8: non-zero: the ground override is on

}  // namespace vt::gen
