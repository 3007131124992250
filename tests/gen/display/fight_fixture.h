// The fixture of the fight-display tests: a recorder for the sprite renderer that keeps the
// registers of every call, and two sprite-bank chains in RAM.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "gen/functions.h"
#include "tests/gen/display/support.h"
#include "tests/gen/harness/harness.h"
#include "gen/vars/kernel.h"

namespace vt::display_test {

using harness::GuestTest;
using harness::Reg;

constexpr u32 kChainA = 0x8809017c;
constexpr u32 kChainB = 0x88090184;
constexpr u32 kSavedFp = 0x88087278;
constexpr u32 kSavedK1 = 0x88087274;
constexpr u32 kCountdown = 0x88088524;
constexpr u32 kRenderBytes = 0x880861fc;
constexpr u32 kBankA1 = 0x88400000;
constexpr u32 kBankB1 = 0x88410000;
constexpr u32 kFighter1 = 0x8808bc00;
constexpr u32 kFighter2 = 0x8808bd00;

// The registers the renderer was called with.
struct Render {
  u64 v1, t1, t3, t4, s6, a0, k0, k1, gp, fp, s2, s7, t8, s4;
  bool operator==(const Render&) const = default;
};

class FightDisplays : public GuestTest {
 protected:
  std::vector<Render> renders;
  bool clobber = false;  // the renderer leaves every register but sp and ra changed
  FightDisplays() {
    distinct_registers(ctx);
    set32(kit::Cpu::sp, kStack);
    set32(kit::Cpu::ra, kReturn);
    stub(gen::func_880107a8, [this](Context& c) {
      using R = kit::Cpu;
      auto g = [&](Reg reg) { return c.gpr[reg]; };
      renders.push_back({g(R::v1), g(R::t1), g(R::t3), g(R::t4), g(R::s6), g(R::a0), g(R::k0), g(R::k1), g(R::gp),
                         g(R::fp), g(R::s2), g(R::s7), g(R::t8), g(R::s4)});
      if (clobber) {
        for (int i = 1; i < 32; ++i) {
          if (i != R::sp && i != R::ra) c.gpr[i] = 0x5a5a5a5a5a5a5a5au + static_cast<u64>(i);
        }
      }
    });
    // Chain A: bank 1 with images at +0x100 + 0x10 n; chain B: three banks, the second before
    // the first (a negative link), images at +0x200 + 0x10 n.
    poke32(kChainA, kBankA1);
    poke32(kBankA1 + 4, 0x1000);
    for (u32 n = 0; n < 24; ++n) poke32(kBankA1 + 8 + 4 * n, 0x100 + 0x10 * n);
    poke32(kChainB, kBankB1);
    write_words(kBankB1 + 4, {static_cast<u32>(-0x8000)});
    write_words(kBankB1 - 0x8000 + 4, {0x10000});
    for (const u32 bank : {kBankB1, kBankB1 - 0x8000, kBankB1 + 0x8000}) {
      for (u32 n = 0; n < 24; ++n) poke32(bank + 8 + 4 * n, 0x200 + 0x10 * n);
    }
  }
};

}  // namespace vt::display_test
