// Sprite banks of the fight displays: bank n of a chain is reached through the +4 link words
// from the chain's first bank, and image n of a bank through its offset words from +8 on.
#pragma once

#include "gen/guest.h"

namespace vt::gen::display {

// The address of bank `n` (1 first) of the chain whose first bank's address is the word at
// `word`, read by the instruction at `pc`; the links are added as signed 32-bit offsets.
inline u32 bank_of_chain(kit::Cpu& cpu, u32 word, u32 n, u32 pc) {
  u32 bank = cpu.load32(word, pc);
  for (u32 i = 1; i < n; ++i) bank += cpu.load32(bank + 4);
  return bank;
}

// The address of image `n` of the sprite bank at `bank`: the bank plus its offset word of that
// image, read by the instruction at `pc`.
inline u32 bank_image(kit::Cpu& cpu, u32 bank, u32 n, u32 pc) { return bank + cpu.load32(bank + 8 + 4 * n, pc); }

}  // namespace vt::gen::display
