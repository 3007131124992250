// Guest variables of the fighter state handlers, move matching and motion.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kPlayerInputTable = 0x88087280;  // 16 bytes: held, newly pressed and released buttons per player

}  // namespace vt::gen
