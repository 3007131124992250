// The cycles of a run of instruction lines, one a line, from the pc of its first line and the pc
// behind its last: how the picture decoder's host forms take the costs of the lines they stand
// for from the pcs those lines are written at.
#pragma once

#include "gen/guest.h"

namespace vt::gen {

constexpr u32 lines_between(u32 first, u32 end) { return (end - first) / 4; }
// A branch, jump or return and its delay slot.
inline constexpr u32 kTransferLines = 2;

}  // namespace vt::gen
