// Guest variables of the animation scripts and the object helpers.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kAnimReturnSlot = 0x8808727c;  // u32: return address of the interpreter and the arena check
inline constexpr u32 kAttackTable = 0x88089a48;  // 32 entries of 12 bytes
inline constexpr u32 kFightFlag = 0x88089f10;  // u8 of fight_flag_bytes, set by an animation command; 90 stops contact
inline constexpr u32 kContactSuspendFlag = 0x8808a578;  // u8: non-zero stops the contact pass
inline constexpr u32 kEffectTable = 0x8808a620;  // 200 entries of 28 bytes

}  // namespace vt::gen
