// Guest variables of the resolution of registered attacks against the other records.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
