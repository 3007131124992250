// Guest variables of the fighter state machine: the object records and their state table.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kFighterStateTable = 0x8803416c;  // handler per state byte (+0 of a record)
inline constexpr u32 kObjectRecords = 0x8808bc00;  // ObjectRecord[32], 256 bytes each
inline constexpr u32 kObjectRecord1 = 0x8808bd00;  // record 1, the second fighter

}  // namespace vt::gen
