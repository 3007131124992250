// The settings: the load with its range check and repair over two store copies on the real
// board's disk (the alert through recorders of the sound routines, the pause counted in switch
// reads, the factory block committed to the other copy), the save, the preset copy and test,
// and the decoding of the switch word.
#include "tests/gen/testmode/fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/kernel.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace testmode_settings_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

// Loads run against a disk with two store copies. Row 1 of the presets is filled in because the
// repair takes its values from it, and the two sound routines are replaced by recorders that share
// `events`, so the order of the alert can be checked.
class SettingsLoad : public TestModeTest {
 protected:
  SettingsLoad() {
    poke_row(1, kRow1);
    stub(func_88003fb8, [this](Context&) { events.push_back("control"); });
    stub(func_88003e08, [this](Context&) { events.push_back("sound"); });
  }
  std::vector<std::string> events;
};

TEST_F(SettingsLoad, AValidBlockIsTakenAsItIs) {
  struct Case {
    const char* name;
    u32 word;
    s32 value;
  };
  // Word 4 is tried at both ends of its range, 0 and 255, and word 13 at its top, 400. A change of
  // either limit by one in the wrong direction would fail here or in the repair test.
  const Case cases[] = {
      {"every word in range", 0, 1},
      {"word 21 is not checked", 21, -5},
      {"word 4 at its top", 4, 255},
      {"word 4 at its bottom", 4, 0},
      {"word 13 at its top", 13, 400},
      {"word 7 = 0", 7, 0},
  };
  for (const Case& c : cases) {
    Settings block = valid_settings();
    block[c.word] = c.value;
    // Copy 1 carries the higher number, 4 against 3, and is the one that is loaded. The changed
    // block is therefore placed in copy 1.
    insert_disk(copy_with(block, 1, 4), copy_with(valid_settings(), 2, 3));
    // Clears the settings in memory, so the block found afterwards must have come from the disk.
    poke_settings({});
    const Result r = call(func_88020790);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(settings(), block) << c.name;
    EXPECT_TRUE(events.empty()) << c.name;
    // A count this low also shows that the ten million reads of the repair's pause did not take
    // place.
    EXPECT_LT(disk->switch_reads, 1000u) << c.name;  // only the disk driver's delays
    EXPECT_TRUE(written().empty()) << c.name;
    EXPECT_EQ(peek32(kStoreArenaBase), 0u) << c.name;  // closed again
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
  }
}

TEST_F(SettingsLoad, AWordOutOfRangeRepairsTheWholeBlock) {
  struct Case {
    const char* name;
    u32 word;
    s32 value;
  };
  // Each value lies just outside its range: 256 is one above word 4's top, and -1 is below word
  // 13's range.
  const Case cases[] = {
      {"word 3 below", 3, 9},
      {"word 4 above", 4, 256},
      {"word 13 negative (signed test)", 13, -1},
  };
  for (const Case& c : cases) {
    events.clear();
    Settings block = valid_settings();
    block[c.word] = c.value;
    insert_disk(copy_with(block, 1, 4), copy_with(valid_settings(), 2, 3));
    // Taken before the call, so the bytes that the commit carries over can be compared with what
    // was on the disk then.
    const CopyImage current = copy_on_disk(1);
    const Result r = call(func_88020790);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(events, (std::vector<std::string>{"control", "sound"})) << c.name;
    EXPECT_EQ(calls_of(func_88003fb8).back().reg(R::a0), 0xff00u) << c.name;
    EXPECT_EQ(calls_of(func_88003e08).back().reg(R::a0), 1518u) << c.name;
    // This is a lower bound because the disk driver reads the switches as well; the exact length
    // of the pause is tested separately.
    EXPECT_GE(disk->switch_reads, 10'000'000u) << c.name;
    // One bad word replaces the whole block; the words that were in range are not kept.
    EXPECT_EQ(settings(), kFactoryBlock) << c.name;
    // Committed to copy 2, which is now current; the rest of its block 1 from the copy read.
    EXPECT_EQ(peek8(kStoreCopy), 2) << c.name;
    const CopyImage after = copy_on_disk(2);
    EXPECT_EQ(settings_of(after), kFactoryBlock) << c.name;
    // The 22 settings words fill the first 88 bytes of the block at offset 512. The bytes from 600
    // to 1023 must be carried over unchanged from the copy that was read.
    EXPECT_TRUE(std::equal(after.bytes.begin() + 512 + 88, after.bytes.begin() + 1024, current.bytes.begin() + 512 + 88))
        << c.name;
    // The copy that was read still holds the bad block, since the commit writes to the other copy.
    EXPECT_EQ(settings_of(copy_on_disk(1)), block) << c.name;
    EXPECT_EQ(peek32(kStoreArenaBase), 0u) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
  }
}

TEST_F(SettingsLoad, ThePauseIsTenMillionSwitchReadsBetweenTheAlertAndTheFactorySettings) {
  u64 at_sound = 0;
  u64 at_factory = 0;
  // These stubs take the switch count at both ends of the pause. Replacing the factory routine
  // also keeps its save, and the disk driver's switch reads, out of the measurement.
  stub(func_88003e08, [&](Context&) { at_sound = disk->switch_reads; });
  stub(func_88020c4c, [&](Context&) { at_factory = disk->switch_reads; });
  Settings block = valid_settings();
  block[8] = 0;
  insert_disk(copy_with(block, 1, 4), copy_with(block, 2, 3));
  const Result r = call(func_88020790);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_88020c4c).size(), 1u);
  // The difference is used because loading the block has already read the switches before the
  // alert.
  EXPECT_EQ(at_factory - at_sound, 10'000'000u);
  EXPECT_EQ(disk->switch_reads, at_factory);
  EXPECT_EQ(r.returned_to, kCaller);
}

TEST_F(SettingsLoad, TheSaveCommitsTheBlockToTheOtherCopy) {
  // Both copies carry the same number, and copy 1 is then the current one, so the save goes to
  // copy 2.
  insert_disk(copy_with(valid_settings(), 1, 4), copy_with(valid_settings(), 2, 4));
  Settings block = valid_settings();
  block[0] = 0;
  // Word 21 is not range-checked, so -77 survives the load at the end of this test without
  // starting a repair.
  block[21] = -77;
  poke_settings(block);
  set32(R::s0, 0x5050);
  const Result r = call(func_88020bdc);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(peek8(kStoreCopy), 2);
  EXPECT_EQ(settings_of(copy_on_disk(2)), block);
  EXPECT_EQ(settings_of(copy_on_disk(1)), valid_settings());
  EXPECT_EQ(peek32(kStoreArenaBase), 0u);
  EXPECT_EQ(reg32(R::s0), 0x5050u);
  EXPECT_EQ(reg32(R::sp), kStack);
  // Loading it back finds it.
  poke_settings({});
  // The memory was cleared first, so getting the same block back shows that copy 2 is now the one
  // the load picks.
  ASSERT_FALSE(call(func_88020790).fault);
  EXPECT_EQ(settings(), block);
}

class Presets : public TestModeTest {
 protected:
  // Odd places are negative and the size grows with the position, so a byte that is not
  // sign-extended or goes to the wrong word is seen. Byte 0, -1, belongs in word 9 and byte 13,
  // 14, in word 1.
  static constexpr std::array<s8, 16> kRow2 = {-1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12, -13, 14, -15, 16};
  Presets() {
    poke_row(1, kRow1);
    poke_row(2, kRow2);
  }
};

TEST_F(Presets, TheCopyFillsTheSixteenWordsOfTheRowAndKeepsItsRegisters) {
  Settings block = valid_settings();
  // Word 7 chooses the preset row, here row 2.
  block[7] = 2;
  block[3] = 99;
  poke_settings(block);
  set32(R::a0, 0x81112222);
  set32(R::a1, 0x55556666);
  set(R::v0, 0x0a0a);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  const Result r = run(func_8801f00c);
  ASSERT_FALSE(r.fault);
  // The row fills words 1, 2 and 8 to 21. Word 3 becomes 30 whatever it held, 99 in this case, and
  // does not come from the row; words 0 and 4 to 7 are left alone.
  const Settings expected = {1, 14, -15, 30, 200, 2, 4, 2, -11, -1, -3, 2, 4, 12, -5, 6, 8, -7, -9, 10, -13, 16};
  EXPECT_EQ(settings(), expected);
  EXPECT_EQ(reg(R::a0), 0xffffffff81112222u);  // kept in 32-bit slots
  EXPECT_EQ(reg(R::a1), 0x55556666u);
  EXPECT_EQ(reg(R::v0), 0x0a0au);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(reg32(R::ra), kCaller);
  EXPECT_EQ(r.returned_to, kCaller);

  // Word 7 = 0: nothing changes.
  block[7] = 0;
  poke_settings(block);
  ASSERT_FALSE(run(func_8801f00c).fault);
  EXPECT_EQ(settings(), block);
}

TEST_F(Presets, TheTestComparesSixWordsWithTheRow) {
  struct Case {
    const char* name;
    u32 word;  // changed after the copy (22: none)
    s32 value;
    u32 expected;
  };
  // The result is 0 for a match and 1 for a difference. Word 3 is compared with the fixed 30 and
  // not with a row byte, and word 7 = 0, which selects no row, counts as a difference.
  const Case cases[] = {
      {"right after a copy", 22, 0, 0},
      {"word 9 is not compared", 9, 44, 0},
      {"word 21 is not compared", 21, 44, 0},
      {"word 13 changed", 13, 12 + 1, 1},
      {"word 1 changed", 1, 15, 1},
      {"word 2 changed", 2, -14, 1},
      {"word 3 = 31", 3, 31, 1},
      {"word 7 = 0", 7, 0, 1},
  };
  for (const Case& c : cases) {
    Settings block = valid_settings();
    block[7] = 2;
    poke_settings(block);
    // The copy runs first, so the block matches row 2 exactly and the single word changed next is
    // the sole cause of a difference.
    ASSERT_FALSE(run(func_8801f00c).fault);
    if (c.word < 22) poke32(kSettings + 4 * c.word, static_cast<u32>(c.value));
    set32(R::ra, kCaller);
    const Result r = run(func_8801f11c);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(reg(R::v0), c.expected) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
  }
}

TEST_F(Presets, TheFactorySettingsTakeRow1AndSave) {
  // With the save stubbed out no disk is needed, and the test can count that it is called once.
  stub(func_88020bdc);
  poke_settings(valid_settings());
  const Result r = call(func_88020c4c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(settings(), kFactoryBlock);
  ASSERT_EQ(calls_of(func_88020bdc).size(), 1u);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
}

class SwitchDecode : public TestModeTest {
 protected:
  static constexpr u32 kTables = 0x88070000;
  SwitchDecode() {
    poke_row(5, kRow1);
    // Table j holds 10 j + f at f; table 0 byte 0 selects row 5.
    for (u32 j = 0; j < 4; ++j) {
      poke32(kSwitchPresetMap + 4 * j, kTables + 16 * j);
      // The value tells where it was read: 23 can only be table 2, byte 3. Table 0 byte 0 is then
      // set to 5, so that open switches lead to the one row with data.
      for (u32 f = 0; f < 8; ++f) poke8(kTables + 16 * j + f, static_cast<u8>(10 * j + f));
    }
    poke8(kTables, 5);
  }
};

TEST_F(SwitchDecode, TheSwitchWordSetsTheWordsItSelects) {
  struct Case {
    const char* name;
    u32 sw;
    bool decoded;  // bit 8 read as 1
    u16 option;
    s32 word0, word7;
    u8 flag;
  };
  // The fields are read inverted: bits 9 to 11 give the byte and bits 12 and 13 the table.
  // 0xffffd9ff inverts to 0x2600, so byte 3 of table 2 gives 23. Word 0 is 1 just for field 7. The
  // flag is 1 when bits 8 and 14 are equal.
  const Case cases[] = {
      {"all switches open", 0xffffffff, true, 0, 0, 5, 1},
      {"switch field 7", 0xfffff1ff, true, 0, 1, 7, 1},
      {"switch field 3, option 2", 0xffffd9ff, true, 2, 0, 23, 1},
      {"option 3, bit 14 clear", 0xffff8fff, true, 3, 0, 30, 0},
      {"bit 8 clear", 0xfffffeff, false, 0, 0, 0, 0},
      {"bit 8 and bit 14 clear", 0xffffbeff, false, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Settings block = valid_settings();
    block[7] = 2;
    poke_settings(block);
    // This value and the 0x55 below are ones the decoder would not produce, so a missing write and
    // an unwanted one can both be told.
    poke16(kSwitchOptionField, 0x7777);
    poke8(kFifthCoinToMeter2, 0x55);
    board.reply(kRegDipSwitches, c.sw);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(func_8801ed58);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    ASSERT_EQ(r.accesses.size(), 1u) << c.name;  // one read of the switch word
    EXPECT_EQ(r.accesses[0].address, board_map::kRegDipSwitches) << c.name;
    EXPECT_EQ(peek8(kFifthCoinToMeter2), c.flag) << c.name;
    // With bit 8 clear the flag is still written, but the settings and the option field must stay
    // as they were.
    if (!c.decoded) {
      EXPECT_EQ(settings(), block) << c.name;
      EXPECT_EQ(peek16(kSwitchOptionField), 0x7777) << c.name;
      continue;
    }
    EXPECT_EQ(peek16(kSwitchOptionField), c.option) << c.name;
    const Settings now = settings();
    EXPECT_EQ(now[0], c.word0) << c.name;
    EXPECT_EQ(now[7], c.word7) << c.name;
    // The preset copy ran: row 5 is the fixture's row 1, the other rows are zeros.
    EXPECT_EQ(now[3], 30) << c.name;
    for (const u32 n : {1u, 2u, 8u, 9u, 13u, 20u, 21u}) {
      // Word 7 = 5 brings in the filled row. For 7, 23 and 30 the row is all zeros, so the earlier
      // values of these words must have been overwritten with 0.
      EXPECT_EQ(now[n], c.word7 == 5 ? kFactoryBlock[n] : 0) << c.name << " word " << n;
    }
  }
}

}  // namespace
