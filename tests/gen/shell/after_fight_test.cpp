// A player's after-fight screen: the result stage's timer and button, the letter entry against a
// recorder of the name-entry frame that completes the record on its third call (the packing
// itself real), the caption's strings and layouts, the letter packing, and the continue
// countdown run frame by frame against an input word in RAM and recorders of its draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_after_fight_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// frame() loads kStack into sp before a call and expects it back afterwards, so a routine that
// leaves its stack frame behind fails the check.
constexpr u32 kStack = 0x88087200;
// Put in ra as the return address. It is only compared with returned_to, to show that the routine
// came back to whoever called it.
constexpr u32 kCaller = 0x88027800;
constexpr u32 kRecord = 0x8803bfec;  // player 1's letter-entry record
constexpr u32 kSlot = 0x88300000;
constexpr u32 kInputWord = 0x88300010;
// Buttons read as 0 when held, so a word of all ones means nothing is pressed. The countdown test
// holds one button with ~0x04, which clears bit 2 alone.
constexpr u32 kIdle = 0xffffffff;

// The routine under test runs for real while its callees are replaced by recorders that append a
// name to order. The tests compare that list whole, so a missing, extra or misplaced call fails
// them.
class ShellAfterFight : public GuestTest {
 protected:
  std::vector<std::string> order;
  std::vector<u32> sounds;
  // Counts the calls of the entry stub. The stub completes the record when the count equals
  // complete_on, so a test that runs several cases has to set it back to 0 before each one.
  int entry_frames = 0;
  int complete_on = 3;
  // SetUp reads this flag, so a derived fixture has to change it before it calls the base SetUp.
  bool countdown_stubbed = true;  // the builder's tests replace the countdown

  void SetUp() override {
    auto mark = [this](const char* name) { return [this, name](Context&) { order.push_back(name); }; };
    stub(func_880288c8, mark("caption"));
    if (countdown_stubbed) stub(func_88028584, mark("countdown"));
    stub(func_880220d4, mark("digit"));
    stub(func_880261c0, mark("slot"));
    stub(func_88026358, mark("values"));
    stub(func_88026380, mark("counters"));
    stub(func_880261f4, mark("reset"));
    // Stands in for one frame of the letter entry. The record address has to arrive in v1, and on
    // the third call the stub writes 1 to the delay field, which the routine under test takes as a
    // complete record.
    stub(func_88021ab0, [this](Context& c) {
      EXPECT_EQ(c.gpr[R::v1], kit::sx32(kRecord));
      order.push_back("entry");
      if (++entry_frames == complete_on) poke32(kRecord + kNameEntryDelay, 1);
    });
    // The routines find the record and the result slot through these pointers. The input word lies
    // 16 bytes past the slot, so storing a packed word in the slot does not disturb it.
    poke32(kEntryRecordPointer, kRecord);
    poke32(kEntrySlotPointer, kSlot);
    poke32(kAfterFightX, 80);
    poke32(kAfterFightInput, kInputWord);
    poke32(kInputWord, kIdle);
  }
  // Makes one call as the fight loop would for the given player, 0 or 1 in k1. The continuation is
  // cleared first so that nothing from the previous run carries over. A failed ASSERT here leaves
  // only this helper, not the test that called it.
  void frame(GuestFn fn, u32 player) {
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::k1, player);
    set32(R::gp, kResultRowList);
    const Result r = run(fn);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
  }
};

// ---- Screen builder -----------------------------------------------------------------------

TEST_F(ShellAfterFight, TheResultStageLastsItsTimerAndResetsOnlyALosersCounters) {
  struct Case {
    u32 player;
    s32 result;
    bool reset;
  };
  // A result equal to the player's number plus one is that player's win and 0 is a draw. Any other
  // value counts as a loss, even 5, and with no rows listed only a loss resets the counters.
  const Case cases[] = {{0, 2, true}, {0, 1, false}, {0, 0, false}, {0, 5, true}, {1, 1, true}, {1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "player " << c.player << " result " << c.result);
    poke32(kResultRowList, 0);
    poke32(kMatchResultWords, static_cast<u32>(c.result));
    poke8(kAfterFightStage, 0);
    poke16(kResultButtonCopy, 0);
    // The timer is a halfword inside this word. The 0xabcd above it must survive 80 decrements,
    // which shows that the routine neither borrows from the upper half nor writes to it.
    poke32(kNameEntryTimer, 0xabcd0000 + 80);
    // Calls 1 to 79 leave the stage at 0. Call 80 takes the timer from 1 to 0 and moves the stage
    // to 1 within the same call, after the caption is drawn.
    for (int call = 1; call <= 80; ++call) {
      order.clear();
      // Cleared before each call, so finding 100 afterwards proves that this very call wrote it.
      poke32(kNameEntryGridY, 0);
      frame(func_880282d8, c.player);
      ASSERT_EQ(peek32(kNameEntryGridY), 100u);
      if (call < 80) {
        ASSERT_EQ(peek8(kAfterFightStage), 0) << "call " << call;
        ASSERT_EQ(order, (std::vector<std::string>{"caption"}));
      }
    }
    EXPECT_EQ(peek8(kAfterFightStage), 1);
    EXPECT_EQ(peek32(kNameEntryTimer), 0xabcd0000u);  // only the low half counts
    EXPECT_EQ(order, c.reset ? (std::vector<std::string>{"caption", "reset"}) : (std::vector<std::string>{"caption"}));
    // The next call runs only the countdown.
    order.clear();
    frame(func_880282d8, c.player);
    EXPECT_EQ(order, (std::vector<std::string>{"countdown"}));
  }
}

TEST_F(ShellAfterFight, AButtonEndsTheResultStageAtOnce) {
  struct Case {
    u32 rows;
    u8 opening;
    s32 result;
    std::vector<std::string> order;
  };
  // With rows listed, the slot and values are drawn as the stage ends. The counters and the reset
  // then follow for a draw too, although a draw without rows resets nothing, and a set opening
  // flag brings them even for a winner.
  const Case cases[] = {
      {0, 0, 2, {"caption", "reset"}},
      {2, 0, 1, {"caption", "slot", "values"}},  // a winner's counters stay
      {2, 1, 1, {"caption", "slot", "values", "counters", "reset"}},
      {2, 0, 0, {"caption", "slot", "values", "counters", "reset"}},
  };
  for (const Case& c : cases) {
    order.clear();
    poke32(kResultRowList, c.rows);
    // The letter-entry test puts 0xffffffff here to have the entry run. With 5 in its place the
    // entry is skipped and the button decides the frame.
    poke32(kEntrySlotValue, 5);  // letters entered already
    poke8(kPanelOpeningFlag, c.opening);
    poke32(kMatchResultWords, static_cast<u32>(c.result));
    poke8(kAfterFightStage, 0);
    poke16(kResultButtonCopy, 1);
    poke16(kNameEntryTimer, 50);
    frame(func_880282d8, 0);
    EXPECT_EQ(peek8(kAfterFightStage), 1);
    // The timer still holds 50, so the button path leaves the stage without taking the frame's
    // decrement.
    EXPECT_EQ(peek16(kNameEntryTimer), 50);
    EXPECT_EQ(order, c.order);
  }
}

// The entry runs while the slot value is 0xffffffff and the record's delay is 0. When the stub
// sets the delay on the third call, that same call packs the letters, stores them, draws the rows
// and ends the stage.
TEST_F(ShellAfterFight, TheLetterEntryRunsUntilTheRecordIsComplete) {
  struct Case {
    u8 opening;
    s32 result;
    bool counters;
  };
  for (const Case& c : {Case{0, 1, false}, Case{1, 1, true}, Case{0, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << "opening " << int{c.opening} << " result " << c.result);
    // Without this the second case would start counting at 3, the stub's equality test would never
    // match, and the record would stay incomplete.
    entry_frames = 0;
    poke32(kResultRowList, 1);
    poke32(kEntrySlotValue, 0xffffffff);
    poke32(kSlot, 0xffffffff);
    poke32(kRecord + kNameEntryDelay, 0);
    // Packs to 26625: code 10 gives 1 in the low five bits, 0 stays 0 in the middle, and 35 gives
    // 26 in the top field, so 26 * 1024 + 1.
    write_bytes(kRecord + kNameEntryName, {10, 0, 35});
    poke8(kPanelOpeningFlag, c.opening);
    poke32(kMatchResultWords, static_cast<u32>(c.result));
    poke8(kAfterFightStage, 0);
    poke16(kResultButtonCopy, 0);
    poke16(kNameEntryTimer, 2);  // the entry ignores the timer's value
    for (int call = 1; call <= 2; ++call) {
      order.clear();
      frame(func_880282d8, 0);
      EXPECT_EQ(order, (std::vector<std::string>{"caption", "entry", "digit"}));
      EXPECT_EQ(peek8(kAfterFightStage), 0);
      EXPECT_EQ(peek32(kNameEntryGridY), 100u);
    }
    order.clear();
    frame(func_880282d8, 0);
    std::vector<std::string> expected = {"caption", "entry", "digit", "slot", "values"};
    if (c.counters) {
      expected.push_back("counters");
      expected.push_back("reset");
    }
    EXPECT_EQ(order, expected);
    // The packed word goes both through the slot pointer and into kEntrySlotValue. The second
    // store replaces the 0xffffffff that asked for an entry.
    EXPECT_EQ(peek32(kSlot), 26625u);
    EXPECT_EQ(peek32(kEntrySlotValue), 26625u);
    EXPECT_EQ(peek8(kAfterFightStage), 1);
    // The timer went 2, 1, 0, -1 over the three calls. It keeps counting during the entry, but
    // reaching 0 on the second call did not end the stage.
    EXPECT_EQ(static_cast<s16>(peek16(kNameEntryTimer)), -1);
  }
  // A record complete before the frame: the caption only, the timer still counting.
  poke8(kAfterFightStage, 0);
  // The slot value still asks for letters, so it is the delay of 1 alone that keeps the entry from
  // running in this frame.
  poke32(kEntrySlotValue, 0xffffffff);
  poke32(kRecord + kNameEntryDelay, 1);
  poke16(kNameEntryTimer, 7);
  order.clear();
  frame(func_880282d8, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"caption"}));
  EXPECT_EQ(peek16(kNameEntryTimer), 6);
  EXPECT_EQ(peek8(kAfterFightStage), 0);
}

// func_880260d4 takes the address of three letter codes in a0 and the destination in a1. It stores
// the packed word there and leaves it in a2 as well.
TEST_F(ShellAfterFight, LetterPacking) {
  struct Case {
    std::vector<u8> codes;
    u32 word;
  };
  // A nonzero code loses 9 and keeps its low five bits, while 0 stays 0. The first letter takes
  // the lowest field. So 5 gives -4, which is 28 in five bits, in each field of 0x739c. In the
  // last case 9 and 41 both give 0, and 255 gives 246, whose low five bits are 22.
  for (const Case& c : {Case{{10, 0, 35}, 26625}, Case{{5, 5, 5}, 0x739c}, Case{{0, 0, 0}, 0}, Case{{9, 41, 255}, 22u << 10}}) {
    write_bytes(0x88301000, c.codes);
    // A nonzero pattern in the upper half shows that the store is a full word, since the expected
    // results have nothing above bit 14.
    poke32(kSlot, 0x12345678);
    ctx.continuation = nullptr;
    set32(R::ra, kCaller);
    set32(R::a0, 0x88301000);
    set32(R::a1, kSlot);
    const Result r = run(func_880260d4);
    ASSERT_FALSE(r.fault);
    EXPECT_EQ(peek32(kSlot), c.word);
    EXPECT_EQ(reg32(R::a2), c.word);
  }
}

// ---- Result caption -----------------------------------------------------------------------

class ShellResultCaption : public GuestTest {};

TEST_F(ShellResultCaption, StringsLayoutsAndTheRows) {
  stub(func_880224e0);
  stub(func_880224cc);
  stub(func_8802c25c);
  struct Case {
    u32 player;
    s32 result;
    u32 text;
  };
  // The string depends on who is asking: result 1 is a win for player 0 and a loss for player 1.
  // An unexpected result such as 7 falls to the loss caption.
  const Case cases[] = {
      {0, 1, kOwnWinCaption}, {0, 0, kDrawCaption}, {0, 2, kLossCaption},
      {1, 2, kOwnWinCaption}, {1, 0, kDrawCaption}, {1, 1, kLossCaption}, {1, 7, kLossCaption},
  };
  for (const u8 layout : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "layout " << int{layout} << " player " << c.player << " result " << c.result);
      poke8(kCaptionLayoutFlag, layout);
      poke32(kMatchResultWords, static_cast<u32>(c.result));
      ctx.continuation = nullptr;
      set32(R::sp, kStack);
      set32(R::ra, kCaller);
      // The x base comes in through v1 and has to be 80 again on return, although both draws
      // inside the routine are given 160 in that register.
      set32(R::v1, 80);
      set32(R::k1, c.player);
      set32(R::gp, kResultRowList);
      const Result r = run(func_880288c8);
      ASSERT_FALSE(r.fault);
      EXPECT_EQ(r.returned_to, kCaller);
      EXPECT_EQ(reg32(R::ra), kCaller);
      EXPECT_EQ(reg32(R::v1), 80u);
      EXPECT_EQ(reg32(R::sp), kStack);
      // The call log grows over the whole loop, so the last entry is the one this case made. The
      // layout flag picks the draw routine as well as the height, 35 or 25.
      const Call& text = calls_of(layout == 0 ? func_880224e0 : func_880224cc).back();
      EXPECT_EQ(text.reg(R::a2), kit::sx32(c.text));
      EXPECT_EQ(text.reg(R::v1), 160u);
      EXPECT_EQ(text.reg(R::a0), layout == 0 ? 35u : 25u);
      const Call& rows = calls_of(func_8802c25c).back();
      EXPECT_EQ(rows.reg(R::a0), 55u);
      EXPECT_EQ(rows.reg(R::v1), 160u);
      EXPECT_EQ(rows.reg(R::gp), kit::sx32(kResultRowList));
    }
  }
  // With the centred layout the x base does not matter.
  poke8(kCaptionLayoutFlag, 1);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  set32(R::v1, 240);
  ASSERT_FALSE(run(func_880288c8).fault);
  EXPECT_EQ(calls_of(func_880224cc).back().reg(R::v1), 160u);
  EXPECT_EQ(reg32(R::v1), 240u);
}

// ---- Continue countdown -------------------------------------------------------------------

class ShellContinueCountdown : public ShellAfterFight {
 protected:
  // tick() empties digits and strings, so they describe a single frame. The sounds list is left
  // alone and adds up over a run until a test clears it.
  std::vector<u32> digits;
  std::vector<u32> strings;  // a2 of every string draw
  void SetUp() override {
    // Has to come before the base SetUp, which would otherwise put a stub over func_88028584, the
    // routine these tests exercise.
    countdown_stubbed = false;
    ShellAfterFight::SetUp();
    stub(func_88003e08, [this](Context& c) { sounds.push_back(static_cast<u32>(c.gpr[R::a0])); });
    stub(func_880227b8, [this](Context& c) {
      EXPECT_EQ(c.gpr[R::v1], 156u);
      EXPECT_EQ(c.gpr[R::a0], 70u);
      digits.push_back(static_cast<u32>(c.gpr[R::a2]));
    });
    // The three string routines share one log, so strings keeps the order of the draws whichever
    // routine made them.
    for (const GuestFn fn : {func_880224e0, func_880224cc, func_880224f4}) {
      stub(fn, [this](Context& c) { strings.push_back(static_cast<u32>(c.gpr[R::a2])); });
    }
    stub(func_88023208, [](Context& c) { EXPECT_EQ(c.gpr[R::a0], 95u); });
    stub(func_88028a14, [](Context& c) { EXPECT_EQ(c.gpr[R::a1], 160u); });
    poke32(kMatchResultWords, 2);  // player 1 lost
    poke32(kAfterFightChoice, 0);
    poke32(kCountdownValue, 9);
    poke32(kCountdownTicks, 0);
    // A credit count equal to the count last seen means no new credit, so the first frame does not
    // restart the digit.
    poke32(kCreditCount, 0);
    poke32(kCountdownCreditSeen, 0);
    poke32(kSettings, 0);
    poke32(kSettings + 8, 1);
    // A set latch keeps the opening sound out of the sound lists, and the one test about that
    // sound clears it again.
    poke8(kShellSoundLatch, 1);
    poke8(kCaptionLayoutFlag, 0);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
  }
  void tick(u32 player = 0) {
    digits.clear();
    strings.clear();
    // frame() does not touch v1, so the x base can be set here. A countdown frame leaves it at
    // 160, while a winner's frame returns it as 80.
    set32(R::v1, 80);
    frame(func_88028584, player);
  }
};

// For the winner the routine draws the caption and does nothing else: even the three waiting
// credits are not noted as seen, and the digit and its ticks stay put.
TEST_F(ShellContinueCountdown, AWinnerSeesOnlyTheCaption) {
  poke32(kMatchResultWords, 1);
  poke32(kCreditCount, 3);
  order.clear();
  tick();
  EXPECT_EQ(order, (std::vector<std::string>{"caption"}));
  EXPECT_EQ(peek32(kCountdownCreditSeen), 0u);
  EXPECT_EQ(peek32(kCountdownTicks), 0u);
  EXPECT_EQ(peek32(kCountdownValue), 9u);
  EXPECT_TRUE(strings.empty());
  EXPECT_EQ(reg32(R::v1), 80u);
}

TEST_F(ShellContinueCountdown, TheDigitRunsDownAndExpires) {
  // Each digit lasts 90 frames, or 18 while a button is held, five times as fast. The whole run
  // from 9 to 0 therefore takes 900 or 180 frames.
  for (const auto& [held, frames_per_tick] : {std::pair{false, 90}, std::pair{true, 18}}) {
    SCOPED_TRACE(held ? "a button held" : "no button");
    poke32(kAfterFightChoice, 0);
    poke32(kCountdownValue, 9);
    poke32(kCountdownTicks, 0);
    poke32(kSlot, 0x1111);
    poke16(kPlayerShellBlocks + kShellPlayerJoined, 1);
    poke32(kInputWord, held ? ~0x04u : kIdle);
    sounds.clear();
    int frame_number = 0;
    for (s32 digit = 9; digit >= 0; --digit) {
      for (int f = 0; f < frames_per_tick; ++f) {
        ++frame_number;
        tick();
        ASSERT_EQ(digits, std::vector<u32>{static_cast<u32>(digit)}) << "frame " << frame_number;
        ASSERT_EQ(reg32(R::v1), 160u);
        // The choice word is 0 while the countdown runs, 1 once a continue is taken and 2 when
        // time is up. The 2 may appear only on the last frame of digit 0.
        const bool expired = peek32(kAfterFightChoice) == 2;
        ASSERT_EQ(expired, digit == 0 && f + 1 == frames_per_tick) << "frame " << frame_number;
        // The digit is drawn before it is lowered. Frame 810 of the slow run still draws 1, yet
        // the stored value is already 0 when the call returns.
        if (frame_number == 9 * frames_per_tick) {
          EXPECT_EQ(peek32(kCountdownValue), 0u);
        }
      }
    }
    // Ten digits run out but only eight sounds are played. The check fixes their number and not
    // which changes stay silent.
    EXPECT_EQ(sounds, std::vector<u32>(8, 1322));
    // Expiry also takes the player out of the fight and puts 0xffffffff back in the slot in place
    // of 0x1111.
    EXPECT_EQ(peek16(kPlayerShellBlocks + kShellPlayerJoined), 0);
    EXPECT_EQ(peek32(kSlot), 0xffffffffu);
    // Later calls return at once.
    tick();
    EXPECT_TRUE(digits.empty());
    EXPECT_TRUE(strings.empty());
  }
}

// A credit count that differs from the one last seen restarts the digit within the same frame, so
// 9 is drawn although 4 was stored. Start is then honoured only if a credit is there to pay for
// it.
TEST_F(ShellContinueCountdown, ACreditPutsTheDigitBackAndPaysAContinue) {
  poke32(kCountdownValue, 4);
  poke32(kCreditCount, 1);  // a credit since the last frame
  poke32(kCountdownTicks, 20);  // the prompt shows
  tick();
  EXPECT_EQ(digits, (std::vector<u32>{9}));
  EXPECT_EQ(peek32(kCountdownCreditSeen), 1u);
  EXPECT_EQ(strings, (std::vector<u32>{kCountdownCaption, kPromptPressStart}));
  EXPECT_EQ(peek32(kAfterFightChoice), 0u);
  // Start with the credit: a continue, the cost taken.
  poke16(kPlayerShellBlocks + kStartPressed, 1);
  tick();
  EXPECT_EQ(peek32(kAfterFightChoice), 1u);
  EXPECT_EQ(peek32(kCreditCount), 0u);
  // Then the taken-continue lines, every frame.
  tick();
  EXPECT_EQ(strings, (std::vector<u32>{kCountdownCaption, kContinueTakenLine}));
  EXPECT_EQ(reg32(R::v1), 160u);
  // No credit: the press is ignored and the prompt asks for one.
  poke32(kAfterFightChoice, 0);
  // Start is still flagged as pressed from the step above and the credit is spent, so this frame
  // shows a press without means to pay.
  poke32(kCountdownTicks, 20);
  tick();
  EXPECT_EQ(peek32(kAfterFightChoice), 0u);
  EXPECT_EQ(strings, (std::vector<u32>{kCountdownCaption, kPromptInsertCoin}));
  // Player 2's start counts for player 2 only.
  poke32(kCreditCount, 1);
  // Matches the credit count, so the credit does not look new and the frame is about the start
  // button alone.
  poke32(kCountdownCreditSeen, 1);
  // Result 1 is a loss for player 2, which is what lets the countdown run for that player at all.
  poke32(kMatchResultWords, 1);
  poke16(kPlayerShellBlocks + kStartPressed, 0);
  poke16(kPlayer2ShellBlock + kStartPressed, 1);
  tick(1);
  EXPECT_EQ(peek32(kAfterFightChoice), 1u);
  EXPECT_EQ(peek32(kCreditCount), 0u);
}

TEST_F(ShellContinueCountdown, FreePlayLayoutAndTheOpeningSound) {
  // With free play on, start gives a continue at a credit count of 0, and the count stays 0
  // instead of going below it.
  poke32(kSettings, 1);
  poke32(kCountdownTicks, 20);
  poke16(kPlayerShellBlocks + kStartPressed, 1);
  tick();
  EXPECT_EQ(strings, (std::vector<u32>{kCountdownCaption, kPromptPressStart}));
  EXPECT_EQ(peek32(kAfterFightChoice), 1u);
  EXPECT_EQ(peek32(kCreditCount), 0u);
  EXPECT_TRUE(sounds.empty());

  // The centred layout: the caption at (160, 25) in style 0, the opening sound once.
  poke32(kAfterFightChoice, 0);
  poke16(kPlayerShellBlocks + kStartPressed, 0);
  // The opening sound needs both this layout and a clear latch. Playing it sets the latch, which
  // is why the second tick adds nothing to the list.
  poke8(kCaptionLayoutFlag, 1);
  poke8(kShellSoundLatch, 0);
  // The style word starts at 0 so that the 1 found after the tick is known to have been written by
  // the routine.
  poke32(kImageStyle, 0);
  tick();
  EXPECT_EQ(sounds, (std::vector<u32>{1394}));
  EXPECT_EQ(peek8(kShellSoundLatch), 1);
  EXPECT_EQ(calls_of(func_880224cc).back().reg(R::a0), 25u);
  EXPECT_EQ(calls_of(func_880224cc).back().reg(R::v1), 160u);
  EXPECT_EQ(peek32(kImageStyle), 1u);
  EXPECT_EQ(reg32(R::v1), 160u);
  tick();
  EXPECT_EQ(sounds, (std::vector<u32>{1394}));
  // The latch clear but the plain layout: no sound.
  poke8(kShellSoundLatch, 0);
  poke8(kCaptionLayoutFlag, 0);
  tick();
  EXPECT_EQ(sounds, (std::vector<u32>{1394}));
  EXPECT_EQ(peek8(kShellSoundLatch), 0);
}

}  // namespace
