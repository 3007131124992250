// The shell's calls into the record store's front end: every stub run with distinct values in
// all registers against a recorder callee, the match-result transfer's calls and inline
// stores, the choice codes' two tables, the letter-entry record initialiser and the
// pass-through entry in front of the status line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "tests/gen/shell/support.h"
#include "gen/vars/fighter.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"

namespace shell_record_calls_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;
using shell_test::fill_registers;
using shell_test::Registers;

constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x88027700;

class ShellRecordCalls : public GuestTest {
 protected:
  // Call this after fill_registers and before taking a snapshot: it overwrites sp and ra, and the
  // snapshot must hold the values the function really starts with.
  void enter() {
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
  }
  // The null continuation tells a real return from a hand-over to another function. A failed
  // ASSERT here leaves this helper but not the test that called it.
  void returned(const Result& r) {
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(r.continuation, nullptr);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
};

TEST_F(ShellRecordCalls, StubsPassEveryRegisterThroughBothWays) {
  struct Case {
    const char* name;
    GuestFn stub_fn;
    GuestFn callee;  // null: none
    bool sets_a0;
    u64 a0;  // when set
  };
  // Give each callee one row at most: recorded calls add up over the loop, so a repeated callee
  // would break the check for exactly one call.
  const Case cases[] = {
      {"store open for update", func_88025f6c, func_8802eaa0, true, kit::sx32(kStoreArena)},
      {"store commit", func_88025f94, func_8802eb14, false, 0},
      {"store start-up pass", func_88025fb8, func_8802e4b0, true, kit::sx32(kStoreArena)},
      {"store copies written", func_88025e9c, func_8802ec88, true, kit::sx32(kStoreArena)},
      {"session counters reset", func_88026030, func_88030140, false, 0},
      {"empty call", func_88026054, func_8803019c, false, 0},
      {"empty inline", func_88026078, nullptr, false, 0},
      {"session-counter step", func_8802621c, func_88030400, false, 0},
      {"session-counter reset", func_880261f4, func_880301bc, true, kit::sx32(0x80000000u + 3 * 27)},
      {"session values", func_88026358, func_8803076c, true, kit::sx32(0x80000000u + 3 * 27)},
      {"session counters", func_88026380, func_88030958, true, kit::sx32(0x80000000u + 3 * 27)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_registers(ctx, 3);
    enter();
    const Registers before(ctx);
    if (c.callee != nullptr) {
      stub(c.callee, [](Context& x) { x.gpr[R::v0] = 0x1234; });
    }
    const Result r = run(c.stub_fn);
    returned(r);
    EXPECT_EQ(peek32(kStack - 8), kCaller);  // ra in the 8-byte frame
    if (c.callee == nullptr) {
      EXPECT_TRUE(before.kept_except(ctx, {}));
      continue;
    }
    ASSERT_EQ(calls_of(c.callee).size(), 1u);
    const Call& seen = calls_of(c.callee)[0];
    u64 expected[32];
    std::copy(std::begin(before.gpr), std::end(before.gpr), std::begin(expected));
    if (c.sets_a0) expected[R::a0] = c.a0;
    // The callee runs 24 bytes below the caller's stack: 8 for the frame that holds ra and 16 more
    // under it.
    expected[R::sp] = kit::sx32(kStack - 24);
    // The return address lies inside the stub and is not known here, so it is taken from the
    // recorded call. The later check that it differs from kCaller shows a real call, as a plain
    // jump would have passed kCaller on.
    expected[R::ra] = seen.gpr[R::ra];
    EXPECT_TRUE(same_registers(expected, seen.gpr));
    EXPECT_NE(seen.gpr[R::ra], kit::sx32(kCaller));
    EXPECT_TRUE(before.kept_except(ctx, c.sets_a0 ? std::initializer_list<Reg>{R::v0, R::a0}
                                                  : std::initializer_list<Reg>{R::v0}));
    EXPECT_EQ(reg(R::v0), 0x1234u);
    if (c.sets_a0) {
      EXPECT_EQ(reg(R::a0), c.a0);
    }
  }
}

TEST_F(ShellRecordCalls, MatchResultTransferHandsTheWordsOverInOrder) {
  std::vector<std::string> calls;
  // The recorders share one vector, so the order between different callees shows, not just each
  // callee's own arguments. The stack check inside them covers every call.
  auto record = [&calls](const char* name, bool with_a1) {
    return [&calls, name, with_a1](Context& c) {
      std::string line = std::string(name) + " " + std::to_string(static_cast<u32>(c.gpr[R::a0]));
      if (with_a1) line += " " + std::to_string(static_cast<u32>(c.gpr[R::a1]));
      EXPECT_EQ(c.gpr[R::sp], kit::sx32(kStack - 24)) << name;
      calls.push_back(line);
    };
  };
  stub(func_8803022c, record("count", false));
  stub(func_88030354, record("slot 0", false));
  stub(func_8803036c, record("slot 1", false));
  stub(func_88030384, record("key 0", true));
  stub(func_88030294, record("bonus", false));
  stub(func_880303c4, record("value", false));
  for (const u32 bonus : {0u, 3u}) {
    SCOPED_TRACE(bonus);
    calls.clear();
    // Words 0 to 3, 5, 7 and 8 travel as call arguments. Words 4 and 6 are stored inline, word 4
    // as its low byte, so 0x1ff arrives as 0xff. A bonus of 0 in word 7 skips its call. Afterwards
    // words 1 and 2 are zero and the others keep their values.
    write_words(kMatchResultWords, {2, 11, 12, 13, 0x1ff, 15, 16, bonus, 18, 19});
    // Cleared on each pass so that the second cannot succeed on what the first one stored.
    poke8(kPlayerRankKey + 1, 0);
    poke32(kKeyedValue + 4, 0);
    enter();
    returned(run(func_880263a8));
    std::vector<std::string> expected = {"count 2", "slot 0 11", "slot 1 12", "key 0 13 15"};
    if (bonus != 0) expected.push_back("bonus 3");
    expected.push_back("value 18");
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(peek8(kPlayerRankKey + 1), 0xff);
    EXPECT_EQ(peek32(kKeyedValue + 4), 16u);
    const u32 after[] = {2, 0, 0, 13, 0x1ff, 15, 16, bonus, 18, 19};
    for (u32 i = 0; i < 10; ++i) EXPECT_EQ(peek32(kMatchResultWords + 4 * i), after[i]) << "word " << i;
  }
}

TEST_F(ShellRecordCalls, ChoiceCodesComeFromTheJoinedOrTheOtherTable) {
  std::vector<u8> tables;
  for (u32 i = 0; i < 24; ++i) tables.push_back(static_cast<u8>(0xa0 + i));
  write_bytes(kChoiceCodeTable, tables);
  stub(func_880301a4);
  stub(func_880301b0);
  struct Case {
    s16 joined1, choice1, joined2, choice2;
    u32 code1, code2;
  };
  // The code sits at index choice when joined is exactly 1 and at 11 + choice otherwise: joined 0
  // with choice 3 gives 0xa0 + 14 = 0xae, and joined 2 also uses the second table. The choice is
  // not clamped, so joined 1 with choice 11 reads 0xab, the second table's first byte.
  const Case cases[] = {
      {1, 3, 0, 3, 0xa3, 0xae}, {0, 0, 1, 10, 0xab, 0xaa}, {2, 10, 2, 0, 0xb5, 0xab}, {1, 11, 1, 0, 0xab, 0xa0},
  };
  for (const Case& c : cases) {
    poke16(kPlayerShellBlocks + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kPlayerShellBlocks + kPlayerChoice, static_cast<u16>(c.choice1));
    poke16(kPlayer2ShellBlock + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke16(kPlayer2ShellBlock + kPlayerChoice, static_cast<u16>(c.choice2));
    enter();
    returned(run(func_88027c0c));
    EXPECT_EQ(calls_of(func_880301a4).back().reg(R::a0), c.code1);
    EXPECT_EQ(calls_of(func_880301b0).back().reg(R::a0), c.code2);
    EXPECT_EQ(calls_of(func_880301b0).back().reg(R::sp), kit::sx32(kStack - 24));
  }
}

TEST_F(ShellRecordCalls, LetterEntryRecordInitialiser) {
  constexpr u32 kRecord = 0x8803c020;
  // The numbered pattern shows which words the initialiser leaves alone: 1, 4, 5, 8 and 12 must
  // come back as they were.
  for (u32 i = 0; i < 13; ++i) poke32(kRecord + 4 * i, 0xaaaa0000 + i);
  enter();
  // The record's address arrives in v1 and not in an argument register; a0 ends up in word 10 and
  // a1 in word 9.
  set32(R::v1, kRecord);
  set32(R::a0, 0xb0000088);
  set32(R::a1, 163);
  returned(run(func_88027be0));
  const u32 expected[13] = {0, 0xaaaa0001, 0, 0, 0xaaaa0004, 0xaaaa0005, 6, 3, 0xaaaa0008, 163, 0xb0000088, 0,
                            0xaaaa000c};
  for (u32 i = 0; i < 13; ++i) EXPECT_EQ(peek32(kRecord + 4 * i), expected[i]) << "word " << i;
  // a1 comes back as 3, the value also found in word 7, so a caller cannot count on its 163
  // surviving the call.
  EXPECT_EQ(reg(R::a1), 3u);
}

TEST_F(ShellRecordCalls, TheLeadInFallsIntoTheStatusLine) {
  fill_registers(ctx, 5);
  const Registers before(ctx);
  // This run hands the next function back as the continuation instead of entering it, so the
  // registers compared are those the status line would start with. Nothing returns to a caller
  // here, which is why enter() is not used.
  const Result r = run(func_88023314);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.continuation, &func_8802331c);
  EXPECT_TRUE(before.kept_except(ctx, {}));
}

}  // namespace
