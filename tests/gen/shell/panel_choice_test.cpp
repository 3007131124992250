// After a game: the choice of the panel loop with its pushed frame, the pairing statistics of a
// two-player game and the audit of a one-player fight (whole audit_table compared, so a stray
// cell shows), the per-player lists against a recorder of the front end's counter step, and
// the status value's hand-over.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_panel_choice_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8802aabc;
// Eleven rows of 88 bytes, each with eleven 8-byte cells: 11 * 88 = 968. The last cell, row 10 and
// column 10, starts at 960 and ends exactly at the table's end.
constexpr u32 kTableBytes = 968;

// Each test seeds the choices, match result and audits, calls enter() and runs one routine from a
// known stack and return address. The audit tests also keep a host copy of the table, apply the
// expected additions to it with add16, and compare all 968 bytes after the run.
class ShellPanelChoice : public GuestTest {
 protected:
  void enter() {
    // Cleared before each run, so a continuation found afterwards comes from that run and not from
    // the case before it.
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  void choices(u16 first, u16 second) {
    poke16(kPlayerShellBlocks + kPlayerChoice, first);
    poke16(kPlayer2ShellBlock + kPlayerChoice, second);
  }
  // Byte offset of a cell of four halfwords. The tests below expect the fight count at +0, wins at
  // +2, pairings at +4 and credited pairings at +6. Row 2, column 5 is 176 + 40 = 216, while the
  // reverse order, row 5, column 2, is 456.
  static u32 cell(u32 row, u32 column) { return 88 * row + 8 * column; }
  void add16(std::vector<u8>& table, u32 offset, u16 amount) {
    // The sum is cut back to 16 bits, so 0xffff plus 1 gives 0 with no carry into the next
    // halfword, as the tests expect of the guest's counters. An amount of 0 leaves the cell as it
    // was.
    const u16 value = static_cast<u16>(read_le<u16>(table.data() + offset) + amount);
    write_le<u16>(table.data() + offset, value);
  }
  // A table whose halfwords all differ, so that a write into the wrong cell shows.
  std::vector<u8> fill_table() {
    // The values run from 0x100 to 0x4c6 in steps of 2, all even, so a halfword counted up by one
    // cannot equal any other cell's starting value.
    for (u32 i = 0; i < kTableBytes; i += 2) poke16(kAuditTable + i, static_cast<u16>(0x100 + i));
    return read_bytes(kAuditTable, kTableBytes);
  }
  void audits(std::initializer_list<std::pair<u32, u32>> words) {
    for (const auto& [offset, value] : words) poke32(kAudits + offset, value);
  }
};

TEST_F(ShellPanelChoice, TheJoinedWordsPickTheLoopAndTheFavouredWordTheSelectionShown) {
  struct Case {
    u16 joined1, joined2;
    u32 favoured;
    bool two_player;
    u16 shown;
  };
  // The two-player loop is expected where the joined words add up to 2: 2+0 picks it, 1+2 does
  // not. The selection shown is player 1's choice, 3, only for a favoured word of 1; both 2 and 0
  // give player 2's choice, 8.
  const Case cases[] = {
      {1, 1, 1, true, 3}, {1, 1, 2, true, 8}, {2, 0, 1, true, 3},  {1, 2, 1, false, 3},
      {1, 0, 2, false, 8}, {0, 1, 0, false, 8}, {0, 0, 1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.joined1 << "+" << c.joined2 << " favoured " << c.favoured);
    choices(3, 8);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, c.joined1);
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, c.joined2);
    poke32(kMatchResultWords, c.favoured);
    poke16(kSelectionNumber, 0xffff);
    enter();
    const Result r = run(func_8802badc);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.continuation, c.two_player ? &func_88027cf4 : &func_88027628);
    EXPECT_EQ(peek16(kSelectionNumber), c.shown);
    // The routine leaves its caller's return address in an 8-byte frame and does not release it.
    // The chosen loop has to pop that frame itself, so the stack pointer must still be 8 lower
    // here.
    EXPECT_EQ(reg32(R::sp), kStack - 8);
    EXPECT_EQ(peek32(kStack - 8), kCaller);
  }
}

TEST_F(ShellPanelChoice, PairingStatisticsCountBothOrdersAndCreditTheFavouredSide) {
  struct Case {
    u32 favoured;
    u16 first, second;  // the players' choices
    u32 row, column;  // the cell whose +6 can count: the favoured side's choice first
    bool credited;
    bool wrap;  // the counted cell's +4 at 65535
    bool free_play;
  };
  // A favoured word of 0 takes the same cell as 2, player 2's choice first, but earns no credit.
  // Choices 4 and 4 make both orders fall on one cell, whose +4 then rises by two. Choices 10 and
  // 0 use the table's outermost row and column.
  const Case cases[] = {
      {1, 2, 5, 2, 5, true, false, false}, {2, 2, 5, 5, 2, true, false, true},
      {0, 2, 5, 5, 2, false, false, false}, {1, 4, 4, 4, 4, true, false, false},
      {1, 10, 0, 10, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "favoured " << c.favoured << " choices " << c.first << "," << c.second);
    choices(c.first, c.second);
    poke32(kMatchResultWords, c.favoured);
    poke32(kSecondsCounter, 0x90000010);
    poke32(kSettings, c.free_play ? 1 : 0);
    audits({{0x10, 7}, {0x30, 0x80000000}, {0x3c, 5}, {0x4c, 20}, {0x38, 33}, {0x0c, 44}});
    std::vector<u8> expected = fill_table();
    if (c.wrap) {
      // The +6 halfword follows directly, so a 32-bit addition at +4 would carry into it. The
      // expected table allows +6 only its own credit.
      poke16(kAuditTable + cell(c.row, c.column) + 4, 0xffff);
      write_le<u16>(expected.data() + cell(c.row, c.column) + 4, 0xffff);
    }
    add16(expected, cell(c.row, c.column) + 4, 1);
    add16(expected, cell(c.row, c.column) + 6, c.credited ? 1 : 0);
    add16(expected, cell(c.column, c.row) + 4, 1);
    stub(func_88020d30);
    // Calls are counted as a difference, because the same recorder serves every case of the loop.
    const std::size_t saves = calls_of(func_88020d30).size();
    enter();
    const Result r = run(func_8802c2e0);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(read_bytes(kAuditTable, kTableBytes), expected);
    if (c.wrap) { EXPECT_EQ(peek16(kAuditTable + cell(c.row, c.column) + 4), 0); }
    // 0x80000000 + 0x90000010 overflows 32 bits and leaves 0x10000010. The word at 0x3c takes the
    // same seconds from 5 to 0x90000015, so the seconds must be added as an unsigned word.
    EXPECT_EQ(peek32(kAudits + 0x30), 0x10000010u);
    EXPECT_EQ(peek32(kAudits + 0x3c), 0x90000015u);
    EXPECT_EQ(peek32(kAudits + 0x10), 8u);
    EXPECT_EQ(peek32(kAudits + 0x4c), c.free_play ? 21u : 20u);
    // The words at 0x38 and 0x0c belong to the one-player fight audit below and must not move
    // here.
    EXPECT_EQ(peek32(kAudits + 0x38), 33u);
    EXPECT_EQ(peek32(kAudits + 0x0c), 44u);
    EXPECT_EQ(calls_of(func_88020d30).size(), saves + 1);
  }
}

TEST_F(ShellPanelChoice, FightAuditCountsTheFightInThePlayersRowAndALossInTheAudits) {
  struct Case {
    u16 side;
    u32 winner;
    bool free_play;
    bool won;
  };
  // A win is a winner word equal to the side. Side 7 with no winner shows that any side but 1 uses
  // player 2's choice as the row, and that a fight without a winner is audited as a loss.
  const Case cases[] = {
      {1, 1, false, true}, {1, 2, true, false}, {1, 0, false, false}, {2, 2, true, true},
      {2, 1, false, false}, {2, 1, true, false}, {7, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "side " << c.side << " winner " << c.winner << " free " << c.free_play);
    choices(4, 7);
    poke16(kFightPlayerSide, c.side);
    poke32(kMatchResultWords, c.winner);
    poke32(kSecondsCounter, 300);
    poke32(kSettings, c.free_play ? 1 : 0);
    audits({{0x0c, 10}, {0x30, 0xffffff00}, {0x38, 1}, {0x3c, 2}, {0x4c, 3}, {0x10, 4}});
    std::vector<u8> expected = fill_table();
    // The panel player's own choice is the row: with choices 4 and 7, side 1 counts at 352 + 56 =
    // 408 and the others at 616 + 32 = 648.
    const u32 at = c.side == 1 ? cell(4, 7) : cell(7, 4);
    poke16(kAuditTable + at, 0xffff);  // the fight count wraps
    write_le<u16>(expected.data() + at, 0);
    add16(expected, at + 2, c.won ? 1 : 0);
    stub(func_88020d30, [](Context& cx) { cx.gpr[R::v0] = 0x55; });
    const std::size_t saves = calls_of(func_88020d30).size();
    enter();
    const Result r = run(func_8802c40c);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    // The last callee's result must reach the caller, so v0 may not be overwritten on the way out.
    EXPECT_EQ(reg(R::v0), 0x55u);
    EXPECT_EQ(read_bytes(kAuditTable, kTableBytes), expected);
    // 0xffffff00 + 300 wraps to 44, written here as 300 - 0x100.
    EXPECT_EQ(peek32(kAudits + 0x30), 300u - 0x100u);
    EXPECT_EQ(peek32(kAudits + 0x38), 301u);
    EXPECT_EQ(peek32(kAudits + 0x0c), c.won ? 10u : 11u);
    // This count needs both a loss and free play; a win under free play leaves it at 3.
    EXPECT_EQ(peek32(kAudits + 0x4c), !c.won && c.free_play ? 4u : 3u);
    EXPECT_EQ(peek32(kAudits + 0x3c), 2u);
    EXPECT_EQ(peek32(kAudits + 0x10), 4u);
    EXPECT_EQ(calls_of(func_88020d30).size(), saves + 1);
  }
}

// Runs the list builder against a recorder that answers for each number asked. Keeping the numbers
// asked apart from the numbers listed lets a test tell a number that was never asked from one that
// was asked and then left out.
class ShellPanelLists : public GuestTest {
 protected:
  std::vector<u32> asked;
  std::vector<u32> list(u32 player, u32 favoured, bool (*accepts)(u32)) {
    asked.clear();
    stub(func_8802621c, [this, player, accepts](Context& cx) {
      EXPECT_EQ(cx.gpr[R::a0], player);
      const u32 n = static_cast<u32>(cx.gpr[R::a1]);
      asked.push_back(n);
      cx.gpr[R::v0] = accepts(n) ? 1 : 0;
    });
    const u32 at = player == 0 ? kResultRowList : kSecondResultRowList;
    // One count word and sixteen entry words. Filled with ones, they show any entry written past
    // the count.
    for (u32 i = 0; i < 17; ++i) poke32(at + 4 * i, 0xffffffff);
    poke32(kMatchResultWords, favoured);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::k1, player);
    set32(R::gp, at);
    const Result r = run(func_88026240);
    // Non-fatal checks, since the fatal googletest macros cannot be used in a function that
    // returns a value.
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    std::vector<u32> numbers;
    const u32 count = peek32(at);
    for (u32 i = 0; i < count && i < 16; ++i) {
      // Each entry is a whole word holding a small number, so its upper halfword must have been
      // cleared from 0xffff.
      EXPECT_EQ(peek16(at + 6 + 4 * i), 0);
      numbers.push_back(peek16(at + 4 + 4 * i));
    }
    EXPECT_EQ(peek32(at + 4 + 4 * count), 0xffffffffu);  // nothing past the count
    return numbers;
  }
};

TEST_F(ShellPanelLists, TheFavouredPlayerIsAskedOneAndFiveOnTheOtherOneToSixteenWithoutThreeAndFour) {
  std::vector<u32> all;
  for (u32 n = 1; n <= 16; ++n) all.push_back(n);
  std::vector<u32> favoured_asked = {1};
  for (u32 n = 5; n <= 16; ++n) favoured_asked.push_back(n);
  std::vector<u32> other_listed = {1, 2};
  for (u32 n = 5; n <= 16; ++n) other_listed.push_back(n);

  auto everything = [](u32) { return true; };
  for (u32 player = 0; player < 2; ++player) {
    SCOPED_TRACE(player);
    // The favoured word counts players from 1: for player 0 own is 1 and rival 2, for player 1 own
    // is 2 and rival 1.
    const u32 own = player + 1, rival = 2 - player;
    EXPECT_EQ(list(player, own, everything), favoured_asked);
    EXPECT_EQ(asked, favoured_asked);
    EXPECT_EQ(list(player, rival, everything), other_listed);
    // Numbers 3 and 4 are asked, and accepted, yet stay out of the list; a favoured word of 0
    // gives the same list as a rival's win.
    EXPECT_EQ(asked, all);
    EXPECT_EQ(list(player, 0, everything), other_listed);
  }
  auto even = [](u32 n) { return n % 2 == 0; };
  // Player 0 is not favoured, so 2 is listed and 4 dropped although accepted. For player 1, the
  // favoured one, 2 is never asked.
  EXPECT_EQ(list(0, 2, even), (std::vector<u32>{2, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(list(1, 2, even), (std::vector<u32>{6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(list(1, 1, [](u32) { return false; }), std::vector<u32>{});
}

TEST_F(ShellPanelLists, TheHandOverPassesTheWordAtTheSlotPointer) {
  stub(func_8803074c);
  poke32(kEntrySlotPointer, 0x88300000);
  // The top bit is set so that the sign extension of the loaded word into the 64-bit argument
  // register shows.
  poke32(0x88300000, 0xfedc1234);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  set32(R::k1, 1);
  const Result r = run(func_880261c0);
  ASSERT_FALSE(r.fault);
  ASSERT_EQ(calls_of(func_8803074c).size(), 1u);
  const Call& call = calls_of(func_8803074c)[0];
  EXPECT_EQ(call.reg(R::a0), 1u);
  EXPECT_EQ(call.reg(R::a1), kit::sx32(0xfedc1234));
  // At the call the routine holds a 24-byte frame, which it must have released by the time it
  // returns.
  EXPECT_EQ(static_cast<u32>(call.reg(R::sp)), kStack - 24);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
}

}  // namespace
