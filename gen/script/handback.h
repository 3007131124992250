// How a script command hands control back to the interpreter.
#pragma once

#include "gen/guest.h"

namespace vt::gen::script {

// The end of a 4-byte command: on to the interpreter's skip-4 entry.
inline kit::Exit skip4(kit::Cpu& cpu) {
  cpu.charge(2);
  return cpu.tail(func_880067a4);
}

}  // namespace vt::gen::script
