// The fight's orbiting objects and circling effects as the whole game plays them: player 1
// conjures an orb, which descends in class 21, turns into class 20 and circles its owner until
// its script hands it on and ends it, and asks for six circling effects of its own, of which it
// gets five and keeps two; then it wards, and the other fighter absorbs its strikes, each of the
// first five absorbed hits giving that fighter a circling effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/record.h"
#include "gen/vars/script.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_objects.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using namespace vt::synthetic;

constexpr u32 kDownKey = 81;
// Frames of the fight at which player 1 holds the stick down (for ten frames) and presses the
// move's button from five frames on (for three), and the last frame run.
constexpr u64 kConjureAt = 100, kWardAt = 190, kLastFrame = 280;
constexpr u32 kOrb = 2;  // the orb's record: the first one the allocator hands out
constexpr s32 kCruise = kOrbCruise << 8;  // its cruising height in class 21
constexpr u16 kAbsorbSound = 301 + 2000;  // the absorbed hit's sound, for player 2
constexpr u8 kFiveEffectsBlock = 37;      // the colour block of a record's effects while it has five

// What one frame of the fight held.
struct Frame {
  std::vector<u8> records, effects;
  u32 counter = 0;  // frame_counter: the record updates run so far
  std::vector<u16> sound;
  // Pixels of the displayed page in the orb's colour (its owner's block) and the circling
  // effects' colour of each fighter's block and of the five-effects block; the orb's pixels'
  // mean column.
  u32 orb_pixels = 0;
  double orb_column = 0;
  u32 circling_pixels[2] = {0, 0}, five_pixels = 0;

  u8 b(u32 index, u32 field) const { return records[kObjectRecordSize * index + field]; }
  u16 h(u32 index, u32 field) const { return read_le<u16>(records.data() + kObjectRecordSize * index + field); }
  s32 w(u32 index, u32 field) const {
    return static_cast<s32>(read_le<u32>(records.data() + kObjectRecordSize * index + field));
  }
  u8 eb(u32 entry, u32 field) const { return effects[kEffectEntrySize * entry + field]; }
  s32 ew(u32 entry, u32 field) const {
    return static_cast<s32>(read_le<u32>(effects.data() + kEffectEntrySize * entry + field));
  }
  // The circling effects (state 3) of record `index`, in table order.
  std::vector<u32> circling(u32 index) const {
    std::vector<u32> out;
    for (u32 e = 0; e < kEffectCount; ++e) {
      if ((eb(e, kEffectState) & 0x7f) == 3 && eb(e, kEffectLifetime) == index) out.push_back(e);
    }
    return out;
  }
};

class CirclingRun {
 public:
  CirclingRun() : run(game_files()) {
    run.watch(kFightFrameLoop);
    run.keys = [this](u64 frame) {
      const std::optional<u64> start = run.entered(kFightFrameLoop);
      std::vector<u32> held = fight_keys(frame, std::nullopt);
      if (!start || frame < *start) return held;
      const u64 f = frame - *start;
      if (f >= kFightWalkFrom && f < kFightWalkTo) held.push_back(kRightKey);
      for (const auto& [at, key] : {std::pair{kConjureAt, kConjureKey}, {kWardAt, kWardKey}}) {
        if (f >= at && f < at + 10) held.push_back(kDownKey);
        if (f >= at + 5 && f < at + 8) held.push_back(key);
      }
      return held;
    };
    run.on_frame = [this](WholeRun& r, u64 frame) {
      const std::optional<u64> start = r.entered(kFightFrameLoop);
      if (!start) return true;
      const u64 f = frame - *start;
      if (f + 1 >= kConjureAt) frames[f] = see(r);
      return f < kLastFrame;
    };
    end = run.run(~u64{0});
  }

  static Frame see(WholeRun& r) {
    Frame s;
    const u8* records = test::guest_bytes(r.ctx, kObjectRecords, 32 * kObjectRecordSize);
    s.records.assign(records, records + 32 * kObjectRecordSize);
    const u8* effects = test::guest_bytes(r.ctx, kEffectTable, kEffectCount * kEffectEntrySize);
    s.effects.assign(effects, effects + kEffectCount * kEffectEntrySize);
    s.counter = test::guest_read<u32>(r.ctx, kFrameCounter);
    s.sound = r.sound_words();
    const u16 orb = block_colour(s.b(0, kRecColourTable), kOrbColour);
    const u16 circling[2] = {block_colour(s.b(0, kRecColourTable), kCirclingColour),
                             block_colour(s.b(1, kRecColourTable), kCirclingColour)};
    const u16 five = block_colour(kFiveEffectsBlock, kCirclingColour);
    const std::vector<u16> page = r.displayed_page();
    u64 columns = 0;
    for (u32 i = 0; i < page.size(); ++i) {
      if (page[i] == orb) {
        s.orb_pixels += 1;
        columns += i % 320;
      }
      for (u32 n = 0; n < 2; ++n) s.circling_pixels[n] += page[i] == circling[n];
      s.five_pixels += page[i] == five;
    }
    if (s.orb_pixels != 0) s.orb_column = static_cast<double>(columns) / s.orb_pixels;
    return s;
  }

  const Frame& at(u64 f) const { return frames.at(f); }
  // The first frame from `from` on whose state satisfies `test`.
  std::optional<u64> first(u64 from, const std::function<bool(const Frame&)>& test) const {
    for (auto it = frames.lower_bound(from); it != frames.end(); ++it) {
      if (test(it->second)) return it->first;
    }
    return std::nullopt;
  }

  WholeRun run;
  WholeRun::End end;
  std::map<u64, Frame> frames;
};

// `step` applied n times to `value`.
s32 repeat(u32 n, s32 value, const std::function<s32(s32)>& step) {
  for (u32 i = 0; i < n; ++i) value = step(value);
  return value;
}

// The distance of (x, y) from (ax, ay), in position units.
double distance(s32 x, s32 y, s32 ax, s32 ay) { return std::hypot(static_cast<double>(x - ax), static_cast<double>(y - ay)); }

// The orb: made at player 1 as a type-18 record of class 21 with the fields its script gives;
// in class 21 its height eases a 32nd of the way to the cruising height, its radius an eighth of
// the way to 1024 and its scale by 64 towards 1.25, every update, while its frame count runs
// down; then class 20 with the class's fixed script, the scale back to 0.5, the radius easing to
// its target, the phase turning by its step, and its position on the circle around an anchor that
// follows the owner; on the screen its block circles player 1. Its fixed script hands it to the
// script-driven objects' handler, which frees it.
void orbiting_object(const CirclingRun& m) {
  const auto made = m.first(kConjureAt, [](const Frame& s) { return s.b(kOrb, kRecState) == 18; });
  ASSERT_TRUE(made);
  EXPECT_LE(*made, kConjureAt + 12);
  const Frame& birth = m.at(*made);
  EXPECT_EQ(birth.b(kOrb, kRecClass), kDescendingClass);
  EXPECT_EQ(birth.b(kOrb, kRecOwner), 0);
  EXPECT_EQ(birth.b(kOrb, kRecCruiseHeight), kOrbCruise);
  EXPECT_EQ(birth.h(kOrb, kRecRadiusTarget), kOrbRadius);
  EXPECT_EQ(birth.h(kOrb, kRecOrbitStep), kOrbStep);
  EXPECT_EQ(birth.h(kOrb, kRecHoverHeight), kOrbHover);
  EXPECT_EQ(m.at(*made - 1).b(kOrb, kRecState), 0);

  // Class 21, update by update (a frame of the page may take more than one).
  u64 f = *made + 1;
  for (; f < kLastFrame && m.at(f).b(kOrb, kRecClass) == kDescendingClass; ++f) {
    const Frame& s = m.at(f);
    const Frame& before = m.at(f - 1);
    const u32 n = s.counter - before.counter;
    SCOPED_TRACE(f);
    ASSERT_GE(n, 1u);
    EXPECT_EQ(s.b(kOrb, kRecPhaseFrames), static_cast<u8>(before.b(kOrb, kRecPhaseFrames) - n));
    EXPECT_EQ(s.w(kOrb, kRecHeight), repeat(n, before.w(kOrb, kRecHeight), [](s32 h) { return h + ((kCruise - h) >> 5); }));
    EXPECT_EQ(s.h(kOrb, kRecRadius), repeat(n, before.h(kOrb, kRecRadius), [](s32 r) { return r + ((1024 - r) >> 3); }));
    EXPECT_EQ(s.h(kOrb, kRecScaleX), std::min(5120, before.h(kOrb, kRecScaleX) + 64 * static_cast<s32>(n)));
    EXPECT_EQ(s.h(kOrb, kRecScaleY), s.h(kOrb, kRecScaleX));
  }
  const u64 turned = f;
  ASSERT_EQ(m.at(turned).b(kOrb, kRecClass), kOrbitingClass);
  const Frame& last21 = m.at(turned - 1);
  EXPECT_GE(turned - *made, 40u);
  EXPECT_EQ(last21.h(kOrb, kRecScaleX), 5120);  // 1.25 reached
  EXPECT_GT(last21.w(kOrb, kRecHeight), kCruise);
  EXPECT_LT(last21.w(kOrb, kRecHeight), kCruise + 4 * 256);
  // It turned in the update that found its frame count at 1, which left it 0; the fixed script
  // runs from its first frame.
  EXPECT_GE(last21.b(kOrb, kRecPhaseFrames), 1);
  EXPECT_LE(last21.b(kOrb, kRecPhaseFrames), m.at(turned).counter - last21.counter);
  EXPECT_EQ(m.at(turned).b(kOrb, kRecPhaseFrames), 0);
  const u32 script = static_cast<u32>(m.at(turned).w(kOrb, kRecScript));
  EXPECT_GE(script, kOrbitScript);
  EXPECT_LE(script, kOrbitScript + 4);

  // Class 20, until the fixed script hands the object on.
  u32 updates = 0;
  for (; f < kLastFrame && m.at(f).b(kOrb, kRecState) == 18; ++f) {
    const Frame& s = m.at(f);
    const Frame& before = m.at(f - 1);
    const u32 n = s.counter - before.counter;
    updates += n;
    SCOPED_TRACE(f);
    EXPECT_EQ(s.b(kOrb, kRecClass), kOrbitingClass);
    if (f > turned) {
      EXPECT_EQ(s.h(kOrb, kRecRadius), repeat(n, before.h(kOrb, kRecRadius), [](s32 r) { return r + ((kOrbRadius - r) >> 3); }));
      EXPECT_EQ(s.h(kOrb, kRecScaleX), std::max(2048, before.h(kOrb, kRecScaleX) - 64 * static_cast<s32>(n)));
      EXPECT_EQ(s.h(kOrb, kRecOrbitPhase), static_cast<u16>(before.h(kOrb, kRecOrbitPhase) + n * kOrbStep));
    }
    // On its circle: the radius from the anchor (the rotation's table peaks at 255 / 256).
    const double r = distance(s.w(kOrb, kRecX), s.w(kOrb, kRecY), s.w(kOrb, kRecAnchorX), s.w(kOrb, kRecAnchorY));
    EXPECT_NEAR(r, s.h(kOrb, kRecRadius) * 255.0 / 256, s.h(kOrb, kRecRadius) / 40.0 + 2);
  }
  EXPECT_GE(updates, kOrbCircleFrames - 2);
  EXPECT_LE(updates, kOrbCircleFrames + 2);
  // Settled: the radius its target, the scale 0.5, the anchor on the owner.
  const Frame& settled = m.at(f - 1);
  EXPECT_NEAR(settled.h(kOrb, kRecRadius), kOrbRadius, 16);
  EXPECT_EQ(settled.h(kOrb, kRecScaleX), 2048);
  EXPECT_NEAR(settled.w(kOrb, kRecAnchorX), settled.w(0, kRecX), 256);
  // It went round, its x on both sides of the anchor, and it bobbed about its hover height, the
  // gravity always pulling it back.
  bool left = false, right = false, above = false, below = false;
  for (u64 t = turned + 20; t < f; ++t) {
    const Frame& s = m.at(t);
    left |= s.w(kOrb, kRecX) < s.w(kOrb, kRecAnchorX) - kOrbRadius / 2;
    right |= s.w(kOrb, kRecX) > s.w(kOrb, kRecAnchorX) + kOrbRadius / 2;
    above |= s.w(kOrb, kRecHeight) > kOrbHover + 8 * 256;
    below |= s.w(kOrb, kRecHeight) < kOrbHover - 8 * 256;
    EXPECT_NEAR(s.w(kOrb, kRecHeight), kOrbHover, 16 * 256) << t;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(right);
  EXPECT_TRUE(above);
  EXPECT_TRUE(below);

  // Handed on, and freed when its script ends.
  EXPECT_EQ(m.at(f).b(kOrb, kRecState), kTypeScriptedObject);
  const auto freed = m.first(f, [](const Frame& s) { return s.b(kOrb, kRecState) == 0; });
  ASSERT_TRUE(freed);
  EXPECT_LE(*freed, f + 6);

  // The screen, which shows the frame before: the orb's 12-pixel block at its screen column, 15
  // to 17 pixels wide at 1.25 times its size and 6 to 8 at 0.5 (the draw scale of its depth on
  // top; the largest seen, since its owner may hide part of it), none once it is freed.
  EXPECT_EQ(m.at(*made - 1).orb_pixels, 0u);
  const auto largest = [&m](u64 from, u64 to) {
    u32 n = 0;
    for (u64 t = from; t < to; ++t) n = std::max(n, m.at(t).orb_pixels);
    return n;
  };
  EXPECT_GE(largest(turned - 8, turned), 15u * 15u);
  EXPECT_LE(largest(turned - 8, turned), 17u * 17u);
  EXPECT_GE(largest(turned + 30, f), 6u * 6u);
  EXPECT_LE(largest(turned + 30, f), 8u * 8u);
  for (u64 t = turned + 40; t < f; t += 10) {
    if (m.at(t).orb_pixels < 12) continue;  // behind its owner
    EXPECT_NEAR(m.at(t).orb_column, static_cast<s16>(m.at(t - 1).h(kOrb, kRecScreenX)), 4) << t;
  }
  EXPECT_EQ(m.at(*freed + 2).orb_pixels, 0u);
}

// Player 1's six asks give it five circling effects, slots 1 to 5, drawn in the five-effects
// block and closing in from a radius of 252 by 4 an update; the count lowered to two, slots 3 to
// 5 fade and are freed, and the two left close on their angles, on opposite sides, in player 1's
// own block.
void circling_effects(const CirclingRun& m) {
  const auto given = m.first(kConjureAt, [](const Frame& s) { return !s.circling(0).empty(); });
  ASSERT_TRUE(given);
  const Frame& s = m.at(*given);
  EXPECT_EQ(s.b(0, kRecEffectCount), 5);
  const std::vector<u32> five = s.circling(0);
  ASSERT_EQ(five.size(), 5u);
  std::set<u8> slots;
  for (const u32 e : five) {
    slots.insert(s.eb(e, kEffectSlot));
    EXPECT_EQ(s.eb(e, kEffectColour), 0x80 | kFiveEffectsBlock);
    EXPECT_GE(s.eb(e, kEffectRadius), 252 - 4 * 2);
  }
  EXPECT_EQ(slots, (std::set<u8>{1, 2, 3, 4, 5}));
  // Closing in by 4 an update while far out, around player 1.
  const Frame& later = m.at(*given + 8);
  for (const u32 e : five) {
    EXPECT_EQ(later.eb(e, kEffectRadius), s.eb(e, kEffectRadius) - 4 * (later.counter - s.counter));
    const double r = distance(later.ew(e, kEffectX), later.ew(e, kEffectY), later.w(0, kRecX), later.w(0, kRecY));
    EXPECT_NEAR(r, later.eb(e, kEffectRadius) * 255.0, later.eb(e, kEffectRadius) * 256 / 40.0 + 2);
  }
  // On the screen in the five-effects block once they are near.
  const auto near = m.first(*given, [](const Frame& t) {
    const std::vector<u32> c = t.circling(0);
    return c.size() == 5 && t.b(0, kRecEffectCount) == 5 && t.eb(c.back(), kEffectRadius) < 64;
  });
  ASSERT_TRUE(near);
  EXPECT_GT(m.at(*near + 1).five_pixels, 10u);
  EXPECT_EQ(m.at(*given - 1).five_pixels, 0u);

  // The count lowered: the slots above it fade (bit 7), lose 1 of radius an update and go.
  const auto lowered = m.first(*given, [](const Frame& t) { return t.b(0, kRecEffectCount) == kCirclingKept; });
  ASSERT_TRUE(lowered);
  const auto fading = m.first(*lowered, [](const Frame& t) {
    const std::vector<u32> c = t.circling(0);
    return std::count_if(c.begin(), c.end(), [&t](u32 e) { return (t.eb(e, kEffectSlot) & 0x80) != 0; }) == 3;
  });
  ASSERT_TRUE(fading);
  EXPECT_LE(*fading, *lowered + 1);
  const auto gone = m.first(*fading, [](const Frame& t) { return t.circling(0).size() == kCirclingKept; });
  ASSERT_TRUE(gone);
  EXPECT_LE(m.at(*gone).counter - m.at(*fading).counter, 40u);
  const Frame& two = m.at(*gone + 10);
  const std::vector<u32> kept = two.circling(0);
  ASSERT_EQ(kept.size(), kCirclingKept);
  std::set<u8> angles;
  for (const u32 e : kept) {
    EXPECT_LE(two.eb(e, kEffectSlot), kCirclingKept);
    EXPECT_EQ(two.eb(e, kEffectColour), 0x80 | two.b(0, kRecColourTable));
    EXPECT_LE(two.eb(e, kEffectRadius), 32);
    EXPECT_GE(two.eb(e, kEffectRadius), 29);
    angles.insert(two.eb(e, kEffectSpeedX));  // the angle offset
  }
  EXPECT_EQ(angles, (std::set<u8>{0, 128}));
  // On the screen in player 1's block.
  EXPECT_EQ(two.five_pixels, 0u);
  EXPECT_GT(two.circling_pixels[0], 10u);
}

// The ward: each absorbed strike raises player 2's count by one and gives it one more circling
// effect with that slot, with the absorbed hit's sound and no damage; the sixth gives none.
void absorbed_hits(const CirclingRun& m) {
  const auto warding = m.first(kWardAt, [](const Frame& s) { return s.b(1, kRecAbsorbing) != 0; });
  ASSERT_TRUE(warding);
  const Frame& start = m.at(*warding);
  EXPECT_TRUE(start.circling(1).empty());
  EXPECT_EQ(start.b(1, kRecEffectCount), 0);
  const auto holds = [](const std::vector<u16>& words) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == kAbsorbSound >> 8 && words[i + 1] == (kAbsorbSound & 0xff)) return true;
    }
    return false;
  };
  EXPECT_FALSE(holds(start.sound));
  u8 count = 0;
  for (u64 f = *warding; f <= kLastFrame; ++f) {
    const Frame& s = m.at(f);
    SCOPED_TRACE(f);
    const std::vector<u32> c = s.circling(1);
    EXPECT_EQ(c.size(), s.b(1, kRecEffectCount));
    if (s.b(1, kRecEffectCount) != count) {
      EXPECT_EQ(s.b(1, kRecEffectCount), count + 1);
      count = s.b(1, kRecEffectCount);
      // The newest entry takes the new count as its slot.
      const auto newest = std::find_if(c.begin(), c.end(), [&](u32 e) { return s.eb(e, kEffectSlot) == count; });
      ASSERT_NE(newest, c.end());
      EXPECT_GE(s.eb(*newest, kEffectRadius), 252 - 4 * 2);
      EXPECT_TRUE(holds(s.sound));
    }
    EXPECT_EQ(s.h(1, kRecVitality), start.h(1, kRecVitality));
  }
  EXPECT_EQ(count, 5);
  const Frame& end = m.at(kLastFrame);
  EXPECT_EQ(end.b(1, kRecAbsorbing), 0);
  EXPECT_GT(end.five_pixels, 10u);
}

// One fight for all of them: a whole run is dear in the sanitizer build.
TEST(WholeGame, AnOrbCirclesItsOwnerAndCirclingEffectsAreGivenAndFade) {
  const CirclingRun m;
  ASSERT_FALSE(m.end.fault) << std::hex << m.end.fault->pc << " " << m.end.fault->address;
  ASSERT_TRUE(m.frames.count(kLastFrame)) << "the fight did not run its frames";
  orbiting_object(m);
  circling_effects(m);
  absorbed_hits(m);
}

}  // namespace
