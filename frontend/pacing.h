// Frame pacing to guest time: one video frame of 1,695,456 guest cycles takes 16,954,560 ns.
#pragma once

#include <cstdint>

namespace vt {

inline constexpr std::int64_t kFrameNs = 16'954'560;
// The audio queue's band: while more than kAudioBacklogBytes wait, each frame takes a further
// 0.5 ms so that the queue drains; while fewer than kAudioCushionBytes wait, it takes 0.5 ms less
// so that it fills. Both hold a cushion above the 2,048 bytes that SDL takes from the queue at a
// time, whichever way the device's clock differs from the guest's.
inline constexpr std::uint32_t kAudioBacklogBytes = 3'750;
inline constexpr std::uint32_t kAudioCushionBytes = 3'000;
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

// Advances `next_deadline` by one frame (0.5 ms more or less while an audio device plays and its
// queue holds more than kAudioBacklogBytes or fewer than kAudioCushionBytes), then sleeps until
// it or, when the present is more than kCatchUpLimitNs past it, moves it to the present. Only the
// host's clock is steered: the guest's time and its samples stay as they are.
void pace_frame(Clock& clock, std::int64_t& next_deadline, bool audio_playing, std::uint32_t queued_bytes);

// What the audio device does after a frame's samples were queued, from the bytes waiting before
// (`before`) and after (`after`): a playing device whose queue ran dry pauses (the cushion is
// gone, and a refill while playing would dribble out in gaps), unless this frame's samples
// already give it its cushion back; a paused one starts once the queue holds kAudioCushionBytes.
enum class PlaybackChange { Keep, Pause, Start };
PlaybackChange playback_change(bool playing, std::uint32_t before, std::uint32_t after);

}  // namespace vt
