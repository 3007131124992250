// Guest variables of the resolution of registered attacks against the other records.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kSparkEntryTable = 0x8803422a;  // 10-byte SparkEntry records
inline constexpr u32 kSparkBonusTable = 0x880343a6;  // u8[16] by min(spark level, 15)
inline constexpr u32 kSparkPatternPointers = 0x880343b4;  // u32 per record type: its 3-byte SparkPattern list
inline constexpr u32 kSparkLevel = 0x88087b7e;  // u8: kept by the hit resolution, indexes spark_bonus_table

}  // namespace vt::gen
