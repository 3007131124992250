// Frame pacing against a fake clock that records its sleeps.
#include <gtest/gtest.h>

#include <algorithm>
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

struct BandCase {
  bool audio_playing;
  std::uint32_t queued;
  std::int64_t advance;
};

TEST(Pacing, APlayingQueueIsHeldInItsBandByHalfAMillisecondAFrame) {
  const BandCase cases[] = {
      {false, 100'000, kFrameNs},         // no device, or a paused one: the queue does not count
      {false, 0, kFrameNs},
      {true, 3'750, kFrameNs},            // at the top: not more than it
      {true, 3'751, kFrameNs + 500'000},  // above it: slower, so that it drains
      {true, 3'000, kFrameNs},            // at the bottom: not fewer
      {true, 2'999, kFrameNs - 500'000},  // below it: faster, so that it fills
      {true, 0, kFrameNs - 500'000},
  };
  for (const BandCase& c : cases) {
    FakeClock clock;
    std::int64_t deadline = 0;
    pace_frame(clock, deadline, c.audio_playing, c.queued);
    EXPECT_EQ(deadline, c.advance) << c.audio_playing << " " << c.queued;
  }
}

TEST(Pacing, PlaybackStartsOnceTheQueueHoldsItsCushionAndPausesWhenItRanDry) {
  struct Case {
    bool playing;
    std::uint32_t before;
    std::uint32_t after;
    PlaybackChange change;
  };
  const Case cases[] = {
      {false, 0, 2'999, PlaybackChange::Keep},   // start-up, or refilling: not yet
      {false, 2'000, 3'000, PlaybackChange::Start},
      {false, 0, 12'000, PlaybackChange::Start},
      {true, 1, 1'061, PlaybackChange::Keep},     // low, but not dry: pacing fills it
      {true, 0, 1'060, PlaybackChange::Pause},    // dry: a stall, fast-forward's dropped samples
      {true, 0, 0, PlaybackChange::Pause},
      {true, 0, 3'000, PlaybackChange::Keep},     // dry, but this frame's samples are a cushion
      {true, 5'000, 6'000, PlaybackChange::Keep},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(playback_change(c.playing, c.before, c.after), c.change) << c.playing << " " << c.before << " " << c.after;
  }
}

// A sound device on a clock of its own, as SDL's queued audio meets it: while it plays, it takes
// 2,048 bytes (1,024 samples) from the queue every 1,024 samples of its own clock, which runs
// `ppm` millionths faster than the guest's 31,250 Hz; a take that finds fewer bytes plays silence
// for the rest, a gap.
class SimulatedDevice {
 public:
  explicit SimulatedDevice(double ppm) : period_ns_(1024.0 / 31'250.0 * 1e9 / (1.0 + ppm * 1e-6)) {}
  void start(std::int64_t now) {
    playing = true;
    next_take_ = static_cast<double>(now);
  }
  void pause() { playing = false; }
  // Takes what the device takes up to `now`.
  void run_until(std::int64_t now) {
    while (playing && next_take_ <= static_cast<double>(now)) {
      if (queued < kTake) {
        gaps += 1;
        queued = 0;
      } else {
        queued -= kTake;
      }
      next_take_ += period_ns_;
    }
  }
  bool playing = false;
  std::uint32_t queued = 0;
  int gaps = 0;

 private:
  static constexpr std::uint32_t kTake = 2'048;
  double period_ns_;
  double next_take_ = 0;
};

// The guest's samples up to the end of frame `n`: 31,250 a second of guest time, 1,695,456 cycles
// at 100 MHz a frame.
std::uint64_t samples_by_frame(std::uint64_t n) { return n * 1'695'456 * 31'250 / 100'000'000; }

// What the frame callback does with audio and pacing, frame after frame, against the device: the
// frame's samples queued (below the queue's limit), the playback change, the host's work of
// `work_ns`, and the pacing; `stall_ns` at `stall_frame` holds the frame up once.
struct AudioRun {
  double ppm = 0;
  std::uint64_t frames = 0;
  std::int64_t work_ns = 2'000'000;
  std::uint64_t stall_frame = 0;
  std::int64_t stall_ns = 0;
  // What was seen from the first start on, and from the start after the stall on.
  std::uint64_t first_start = 0;
  std::uint64_t restart = 0;
  int pauses = 0;
  int gaps_after_restart = 0;
  std::vector<std::uint32_t> queued_after_restart;  // after each frame's samples

  void run() {
    FakeClock clock;
    clock.now = 1'000'000'000;
    std::int64_t deadline = clock.now;
    SimulatedDevice device(ppm);
    int gaps_at_restart = 0;
    for (std::uint64_t n = 1; n <= frames; ++n) {
      device.run_until(clock.now);
      const std::uint32_t before = device.queued;
      if (before < 12'500) device.queued += static_cast<std::uint32_t>(2 * (samples_by_frame(n) - samples_by_frame(n - 1)));
      switch (playback_change(device.playing, before, device.queued)) {
        case PlaybackChange::Start:
          device.start(clock.now);
          if (first_start == 0) first_start = n;
          if (n > stall_frame || stall_frame == 0) {
            restart = n;
            gaps_at_restart = device.gaps;
          }
          break;
        case PlaybackChange::Pause:
          device.pause();
          pauses += 1;
          break;
        case PlaybackChange::Keep:
          break;
      }
      if (restart != 0 && device.playing) queued_after_restart.push_back(device.queued);
      clock.now += work_ns + (n == stall_frame ? stall_ns : 0);
      device.run_until(clock.now);
      pace_frame(clock, deadline, device.playing, device.queued);
    }
    gaps_after_restart = device.gaps - gaps_at_restart;
  }
  std::uint32_t median() const {
    std::vector<std::uint32_t> sorted = queued_after_restart;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  std::uint32_t lowest() const {
    return queued_after_restart.empty() ? 0 : *std::min_element(queued_after_restart.begin(), queued_after_restart.end());
  }
};

// Twenty minutes against a device 100 ppm faster and one 100 ppm slower than the guest: a
// queue steered from one side only drifts to the other by 3,750 bytes in ten minutes.
TEST(Pacing, ADeviceFasterOrSlowerThanTheGuestNeverRunsDry) {
  constexpr std::uint64_t kTwentyMinutes = 20 * 60 * 59;
  for (const double ppm : {100.0, -100.0, 0.0}) {
    SCOPED_TRACE(ppm);
    AudioRun run;
    run.ppm = ppm;
    run.frames = kTwentyMinutes;
    run.run();
    // Playback waits for the cushion: three frames of samples.
    EXPECT_EQ(run.first_start, 3u);
    EXPECT_EQ(run.pauses, 0);
    EXPECT_EQ(run.gaps_after_restart, 0);
    // After a frame's samples the queue holds its band, give or take the device's 2,048-byte takes.
    EXPECT_GE(run.median(), kAudioCushionBytes);
    EXPECT_LE(run.median(), kAudioBacklogBytes);
    EXPECT_GE(run.lowest(), kAudioCushionBytes - 2'048);
  }
}

// A frame held up past what the queue holds (a slow disk, the system): the device runs dry and
// pauses, the queue refills at the guest's pace and playback starts again with its cushion, with
// no gap after that; a stall past 100 ms restarts pacing from the present, a shorter one is
// caught up.
TEST(Pacing, AfterAStallTheQueueRefillsBeforePlaybackGoesOn) {
  for (const std::int64_t stall_ms : {200, 80, 60}) {
    SCOPED_TRACE(stall_ms);
    AudioRun run;
    run.ppm = 100;
    run.frames = 10 * 60 * 59;
    run.stall_frame = 1'000;
    run.stall_ns = stall_ms * 1'000'000;
    run.run();
    EXPECT_EQ(run.pauses, 1);
    EXPECT_GT(run.restart, run.stall_frame);
    EXPECT_LE(run.restart, run.stall_frame + 4);
    EXPECT_EQ(run.gaps_after_restart, 0);
    EXPECT_GE(run.median(), kAudioCushionBytes);
    EXPECT_LE(run.median(), kAudioBacklogBytes);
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
