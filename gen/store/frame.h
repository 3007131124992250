// The stack frame of the store's compiled routines: sp lowered by the frame's size, ra and the
// callee-saved registers that the routine uses kept in its top words, and all of them restored
// on the way out, so that a caller finds s0 to s7, gp, sp and fp as it left them.
#pragma once

#include <initializer_list>

#include "gen/guest.h"

namespace vt::gen::store {

using Reg = kit::Cpu::Reg;

// Opens a frame of `size` bytes and saves `saved` from its top word down.
inline void open_frame(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> saved) {
  cpu.set(Reg::sp, cpu.r(Reg::sp) - size);
  u32 slot = cpu.r(Reg::sp) + size - 4;
  for (const Reg x : saved) {
    cpu.store32(slot, cpu.r(x));
    slot -= 4;
  }
  cpu.charge(1 + static_cast<u32>(saved.size()));
}

// Restores what open_frame saved and closes the frame.
inline void close_frame(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> saved) {
  u32 slot = cpu.r(Reg::sp) + size - 4;
  for (const Reg x : saved) {
    cpu.set(x, cpu.load32(slot));
    slot -= 4;
  }
  cpu.set(Reg::sp, cpu.r(Reg::sp) + size);
  cpu.charge(1 + static_cast<u32>(saved.size()));
}

// The current copy, loaded as the guest loads it (a signed byte).
inline u32 current_copy(kit::Cpu& cpu) {
  return static_cast<u32>(static_cast<s32>(static_cast<s8>(cpu.ram8(kStoreCopy))));
}

}  // namespace vt::gen::store
