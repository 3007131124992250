// Guest variables of the record store on the hard disk and the formatted-print engines.
#pragma once

#include "runtime/runtime.h"

namespace vt::gen {

}  // namespace vt::gen
