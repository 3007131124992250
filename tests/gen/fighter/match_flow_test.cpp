// The match flow after the effect walk: the fighter comparison gate, the fight frame count, the
// two down-counters, the winner's bonus and the held countdown, the end bonus, and the result
// block with the computer opponent's strength before the restart.
#include <vector>

#include "tests/gen/motion/motion_fixture.h"
#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"

namespace fighter_match_flow_test {

using namespace vt;
using namespace vt::gen;
using namespace vt::motion_test;

constexpr u32 kFrame = kStack - 8;  // the two words the pass's entry pushed
constexpr u32 kSavedV1 = 0x5151;

// Runs start at the last step of the effect walk, so one run covers everything that follows the
// walk. Recorded calls add up over a whole test, which is why the cases that check calls take a
// count before the run and compare with that.
class FighterMatchFlow : public Motion {
 protected:
  FighterMatchFlow() {
    stub(func_8800bf04);
    stub(func_88002f74);
    stub(func_88003e08);
    stub(func_88000294);
    // A nonzero timer keeps both the comparison and the fight frame count from running unless a
    // test writes 0 here, so the later stages can be checked alone.
    poke32(kRoundTimer, 0x01020300);
  }

  // The walk's last step, then the flow.
  harness::Result flow() {
    poke32(kFrame, kCaller);
    poke32(kFrame + 4, kSavedV1);
    set32(R::sp, kFrame);
    // With fp on the last entry and gp at the table's end the walk has nothing more to visit, and
    // the run goes straight on into the match flow.
    set32(R::fp, kEffectTableEnd - kEffectEntrySize);
    set32(R::gp, kEffectTableEnd);
    // v1 and ra are wiped so that the values found at the exit can only have come from the two
    // words in the frame.
    set32(R::v1, 0);
    set32(R::ra, 0);
    ctx.continuation = nullptr;
    harness::Result result = run(func_880021fc, harness::Mode::Trampoline);
    EXPECT_FALSE(result.fault);
    return result;
  }
  // Holds for a run that leaves the ordinary way: both pushed words are taken back, sp is 8 higher
  // and no restart has been recorded since the test began. After a case that does restart, this
  // check would fail on the old call.
  void returned(const harness::Result& result) {
    EXPECT_EQ(result.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    EXPECT_EQ(reg32(R::v1), kSavedV1);
    EXPECT_TRUE(calls_of(func_88000294).empty());
  }
  std::vector<u32> sounds() {
    std::vector<u32> out;
    for (const harness::Call& c : calls_of(func_88003e08)) out.push_back(static_cast<u32>(c.reg(R::a0)));
    return out;
  }
};

// Both the comparison and the frame count need a timer of 0 and a zero word at kFightFlag. A
// nonzero byte +52 in record 1 then stops only the comparison; the frame count still goes on.
TEST_F(FighterMatchFlow, ComparisonGateAndFightFrames) {
  const struct {
    const char* what;
    u32 timer;
    u8 end_state;
    u8 script_block;  // byte +52 of record 1
    u32 flag_word;
    bool compares;
    bool counts;
  } cases[] = {
      {"time runs", 0x00000100, 0, 0, 0, false, false},
      {"time out", 0, 0, 0, 0, true, true},
      {"fighter busy", 0, 0, 1, 0, false, true},
      {"fight flag word", 0, 0, 0, 0x01000000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke32(kRoundTimer, c.timer);
    poke8(kRoundEndState, c.end_state);
    poke8(record(1) + kRecEntryWord, c.script_block);
    // The last case sets only the highest byte of the word, so a gate that looked at the low byte
    // alone would wrongly open.
    poke32(kFightFlag, c.flag_word);
    // The pattern is a marker: the pass that calls the comparison also clears all four bytes, and
    // the other passes must leave them as they were.
    poke32(kGameFlagBytes, 0x11223344);
    poke8(kFightFrameByte, 7);
    // One down-counter starts at 2 and must reach 1; the other starts at 0 and must stay there
    // instead of wrapping to 255.
    poke8(kEffectHoldoff, 2);
    poke8(kScriptSoundHoldoff, 0);
    const std::size_t before = calls_of(func_8800bf04).size();
    const harness::Result result = flow();
    returned(result);
    EXPECT_EQ(calls_of(func_8800bf04).size(), before + (c.compares ? 1 : 0));
    if (c.compares) {
      EXPECT_EQ(static_cast<u32>(calls_of(func_8800bf04).back().reg(R::ra)), 0x88002260u);
    }
    EXPECT_EQ(peek32(kGameFlagBytes), c.compares ? 0u : 0x11223344u);
    EXPECT_EQ(peek8(kFightFrameByte), c.counts ? 8 : 7);
    EXPECT_EQ(peek8(kEffectHoldoff), 1);
    EXPECT_EQ(peek8(kScriptSoundHoldoff), 0);
  }
}

// Both scripts are cleared only on the step that brings the count to 180, from 179. Starting at
// 180 gives 181 and leaves them alone, and 255 wraps to 0 and leaves them alone too.
TEST_F(FighterMatchFlow, ScriptsStopAtFrame180Only) {
  poke32(kRoundTimer, 0);
  poke8(record(0) + kRecEntryWord, 1);
  for (const u8 start : {179, 255, 180}) {
    SCOPED_TRACE(int{start});
    poke8(kFightFrameByte, start);
    poke32(record(0) + kRecScript, 0x88100000);
    poke32(record(1) + kRecScript, 0x88100010);
    flow();
    EXPECT_EQ(peek8(kFightFrameByte), static_cast<u8>(start + 1));
    EXPECT_EQ(peek32(record(0) + kRecScript), start == 179 ? 0u : 0x88100000u);
    EXPECT_EQ(peek32(record(1) + kRecScript), start == 179 ? 0u : 0x88100010u);
  }
}

// The timer steps only with the fight flag set and a nonzero value, and that step puts the
// countdown at 194 even when no bonus follows. Otherwise the countdown just falls from 150 to 149.
// The bonus comes on the step from 1 to 0 and needs at least 3 hits.
TEST_F(FighterMatchFlow, WinBonusAndHeldCountdown) {
  const struct {
    const char* what;
    u8 end_state;
    u8 fight_flag;
    u16 timer;
    u8 hits;
    u16 timer_after;
    u8 countdown_after;
    bool bonus;
  } cases[] = {
      {"record 0 wins, timer runs", 9, 1, 5, 3, 4, 194, false},
      {"record 0 wins, bonus now", 9, 1, 1, 3, 0, 194, true},
      {"record 1 wins, bonus now", 8, 1, 1, 4, 0, 194, true},
      {"too few hits", 9, 1, 1, 2, 0, 194, false},
      {"timer already out", 9, 1, 0, 3, 0, 149, false},
      {"no fight flag", 9, 0, 1, 3, 1, 149, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Bit 0 of the end state picks the winner: 9 gives record 0 and 8 gives record 1.
    const u32 winner = record(c.end_state & 1 ? 0 : 1);
    for (u32 n : {0u, 1u}) {
      poke32(record(n) + kRecScore, 1000);
      // The reference is the low half, 0x0190. The 0x7f00 above it would spoil the sum if the
      // whole word were read.
      poke32(record(n) + kRecScoreReference, 0x7f000190);  // reference 400
      poke8(record(n) + kRecCount, c.hits);
    }
    poke8(kRoundEndState, c.end_state);
    poke8(kFightFlag, c.fight_flag);
    poke16(kWinBonusTimer, c.timer);
    poke8(kRoundEndCountdown, 150);
    const std::size_t before = calls_of(func_88002f74).size();
    returned(flow());
    EXPECT_EQ(peek16(kWinBonusTimer), c.timer_after);
    EXPECT_EQ(peek8(kRoundEndCountdown), c.countdown_after);
    ASSERT_EQ(calls_of(func_88002f74).size(), before + (c.bonus ? 1 : 0));
    // The gain is four times the score above the reference plus 100000: 4 x (1000 - 400) + 100000
    // = 102400, so 1000 becomes 103400.
    EXPECT_EQ(static_cast<s32>(peek32(winner + kRecScore)), c.bonus ? 1000 + 4 * 600 + 100000 : 1000);
    if (!c.bonus) continue;
    const harness::Call& call = calls_of(func_88002f74).back();
    EXPECT_EQ(static_cast<u32>(call.reg(R::t2)), winner);
    // gp carries the index of the record that did not win.
    EXPECT_EQ(call.reg(R::gp), c.end_state & 1 ? 1u : 0u);
    EXPECT_EQ(call.reg(R::a3), 100u + c.hits);
    EXPECT_EQ(static_cast<u32>(call.reg(R::ra)), 0x88002374u);
  }
}

// The result block is reached when the countdown arrives at 60 or at 0. The end bonus belongs to
// the step from 101 to 100 and needs all its conditions at once: time left, no computer control, a
// zero second-bar byte and a vitality of 30720, where 30719 already fails.
TEST_F(FighterMatchFlow, CountdownAndEndBonus) {
  const struct {
    const char* what;
    u8 countdown;
    u32 timer;
    u8 computer;
    u8 second_bar;
    u16 vitality;
    bool result;
    bool bonus;
  } cases[] = {
      {"runs", 150, 1, 0, 0, 30720, false, false},
      {"wraps from 0", 0, 1, 0, 0, 30720, false, false},
      {"at 60", 61, 1, 0, 0, 30720, true, false},
      {"at 0", 1, 1, 0, 0, 30720, true, false},
      {"end bonus", 101, 1, 0, 0, 30720, false, true},
      {"no time left", 101, 0, 0, 0, 30720, false, false},
      {"computer", 101, 1, 1, 0, 30720, false, false},
      {"second bar", 101, 1, 0, 1, 30720, false, false},
      {"hurt", 101, 1, 0, 0, 30719, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(kRoundEndState, 8);  // record 1 wins
    // With the fight flag clear the countdown is not held, so each case sees it fall by exactly
    // one.
    poke8(kFightFlag, 0);
    poke8(kRoundEndCountdown, c.countdown);
    poke32(kRoundTimer, c.timer);
    const u32 winner = record(1);
    poke8(winner + kRecComputerControl, c.computer);
    poke8(winner + kRecSecondBar, c.second_bar);
    poke16(winner + kRecVitality, c.vitality);
    poke32(winner + kRecScore, 5000);
    poke8(kEndBonusFlag, 0);
    const std::size_t restarts = calls_of(func_88000294).size();
    const std::size_t sound_calls = calls_of(func_88003e08).size();
    const harness::Result result = flow();
    EXPECT_EQ(peek8(kRoundEndCountdown), static_cast<u8>(c.countdown - 1));
    EXPECT_EQ(calls_of(func_88000294).size(), restarts + (c.result ? 1 : 0));
    // The exit is checked by hand because returned() wants no restart in the whole test, and
    // earlier cases have made some.
    if (!c.result) {
      EXPECT_EQ(result.returned_to, kCaller);
      EXPECT_EQ(reg32(R::sp), kStack);
    }
    EXPECT_EQ(peek8(kEndBonusFlag), c.bonus ? 100 : 0);
    EXPECT_EQ(peek32(winner + kRecScore), c.bonus ? 105000u : 5000u);
    ASSERT_EQ(calls_of(func_88003e08).size(), sound_calls + (c.bonus ? 2 : 0));
    if (c.bonus) {
      const auto& calls = calls_of(func_88003e08);
      EXPECT_EQ(calls[sound_calls].reg(R::a0), 1517u);
      EXPECT_EQ(calls[sound_calls + 1].reg(R::a0), 3517u);
      EXPECT_EQ(static_cast<u32>(calls[sound_calls].reg(R::ra)), 0x88002408u);
      EXPECT_EQ(static_cast<u32>(calls[sound_calls + 1].reg(R::ra)), 0x88002410u);
    }
  }
}

// The strength loses 4 when a computer beats a human early in the ladder and 1 at position 9,
// gains 5 when a human beats a computer, and ends at 0 for two computers. It is a signed byte that
// wraps: -126 - 4 = -130 is stored as 126. Result kind 2 gives code 0 whatever the end state says.
TEST_F(FighterMatchFlow, ResultBlock) {
  const struct {
    const char* what;
    u8 end_state;
    u8 result_kind;
    u8 shell_sequence;
    u8 drive1;
    u8 drive2;
    u8 ladder;
    s8 strength;
    u32 code;
    s8 strength_after;
  } cases[] = {
      {"record 0 wins, humans", 9, 0, 0, 0, 0, 0, 10, 1, 10},
      {"record 1 wins, computer beats human", 8, 0, 0, 0, 1, 3, 10, 2, 6},
      {"computer beats human late in the ladder", 8, 0, 0, 0, 1, 9, 10, 2, 9},
      {"human beats computer", 9, 0, 0, 0, 1, 0, 10, 1, 15},
      {"two computers", 9, 0, 0, 1, 1, 0, -6, 1, 0},
      {"two computers, low", 9, 0, 0, 1, 1, 0, -5, 1, 0},
      {"draw: player 2 counts as the winner", 9, 2, 0, 1, 0, 0, 10, 0, 15},
      {"draw, player 2 a computer", 9, 2, 1, 0, 1, 0, 10, 0, 6},
      {"wraps below -128", 8, 0, 0, 0, 1, 0, -126, 2, 126},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    poke8(kRoundEndState, c.end_state);
    poke8(kFightFlag, 0);
    // One step takes 61 to 60, which is what leads into the result block.
    poke8(kRoundEndCountdown, 61);
    poke8(kFightResultKind, c.result_kind);
    poke8(kShellSequenceByte, c.shell_sequence);
    poke8(kPlayer1Drive, c.drive1);
    poke8(kPlayer2Drive, c.drive2);
    poke8(kLadderPosition, c.ladder);
    poke8(kOpponentStrength, static_cast<u8>(c.strength));
    poke32(record(0) + kRecScore, 111);
    poke32(record(1) + kRecScore, 222);
    poke8(record(0) + kRecBonusIndex, 5);
    poke8(record(1) + kRecBonusIndex, 7);
    const std::size_t restarts = calls_of(func_88000294).size();
    flow();
    ASSERT_EQ(calls_of(func_88000294).size(), restarts + 1);
    // sp still points at the frame, so the two pushed words have not been taken off when the
    // restart is called.
    EXPECT_EQ(static_cast<u32>(calls_of(func_88000294).back().reg(R::sp)), kFrame);
    EXPECT_EQ(peek32(kMatchResultWords), c.code);
    EXPECT_EQ(peek32(kMatchResultWords + 4), 111u);
    EXPECT_EQ(peek32(kMatchResultWords + 8), 222u);
    // A nonzero shell sequence byte puts 0 in both bonus words, while the scores are written
    // either way.
    EXPECT_EQ(peek32(kMatchResultWords + 12), c.shell_sequence ? 0u : 5u);
    EXPECT_EQ(peek32(kMatchResultWords + 16), c.shell_sequence ? 0u : 7u);
    EXPECT_EQ(static_cast<s8>(peek8(kOpponentStrength)), c.strength_after);
  }
}

}  // namespace
