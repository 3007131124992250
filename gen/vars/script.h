// Guest variables of the animation scripts and the object helpers.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kAnimCommandTable = 0x88033900;  // u32 per command number: its handler
inline constexpr u32 kDefaultScriptLists = 0x88033a5c;  // u32 per type byte: {u8 n, 3 bytes, n x u32 script}
inline constexpr u32 kFrameCycleTable = 0x88033c98;  // u32 per type byte: a frame-cycle descriptor
inline constexpr u32 kApproachMargins = 0x88033ec1;  // u8 per character: reach taken off the fighters' distance
inline constexpr u32 kAnimReturnSlot = 0x8808727c;  // u32: return address of the interpreter and the arena check
inline constexpr u32 kAttackTable = 0x88089a48;  // 32 entries of 12 bytes
inline constexpr u32 kFightFlag = 0x88089f10;  // u8 of fight_flag_bytes, set by an animation command; 90 stops contact
inline constexpr u32 kContactSuspendFlag = 0x8808a578;  // u8: non-zero stops the contact pass
inline constexpr u32 kEffectTable = 0x8808a620;  // 200 entries of 28 bytes

// Animation numbers of the spawned objects, in the code segment.
inline constexpr u32 kType22Animations = 0x8800b070;  // u32[4]: the low byte of each an animation number
inline constexpr u32 kType26Animations = 0x8800b2d8;  // u8[8]: the first byte the animation of every type-26 record

}  // namespace vt::gen
