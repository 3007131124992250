// Guest variables of the animation scripts and the object helpers.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kAttackTable = 0x88089a48;  // 32 entries of 12 bytes
inline constexpr u32 kEffectTable = 0x8808a620;  // 200 entries of 28 bytes

}  // namespace vt::gen
