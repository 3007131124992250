// Guest variables of the fighter state machine: the object records and their state table (the
// layout of one record is gen/vars/record.h).
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kFighterStateTable = 0x8803416c;  // handler per state byte (+0 of a record)
inline constexpr u32 kScoreBonusTable = 0x88002fe4;  // u16[14]: bonus amounts by bonus index 0 to 13
inline constexpr u32 kMatchResultWords = 0x88086204;  // s32[7]: result code, scores, bonus indices, gain maxima
inline constexpr u32 kGainMaximum0 = 0x88086218;  // s32: match_result_words +0x14, highest gain of record 0
inline constexpr u32 kGainMaximumOther = 0x8808621c;  // s32: match_result_words +0x18, of every other record
// character_tables: game data, one u32 per character id (kMovementTables, kStunEndScripts and the
// others below).
inline constexpr u32 kWalkFrameTables = 0x88033a88;  // u32 per character id: {u8 cycle length / 256, u8, u8 frame per 256 phase steps}
inline constexpr u32 kMovementTables = 0x88033ab4;  // u32 per character id: its movement record (s16 speed pairs at +0 and +4)
inline constexpr u32 kCharacterJumpTables = kMovementTables;  // the same table, as the jump start names it
inline constexpr u32 kDrawPairClasses = 0x880353df;  // u8 per character id: its row and column of draw_pair_matrix
inline constexpr u32 kDrawPairMatrix = 0x880353eb;  // u8[11][11]: 0 own record, 1 the other in front, 2 no change
inline constexpr u32 kFrameMoveFlag = 0x880884f4;  // u8: 0x80 | flag bit 0 once the first fighter kept the draw order
inline constexpr u32 kFrontRecordRequest = 0x880884f6;  // u8: bit 0 the record the second fighter brings to the front
inline constexpr u32 kSavedInputWord = 0x8808851c;  // u32: the player's input word kept by the controlled-fighter handler
inline constexpr u32 kRoundEndState = 0x88088522;  // u8 of fight_state_block: non-zero once the round is decided
inline constexpr u32 kFighterPositionSnapshots = 0x88088558;  // s32 x, y per fighter after its last arena check
inline constexpr u32 kPositionSnapshot = kFighterPositionSnapshots;  // the same pairs, + 8 x player
inline constexpr u32 kObjectRecords = 0x8808bc00;  // ObjectRecord[32], 256 bytes each
inline constexpr u32 kObjectRecord1 = 0x8808bd00;  // record 1, the second fighter
inline constexpr u32 kObjectRecord2 = 0x8808be00;  // record 2, the first one the allocator hands out
inline constexpr u32 kObjectRecord31 = 0x8808db00;  // record 31, the allocator's last resort
inline constexpr u32 kObjectRecordSize = 256;
inline constexpr u32 kObjectRecordCount = 32;

// The record update's effect walk, match flow and effect drawing.
inline constexpr u32 kOrbitAngleTable = 0x880057d8;  // u8 rows of 8: the target angle of slot s (1 to 5) in row r at +8r + s - 1
inline constexpr u32 kSlotAngleTable = kOrbitAngleTable - 1;  // the same table, indexed +8n + k with the slot k from 1
inline constexpr u32 kFightFrameByte = 0x88088500;  // u8 of fight_state_block: frames counted while the round timer is 0
inline constexpr u32 kEffectDrawPass = 0x8808a610;  // s32 of effect_draw_words: the pass selector t2 of the current drawing
inline constexpr u32 kEffectDrawReturn = 0x8808a614;  // u32: the drawing's return address
inline constexpr u32 kEffectReferenceDepth = 0x8808a618;  // s32: the fighters' depths added, << 8

// The controlled-fighter handler's tables.
inline constexpr u32 kCharacterVariantTable = 0x8800265c;  // 16 bytes per column (variant low nibble): {u8 id, u8 colour} per row
inline constexpr u32 kFighterSelectionTable = kCharacterVariantTable;  // the same table: entry byte 0 is the character id, byte 1 the colour
inline constexpr u32 kPosesDecided = 0x8800e147;  // u8 per character id: round-end pose of the decided fighter
inline constexpr u32 kScriptedMoveTables = kPosesDecided;  // the same two byte tables, 12 bytes apart: a move number per character id
inline constexpr u32 kPosesOther = 0x8800e153;  // u8 per character id: round-end pose of the other, or after a draw
inline constexpr u32 kAerialLandingScripts = 0x88033c40;  // u32 per character id: script of an aerial move's landing
inline constexpr u32 kCharacterLandingScripts = kAerialLandingScripts;  // the same table
inline constexpr u32 kStunEndScripts = 0x88033c6c;  // u32 per character id: script that ends a stun
inline constexpr u32 kCharacterRecoverScripts = kStunEndScripts;  // the same table
inline constexpr u32 kPartnerMoveTables = 0x88033cc0;  // u32 per character id: {u8 entry, u8 entry with down held} pairs
inline constexpr u32 kCharacterFollowUpTables = kPartnerMoveTables;  // the same table


}  // namespace vt::gen
