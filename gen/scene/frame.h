// Guest stack words of the scene's routines: sp lowered or raised, one register kept in or
// reloaded from the frame by the instruction at a given pc (which faults report), and the
// 120-byte frame that holds every general register but at.
#pragma once

#include "gen/guest.h"

namespace vt::gen::scene {


inline void lower_sp(kit::Cpu& cpu, u32 bytes) { cpu.set(sp, cpu.r(sp) - bytes); }
inline void raise_sp(kit::Cpu& cpu, u32 bytes) { cpu.set(sp, cpu.r(sp) + bytes); }

inline void keep(kit::Cpu& cpu, u32 pc, Reg x, u32 offset) {
  cpu.store32(cpu.r(sp) + offset, cpu.r(x), pc);
}

inline void reload(kit::Cpu& cpu, u32 pc, Reg x, u32 offset) {
  const u32 word = cpu.load32(cpu.r(sp) + offset, pc);
  cpu.set(x, word);
}

// An 8-byte frame holding ra at +0: pushed with its store at `pc`; popped by the reload at `pc`
// and the return, whose `cycles` (the reload, the jr and its delay slot with sp raised, and any
// instruction between them) are charged.
inline void push_ra(kit::Cpu& cpu, u32 pc) {
  lower_sp(cpu, 8);
  keep(cpu, pc, ra, 0);
}
inline kit::Exit pop_ra(kit::Cpu& cpu, u32 pc, u32 cycles) {
  reload(cpu, pc, ra, 0);
  raise_sp(cpu, 8);
  cpu.charge(cycles);
  return cpu.ret();
}

// The slot of a register in the 120-byte frame: ra at +0, then v0 to fp at +4 to +116.
constexpr u32 slot120(Reg x) { return x == ra ? 0 : 4 * (static_cast<u32>(x) - 1); }

// Stores ra, then v0 to fp (sp as already lowered), in slot order by the stores from
// `first_pc` on, four bytes apart.
inline void keep_all(kit::Cpu& cpu, u32 first_pc) {
  keep(cpu, first_pc, ra, 0);
  for (u32 x = v0; x <= fp; ++x) {
    keep(cpu, first_pc + 4 * (x - 1), static_cast<Reg>(x), slot120(static_cast<Reg>(x)));
  }
}

// Reloads them in the same order by the loads from `first_pc` on: fp is read from the frame
// that the reloaded sp addresses.
inline void reload_all(kit::Cpu& cpu, u32 first_pc) {
  reload(cpu, first_pc, ra, 0);
  for (u32 x = v0; x <= fp; ++x) {
    reload(cpu, first_pc + 4 * (x - 1), static_cast<Reg>(x), slot120(static_cast<Reg>(x)));
  }
}

}  // namespace vt::gen::scene
