// Support shared by the display tests: the stack and return address their calls use, a register
// file of distinct words, and the fixture quarter-wave table of the rotation.
#pragma once

#include "gen/kit.h"

namespace vt::display_test {

constexpr u32 kStack = 0x88087258;
constexpr u32 kReturn = 0x88001230;  // the caller's return address
constexpr u32 kWave = 0x8800c528;

// Registers 1..31 set to distinct sign-extended words.
inline void distinct_registers(Context& ctx) {
  for (int i = 1; i < 32; ++i) ctx.gpr[i] = kit::sx32(0x90a0b0c0u + 0x01010101u * static_cast<u32>(i));
}

// Entry i of the fixture quarter-wave table: 250 down to 61 in steps of 3.
constexpr u8 wave(u32 i) { return static_cast<u8>(250 - 3 * i); }

}  // namespace vt::display_test
