// Guest variables of the scaled sprite blitter and the compressed-picture decoder.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kScaleTableArea = 0x885b1000;  // u32[122]: addresses (offsets until start-up); +4, +8 background pictures

}  // namespace vt::gen
