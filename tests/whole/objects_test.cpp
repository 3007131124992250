// The fight's objects and effects as the whole game plays them: the knock-out's fall starts a
// screen effect, which raises the winner banner's flag, and the screens after the fight play the
// winner's step with its banners.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gen/vars/shell.h"
#include "tests/whole/game_run.h"

namespace {

using namespace vt;
using namespace vt::whole;

TEST(WholeGame, TheKnockOutsScreenEffectShowsTheWinnersBanner) {
  std::optional<u64> flag_from, banners_from;
  const auto keys = [&](const GameRun& g, u64 frame) {
    // The keys are asked for once a frame: the run's state is seen here too.
    if (!flag_from && byte(g.run, gen::kWinnerBannerFlag) == 1) flag_from = frame;
    if (flag_from && !banners_from && static_cast<s16>(half(g.run, gen::kBannerLeftX)) == -160 &&
        half(g.run, gen::kBannerRightX) == 480) {
      banners_from = frame;
    }
    std::vector<u32> held =
        synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    if (g.decided.empty()) GameRun::fight_on(g, frame, 1000, held);
    return held;
  };
  GameRun g(4000, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_GE(g.decided.size(), 1u);
  // Player 1 knocks the computer's fighter out: the flag rises during the fall, before the round
  // is decided, and the winner's step starts both banners off the screen's sides after it.
  EXPECT_EQ(g.decided[0].vitality[1], 0u);
  ASSERT_TRUE(flag_from);
  EXPECT_LE(*flag_from, g.decided[0].frame);
  ASSERT_TRUE(banners_from);
  EXPECT_GT(*banners_from, g.decided[0].frame);
}

}  // namespace
