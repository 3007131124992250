// The per-fight set-up against a small disk image on the real board read through the kernel's
// IDE driver (sectors whose words name their sector): the per-mode set-up and its chunk, the mode
// block, the character blocks, the object placement from a mode's list, the fighter records
// set-up, and the fighter stream start with its fault pcs.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"

namespace opponent_fight_setup_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// Every call made through the fixture starts with sp at this value, and returned() requires it
// back, so a function that leaves its frame open fails the test.
constexpr u32 kStack = 0x88087258;
// The return address planted in ra before each call; returned() compares it with the address where
// the run ended.
constexpr u32 kCaller = 0x88000694;
// Sector numbers below 64 fit the high byte of a disk word, so each word names its sector without
// wrapping. Every block a test really reads must lie below this count.
constexpr u32 kSectors = 64;
constexpr u32 kFighter1 = kObjectRecords;
constexpr u32 kFighter2 = kObjectRecords + 256;

// Word i of sector n on the test disk.
u16 disk_word(u32 sector, u32 i) { return static_cast<u16>(sector << 8 | i); }

// Builds the 32768-byte image from disk_word, low byte first, so a 16-bit guest read gives the
// word back. Word 127 of sector 10 is 0x0a7f, stored as 0x7f then 0x0a.
std::vector<u8> make_disk() {
  std::vector<u8> disk(std::size_t{kSectors} * 512);
  for (u32 n = 0; n < kSectors; ++n) {
    for (u32 i = 0; i < 256; ++i) {
      disk[n * 512 + 2 * i] = static_cast<u8>(disk_word(n, i));
      disk[n * 512 + 2 * i + 1] = static_cast<u8>(disk_word(n, i) >> 8);
    }
  }
  return disk;
}

// Fixture that puts the board with the test disk behind the guest and runs the driver's geometry
// set-up before each test. The helpers plant table entries, call a guest function with a fresh
// stack and return address, and compare loaded memory with the disk pattern.
class ModeSetup : public GuestTest {
 protected:
  // The context keeps a plain pointer to this board, so it has to be a member that lives through
  // the whole test.
  VorthBoard disk{make_disk(), {}};

  ModeSetup() {
    ctx.io = &disk;
    schedule(ctx);
    set32(R::ra, kCaller);
    // EXPECT is used because gtest's ASSERT macros return from the enclosing function and cannot
    // be used in a constructor.
    EXPECT_FALSE(run(func_8802d8d0).fault);  // the driver's geometry
  }
  // Resets the continuation, sp and ra, so one test can make several calls in a row, even after
  // one that faulted. It sets no other register: arguments placed beforehand reach the function,
  // and values left by one call are still there at the next.
  Result call(GuestFn fn, Mode mode = Mode::Trampoline) {
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    return run(fn, mode);
  }
  // The fault check is an ASSERT because the later lines mean nothing after a fault. It leaves
  // only this helper, so the calling test still runs its own checks.
  void returned(const Result& r) {
    ASSERT_FALSE(r.fault) << static_cast<u32>(r.fault->kind);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
  // The first sector of `count` at `address` that is not disk sector first.., or -1.
  int first_bad_sector(u32 address, u32 first, u32 count) {
    // The result counts from the start of the range, not from disk sector 0: if sector 41 is wrong
    // in a range that starts at 40, the answer is 1. A count of 0 gives -1.
    for (u32 n = 0; n < count; ++n) {
      for (u32 i = 0; i < 256; ++i) {
        if (peek16(address + 512 * n + 2 * i) != disk_word(first + n, i)) return static_cast<int>(n);
      }
    }
    return -1;
  }
  // Writes one 16-byte table entry. The set-up byte is the low byte of the last word, at offset
  // 12, and the 0xaa filler above it differs from the bytes the tests use, so taking the wrong
  // byte shows.
  void mode_entry(u32 mode, u32 destination, u32 block, u32 sectors, u8 byte) {
    write_words(kModeSetupTable + 16 * mode, {destination, block, sectors, 0xaaaaaa00u | byte});
  }
};

// ---- Per-mode set-up ----------------------------------------------------------------------

TEST_F(ModeSetup, ModeSetupReadsTheModesFirstLoadInOneChunk) {
  // The entry is kept apart from the mode found afterwards, because mode 20 ends as mode 5 but
  // must load from entry 20.
  struct Case {
    const char* name;
    u8 mode;
    u8 flag_before;
    u8 mode_after, flag_after;
    u32 entry;
  };
  const Case cases[] = {
      {"ordinary mode", 3, 1, 3, 1, 3},
      {"mode 5 clears the flag", 5, 1, 5, 0, 5},
      {"mode 20 is mode 5 with mode 20's data", 20, 0, 5, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three entries are filled for every case with different destinations, blocks and bytes,
    // so using entry 5 for mode 20 would load sectors 20 and 21 instead of 30 to 33.
    mode_entry(3, 0x88200000, 10, 3, 0x33);
    mode_entry(5, 0x88210000, 20, 2, 0x55);
    mode_entry(20, 0x88220000, 30, 4, 0x14);
    poke8(kGameMode, c.mode);
    poke8(kMode5Flag, c.flag_before);
    // The expected load is read before the call from the entry the case names, not from the mode
    // the call leaves behind.
    const u32 destination = peek32(kModeSetupTable + 16 * c.entry);
    const u32 block = peek32(kModeSetupTable + 16 * c.entry + 4);
    const u32 sectors = peek32(kModeSetupTable + 16 * c.entry + 8);
    set(R::v0, 0x77);
    const Result r = call(func_8800e188);
    returned(r);
    EXPECT_EQ(peek8(kGameMode), c.mode_after);
    EXPECT_EQ(peek8(kMode5Flag), c.flag_after);
    EXPECT_EQ(peek8(kFightSetupByte), peek8(kModeSetupTable + 16 * c.entry + 12));
    EXPECT_EQ(first_bad_sector(destination, block, sectors), -1);
    // The pending load holds the next block, the next destination and the sectors left, and it
    // moves on past what was read. Mode 3 starts at block 10 with 3 sectors, so it ends at block
    // 13, 0x88200600 and 0 left.
    EXPECT_EQ(peek32(kPendingDiskLoad + 0), block + sectors);
    EXPECT_EQ(peek32(kPendingDiskLoad + 4), destination + 512 * sectors);
    EXPECT_EQ(peek32(kPendingDiskLoad + 8), 0u);
    EXPECT_EQ(reg(R::v0), 0u);  // the read's status
  }
}

TEST_F(ModeSetup, TheChunkReadsAtMostItsMaximumAndNothingWhenNoneIsPending) {
  // The read is stubbed because 50000 sectors do not exist on the 64-sector disk. The stub's 0x21
  // lets the test see that the read's status comes back in v0.
  stub(func_8802d940, [](Context& c) { c.gpr[R::v0] = 0x21; });
  // 50001 sectors: one chunk of 50000, one left.
  mode_entry(2, 0x88400000, 7, 50001, 0);
  poke8(kGameMode, 2);
  set(R::v0, 0);
  returned(call(func_8800e188));
  ASSERT_EQ(calls_of(func_8802d940).size(), 1u);
  const Call& read = calls_of(func_8802d940)[0];
  // The read takes the block in a1, the sector count in a2 and the destination in t0. Addresses in
  // 64-bit registers are sign-extended, hence sx32.
  EXPECT_EQ(read.reg(R::a1), 7u);
  EXPECT_EQ(read.reg(R::a2), 50000u);
  EXPECT_EQ(read.reg(R::t0), kit::sx32(0x88400000));
  EXPECT_EQ(peek32(kPendingDiskLoad + 8), 1u);
  EXPECT_EQ(peek32(kPendingDiskLoad + 0), 50007u);
  // 50000 sectors are 0x186a000 bytes, so the one remaining sector belongs at 0x89c6a000.
  EXPECT_EQ(peek32(kPendingDiskLoad + 4), 0x88400000u + 50000u * 512u);
  EXPECT_EQ(reg(R::v0), 0x21u);
  // The rest with a maximum of 10.
  set32(R::a2, 10);
  // Calls the chunk function directly, with the maximum in a2. It continues from the pending words
  // the set-up left, and the one sector remaining is less than 10, so the read asks for 1.
  returned(call(func_8800d764));
  EXPECT_EQ(calls_of(func_8802d940).back().reg(R::a2), 1u);
  EXPECT_EQ(peek32(kPendingDiskLoad + 8), 0u);
  // Nothing pending: no read, v0 kept, a3 = 0.
  set(R::v0, 0x1234);
  set32(R::a2, 10);
  returned(call(func_8800d764));
  EXPECT_EQ(calls_of(func_8802d940).size(), 2u);
  EXPECT_EQ(reg(R::v0), 0x1234u);
  EXPECT_EQ(reg(R::a3), 0u);
  // A mode entry with no sectors reads nothing either.
  mode_entry(4, 0x88400000, 7, 0, 0);
  poke8(kGameMode, 4);
  returned(call(func_8800e188));
  EXPECT_EQ(calls_of(func_8802d940).size(), 2u);
  // The 0x1234 is still the value set before the previous call, since neither that call nor this
  // one reached a read that would replace v0.
  EXPECT_EQ(reg(R::v0), 0x1234u);
}

TEST_F(ModeSetup, ALoadThatLeavesRamFaultsAtTheFirstStoreBeyondIt) {
  // A destination in the zero-page alias (guest 0 to 0xfff): its last 256 bytes are stored, the
  // next store, at 0x1000, is the guest fault.
  mode_entry(3, 0xf00, 10, 2, 0);
  poke8(kGameMode, 3);
  // The two sectors need 1024 bytes but only 256 remain below 0x1000, so words 0 to 127 of sector
  // 10 are stored before the fault.
  const Result r = call(func_8800e188);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::BadAddress);
  EXPECT_EQ(r.fault->address, 0x1000u);
  // The same memory is read here through its RAM address, where guest address 0 corresponds to
  // 0x88090000. The words stored before the fault stay in place.
  EXPECT_EQ(peek16(0x88090f00), disk_word(10, 0));
  EXPECT_EQ(peek16(0x88090ffe), disk_word(10, 127));
}

TEST_F(ModeSetup, ModeBlockLoadsIntoTheModeArea) {
  // An entry is a start block and a word whose low part is the sector count. The 0xabcd above the
  // count must be ignored: the load is 2 sectors.
  write_words(kModeBlockTable + 8 * 5, {40, 0xabcd0002});
  // This entry must not be used. It points at sector 50, so a load that still indexed by mode 20
  // would fail the comparison with sectors 40 and 41.
  write_words(kModeBlockTable + 8 * 20, {50, 0x00000001});
  for (const u8 mode : {u8{5}, u8{20}}) {
    poke8(kGameMode, mode);
    if (mode == 20) {
      // After mode 20's set-up the mode is 5.
      mode_entry(20, 0x88220000, 30, 1, 0);
      returned(call(func_8800e188));
    }
    // Cleared in each pass, so that what the first pass loaded cannot satisfy the checks of the
    // second.
    poke8(kModeBlockByte, 0);
    poke32(kModeArea, 0);
    const Result r = call(func_8800e1f4);
    returned(r);
    EXPECT_EQ(peek8(kModeBlockByte), 2);
    EXPECT_EQ(first_bad_sector(kModeArea, 40, 2), -1);
    EXPECT_EQ(reg(R::v0), 0u);
  }
}

// ---- Character blocks ---------------------------------------------------------------------

TEST_F(ModeSetup, CharacterBlocksLoadOnceForOneCharacterAndTwiceForTwo) {
  // An entry holds the start block, the sector count and an offset. The main bank pointer is the
  // load address and the secondary one adds the offset: 0x880b1400 + 0x40 gives 0x880b1440.
  write_words(kCharacterBlockTable + 12 * 3, {30, 2, 0x40});
  write_words(kCharacterBlockTable + 12 * 7, {40, 1, 0x80});
  struct Case {
    u8 first, second;
    bool two;
  };
  // Whole bytes are compared: 0x13 and 0x23 are two loads (the entries beyond 10 are what the
  // table's memory holds there).
  write_words(kCharacterBlockTable + 12 * 0x13, {30, 2, 0x40});
  write_words(kCharacterBlockTable + 12 * 0x23, {40, 1, 0x80});
  for (const Case& c : {Case{3, 3, false}, Case{3, 7, true}, Case{0x13, 0x23, true}}) {
    SCOPED_TRACE(::testing::Message() << int{c.first} << " " << int{c.second});
    poke8(kPlayer1Control, c.first);
    poke8(kPlayer2Control, c.second);
    poke8(kFightTableFlag, 0);
    // The bank words are zeroed so the count at the end sees only this case's writes. A
    // character's pointer is one word further on than its number, hence the extra 4.
    for (u32 w = 0; w < 64; ++w) poke32(kMainBanks + 4 + 4 * w, 0);
    poke32(0x880b1400, 0xdeadbeef);
    // Marks the place of the second load. With equal characters it must survive, which shows that
    // the second read did not happen.
    poke32(0x88331000, 0x5555);
    set(R::v0, 0x99);
    const Result r = call(func_8800d7c8);
    returned(r);
    EXPECT_EQ(reg(R::v0), 0x99u);
    EXPECT_EQ(reg32(R::ra), kCaller);
    EXPECT_EQ(peek8(kFightTableFlag), 1);
    EXPECT_EQ(first_bad_sector(0x880b1400, 30, 2), -1);  // over the colour blocks' last 256 bytes
    EXPECT_EQ(peek32(kMainBanks + 4 + 4 * c.first), 0x880b1400u);
    EXPECT_EQ(peek32(kSecondaryBanks + 4 + 4 * c.first), 0x880b1440u);
    if (c.two) {
      EXPECT_EQ(first_bad_sector(0x88331000, 40, 1), -1);
      EXPECT_EQ(peek32(kMainBanks + 4 + 4 * c.second), 0x88331000u);
      EXPECT_EQ(peek32(kSecondaryBanks + 4 + 4 * c.second), 0x88331080u);
    } else {
      EXPECT_EQ(peek32(0x88331000), 0x5555u);
    }
    u32 written = 0;
    for (u32 w = 0; w < 64; ++w) written += peek32(kMainBanks + 4 + 4 * w) != 0 ? 1 : 0;
    // Each loaded character adds two pointers, one main and one secondary, and both fall within
    // the 64 words counted. A stray write there would raise the total.
    EXPECT_EQ(written, c.two ? 4u : 2u);
  }
}

// ---- Object placement ---------------------------------------------------------------------

TEST_F(ModeSetup, ObjectPlacementFillsTheRecordsFromTheModesList) {
  // The list has an 8-byte head with the entry count in its second word, then 20-byte entries: a
  // packed word, x, y, height and one more word, which is 0 here.
  constexpr u32 kList = 0x88300000;
  poke8(kGameMode, 4);
  // The table holds one 4-byte list pointer per mode, so mode 4 finds its list at offset 16.
  poke32(kModeObjectLists + 16, kList);
  // Fighters keep their type (1, the second mirrored); the third entry is a new object.
  write_words(kList, {0, 3});
  write_words(kList + 8, {0x04030201, 1000, 2000, 3000, 0});
  write_words(kList + 28, {0x04030281, 0xfffff000, 5, 6, 0});
  write_words(kList + 48, {0x0c0b0a85, 7, 8, 9, 0});
  for (u32 r = 0; r < 3; ++r) {
    // Values the list does not contain, and a different state for each record, so a field left
    // alone can be told from a field written.
    poke8(kObjectRecords + 256 * r + kRecState, static_cast<u8>(0x40 + r));
    poke8(kObjectRecords + 256 * r + kRecColourTable, 0x66);
    poke8(kObjectRecords + 256 * r + kRecOwner, 0x66);
    poke8(kObjectRecords + 256 * r + kRecCharacter, 0x66);
    poke8(kObjectRecords + 256 * r + kRecPlacementByte, 0x66);
  }
  // First byte of the record after the last one placed; it shows that the loop stops at the count.
  poke8(kObjectRecords + 256 * 3, 0x77);
  poke32(kModeAreaWord, 0);
  poke32(kStack - 4, 0x1234);
  const Result r = call(func_8800e76c, Mode::Alone);
  returned(r);
  EXPECT_EQ(peek32(kModeAreaWord), kModeArea);
  EXPECT_EQ(reg32(R::a0), kModeAreaWord);
  EXPECT_EQ(reg(R::t2), 0u);
  EXPECT_EQ(peek32(kStack - 4), 0x1234u);  // no stack
  struct Expected {
    u8 type, mirror, colours, owner, character, placement;
    u32 x, y, height;
  };
  // The third entry's packed word, 0x0c0b0a85, splits from the low byte up: 0x85 gives type 0x05
  // and mirror bit 0x80, then 0x0a is the colour table, 0x0b the owner and 0x0c the placement
  // byte. The first two records take only the mirror bit and the position, and keep their other
  // marked fields.
  const Expected expected[] = {
      {0x40, 0, 0x66, 0x66, 0x66, 0x66, 1000, 2000, 3000},
      {0x41, 0x80, 0x66, 0x66, 0x66, 0x66, 0xfffff000, 5, 6},
      {0x05, 0x80, 0x0a, 0x0b, 16, 0x0c, 7, 8, 9},
  };
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const u32 rec = kObjectRecords + 256 * i;
    const Expected& e = expected[i];
    EXPECT_EQ(peek8(rec + kRecState), e.type);
    EXPECT_EQ(peek8(rec + kRecMirror), e.mirror);
    EXPECT_EQ(peek8(rec + kRecColourTable), e.colours);
    EXPECT_EQ(peek8(rec + kRecOwner), e.owner);
    EXPECT_EQ(peek8(rec + kRecCharacter), e.character);
    EXPECT_EQ(peek8(rec + kRecPlacementByte), e.placement);
    EXPECT_EQ(peek32(rec + kRecX), e.x);
    EXPECT_EQ(peek32(rec + kRecAxisPosition), e.x);
    EXPECT_EQ(peek32(rec + kRecY), e.y);
    EXPECT_EQ(peek32(rec + kRecHeight), e.height);
    EXPECT_EQ(peek32(rec + kRecGravity), 96u);
    EXPECT_EQ(peek8(rec + kRecFacing), 2);
    EXPECT_EQ(peek32(rec + kRecTimeScale), 0x01000100u);
    EXPECT_EQ(peek32(rec + kRecTimeScaleBase), 0x01000100u);
  }
  EXPECT_EQ(peek8(kObjectRecords + 256 * 3), 0x77);

  // Two entries leave the zero-page word; a count of 0 places nothing.
  poke32(kModeAreaWord, 0x5a5a);
  poke32(kList + 4, 2);
  returned(call(func_8800e76c, Mode::Alone));
  EXPECT_EQ(peek32(kModeAreaWord), 0x5a5au);
  // With two entries a0 still holds the address of the list table. With three it had been replaced
  // by the address of the word written.
  EXPECT_EQ(reg32(R::a0), kModeObjectLists);
  poke32(kList + 4, 0);
  // The earlier runs left 2 here, which would hide another write of the same value, so a different
  // byte is planted.
  poke8(kObjectRecords + kRecFacing, 0x33);
  returned(call(func_8800e76c, Mode::Alone));
  EXPECT_EQ(peek8(kObjectRecords + kRecFacing), 0x33);

  // A misaligned list faults at the count's read.
  poke32(kModeObjectLists + 16, kList + 2);
  // The count is the word at offset 4, so the list at 0x88300002 makes it a load from 0x88300006,
  // which is not a multiple of 4.
  const Result bad = call(func_8800e76c, Mode::Alone);
  ASSERT_TRUE(bad.fault);
  EXPECT_EQ(bad.fault->kind, Fault::AddressLoad);
  EXPECT_EQ(bad.fault->pc, 0x8800e78cu);
  EXPECT_EQ(bad.fault->address, kList + 6);
}

// ---- Fighter records ----------------------------------------------------------------------

TEST_F(ModeSetup, FighterSetupCompletesBothRecords) {
  // One offset per character from 0 to 10, each 0x100 times the character plus one, so a
  // destination shows which entry was used.
  write_words(kStreamOffsetTable, {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800, 0x900, 0xa00, 0xb00});
  struct Case {
    const char* name;
    u8 select1, select1b, drive1, select2, select2b, drive2, fast;
    u8 level;
    u32 speeds;
    u8 order1, order2;
    u32 dest1, dest2;
    u8 row0, row1;
  };
  // The selection byte joins the low nibbles of both select bytes: 9 and 0x1f give 0xf9.
  // Destinations add the character's offset to its block, but 0x23 and 0x03 share the low nibble
  // 3, count as one character and get two fixed addresses. The first chance row is 5 * level + 5,
  // capped at 255: 10 at level 1, 255 at 50, and 305 cut to 255 at 60. The second is 59 - level,
  // which wraps to 0xff at level 60.
  const Case cases[] = {
      {"two characters", 2, 1, 0, 9, 0x1f, 1, 0, 1, 0x00d000d0, 0x12, 0xf9, 0x880b1400 + 0x300, 0x88331000 + 0xa00, 10, 58},
      {"one character, other nibbles", 0x23, 0, 1, 0x03, 2, 0, 1, 50, 0x01400140, 0x03, 0x23, 0x88338000, 0x88460000, 255,
       9},
      {"level 60", 0, 0, 0, 1, 0, 0, 0, 60, 0x00d000d0, 0x00, 0x01, 0x880b1400 + 0x100, 0x88331000 + 0x200, 255, 0xff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(kPlayer1Control, {c.select1, c.select1b, 0, c.drive1, c.select2, c.select2b, 0, c.drive2});
    poke8(kShellSequenceByte, c.fast);
    poke8(kOpponentLevel, c.level);
    for (const u32 f : {kFighter1, kFighter2}) {
      poke8(f + kRecFacing, 2);
      poke32(f + kRecScaleX, 0x1111);
      poke32(f + kRecOwner, 0x1111);
      poke8(f + kRecComputerControl, 0x11);
    }
    for (u32 i = 0; i < 32; ++i) poke8(kDrawOrderFront + i, 0xee);
    // Only the second and third of these words are cleared; the first must keep its 7.
    write_words(kMatchResultWords + 0x18, {7, 7, 7});
    poke32(kRoundTimer, 0);
    poke32(kViewScale, 0);
    // All bits are set beforehand to show that only the low half is written: the result is
    // 0xffff0070.
    poke32(kSceneFlag, 0xffffffff);
    ctx.hi = 0x99;
    set(R::t4, 0x4444);
    const Result r = call(func_8800e554, Mode::Alone);
    returned(r);
    EXPECT_EQ(peek8(kFighter1 + kRecFacing), 2);
    // Both fighters start with 2, and the second one's is negated: 0xfe is -2 as a byte.
    EXPECT_EQ(peek8(kFighter2 + kRecFacing), 0xfe);
    for (const u32 f : {kFighter1, kFighter2}) {
      EXPECT_EQ(peek32(f + kRecTimeScale), c.speeds);
      EXPECT_EQ(peek32(f + kRecTimeScaleBase), c.speeds);
      // A whole word is written from the owner byte on. 30720 is 0x7800, so the owner byte itself
      // becomes 0.
      EXPECT_EQ(peek32(f + kRecOwner), 30720u);
      EXPECT_EQ(peek32(f + kRecScaleX), 0u);
    }
    EXPECT_EQ(peek8(kFighter1 + kRecSelection), c.order1);
    EXPECT_EQ(peek8(kFighter2 + kRecSelection), c.order2);
    EXPECT_EQ(peek8(kFighter1 + kRecComputerControl), c.drive1);
    EXPECT_EQ(peek8(kFighter2 + kRecComputerControl), c.drive2);
    EXPECT_EQ(peek32(kFighter1 + kRecStreamDestination), c.dest1);
    EXPECT_EQ(peek32(kFighter2 + kRecStreamDestination), c.dest2);
    for (u32 i = 0; i < 32; ++i) EXPECT_EQ(peek8(kDrawOrderFront + i), i);
    for (u32 i = 0; i < 64; ++i) {
      ASSERT_EQ(peek8(kChanceTable + i), c.row0) << i;
      ASSERT_EQ(peek8(kChanceTable + 64 + i), c.row1) << i;
    }
    EXPECT_EQ(peek32(kRoundTimer), 0x000909c0u);
    EXPECT_EQ(peek32(kMatchResultWords + 0x18), 7u);
    EXPECT_EQ(peek32(kMatchResultWords + 0x1c), 0u);
    EXPECT_EQ(peek32(kMatchResultWords + 0x20), 0u);
    EXPECT_EQ(peek32(kViewScale), 0x10000u);
    EXPECT_EQ(peek32(kSceneFlag), 0xffff0070u);
    // The registers it leaves.
    EXPECT_EQ(reg32(R::v0), 0x8808a5c8u);
    EXPECT_EQ(reg(R::v1), 0u);
    EXPECT_EQ(reg(R::a0), std::min<u64>(5u * c.level + 5, 255));
    // This register keeps the full 32-bit result, so at level 60 it is 0xffffffff while the table
    // bytes hold 0xff.
    EXPECT_EQ(reg32(R::a3), 59u - c.level);
    EXPECT_EQ(ctx.lo, 5u * c.level);
    EXPECT_EQ(ctx.hi, 0u);
    EXPECT_EQ(reg(R::t4), 0x4444u);
  }
}

// ---- Fighter stream start -----------------------------------------------------------------

TEST_F(ModeSetup, StreamStartTakesTheEntryOfTheRecordsType) {
  constexpr u32 kTable = 0x8800da30;
  // Each entry is a start block and a word whose low half is the sector count, so 0xffff0030 means
  // 0x30 sectors. Types count from 1, which puts type 1 at the start of the table.
  write_words(kTable, {100, 0x00000000, 200, 0xffff0030, 300, 61});  // entries of types 1, 2, 3
  struct Case {
    const char* name;
    u8 flag;
    u8 type;
    u16 speed;
    u32 block_after;
    u16 left_after;
    u8 first_after, rate_after;
  };
  // The block is stored before the sector count is tested, so the entry without sectors still
  // changes it to 100 but leaves the rest of the stream state. The rate is 60 from speed 256 up
  // and 30 below, which is why 255 is tried.
  const Case cases[] = {
      {"no character blocks yet", 0, 2, 256, 0x11, 5, 0, 0x22},
      {"an entry without sectors", 1, 1, 256, 100, 5, 0, 0x22},
      {"fast fighter", 1, 2, 256, 200, 0x30, 1, 60},
      {"slow fighter", 1, 3, 255, 300, 61, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poke8(kFightTableFlag, c.flag);
    poke8(kFighter2 + kRecState, c.type);
    poke16(kFighter2 + kRecTimeScale, c.speed);
    poke32(kFighter2 + kRecStreamBlock, 0x11);
    poke32(kFighter2 + kRecStreamDestination, 0x88338000);
    poke16(kFighter2 + kRecStreamSectorsLeft, 5);
    poke8(kFighter2 + kRecStreamFirstChunk, 0);
    poke8(kFighter2 + kRecStreamChunkSectors, 0x22);
    set32(R::s4, kFighter2);
    set32(R::a2, kTable);
    set(R::a0, 0x55);
    const Result r = call(func_8800d8f0, Mode::Alone);
    returned(r);
    EXPECT_EQ(peek32(kFighter2 + kRecStreamBlock), c.block_after);
    EXPECT_EQ(peek16(kFighter2 + kRecStreamSectorsLeft), c.left_after);
    EXPECT_EQ(peek8(kFighter2 + kRecStreamFirstChunk), c.first_after);
    EXPECT_EQ(peek8(kFighter2 + kRecStreamChunkSectors), c.rate_after);
    EXPECT_EQ(peek32(kFighter2 + kRecStreamDestination), 0x88338000u);
    // The three ways out leave different registers: without the flag the table address is
    // untouched, without sectors a2 has moved past the type's entry, and a full start leaves the
    // rate in a3 and the speed comparison in at.
    if (c.flag == 0) {
      EXPECT_EQ(reg(R::a0), 0u);
      EXPECT_EQ(reg32(R::a2), kTable);
    } else if (c.first_after == 0) {
      EXPECT_EQ(reg(R::a0), c.type);
      EXPECT_EQ(reg32(R::a2), kTable + 8u * c.type);
      EXPECT_EQ(reg(R::t0), 0u);
    } else {
      EXPECT_EQ(reg32(R::a2), 0x880900fcu + 4u * c.type);
      EXPECT_EQ(reg(R::a3), c.rate_after);
      EXPECT_EQ(reg(R::t0), 4u * c.type);
      EXPECT_EQ(reg(R::at), c.speed < 256 ? 1u : 0u);
    }
  }
}

TEST_F(ModeSetup, StreamStartFaultsAtTheAccessThatIsMisaligned) {
  poke8(kFightTableFlag, 1);
  poke8(kFighter1 + kRecState, 1);
  struct Case {
    u32 record, table;
    Fault kind;
    u32 pc, address;
  };
  // The first case misaligns the table, so the load of the block faults. The second keeps the
  // table aligned, so that load succeeds and the next instruction, the word store at offset 232 of
  // the shifted record, faults instead.
  const Case cases[] = {
      {kFighter1, 0x8800da32, Fault::AddressLoad, 0x8800d90c, 0x8800da32},
      {kFighter1 + 2, 0x8800da30, Fault::AddressStore, 0x8800d910, kFighter1 + 2 + 232},
  };
  for (const Case& c : cases) {
    poke8(c.record, 1);
    set32(R::s4, c.record);
    set32(R::a2, c.table);
    const Result r = call(func_8800d8f0, Mode::Alone);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, c.kind);
    EXPECT_EQ(r.fault->pc, c.pc);
    EXPECT_EQ(r.fault->address, c.address);
  }
}

TEST_F(ModeSetup, TheTablesTakenForCodeAreNeverEntered) {
  // Each of these functions must fault at its own address as soon as it is called, giving that
  // address as both pc and fault address, instead of running table data as instructions.
  for (const auto& [fn, pc] : {std::pair{&func_8800e528, 0x8800e528u}, std::pair{&func_8800e740, 0x8800e740u}}) {
    const Result r = call(fn, Mode::Alone);
    ASSERT_TRUE(r.fault);
    EXPECT_EQ(r.fault->kind, Fault::Unsupported);
    EXPECT_EQ(r.fault->pc, pc);
    EXPECT_EQ(r.fault->address, pc);
  }
}

}  // namespace
