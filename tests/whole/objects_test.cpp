// The fight's objects and effects as the whole game plays them: the knock-out's fall starts a
// screen effect, which raises the winner banner's flag, and the screens after the fight play the
// winner's step with its banners; a throw's projectiles fly, meet and burst, with the hit spark,
// the follower and the object at the other fighter that the throw spawns.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"
#include "tests/synthetic/fight_objects.h"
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

// The stick held down and the button pressed: the crouching fighter's move list starts the throw.
// Its first projectile flies towards the computer's fighter with a trail of particles; the second,
// faster one catches it up, the two touch and both end in the same frame with the contact's two
// sounds, their impact sound and bursts. The throw's spark makes its burst of falling objects, the
// follower lives through its script, and the object at the other fighter stays there.
TEST(WholeGame, AThrowsProjectilesFlyMeetAndBurst) {
  constexpr u32 kDownKey = 81;
  constexpr u64 kThrowAt = 100;  // frames from the fight's start: the stick down, then the button
  constexpr u32 kRecords = 32;
  struct Seen {
    std::array<u8, kRecords> type;
    std::array<s32, kRecords> x;
    u32 particles;
    u32 glowing;  // pixels of the displayed page whose red is saturated: only the additive mode does that
    std::vector<u16> sound;
  };
  std::map<u64, Seen> seen;
  std::optional<u64> fight_from;
  const auto keys = [&](const GameRun& g, u64 frame) {
    if (!fight_from) fight_from = g.run.entered(synthetic::kFightFrameLoop);
    std::vector<u32> held =
        synthetic::presses({{300, synthetic::kCoinKey}, {400, synthetic::kStartKey}, {500, synthetic::kButtonKey}})(frame);
    if (!fight_from || frame < *fight_from + kThrowAt - 20) return held;
    Seen s{};
    for (u32 i = 0; i < kRecords; ++i) {
      s.type[i] = byte(g.run, kObjectRecords + 256 * i);
      s.x[i] = static_cast<s32>(word(g.run, kObjectRecords + 256 * i + kRecX));
    }
    for (u32 e = kEffectTable; e < kEffectTableEnd; e += 28) s.particles += byte(g.run, e) != 0;
    for (const u16 pixel : const_cast<GameRun&>(g).run.displayed_page()) s.glowing += (pixel >> 10 & 31) == 31;
    s.sound = const_cast<GameRun&>(g).run.sound_words();
    seen[frame - *fight_from] = std::move(s);
    if (frame >= *fight_from + kThrowAt && frame < *fight_from + kThrowAt + 10) held.push_back(kDownKey);
    if (frame >= *fight_from + kThrowAt + 5 && frame < *fight_from + kThrowAt + 8) held.push_back(synthetic::kButtonKey);
    return held;
  };
  GameRun g(1050, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_TRUE(fight_from);
  ASSERT_TRUE(seen.count(kThrowAt + 150));

  // The records of each type, frame by frame.
  const auto of_type = [&](u64 frame, u8 type) {
    std::vector<u32> out;
    for (u32 i = 2; i < kRecords; ++i) {
      if (seen.at(frame).type[i] == type) out.push_back(i);
    }
    return out;
  };
  std::optional<u64> first_shot, second_shot, shots_end;
  for (const auto& [frame, s] : seen) {
    const std::size_t shots = of_type(frame, 18).size();
    if (shots >= 1 && !first_shot) first_shot = frame;
    if (shots == 2 && !second_shot) second_shot = frame;
    if (second_shot && shots == 0 && !shots_end) shots_end = frame;
  }
  ASSERT_TRUE(first_shot && second_shot && shots_end);
  // The script's frames run at the fight's script speed: the second shot comes some frames later.
  EXPECT_GT(*second_shot - *first_shot, 10u);
  // The first projectile and its trail add saturated red to the screen while it flies away from
  // its owner, towards the other fighter.
  const u32 a = of_type(*first_shot, 18).front();
  const u64 mid = *first_shot + 8;
  EXPECT_GT(seen.at(mid).glowing, seen.at(kThrowAt - 10).glowing + 16);
  EXPECT_GT(seen.at(mid).particles, 0u);
  EXPECT_GT(seen.at(mid).x[a], seen.at(*first_shot).x[a]);
  EXPECT_GT(seen.at(mid).x[a], seen.at(mid).x[0]);
  // Both end in the same frame, before the first would have reached the other fighter, with the
  // contact's two sounds and the impact sound of each end.
  EXPECT_EQ(of_type(*shots_end - 1, 18).size(), 2u);
  EXPECT_LT(*shots_end - *second_shot, 20u);
  const auto took = [](const std::vector<u16>& words, u16 command) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == command >> 8 && words[i + 1] == (command & 0xff)) return true;
    }
    return false;
  };
  const std::vector<u16>& sound = seen.at(*shots_end + 1).sound;
  EXPECT_TRUE(took(sound, synthetic::kContactSound));
  EXPECT_TRUE(took(sound, synthetic::kContactSound + 2000));
  EXPECT_TRUE(took(sound, synthetic::kImpactSound));
  EXPECT_FALSE(took(seen.at(*second_shot).sound, synthetic::kImpactSound));
  EXPECT_GT(seen.at(*shots_end).particles, seen.at(*shots_end - 2).particles);

  // With the second shot: the spark's burst (type 16) makes its falling objects (type 17) one a
  // frame and is gone; the follower (type 30) is gone after its script's 16 frames; the object at
  // the other fighter (type 32) stands where that fighter stood.
  EXPECT_EQ(of_type(*second_shot, 16).size(), 1u);
  EXPECT_EQ(of_type(*second_shot, 30).size(), 1u);
  ASSERT_EQ(of_type(*second_shot, 32).size(), 1u);
  EXPECT_EQ(seen.at(*second_shot).x[of_type(*second_shot, 32).front()], seen.at(*second_shot - 1).x[1]);
  EXPECT_EQ(of_type(*second_shot + 2, 17).size(), synthetic::kSparkObjects);
  EXPECT_TRUE(of_type(*second_shot + 2, 16).empty());
  EXPECT_TRUE(of_type(*second_shot + 17, 30).empty());
  EXPECT_TRUE(of_type(*second_shot + 40, 17).empty());
  EXPECT_EQ(of_type(*second_shot + 40, 32).size(), 1u);
}

}  // namespace
