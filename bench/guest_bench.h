// Shared by the benchmarks of translated code: a board with nothing but a frame-rate event, so
// that service checks fire as in the game, and the CPU time of this thread, so that a rate is
// that of one core also on a busy host.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include "gen/kit.h"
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

// Switches callgrind's collection on or off (nothing outside callgrind): a case run with
// `valgrind --tool=callgrind --collect-atstart=no` counts only the host instructions between two
// calls, its timed part.
inline void toggle_collect() {
#ifdef CALLGRIND_TOGGLE_COLLECT
  CALLGRIND_TOGGLE_COLLECT;
#endif
}

// The start of a case's timed part: callgrind's collection switched on, the thread's CPU time.
inline double begin_timed() {
  toggle_collect();
  return thread_seconds();
}

// The thread CPU seconds of a timed part that began at `began`, callgrind's collection off again.
inline double end_timed(double began) {
  const double seconds = thread_seconds() - began;
  toggle_collect();
  return seconds;
}

// Runs one translated function and its continuations; a guest fault ends the benchmark with an
// error and gives false.
inline bool run_guest(benchmark::State& state, Context& ctx, GuestFn fn) {
  try {
    fn(ctx);
    kit::trampoline(ctx);
  } catch (const GuestFault& f) {
    state.SkipWithError(("guest fault at pc " + std::to_string(f.pc)).c_str());
    return false;
  }
  return true;
}

// The counters of a run that added `cycles` guest cycles in `seconds` of thread CPU time: the
// rate, the rate as a multiple of the guest board's 100 MHz, the cycles per iteration.
inline void report_rate(benchmark::State& state, u64 cycles, double seconds) {
  const double rate = static_cast<double>(cycles) / seconds;
  state.counters["guest_cycles_per_s"] = rate;
  state.counters["x_real_time"] = rate / 100e6;
  state.counters["guest_cycles_per_frame"] = static_cast<double>(cycles) / static_cast<double>(state.iterations());
}

}  // namespace vt::bench
