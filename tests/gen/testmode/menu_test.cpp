// The menu renderer and item editor over guest RAM, the console routines replaced by recorders:
// the item clamp and the display kinds, the preset page applying a preset once per change of
// settings word 7, the item page body, the entry list's highlight and the selected entry's
// extras, the switch notice and the preset description.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace testmode_menu_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

// The item record of six words that item() fills in and the renderer tests pass in a1. kBound
// below is the word such an item points at, so a test can watch the stored value separately from
// the record.
constexpr u32 kItem = kRecords + 0x100;
constexpr u32 kBound = kRecords + 0x200;
// A list is a count followed by that many addresses, so a count of 0 stands for no fields or no
// frames while still giving the renderer a valid address to read.
constexpr u32 kEmpty = kLists;  // a list of count 0
constexpr u32 kTexts = kRecords + 0x800;
constexpr u32 kName2 = kTexts + 0x100;  // preset 2's name and its four description texts
constexpr u32 kLines2 = kTexts + 0x180;  // preset 2's three lines

class Menu : public MenuTest {
 protected:
  Menu() {
    list(kEmpty, 0, {});
    text(kTextAfterNumber, "units");
    text(kTextAfterNumberKind3, "k3");
    text(kTextFlagSet, "on");
    text(kTextFlagClear, "off");
    text(kTextNoPreset, "none");
    text(kTextWord1Label, "W1");
    text(kTextWord2Label, "W2");
    text(kTextWord3Label, "W3");
    text(kTextSwitchNotice, "notice");
    text(kTextZeroKind6, "zero");
    text(kTextPresetModified, "*");
    // Each text carries its table and its index, so a printed "six2" shows both which settings
    // word chose the table and which slot was read.
    for (u32 i = 0; i < 5; ++i) {
      text(kTexts + 16 * i, "six" + std::to_string(i));
      poke32(kTextsBySettingsWord6 + 4 * i, kTexts + 16 * i);
      text(kTexts + 0x80 + 16 * i, "five" + std::to_string(i));
      poke32(kTextsBySettingsWord5 + 4 * i, kTexts + 0x80 + 16 * i);
    }
    // The texts lie back to back, each ended by a 0 byte, and one pointer to the first covers all
    // five. sizeof also counts the literal's own closing 0, which ends "D4".
    const char name[] = "NAME2\0D1\0D2\0D3\0D4";
    write_bytes(kName2, std::vector<u8>(name, name + sizeof name));
    // The tables hold 4-byte addresses, so offset 8 is the slot of preset 2. The other slots are
    // left unset here, and the tests use only presets 0 and 2.
    poke32(kPresetNames + 8, kName2);
    const char lines[] = "L1\0L2\0L3";
    write_bytes(kLines2, std::vector<u8>(lines, lines + sizeof lines));
    poke32(kSettingsWord7Table + 8, kLines2);
    // One signed byte for each labelled line, so "A:" goes to row 22 and "D:" to row -1. The
    // negative row shows up as "cursor 24 -1" in the expected output, which proves the byte is
    // sign-extended.
    write_bytes(kPresetLineRows, {22, 23, 24, static_cast<u8>(-1)});
    for (u32 i = 0; i < 4; ++i) {
      text(kTexts + 0x200 + 8 * i, std::string(1, static_cast<char>('A' + i)) + ":");
      poke32(kPresetLineLabels + 4 * i, kTexts + 0x200 + 8 * i);
    }
    Settings words = valid_settings();
    // Words 1, 2 and 3 differ so that each printed decimal can be traced to its word. Words 5 and
    // 6 differ so that a mix-up of the two text tables would print the wrong index. Word 7 at 0
    // means no preset.
    words[1] = 3, words[2] = 4, words[3] = 30, words[5] = 1, words[6] = 2, words[7] = 0;
    poke_settings(words);
    board.read_value = 0xffffffff;  // no input pressed, switch bit 8 reads 1
    stub(func_8801f00c);
    // The verdict is read from the member at each call, so a test can change preset_differs
    // between two drawings without replacing the stub.
    stub(func_8801f11c, [this](Context& c) { c.gpr[R::v0] = preset_differs; });
  }
  void item(u32 value_address, s32 minimum, s32 maximum, s32 kind, u32 fields = kEmpty, u32 frames = kEmpty) {
    write_words(kItem, {value_address, static_cast<u32>(minimum), static_cast<u32>(maximum), static_cast<u32>(kind),
                        fields, frames});
  }
  // The snapshot is taken after a1 is set and just before the run, because expect_kept compares
  // against it. A test that calls run() directly must take its own snapshot before using
  // expect_kept.
  Result render(u32 item_address) {
    console.clear();
    set32(R::a1, item_address);
    snapshot(before);
    return run(func_8801f66c);
  }
  void expect_kept(std::initializer_list<Reg> regs, const std::string& what) {
    for (const Reg x : regs) EXPECT_EQ(reg(x), before[x]) << what << ": register " << int{x};
  }
  static const Lines& notice() {
    static const Lines lines = {"colours 7c1f 0", "cursor 27 14", "print \"notice\""};
    return lines;
  }
  static Lines join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  u64 before[32];
  u64 preset_differs = 0;
};

TEST_F(Menu, TheItemRendererClampsTheBoundWordAndPrintsItInItsDisplayKind) {
  struct Case {
    const char* name;
    s32 minimum, maximum, kind, value;
    // What the board reads back for every address without its own reply. Bit 8 set makes kind 1
    // add the notice; the other kinds here also run with it set and print none.
    u32 switches;
    s32 stored;
    Lines printed;  // after the cursor at (26, 17)
  };
  // The bound word is limited first and the limited value is both stored and printed: 12 in 2..9
  // becomes 9. With minimum 8 and maximum 3 the maximum wins, so 5 ends as 3. Kind 6 lets 0 stand
  // below a minimum of 1 but raises -3 to a minimum of 2. Kinds 4 and 5 clamp the word too, yet
  // their text comes from the settings words. Kinds outside the list still clamp and set the
  // cursor.
  const Case cases[] = {
      {"kind 2 inside", 2, 9, 2, 5, ~0u, 5, {"decimal 5", "print \"units\""}},
      {"kind 2 below", 2, 9, 2, 1, ~0u, 2, {"decimal 2", "print \"units\""}},
      {"kind 3 above", 2, 9, 3, 12, ~0u, 9, {"decimal 9", "print \"k3\""}},
      {"kind 3 signed", -5, 5, 3, -9, ~0u, -5, {"decimal -5", "print \"k3\""}},
      {"kind 6, minimum 1 keeps 0", 1, 9, 6, 0, ~0u, 0, {"print \"zero\""}},
      {"kind 6 below", 2, 9, 6, -3, ~0u, 2, {"decimal 2", "print \"units\""}},
      {"kind 6 above", 2, 9, 6, 10, ~0u, 9, {"decimal 9", "print \"units\""}},
      {"kind 1 set, switch open", 0, 9, 1, 5, ~0u, 5, join({"print \"on\""}, notice())},
      {"kind 1 clear, switch closed", 0, 9, 1, 0, ~0x100u, 0, {"print \"off\""}},
      {"kind 1 above", 0, 1, 1, 7, ~0x100u, 1, {"print \"on\""}},
      {"kind 4 by settings word 6", 0, 9, 4, 3, ~0u, 3, {"print \"six2\""}},
      {"kind 5 by settings word 5", 0, 9, 5, -1, ~0u, 0, {"print \"five1\""}},
      {"minimum above maximum", 8, 3, 2, 5, ~0u, 3, {"decimal 3", "print \"units\""}},
      {"kind 7", 0, 9, 7, 4, ~0u, 4, {}},
      {"kind -1", 0, 9, -1, 40, ~0u, 9, {}},
  };
  for (const Case& c : cases) {
    board.read_value = c.switches;
    item(kBound, c.minimum, c.maximum, c.kind);
    poke32(kBound, static_cast<u32>(c.value));
    const Result r = render(kItem);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    // a1 is missing from this list on purpose: callers may not rely on it after an item was drawn,
    // whereas the call without an item further down does keep it.
    expect_kept({R::a0, R::a2, R::a3, R::ra, R::sp, R::s0, R::t7}, c.name);
    EXPECT_EQ(static_cast<s32>(peek32(kBound)), c.stored) << c.name;
    EXPECT_EQ(console, join({"cursor 26 17"}, c.printed)) << c.name;
  }
}

TEST_F(Menu, TheItemRendererDrawsTheItemsFieldsAndFramesAndNothingForNoItem) {
  field(kRecords, 10, 5, 0, 0, "F");
  frame(kRecords + 0x40, 0, 0, 2, 2, 1);
  list(kLists + 0x10, 1, {kRecords});
  list(kLists + 0x20, 1, {kRecords + 0x40});
  item(kBound, 0, 9, 2, kLists + 0x10, kLists + 0x20);
  poke32(kBound, 4);
  Result r = render(kItem);
  ASSERT_FALSE(r.fault);
  // Kinds 1 to 6 print in the colours of the list's last field.
  EXPECT_EQ(console, (Lines{"colours 1234 321", "cursor 9 5", "print \"F\"", "cursor 26 17", "decimal 4",
                            "print \"units\""}));
  // The frame is a one-pixel outline in colour 5 around x 14 to 27 and y 16 to 31. The field has
  // half sizes of 0, which leaves its box a single background pixel at x 80 = 8 * 10 and y 60 = 12
  // * 5.
  Pixels expected;
  for (u32 y = 16; y < 32; ++y)
    for (u32 x = 14; x < 28; ++x)
      if (x == 14 || x == 27 || y == 16 || y == 31) expected[{x, y}] = kOutline;
  expected[{80, 60}] = kBg;
  EXPECT_EQ(drawn(), expected);

  clear_page();
  r = render(0);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_TRUE(console.empty());
  EXPECT_TRUE(drawn().empty());
  expect_kept({R::a0, R::a1, R::a2, R::a3, R::ra, R::sp}, "no item");
}

TEST_F(Menu, ThePresetPageShowsThePresetAppliesItOncePerChangeAndMarksADifference) {
  // Settings words 1, 2 and 3 as the fixture set them. The three pieces of expected output are
  // kept apart because the name line and the notice fall between them and vary with the case.
  const Lines words = {"colours ffff 0", "cursor 24 17", "print \"W1\"", "decimal 3", "print \"W2\"", "decimal 4",
                       "cursor 24 18", "print \"W3\"", "decimal 30"};
  // The preset's own lines take the fixed rows 19 to 21, while the labelled lines take their rows
  // from kPresetLineRows. Each label is followed by the next of the texts stored behind the
  // preset's name.
  const Lines description = {"colours 7def 0", "cursor 24 19", "print \"L1\"", "cursor 24 20",
                             "print \"L2\"", "cursor 24 21", "print \"L3\"", "colours 3fef 0",
                             "cursor 24 22", "print \"A:\"", "print \"D1\"", "cursor 24 23", "print \"B:\"",
                             "print \"D2\"", "cursor 24 24", "print \"C:\"", "print \"D3\"", "cursor 24 -1",
                             "print \"D:\"", "print \"D4\""};
  const Lines head = {"cursor 26 17", "cursor 24 16", "colours 3e0 0"};
  item(kBound, 0, 9, 0);

  // No preset: neither applied nor tested, no description lines.
  poke32(kAppliedPreset, 0);
  Result r = render(kItem);
  ASSERT_FALSE(r.fault);
  // Without a preset both description colours are still set, but no cursor or text follows either
  // of them.
  EXPECT_EQ(console, join(join(join(join(head, {"print \"none\""}), words), notice()),
                          {"colours 7def 0", "colours 3fef 0"}));
  EXPECT_TRUE(calls_of(func_8801f00c).empty());
  EXPECT_TRUE(calls_of(func_8801f11c).empty());
  expect_kept({R::a0, R::a2, R::a3, R::ra, R::sp}, "no preset");

  // Word 7 changed to 2: applied once, then not again; a difference adds the red mark.
  poke32(kSettings + 4 * 7, 2);
  const struct {
    const char* name;
    u64 differs;
    // The total of calls so far, not the calls of this round: the recorder keeps earlier calls, so
    // a count that stays at 1 means that the later drawings did not apply the preset again.
    size_t copies;
    Lines name_line;
  } rounds[] = {
      {"first drawing after the change", 0, 1, {"print \"NAME2\""}},
      {"next drawing", 0, 1, {"print \"NAME2\""}},
      {"settings changed", 1, 1, {"print \"NAME2\"", "colours 1f 0", "print \"*\""}},
  };
  for (const auto& round : rounds) {
    preset_differs = round.differs;
    r = render(kItem);
    ASSERT_FALSE(r.fault) << round.name;
    EXPECT_EQ(peek32(kAppliedPreset), 2u) << round.name;
    EXPECT_EQ(calls_of(func_8801f00c).size(), round.copies) << round.name;
    EXPECT_EQ(console, join(join(join(join(head, round.name_line), words), notice()), description)) << round.name;
  }
  // The comparison runs at every drawing with a preset, three in all, unlike the copy. That is how
  // a later change of the settings gets its mark.
  EXPECT_EQ(calls_of(func_8801f11c).size(), 3u);
}

TEST_F(Menu, TheItemPageBodyStoresTheEditedValueAndRendersTheItem) {
  // The renderer is replaced so that only the edit and the store are tested; otherwise its own
  // clamp would also write the bound word.
  stub(func_8801f66c);
  // Forward at 9 of 1..9 wraps to 1.
  item(kBound, 1, 9, 2);
  poke32(kBound, 9);
  poke32(kMenuValue, 9);
  // Inputs are active low, so clearing bit 7 alone is a press of forward.
  board.reply(kRegInput1SoundReset, ~0x80u);
  set32(R::a1, kItem);
  snapshot(before);
  Result r = run(func_8801f61c);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(peek32(kMenuValue), 1u);
  EXPECT_EQ(peek32(kBound), 1u);
  ASSERT_EQ(calls_of(func_8801f66c).size(), 1u);
  const Call& call = calls_of(func_8801f66c)[0];
  EXPECT_EQ(call.reg(R::a0), 9u);
  EXPECT_EQ(call.reg(R::a1), kit::sx32(kItem));
  EXPECT_EQ(call.reg(R::a2), 1u);
  EXPECT_EQ(call.reg(R::a3), kit::sx32(kBound));
  expect_kept({R::a0, R::ra, R::sp}, "item page body");

  // No bound word: no input read, nothing stored or drawn.
  item(0, 1, 9, 2);
  poke32(kMenuValue, 5);
  // a1 still holds the item from the first run. The recorded access list being empty shows that
  // the missing bound word is noticed before the input is read.
  r = run(func_8801f61c);
  ASSERT_FALSE(r.fault);
  EXPECT_TRUE(r.accesses.empty());
  EXPECT_EQ(peek32(kMenuValue), 5u);
  // Still the one call of the first run, so the renderer was not reached.
  EXPECT_EQ(calls_of(func_8801f66c).size(), 1u);
}

class EntryList : public Menu {
 protected:
  static constexpr u32 kEntries = kRecords + 0x400;
  static constexpr u32 kLabels = kRecords + 0x500;
  static constexpr u32 kCommand = kRecords + 0x600;
  static constexpr u32 kExtrasFrame = kRecords + 0x680;
  static constexpr u32 kExtrasField = kRecords + 0x6c0;

  // Three entries; entry 1 has every extra: a frame, a field, a command and an item of kind 2.
  EntryList() {
    for (u32 i = 0; i < 3; ++i) {
      field(kLabels + 32 * i, static_cast<s8>(10 + i), static_cast<s8>(3 + i), 0, 0, "E" + std::to_string(i));
      // Entries lie 32 bytes apart. Word 1 is the label's field, and words 2 to 5 are the frame
      // list, the field list, the command and the item, with 0 for an extra the entry lacks.
      write_words(kEntries + 32 * i, {0xdead, kLabels + 32 * i, 0, 0, 0, 0});
    }
    frame(kExtrasFrame, 0, 0, 2, 2, 1);
    field(kExtrasField, 20, 20, 0, 0, "X");
    list(kLists + 0x10, 1, {kExtrasFrame});
    list(kLists + 0x20, 1, {kExtrasField});
    // Offset 32 + 8 is word 2 of entry 1, so these four words replace its zeros from the frame
    // list onwards.
    write_words(kEntries + 32 + 8, {kLists + 0x10, kLists + 0x20, kCommand, kItem});
    item(kBound, 0, 99, 2);
    poke32(kBound, 42);
    list(kLists + 0x40, 3, {kEntries, kEntries + 32, kEntries + 64});
    // A stale command, so that a 0 found after a drawing proves the drawing cleared it and not
    // that it was never set.
    poke32(kMenuCommand, 0x12345678);
    poke32(kMenuButtonHeld, 0);
  }
  Result draw(s32 count = 3) {
    poke32(kLists + 0x40, static_cast<u32>(count));
    console.clear();
    set32(R::a1, kLists + 0x40);
    snapshot(before);
    return run(func_8801fa8c);
  }
  // Label i drawn plain (its box on colour 0) or highlighted (its text in colour 5).
  static Lines label(u32 i, bool selected) {
    // A plain label keeps its text colour 2 and takes colour 0 as background, which in phase 1 is
    // 0x100 * 0 + 1 = 1. A highlighted one takes colour 5 for its text and keeps background 3.
    return {selected ? "colours 7c1f 321" : "colours 1234 1", "cursor " + std::to_string(8 + i) + " " + std::to_string(3 + i),
            "print \"E" + std::to_string(i) + "\""};
  }
  // The 96 bytes span all three 32-byte label records, including the colour bytes that stay at 2
  // and 3 although the labels are drawn in other colours.
  std::vector<u8> labels() { return read_bytes(kLabels, 96); }
};

TEST_F(EntryList, OnlyTheSelectedEntryIsHighlightedAndTheLabelsAreRestored) {
  const Lines extras = {"colours 1234 321", "cursor 19 20", "print \"X\"", "cursor 26 17", "decimal 42",
                        "print \"units\""};
  struct Case {
    const char* name;
    s32 value;
    u32 input;  // input word 1
    s32 selected;
  };
  // The input moves the selection before the list is drawn, so forward from 0 highlights entry 1
  // in the same drawing. A value of 3 or -1 matches no entry and is no error: the labels are all
  // drawn plain and no extras appear.
  const Case cases[] = {
      {"entry 1", 1, ~0u, 1},
      {"forward from 0 selects 1", 0, ~0x80u, 1},
      {"back from 0 stays at 0", 0, ~0x40u, 0},
      {"beyond the list", 3, ~0u, -1},
      {"negative", -1, ~0u, -1},
  };
  const std::vector<u8> records = labels();
  for (const Case& c : cases) {
    clear_page();
    poke32(kMenuValue, static_cast<u32>(c.value));
    // The repeat count and the queued replies are reset for each case, so that a press in one case
    // cannot affect the step taken in the next.
    poke32(kMenuRepeatCount, 0);
    board.replies.clear();
    board.reply(kRegInput1SoundReset, c.input);
    const Result r = draw();
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    expect_kept({R::a0, R::a1, R::ra, R::sp}, c.name);
    Lines expected;
    for (u32 i = 0; i < 3; ++i) {
      expected = join(expected, label(i, static_cast<s32>(i) == c.selected));
      // Entry 0 can be selected as well, but its extra words are 0, so only its highlight shows.
      if (static_cast<s32>(i) == c.selected && i == 1) expected = join(expected, extras);
    }
    EXPECT_EQ(console, expected) << c.name;
    EXPECT_EQ(labels(), records) << c.name;
    EXPECT_EQ(peek32(kMenuCommand), 0u) << c.name;
    // The selected entry's frame is on the page only when entry 1 is selected.
    EXPECT_EQ(peek16(kPage + 640 * 16 + 2 * 14), c.selected == 1 ? kOutline : 0) << c.name;
  }
}

TEST_F(EntryList, TheSelectedEntrysButtonPostsItsCommand) {
  poke32(kMenuValue, 1);
  board.read_value = ~0x1u;  // button 0 held; the cursor input ignores it
  const Result r = draw();
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(peek32(kMenuCommand), kCommand);
  EXPECT_EQ(peek32(kMenuButtonHeld), 1u);
}

TEST_F(EntryList, AnEmptyListDrawsNothingButRunsTheCursorInput) {
  poke32(kMenuValue, 0);
  poke32(kMenuRepeatCount, 0);
  board.reply(kRegInput1SoundReset, ~0x80u);
  const Result r = draw(0);
  ASSERT_FALSE(r.fault);
  EXPECT_TRUE(console.empty());
  // The step ends at the count minus one, 0 - 1 = -1, which selects nothing. Code that uses the
  // menu value as an index must therefore expect a negative one.
  EXPECT_EQ(static_cast<s32>(peek32(kMenuValue)), -1);  // a forward step on no entries
  EXPECT_EQ(peek32(kMenuCommand), 0u);
  expect_kept({R::a0, R::a1, R::ra, R::sp}, "empty list");
}

TEST_F(Menu, TheSwitchNoticePrintsOnlyWhileSwitchBit8ReadsOne) {
  // The two values are complements: one has only bit 8 set and the other all bits but that one, so
  // the result cannot depend on any other switch.
  for (const u32 switches : {0x100u, ~0x100u}) {
    board.read_value = switches;
    console.clear();
    snapshot(before);
    const Result r = run(func_8801fa28);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::v1), switches);
    EXPECT_EQ(console, switches == 0x100u ? notice() : Lines{}) << std::hex << switches;
    expect_kept({R::ra, R::sp, R::a2, R::a3, R::t2}, "notice");
  }
}

TEST_F(Menu, ThePresetDescriptionPrintsThreeLinesOfThePreset) {
  for (const u32 w7 : {2u, 0u}) {
    poke32(kSettings + 4 * 7, w7);
    console.clear();
    // The routine takes its arguments in t registers: the first row in t3, the column in t4 and
    // the two colours in t5 and t6.
    set32(R::t3, 17);
    set32(R::t4, 24);
    set32(R::t5, 0x7def);
    set32(R::t6, 0);
    snapshot(before);
    const Result r = run(func_8801dce4);
    ASSERT_FALSE(r.fault) << w7;
    EXPECT_EQ(r.returned_to, kCaller);
    if (w7 == 2) {
      EXPECT_EQ(console, (Lines{"colours 7def 0", "cursor 24 17", "print \"L1\"", "cursor 24 18", "print \"L2\"",
                                "cursor 24 19", "print \"L3\""}));
      // t3 moves on by one row for each printed line, 17 + 3 = 20, so a caller can continue below
      // the text. Without a preset no line is printed and it stays at 17.
      EXPECT_EQ(reg32(R::t3), 20u);
    } else {
      EXPECT_EQ(console, Lines{"colours 7def 0"});
      EXPECT_EQ(reg32(R::t3), 17u);
    }
    expect_kept({R::t4, R::ra, R::sp, R::a2, R::v0}, "description");
  }
}

}  // namespace
