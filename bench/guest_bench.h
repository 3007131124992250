// Shared by the benchmarks of translated code: a board with nothing but a frame-rate event, so
// that service checks fire as in the game, and the CPU time of this thread, so that a rate is
// that of one core also on a busy host.
#pragma once

#include <time.h>

#include "runtime/runtime.h"

namespace vt::bench {

class FrameBoard : public IoHandler {
 public:
  u64 read(Context&, u32, int) override { return 0; }
  void write(Context&, u32, int, u64) override {}
  u32 interrupt_lines(Context&) override { return 0; }
  u64 next_event(Context& ctx) override { return next_ > ctx.cycles ? next_ : next_ = ctx.cycles + 1695456; }
  void update(Context& ctx) override { next_ = ctx.cycles + 1695456; }

 private:
  u64 next_ = 1695456;
};

// CPU time of this thread in seconds.
inline double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace vt::bench
