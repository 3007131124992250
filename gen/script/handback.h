// How a script command hands control back to the interpreter, and the small pieces that several
// commands share: the other fighter found from gp or from fp, and the two-word frame of ra and a1 that the
// commands which call out keep on the guest stack.
#pragma once

#include "gen/guest.h"
#include "gen/vars/fighter.h"

namespace vt::gen::script {

// The end of a 4-byte command: on to the interpreter's skip-4 entry.
inline kit::Exit skip4(kit::Cpu& cpu) {
  cpu.charge(2);
  return cpu.tail(func_880067a4);
}

// The other fighter as 0x8808bd00 - 256 x gp (for a record other than the fighters, whatever
// lies there).
inline u32 other_by_index(kit::Cpu& cpu) { return kObjectRecord1 - kObjectRecordSize * cpu.r(gp); }

// The other fighter as found by comparing fp with record 0.
inline u32 other_by_record(kit::Cpu& cpu) {
  return cpu.r(fp) == kObjectRecords ? kObjectRecord1 : kObjectRecords;
}

// sp - 8, ra at sp, a1 at sp + 4; `pc` is the pc of the stores.
inline void push_ra_a1(kit::Cpu& cpu, u32 pc) {
  cpu.addiu(sp, sp, -8);
  cpu.sw(ra, 0, sp, pc);
  cpu.sw(a1, 4, sp);
  cpu.charge(3);
}

// ra and a1 back from the stack, sp + 8.
inline void pop_ra_a1(kit::Cpu& cpu, u32 pc) {
  cpu.lw(ra, 0, sp, pc);
  cpu.lw(a1, 4, sp);
  cpu.addiu(sp, sp, 8);
  cpu.charge(3);
}

}  // namespace vt::gen::script
