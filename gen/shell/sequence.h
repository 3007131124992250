// Pieces shared by the shell's screens that run their own frame loops.
#pragma once

#include "gen/guest.h"
#include "gen/vars/kernel.h"
#include "gen/vars/shell.h"

namespace vt::gen::shell {

// The vertical-blank wait, returning to `back`, then the page flip, returning to `back` + 8.
inline bool wait_and_flip(kit::Cpu& cpu, u32 back) {
  cpu.charge(1);
  if (!cpu.call(func_88012614, back)) return false;
  cpu.charge(1);
  return cpu.call(func_8802c8ec, back + 8);
}

// The address just past the zero byte that ends the string at `text`; `pc` is the loop's.
inline u32 past_string(kit::Cpu& cpu, u32 text, u32 pc) {
  while (true) {
    const u8 byte = cpu.load8(text, pc);
    text += 1;
    cpu.charge(3);
    if (byte == 0) return text;
    cpu.check(pc);
  }
}

// The shell picture's run-length backdrop drawn into shell_backdrop (page_master_copy) with
// draw_page_bit at 0, the bit kept in a0 on the stack meanwhile and restored after; the draw
// returns to `back`.
inline bool draw_backdrop(kit::Cpu& cpu, u32 back) {
  cpu.set(a0, cpu.ram8(kDrawPageBit));
  cpu.push_frame(8, {ra, a0});
  cpu.ram8(kDrawPageBit, 0);
  cpu.set(v0, kShellBackdrop);
  cpu.set(v1, 0);
  cpu.set(a1, kListBackground);
  cpu.set(t7, 2);
  cpu.set(s0, 638);
  cpu.charge(9);
  if (!cpu.call(func_8800c598, back)) return false;
  cpu.at_pc(back);
  cpu.pop_frame(8, {ra, a0});
  cpu.ram8(kDrawPageBit, static_cast<u8>(cpu.r(a0)));
  cpu.charge(1);
  return true;
}

}  // namespace vt::gen::shell
