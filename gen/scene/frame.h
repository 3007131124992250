// Stack frames of the 3D scene's routines beyond the kit's push_frame and pop_frame: the 120-byte
// frame that holds every general register but zero and at (the 2-D engine's register save
// frame), kept and reloaded in the orders the routines use.
#pragma once

#include <span>

#include "gen/engine2d/frame.h"
#include "gen/guest.h"

namespace vt::gen::scene {

using engine2d::frame_slot;
using engine2d::kFrameOrder;
using engine2d::kFrameSize;

// Stores `regs` in their words of the 120-byte frame at sp, by the stores from `first_pc` on,
// four bytes apart.
inline void keep_registers(kit::Cpu& cpu, std::span<const Reg> regs, u32 first_pc) {
  for (u32 k = 0; k < regs.size(); ++k) {
    cpu.store32(cpu.r(sp) + frame_slot(regs[k]), cpu.r(regs[k]), first_pc + 4 * k);
  }
}

// Loads them back in the same way, each from the frame that sp addresses as it stands: a
// register after sp is read from the frame that the reloaded sp addresses.
inline void reload_registers(kit::Cpu& cpu, std::span<const Reg> regs, u32 first_pc) {
  for (u32 k = 0; k < regs.size(); ++k) {
    cpu.set(regs[k], cpu.load32(cpu.r(sp) + frame_slot(regs[k]), first_pc + 4 * k));
  }
}

// The way out through the 120-byte frame: its registers `regs` reloaded by the loads from
// `first_pc` on, then JR ra with sp raised in its delay slot (32 cycles).
inline kit::Exit return_through_frame(kit::Cpu& cpu, std::span<const Reg> regs, u32 first_pc) {
  reload_registers(cpu, regs, first_pc);
  cpu.addiu(sp, sp, kFrameSize);
  cpu.charge(32);
  return cpu.ret();
}

}  // namespace vt::gen::scene
