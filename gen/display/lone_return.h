// A routine that is nothing but a return and its delay slot, entered by fall-through or branch
// from its neighbours.
#pragma once

#include "gen/guest.h"

namespace vt::gen {

template <u32 kAddress>
struct LoneReturn final : kit::Routine<kAddress, kAddress + 8> {
  using kit::Routine<kAddress, kAddress + 8>::Routine;
  VT_INLINE kit::Exit run() {
    this->charge(2);
    return this->ret();
  }
};

}  // namespace vt::gen
