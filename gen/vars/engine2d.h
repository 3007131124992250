// Guest variables of the 2-D graphics engine: image fonts, the image blitter, the rotation effect and rectangle blits.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
