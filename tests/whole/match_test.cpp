// A whole game on the synthetic set as a player meets it, from power-on: matches won by
// knock-out up the ladder to the ending and back into the attract cycle and a second game; a
// match lost at time-up, its continue countdown run out (game over) or a continue taken; two
// players who fight each other. Each case makes one run and checks what it saw frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "gen/vars/shell.h"
#include "tests/synthetic/after_fight.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/pictures.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

// Player 2's keys (SDL scancodes through the front-end's input mapping).
constexpr u32 kCoin2Key = 35;    // 6
constexpr u32 kStart2Key = 31;   // 2
constexpr u32 kButton2Key = 20;  // Q
constexpr u32 kLeft2Key = 13;    // J

// The sounds of the continue countdown's ticks.
constexpr u16 kCountdownTick = 1322;

u32 word(const WholeRun& run, u32 address) { return read_le<u32>(run.ctx.dram.data() + (address & 0x7fffff)); }
u16 half(const WholeRun& run, u32 address) { return read_le<u16>(run.ctx.dram.data() + (address & 0x7fffff)); }
u8 byte(const WholeRun& run, u32 address) { return run.ctx.dram[address & 0x7fffff]; }
u32 shell_block(u32 player, u32 field) { return kPlayerShellBlocks + kPlayerShellBlockSize * player + field; }
s16 shell_half(const WholeRun& run, u32 player, u32 field) { return static_cast<s16>(half(run, shell_block(player, field))); }
u16 vitality(const WholeRun& run, u32 player) { return half(run, kObjectRecords + 256 * player + kRecVitality); }

// A round as it was decided.
struct Decided {
  u64 frame;
  u32 timer;  // the round timer's digits (0 at time-up)
  u16 vitality[2];
  u8 second_bar[2];
  u8 drive[2];  // non-zero: the computer drives the fighter
};

// The pixels of `colour` in the attract window of a page.
u32 window_pixels(const std::vector<u16>& page, u16 colour) {
  u32 n = 0;
  for (s32 y = synthetic::kAttractWindow[1]; y < synthetic::kAttractWindow[3]; ++y) {
    for (s32 x = synthetic::kAttractWindow[0]; x < synthetic::kAttractWindow[2]; ++x) n += page[320 * y + x] == colour;
  }
  return n;
}

// One run of the whole game, with what it saw: the rounds decided, every ladder position and
// loaded step in the order they came, the continue countdown's digits and choices, and the sound
// commands (second word's frame).
class GameRun {
 public:
  // `keys` gives the keys of a frame, seeing the run so far.
  GameRun(u64 frames, std::function<std::vector<u32>(const GameRun&, u64)> keys, GameFiles files = synthetic::game_files())
      : run(std::move(files)) {
    run.watch(synthetic::kNameEntryGridDraw);
    run.keys = [this, keys = std::move(keys)](u64 frame) { return keys(*this, frame); };
    run.on_frame = [this](WholeRun& r, u64 frame) {
      see(r, frame);
      return true;
    };
    end = run.run(frames);
  }

  // Player 1 fights: from `from` on, every 40 frames the button for three frames and the stick
  // towards the other fighter for four, which walks it up to the computer's fighter and knocks it
  // out again and again; nothing while the name-entry panel or the ending plays.
  static void fight_on(const GameRun& g, u64 frame, u64 from, std::vector<u32>& held) {
    if (frame < from || g.in_ending()) return;
    if (frame % 40 < 3) held.push_back(synthetic::kButtonKey);
    if (frame % 40 >= 10 && frame % 40 < 14) held.push_back(synthetic::kRightKey);
  }

  // Whether the ending's step list has been entered and the attract step not yet loaded after it.
  bool in_ending() const { return ending_from && !attract_again; }

  WholeRun run;
  WholeRun::End end;
  std::vector<Decided> decided;
  std::vector<u32> ladder;  // ladder positions, each change
  std::vector<u32> steps;   // the steps loaded, in order (the attract step at power-on not counted)
  std::vector<s32> countdown;  // the continue countdown's digits, each change
  std::vector<u32> choices;    // after_fight_choice values, each change
  std::vector<u16> sounds;     // the last command words that the sound board took
  std::optional<u64> ending_from, attract_again;  // the ending's first step; the attract step after it
  u32 attract_window_coded = 0;  // frames after the ending in which the attract window showed the stream
  std::optional<u64> second_game_fight;  // a fight that starts after the attract cycle came back
  std::vector<u64> attract_loads;        // the frames at which the attract cycle loaded its step
  std::vector<u64> clock_starts;         // the frames at which the round's clock started to run

 private:
  template <class T>
  static void note(std::vector<T>& list, T value) {
    if (list.empty() || list.back() != value) list.push_back(value);
  }

  void see(WholeRun& r, u64 frame) {
    const u8 end_state = byte(r, kRoundEndState);
    if (end_state != 0 && last_end_state_ == 0) {
      decided.push_back({frame, word(r, kRoundTimer) >> 8, {vitality(r, 0), vitality(r, 1)},
                         {byte(r, kObjectRecords + kRecSecondBar), byte(r, kObjectRecords + 256 + kRecSecondBar)},
                         {byte(r, kPlayer1Drive), byte(r, kPlayer2Drive)}});
    }
    last_end_state_ = end_state;
    note(ladder, static_cast<u32>(byte(r, kLadderPosition)));
    const u32 step = half(r, kStepIndex);
    // A load: another step, or the same one from its first frame again.
    const s16 frame_index = static_cast<s16>(half(r, kStepFrameIndex));
    if (step != last_step_ || frame_index < last_frame_index_) {
      steps.push_back(step);
      // Step 0 is also the winner's step of choice 0: the attract cycle's has no player joined.
      if (step == 0 && shell_half(r, 0, kShellPlayerJoined) != 1 && shell_half(r, 1, kShellPlayerJoined) != 1) {
        attract_loads.push_back(frame);
      }
    }
    last_step_ = step;
    last_frame_index_ = frame_index;
    if (step == synthetic::kEndingSteps[0] && !ending_from) ending_from = frame;
    if (ending_from && !attract_again && !attract_loads.empty() && attract_loads.back() > *ending_from) {
      attract_again = attract_loads.back();
    }
    if (attract_again && window_pixels(r.displayed_page(), synthetic::kStreamCodedColour) > 0) attract_window_coded += 1;
    // A fight of the second game: the round's clock running once the attract cycle came back.
    const u32 timer = word(r, kRoundTimer);
    if (attract_again && timer != last_timer_ && byte(r, kLadderPosition) == 0 && shell_half(r, 0, kShellPlayerJoined) == 1) running_ += 1;
    if (running_ == 30 && !second_game_fight) second_game_fight = frame;
    if (timer != last_timer_ && !clock_ran_) clock_starts.push_back(frame);
    clock_ran_ = timer != last_timer_;
    last_timer_ = timer;
    note(countdown, static_cast<s32>(word(r, kCountdownValue)));
    note(choices, word(r, kAfterFightChoice));
  }

  u8 last_end_state_ = 0;
  u32 last_step_ = 0;
  s16 last_frame_index_ = 0;
  u32 last_timer_ = 0;
  bool clock_ran_ = false;
  u32 running_ = 0;  // frames after the attract cycle came back in which the round's clock moved
};

// A one-player game whose fights player 1 wins by knock-out: each match ends with the other
// fighter knocked out of its second bar (the round decided with time left), the name-entry panel
// follows the first win, the ladder goes up one place a fight to its top, where the ending plays
// its step list; then the game starts again in the attract cycle, whose stream plays, and a
// coin and a start lead into a second game and its first fight.
TEST(WholeGame, KnockOutsWinTheLadderToTheEndingAndTheGameGoesRoundToASecondGame) {
  const auto keys = [](const GameRun& g, u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    GameRun::fight_on(g, frame, 1000, held);
    if (g.attract_again) {
      const u64 a = *g.attract_again;
      const auto again = synthetic::presses({{a + 200, synthetic::kCoinKey}, {a + 300, synthetic::kStartKey}, {a + 400, synthetic::kButtonKey}});
      for (const u32 k : again(frame)) held.push_back(k);
    }
    return held;
  };
  GameRun g(17200, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;

  // Ten matches up the ladder, each decided by a knock-out: time left on the clock, the other
  // fighter without vitality on its second bar, player 1 untouched.
  ASSERT_GE(g.decided.size(), 10u);
  for (u32 i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(g.decided[i].timer, 0u);
    EXPECT_EQ(g.decided[i].vitality[1], 0u);
    EXPECT_EQ(g.decided[i].second_bar[1], 1u);
    EXPECT_GT(g.decided[i].vitality[0], 0u);
  }
  const std::vector<u32> climb = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_GE(g.ladder.size(), climb.size());
  EXPECT_TRUE(std::equal(climb.begin(), climb.end(), g.ladder.begin()));
  // The screens after the first win: the name-entry panel.
  ASSERT_TRUE(g.run.entered(synthetic::kNameEntryGridDraw));
  EXPECT_GT(*g.run.entered(synthetic::kNameEntryGridDraw), g.decided[0].frame);
  EXPECT_LT(*g.run.entered(synthetic::kNameEntryGridDraw), g.decided[1].frame);

  // The ending: after the tenth match the step list plays both ending steps and wraps to the
  // first; then the attract step plays again, its stream in its window.
  ASSERT_TRUE(g.ending_from);
  EXPECT_GT(*g.ending_from, g.decided[9].frame);
  const std::vector<u32> ending = {synthetic::kEndingSteps[0], synthetic::kEndingSteps[1], synthetic::kEndingSteps[0], 0};
  const auto at = std::find(g.steps.begin(), g.steps.end(), synthetic::kEndingSteps[0]);
  ASSERT_LE(static_cast<std::size_t>(g.steps.end() - at), g.steps.size());
  EXPECT_TRUE(std::equal(ending.begin(), ending.end(), at));
  ASSERT_TRUE(g.attract_again);
  EXPECT_GT(g.attract_window_coded, 50u);
  // The second game: the ladder from its foot again, and a fight.
  ASSERT_GT(g.ladder.size(), climb.size());
  EXPECT_EQ(g.ladder[climb.size()], 0u);
  ASSERT_TRUE(g.second_game_fight);
}

// The keys that lead to the fight (a coin, a start, the choice) and nothing in it: both
// fighters stand, the round runs to time-up and is decided for the computer's fighter, with
// equal vitality left; player 1 has lost and gets the continue countdown.
std::vector<u32> to_the_fight_only(const GameRun&, u64 frame) {
  return synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
}

// With no credit left and no start, the countdown runs from 9 to 0 and then out: the player is
// dropped, the game is over and the attract cycle plays again.
TEST(WholeGame, ALossAtTimeUpRunsTheContinueCountdownOutToGameOver) {
  GameRun g(6400, to_the_fight_only);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_EQ(g.decided.size(), 1u);
  EXPECT_EQ(g.decided[0].timer, 0u);
  EXPECT_EQ(g.decided[0].vitality[0], g.decided[0].vitality[1]);
  EXPECT_EQ(word(g.run, kMatchResultWords), 2u);
  // The digits 9 to 0, then the expiry (-1); the player dropped and the game over.
  const std::vector<s32> digits = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1};
  const auto nine = std::find(g.countdown.begin(), g.countdown.end(), 9);
  ASSERT_NE(nine, g.countdown.end());
  EXPECT_TRUE(std::equal(digits.begin(), digits.end(), nine, g.countdown.end()));
  EXPECT_EQ(g.choices.back(), 2u);
  EXPECT_EQ(shell_half(g.run, 0, kShellPlayerJoined), 0);
  ASSERT_FALSE(g.attract_loads.empty());
  EXPECT_GT(g.attract_loads.back(), g.decided[0].frame + 900);
  EXPECT_EQ(word(g.run, kCreditCount), 0u);
  EXPECT_GT(window_pixels(g.run.displayed_page(), synthetic::kStreamCodedColour), 0u);
}

// With a second credit, a start during the countdown takes the continue: the credit is paid
// and the next fight of the same ladder place starts.
TEST(WholeGame, AStartDuringTheCountdownTakesAContinueAndTheNextFightStarts) {
  const auto keys = [](const GameRun& g, u64 frame) {
    std::vector<u32> held = to_the_fight_only(g, frame);
    if (frame >= 310 && frame < 315) held.push_back(synthetic::kCoinKey);
    // Start, once the countdown shows 7.
    if (std::find(g.countdown.begin(), g.countdown.end(), 7) != g.countdown.end() && g.choices.back() == 0 && frame % 10 < 5) {
      held.push_back(synthetic::kStartKey);
    }
    // Then the choice again, on the selection screen that follows.
    if (g.choices.back() == 1 && frame % 50 < 3) held.push_back(synthetic::kButtonKey);
    return held;
  };
  GameRun g(6000, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_GE(g.decided.size(), 1u);
  EXPECT_EQ(g.decided[0].timer, 0u);
  ASSERT_NE(std::find(g.choices.begin(), g.choices.end(), 1u), g.choices.end());
  EXPECT_EQ(std::find(g.choices.begin(), g.choices.end(), 2u), g.choices.end());
  const auto nine = std::find(g.countdown.begin(), g.countdown.end(), 9);
  EXPECT_EQ(std::find(nine, g.countdown.end(), 0), g.countdown.end());
  EXPECT_EQ(word(g.run, kCreditCount), 0u);  // two credits: the start's and the continue's
  EXPECT_EQ(shell_half(g.run, 0, kShellPlayerJoined), 1);
  // The round's clock runs again, in a fight at the same ladder place.
  ASSERT_GE(g.clock_starts.size(), 2u);
  EXPECT_GT(g.clock_starts.back(), g.decided[0].frame);
  EXPECT_EQ(g.ladder.back(), 0u);
  EXPECT_TRUE(std::none_of(g.attract_loads.begin(), g.attract_loads.end(), [&](u64 f) { return f > g.decided[0].frame; }));
}

// Two players: both pay and join, choose, and fight each other; player 2 walks up to player 1
// and knocks it out. Player 1 takes no continue: its countdown runs out and it is dropped, while
// the winner goes on into its next fight, against the computer.
TEST(WholeGame, TwoPlayersFightEachOtherAndTheWinnerGoesOn) {
  const auto keys = [](const GameRun& g, u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {310, kCoin2Key}, {400, synthetic::kStartKey},
                                                 {450, kStart2Key}, {500, synthetic::kButtonKey}, {505, kButton2Key}})(frame);
    if (frame >= 1000 && frame % 40 < 3) held.push_back(kButton2Key);
    if (frame >= 1000 && frame % 40 >= 10 && frame % 40 < 14) held.push_back(kLeft2Key);
    return held;
  };
  GameRun g(3700, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_GE(g.decided.size(), 2u);
  // Player against player, decided by player 2's knock-out of player 1.
  const Decided& first = g.decided[0];
  EXPECT_EQ(first.drive[0], 0u);
  EXPECT_EQ(first.drive[1], 0u);
  EXPECT_GT(first.timer, 0u);
  EXPECT_EQ(first.vitality[0], 0u);
  EXPECT_EQ(first.second_bar[0], 1u);
  EXPECT_GT(first.vitality[1], 0u);
  // Player 1's countdown ran out; the winner's next fight is against the computer, which now
  // drives player 1's fighter, and player 2 wins it too.
  ASSERT_GE(g.choices.size(), 2u);
  EXPECT_EQ(g.choices[1], 2u);
  EXPECT_NE(shell_half(g.run, 0, kShellPlayerJoined), 1);
  EXPECT_EQ(shell_half(g.run, 1, kShellPlayerJoined), 1);
  const Decided& second = g.decided[1];
  EXPECT_NE(second.drive[0], 0u);
  EXPECT_EQ(second.drive[1], 0u);
  EXPECT_EQ(second.vitality[0], 0u);
  EXPECT_GT(second.vitality[1], 0u);
}

}  // namespace
