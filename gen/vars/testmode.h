// Guest variables of the test mode: settings, audits and their requests, the preset tables and
// the switch decoding.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kTestModeRequest = 0x88039af0;  // u32
inline constexpr u32 kSwitchOptionField = 0x88036170;  // u16, the option field last decoded (0..3)
inline constexpr u32 kSettings = 0x8803a150;  // u32[22], record 1 of the block store
inline constexpr u32 kAudits = 0x8803a1b8;  // u32[21]
inline constexpr u32 kSettingsPresetTable = 0x8803a210;  // s8[16] rows, row k for settings word 7 = k
inline constexpr u32 kSwitchPresetMap = 0x8803b424;  // u32[4], addresses of u8 tables of preset indices
inline constexpr u32 kAuditTable = 0x8808e090;  // u32[242]

inline constexpr u32 kSettingsWords = 22;
inline constexpr u32 kAuditWords = 21;
inline constexpr u32 kAuditTableWords = 242;
// The audits on the disk: three sectors from disk block 2, audit_table at +0x60 of the buffer.
inline constexpr u32 kAuditFirstBlock = 2;
inline constexpr u32 kAuditSectors = 3;
inline constexpr u32 kAuditTableOffset = 0x60;

}  // namespace vt::gen
