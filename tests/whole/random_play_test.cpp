// Random play on the whole synthetic set: fixed seeds of random coins, starts, sticks and buttons
// for both players over tens of thousands of frames. The game never faults and goes round: fights
// decided and the screens after them, again and again, up the ladder to the ending and into a new
// game. Longer runs of more seeds: the tool random_play (tests/whole/).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/whole/game_run.h"
#include "tests/whole/random_keys.h"

namespace {

using namespace vt;
using namespace vt::whole;

constexpr u64 kFrames = 56000;

class RandomPlay : public testing::TestWithParam<u32> {};

TEST_P(RandomPlay, NeverFaultsAndGoesRound) {
  RandomKeys random(GetParam());
  GameRun g(kFrames, [&random](const GameRun&, u64 frame) { return random.keys(frame); });
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  EXPECT_FALSE(g.end.returned);
  EXPECT_EQ(g.end.frames, kFrames);
  // Fights decided and the screens after them, again and again; the ladder climbed to its top,
  // the ending played, and a new game from the ladder's foot.
  EXPECT_GE(g.decided.size(), 12u);
  EXPECT_GE(g.result_stages, 12u);
  EXPECT_TRUE(g.ending_from);
  const auto top = std::find(g.ladder.begin(), g.ladder.end(), 10u);
  ASSERT_NE(top, g.ladder.end());
  EXPECT_NE(std::find(top, g.ladder.end(), 0u), g.ladder.end());
}

// Under the sanitizers one seed. The shell's random seed follows the program image's length, so
// a change of the image moves every run: kFrames leaves room for that (on the present image each
// of the first eight seeds has begun its new game within it), and the seeds are the first ones.
std::vector<u32> seeds() {
  if (kSanitized) return {1};
  return {1, 2, 3};
}
INSTANTIATE_TEST_SUITE_P(WholeGame, RandomPlay, testing::ValuesIn(seeds()));

}  // namespace
