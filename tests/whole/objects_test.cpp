// The fight's objects and effects as the whole game plays them: the knock-out's fall starts a
// screen effect, which raises the winner banner's flag, and the screens after the fight play the
// winner's step with its banners; a throw's projectiles fly, meet and burst, with the hit spark,
// the follower and the object at the other fighter that the throw spawns; a lobbed bomb that
// trails, bounces and bursts when its fuse runs out, while its thrower's rest goes to the default
// script through the rest's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "gen/vars/display.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "gen/vars/shell.h"
#include "tests/synthetic/fight_objects.h"
#include "tests/synthetic/fighter_moves.h"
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
    std::vector<u32> held = synthetic::to_the_fight(frame);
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
  constexpr u64 kLobAt = 250;    // the stick down, then button 2
  constexpr u32 kThirdButtonKey = 7;
  constexpr u64 kRestAt = kLobAt + 14;  // the rest, pressed while the bomb is in the air
  constexpr u32 kRecords = 32;
  struct Seen {
    std::array<u8, kRecords> type;
    std::array<s32, kRecords> x, height, velocity;
    std::array<u8, kRecords> kind;
    u32 particles, drifting;
    u32 glowing;  // pixels of the displayed page whose red is saturated: only the additive mode does that
    u32 script;   // player 1's script pointer
    u8 last_move, owned;
    std::vector<u16> sound;
  };
  std::map<u64, Seen> seen;
  std::optional<u64> fight_from;
  const auto keys = [&](const GameRun& g, u64 frame) {
    if (!fight_from) fight_from = g.run.entered(synthetic::kFightFrameLoop);
    std::vector<u32> held = synthetic::to_the_fight(frame);
    if (!fight_from || frame < *fight_from + kThrowAt - 20) return held;
    Seen s{};
    for (u32 i = 0; i < kRecords; ++i) {
      s.type[i] = byte(g.run, kObjectRecords + 256 * i);
      s.x[i] = static_cast<s32>(word(g.run, kObjectRecords + 256 * i + kRecX));
      s.height[i] = static_cast<s32>(word(g.run, kObjectRecords + 256 * i + kRecHeight));
      s.velocity[i] = static_cast<s32>(word(g.run, kObjectRecords + 256 * i + kRecVelocity));
      s.kind[i] = byte(g.run, kObjectRecords + 256 * i + kRecClass);
    }
    for (u32 e = kEffectTable; e < kEffectTableEnd; e += 28) {
      s.particles += byte(g.run, e) != 0;
      s.drifting += (byte(g.run, e) & 0x7f) == 2;
    }
    for (const u16 pixel : const_cast<GameRun&>(g).run.displayed_page()) s.glowing += (pixel >> 10 & 31) == 31;
    s.sound = const_cast<GameRun&>(g).run.sound_words();
    s.script = word(g.run, kObjectRecords + kRecScript);
    s.last_move = byte(g.run, kObjectRecords + kRecLastMove);
    s.owned = byte(g.run, kObjectRecords + kRecProjectileCount);
    seen[frame - *fight_from] = std::move(s);
    if (frame >= *fight_from + kThrowAt && frame < *fight_from + kThrowAt + 10) held.push_back(kDownKey);
    if (frame >= *fight_from + kThrowAt + 5 && frame < *fight_from + kThrowAt + 8) held.push_back(synthetic::kButtonKey);
    if (frame >= *fight_from + kLobAt && frame < *fight_from + kLobAt + 10) held.push_back(kDownKey);
    if (frame >= *fight_from + kLobAt + 5 && frame < *fight_from + kLobAt + 8) held.push_back(kThirdButtonKey);
    if (frame >= *fight_from + kRestAt && frame < *fight_from + kRestAt + 3) held.push_back(synthetic::kRestKey);
    return held;
  };
  GameRun g(1250, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_TRUE(fight_from);
  ASSERT_TRUE(seen.count(kLobAt + 120));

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
    if (frame >= kLobAt) break;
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

  // The lob: the bomb (class 10) trails drifting particles, falls, bounces off the ground (its
  // velocity turns upwards at a frame with no rise before it) and bursts by itself when its fuse
  // has run out, after the bounce, with the sounds of a burst.
  std::optional<u64> bomb_from, bounced, bomb_end;
  u32 bomb = 0;
  for (u64 t = kLobAt; t < kLobAt + 120; ++t) {
    const std::vector<u32> shots = of_type(t, 18);
    if (!bomb_from && shots.size() == 1) {
      bomb_from = t;
      bomb = shots.front();
      EXPECT_EQ(seen.at(t + 1).kind[bomb], synthetic::kTrailClass);
    }
    if (bomb_from && !bomb_end && shots.empty()) bomb_end = t;
    if (bomb_from && !bomb_end && !bounced && t > *bomb_from && seen.at(t).velocity[bomb] > 0 &&
        seen.at(t - 1).velocity[bomb] < 0) {
      bounced = t;
    }
  }
  ASSERT_TRUE(bomb_from && bomb_end);
  ASSERT_TRUE(bounced);
  EXPECT_LT(seen.at(*bounced).height[bomb], seen.at(*bomb_from + 1).height[bomb]);
  EXPECT_GT(seen.at(*bomb_from + 6).drifting, 0u);
  EXPECT_GT(*bomb_end, *bounced);
  EXPECT_GT(seen.at(*bomb_end).particles, seen.at(*bomb_end - 1).particles);
  EXPECT_TRUE(took(seen.at(*bomb_end + 1).sound, synthetic::kContactSound));

  // The rest, started while player 1 owns the bomb, hands the fighter to its default script (the
  // list's first script, by the record's type byte): the restart goes on behind itself while a
  // projectile is owned, and the rest's end leaves no script for one frame.
  const auto resting = std::find_if(seen.lower_bound(kRestAt), seen.end(), [](const auto& f) {
    return f.second.last_move == synthetic::kRestMove && f.second.script != 0;
  });
  ASSERT_NE(resting, seen.end());
  const auto ended = std::find_if(resting, seen.end(), [](const auto& f) { return f.second.script == 0; });
  ASSERT_NE(ended, seen.end());
  EXPECT_LT(ended->first, *bomb_end);
  EXPECT_GT(ended->second.owned, 0u);
  const u32 stand = word(g.run, word(g.run, kDefaultScriptLists + 4 * seen.at(kLobAt).type[0]) + 4);
  const u32 next = seen.at(ended->first + 1).script;
  EXPECT_TRUE(next == stand + 2 || next == stand + 4) << std::hex << next << " " << stand;
}

}  // namespace

namespace {

using namespace vt;
using namespace vt::whole;

// Player 1 walks up to the computer's fighter, crouches and strikes: three blows land while the
// fighter hit is still in the combo's reaction, each taking its damage and counting one more hit
// of player 1's combo. When the reaction ends, the combo is paid: player 1's score grows by the
// bonus of three hits, the bonus display block of player 1's side shows it, and the count goes
// back to 0 with the highest bonus index kept.
TEST(WholeGame, ThreeStrikesInOneReactionPayTheComboBonus) {
  constexpr u32 kDownKey = 81, kSecondButtonKey = 22;
  constexpr u64 kStrikeAt = 100;  // frames from the fight's start
  struct Seen {
    u16 vitality;
    u8 count;
    s32 score;
    u8 bonus_index, block_shown, block_index;
  };
  std::map<u64, Seen> seen;
  std::optional<u64> fight_from;
  const u32 block = kBonusDisplayBlocks;  // player 1's bonus block, at the hit fighter's index 1
  const auto keys = [&](const GameRun& g, u64 frame) {
    if (!fight_from) fight_from = g.run.entered(synthetic::kFightFrameLoop);
    std::vector<u32> held = synthetic::to_the_fight(frame);
    if (!fight_from) return held;
    const u64 t = frame - *fight_from;
    seen[t] = {vitality(g.run, 1), byte(g.run, kObjectRecords + kRecCount),
               static_cast<s32>(word(g.run, kObjectRecords + kRecScore)), byte(g.run, kObjectRecords + kRecBonusIndex),
               byte(g.run, block), byte(g.run, block + 1)};
    if (t >= synthetic::kFightWalkFrom && t < synthetic::kFightWalkTo) held.push_back(synthetic::kRightKey);
    if (t >= kStrikeAt && t < kStrikeAt + 10) held.push_back(kDownKey);
    if (t >= kStrikeAt + 5 && t < kStrikeAt + 8) held.push_back(kSecondButtonKey);
    return held;
  };
  GameRun g(1050, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_TRUE(fight_from);
  ASSERT_TRUE(seen.count(kStrikeAt + 150));
  // The hits: the vitality drops at each count, three in all, with no bonus paid yet.
  std::vector<u16> at_count(synthetic::kComboHits + 1, 0);
  std::optional<u64> paid;
  for (u64 t = kStrikeAt; t < kStrikeAt + 150; ++t) {
    const Seen& s = seen.at(t), &before = seen.at(t - 1);
    if (s.count != before.count && s.count != 0) {
      EXPECT_EQ(s.count, before.count + 1) << t;
      EXPECT_LT(s.vitality, before.vitality) << t;
      EXPECT_EQ(s.score, 0) << t;
      at_count[std::min<u32>(s.count, synthetic::kComboHits)] = s.vitality;
    }
    if (s.count == 0 && before.count != 0 && !paid) paid = t;
  }
  EXPECT_EQ(seen.at(kStrikeAt).vitality, seen.at(kStrikeAt - 1).vitality);
  for (u32 n = 1; n <= synthetic::kComboHits; ++n) EXPECT_NE(at_count[n], 0u) << n;
  // Paid at the reaction's end, after the last hit: the score, the bonus index kept, and the
  // block shown with the combo's bonus index, its timer counting down.
  ASSERT_TRUE(paid);
  const Seen& s = seen.at(*paid);
  EXPECT_EQ(seen.at(*paid - 1).count, synthetic::kComboHits);
  EXPECT_EQ(s.score, synthetic::kComboBonus);
  EXPECT_EQ(s.bonus_index, synthetic::kComboHits);
  EXPECT_EQ(s.block_index, synthetic::kComboHits);
  EXPECT_EQ(seen.at(*paid - 1).block_shown, 0u);
  EXPECT_GT(s.block_shown, seen.at(*paid + 10).block_shown);
  EXPECT_EQ(seen.at(*paid + 10).vitality, at_count[synthetic::kComboHits]);
}

}  // namespace
