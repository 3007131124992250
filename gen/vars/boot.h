// Guest memory that the boot ROM uses while it unpacks the game program.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kBootReaderState = 0x887fff00;
inline constexpr u32 kUnpackLists = 0x887fff10;
inline constexpr u32 kProgressStart = 0xa0030000;

}  // namespace vt::gen
