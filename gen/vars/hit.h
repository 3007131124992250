// Guest variables of the resolution of registered attacks against the other records.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kSparkEntryTable = 0x8803422a;  // 10-byte SparkEntry records
inline constexpr u32 kSparkBonusTable = 0x880343a6;  // u8[16] by min(spark level, 15)
inline constexpr u32 kSparkPatternPointers = 0x880343b4;  // u32 per record type: its 3-byte SparkPattern list
inline constexpr u32 kSparkLevel = 0x88087b7e;  // u8: kept by the hit resolution, indexes spark_bonus_table
inline constexpr u32 kHurtPolygonSets = 0x88033d18;  // u32 per character id: its 9-byte hurt sets {u8 N, N x (s8 x, u8 y)}
inline constexpr u32 kContactEdgeList = 0x88089bc8;  // 16-byte edge records {s16 x1, y1, x2, y2; s32 slope, intercept}, at most 8
inline constexpr u32 kLastHitEntry = 0x88089f28;  // u32 of fight_flag_bytes: the attack_table entry of the last accepted hit

// A contact_edge_list record.
inline constexpr u32 kEdgeSize = 16;
inline constexpr u32 kEdgeX1 = 0;  // s16
inline constexpr u32 kEdgeY1 = 2;  // s16
inline constexpr u32 kEdgeX2 = 4;  // s16
inline constexpr u32 kEdgeY2 = 6;  // s16
inline constexpr u32 kEdgeSlope = 8;  // s32: ((y1 - y2) << 8) / (x1 - x2)
inline constexpr u32 kEdgeIntercept = 12;  // s32: the height of the edge's line at x = 0

}  // namespace vt::gen
