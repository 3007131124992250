// What the test mode's routines share: the console's colour words, the menu's console calls and
// colours, the cost of a chain of case tests, the address of a settings word, word copies and
// clears written as the guest's loops, and the delay loops that read the switch word. Their
// frames are the kit's.
#pragma once

#include <cstddef>

#include "gen/guest.h"
#include "gen/vars/board.h"
#include "gen/vars/testmode.h"

namespace vt::gen::testmode {

// The console's colour words the screens pass to console_colours: white with and without the
// top bit, green and red.
constexpr u32 kWhite = 0xffff;
constexpr u32 kWhite15 = 0x7fff;
constexpr u32 kGreen = 0x03e0;
constexpr u32 kRed = 0x001f;

// The cycles of a chain of tests of `value` against the cases in `order`, two instructions each:
// up to the matching case, or all of them when none matches.
template <typename T, std::size_t N>
constexpr u32 case_chain_cost(const T (&order)[N], T value) {
  u32 tests = 1;
  for (std::size_t k = 0; k + 1 < N && order[k] != value; ++k) tests += 1;
  return 2 * tests;
}

// Menu colour k of the current colour phase: the signed halfword at menu_colour_pointer + 16 k,
// loaded at pc() or at `pc`.
inline u32 menu_colour(kit::Cpu& cpu, u32 k) { return cpu.load_s16(cpu.ram32(kMenuColourPointer) + 16 * k); }
inline u32 menu_colour(kit::Cpu& cpu, u32 k, u32 pc) {
  return cpu.load_s16(cpu.ram32(kMenuColourPointer) + 16 * k, pc);
}

// The console calls of the menu drawers, the arguments in a0 and a1 and the return address given:
// false when the guest did not come back there.
inline bool console_cursor(kit::Cpu& cpu, u32 column, u32 row, u32 return_address) {
  cpu.set(a0, column);
  cpu.set(a1, row);
  cpu.charge(2);
  return cpu.call(func_880133b0, return_address);
}
inline bool console_colours(kit::Cpu& cpu, u32 foreground, u32 background, u32 return_address) {
  cpu.set(a0, foreground);
  cpu.set(a1, background);
  cpu.charge(2);
  return cpu.call(func_88013360, return_address);
}
inline bool console_print(kit::Cpu& cpu, u32 text, u32 return_address) {
  cpu.set(a0, text);
  cpu.charge(1);
  return cpu.call(func_88012cc4, return_address);
}
inline bool console_decimal(kit::Cpu& cpu, u32 value, u32 return_address) {
  cpu.set(a0, value);
  cpu.charge(1);
  return cpu.call(func_88012898, return_address);
}

// The menu's page change: the page left remembers `keep` when it is a list page; then `page`
// becomes the current page, and menu_value the entry it remembers (a list page) or its item's
// bound word (an item page whose item has one), else stays. v0 and v1 are scratch; loads
// report `pc`.
inline void change_page(kit::Cpu& cpu, u32 keep, u32 page, u32 pc) {
  const u32 old = cpu.ram32(kMenuPage);
  cpu.set(v0, cpu.load32(old + MenuPage::kKind, pc));
  cpu.charge(3);
  if (cpu.r(v0) == 0) {
    cpu.store32(old + MenuPage::kRememberedIndex, keep);
    cpu.charge(1);
  }
  cpu.ram32(kMenuPage, page);
  cpu.set(v0, cpu.load32(page + MenuPage::kKind));
  cpu.charge(5);
  if (cpu.r(v0) == 0) {
    cpu.ram32(kMenuValue, cpu.load32(page + MenuPage::kRememberedIndex));
    cpu.charge(3);
  } else if (cpu.r(v0) == 1) {
    cpu.set(v1, cpu.load32(cpu.load32(page + MenuPage::kEntries) + MenuItem::kValueAddress));
    cpu.charge(5);
    if (cpu.r(v1) != 0) {
      cpu.ram32(kMenuValue, cpu.load32(cpu.r(v1)));
      cpu.charge(3);
    }
  }
}

// Settings word n.
constexpr u32 settings_word(u32 n) { return kSettings + 4 * n; }

// A loop of five instructions a word copying `count` words from src to dst in ascending order;
// its back-edge at `back_pc` makes the service check.
inline void copy_words(kit::Cpu& cpu, u32 dst, u32 src, u32 count, u32 back_pc) {
  cpu.at_pc(back_pc - 12);
  kit::run_spans(cpu, count, 5, back_pc,
                 [&](u32 first, u32 n) { cpu.copy<u32>(dst + 4 * first, src + 4 * first, n); });
}

// The same loop of three instructions a word storing zero.
inline void clear_words(kit::Cpu& cpu, u32 dst, u32 count, u32 back_pc) {
  cpu.at_pc(back_pc - 8);
  kit::run_spans(cpu, count, 3, back_pc, [&](u32 first, u32 n) { cpu.fill<u32>(dst + 4 * first, 0, n); });
}

// A delay of `count` passes of a loop of three instructions, each pass a read of the switch word
// into at whose value is discarded; the count runs down in v0 and the back-edge at `back_pc`
// makes the service check.
inline void switch_read_delay(kit::Cpu& cpu, u32 count, u32 back_pc) {
  cpu.set(v0, count);
  cpu.charge(2);
  cpu.flush();
  for (u32 left = count; left != 0; --left) {
    cpu.set(at, static_cast<u32>(cpu.io_load(kRegDipSwitches, 4)));
    cpu.charge(3);
    cpu.flush();
    if (left != 1) cpu.check(back_pc);
  }
  cpu.set(v0, 0);
}

// A wait of `count` turns of a loop of four instructions (at := 0xb0000000, a0 := a0 - 1, a read
// of the switch word whose value is discarded, the branch back at `back_pc`); a0 ends at 0.
inline void switch_wait(kit::Cpu& cpu, u32 count, u32 back_pc) {
  cpu.set(a0, count);
  cpu.charge(2);
  cpu.flush();
  for (u32 left = count; left != 0; --left) {
    cpu.set(at, 0xb0000000);
    cpu.set(a0, left - 1);
    (void)cpu.io_load(kRegDipSwitches, 4);
    cpu.charge(4);
    cpu.flush();
    if (left != 1) cpu.check(back_pc);
  }
}

// A countdown of `count` turns of a loop of three instructions in a0 (a0 := a0 - 1, the branch
// back at `back_pc` and its slot); a0 ends at 0.
inline void countdown(kit::Cpu& cpu, u32 count, u32 back_pc) {
  cpu.set(a0, count);
  cpu.charge(2);
  kit::run_spans(cpu, count, 3, back_pc, [](u32, u32) {});
  cpu.set(a0, 0);
}

}  // namespace vt::gen::testmode
