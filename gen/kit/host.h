// Host forms: host code that runs in place of a stretch of a routine's guest lines, the hot
// loops' fast paths on host bytes (gen/README.md, "Host forms"). Every one keeps this contract.
//
// When it runs. Only where
//   - host forms are not refused (host_forms_refused): a test's seam refuses them all, and the
//     lines then run alone. The kit's host_span, host_page0 and calls_on_host decline while they
//     are refused, so a form that takes its bytes and makes its calls through them declines with
//     no test of its own; a form that needs neither asks host_forms_refused itself;
//   - every byte it reads or writes lies in host bytes that host_span or host_page0 gave it, each
//     range in one RAM, and none of its stores reaches a byte it reads later unless it makes them
//     in the guest's order (share_bytes);
//   - none of the service checks inside the stretch would fire (quiet_for, turns_unchecked) and
//     no step of it would trap (add_without_trap) or fault;
//   - each call it makes as host code is one that no seam replaces and whose frame guard would
//     do no more than record the entry (calls_on_host, FrameGuard::record_quiet_entries).
// What it leaves. Exactly what the lines leave where it hands back: every register they write, HI
// and LO, the bytes they store, the clock flushed where their last check flushed it with the rest
// pending, the entry ring, the entry count and returned_to of the calls they make, and the pc
// that a later access without one reports. It raises no fault: where an access could fault it
// declines, and the lines fault at the exact access.
// How it hands over. Either it does nothing and says so (false), and the lines run as they stand,
// or it does a whole number of the stretch's turns, leaves the state of the lines at the end of
// the last one, and the lines go on from there.
// Its costs and pcs. Named once, with the lines: the cycles of lines that the kit counts (one an
// instruction) from the lines' pcs (Lines, Groups below, each tied to its lines by VT_HOST_LINE),
// the cycles of a description from the named charges that the description makes too. A host form
// writes no cycle count or pc of its own.
//
// The tests refuse host forms to compare them with their lines (tests/gen/harness/harness.h), and
// run the translated code's tests once more with all of them refused (gen_tests_lines).
#pragma once

#include "gen/kit/operands.h"
#include "gen/kit/seam.h"

namespace vt::kit {

namespace detail {
[[gnu::cold, gnu::noinline]] inline bool seam_refuses_host_forms() { return seam->refuses_host_forms(); }
[[gnu::cold, gnu::noinline]] inline bool seam_refuses_host_call(GuestFn fn) {
  return seam->replaces(fn) || seam->refuses_host_forms();
}
}  // namespace detail

// Whether host forms must decline: a test's seam refuses them. Without a seam, one test of a
// global; the seam's answer out of line, so that the forms' code stays as small as without it.
VT_INLINE bool host_forms_refused() {
  if (detail::seam != nullptr) [[unlikely]] return detail::seam_refuses_host_forms();
  return false;
}

// Whether a call of `fn` must be made through its function rather than as host code: a seam
// replaces it, or refuses host forms. The same one test without a seam.
VT_INLINE bool host_call_refused(GuestFn fn) {
  if (detail::seam != nullptr) [[unlikely]] return detail::seam_refuses_host_call(fn);
  return false;
}

// A stretch of guest lines [first, end) whose cycles the kit counts, one an instruction: the pcs
// and cycles that a host form standing for them takes from here.
struct Lines {
  u32 first;
  u32 end;  // the pc after the last line

  consteval Lines(u32 from, u32 to) : first(from), end(to) {
    if (from % 4 != 0 || to % 4 != 0 || to <= from) throw "lines are whole instructions, at least one";
  }
  constexpr u32 count() const { return (end - first) / 4; }
  // The cycles of a run through all of them.
  constexpr u32 cycles() const { return count(); }
  constexpr u32 pc(u32 line) const { return first + 4 * line; }
  constexpr u32 last() const { return end - 4; }
};

// A branch, jump or return and its delay slot: the lines a host form leaves out where it goes on
// without the transfer.
inline constexpr u32 kTransferLines = 2;

// `count` turns of the same lines laid out one after the other, `bytes` apart from `first` (an
// unrolled loop, or a sequence of lines written once and laid out for several turns): the pc of a
// turn's line and the cycles of turns.
struct Groups {
  u32 first;
  u32 bytes;  // of one turn
  u32 count;

  consteval Groups(u32 from, u32 turn_bytes, u32 turns) : first(from), bytes(turn_bytes), count(turns) {
    if (from % 4 != 0 || turn_bytes % 4 != 0 || turn_bytes == 0 || turns == 0) throw "turns of whole instructions";
  }
  // The lines of one turn, and its cycles.
  constexpr u32 lines() const { return bytes / 4; }
  constexpr u32 cycles(u32 turns) const { return lines() * turns; }
  constexpr u32 pc(u32 turn, u32 line = 0) const { return first + bytes * turn + 4 * line; }
  constexpr u32 end() const { return first + bytes * count; }
  // The turn whose first line `target` is, `count` for any other address.
  constexpr u32 turn_at(u32 target) const {
    const u32 offset = target - first;
    return offset % bytes == 0 && offset / bytes < count ? offset / bytes : count;
  }
};

}  // namespace vt::kit

// Ties a host form's pc to its lines: at the line of `hex` (eight lower-case hex digits), a static
// check that `pc` (a constant of the host form, from Lines or Groups) is that line's pc, so that
// the two cannot drift apart.
#define VT_HOST_LINE(hex, pc) static_assert(0x##hex##u == (pc), "the host form's pc is not its line's")
