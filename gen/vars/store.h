// Guest variables of the record store on the hard disk and the formatted-print engines, and the
// layouts of the store's blocks, cache entries and record lists.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

// ---- The store's state ---------------------------------------------------------------------

inline constexpr u32 kStoreOpenFlag = 0x88040e50;  // u8, 1 while the store is open
inline constexpr u32 kStoreUpdateFlag = 0x88040e54;  // u8, 1 when opened for update
inline constexpr u32 kStoreBlockState = 0x88040e60;  // u8[7]: bit 0 copy 1 lags, bit 1 copy 2 lags
inline constexpr u32 kListSizes = 0x88040e90;  // u8[], entries walked per list number
inline constexpr u32 kStoreCopyBlocks = 0x88040eac;  // u32[3], first disk block of copy 1 and 2
inline constexpr u32 kStoreCopy = 0x88040ec0;  // s8, the current copy (1 or 2)
inline constexpr u32 kStoreArena = 0x88500000;  // 56 slots of 512 bytes
inline constexpr u32 kStoreArenaBase = 0x8808f660;  // u32, arena of the open store, 0 when closed
inline constexpr u32 kStoreBlockCache = 0x8808f668;  // StoreCacheEntry[32]
inline constexpr u32 kStoreSlotUse = 0x8808f7e8;  // u8[56], 0 = arena slot free
inline constexpr u32 kStoreCopyVerdicts = 0x8808f820;  // u32[3] by copy number
inline constexpr u32 kStoreGeneration = 0x8808f82c;  // u32, the update count
inline constexpr u32 kStoreCopyGenerations = 0x8808f830;  // u32[3] by copy number

// The jump tables of the program image: the list address's cases for lists 0 to 5, and the
// player counters' place cases for lists 0 to 5.
inline constexpr u32 kStoreListJumpTable = 0x88033880;  // u32[6], code addresses
inline constexpr u32 kStorePlaceJumpTable = 0x880338a0;  // u32[6], code addresses

// ---- The player counters (store_slots: a word for player 1, then one for player 2) --------

inline constexpr u32 kStoreSlots = 0x88040ee0;  // 40 bytes
inline constexpr u32 kList2Count = kStoreSlots;  // u32[2]
inline constexpr u32 kList4Count = 0x88040ee8;  // u32[2]
inline constexpr u32 kList3Count = 0x88040ef0;  // u32[2]
inline constexpr u32 kPlayerCode = 0x88040ef8;  // u32[2], -1 after a reset
inline constexpr u32 kList5Value = 0x88040f00;  // u32[2]
inline constexpr u32 kStoreFrontFlag = 0x8808f840;  // u8
inline constexpr u32 kStoreFrontSettings = 0x8808f844;  // 24 bytes
inline constexpr u32 kPlayerTag = kStoreFrontSettings;  // u32[2]
inline constexpr u32 kCurrentPlayer = 0x8808f84c;  // s8, 0 or 1
inline constexpr u32 kPlayerRankKey = 0x8808f84d;  // s8[2]
inline constexpr u32 kKeyedValue = 0x8808f850;  // u32[2]
inline constexpr u32 kList1Value = 0x8808f858;  // u32

// ---- The formatted-print engines ---------------------------------------------------------

inline constexpr u32 kConsoleNullText = 0x88040ed0;  // text for a string at address 0 (console)
inline constexpr u32 kBufferNullText = 0x88040ed8;  // the same for the buffer print engine

inline constexpr u32 kStoreBlockBytes = 512;
inline constexpr u32 kStoreCopyBlockCount = 7;
inline constexpr u32 kStoreArenaSlots = 56;
inline constexpr u32 kStoreCacheEntries = 32;

// ---- Layouts (field offsets in bytes) ------------------------------------------------------

// StoreHeader: block 0 of a copy, and block 6 as its mirror.
struct StoreHeader {
  static constexpr u32 kGeneration = 0;  // u32
  static constexpr u32 kBlockChecksum = 0;  // u32, word i (1..5) at +4 i: checksum of block i
  static constexpr u32 kHeaderChecksum = 504;  // u32, checksum of bytes 0..503
  static constexpr u32 kGenerationTail = 508;  // u32
};

// StoreCacheEntry: 12 bytes, entry n at kStoreBlockCache + 12 n.
struct StoreCacheEntry {
  static constexpr u32 kSlotPlusOne = 0;  // u32, first arena slot + 1; 0 = free
  static constexpr u32 kFirstBlock = 4;  // s32
  static constexpr u32 kEndBlock = 8;  // s32, one past the last block
  static constexpr u32 kSize = 12;
};

// The record lists: store blocks 2 to 5 as one area of 2,048 bytes. Lists 1 to 5 hold ListEntry
// slots at 720 + 80 n, list n of 6 and up KeyedListEntry slots at 840 + 60 n; list 0 is the head.
struct StoreLists {
  static constexpr u32 kFirstBlock = 2;
  static constexpr u32 kBlocks = 4;
  static constexpr u32 kList1 = 800;
  static constexpr u32 kListBytes = 80;  // lists 1 to 5
  static constexpr u32 kKeyedBase = 840;  // list n >= 6 at 840 + 60 n
  static constexpr u32 kKeyedBytes = 60;
};

// ListEntry (8 bytes) and KeyedListEntry (12 bytes).
struct ListEntry {
  static constexpr u32 kEntryValue = 0;  // s32
  static constexpr u32 kPacked = 4;  // u32: bits 0-9 tag, 10-24 code, 25-31 carried along
  static constexpr u32 kRankKey = 8;  // u32, keyed entries only
  static constexpr u32 kSize = 8;
  static constexpr u32 kKeyedSize = 12;
};

}  // namespace vt::gen
