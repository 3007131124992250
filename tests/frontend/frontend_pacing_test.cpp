// Frame pacing against a fake clock that records its sleeps.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/pacing.h"

namespace vt {
namespace {

// Time stands still except where a test moves it; every reading can advance it by `step`.
class FakeClock final : public Clock {
 public:
  std::int64_t now = 0;
  std::int64_t step = 0;
  std::vector<std::int64_t> sleeps;
  std::int64_t now_ns() override {
    const std::int64_t t = now;
    now += step;
    return t;
  }
  void sleep_ns(std::int64_t ns) override {
    sleeps.push_back(ns);
    now += ns;
  }
};

TEST(Pacing, SleepsUntilTheNextFrameDeadline) {
  FakeClock clock;
  clock.now = 1'000'000'000;
  std::int64_t deadline = clock.now;
  pace_frame(clock, deadline, false, 0);
  EXPECT_EQ(deadline, 1'000'000'000 + kFrameNs);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], kFrameNs);
  // Sixty frames later the clock has advanced exactly sixty frames: no drift.
  for (int i = 0; i < 59; ++i) pace_frame(clock, deadline, false, 0);
  EXPECT_EQ(clock.now, 1'000'000'000 + 60 * kFrameNs);
}

TEST(Pacing, TheSleepUsesAFreshReadingOfTheClock) {
  FakeClock clock;
  clock.step = 1'000;  // each reading is a microsecond after the last
  std::int64_t deadline = 0;
  pace_frame(clock, deadline, false, 0);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], kFrameNs - 1'000);
}

struct BacklogCase {
  bool audio_open;
  std::uint32_t queued;
  std::int64_t advance;
};

TEST(Pacing, AnAudioBacklogSlowsEachFrameByHalfAMillisecond) {
  const BacklogCase cases[] = {
      {false, 100'000, kFrameNs},         // no device: the queue does not count
      {true, 3'750, kFrameNs},            // at the limit: not more than it
      {true, 3'751, kFrameNs + 500'000},  // above it
      {true, 0, kFrameNs},
  };
  for (const BacklogCase& c : cases) {
    FakeClock clock;
    std::int64_t deadline = 0;
    pace_frame(clock, deadline, c.audio_open, c.queued);
    EXPECT_EQ(deadline, c.advance) << c.audio_open << " " << c.queued;
  }
}

TEST(Pacing, CatchesUpALittleLateness) {
  FakeClock clock;
  clock.now = 50'000'000;  // 50 ms behind after this frame's advance: run on without sleeping
  std::int64_t deadline = -kFrameNs;
  pace_frame(clock, deadline, false, 0);
  EXPECT_EQ(deadline, 0);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST(Pacing, RestartsFromThePresentWhenFarBehind) {
  // After a long fast-forward the deadline lies far back: pacing starts afresh instead of
  // running a burst of catch-up frames.
  FakeClock clock;
  clock.now = 5'000'000'000;
  std::int64_t deadline = 0;
  pace_frame(clock, deadline, false, 0);
  EXPECT_EQ(deadline, 5'000'000'000);
  EXPECT_TRUE(clock.sleeps.empty());
  pace_frame(clock, deadline, false, 0);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0], kFrameNs);
  // Exactly 100 ms behind is still caught up.
  FakeClock edge;
  edge.now = kFrameNs + kCatchUpLimitNs;
  std::int64_t edge_deadline = 0;
  pace_frame(edge, edge_deadline, false, 0);
  EXPECT_EQ(edge_deadline, kFrameNs);
}

}  // namespace
}  // namespace vt
