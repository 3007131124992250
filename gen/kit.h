// The vocabulary of translated guest code, an index of its parts in gen/kit/ by role:
//
//   operands.h      register names, sign extension, immediates checked where they are written,
//                   constant RAM addresses proven at compile time (Ram<N>)
//   seam.h          the test seam, the service test, calls through the seam and the trampoline
//   host.h          the contract of host forms (host code in place of a routine's lines): when
//                   they run, what they leave, how they hand over, their costs and pcs named
//                   once with the lines (Lines, Groups), and their refusal by a test's seam
//   core.h          the core: register file, pc, pending cycles, held locals, checked load and
//                   store, faults (every data member private)
//   instructions.h  the instruction forms, one line each, in the order of the processor manual
//   descriptions.h  the description forms: memory by value, bulk loops, frames, host spans and
//                   their loop clock, polling loops
//   control.h       control flow: exits, calls, register jumps, the block runner, a routine's
//                   class and the host function of each entry (VT_ROUTINE, VT_ENTRY)
//   lines.h         the instruction-line macros (VT_BEGIN, VT_I, VT_BRANCH, VT_JAL ...), one
//                   skeleton for every transfer, each with its _AT form
//
// A routine is written once as the body of a class (VT_ROUTINE); each guest entry into it is a
// host function (VT_ENTRY) that constructs its own frame guard, makes its own entry check and
// runs the body from its own address. Bodies written instruction by instruction put every
// instruction on one line behind VT_I (or VT_L where a jump lands); the kit then counts the
// cycles and adds them where the contract wants them. Bodies written from a description use the
// same helpers as plain C++ and charge their cycles with charge(). Which RAM a guest address is
// in is the runtime's one map of guest RAM (runtime/ram_map.h). See gen/README.md.
#pragma once

#include "gen/kit/operands.h"
#include "gen/kit/seam.h"
#include "gen/kit/host.h"
#include "gen/kit/core.h"
#include "gen/kit/instructions.h"
#include "gen/kit/descriptions.h"
#include "gen/kit/control.h"
#include "gen/kit/lines.h"
