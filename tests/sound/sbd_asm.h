// A tiny assembler for the sound-board tests: encodes the few ADSP-2105 instructions the test
// programs use, and builds sound ROM images whose boot page carries such a program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sbd_asm {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// Register numbers within their groups.
enum Group0 : u32 { AX0 = 0, AX1 = 1, MX0 = 2, MX1 = 3, AY0 = 4, AY1 = 5, MY0 = 6, MY1 = 7,
                    SI = 8, SE = 9, AR = 10, MR0 = 11, MR1 = 12, MR2 = 13, SR0 = 14, SR1 = 15 };
enum Group1 : u32 { I0 = 0, I1 = 1, I2 = 2, I3 = 3, M0 = 4, M1 = 5, M2 = 6, M3 = 7,
                    L0 = 8, L1 = 9, L2 = 10, L3 = 11 };
enum Group3 : u32 { ASTAT = 0, MSTAT = 1, IMASK = 3, ICNTL = 4, CNTR = 5, TX0 = 9, TX1 = 11,
                    IFC = 12 };

constexpr u32 kTrue = 0xf;  // condition code TRUE

constexpr u32 nop() { return 0x000000; }
constexpr u32 idle() { return 0x028000; }
constexpr u32 rti() { return 0x0a001f; }
constexpr u32 rts() { return 0x0a000f; }
constexpr u32 jump(u32 address) { return 0x180000 | ((address & 0x3fff) << 4) | kTrue; }
constexpr u32 call(u32 address) { return 0x1c0000 | ((address & 0x3fff) << 4) | kTrue; }
// Group 0 register := 16-bit immediate.
constexpr u32 load0(u32 reg, u32 value) { return 0x400000 | ((value & 0xffff) << 4) | reg; }
// Group 1 (I0-I3, M0-M3, L0-L3), group 2 (I4-I7, ...) or group 3 register := 14-bit immediate.
constexpr u32 load1(u32 reg, u32 value) { return 0x340000 | ((value & 0x3fff) << 4) | reg; }
constexpr u32 load2(u32 reg, u32 value) { return 0x380000 | ((value & 0x3fff) << 4) | reg; }
constexpr u32 load3(u32 reg, u32 value) { return 0x3c0000 | ((value & 0x3fff) << 4) | reg; }
// Register of a group := DM(address) and DM(address) := register of a group.
constexpr u32 dm_read(u32 group, u32 reg, u32 address) {
  return 0x800000 | (group << 18) | ((address & 0x3fff) << 4) | reg;
}
constexpr u32 dm_write(u32 address, u32 group, u32 reg) {
  return 0x900000 | (group << 18) | ((address & 0x3fff) << 4) | reg;
}
// DM(I, M) := 16-bit immediate, DAG1 (I0-I3 with M0-M3).
constexpr u32 dm_store_dag1(u32 i, u32 m, u32 value) {
  return 0xa00000 | ((value & 0xffff) << 4) | (i << 2) | m;
}
// DM(I, M) := group 0 register, DAG1, with the no-operation multiplier function.
constexpr u32 dm_write_dag1(u32 i, u32 m, u32 reg) { return 0x680000 | (reg << 4) | (i << 2) | m; }
// Group 0 register `dst` := group 0 register `src`.
constexpr u32 move0(u32 dst, u32 src) { return 0x0d0000 | (dst << 4) | src; }
// AR := AY0 + 1.
constexpr u32 ar_ay0_plus_1() { return 0x220000 | (1 << 13) | kTrue; }
// Secondary register bank on and off (interrupt routines use it to keep the main registers).
constexpr u32 ena_sec_reg() { return 0x0c0030; }
constexpr u32 dis_sec_reg() { return 0x0c0020; }
// MSTAT timer-enable bit on and off.
constexpr u32 ena_timer() { return 0x0cc000; }
constexpr u32 dis_timer() { return 0x0c8000; }

// Stores AX0 := value; DM(address) := AX0: two words that set a data word or control register.
inline void poke(std::vector<u32>& program, u32 address, u32 value) {
  program.push_back(load0(AX0, value));
  program.push_back(dm_write(address, 0, AX0));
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
  for (std::size_t k = 0; k < words.size(); ++k) {
    page[4 * k + 0] = u8(words[k] >> 16);
    page[4 * k + 1] = u8(words[k] >> 8);
    page[4 * k + 2] = u8(words[k]);
    page[4 * k + 3] = 0;
  }
  const std::size_t blocks = words.empty() ? 1 : (words.size() + 7) / 8;
  page[3] = u8(blocks - 1);
  return page;
}

// Eight ROM images of `size` bytes each, every byte 0xff except `page` at the start of image 0
// (bank 0, the page the board boots from).
inline std::vector<std::vector<u8>> roms_with_boot(const std::vector<u32>& program,
                                                   std::size_t size = 0x10000) {
  std::vector<std::vector<u8>> roms(8, std::vector<u8>(size, 0xff));
  const std::vector<u8> page = boot_page(program);
  std::copy(page.begin(), page.end(), roms[0].begin());
  return roms;
}

}  // namespace sbd_asm
