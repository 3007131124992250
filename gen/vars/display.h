// Guest variables of the display lists, backgrounds, sprite objects, colour tables and the text console.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
