// Guest variables of the 3D scene: scene records, models, camera paths and backdrop layers.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
