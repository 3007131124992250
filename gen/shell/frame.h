// Guest stack frames of the shell's routines: registers saved as words from sp + 0 upward in a
// frame of a given size, and restored from there.
#pragma once

#include <initializer_list>

#include "gen/kit.h"

namespace vt::gen::shell {


// addiu sp, sp, -size; then one sw per register, the first at +0.
inline void push(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> regs) {
  const u32 base = cpu.r(sp) - size;
  cpu.set(sp, base);
  u32 offset = 0;
  for (const Reg reg : regs) {
    cpu.store32(base + offset, cpu.r(reg));
    offset += 4;
  }
  cpu.charge(1 + static_cast<u32>(regs.size()));
}

// One lw per register from the same places, then addiu sp, sp, size.
inline void pop(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> regs) {
  const u32 base = cpu.r(sp);
  u32 offset = 0;
  for (const Reg reg : regs) {
    cpu.set(reg, cpu.load32(base + offset));
    offset += 4;
  }
  cpu.set(sp, base + size);
  cpu.charge(1 + static_cast<u32>(regs.size()));
}

}  // namespace vt::gen::shell
