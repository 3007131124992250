// Guest variables of the fighter state handlers, move matching and motion.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

inline constexpr u32 kPlatformHalfWidths = 0x880085e0;  // u16 per arena: mode 6 platform, whole units
inline constexpr u32 kDirectionTable = 0x88005de4;  // u16[10]: direction patterns of the move records, the fighter on the left
inline constexpr u32 kDirectionTableOtherSide = 0x88005df8;  // u16[10]: the same, the fighter on the right
inline constexpr u32 kSpawnParameterTable = 0x8800500c;  // 8-byte entries: s16 +212, +222, +180 of a type-18 record
inline constexpr u32 kArenaLimits = 0x88008bb0;  // s32 lower, upper limit of x per game mode
inline constexpr u32 kArenaLimits6 = 0x88008c58;  // s32 lower, upper limit per arena 6 to 9 (game mode 6)
inline constexpr u32 kArenaCorners = 0x88008c78;  // s32 per arena 6 to 9, 8 bytes apart: corner start, whole units
inline constexpr u32 kFallOutEntries = 0x8800de00;  // animation-table entries started when a fighter falls out
inline constexpr u32 kMoveListTable = 0x88033b2c;  // u32[11][4]: move list n of character c at 16c + 4n
inline constexpr u32 kMoveSequenceTable = 0x88033d44;  // u32 per character id: its sequence row (u32 per sequence number)
inline constexpr u32 kCharacterAnimationLists = 0x88033ae0;  // u32 per character id: its AnimationEntry list
inline constexpr u32 kCharacterReactionLists = 0x88033b0c;  // u32 per character id: its reaction list
inline constexpr u32 kCharacterAltAnimationLists = 0x88033cec;  // u32 per character id: its alternate list
inline constexpr u32 kContactWidths = 0x88033e96;  // u8 per character id: contact width
inline constexpr u32 kContactWidthsAlt = 0x88033ea1;  // u8 per character id: contact width with flag bit 0
inline constexpr u32 kPushRows = 0x88033ed6;  // s8[12] per push row n (from 1): by the other fighter's character id
inline constexpr u32 kFallingReactions = 0x88033ed7;  // u8 per character id: reaction entry of a fall without energy
inline constexpr u32 kChainCentreLoad = 0x880354d8;  // f32: a fighter's load on the node under it
inline constexpr u32 kChainNeighbourLoad = 0x880354dc;  // f32: its load on the two neighbours
inline constexpr u32 kAnimationTable = 0x8805e310;  // AnimationEntry by animation number
inline constexpr u32 kArenaOutFlag = 0x88086234;  // u8: 1 once a fighter has fallen out of the arena
inline constexpr u32 kRingOutFlag = kArenaOutFlag;  // the same byte, as the 3-D scene names it: a fighter is out of the arena
inline constexpr u32 kArenaOutIndex = 0x88086235;  // u8: the record index of that fighter
inline constexpr u32 kRingOutFighter = kArenaOutIndex;  // the same byte, as the 3-D scene names it: which fighter, 0 the first
inline constexpr u32 kRandomSeed = 0x88087268;  // u32: state of the random-number step
inline constexpr u32 kFightFlagByte = 0x8808625e;  // u8: a fight flag: read by the special move checks; non-zero gives the recovery set-up the code 39
inline constexpr u32 kPlayerInputTable = 0x88087280;  // 16 bytes: held, newly pressed and released buttons per player
inline constexpr u32 kPlayerReleased = 0x88087288;  // u16 per player, 4 bytes apart
inline constexpr u32 kDrawOrderScratch = 0x880872c0;  // u8[32]: the move of the draw order builds the new order here
inline constexpr u32 kPushStep = 0x88087b20;  // s32[2]: x and y steps of the last push
inline constexpr u32 kArenaOutMarks = 0x88088520;  // u8[2]: both 1 when a fighter falls out
inline constexpr u32 kFightHoldFlag = kArenaOutMarks;  // the same byte: 20 while the knock-out waits, 1 in the special mode
inline constexpr u32 kGroundLevel = 0x88089f2c;  // u16: the override record's height above its ground, in 1024ths
inline constexpr u32 kGroundOverrideRecord = 0x88089f2e;  // u8: record index of the override record
inline constexpr u32 kGroundOverrideFlag = 0x88089f2f;  // u8: non-zero: the ground override is on
inline constexpr u32 kFallOutRecord = 0x88089f30;  // u32: the record that may fall out of the arena

// Game data of the object handlers.
inline constexpr u32 kOrbitScript = 0x8806d53c;  // script of a class-20 orbiting object
inline constexpr u32 kReleaseOwnerScript = 0x8806766c;  // script forced on the owner of a released class-11 projectile
inline constexpr u32 kProjectileImpactTable = 0x88034214;  // 16-byte entries: two halves {u32 script, u16 sound, u16 no-burst}
inline constexpr u32 kArenaSquareLimits = 0x88008c98;  // s32 per arena 6 to 9: half-size of the mode 6 square
inline constexpr u32 kArenaLimitTables = kArenaSquareLimits;  // the same table
inline constexpr u32 kGroundImpactDivisor = 0x880354e0;  // f32: divides 384 - velocity into the bridge load of an impact


}  // namespace vt::gen
