// What a translated source includes: the kit and the declarations of every translated function.
// Each source adds the headers of gen/vars/ whose names it uses, so that a new name rebuilds only
// the sources that read that subsystem's variables. Sources live in one folder per subsystem
// under gen/ and define their functions inside namespace vt::gen with VT_ROUTINE and VT_ENTRY
// (see gen/README.md).
#pragma once

#include "gen/functions.h"
#include "gen/kit.h"

namespace vt::gen {

// Translated code names the registers bare (`lw(a1, 0, fp)`, `cpu.r(a0)`), and the sign
// extensions without a qualifier.
using kit::Fpr;
using kit::Reg;
using enum kit::CpuBase::Fpr;
using enum kit::CpuBase::Reg;
using kit::sx16;
using kit::sx32;
using kit::sx8;

}  // namespace vt::gen
