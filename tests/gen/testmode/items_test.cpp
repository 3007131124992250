// The item tables of the menu pages, the console routines replaced by recorders and the icons on
// the real draw page: the text items with their values, the time and the halfword pair, the
// ratio without a divisor, icons of every number, field and button items, routine items through
// the function table, and the walk over a table.
#include "tests/gen/testmode/menu_fixture.h"
#include "gen/vars/testmode.h"

namespace testmode_items_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::testmode_test;

using Lines = std::vector<std::string>;

constexpr u32 kItem = kRecords + 0x100;
constexpr u32 kWords = kRecords + 0x200;  // the value words
constexpr u32 kFlags = kRecords + 0x300;  // the flag and icon bytes
constexpr u32 kMissing = 0x88001238;  // no entry of the function table

class Items : public MenuTest {
 protected:
  Items() { text(kTimeSeparator, ":"); }
  // An item of `type` at column or x 12, row or y 7, in colour 2, over the value words.
  void item(u32 at, u32 type, u32 x = 12, u32 y = 7, u32 colour = 2) {
    write_words(at, {type, x, y, colour, kWords, kWords + 4, kWords + 8});
  }
  Result draw(u32 at) {
    console.clear();
    set32(R::a2, at);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    return run(func_88020084);
  }
  u64 before[32];
};

TEST_F(Items, TextItemsPrintTheirValueAtTheirPlaceInTheirColour) {
  struct Case {
    const char* name;
    u32 type;
    std::vector<u32> words;  // value, value2, value3
    Lines printed;  // after the cursor and the colours
  };
  const Lines time_3725 = {"decimal 1", "print \":\"", "decimal 2", "print \":\"", "decimal 0", "decimal 5"};
  const Lines time_59 = {"decimal 0", "print \":\"", "decimal 0", "print \":\"", "decimal 59"};
  const Case cases[] = {
      {"word", 0, {0xfffffff6, 0, 0}, {"decimal -10"}},
      {"sum", 5, {40, 2, 0}, {"decimal 42"}},
      {"ratio", 7, {10, 5, 46}, {"decimal 3"}},
      {"ratio of a negative", 7, {4, 0, static_cast<u32>(-9)}, {"decimal -2"}},
      {"ratio without a divisor", 7, {0, 0, 46}, {"decimal 0"}},
      {"pair of counts", 6, {0x00070003, 0, 0}, {"decimal 3", "cursor 19 7", "decimal 7"}},
      {"time 3725", 8, {3725, 0, 0}, time_3725},
      {"time 59", 8, {59, 0, 0}, time_59},
      {"time 36000 + 610", 8, {36610, 0, 0}, {"decimal 10", "print \":\"", "decimal 10", "print \":\"", "decimal 10"}},
  };
  for (const Case& c : cases) {
    item(kItem, c.type);
    write_words(kWords, {c.words[0], c.words[1], c.words[2]});
    const Result r = draw(kItem);
    ASSERT_FALSE(r.fault) << c.name;
    EXPECT_EQ(r.returned_to, kCaller) << c.name;
    for (const Reg x : {R::a0, R::a1, R::ra, R::sp, R::s0, R::t3}) EXPECT_EQ(reg(x), before[x]) << c.name << " " << int{x};
    Lines expected = {"cursor 12 7", "colours 1234 0"};
    expected.insert(expected.end(), c.printed.begin(), c.printed.end());
    EXPECT_EQ(console, expected) << c.name;
  }

  // The audits' balance: word 2 minus words 0 and 1.
  write_words(kAudits, {30, 12, 100});
  item(kItem, 9, 3, 4, 5);
  ASSERT_FALSE(draw(kItem).fault);
  EXPECT_EQ(console, (Lines{"cursor 3 4", "colours 7c1f 0", "decimal 58"}));
}

TEST_F(Items, AnIconItemPaintsTheMaskOfItsNumber) {
  // Mask k paints byte (row, column) when (row + column + k) % 3 == 0 (icon 1 also the
  // top-left corner), so the three differ.
  for (u32 k = 0; k < 3; ++k)
    for (u32 i = 0; i < 400; ++i) poke8(kItemIconMasks + 400 * k + i, (i / 20 + i % 20 + k) % 3 == 0 ? 0x80 : 0);
  poke8(kItemIconMasks + 400, 1);
  constexpr u16 kColour = 0x5ab5;
  for (const s8 number : {0, 1, 2, 3, -1}) {
    clear_page();
    write_words(kItem, {1, 100, 50, kColour, kFlags});
    poke8(kFlags, static_cast<u8>(number));
    const Result r = draw(kItem);
    ASSERT_FALSE(r.fault) << int{number};
    for (const Reg x : {R::a0, R::a1, R::ra, R::sp}) EXPECT_EQ(reg(x), before[x]) << int{number};
    Pixels expected;
    if (number >= 0 && number <= 2)
      for (u32 row = 0; row < 20; ++row)
        for (u32 col = 0; col < 20; ++col)
          if (peek8(kItemIconMasks + 400 * static_cast<u32>(number) + 20 * row + col) != 0)
            expected[{90 + col, 50 + row}] = kColour;
    EXPECT_EQ(drawn(), expected) << int{number};
    EXPECT_TRUE(console.empty());
  }
  EXPECT_EQ(peek16(kPage + 640 * 50 + 2 * 90), 0);  // icon -1 drew nothing
}

TEST_F(Items, TheIconKeepsA2AndStartsTenPixelsLeftOfItsCentre) {
  for (u32 i = 0; i < 400; ++i) poke8(kItemIconMasks + 800 + i, 1);
  set32(R::a0, 10), set32(R::a1, 220), set32(R::a2, 0x12347fff), set32(R::a3, 2);
  std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
  const Result r = run(func_88020450);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(drawn(), rect(0, 220, 20, 20, 0x7fff));
  for (const Reg x : {R::a2, R::ra, R::sp, R::t3, R::s0}) EXPECT_EQ(reg(x), before[x]) << int{x};
}

TEST_F(Items, FieldAndButtonItemsActOnlyWhileTheirFlagBytesAreSet) {
  field(kRecords, 10, 5, 0, 0, "F");
  constexpr u32 kCommand = kRecords + 0x40;
  struct Case {
    u8 first, second;
  };
  for (const Case c : {Case{1, 1}, Case{1, 0}, Case{0, 2}, Case{0xff, 0x80}}) {
    const std::string name = std::to_string(c.first) + "," + std::to_string(c.second);
    poke8(kFlags, c.first);
    poke8(kFlags + 1, c.second);
    // Field item: the field at x while the byte at y is set.
    clear_page();
    write_words(kItem, {3, kRecords, kFlags + 1, 0});
    ASSERT_FALSE(draw(kItem).fault) << name;
    EXPECT_EQ(console, c.second != 0 ? (Lines{"colours 1234 321", "cursor 9 5", "print \"F\""}) : Lines{}) << name;
    // Button item: the command posted while both bytes are set.
    poke32(kMenuCommand, 0);
    poke32(kMenuButtonHeld, 0);
    write_words(kItem, {4, kFlags, kFlags + 1, kCommand});
    ASSERT_FALSE(draw(kItem).fault) << name;
    const bool posts = c.first != 0 && c.second != 0;
    EXPECT_EQ(peek32(kMenuCommand), posts ? kCommand : 0u) << name;
    EXPECT_EQ(peek32(kMenuButtonHeld), posts ? 1u : 0u) << name;
    for (const Reg x : {R::a0, R::a1, R::ra, R::sp}) EXPECT_EQ(reg(x), before[x]) << name;
  }
}

TEST_F(Items, ARoutineItemRunsItsRoutineThroughTheFunctionTable) {
  // The disk-text screen stands for any routine an item names; it may change a0 and a1.
  stub(func_8801dda4, [](Context& c) {
    c.gpr[R::a0] = 0xbad;
    c.gpr[R::a1] = 0xbad;
  });
  write_words(kItem, {22, 0x8801dda4});
  Result r = draw(kItem);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  ASSERT_EQ(calls_of(func_8801dda4).size(), 1u);
  EXPECT_EQ(calls_of(func_8801dda4)[0].reg(R::a2), kit::sx32(kItem));
  EXPECT_EQ(calls_of(func_8801dda4)[0].reg(R::t0), kit::sx32(0x8801dda4));
  for (const Reg x : {R::a0, R::a1, R::ra, R::sp}) EXPECT_EQ(reg(x), before[x]) << int{x};

  write_words(kItem, {22, kMissing});
  r = draw(kItem);
  ASSERT_TRUE(r.fault);
  EXPECT_EQ(r.fault->kind, Fault::Unsupported);
  EXPECT_EQ(r.fault->address, kMissing);
}

TEST_F(Items, TheWalkDrawsEveryItemInOrderAndKeepsItsPlaceAcrossThem) {
  constexpr u32 kTable = kLists + 0x40;
  write_words(kWords, {7});
  item(kItem, 0, 1, 1);
  item(kItem + 0x20, 2);  // a type outside the list: nothing
  item(kItem + 0x40, 0, 2, 2);
  for (const s32 count : {3, 0, -2}) {
    list(kTable, count, {kItem, kItem + 0x20, kItem + 0x40});
    console.clear();
    set32(R::a1, kTable);
    set32(R::a2, 0x5555);
    std::copy(std::begin(ctx.gpr), std::end(ctx.gpr), before);
    const Result r = run(func_88020040);
    ASSERT_FALSE(r.fault) << count;
    EXPECT_EQ(r.returned_to, kCaller) << count;
    for (const Reg x : {R::a0, R::ra, R::sp}) EXPECT_EQ(reg(x), before[x]) << count;
    if (count == 3) {
      EXPECT_EQ(console, (Lines{"cursor 1 1", "colours 1234 0", "decimal 7", "cursor 2 2", "colours 1234 0", "decimal 7"}));
      EXPECT_EQ(reg32(R::a1), kTable + 16);
      EXPECT_EQ(reg32(R::a2), kItem + 0x40);
    } else {
      EXPECT_TRUE(console.empty()) << count;
      EXPECT_EQ(reg32(R::a2), 0x5555u) << count;
    }
  }
}

}  // namespace
