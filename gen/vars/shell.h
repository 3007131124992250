// Guest variables of the game shell: its main program, mode sequences, screens and their per-player blocks.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
