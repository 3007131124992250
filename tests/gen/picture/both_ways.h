// Runs of the picture decoder's routines both ways: with its host forms refused (the lines alone)
// and allowed, from the same start, as the test has set up the Context and the board.
#pragma once

#include <functional>

#include "tests/gen/harness/harness.h"

namespace vt::harness::picture {

template <class Base>
class BothWays : public Base {
 protected:
  // `fn` run from the Context and board as they stand, once with host forms refused and once
  // allowed, expecting the same registers, HI, LO, cycles, both RAMs, entry ring and count,
  // service points, board accesses, continuation and fault of both (expect_host_forms_unseen,
  // which starts both from the Context; the board's replies and clock are put back here).
  // `again` sets up anything else a run uses up, before each (a stub that counts its calls); a
  // stub's calls are recorded once a run. The Context is left as the second run (host forms
  // allowed) leaves it; the result is the lines'.
  Result run_both_ways(GuestFn fn, Mode mode = Mode::Alone, const std::function<void()>& again = {}) {
    const RecordingBoard board_at_start = this->board;
    return this->expect_host_forms_unseen(
        [&] {
          this->board = board_at_start;
          if (again) again();
        },
        fn, mode);
  }
};

}  // namespace vt::harness::picture
