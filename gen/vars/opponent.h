// Guest variables of the computer opponent's decision programs and the game modes' set-up.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
