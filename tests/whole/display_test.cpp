// The fight's score display on the synthetic set, from power-on: a coin, a start and a choice
// lead to the fight, where player 1 walks up to the computer's fighter and knocks it out. The
// human player's score is drawn in six digits at the top left of every frame, leading zeros
// included, in the digits' colours of colour block 74; the computer's is not drawn.
#include <gtest/gtest.h>

#include <optional>

#include "tests/synthetic/score_display.h"
#include "tests/whole/game_run.h"

namespace {

using namespace vt;
using namespace vt::whole;

s32 score(const WholeRun& run) { return static_cast<s32>(word(run, kObjectRecords + kRecScore)); }

// The digit (0 to 9) that score digit `place` of fighter `fighter` shows on `page`, -1 when its
// cell shows none.
int digit_shown(const std::vector<u16>& page, u32 fighter, u32 place) {
  const u32 x = synthetic::kScoreX[fighter] + synthetic::kScoreDigitStep * place + 2;
  const u16 pixel = page[320 * (synthetic::kScoreY + 4) + x];
  for (int d = 0; d < 10; ++d) {
    if (pixel == synthetic::block_colour(74, synthetic::kDigitColour + d)) return d;
  }
  return -1;
}

std::vector<int> digits_shown(const std::vector<u16>& page, u32 fighter) {
  std::vector<int> digits;
  for (u32 place = 0; place < synthetic::kScorePlaces.size(); ++place) digits.push_back(digit_shown(page, fighter, place));
  return digits;
}

// The knock-out of the first fight leaves player 1 untouched with time on the clock, which pays
// the end bonus of 100000 points: from the next frame on the score shows 100000 until the match
// ends. Before it, 000000; the computer's place shows no digit.
TEST(WholeGame, TheHumanPlayersScoreIsShownInSixDigitsAndTheEndBonusAddsToIt) {
  constexpr u64 kShownAfter = 3;  // frames after the bonus at which the displayed page is taken
  std::optional<u64> bonus_at;
  std::vector<u16> standing, paid;
  s32 paid_score = 0;
  const auto keys = [&](const GameRun& g, u64 frame) {
    std::vector<u32> held = synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    GameRun::fight_on(g, frame, 1000, held);
    const auto start = g.run.entered(synthetic::kFightFrameLoop);
    if (start && frame == *start + 30) standing = g.run.displayed_page();
    if (start && !bonus_at && score(g.run) != 0) bonus_at = frame;
    if (bonus_at && frame == *bonus_at + kShownAfter) {
      paid = g.run.displayed_page();
      paid_score = score(g.run);
    }
    return held;
  };
  const GameRun g(2000, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_FALSE(g.decided.empty());
  ASSERT_TRUE(bonus_at);
  ASSERT_FALSE(standing.empty());
  ASSERT_FALSE(paid.empty());
  EXPECT_GT(g.decided[0].timer, 0u);
  EXPECT_GT(*bonus_at, g.decided[0].frame);

  EXPECT_EQ(digits_shown(standing, 0), std::vector<int>(6, 0));
  EXPECT_EQ(paid_score, 100000);
  EXPECT_EQ(digits_shown(paid, 0), (std::vector<int>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(digits_shown(standing, 1), std::vector<int>(6, -1));
  EXPECT_EQ(digits_shown(paid, 1), std::vector<int>(6, -1));
}

}  // namespace
