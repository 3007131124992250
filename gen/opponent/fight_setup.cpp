// The per-fight set-up of a game mode: its tables in the code segment read into the pending disk
// load and the mode's block, the players' character blocks loaded (the loads end in the kernel's
// IDE read by tail jumps, so their callers receive its status in v0), the mode's objects placed,
// the two fighter records completed for the fight, and the start of a fighter's disk stream.
#include "gen/guest.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"

namespace vt::gen {
namespace {

constexpr u32 kMode20 = 20;
constexpr u32 kModeLoadChunk = 50000;  // sectors: a whole mode load in one chunk
constexpr u32 kSectorBytes = 512;
constexpr u32 kFighter1 = kObjectRecords;
constexpr u32 kFighter2 = kObjectRecords + kObjectRecordSize;
constexpr u32 kSlowSpeeds = 0x00d000d0;
constexpr u32 kFastSpeeds = 0x01400140;
constexpr u32 kRoundTimerStart = 0x000909c0;

// The zero-page words of character c's block (character_block_words): its destination, and its
// data inside it.
constexpr u32 character_block_word(u32 c) { return kMainBanks + 4 + 4 * c; }
constexpr u32 character_data_word(u32 c) { return kSecondaryBanks + 4 + 4 * c; }

}  // namespace

// ---- Per-mode set-up ----------------------------------------------------------------------

// The mode's first load into pending_disk_load, then its first chunk. Game mode 20 enters at
// 0x8800e16c: it is played as game mode 5 with mode 20's entry.
VT_ROUTINE(mode_setup, 0x8800e16c, 0x8800e1f4) {
  bool mode20 = pc() == 0x8800e16c;
  if (!mode20) {
    const u32 mode = ram8(kGameMode);
    set(a0, mode);
    charge(4);
    mode20 = mode == kMode20;
    if (mode20) {
      flush();
      check(0x8800e194);
      VT_HELD_ENTRY(8800e16c);
    } else {
      charge(3);
      if (mode == 5) {
        ram8(kMode5Flag, 0);
        charge(2);
      }
    }
  }
  if (mode20) {
    // The mode-20 entry, with a0 = 20.
    ram8(kGameMode, 5);
    ram8(kMode5Flag, 1);
    charge(6);
  }
  const u32 mode = r(a0);
  set(t2, kModeSetupTable);
  set(a0, kModeSetupTable + 16 * mode);
  const u32 entry = r(a0);
  // The entry's loads and the stores report the pc of the first load.
  const u8 setup_byte = load8(entry + 12, 0x8800e1a8);
  store8(kFightSetupByte, setup_byte);
  ram32(kPendingDiskLoad + 8, load32(entry + 8));
  ram32(kPendingDiskLoad + 0, load32(entry + 4));
  ram32(kPendingDiskLoad + 4, load32(entry + 0));
  set(a2, kModeLoadChunk);
  charge(16);
  return tail(func_8800d764);
}
VT_ENTRY(8800e16c, mode_setup)
VT_ENTRY(8800e188, mode_setup)

// The next chunk of pending_disk_load, a2 sectors at most, read by the IDE driver.
VT_ROUTINE(pending_load_chunk, 0x8800d764, 0x8800d7c8) {
  const u32 left = ram32(kPendingDiskLoad + 8);
  set(a3, left);
  charge(4);
  if (left == 0) return ret();
  const u32 wanted = r(a2);
  const bool last = static_cast<s32>(left - wanted) < 0;
  const u32 chunk = last ? left : wanted;
  ram32(kPendingDiskLoad + 8, last ? 0 : left - wanted);
  set(a2, chunk);
  charge(7);
  const u32 destination = ram32(kPendingDiskLoad + 4);
  ram32(kPendingDiskLoad + 4, destination + chunk * kSectorBytes);
  const u32 block = ram32(kPendingDiskLoad + 0);
  ram32(kPendingDiskLoad + 0, block + chunk);
  set(a1, block);
  set(t0, destination);
  charge(12);
  return tail(func_8802d940);
}
VT_ENTRY(8800d764, pending_load_chunk)

// The mode's block into mode_area (after a mode-20 set-up, mode 5's).
VT_ROUTINE(mode_block_load, 0x8800e1f4, 0x8800e22c) {
  set(t2, kModeBlockTable);
  set(at, 0x88080000);
  set(a0, kModeBlockTable + 8 * ram8(kGameMode));
  const u32 entry = r(a0);
  const u32 sectors = load32(entry + 4);
  ram8(kModeBlockByte, static_cast<u8>(sectors));
  set(a1, load32(entry + 0));
  set(a2, sectors & 0xffff);
  set(t0, kModeArea);
  charge(14);
  return tail(func_8802d940);
}
VT_ENTRY(8800e1f4, mode_block_load)

// ---- Character blocks ---------------------------------------------------------------------

// Player 1's character block, and player 2's when it is another character; ra and v0 come back
// as they were (the loads' status is dropped).
VT_ROUTINE(character_loads, 0x8800d7c8, 0x8800d82c) {
  // Both stores of the frame report the entry's pc, both loads at the end that of the first load.
  push_frame(8, {ra, v0});
  ram8(kFightTableFlag, 1);
  const u32 first = ram8(kPlayer1Control);
  set(a0, first);
  set(t0, kCharacterBlock1);
  charge(7);
  if (!call(func_8800d82c, 0x8800d7f0)) return in_turn();
  const u32 second = ram8(kPlayer2Control);
  charge(6);
  if (second != ram8(kPlayer1Control)) {
    set(a0, second);
    set(t0, kCharacterBlock2);
    charge(4);
    if (!call(func_8800d82c, 0x8800d818)) return in_turn();
  }
  at_pc(0x8800d818);
  charge(1);
  return pop_frame_and_return(8, {ra, v0});
}
VT_ENTRY(8800d7c8, character_loads)

// Character a0's block to t0: its zero-page words written, then the read.
VT_ROUTINE(character_block_load, 0x8800d82c, 0x8800d86c) {
  const u32 id = r(a0);
  const u32 destination = r(t0);
  set(t2, kCharacterBlockTable);
  set(t1, id * 12);
  set(a3, kCharacterBlockTable + r(t1));
  const u32 entry = r(a3);
  set(t1, destination + load32(entry + 8, 0x8800d840));
  set(a0, id * 4);
  store32(character_data_word(0) + r(a0), r(t1));
  store32(character_block_word(0) + r(a0), destination);
  set(a1, load32(entry + 0));
  set(a2, load32(entry + 4));
  charge(16);
  return tail(func_8802d940);
}
VT_ENTRY(8800d82c, character_block_load)

// ---- Object placement ---------------------------------------------------------------------

// The mode's object list into records 0, 1, ...: type, colours and bytes unless the entry keeps
// the record's type (1), the mirror flag, position, gravity and speeds. A list of other than two
// entries points the zero-page word at mode_area.
VT_ROUTINE(object_placement, 0x8800e76c, 0x8800e848) {
  set(a0, kModeObjectLists);
  set(v0, load32(kModeObjectLists + 4 * ram8(kGameMode)));
  const u32 list = r(v0);
  set(t2, load32(list + 4, 0x8800e78c));
  charge(9);
  if (r(t2) != 2) {
    set(a0, kModeAreaWord);
    ram32(kModeAreaWord, kModeArea);
    charge(4);
  }
  set(a1, kObjectRecords);
  set(a2, list + 8);
  charge(4);
  while (r(t2) != 0) {
    const u32 record = r(a1);
    const u32 entry = r(a2);
    set(v1, load8(entry + 0, 0x8800e7b0));
    store8(record + kRecMirror, static_cast<u8>(r(v1) & 0x80));
    charge(4);
    if ((r(v1) & 0x7f) != 1) {
      store8(record + kRecState, static_cast<u8>(r(v1) & 0x7f));
      store8(record + kRecColourTable, load8(entry + 1));
      store8(record + kRecCharacter, 16);
      store8(record + kRecOwner, load8(entry + 2));
      store8(record + kRecPlacementByte, load8(entry + 3));
      charge(11);
    }
    set(at, 96);
    store32(record + kRecGravity, r(at));
    set(at, 2);
    store8(record + kRecFacing, static_cast<u8>(r(at)));
    const u32 x = load32(entry + 4);
    store32(record + kRecAxisPosition, x);
    store32(record + kRecX, x);
    store32(record + kRecY, load32(entry + 8));
    store32(record + kRecHeight, load32(entry + 12));
    set(at, 96);
    store32(record + kRecGravity, r(at));
    set(at, 0x01000100);
    store32(record + kRecTimeScale, r(at));
    store32(record + kRecTimeScaleBase, r(at));
    set(t2, r(t2) - 1);
    set(a1, record + kObjectRecordSize);
    set(a2, entry + kModeObjectEntrySize);
    charge(22);
    flush();
    if (r(t2) != 0) check(0x8800e838);
  }
  charge(2);
  return ret();
}
VT_ENTRY(8800e76c, object_placement)

// ---- Fighter records ----------------------------------------------------------------------

// The fighters' selections, computer flags, speeds and stream areas; the draw order reset; the
// chance table from opponent_level; the fight-wide words. Leaves v0 = 0x8808a5c8, v1 = 0,
// a0 and a3 the two rows' values, LO = 5 x the level and HI = 0.
VT_ROUTINE(fighter_setup, 0x8800e554, 0x8800e740) {
  ram8(kFighter2 + kRecFacing, 0xfe);
  const u32 speeds = ram8(kShellSequenceByte) != 0 ? kFastSpeeds : kSlowSpeeds;
  set(a1, speeds);
  ram32(kFighter1 + kRecTimeScale, speeds);
  ram32(kFighter2 + kRecTimeScale, speeds);
  ram32(kFighter1 + kRecTimeScaleBase, speeds);
  ram32(kFighter2 + kRecTimeScaleBase, speeds);
  set(a2, 30720);
  ram32(kFighter1 + kRecVitality, r(a2));
  ram32(kFighter2 + kRecVitality, r(a2));
  charge(speeds == kFastSpeeds ? 17 : 16);

  const u32 id1 = ram8(kPlayer1Control);
  const u32 id2 = ram8(kPlayer2Control);
  ram8(kFighter1 + kRecSelection, static_cast<u8>((id1 & 0x0f) | (ram8(kPlayer1Control + 1) << 4)));
  ram8(kFighter2 + kRecSelection, static_cast<u8>((id2 & 0x0f) | (ram8(kPlayer2Control + 1) << 4)));
  ram8(kFighter1 + kRecComputerControl, ram8(kPlayer1Drive));
  ram32(kFighter1 + kRecScaleX, 0);
  ram32(kFighter2 + kRecScaleX, 0);
  ram8(kFighter2 + kRecComputerControl, ram8(kPlayer2Drive));
  charge(22);

  // The stream areas: fixed ones when both play one character, else inside the two blocks.
  charge(4);
  if (((id1 ^ id2) & 0x0f) == 0) {
    ram32(kFighter1 + kRecStreamDestination, kSharedStreamArea1);
    ram32(kFighter2 + kRecStreamDestination, kSharedStreamArea2);
    charge(6);
  } else {
    ram32(kFighter1 + kRecStreamDestination, load32(kStreamOffsetTable + 4 * (id1 & 0x0f)) + kCharacterBlock1);
    ram32(kFighter2 + kRecStreamDestination, load32(kStreamOffsetTable + 4 * (id2 & 0x0f)) + kCharacterBlock2);
    charge(16);
  }

  for (u32 i = 0; i < 32; ++i) store8(kDrawOrderFront + i, static_cast<u8>(i));
  charge(3 + 4 * 32);

  const u32 level = ram8(kOpponentLevel);
  set(a1, level);
  set(a2, 5);
  multu(a1, a2);
  ram32(kRoundTimer, kRoundTimerStart);
  ram32(kMatchResultWords + 0x20, 0);
  ram32(kMatchResultWords + 0x1c, 0);
  ram32(kViewScale, 0x00010000);
  ram16(kSceneFlag, 112);
  set(a3, 59 - level);
  mflo(a0);
  set(a0, r(a0) + 5);
  charge(20);
  if (r(a0) >= 256) {
    set(a0, 255);
    charge(1);
  }

  // Both rows of chance_table, a byte each a turn.
  set(v0, kChanceTable);
  set(v1, 64);
  charge(2);
  kit::run_turns(*this, 64, 5, 0x8800e718, [&](u32 i) {
    // Both stores of a turn report the pc of the first.
    store8(kChanceTable + i, static_cast<u8>(r(a0)), 0x8800e708);
    store8(kCueValueTable + i, static_cast<u8>(r(a3)));
  });
  set(v0, kCueValueTable);
  set(v1, 0);
  charge(2);
  return ret();
}
VT_ENTRY(8800e554, fighter_setup)

// ---- Fighter stream start -----------------------------------------------------------------

// A disk stream for the record at s4 from the stream table at a2 (entry k - 1 for type k): its
// block always, its count, rate and first-chunk flag when the entry has sectors. Nothing before
// the character blocks are loaded.
VT_ROUTINE(stream_start, 0x8800d8f0, 0x8800d960) {
  set(a0, ram8(kFightTableFlag));
  charge(4);
  if (r(a0) == 0) return ret();
  const u32 record = r(s4);
  set(a0, load8(record + kRecState, 0x8800d900));
  set(t0, r(a0) << 3);
  set(a2, r(a2) + r(t0));
  set(t0, load32(r(a2) - 8, 0x8800d90c));
  store32(record + kRecStreamBlock, r(t0), 0x8800d910);
  set(t0, load16(r(a2) - 4, 0x8800d914));
  charge(8);
  if (r(t0) == 0) return ret();
  set(at, 1);
  store8(record + kRecStreamFirstChunk, 1, 0x8800d924);
  set(a3, load16(record + kRecTimeScale, 0x8800d928));
  store16(record + kRecStreamSectorsLeft, static_cast<u16>(r(t0)), 0x8800d92c);
  set(at, r(a3) < 256 ? 1 : 0);
  set(t0, r(a0) << 2);
  set(a2, kMainBanks + r(t0));
  set(a3, r(at) != 0 ? 30 : 60);
  store8(record + kRecStreamChunkSectors, static_cast<u8>(r(a3)), 0x8800d94c);
  charge(14);
  return ret();
}
VT_ENTRY(8800d8f0, stream_start)

// ---- Data taken for code ------------------------------------------------------------------

// The bytes at 0x8800e528 are the table of byte pairs per character that the per-fight
// initialisation reads, and those at 0x8800e740 stream_offset_table; the function table lists
// both only because their bytes were taken for code. Entering one is the missing-translation
// fault, as for any address without code.
VT_ROUTINE(pair_table_data, 0x8800e528, 0x8800e554) { not_code(); }
VT_ENTRY(8800e528, pair_table_data)

VT_ROUTINE(stream_offset_data, 0x8800e740, 0x8800e76c) { not_code(); }
VT_ENTRY(8800e740, stream_offset_data)

}  // namespace vt::gen
