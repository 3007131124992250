// How a script command hands control back to the interpreter, and the small pieces that several
// commands and helpers share: the other fighter found from gp or from fp, a call with its JAL and
// delay slot, and the two-word frame of ra and a1 that the commands which call out keep on the
// guest stack.
#pragma once

#include "gen/guest.h"
#include "gen/vars/fighter.h"

namespace vt::gen::script {

// The end of a 4-byte command: on to the interpreter's skip-4 entry.
inline kit::Exit skip4(kit::Cpu& cpu) {
  cpu.charge(2);
  return cpu.tail(func_880067a4);
}

// The other fighter as kObjectRecord1 - 256 x gp (for a record other than the fighters, whatever
// lies there).
inline u32 other_by_index(kit::Cpu& cpu) { return kObjectRecord1 - kObjectRecordSize * cpu.r(gp); }

// The other fighter as found by comparing fp with record 0.
inline u32 other_by_record(kit::Cpu& cpu) {
  return cpu.r(fp) == kObjectRecords ? kObjectRecord1 : kObjectRecords;
}


// sp - 8, ra at sp, a1 at sp + 4; both stores report `pc`, the pc of the first.
inline void push_ra_a1(kit::Cpu& cpu, u32 pc) {
  cpu.at_pc(pc);
  cpu.push_frame(8, {ra, a1});
}

// ra and a1 back from the stack, sp + 8; both loads report `pc`, the pc of the first.
inline void pop_ra_a1(kit::Cpu& cpu, u32 pc) {
  cpu.at_pc(pc);
  cpu.pop_frame(8, {ra, a1});
}

}  // namespace vt::gen::script
