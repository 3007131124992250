// Frame pacing to guest time: one video frame of 1,695,456 guest cycles takes 16,954,560 ns.
#pragma once

#include <cstdint>

namespace vt {

inline constexpr std::int64_t kFrameNs = 16'954'560;
// While more than this much audio waits, each frame takes a further 0.5 ms so the queue drains.
inline constexpr std::uint32_t kAudioBacklogBytes = 3'750;
inline constexpr std::int64_t kAudioBacklogNs = 500'000;
// A deadline further behind than this is given up: pacing restarts from the present.
inline constexpr std::int64_t kCatchUpLimitNs = 100'000'000;

// The monotonic clock and the sleep that pacing uses; tests give a fake one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now_ns() = 0;
  virtual void sleep_ns(std::int64_t ns) = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyClock final : public Clock {
 public:
  std::int64_t now_ns() override;
  void sleep_ns(std::int64_t ns) override;
};

// Advances `next_deadline` by one frame (plus the backlog allowance when an audio device is open
// and holds more than kAudioBacklogBytes), then sleeps until it or, when the present is more than
// kCatchUpLimitNs past it, moves it to the present.
void pace_frame(Clock& clock, std::int64_t& next_deadline, bool audio_open, std::uint32_t queued_bytes);

}  // namespace vt
