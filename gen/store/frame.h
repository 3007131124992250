// The stack frame of the store's compiled routines: sp lowered by the frame's size, ra and the
// callee-saved registers that the routine uses kept in its top words, and all of them restored
// on the way out, so that a caller finds s0 to s7, gp, sp and fp as it left them.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "gen/guest.h"
#include "gen/vars/store.h"

namespace vt::gen::store {


// Opens a frame of `size` bytes and saves `saved` from its top word down.
inline void open_frame(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> saved) {
  cpu.set(sp, cpu.r(sp) - size);
  u32 slot = cpu.r(sp) + size - 4;
  for (const Reg x : saved) {
    cpu.store32(slot, cpu.r(x));
    slot -= 4;
  }
  cpu.charge(1 + static_cast<u32>(saved.size()));
}

// Restores what open_frame saved and closes the frame.
inline void close_frame(kit::Cpu& cpu, u32 size, std::initializer_list<Reg> saved) {
  u32 slot = cpu.r(sp) + size - 4;
  for (const Reg x : saved) {
    cpu.set(x, cpu.load32(slot));
    slot -= 4;
  }
  cpu.set(sp, cpu.r(sp) + size);
  cpu.charge(1 + static_cast<u32>(saved.size()));
}

// Sets a0 to a2 for a call of another routine.
inline void args(kit::Cpu& cpu, u32 first, u32 second, u32 third) {
  cpu.set(a0, first);
  cpu.set(a1, second);
  cpu.set(a2, third);
  cpu.charge(3);
}

// The current copy, loaded as the guest loads it (a signed byte).
inline u32 current_copy(kit::Cpu& cpu) { return sx8(cpu.ram8(kStoreCopy)); }

// A multi-way branch through word `index` of a guest jump table whose words lead to the case
// entries `cases`, in order: the number of the case that the loaded target is, or -1 for any
// other target, which is left in `target` for the indirect jump.
template <std::size_t N>
inline int jump_case(kit::Cpu& cpu, u32 table, u32 index, const u32 (&cases)[N], u32& target) {
  target = cpu.load32(table + 4 * index);
  cpu.charge(5);
  for (std::size_t k = 0; k < N; ++k) {
    if (cases[k] == target) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace vt::gen::store
