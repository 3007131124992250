// Guest variables of the sprite renderer.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kRendererSaveArea = 0x88086248;  // u32[]: +0 the ra of the renderer's caller

}  // namespace vt::gen
