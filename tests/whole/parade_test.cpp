// The parade of the fight's smaller objects (fight_objects.h) as the whole game plays it: the
// fighter's timed spawner and its puffs, a seeking projectile that strikes, and the display,
// column, sweeping, sliding and held objects that followers turn into, drawn mirrored, widened,
// squashed, clipped to a window and in the grey ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "gen/vars/kernel.h"
#include "gen/vars/record.h"
#include "tests/synthetic/fight_objects.h"
#include "tests/synthetic/fight_set.h"
#include "tests/synthetic/game_set.h"
#include "tests/whole/game_run.h"

namespace {

using namespace vt;
using namespace vt::whole;

constexpr u32 kRecords = 32;

struct Record {
  u8 type, record_class, frame, colours, parent, link, follow_up;
  s8 facing;
  s32 x, height;
  s16 screen_x;
  u16 scale_y;
};

struct Seen {
  std::array<Record, kRecords> records;
  std::array<u8, 32> order;  // draw_order_list
  u16 vitality;              // the computer's fighter's
  std::vector<u16> page;
};

TEST(WholeGame, TheParadesObjectsTakeTheirTypesDrawingsAndWindows) {
  constexpr u32 kDownKey = 81;
  constexpr u64 kParadeAt = 100;  // frames from the fight's start: the stick down, then button 3
  constexpr u64 kPartnerAt = kParadeAt + 30;  // the stick away from the other fighter
  std::map<u64, Seen> seen;
  std::optional<u64> fight_from;
  const auto keys = [&](const GameRun& g, u64 frame) {
    if (!fight_from) fight_from = g.run.entered(synthetic::kFightFrameLoop);
    std::vector<u32> held = synthetic::to_the_fight(frame);
    if (!fight_from) return held;
    const u64 t = frame - *fight_from;
    if (t + 2 >= kParadeAt && t < kParadeAt + 60) {
      Seen s{};
      for (u32 i = 0; i < kRecords; ++i) {
        const u32 r = kObjectRecords + 256 * i;
        s.records[i] = {byte(g.run, r),
                        byte(g.run, r + kRecClass),
                        byte(g.run, r + kRecFrame),
                        byte(g.run, r + kRecColourTable),
                        byte(g.run, r + kRecParent),
                        byte(g.run, r + kRecLink),
                        byte(g.run, r + kRecFollowUp),
                        static_cast<s8>(byte(g.run, r + kRecFacing)),
                        static_cast<s32>(word(g.run, r + kRecX)) >> 8,
                        static_cast<s32>(word(g.run, r + kRecHeight)) >> 8,
                        static_cast<s16>(half(g.run, r + kRecScreenX)),
                        half(g.run, r + kRecScaleY)};
      }
      for (u32 p = 0; p < 32; ++p) s.order[p] = byte(g.run, kDrawOrderList + p);
      s.vitality = vitality(g.run, 1);
      s.page = const_cast<GameRun&>(g).run.displayed_page();
      seen[t] = std::move(s);
    }
    if (t >= kParadeAt && t < kParadeAt + 10) held.push_back(kDownKey);
    if (t >= kParadeAt + 5 && t < kParadeAt + 8) held.push_back(synthetic::kParadeKey);
    if (t >= kPartnerAt && t < kPartnerAt + 4) held.push_back(synthetic::kLeftKey);
    return held;
  };
  GameRun g(900, keys);
  ASSERT_FALSE(g.end.fault) << std::hex << g.end.fault->pc << " " << g.end.fault->address;
  ASSERT_TRUE(seen.count(kParadeAt + 59));

  const auto of_type = [&](u64 t, u8 type) {
    std::vector<u32> out;
    for (u32 i = 2; i < kRecords; ++i) {
      if (seen.at(t).records[i].type == type) out.push_back(i);
    }
    return out;
  };
  // The frame at which the followers turned into the parade's objects.
  std::optional<u64> from;
  for (u64 t = kParadeAt; t < kParadeAt + 60 && !from; ++t) {
    if (!of_type(t, synthetic::kTypeShown).empty()) from = t;
  }
  ASSERT_TRUE(from);
  const Seen& at = seen.at(*from);
  ASSERT_EQ(of_type(*from, synthetic::kTypeShown).size(), 4u);
  ASSERT_EQ(of_type(*from, synthetic::kTypeColumn).size(), 1u);
  ASSERT_EQ(of_type(*from, synthetic::kTypeSweeping).size(), 1u);
  ASSERT_EQ(of_type(*from, synthetic::kTypeSliding).size(), 1u);
  ASSERT_EQ(of_type(*from, synthetic::kTypeHeld).size(), 1u);

  // The puffs: the timed spawner makes one every kPuffPeriod of its kPuffFrames frames; each
  // is mirrored by its script and stretches upwards by 128 a frame of the fight's updates.
  std::vector<u32> puffs;  // every record index that held a puff, once per puff
  for (u64 t = *from; t < kParadeAt + 60; ++t) {
    for (const u32 i : of_type(t, synthetic::kTypePuff)) {
      const Record& now = seen.at(t).records[i];
      const Record& before = seen.at(t - 1).records[i];
      if (before.type != synthetic::kTypePuff) {
        puffs.push_back(i);
        continue;
      }
      EXPECT_EQ(now.facing, -2) << t;
      EXPECT_GT(now.scale_y, before.scale_y) << t;
      EXPECT_EQ((now.scale_y - before.scale_y) % 128, 0) << t;
    }
  }
  EXPECT_EQ(puffs.size(), synthetic::kPuffFrames / synthetic::kPuffPeriod);

  // The seeker strikes the computer's fighter: in the frame its class turns from 22 to the
  // circling class 20, that fighter has lost vitality and a falling object (type 17) stands
  // where the seeker struck.
  std::optional<u64> struck;
  u32 seeker = 0;
  for (u64 t = kParadeAt; t < kParadeAt + 60 && !struck; ++t) {
    for (const u32 i : of_type(t, 18)) {
      if (seen.at(t).records[i].record_class == 20 && seen.at(t - 1).records[i].record_class == 22) {
        struck = t;
        seeker = i;
      }
    }
  }
  ASSERT_TRUE(struck);
  EXPECT_LT(seen.at(*struck).vitality, seen.at(kParadeAt).vitality);
  const std::vector<u32> falling = of_type(*struck, 17);
  ASSERT_EQ(falling.size(), 1u);
  EXPECT_LE(std::abs(seen.at(*struck).records[falling.front()].x - seen.at(*struck).records[seeker].x), 4);

  // The display objects keep their place and frame; the grey-ramp one shows the orb's colour in
  // the ramp's grey, in rows at least twice the orb's width (widened and mirrored).
  const Seen& later = seen.at(kParadeAt + 59);
  for (const u32 i : of_type(*from, synthetic::kTypeShown)) {
    EXPECT_EQ(later.records[i].type, synthetic::kTypeShown);
    EXPECT_EQ(later.records[i].x, at.records[i].x);
    EXPECT_EQ(later.records[i].frame, 1);
  }
  const u16 grey = synthetic::grey_ramp_colour(synthetic::kOrbColour);
  u32 widest = 0;
  for (u32 y = 0; y < 240; ++y) {
    u32 run = 0;
    for (u32 x = 0; x < 320; ++x) {
      run = later.page[320 * y + x] == grey ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  EXPECT_GE(widest, 24u);
  // The column object's frame is its 16-pixel screen column, counted from 1.
  const Record& column = later.records[of_type(*from, synthetic::kTypeColumn).front()];
  EXPECT_EQ(column.frame, std::clamp<s32>(column.screen_x, 0, 319) / 16 + 1);
  // The sweeping object moves one draw position back every update (its count in kRecParent),
  // and is gone when the count reaches 32.
  const u32 sweep = of_type(*from, synthetic::kTypeSweeping).front();
  std::optional<u64> swept;
  u8 last_position = 0;
  for (u64 t = *from; t < kParadeAt + 60 && !swept; ++t) {
    const Record& r = seen.at(t).records[sweep];
    if (r.type != synthetic::kTypeSweeping) {
      swept = t;
      break;
    }
    EXPECT_GT(r.parent, last_position) << t;
    last_position = r.parent;
    const auto& order = seen.at(t).order;
    EXPECT_NE(std::find(order.begin(), order.end(), sweep), order.end()) << t;
  }
  ASSERT_TRUE(swept);
  EXPECT_GE(last_position, 30u);
  EXPECT_LT(last_position, 32u);
  EXPECT_EQ(seen.at(*swept).records[sweep].type, 0u);
  // The sliding object, turned round, slides back towards its thrower until it lands.
  const u32 slide = of_type(*from, synthetic::kTypeSliding).front();
  std::optional<u64> landed;
  for (u64 t = *from + 2; t < kParadeAt + 60 && !landed; ++t) {
    const Record& r = seen.at(t).records[slide];
    ASSERT_EQ(r.type, synthetic::kTypeSliding) << t;
    if (r.height == 0) {
      landed = t;
    } else {
      EXPECT_LT(r.x, seen.at(t - 1).records[slide].x) << t;
    }
  }
  ASSERT_TRUE(landed);
  EXPECT_EQ(seen.at(*landed + 3).records[slide].x, seen.at(*landed + 1).records[slide].x);

  // The held object marks its thrower alone; with the stick held away from the other fighter the
  // thrower starts the partner move of the marked pair, whose attack frames follow.
  const u32 held_object = of_type(*from, synthetic::kTypeHeld).front();
  EXPECT_EQ(at.records[0].link, held_object + 1);
  EXPECT_EQ(at.records[1].link, 0u);
  EXPECT_EQ(seen.at(kPartnerAt - 1).records[0].follow_up, 0u);
  std::optional<u64> partner;
  for (u64 t = kPartnerAt; t < kPartnerAt + 10 && !partner; ++t) {
    if (seen.at(t).records[0].follow_up == synthetic::kPartnerMove) partner = t;
  }
  ASSERT_TRUE(partner);
  bool attacking = false;
  for (u64 t = *partner; t < *partner + 8; ++t) attacking |= seen.at(t).records[0].frame == synthetic::kFrameAttack + 1;
  EXPECT_TRUE(attacking);

  // The combs are drawn only inside their window, whose edges cut teeth: both edge columns show
  // the comb's colour in some row.
  const u16 comb = synthetic::block_colour(at.records[0].colours, synthetic::kCombColour);  // the thrower's colours
  u32 inside = 0, outside = 0, left_edge = 0, right_edge = 0;
  for (u32 y = 0; y < 240; ++y) {
    for (u32 x = 0; x < 320; ++x) {
      if (later.page[320 * y + x] != comb) continue;
      (x >= synthetic::kCombClipLeft && x < synthetic::kCombClipRight ? inside : outside) += 1;
      left_edge += x == synthetic::kCombClipLeft;
      right_edge += x + 1 == synthetic::kCombClipRight;
    }
  }
  EXPECT_GT(inside, 0u);
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(left_edge, 0u);
  EXPECT_GT(right_edge, 0u);
}

}  // namespace
