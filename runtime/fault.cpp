// Raising a guest fault.
#include "runtime/runtime.h"

namespace vt {

void raise_fault(Context&, Fault kind, u32 pc, u32 address) { throw GuestFault{kind, pc, address}; }

}  // namespace vt
