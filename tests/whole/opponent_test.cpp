// The computer opponent in the synthetic set's first fight, from power-on: player 2's fighter is
// the computer's, whose decision programs decide its input word every frame. The player walks up,
// strikes, walks back; the test reads, frame by frame, what the computer sent and which of its
// instructions it stood on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "gen/vars/fighter.h"
#include "gen/vars/kernel.h"
#include "gen/vars/motion.h"
#include "gen/vars/opponent.h"
#include "gen/vars/record.h"
#include "tests/common/guest_memory.h"
#include "tests/synthetic/fight_script.h"
#include "tests/synthetic/game_set.h"
#include "tests/synthetic/opponent_programs.h"
#include "tests/synthetic/whole_run.h"

namespace {

using namespace vt;
using namespace vt::gen;
using synthetic::WholeRun;

constexpr u32 kFrameLoop = synthetic::kFightFrameLoop;
constexpr u32 kComputer = 1;  // player 2
constexpr u32 kState = kOpponentStateBlocks + kOpponentStateSize * kComputer;

u32 word(const WholeRun& run, u32 address) { return test::guest_read<u32>(run.ctx, address); }
u8 byte(const WholeRun& run, u32 address) { return test::guest_read<u8>(run.ctx, address); }

// One frame of the computer's play.
struct Frame {
  u32 input = 0;  // its player's input word: held buttons low, newly pressed high
  u8 opcode = 0;  // the instruction it stands on
  u8 code = 0;    // the running reaction code
  s32 x = 0;      // its fighter's position
  s32 distance = 0;  // between the fighters
};

// The computer's frames from the fight's start to `frames` frames into it, and its reaction
// scores at the end.
std::vector<Frame> play(u64 frames, std::vector<u8>& stats) {
  WholeRun run(synthetic::game_files());
  std::vector<Frame> seen;
  run.watch(kFrameLoop);
  run.keys = [&run](u64 frame) { return synthetic::fight_keys(frame, run.entered(kFrameLoop)); };
  run.on_frame = [&seen, frames](WholeRun& r, u64 frame) {
    const auto start = r.entered(kFrameLoop);
    if (!start) return true;
    seen.push_back({word(r, kPlayerInputTable + 4 * kComputer), byte(r, kState + kStateCurrentOpcode),
                    byte(r, kState + kStateRunningCode),
                    static_cast<s32>(word(r, kObjectRecords + 256 * kComputer + kRecX)),
                    static_cast<s32>(word(r, kFighterDistance))});
    return frame - *start < frames;
  };
  const WholeRun::End end = run.run(~u64{0});
  EXPECT_FALSE(end.fault) << std::hex << end.fault->pc << " " << end.fault->address;
  const u8* bytes = test::guest_bytes(run.ctx, kReactionStats, 32 * 51);
  stats.assign(bytes, bytes + 32 * 51);
  return seen;
}

// The first 600 frames: near, the computer runs its survey program over and over (chosen for the
// reaction codes of the near distances), whose holds and waits send nothing and whose reaction
// stands for a while in code 40's fixed program; its fighter stands where it started. Once the
// player has walked back, far off, it walks up to the player: the direction towards it held, no
// button, for the approach's frame count (it ends sooner within its reach); then, nearer, it
// stands again. The reaction scores
// count the choices of the adaptive codes.
TEST(Opponent, TheComputerSurveysStandsAndWalksUpByItsPrograms) {
  std::vector<u8> stats;
  const std::vector<Frame> seen = play(600, stats);
  ASSERT_GE(seen.size(), 600u);
  const auto approach = std::find_if(seen.begin(), seen.end(), [](const Frame& f) { return f.code == 19; });
  ASSERT_NE(approach, seen.end());
  EXPECT_GT(approach - seen.begin(), static_cast<std::ptrdiff_t>(synthetic::kFightBackFrom));

  std::set<u8> opcodes, codes;
  for (auto f = seen.begin(); f != approach; ++f) {
    EXPECT_EQ(f->input, 0u) << f - seen.begin();
    EXPECT_EQ(f->x, seen.front().x) << f - seen.begin();
    opcodes.insert(f->opcode);
    codes.insert(f->code);
  }
  // The instructions that last beyond their first logic step: the random-time hold, the object
  // watch, the reaction hold, the watch of the other fighter, the fixed program's stand.
  for (const u8 op : {26, 9, 1, 4, 11}) EXPECT_TRUE(opcodes.count(op)) << int{op};
  EXPECT_TRUE(codes.count(synthetic::kSurveyReaction));
  EXPECT_TRUE(codes.count(17) || codes.count(18));

  // The walk: the held direction only, about two pixels a frame, never within reach plus the range.
  const auto stop = std::find_if(approach, seen.end(), [](const Frame& f) { return f.code != 19; });
  ASSERT_NE(stop, seen.end());
  // The fight's logic runs two steps a frame: the hold's count of steps lasts half as many frames.
  EXPECT_EQ(stop - approach, synthetic::kApproachFrames / 2);
  for (auto f = approach; f != stop; ++f) {
    EXPECT_EQ(f->input, 0x0100u) << f - seen.begin();
    if (f != approach) {
      EXPECT_LT(f->x, (f - 1)->x) << f - seen.begin();
      EXPECT_GT(f->x, (f - 1)->x - (3 << 8)) << f - seen.begin();
    }
    EXPECT_GE(f->distance, (40 + synthetic::kApproachRange) << 8) << f - seen.begin();
  }
  EXPECT_LT(stop->distance + (50 << 8), approach->distance);
  for (auto f = stop; f != seen.end(); ++f) {
    EXPECT_EQ(f->input, 0u) << f - seen.begin();
    EXPECT_EQ(f->x, stop->x) << f - seen.begin();
  }
  // Each code's list holds one program: its first score pair counts the choices.
  for (const u32 code : {18u, 19u}) EXPECT_GT(stats[32 * code + 1] >> 4, 0) << code;
  EXPECT_EQ(stats[32 * synthetic::kSurveyReaction + 1], 0);  // code 40 keeps no score
}

}  // namespace
