// Register frames of the display routines on the guest stack: the words a routine stores at its
// start and loads back before it returns, so that its callers see those registers unchanged (as
// the sign-extended 32-bit words that were stored).
#pragma once

#include <span>

#include "gen/guest.h"

namespace vt::gen::display {


// sp lowered by `bytes` (one word per register when 0), then the registers' low words stored at
// sp + 0, 4, ... by the instructions from `first_pc` on.
inline void save(kit::Cpu& cpu, u32 first_pc, std::span<const Reg> regs, u32 bytes = 0) {
  const u32 count = static_cast<u32>(regs.size());
  cpu.set(sp, cpu.r(sp) - (bytes != 0 ? bytes : 4 * count));
  u32 offset = 0;
  for (const Reg reg : regs) {
    cpu.store32(cpu.r(sp) + offset, cpu.r(reg), first_pc + offset);
    offset += 4;
  }
  cpu.charge(1 + count);
}

// The saved words loaded back by the instructions from `first_pc` on, then sp raised by `bytes`
// (one word per register when 0).
inline void load_back(kit::Cpu& cpu, u32 first_pc, std::span<const Reg> regs, u32 bytes = 0) {
  const u32 count = static_cast<u32>(regs.size());
  const u32 base = cpu.r(sp);
  u32 offset = 0;
  for (const Reg reg : regs) {
    const u32 word = cpu.load32(base + offset, first_pc + offset);
    cpu.set(reg, word);
    offset += 4;
  }
  cpu.set(sp, base + (bytes != 0 ? bytes : 4 * count));
  cpu.charge(count + 1);
}

// The saved words loaded back, then the return, whose delay slot raises sp again.
inline void restore(kit::Cpu& cpu, u32 first_pc, std::span<const Reg> regs) {
  load_back(cpu, first_pc, regs);
  cpu.charge(1);
}

// The end of a routine: the saved words back, then the return to ra.
inline kit::Exit restore_and_return(kit::Cpu& cpu, u32 first_pc, std::span<const Reg> regs) {
  restore(cpu, first_pc, regs);
  return cpu.ret();
}

// A routine's last call and its end at the call's return point.
inline kit::Exit call_and_return(kit::Cpu& cpu, GuestFn fn, u32 return_address, std::span<const Reg> regs) {
  if (!cpu.call(fn, return_address)) return cpu.in_turn();
  return restore_and_return(cpu, return_address, regs);
}

}  // namespace vt::gen::display
