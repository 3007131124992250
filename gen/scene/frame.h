// Guest stack words of the scene's routines: sp lowered or raised, and one register kept in or
// reloaded from the frame by the instruction at a given pc (which faults report).
#pragma once

#include "gen/guest.h"

namespace vt::gen::scene {

using Reg = kit::Cpu::Reg;

inline void lower_sp(kit::Cpu& cpu, u32 bytes) { cpu.set(Reg::sp, cpu.r(Reg::sp) - bytes); }
inline void raise_sp(kit::Cpu& cpu, u32 bytes) { cpu.set(Reg::sp, cpu.r(Reg::sp) + bytes); }

inline void keep(kit::Cpu& cpu, u32 pc, Reg x, u32 offset) {
  cpu.at_pc(pc);
  cpu.store32(cpu.r(Reg::sp) + offset, cpu.r(x));
}

inline void reload(kit::Cpu& cpu, u32 pc, Reg x, u32 offset) {
  cpu.at_pc(pc);
  const u32 word = cpu.load32(cpu.r(Reg::sp) + offset);
  cpu.set(x, word);
}

}  // namespace vt::gen::scene
