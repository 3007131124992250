// The test seam and the calls that pass it: every call and continuation that the kit makes, and
// every service point that fires, while a test has one installed; the service test itself.
#pragma once

#include "gen/kit/operands.h"

namespace vt::kit {

// The test seam: while one is installed, every call and continuation that the kit makes goes
// through it first, and every service point that fires is reported to it. Production code never
// installs one; the cost is one test of a global per call.
class Seam {
 public:
  virtual ~Seam() = default;
  // Returns true when it has handled the call of `fn` itself.
  virtual bool replace(Context& ctx, GuestFn fn) = 0;
  // Whether replace() may handle calls of `fn` itself: a call that the seam never replaces may
  // be run by its caller as host code (Descriptions::call_on_host, gen/kit/host.h).
  virtual bool replaces(GuestFn) { return true; }
  // A service check that found the counter at the next event, before the service runs.
  virtual void service_point(Context& ctx, u32 pc) = 0;
  // Whether polling loops add their idle turns at once (Cpu::idle) rather than spin through
  // them; a test that compares the two ways answers false for the spinning one.
  virtual bool skips_idle_turns() { return true; }
  // Whether host forms must decline, so that the guest lines they stand for run instead
  // (gen/kit/host.h); a test that compares the two ways answers true for the lines' run.
  virtual bool refuses_host_forms() { return false; }
  // The guest reached the instruction at `pc` inside a function that holds it (an entry's code
  // run as a copy in another entry's function, or a block of a routine written as blocks). Only
  // sources compiled with VT_ENTRY_ARRIVALS report these (the entry coverage tool's own build of
  // them); the program's own build has no such reports and pays nothing for them.
  virtual void arrived(Context&, u32) {}
};

namespace detail {
inline Seam* seam = nullptr;
}  // namespace detail

inline void install_seam(Seam* seam) { detail::seam = seam; }

// Whether loops add the turns that would find nothing new at once (always, unless a test's seam
// asks them to spin through those turns).
inline bool skips_idle_turns() { return detail::seam == nullptr || detail::seam->skips_idle_turns(); }

namespace detail {
[[gnu::cold, gnu::noinline]] inline void service_slow(Context& ctx, u32 pc) {
  if (seam != nullptr) seam->service_point(ctx, pc);
  service(ctx, pc);
}
[[gnu::noinline]] inline void invoke_seamed(Context& ctx, GuestFn fn) {
  if (!seam->replace(ctx, fn)) fn(ctx);
}
[[gnu::cold, gnu::noinline]] inline void arrived(Context& ctx, u32 pc) {
  if (seam != nullptr) seam->arrived(ctx, pc);
}
}  // namespace detail

// The service test: one compare of two Context fields.
VT_INLINE void service_check(Context& ctx, u32 pc) {
  if (ctx.cycles >= ctx.next_event_cycle) [[unlikely]] detail::service_slow(ctx, pc);
}

// Runs one translated function, through the seam when one is installed.
VT_INLINE void invoke(Context& ctx, GuestFn fn) {
  if (detail::seam != nullptr) [[unlikely]] {
    detail::invoke_seamed(ctx, fn);
    return;
  }
  fn(ctx);
}

// The runtime's trampoline, each continuation through the seam.
VT_INLINE void trampoline(Context& ctx) {
  run_continuations(ctx, [](Context& c, GuestFn fn) VT_INLINE_LAMBDA { invoke(c, fn); });
}

}  // namespace vt::kit
