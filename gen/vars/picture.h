// Guest variables of the scaled sprite blitter and the compressed-picture decoder.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
