// Sprite-bank chains of the fight displays: bank n of a chain is reached through the +4 link
// words from the chain's first bank.
#pragma once

#include "gen/guest.h"

namespace vt::gen::display {

// The address of bank `n` (1 first) of the chain whose first bank's address is the word at
// `word`; the links are added as signed 32-bit offsets.
inline u32 bank_of_chain(kit::Cpu& cpu, u32 word, u32 n) {
  u32 bank = cpu.load32(word);
  for (u32 i = 1; i < n; ++i) bank += cpu.load32(bank + 4);
  return bank;
}

}  // namespace vt::gen::display
