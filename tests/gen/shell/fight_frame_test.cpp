// The fight-frame sequence driver against a recording board that answers the input words, with
// recorders for the sprite-bank draw, the screen capture, the audit save, the session-counter
// stub and the sound sender: a whole demonstration run to its end, the ways a demonstration
// ends early, and the join of a waiting player in a players' fight.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/board.h"
#include "gen/vars/display.h"
#include "gen/vars/kernel.h"
#include "gen/vars/opponent.h"
#include "gen/vars/shell.h"
#include "gen/vars/testmode.h"

namespace shell_fight_frame_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// A normal return has to restore this value. The choice tail is entered with sp 8 bytes below it
// and the caller's address saved there.
constexpr u32 kStack = 0x88087200;
constexpr u32 kCaller = 0x8800b6a0;
constexpr u32 kP1 = kPlayerShellBlocks;
constexpr u32 kP2 = kPlayer2ShellBlock;
constexpr u32 kBank = 0x88300000;

struct Draw {
  u32 x, y, image;
  // Lets the tests compare whole vectors of draws, so a frame's draws are checked for number and
  // order as well as content.
  bool operator==(const Draw&) const = default;
};
// Found by the test library through the type's namespace, so a failed comparison prints
// coordinates and not raw bytes.
std::ostream& operator<<(std::ostream& out, const Draw& d) {
  return out << "{" << d.x << ", " << d.y << ", image " << d.image << "}";
}

class ShellFightFrame : public GuestTest {
 protected:
  std::vector<Draw> draws;
  std::vector<u32> sounds;
  std::vector<u32> captures;  // s4 of each capture

  void SetUp() override {
    // The bank address and the 74 in gp are the same for each prompt, so they are checked here,
    // and just the position and image are recorded.
    stub(func_88025ac8, [this](Context& c) {
      EXPECT_EQ(c.gpr[R::a2], kit::sx32(kBank));
      EXPECT_EQ(c.gpr[R::gp], 74u);
      draws.push_back({static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]), static_cast<u32>(c.gpr[R::a1])});
    });
    stub(func_88003e08, [this](Context& c) { sounds.push_back(static_cast<u32>(c.gpr[R::a0])); });
    stub(func_88020ea0, [this](Context& c) { captures.push_back(static_cast<u32>(c.gpr[R::s4])); });
    stub(func_88020d30);
    stub(func_880261f4);
    // Input bits read 0 when held, so all ones is an idle board. A test overrides single registers
    // with board.reply.
    board.read_value = 0xffffffff;  // nothing held
    poke32(kSpriteBankWordA, kBank);
    poke32(kSettings + 4, 1);
  }
  // One fight frame; true when it returned to the fight.
  bool frame() {
    // Draws belong to one frame, while sounds and captures add up. Tests that check those over
    // several cases have to clear them between cases.
    draws.clear();
    ctx.continuation = nullptr;
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    set32(R::t9, kP2);
    last = run(func_88023420);
    EXPECT_FALSE(last.fault);
    // A continuation means that control left the fight frame for another routine. The stack and
    // return address are then not the caller's, so the checks below apply only to a plain return.
    if (last.continuation != nullptr) return false;
    EXPECT_EQ(last.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return true;
  }
  // Leaving the fight means exactly one screen capture with 2 in s4, then a jump to func_88000294.
  // A second capture in the list would fail the comparison.
  void restarted() {
    EXPECT_EQ(last.continuation, &func_88000294);
    EXPECT_EQ(captures, (std::vector<u32>{2}));
  }
  Result last;
};

// ---- Demonstration ------------------------------------------------------------------------

TEST_F(ShellFightFrame, ADemonstrationRunsTwelveHundredCallsWithItsPromptBlinking) {
  poke8(kRandomModeOnly, 1);
  poke32(kDemoFightTimer, 1200);
  poke32(kPromptPhase, 0);
  // Covers the first 1199 calls, each of which returns to the fight and lowers the timer by one.
  // Call 1200 comes after the loop and ends the demonstration.
  for (u32 call = 1; call < 1200; ++call) {
    ASSERT_TRUE(frame()) << "call " << call;
    // The phase advances before it is used and wraps at 32. The prompt is hidden for phases 0 to
    // 12 and drawn for 13 to 31, so 19 calls out of 32 show it.
    const u32 phase = call & 31;
    ASSERT_EQ(peek32(kPromptPhase), phase);
    if (phase >= 13) {
      ASSERT_EQ(draws, (std::vector<Draw>{{160, 30, 24}})) << "call " << call;
    } else {
      ASSERT_TRUE(draws.empty()) << "call " << call;
    }
  }
  EXPECT_EQ(peek32(kDemoFightTimer), 1u);
  EXPECT_TRUE(captures.empty());
  EXPECT_FALSE(frame());
  restarted();
  EXPECT_TRUE(draws.empty());
  EXPECT_EQ(peek32(kDemoFightTimer), 1u);  // the last decrement is not stored
  EXPECT_EQ(peek8(kRandomModeOnly), 1);
  // Running out books nothing: the fight count stays 0 and no save is made, unlike the end of a
  // players' fight.
  EXPECT_EQ(peek32(kAudits + 0x40), 0u);
  EXPECT_TRUE(calls_of(func_88020d30).empty());
}

TEST_F(ShellFightFrame, ADemonstrationEndsOnCreditsControlsOrARestartRequest) {
  struct Case {
    const char* name;
    u32 free_play, credits, units, restart, test_mode;
    u32 word1, word2;
    bool ends;
  };
  // Held inputs are cleared bits, so ~0x20 is one button down. The stick case clears 0x3c0 in one
  // word and 0x800 in the other and must not end anything, and the free-play case carries both a
  // credit and units to show that neither counts there.
  const Case cases[] = {
      {"a credit", 0, 1, 0, 0, 0, ~0u, ~0u, true},
      {"a service unit", 0, 0, 3, 0, 0, ~0u, ~0u, true},
      {"free play ignores the credits", 1, 1, 3, 0, 0, ~0u, ~0u, false},
      {"player 1 holds a button", 1, 0, 0, 0, 0, ~0x20u, ~0u, true},
      {"player 2 holds start", 0, 0, 0, 0, 0, ~0u, ~0x400u, true},
      {"a stick is no control here", 0, 0, 0, 0, 0, ~0x3c0u, ~0x800u, false},
      {"the restart request", 0, 0, 0, 1, 0, ~0u, ~0u, true},
      {"the test-mode request", 0, 0, 0, 0, 1, ~0u, ~0u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // restarted() compares the complete list of captures, so those of an earlier case have to go
    // first.
    captures.clear();
    poke8(kRandomModeOnly, 1);
    poke32(kDemoFightTimer, 500);
    poke32(kSettings, c.free_play);
    poke32(kCreditCount, c.credits);
    poke32(kUnitsLeft, c.units);
    poke32(kSoundStatusFlag, c.restart);
    poke32(kTestModeRequest, c.test_mode);
    board.reply(kRegInput0Video, c.word1);
    board.reply(kRegInput1SoundReset, c.word2);
    EXPECT_EQ(frame(), !c.ends);
    if (c.ends) {
      restarted();
    } else {
      // One frame off the 500 set above shows that the demonstration simply went on.
      EXPECT_EQ(peek32(kDemoFightTimer), 499u);
    }
    board.replies.clear();
  }
}

TEST_F(ShellFightFrame, ThePromptImageFollowsFreePlayCreditsAndTheJoinBlock) {
  struct Case {
    u32 free_play;
    u32 credits;
    u8 blocked;
    u32 image;
  };
  // Without free play or a credit the image is 24, blocked or not. Once a start could be honoured
  // it is 23, or 25 while joins are blocked. The credits stay 0 here because a credit would end
  // the demonstration before the prompt.
  const Case cases[] = {{0, 0, 0, 24}, {1, 0, 0, 23}, {1, 0, 1, 25}, {0, 0, 1, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "free play " << c.free_play << " blocked " << int{c.blocked});
    poke8(kRandomModeOnly, 1);
    poke32(kDemoFightTimer, 500);
    poke32(kSettings, c.free_play);
    poke32(kCreditCount, c.credits);
    poke8(kComputerSignal, c.blocked);
    // One step before the first visible phase: the frame advances it to 13 and draws.
    poke32(kPromptPhase, 12);
    ASSERT_TRUE(frame());
    EXPECT_EQ(draws, (std::vector<Draw>{{160, 30, c.image}}));
  }
  // A players' fight with a credit: the waiting player's prompt.
  poke8(kRandomModeOnly, 0);
  poke32(kSettings, 0);
  // Joined state 1 marks a player in the fight and 2 one who is waiting to come in. The prompt
  // then stands on the waiting player's side, at x 268 for player 2.
  poke16(kP1 + kShellPlayerJoined, 1);
  poke16(kP2 + kShellPlayerJoined, 2);
  for (const auto& [credits, blocked, image] : {std::tuple{0u, 0, 24u}, std::tuple{1u, 0, 23u}, std::tuple{1u, 1, 25u}}) {
    poke32(kCreditCount, credits);
    poke8(kComputerSignal, static_cast<u8>(blocked));
    poke32(kPromptPhase, 31);  // wraps to 0: nothing drawn
    ASSERT_TRUE(frame());
    EXPECT_TRUE(draws.empty());
    poke32(kPromptPhase, 12);
    ASSERT_TRUE(frame());
    EXPECT_EQ(draws, (std::vector<Draw>{{268, 20, image}}));
  }
}

// ---- Players' fight -----------------------------------------------------------------------

TEST_F(ShellFightFrame, AWaitingPlayerJoinsWithAPaidStart) {
  struct Case {
    const char* name;
    s16 joined1, joined2;
    u32 free_play, credits;
    u32 player;  // whose fields the join prepares
    u32 prompt_x;
    u8 colours_other;
    u32 credits_after;
  };
  // The side of the prompt and the fields prepared usually belong to the same player. In the last
  // case they differ: player 2 waits and pays on the right, but player 1 is absent, so player 1's
  // fields are prepared. A paid start costs one credit, and free play leaves the count at 0.
  const Case cases[] = {
      {"player 2 waits", 1, 2, 0, 3, 1, 268, 0, 2},
      {"player 1 waits", 2, 0, 0, 1, 0, 52, 4, 0},
      {"both wait: player 1, free play", 2, 2, 1, 0, 0, 52, 0, 0},
      // Player 1's fields are the ones prepared whenever player 1 does not take part.
      {"player 2 waits while player 1 is absent", 0, 2, 0, 1, 0, 268, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    captures.clear();
    const u32 blocks[2] = {kP1, kP2};
    const u32 joiner = blocks[c.player];
    const u32 other = blocks[c.player ^ 1];
    poke8(kRandomModeOnly, 0);
    poke16(kSelectRequest, 0);
    poke32(kSettings, c.free_play);
    poke32(kCreditCount, c.credits);
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined2));
    // Both players' fields get the same starting values, so the checks after the join can tell the
    // side that was prepared from the one that must stay untouched.
    write_words(kPlayerJoinWords, {5, 5});
    write_words(kJoinMessageTimers, {0});
    // Two halfwords of 9, one for each player. The join clears the joiner's and leaves the other,
    // so a full-word store would be noticed.
    write_words(kSlotCountHigh, {0x00090009});
    poke8(joiner + kStripExtra, 2);
    poke8(other + kStripExtra, 2);
    poke8(other + kColourPairIndex, c.colours_other);
    // A starting value that neither outcome uses. The joiner gets 0, or 1 if the other player
    // already has 0, so the two never end up with the same pair.
    poke8(joiner + kColourPairIndex, 9);
    poke16(kFightJoinX, 0);
    poke16(kFightJoinWord, 7);
    // The fifth word lands at +0x40, the fight count, so 6 must become 7. The first is the time
    // total: 100 plus the 25 on the seconds counter gives 125.
    write_words(kAudits + 0x30, {100, 0, 0, 0, 6});
    poke32(kSecondsCounter, 25);
    // The start bit is cleared only in the word of the side where the prompt stands, 52 being
    // player 1's side and 268 player 2's.
    board.reply(c.prompt_x == 52 ? kRegInput0Video : kRegInput1SoundReset, ~0x400u);
    // The stub logs run across cases, so one save and one reset are proved by comparing with the
    // counts taken before the frame.
    const std::size_t saves = calls_of(func_88020d30).size();
    const std::size_t resets = calls_of(func_880261f4).size();
    EXPECT_FALSE(frame());
    restarted();
    EXPECT_EQ(peek32(kCreditCount), c.credits_after);
    EXPECT_EQ(sounds, (std::vector<u32>{1417}));
    EXPECT_EQ(peek16(kSelectRequest), 1);
    EXPECT_EQ(peek16(kFightJoinWord), 0);
    EXPECT_EQ(peek16(kFightJoinX), c.prompt_x);
    EXPECT_EQ(peek32(kPlayerJoinWords + 4 * c.player), 0xffffffffu);
    EXPECT_EQ(peek32(kPlayerJoinWords + 4 * (c.player ^ 1)), 5u);
    EXPECT_EQ(peek16(kJoinMessageTimers + 2 * c.player), 120);
    EXPECT_EQ(peek16(kJoinMessageTimers + 2 * (c.player ^ 1)), 0);
    EXPECT_EQ(peek16(kSlotCountHigh + 2 * c.player), 0);
    EXPECT_EQ(peek16(kSlotCountHigh + 2 * (c.player ^ 1)), 9);
    EXPECT_EQ(peek8(joiner + kStripExtra), 0);
    EXPECT_EQ(peek8(other + kStripExtra), 2);
    EXPECT_EQ(peek8(joiner + kColourPairIndex), c.colours_other == 0 ? 1 : 0);
    ASSERT_EQ(calls_of(func_880261f4).size(), resets + 1);
    EXPECT_EQ(calls_of(func_880261f4).back().reg(R::k1), c.player);
    // Both players are in the fight after the join, including one who was absent before it with
    // state 0.
    EXPECT_EQ(peek16(kP1 + kShellPlayerJoined), 1);
    EXPECT_EQ(peek16(kP2 + kShellPlayerJoined), 1);
    // The audits booked: one more fight left, its time added, one save.
    EXPECT_EQ(peek32(kAudits + 0x40), 7u);
    EXPECT_EQ(peek32(kAudits + 0x30), 125u);
    EXPECT_EQ(peek32(kSecondsCounter), 0u);
    EXPECT_EQ(calls_of(func_88020d30).size(), saves + 1);
    board.replies.clear();
  }
}

TEST_F(ShellFightFrame, NoJoinWithoutCreditsWhileBlockedOrWithNobodyWaiting) {
  struct Case {
    const char* name;
    s16 joined1, joined2;
    u32 credits;
    u8 blocked;
    bool prompt;
  };
  // In each of these cases player 2 holds start, so the refusal comes from the credits, the block
  // or the lack of a waiting player. A waiting player who cannot join still gets a prompt.
  const Case cases[] = {
      {"no credit", 1, 2, 0, 0, true},
      {"joins blocked", 1, 2, 5, 1, true},
      {"nobody waiting", 1, 1, 5, 0, false},
      {"nobody waiting, computer partner", 1, 0, 5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds.clear();
    poke8(kRandomModeOnly, 0);
    poke32(kSettings, 0);
    poke32(kCreditCount, c.credits);
    poke8(kComputerSignal, c.blocked);
    poke16(kP1 + kShellPlayerJoined, static_cast<u16>(c.joined1));
    poke16(kP2 + kShellPlayerJoined, static_cast<u16>(c.joined2));
    poke32(kPromptPhase, 20);
    board.reply(kRegInput1SoundReset, ~0x400u);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(peek32(kCreditCount), c.credits);
    EXPECT_EQ(peek16(kSelectRequest), 0);
    // The phase moves only when a prompt is due: 20 becomes 21 with a player waiting and otherwise
    // keeps its value.
    EXPECT_EQ(peek32(kPromptPhase), c.prompt ? 21u : 20u);
    EXPECT_EQ(draws.size(), c.prompt ? 1u : 0u);
    board.replies.clear();
  }
}

TEST_F(ShellFightFrame, ARestartWinsAndASetSelectRequestEntersTheChoiceTail) {
  poke8(kRandomModeOnly, 0);
  poke16(kP1 + kShellPlayerJoined, 1);
  poke16(kP2 + kShellPlayerJoined, 1);
  // With nobody waiting no join can set this request, so the frame meets it already set and goes
  // on to the tail without leaving the fight.
  poke16(kSelectRequest, 1);
  poke32(kSecondsCounter, 4);
  // With select_request set the fight frame continues in the tail, its frame left for it.
  EXPECT_FALSE(frame());
  EXPECT_EQ(last.continuation, &func_88024750);
  EXPECT_EQ(reg32(R::sp), kStack - 8);
  // The fight frame saved its return address here, and the tail needs it to go back to the fight
  // frame's caller.
  EXPECT_EQ(peek32(kStack - 8), kCaller);
  EXPECT_TRUE(captures.empty());
  // A restart request wins over it: the fight is left, its audits booked even without a join.
  poke32(kTestModeRequest, 1);
  EXPECT_FALSE(frame());
  restarted();
  // The count starts from 0 in a fresh fixture, so the one fight and its four seconds were booked
  // by this frame alone, as the frame before it went to the tail.
  EXPECT_EQ(peek32(kAudits + 0x40), 1u);
  EXPECT_EQ(peek32(kAudits + 0x30), 4u);
  EXPECT_EQ(peek32(kSecondsCounter), 0u);
}

TEST_F(ShellFightFrame, TheTailReturnsToTheFightFramesCaller) {
  poke8(kRandomModeOnly, 0);
  poke16(kSelectRequest, 1);
  poke16(kP2 + kShellPlayerJoined, 1);
  poke16(kP2 + kPanelSideX, 191);
  // Choice 0 selects the first entry of kSelectionSounds. The 321 stored there is the sound
  // expected once the choice is fixed.
  poke16(kP2 + kPlayerChoice, 0);
  poke16(kSelectionSounds, 321);
  set32(R::sp, kStack);
  set32(R::ra, kCaller);
  set32(R::t9, kP2);
  // Trampoline mode follows the continuation instead of stopping at it as frame() does. The tail
  // therefore runs too, takes down the stack frame left for it and returns to kCaller with sp
  // restored.
  const Result r = run(func_88023420, Mode::Trampoline);
  ASSERT_FALSE(r.fault);
  EXPECT_EQ(r.returned_to, kCaller);
  EXPECT_EQ(reg32(R::sp), kStack);
  EXPECT_EQ(peek16(kP2 + kChoiceFixed), 1);
  EXPECT_EQ(sounds, (std::vector<u32>{321}));
}

}  // namespace
