// The settings panel, the players' counters, the half-screen messages and the title overlay
// against recorders of the 2-D engine's string and number routines (which see the colour word
// as it was at the call) and of the run-length picture draw; the title overlay with the real
// counter line.
#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"
#include "gen/vars/store.h"
#include "gen/vars/testmode.h"

namespace shell_panel_texts_test {

using namespace vt;
using namespace vt::harness;
using namespace vt::gen;
using R = kit::Cpu;

// call() loads this as sp before each run and expects the same value back afterwards, so a routine
// that leaves its frame on the stack fails in any test.
constexpr u32 kStack = 0x88087258;
constexpr u32 kCaller = 0x8802b500;
// Word 7 of the settings (4 * 7 = 0x1c). The panel uses it as an index into a table of string
// addresses: option 2 reads the word at +8, and option 0 draws no strings.
constexpr u32 kOption = kSettings + 0x1c;

// One draw as the engine saw it.
struct Draw {
  // Keeping the routine in the record lets one vector check the order of draws across different
  // routines, not just their arguments.
  GuestFn fn;
  u32 x, y, a2;
  // Read inside the recorder, because the panel changes the colour between its strings (0x7fef)
  // and its labels (0x3fff); a read after the run would see just the last value.
  u32 colour;
  bool operator==(const Draw&) const = default;
};
// gtest prints mismatching draws through this. std::dec at the end resets the stream, so the
// coordinates of the next draw in a vector are decimal again.
std::ostream& operator<<(std::ostream& out, const Draw& d) {
  return out << "(x " << d.x << ", y " << d.y << ", a2 0x" << std::hex << d.a2 << ", colour 0x" << d.colour
             << std::dec << ")";
}

class ShellTexts : public GuestTest {
 protected:
  std::vector<Draw> draws;
  void SetUp() override {
    // fn is captured by value, so each recorder tags its draws with its own routine. The recorders
    // change no register.
    for (const GuestFn fn : {func_8802257c, func_880222fc, func_880224f4, func_880222cc, func_8802254c, func_8802c154}) {
      stub(fn, [this, fn](Context& c) {
        // The half-screen message routine takes its number in a1, the string and number routines
        // take theirs in a2; both land in the a2 field.
        draws.push_back({fn, static_cast<u32>(c.gpr[R::v1]), static_cast<u32>(c.gpr[R::a0]),
                         static_cast<u32>(c.gpr[fn == func_8802c154 ? R::a1 : R::a2]), peek32(kImageColour)});
      });
    }
  }
  // Runs fn once and returns the draws of that run alone, since the list is cleared first. It sets
  // a0, sp and ra and leaves other registers to the test. The checks are EXPECT because gtest's
  // ASSERT needs a function returning void.
  std::vector<Draw> call(GuestFn fn, u32 a0 = 0) {
    draws.clear();
    set32(R::a0, a0);
    set32(R::sp, kStack);
    set32(R::ra, kCaller);
    const Result r = run(fn);
    EXPECT_FALSE(r.fault);
    EXPECT_EQ(r.returned_to, kCaller);
    EXPECT_EQ(reg32(R::sp), kStack);
    return draws;
  }
  // Signed, because a step larger than the remaining count takes the timer below zero.
  auto timer() { return peek16(kStatusLineCounter).as<s16>(); }
};

TEST_F(ShellTexts, TheSettingsPanelShowsForThreeHundredCallsAfterARequest) {
  poke16(kStatusLineCounter, 0);
  EXPECT_TRUE(call(func_8802331c, 1).empty());
  poke8(kCoinEventByte, 1);
  // The request byte is consumed by the first call, which already draws, so calls 0 to 299 draw
  // and the next one does not. Four draws are two labels and two numbers; option strings would
  // come on top.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(call(func_8802331c, 1).size(), 4u) << "call " << i;
  EXPECT_EQ(peek8(kCoinEventByte), 0u);
  EXPECT_TRUE(call(func_8802331c, 1).empty());
  EXPECT_EQ(timer(), 0);

  // A request while it shows starts the 300 frames again.
  poke8(kCoinEventByte, 1);
  // After 100 calls 200 would remain, so 300 further draws prove that the second request reloads
  // the timer and does not add to it or get ignored.
  for (int i = 0; i < 100; ++i) call(func_8802331c, 1);
  poke8(kCoinEventByte, 1);
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(call(func_8802331c, 1).empty()) << "call " << i;
  EXPECT_TRUE(call(func_8802331c, 1).empty());

  // a0 = 0 with the timer at 1 draws without counting; a timer taken below 0 stops the panel.
  poke16(kStatusLineCounter, 1);
  EXPECT_EQ(call(func_8802331c, 0).size(), 4u);
  EXPECT_EQ(timer(), 1);
  // a0 is the amount taken off. The timer is judged before the subtraction: 2 still draws, then
  // becomes 2 - 5 = -3, and from there the panel neither draws nor counts.
  poke16(kStatusLineCounter, 2);
  EXPECT_EQ(call(func_8802331c, 5).size(), 4u);
  EXPECT_EQ(timer(), -3);
  EXPECT_TRUE(call(func_8802331c, 1).empty());
  EXPECT_EQ(timer(), -3);
}

TEST_F(ShellTexts, TheSettingsPanelDrawsTheOptionStringsLabelsAndCosts) {
  constexpr u32 kStrings = 0x88300000;
  // Zero-terminated strings laid end to end: ONE at +0, TWO at +4, an empty one at +8 and X at +9.
  // The panel takes three, so X must not appear.
  write_bytes(kStrings, {'O', 'N', 'E', 0, 'T', 'W', 'O', 0, 0, 'X', 0});
  // Entry 2 of the table (4 * 2 = 8), picked by option 2 below.
  poke32(kSettingsWord7Table + 8, kStrings);
  poke32(kSettings + 0x04, 3);
  poke32(kSettings + 0x08, 17);
  const std::vector<Draw> labels = {
      {func_8802257c, 170, 145, kPanelLabelFirst, 0x3fff},
      {func_880222fc, 70, 145, 3, 0x3fff},
      {func_8802257c, 170, 156, kPanelLabelSecond, 0x3fff},
      {func_880222fc, 55, 156, 17, 0x3fff},
  };
  poke32(kOption, 0);
  // Set directly, without a request; each of the two calls below takes 1 off, so 10 keeps the
  // panel showing for both.
  poke16(kStatusLineCounter, 10);
  EXPECT_EQ(call(func_8802331c, 1), labels);

  poke32(kOption, 2);
  // The option strings come before the labels, 11 lines apart, so the routine has to change the
  // colour word between the two groups.
  std::vector<Draw> all = {
      {func_8802257c, 160, 167, kStrings, 0x7fef},
      {func_8802257c, 160, 178, kStrings + 4, 0x7fef},
      {func_8802257c, 160, 189, kStrings + 8, 0x7fef},  // an empty string: the third begins at once
  };
  all.insert(all.end(), labels.begin(), labels.end());
  EXPECT_EQ(call(func_8802331c, 1), all);
}

TEST_F(ShellTexts, PlayerCountersShowForJoinedPlayersWithACount) {
  struct Case {
    s16 joined;
    u32 slot;
    bool drawn;
    u32 shown;
  };
  // A counter needs a joined value of exactly 1 (2 draws nothing) and a nonzero slot. The shown
  // number stops at 99: slots 100 and 250 both give 99.
  const Case cases[] = {{1, 5, true, 5}, {1, 0, false, 0}, {0, 5, false, 0}, {2, 5, false, 0},
                        {1, 99, true, 99}, {1, 100, true, 99}, {1, 250, true, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "joined " << c.joined << " slot " << c.slot);
    for (u32 player = 0; player < 2; ++player) {
      const u32 block = player == 0 ? kPlayerShellBlocks : kPlayer2ShellBlock;
      const u32 other = player == 0 ? kPlayer2ShellBlock : kPlayerShellBlocks;
      poke16(block + kShellPlayerJoined, static_cast<u16>(c.joined));
      poke32(kStoreSlots + 4 * player, c.slot);
      // The other player has a count but has not joined, so mixing up the two players' blocks or
      // slots would change the draws.
      poke16(other + kShellPlayerJoined, 0);
      poke32(kStoreSlots + 4 * (1 - player), 7);
      // The two counters are 160 pixels apart. The number sits 22 right of and 1 below its label,
      // so player 1's is at (94, 179).
      const u32 x = player == 0 ? 72 : 232;
      std::vector<Draw> expected;
      if (c.drawn) {
        expected = {{func_880224f4, x, 178, kPlayerCounterLabel, 0}, {func_880222cc, x + 22, 179, c.shown, 0}};
      }
      EXPECT_EQ(call(func_88025a18), expected) << "player " << player + 1;
    }
  }
}

TEST_F(ShellTexts, HalfScreenMessagesHandTheirTimersOverAndCountDown) {
  poke16(kJoinMessageTimers, 120);
  poke16(kJoinMessageTimers + 2, 2);
  // The number handed over is the timer as it stood before this call counted it down. The 0 for a0
  // is what call() puts there.
  const auto message = [](u32 x, u32 n) { return Draw{func_8802c154, x, 0, n, 0}; };
  EXPECT_EQ(call(func_8802c0e4), (std::vector<Draw>{message(80, 120), message(240, 2)}));
  EXPECT_EQ(call(func_8802c0e4), (std::vector<Draw>{message(80, 119), message(240, 1)}));
  // The right timer went 2, 1, 0 and is no longer drawn, while the left one goes on and is stored
  // as 117 after being shown as 118.
  EXPECT_EQ(call(func_8802c0e4), (std::vector<Draw>{message(80, 118)}));
  EXPECT_EQ(peek16(kJoinMessageTimers), 117u);
  EXPECT_EQ(peek16(kJoinMessageTimers + 2), 0u);
  // While this byte is set the messages are neither drawn nor counted, so both timers must come
  // through the call unchanged.
  poke8(kStreamPlaying, 1);
  poke16(kJoinMessageTimers + 2, 9);
  EXPECT_TRUE(call(func_8802c0e4).empty());
  EXPECT_EQ(peek16(kJoinMessageTimers), 117u);
  EXPECT_EQ(peek16(kJoinMessageTimers + 2), 9u);
}

TEST_F(ShellTexts, TheTitleOverlayBlinksThePromptOverTheTitle) {
  stub(func_8800c598);
  poke32(kSettings + 0x04, 2);
  poke32(kSettings + 0x00, 1);
  const Draw free_play{func_880224f4, 160, 220, kFreePlayText, 0};
  struct Case {
    u16 phase_before;
    u32 credits;
    std::vector<Draw> expected;
  };
  // With settings word +0x04 at 2, two credits select the start prompt and one credit the coin
  // prompt. Visibility follows the phase after its step: 12 and 0 show the prompt, 13 hides it.
  const Case cases[] = {
      {11, 2, {{func_880224f4, 160, 209, kPromptPressStart, 0}, free_play}},  // stores 12
      {12, 2, {free_play}},                                                    // stores 13
      {31, 1, {{func_880224f4, 160, 209, kPromptInsertCoin, 0}, free_play}},  // wraps to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase_before);
    poke16(kTitleBlinkPhase, c.phase_before);
    poke32(kCreditCount, c.credits);
    EXPECT_EQ(call(func_88023e50), c.expected);
    EXPECT_EQ(peek16(kTitleBlinkPhase), (c.phase_before + 1u) & 31);
    // Recorded calls pile up over the cases, so the last one belongs to this case and the total
    // after the loop is 3.
    const Call& picture = calls_of(func_8800c598).back();
    EXPECT_EQ(picture.reg(R::v1), 0u);
    EXPECT_EQ(picture.reg(R::a1), kit::sx32(kTitlePicture));
  }
  EXPECT_EQ(calls_of(func_8800c598).size(), 3u);

  // Out of free play the real counter line draws its label and the credits.
  poke32(kSettings + 0x00, 0);
  poke32(kCreditCount, 7);
  // Steps to 21, where the prompt is hidden, which leaves the counter line's two draws alone in
  // the list.
  poke16(kTitleBlinkPhase, 20);
  const std::vector<Draw> got = call(func_88023e50);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Draw{func_880224f4, 148, 220, kCounterLineLabel, 0}));
  EXPECT_EQ(got[1], (Draw{func_8802254c, 186, 221, kCounterLineText, 0}));
  EXPECT_EQ(peek8(kCounterLineText), '7');
}

TEST_F(ShellTexts, ThePagePicturePassesItsPictureThrough) {
  stub(func_8800c598);
  // Set before call(), which does not touch v1 or a1, so these marker values reach the routine; a0
  // gets its marker 9 through the argument.
  set32(R::v1, 0x12345678);
  set32(R::a1, 0x885a00ec);
  call(func_8802c624, 9);
  ASSERT_EQ(calls_of(func_8800c598).size(), 1u);
  const Call& c = calls_of(func_8800c598)[0];
  EXPECT_EQ(c.reg(R::v1), 0x12345678u);
  EXPECT_EQ(c.reg(R::a1), kit::sx32(0x885a00ec));
  // v0, t7 and s0 are supplied by the routine itself, whereas v1, a1 and a0 come from its caller.
  EXPECT_EQ(c.reg(R::v0), kit::sx32(kFramePage0));
  EXPECT_EQ(c.reg(R::t7), 2u);
  EXPECT_EQ(c.reg(R::s0), 638u);
  EXPECT_EQ(c.reg(R::a0), 9u);
}

}  // namespace
