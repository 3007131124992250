// Guest variables of the computer opponent's decision programs and the game modes' set-up.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// ---- Fight set-up: mode tables, character blocks, object placement, fighter streams -------
// Set-up tables of the game data in the code segment.
inline constexpr u32 kCharacterBlockTable = 0x8800d86c;  // 12-byte entries {u32 block, u32 sectors, u32 data offset}
inline constexpr u32 kModeSetupTable = 0x8800e22c;  // 16-byte entries {u32 destination, u32 block, u32 sectors, u8}
inline constexpr u32 kModeBlockTable = 0x8800e37c;  // 8-byte entries {u32 block, u32 sectors in the low half}
inline constexpr u32 kStreamOffsetTable = 0x8800e740;  // u32 per character: its stream area in its block
inline constexpr u32 kModeObjectLists = 0x8800e848;  // u32 per mode: its ModeObjectList
// ModeObjectList: u32, u32 count, then 20-byte entries {u8 type (bit 7 mirror), u8 +140 value,
// u8 +84 value, u8 +86 value, s32 x, s32 y, s32 +12 value, u32}.
inline constexpr u32 kModeObjectEntrySize = 20;
// Load destinations.
inline constexpr u32 kCharacterBlock1 = 0x880b1400;  // player 1's character block
inline constexpr u32 kCharacterBlock2 = 0x88331000;  // player 2's, when it is another character
inline constexpr u32 kSharedStreamArea1 = 0x88338000;  // stream areas when both play one character
inline constexpr u32 kSharedStreamArea2 = 0x88460000;
inline constexpr u32 kModeArea = 0x887f0000;  // the mode's block
// State.
inline constexpr u32 kPendingDiskLoad = 0x88087b28;  // u32 next block, u32 destination, u32 sectors left
inline constexpr u32 kFightSetupByte = 0x880884e4;  // u8: fight_state_block +0
inline constexpr u32 kModeBlockByte = 0x8808623b;  // u8: the low byte of the mode block's sector word
inline constexpr u32 kComputerSignal = 0x8808623c;  // u8 of game_flag_bytes: set by the driver, read by the shell
inline constexpr u32 kFastFighters = 0x8808625d;  // u8: non-zero gives the fighters the fast speed words
inline constexpr u32 kModeAreaWord = 0x8809013c;  // u32 of zero_page: mode_area, for modes with more objects
// ObjectRecord fields set up for a fight.
inline constexpr u32 kRecMirror = 1;  // u8: 0x80 = mirrored by the object list
inline constexpr u32 kRecPlacementByte = 86;  // u8: from the object list
inline constexpr u32 kRecSelection = 167;  // u8: character id | selection byte +1 << 4
inline constexpr u32 kRecStreamBlock = 232;  // u32: stream_block, the next disk block to read
inline constexpr u32 kRecStreamDestination = 236;  // u32: stream_destination
inline constexpr u32 kRecStreamSectorsLeft = 240;  // u16: stream_sectors_left, 0 = idle
inline constexpr u32 kRecStreamFirstChunk = 242;  // u8: stream_first_chunk
inline constexpr u32 kRecStreamChunkSectors = 243;  // u8: stream_chunk_sectors, 30 or 60

inline constexpr u32 kBridgeNodes = 0x88087b80;  // 50 nodes of 48 bytes (f32 fields): mode 5's rope bridge
inline constexpr u32 kBridgeNodeSize = 48;
inline constexpr u32 kChanceTable = 0x8808a588;  // u8[64] notice chances by move-usage index, then u8[64] notice values

}  // namespace vt::gen
