// Guest variables of the test mode: settings, audits and their requests.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kTestModeRequest = 0x88039af0;  // u32
inline constexpr u32 kSettings = 0x8803a150;  // u32[22], record 1 of the block store
inline constexpr u32 kAudits = 0x8803a1b8;  // u32[21]
inline constexpr u32 kAuditTable = 0x8808e090;  // u32[242]

}  // namespace vt::gen
