// Guest code that several object handlers hold (gen/motion/code.md): the script-driven body at
// 0x8800456c..0x8800459b and the orbiting object's code from 0x880050c4, which the type-18
// projectile also enters at 0x880050d8. Each is written once here and run in place by every
// function that holds it.
#pragma once

#include "gen/guest.h"
#include "gen/vars/fighter.h"
#include "gen/vars/record.h"

namespace vt::gen::objects {


// The record that owns the object at fp: the record whose index is kRecOwner; its load reports
// `pc` (or the pc of the access before).
inline u32 owner_of(kit::Cpu& cpu, u32 pc) {
  return kObjectRecords + (cpu.load8(cpu.r(fp) + kRecOwner, pc) << 8);
}
inline u32 owner_of(kit::Cpu& cpu) { return owner_of(cpu, cpu.pc()); }

// The script-driven body: from 0x8800456c (the push 0x88004188 first) or from 0x88004574 (the
// animation step). A record whose script has ended is freed by the tail jump to 0x880045ac; on the
// ground its push speed and decrease are cleared; then the common exit.
kit::Exit script_body(kit::Cpu& cpu, bool push_first);

// The orbiting object from 0x880050c4 (the fixed script installed only when kRecScript is 0) or
// from 0x880050d8 (installed whatever kRecScript holds); ends at the common exit.
kit::Exit orbit(kit::Cpu& cpu, u32 from);

}  // namespace vt::gen::objects
