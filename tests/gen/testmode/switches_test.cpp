// The input and switch screens: the decoders' flag bytes from the board's words, the switch line
// and the switch screen's lines, option and switch-bit texts and settings lines, the console
// replaced by recorders.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace testmode_switches_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

// Fills the text tables, the line table and the settings block with short distinct strings and
// values, so that each recorded print shows which table entry the screen picked.
class Switches : public MenuTest {
 protected:
  Switches() {
    for (u32 k = 0; k < 5; ++k) {
      text(kRecords + 16 * k, "option" + std::to_string(k));
      poke32(kSwitchOptionTexts + 4 * k, kRecords + 16 * k);
    }
    // One text for each combination of switch bits 0 and 1. The expected index adds 1 while bit 0
    // is open and 2 while bit 1 is open: both open gives bits3, bit 0 alone closed gives bits2,
    // both closed gives bits0.
    for (u32 k = 0; k < 4; ++k) {
      text(kRecords + 0x80 + 16 * k, "bits" + std::to_string(k));
      poke32(kSwitchBits01Texts + 4 * k, kRecords + 0x80 + 16 * k);
    }
    text(kRecords + 0x100, "off");
    text(kRecords + 0x108, "on");
    text(kTextSwitchWord0, "free play");
    text(kTextSwitchBit8, "by settings");
    text(kTextWord1Label, "W1");
    text(kTextWord2Label, "W2");
    // Entry 2 of a table of four-byte pointers, hence the offset 8. Settings word 7 is set to 2
    // below and selects this name as well as the lines hung on kSettingsWord7Table.
    text(kRecords + 0x200, "NAME2");
    poke32(kPresetNames + 8, kRecords + 0x200);
    // sizeof counts the literal's own closing NUL, so nine bytes are written and L3 ends in a NUL
    // like L1 and L2.
    const char lines[] = "L1\0L2\0L3";
    write_bytes(kRecords + 0x240, std::vector<u8>(lines, lines + sizeof lines));
    poke32(kSettingsWord7Table + 8, kRecords + 0x240);
    // Two lines: switch flag 3 at row 6, input flag 0x8803613e at row 7.
    write_words(kSwitchLineTable, {2, kRecords + 0x100, kRecords + 0x108, 6, kSwitchTestFlags + 3, kRecords + 0x100,
                                   kRecords + 0x108, 7, kInputTestFlags + 4});
    // Starts from a complete valid block and changes just the words these tests depend on; 3 and 4
    // come back as the decimals after W1 and W2.
    Settings words = valid_settings();
    words[0] = 0, words[1] = 3, words[2] = 4, words[7] = 2;
    poke_settings(words);
    // The screen names option 2 while switch flag 8 is 0; with that flag set the expected text
    // becomes option4, whatever this field holds.
    poke16(kSwitchOptionField, 2);
  }
  std::vector<u8> flags(u32 at, u32 n) { return read_bytes(at, n); }
};

TEST_F(Switches, TheDecodersSetOneByteForEachBitReadingZero) {
  // All ones everywhere: every flag 0 (the decoders clear bytes that were set).
  for (u32 i = 0; i < 33; ++i) poke8(kInputTestFlags + i, 7);
  for (u32 i = 0; i < 16; ++i) poke8(kSwitchTestFlags + i, 7);
  board.read_value = ~0u;
  ASSERT_FALSE(run(func_8801d610).fault);
  ASSERT_FALSE(run(func_8801d94c).fault);
  EXPECT_EQ(flags(kInputTestFlags, 33), std::vector<u8>(33, 0));
  EXPECT_EQ(flags(kSwitchTestFlags, 16), std::vector<u8>(16, 0));

  // W0 = 0xfffe: only 0x8803613e. Each word read once, in the order W0, W1, W2.
  board.reply(kRegInput0Video, 0xfffe);
  // W1 and W2 still read as all ones here, so the single zero bit in W0 must account for the one
  // flag that is set.
  Result r = run(func_8801d610);
  ASSERT_FALSE(r.fault);
  std::vector<u8> expected(33, 0);
  expected[4] = 1;
  EXPECT_EQ(flags(kInputTestFlags, 33), expected);
  ASSERT_EQ(r.accesses.size(), 3u);
  EXPECT_EQ(r.accesses[0].address, board_map::kRegInput0Video);
  EXPECT_EQ(r.accesses[1].address, board_map::kRegInput1SoundReset);
  EXPECT_EQ(r.accesses[2].address, board_map::kRegSoundControl);

  // One bit of each kind: W1 bit 14 (the last flag), W2 bit 3, W0 bit 12; W0 bit 15 is not decoded.
  board.reply(kRegInput0Video, ~((1u << 12) | (1u << 15)));
  board.reply(kRegInput1SoundReset, ~(1u << 14));
  board.reply(kRegSoundControl, ~(1u << 3));
  ASSERT_FALSE(run(func_8801d610).fault);
  expected = std::vector<u8>(33, 0);
  // Comparing all 33 bytes, not just these three, is what shows that the zero in W0 bit 15 leaves
  // no trace.
  expected[0x1d] = expected[0x20] = expected[0x1b] = 1;
  EXPECT_EQ(flags(kInputTestFlags, 33), expected);

  // The switch word: byte k for bit k.
  board.reply(kRegDipSwitches, ~0x8105u);
  r = run(func_8801d94c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  expected = std::vector<u8>(16, 0);
  // 0x8105 is bits 0, 2, 8 and 15. The board returns its complement, so those four bits read zero
  // and their bytes become 1.
  expected[0] = expected[2] = expected[8] = expected[15] = 1;
  EXPECT_EQ(flags(kSwitchTestFlags, 16), expected);
  EXPECT_EQ(r.accesses.size(), 1u);
}

// The routine takes the set text in a0, the clear text in v1, the row in a1 and the flag's address
// in a2. It reads the flag into a3 and leaves the chosen text in a2, so a caller must load a2
// again before the next line.
TEST_F(Switches, TheSwitchLineShowsTheSetTextForAnyNonZeroByte) {
  for (const u8 flag : {0, 1, 2, 0xff}) {
    console.clear();
    poke8(kRecords + 0x300, flag);
    set32(R::a0, kRecords + 0x108);
    set32(R::v1, kRecords + 0x100);
    set32(R::a1, 9);
    set32(R::a2, kRecords + 0x300);
    // Marker values: t2 and t3 must survive the call, as must v1, so a caller can keep its own
    // state there from one line to the next.
    set32(R::t2, 0x22), set32(R::t3, 0x33);
    const Result r = run(func_8801dd68);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(console, (Lines{"cursor 12 9", flag != 0 ? "print \"on\"" : "print \"off\""})) << int{flag};
    EXPECT_EQ(reg32(R::a2), flag != 0 ? kRecords + 0x108 : kRecords + 0x100);
    EXPECT_EQ(reg32(R::a3), flag);
    EXPECT_EQ(reg32(R::v1), kRecords + 0x100);
    EXPECT_EQ(reg32(R::t2), 0x22u);
    EXPECT_EQ(reg32(R::t3), 0x33u);
  }
}

TEST_F(Switches, TheSwitchScreenFollowsTheSwitchesAndTheSettings) {
  // Both line-table entries print before anything else: switch flag 3 is 0 and shows off, input
  // flag 4 is 2 and shows on, since any non-zero byte counts as set.
  const Lines head = {"colours ffff 0", "cursor 12 6", "print \"off\"", "cursor 12 7", "print \"on\"", "cursor 12 21",
                      "colours 3e0 0"};
  const Lines preset = {"print \"NAME2\"", "colours 3e0 0", "cursor 12 18", "print \"W1\"", "decimal 3", "cursor 12 19",
                        "print \"W2\"", "decimal 4", "colours 7def 0", "cursor 24 17", "print \"L1\"", "cursor 24 18",
                        "print \"L2\"", "cursor 24 19", "print \"L3\""};
  struct Case {
    const char* name;
    std::vector<u8> switch_flags;  // bytes 0, 1 and 8
    u32 word0, word7;
    const char* option;
    const char* bits;
    Lines settings;
  };
  // The cases fix the precedence for the settings part: word 0 wins over switch bit 8, and bit 8
  // wins over the preset. The third case has all three and prints free play. With none of them,
  // nothing follows the colour change.
  const Case cases[] = {
      {"all open, a preset", {0, 0, 0}, 0, 2, "option2", "bits3", preset},
      {"bit 8 closed", {0, 0, 1}, 0, 2, "option4", "bits3", {"cursor 12 17", "colours 1f 0", "print \"by settings\""}},
      {"word 0 set", {1, 0, 1}, 1, 2, "option4", "bits2", {"print \"free play\""}},
      {"bits 0 and 1 closed, no preset", {1, 1, 0}, 0, 0, "option2", "bits0", {}},
  };
  for (const Case& c : cases) {
    console.clear();
    // The flag bytes are poked directly, without running a decoder, so 1 here means a switch bit
    // that reads zero.
    poke8(kSwitchTestFlags, c.switch_flags[0]);
    poke8(kSwitchTestFlags + 1, c.switch_flags[1]);
    poke8(kSwitchTestFlags + 8, c.switch_flags[2]);
    poke8(kSwitchTestFlags + 3, 0);
    poke8(kInputTestFlags + 4, 2);
    poke32(kSettings, c.word0);
    poke32(kSettings + 28, c.word7);
    const Result r = run(func_8801daf0);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    EXPECT_EQ(reg32(R::sp), kStack) << c.name;
    Lines expected = head;
    // These six lines are common to the four cases. The bit 8 case sets the cursor and colour once
    // more before its text, which is why its own list starts with the same two lines.
    for (const std::string& line : {std::string("print \"") + c.option + "\"", std::string("colours 1f 0"),
                                   std::string("cursor 12 4"), std::string("print \"") + c.bits + "\"",
                                   std::string("cursor 12 17"), std::string("colours 1f 0")})
      expected.push_back(line);
    expected.insert(expected.end(), c.settings.begin(), c.settings.end());
    EXPECT_EQ(console, expected) << c.name;
  }
}

}  // namespace
