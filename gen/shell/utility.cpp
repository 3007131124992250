// Small shell routines that other shell code calls: the shell's own random-number generator, the
// packing of an RGB555 colour into its spread form, and the clear of the input-combination flags.
#include "gen/guest.h"
#include "gen/vars/shell.h"

namespace vt::gen {

// One step of the 33-bit shift register: the seed read sign-extended (bit 32 = bit 31), rotated
// right by one within 33 bits, mixed with the seed shifted left by 12 and with its own bits 20
// to 31. The 33-bit result is left in t9; its low word becomes the seed.
VT_ROUTINE(shell_random, 0x880259b0, 0x88025a18) {
  push_frame(16, {ra, k0, k1, gp});
  const u32 seed = ram32(kShellRandomSeed);
  const u64 x = kit::sx32(seed) & 0x1ffffffffu;
  const u64 rotated = (x >> 1) | ((x & 1) << 32);
  const u64 mixed = rotated ^ static_cast<u32>(seed << 12);
  const u64 result = mixed ^ ((mixed >> 20) & 0xfff);
  set64(t9, result);
  ram32(kShellRandomSeed, static_cast<u32>(result));
  charge(16);
  at_pc(0x880259fc);
  return pop_frame_and_return(16, {ra, k0, k1, gp});
}
VT_ENTRY(880259b0, shell_random)

// The RGB555 word at t2 spread into bytes at a2: blue in bits 0-4, green in 8-12, red in 16-20,
// each field marked by bit 6 of its byte when it is not zero. Bits 16 to 31 of the word are
// ignored.
VT_ROUTINE(colour_pack, 0x88026128, 0x880261c0) {
  push_frame(16, {ra, a3, t0, t1});
  const u32 colour = load32(r(t2), 0x8802613c);
  charge(1);
  u32 blue = colour & 0x1f;
  charge(2);
  if (blue != 0) {
    blue |= 0x40;
    charge(1);
  }
  u32 green = (colour & 0x3e0) << 3;
  charge(3);
  if (green != 0) {
    green |= 0x4000;
    charge(1);
  }
  u32 red = (colour & 0x7c00) << 6;
  charge(3);
  if (red != 0) {
    red |= 0x400000;
    charge(2);
  }
  store32(r(a2), blue | green | red, 0x8802619c);
  charge(3);
  return pop_frame_and_return(16, {ra, a3, t0, t1});
}
VT_ENTRY(88026128, colour_pack)

// Clears input_combo_sequence, then the two flag bytes that each entry of the input-combination
// table addresses (a0 the entry, a1 the entries left, a2 the flag's address).
VT_ROUTINE(combo_flags_clear, 0x88025dcc, 0x88025e0c) {
  ram8(kInputComboSequence, 0);
  const u32 count = ram32(kInputComboTable);
  set(a1, count);
  set(a0, kInputComboTable + 4);
  charge(5);
  if (count == 0) {
    charge(1);
    return ret();
  }
  for (u32 left = count;;) {
    const u32 entry = r(a0);
    set(a2, load32(entry + 4, 0x88025de4));
    store8(r(a2), 0);
    set(a2, load32(entry + 8));
    store8(r(a2), 0);
    set(a0, entry + 12);
    set(a1, --left);
    charge(8);
    flush();
    if (left == 0) break;
    check(0x88025e00);
  }
  charge(2);
  return ret();
}
VT_ENTRY(88025dcc, combo_flags_clear)

}  // namespace vt::gen
