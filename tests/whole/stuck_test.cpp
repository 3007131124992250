// A knock-out on the 3-D arena's platform, with the set's fall and with the fall as the set once
// had it: the knock-out command right behind the landing check, onto whose operands it backs up
// while the round end it raised is under way, so that the game loops inside one frame for ever.
// Every whole-game run catches such a game: it ends with Stuck, which names the frame, the entries
// of the last one and the last entries of the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gen/vars/fighter.h"
#include "gen/vars/record.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kFallen = 1;  // the computer's fighter
constexpr u32 kFallenRecord = kObjectRecords + 256 * kFallen;
// The fight's frame at which the computer's fighter is put on its second bar with one unit of
// vitality left: player 1's next blow knocks it out in the platform's middle.
constexpr u64 kLastUnitAt = 30;
constexpr u32 kKnockOutCommand = 0x88006df0;
constexpr u32 kFetch = 0x880067a8;

u8 byte(const WholeRun& run, u32 address) { return run.ctx.dram[address & 0x7fffff]; }
u16 half(const WholeRun& run, u32 address) { return read_le<u16>(run.ctx.dram.data() + (address & 0x7fffff)); }

struct KnockOutRun {
  std::optional<u64> decided;     // the frame at which the round end was first under way
  std::optional<u64> next_round;  // the first frame after it with both fighters' bars full and first again
  WholeRun::End end;
};

// Player 1 walks up to the computer's fighter and strikes every 20 frames (the ring-out test's
// blows); at kLastUnitAt the computer's fighter is left one unit on its second bar. What the run
// saw is kept in `out`, also when it ends in an exception.
void knock_out(synthetic::SceneFall fall, u64 frames, KnockOutRun& out) {
  WholeRun run(synthetic::game_files(synthetic::Arena::kScene, fall));
  run.watch(synthetic::kFightFrameLoop);
  run.keys = [&run](u64 frame) {
    std::vector<u32> held = synthetic::fight_keys(frame, std::nullopt);
    const auto start = run.entered(synthetic::kFightFrameLoop);
    if (!start || frame < *start) return held;
    const u64 f = (frame - *start) % 20;
    if (f < 3) held.push_back(synthetic::kButtonKey);
    if (f >= 5 && f < 18) held.push_back(synthetic::kRightKey);
    return held;
  };
  run.on_frame = [&out](WholeRun& r, u64 frame) {
    const auto start = r.entered(synthetic::kFightFrameLoop);
    if (start && frame == *start + kLastUnitAt) {
      write_le<u16>(r.ctx.dram.data() + ((kFallenRecord + kRecVitality) & 0x7fffff), 1);
      r.ctx.dram[(kFallenRecord + kRecSecondBar) & 0x7fffff] = 1;
    }
    if (!out.decided && byte(r, kRoundEndState) != 0) {
      // Decided for player 1, by the fallen fighter's knock-out on the platform.
      EXPECT_EQ(byte(r, kRoundEndState), 8 + kFallen);
      EXPECT_EQ(half(r, kFallenRecord + kRecVitality), 0u);
      out.decided = frame;
    }
    if (out.decided && !out.next_round && byte(r, kRoundEndState) == 0 &&
        half(r, kObjectRecords + kRecVitality) == 30720 && half(r, kFallenRecord + kRecVitality) == 30720 &&
        byte(r, kFallenRecord + kRecSecondBar) == 0) {
      out.next_round = frame;
    }
    return true;
  };
  out.end = run.run(frames);
}

TEST(Stuck, AKnockOutOnThePlatformDecidesTheRoundAndTheNextOneStarts) {
  KnockOutRun r;
  knock_out(synthetic::SceneFall::kFramePairBeforeKnockOut, 1500, r);
  ASSERT_FALSE(r.end.fault) << std::hex << r.end.fault->pc << " " << r.end.fault->address;
  EXPECT_EQ(r.end.frames, 1500u);
  ASSERT_TRUE(r.decided);
  ASSERT_TRUE(r.next_round);
  EXPECT_LT(*r.next_round, *r.decided + 300);
}

TEST(Stuck, AFallWhoseKnockOutBacksUpOntoTheLandingChecksOperandsEndsTheRunStuck) {
  KnockOutRun r;
  try {
    knock_out(synthetic::SceneFall::kLandingCheckBeforeKnockOut, 3000, r);
    FAIL() << "the game that stopped went by";
  } catch (const synthetic::Stuck& e) {
    ASSERT_TRUE(r.decided);
    EXPECT_GE(e.frame, *r.decided + synthetic::kStuckFrames - 2);
    EXPECT_LE(e.frame, *r.decided + synthetic::kStuckFrames);
    // From the frame in which the round end was raised, the game never left the fallen fighter's
    // knock-out: every frame entered the interpreter's fetch, dispatch and the command thousands of
    // times, and the frame counter stood.
    EXPECT_GT(e.entries, u64{synthetic::kStuckFactor} * e.median);
    EXPECT_GT(e.median, 0u);
    ASSERT_EQ(e.recent.size(), 64u);
    EXPECT_GE(std::count(e.recent.begin(), e.recent.end(), kKnockOutCommand), 10);
    EXPECT_GE(std::count(e.recent.begin(), e.recent.end(), kFetch), 10);
    const std::string text = "the game stopped at frame " + std::to_string(e.frame) + ": ";
    EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(" 88006df0"), std::string::npos) << e.what();
  }
}

}  // namespace
