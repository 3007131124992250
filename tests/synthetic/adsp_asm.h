// A hand assembler for ADSP-2105 instruction words, and the sound ROM images that carry such a
// program in their boot page, as the sound tests, the benchmark and the synthetic game files use
// them. Register numbers are those of the register groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "runtime/integers.h"

namespace adsp_asm {

using namespace vt::integers;

enum G0 : u32 {
  rAX0,
  rAX1,
  rMX0,
  rMX1,
  rAY0,
  rAY1,
  rMY0,
  rMY1,
  rSI,
  rSE,
  rAR,
  rMR0,
  rMR1,
  rMR2,
  rSR0,
  rSR1
};
// Groups 1 and 2 share their numbers: I0-I3 and I4-I7, M0-M3 and M4-M7, L0-L3 and L4-L7.
enum G1 : u32 { rI0, rI1, rI2, rI3, rM0, rM1, rM2, rM3, rL0, rL1, rL2, rL3 };
enum G3 : u32 {
  rASTAT,
  rMSTAT,
  rSSTAT,
  rIMASK,
  rICNTL,
  rCNTR,
  rSB,
  rPX,
  rRX0,
  rTX0,
  rRX1,
  rTX1,
  rIFC,
  rOWRCNTR,
  r14,
  rPCSTACK
};

enum Cond : u32 {
  EQ,
  NE,
  GT,
  LE,
  LT,
  GE,
  AVc,
  NOT_AV,
  ACc,
  NOT_AC,
  NEG,
  POS,
  MVc,
  NOT_MV,
  NOT_CE,
  TRUE
};

// ALU functions.
enum AluFn : u32 {
  PASS_Y,
  Y_PLUS_1,
  X_PLUS_Y_C,
  X_PLUS_Y,
  NOT_Y,
  NEG_Y,
  X_MINUS_Y_C,
  X_MINUS_Y,
  Y_MINUS_1,
  Y_MINUS_X,
  Y_MINUS_X_C,
  NOT_X,
  AND,
  OR,
  XOR,
  ABS_X
};
// Shifter functions.
enum ShiftFn : u32 {
  LSH_HI,
  LSH_HI_OR,
  LSH_LO,
  LSH_LO_OR,
  ASH_HI,
  ASH_HI_OR,
  ASH_LO,
  ASH_LO_OR,
  NORM_HI,
  NORM_HI_OR,
  NORM_LO,
  NORM_LO_OR,
  EXP_HI,
  EXP_HIX,
  EXP_LO,
  EXPADJ
};

constexpr u32 nop() { return 0x000000; }
constexpr u32 idle() { return 0x028000; }
constexpr u32 flags(u32 bits_11_4, u32 cond = TRUE) { return 0x020000 | (bits_11_4 << 4) | cond; }
constexpr u32 flag_in_jump(u32 address, bool if_flag_in, bool call) {
  return 0x030000 | ((address & 0xfff) << 4) | (((address >> 12) & 3) << 2) |
         (if_flag_in ? 2u : 0u) | (call ? 1u : 0u);
}
constexpr u32 stack_control(u32 bits) { return 0x040000 | bits; }
constexpr u32 pop_pc() { return stack_control(0x10); }
constexpr u32 pop_loop() { return stack_control(0x08); }
constexpr u32 pop_cntr() { return stack_control(0x04); }
constexpr u32 push_sts() { return stack_control(0x02); }
constexpr u32 pop_sts() { return stack_control(0x03); }
constexpr u32 sat_mr() { return 0x050000; }
constexpr u32 divs(u32 y, u32 x) { return 0x060000 | (y << 11) | (x << 8); }
constexpr u32 divq(u32 x) { return 0x070000 | (x << 8); }
constexpr u32 modify(u32 i, u32 m) {  // i 0-7; m of the same DAG, 0-7
  return 0x090000 | ((i & 7) << 2) | (m & 3) | (i >= 4 ? 0x10u : 0u);
}
constexpr u32 rts(u32 cond = TRUE) { return 0x0a0000 | cond; }
constexpr u32 rti(u32 cond = TRUE) { return 0x0a0010 | cond; }
constexpr u32 jump_i(u32 i4_7, u32 cond = TRUE) { return 0x0b0000 | ((i4_7 - 4) << 6) | cond; }
constexpr u32 call_i(u32 i4_7, u32 cond = TRUE) { return jump_i(i4_7, cond) | 0x10; }
constexpr u32 mode(u32 bits) { return 0x0c0000 | bits; }
constexpr u32 ena_sec_reg() { return mode(0x30); }
constexpr u32 dis_sec_reg() { return mode(0x20); }
constexpr u32 ena_bit_rev() { return mode(0xc0); }
constexpr u32 ena_av_latch() { return mode(0x300); }
constexpr u32 ena_ar_sat() { return mode(0xc00); }
constexpr u32 ena_m_mode() { return mode(0x3000); }  // integer multiplier mode
constexpr u32 ena_timer() { return mode(0xc000); }
constexpr u32 dis_timer() { return mode(0x8000); }
constexpr u32 move(u32 dst_group, u32 dst, u32 src_group, u32 src) {
  return 0x0d0000 | (dst_group << 10) | (src_group << 8) | (dst << 4) | src;
}
// Shifter word fields: function bits 14-11, X bits 10-8.
constexpr u32 shift_fields(u32 fn, u32 x) { return (fn << 11) | (x << 8); }
constexpr u32 shift(u32 fn, u32 x, u32 cond = TRUE) {
  return 0x0e0000 | shift_fields(fn, x) | cond;
}
constexpr u32 shift_imm(u32 fn, u32 x, int count) {
  return 0x0f0000 | shift_fields(fn, x) | (u32(count) & 0xff);
}
constexpr u32 shift_move(u32 fn, u32 x, u32 dst, u32 src) {
  return 0x100000 | shift_fields(fn, x) | (dst << 4) | src;
}
// Shift with a memory transfer: group 0x11 (PM, DAG2), 0x12 (DM, DAG1), 0x13 (DM, DAG2).
constexpr u32 shift_mem(u32 group, u32 fn, u32 x, bool write, u32 dreg, u32 i, u32 m) {
  return (group << 16) | (write ? 0x8000u : 0u) | shift_fields(fn, x) | (dreg << 4) |
         ((i & 3) << 2) | (m & 3);
}
constexpr u32 do_until(u32 end, u32 cond) { return 0x140000 | ((end & 0x3fff) << 4) | cond; }
constexpr u32 jump(u32 address, u32 cond = TRUE) {
  return 0x180000 | ((address & 0x3fff) << 4) | cond;
}
constexpr u32 call(u32 address, u32 cond = TRUE) {
  return 0x1c0000 | ((address & 0x3fff) << 4) | cond;
}

// ALU and MAC fields: bit 17 ALU, bit 18 feedback result (AF, MF), function 16-13, Y 12-11,
// X 10-8.
constexpr u32 alu_fields(u32 fn, u32 x, u32 y, bool af = false) {
  return 0x020000 | (af ? 0x040000u : 0u) | (fn << 13) | (y << 11) | (x << 8);
}
constexpr u32 mac_fields(u32 fn, u32 x, u32 y, bool mf = false) {
  return (mf ? 0x040000u : 0u) | (fn << 13) | (y << 11) | (x << 8);
}
constexpr u32 alu(u32 fn, u32 x, u32 y, u32 cond = TRUE, bool af = false) {
  return 0x200000 | alu_fields(fn, x, y, af) | cond;
}
constexpr u32 mac(u32 fn, u32 x, u32 y, u32 cond = TRUE, bool mf = false) {
  return 0x200000 | mac_fields(fn, x, y, mf) | cond;
}
// ALU/MAC fields combined with a register move (dst := src read before the operation).
constexpr u32 compute_move(u32 fields, u32 dst, u32 src) {
  return 0x280000 | fields | (dst << 4) | src;
}
constexpr u32 load0_imm14(u32 reg, int value) {
  return 0x300000 | ((u32(value) & 0x3fff) << 4) | reg;
}
constexpr u32 load1(u32 reg, u32 value) { return 0x340000 | ((value & 0x3fff) << 4) | reg; }
constexpr u32 load2(u32 reg, u32 value) { return 0x380000 | ((value & 0x3fff) << 4) | reg; }
constexpr u32 load3(u32 reg, u32 value) { return 0x3c0000 | ((value & 0x3fff) << 4) | reg; }
constexpr u32 load0(u32 reg, u32 value) { return 0x400000 | ((value & 0xffff) << 4) | reg; }
// ALU/MAC fields with a memory transfer of group 0 register dreg through (i, m).
constexpr u32 compute_pm(u32 fields, bool write, u32 dreg, u32 i, u32 m) {
  return (write ? 0x580000u : 0x500000u) | fields | (dreg << 4) | ((i & 3) << 2) | (m & 3);
}
constexpr u32 compute_dm(u32 fields, bool write, u32 dreg, u32 i, u32 m) {  // i 0-3 or 4-7
  return (i >= 4 ? 0x700000u : 0x600000u) | (write ? 0x080000u : 0u) | fields | (dreg << 4) |
         ((i & 3) << 2) | (m & 3);
}
constexpr u32 dm_read(u32 group, u32 reg, u32 address) {
  return 0x800000 | (group << 18) | ((address & 0x3fff) << 4) | reg;
}
constexpr u32 dm_write(u32 address, u32 group, u32 reg) {
  return 0x900000 | (group << 18) | ((address & 0x3fff) << 4) | reg;
}
constexpr u32 dm_write_imm(u32 i, u32 m, u32 value) {  // i 0-3 or 4-7
  return (i >= 4 ? 0xb00000u : 0xa00000u) | ((value & 0xffff) << 4) | ((i & 3) << 2) | (m & 3);
}
// Dual read: operation (ALU to AR or MAC to MR), dx := DM(i, m) (dx 0-3: AX0, AX1, MX0, MX1),
// py := PM(pi, pm) (py 0-3: AY0, AY1, MY0, MY1).
constexpr u32 dual_read(u32 fields, u32 dx, u32 i, u32 m, u32 py, u32 pi, u32 pm) {
  return 0xc00000 | (py << 20) | (dx << 18) | (fields & 0x3ff00) | ((pi - 4) << 6) |
         ((pm - 4) << 4) | (i << 2) | m;
}
// DM(i, m) := group 0 register dreg, with the multiplier's no-operation function.
constexpr u32 dm_write_dag(u32 i, u32 m, u32 dreg) {
  return compute_dm(mac_fields(0, 0, 0), true, dreg, i, m);
}

// AX0 := value; DM(address) := AX0: two words that set a data word or control register.
inline void poke(std::vector<u32>& program, u32 address, u32 value) {
  program.push_back(load0(rAX0, value));
  program.push_back(dm_write(address, 0, rAX0));
}

// Places `code` at `address` in a program image, growing it with NOPs.
inline void place(std::vector<u32>& program, u32 address, const std::vector<u32>& code) {
  if (program.size() < address + code.size()) program.resize(address + code.size(), nop());
  for (std::size_t k = 0; k < code.size(); ++k) program[address + k] = code[k];
}

// A 4096-byte boot page carrying `words` (at most 1024): byte 3 holds the count of eight-word
// blocks minus one, word k sits in bytes 4k to 4k + 2, high byte first.
inline std::vector<u8> boot_page(const std::vector<u32>& words, u8 fill = 0xff) {
  std::vector<u8> page(4096, fill);
  for (std::size_t k = 0; k < words.size() && k < 1024; ++k) {
    page[4 * k + 0] = u8(words[k] >> 16);
    page[4 * k + 1] = u8(words[k] >> 8);
    page[4 * k + 2] = u8(words[k]);
    page[4 * k + 3] = 0;
  }
  const std::size_t blocks = words.empty() ? 1 : std::min<std::size_t>((words.size() + 7) / 8, 128);
  page[3] = u8(blocks - 1);
  return page;
}

// Eight ROM images of `size` bytes each, every byte 0xff except the boot page of `program` at the
// start of image 0 (bank 0, the page the board boots from).
inline std::vector<std::vector<u8>> roms_with_boot(const std::vector<u32>& program,
                                                   std::size_t size = 0x10000) {
  std::vector<std::vector<u8>> roms(8, std::vector<u8>(size, 0xff));
  const std::vector<u8> page = boot_page(program);
  if (roms[0].size() < page.size()) roms[0].resize(page.size(), 0xff);
  std::copy(page.begin(), page.end(), roms[0].begin());
  return roms;
}

}  // namespace adsp_asm
