// Random play on the whole synthetic set, in both arenas: seeds of random coins, starts, sticks
// and buttons for both players over tens of thousands of frames. The game never faults, never
// stops (the run would end with Stuck) and goes round: fights decided and the screens after them,
// again and again, up the ladder to the ending and into a new game. Longer runs of more seeds,
// with the test key too: the tool random_play and scripts/long-random-play.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/whole/game_run.h"
#include "tests/whole/random_keys.h"

namespace {

using namespace vt;
using namespace vt::whole;

constexpr u64 kFrames = 56000;

struct Play {
  synthetic::Arena arena;
  u32 seed;
};

void PrintTo(const Play& play, std::ostream* out) {
  *out << (play.arena == synthetic::Arena::kScene ? "3-D arena" : "picture arena") << ", seed " << play.seed;
}

class RandomPlay : public testing::TestWithParam<Play> {};

TEST_P(RandomPlay, NeverFaultsAndGoesRound) {
  RandomKeys random(GetParam().seed);
  GameRun g(kFrames, [&random](const GameRun&, u64 frame) { return random.keys(frame); },
            synthetic::game_files(GetParam().arena));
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
  // The fights in the arena's game mode.
  const u8 mode = GetParam().arena == synthetic::Arena::kScene ? 6 : 1;
  EXPECT_TRUE(std::any_of(g.decided.begin(), g.decided.end(), [mode](const Decided& d) { return d.mode == mode; }));
}

// The seeds were drawn once from /dev/urandom on 2026-12-18, not chosen by how their runs go.
// Under the sanitizers the first one alone (Arena.RandomPlayGoesRoundWithoutAFault plays the 3-D
// arena there). The shell's random seed follows the program image's length, so a change of the
// image moves every run: kFrames leaves room for that (each of these runs has begun its new game
// by frame 40,000).
std::vector<Play> plays() {
  const std::vector<Play> all = {{synthetic::Arena::kPicture, 2719167901u},
                                 {synthetic::Arena::kPicture, 1562519636u},
                                 {synthetic::Arena::kScene, 950183094u}};
  if (kSanitized) return {all.front()};
  return all;
}
std::string play_name(const testing::TestParamInfo<Play>& info) {
  return std::string(info.param.arena == synthetic::Arena::kScene ? "Scene" : "Picture") + "Seed" +
         std::to_string(info.param.seed);
}
INSTANTIATE_TEST_SUITE_P(WholeGame, RandomPlay, testing::ValuesIn(plays()), play_name);

}  // namespace
