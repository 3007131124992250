// Guest variables of the polygon and line rasteriser, the maths routines and the screen fills.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
