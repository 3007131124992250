// What the store's compiled routines share around their calls: the arguments a0 to a2, the
// current copy that most of them pass, and the multi-way branch through a jump table of the
// program image. Their frames are the kit's, with ra and the callee-saved registers from the
// frame's top word down (Slots::kDown).
#pragma once

#include <cstddef>

#include "gen/guest.h"
#include "gen/vars/store.h"

namespace vt::gen::store {

// Sets a0 to a2 for a call of another routine.
inline void args(kit::Cpu& cpu, u32 first, u32 second, u32 third) {
  cpu.set(a0, first);
  cpu.set(a1, second);
  cpu.set(a2, third);
  cpu.charge(3);
}

// The current copy, loaded as the guest loads it (a signed byte).
inline u32 current_copy(kit::Cpu& cpu) { return cpu.ram_s8(kStoreCopy); }

// A multi-way branch through word `index` of a guest jump table whose words lead to the case
// entries `cases`, in order, its load at `pc`: the number of the case that the loaded target is,
// or -1 for any other target, which is left in `target` for the indirect jump.
template <std::size_t N>
inline int jump_case(kit::Cpu& cpu, u32 table, u32 index, const u32 (&cases)[N], u32& target, u32 pc) {
  target = cpu.load32(table + 4 * index, pc);
  cpu.charge(5);
  for (std::size_t k = 0; k < N; ++k) {
    if (cases[k] == target) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace vt::gen::store
