/*
 * Holds frames to a running deadline that the caller keeps between calls, and decides from the
 * bytes queued around a frame whether audio playback pauses or starts.
 */
#include "frontend/pacing.h"

#include <chrono>
#include <thread>

namespace vt {

std::int64_t SteadyClock::now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyClock::sleep_ns(std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

void pace_frame(Clock& clock, std::int64_t& next_deadline, bool audio_playing, std::uint32_t queued_bytes) {
  // Counted from the old deadline, not from the present, so a late frame is made up: after one
  // that ends 40 ms late, the next ones skip their sleep until the deadline is ahead again.
  next_deadline += kFrameNs;
  if (audio_playing && queued_bytes > kAudioBacklogBytes) next_deadline += kAudioBacklogNs;
  if (audio_playing && queued_bytes < kAudioCushionBytes) next_deadline -= kAudioBacklogNs;
  const std::int64_t now = clock.now_ns();
  if (next_deadline > now) {
    // A fresh reading: time has passed since the first one.
    const std::int64_t left = next_deadline - clock.now_ns();
    if (left > 0) clock.sleep_ns(left);
  } else if (now - next_deadline > kCatchUpLimitNs) {
    next_deadline = now;
  }
}

PlaybackChange playback_change(bool playing, std::uint32_t before, std::uint32_t after) {
  // With 0 bytes before, 2,999 after pauses the device and 3,000 keeps it playing.
  if (playing) return before == 0 && after < kAudioCushionBytes ? PlaybackChange::Pause : PlaybackChange::Keep;
  return after >= kAudioCushionBytes ? PlaybackChange::Start : PlaybackChange::Keep;
}

}  // namespace vt
