// The name of a player's choice under the choice panel: drawn at once, or fading in over the
// streamed picture. The choice panel step and the name labels of the selection draw it alike.
#pragma once

#include "gen/guest.h"
#include "gen/vars/engine2d.h"
#include "gen/vars/shell.h"

namespace vt::gen::shell {

inline constexpr u32 kChoiceNameY = 164;
inline constexpr u32 kNameFadeSteps = 127;

// The name of the block's choice centred on x at y 164 with the string routine `fn` (a1 = the
// entry's first word).
inline bool choice_name(kit::Cpu& cpu, u32 block, u32 x, GuestFn fn, u32 back) {
  const u32 entry = kChoiceNames + 8 * static_cast<u32>(cpu.load_s16(block + kPlayerChoice, back - 0x1c));
  cpu.set(a1, cpu.load32(entry));
  cpu.set(a2, cpu.load32(entry + 4));
  cpu.set(v1, x);
  cpu.set(a0, kChoiceNameY);
  cpu.charge(9);
  return cpu.call(fn, back);
}

// The fading-in name: 126 frames, its level rising by one every two.
inline bool fading_name(kit::Cpu& cpu, u32 block, u32 back) {
  const u32 step = cpu.ram8(kNameFadeStep) + 1u;
  cpu.charge(4);
  if (step >= kNameFadeSteps) return true;
  cpu.ram8(kNameFadeStep, static_cast<u8>(step));
  cpu.ram32(kImageLevelBias, step >> 1);
  cpu.charge(4);
  return choice_name(cpu, block, static_cast<u32>(cpu.load_s16(block + kPanelX, back - 0x20)), func_880224e0, back);
}

}  // namespace vt::gen::shell
